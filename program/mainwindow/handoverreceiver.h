#pragma once

#include <QObject>
#include <QString>

class InstanceServer;

// The running instance's side of a hand-over: turns the bytes a second start sends into
// the command text they carry. The main window connects to commandReceived, restores and
// shows itself and processes the text like a command line of its own.
class HandOverReceiver : public QObject
{
    Q_OBJECT

public:
    // tracePath, when not empty, names a file to which every hand-over is appended as
    // one line: the message's number, a blank and its bytes in hexadecimal.
    HandOverReceiver(InstanceServer *channel, const QString &tracePath, QObject *parent = nullptr);

signals:
    // The text up to the first zero byte: empty when the second start had no command
    // line, which only brings the window up.
    void commandReceived(const QString &text);

private:
    void CopyData(quint32 dwData, const QByteArray &bytes);

    QString m_tracePath;
};
