#pragma once

#include <QObject>

class InstanceServer;

// The running instance's side of a hand-over: turns the bytes a second start sends into
// the command text they carry. The main window connects to commandReceived, restores and
// shows itself and processes the text like a command line of its own.
class HandOverReceiver : public QObject
{
    Q_OBJECT

public:
    HandOverReceiver(InstanceServer *channel, QObject *parent = nullptr);

signals:
    // The text up to the first zero byte: empty when the second start had no command
    // line, which only brings the window up.
    void commandReceived(const QString &text);

private:
    void CopyData(quint32 dwData, const QByteArray &bytes);
};
