#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

// A listening local socket at a path that only this user may connect to. It keeps
// listening whatever taking a connection meets: short of descriptors or memory it rests
// a moment and tries again, while the waiting connections stay queued by the system.
class LocalListener : public QObject
{
public:
    // take receives each accepted connection's descriptor (non-blocking, closed on
    // exec) and owns it from then on.
    explicit LocalListener(std::function<void(int descriptor)> take, QObject *parent = nullptr);
    // Stops listening and removes the socket.
    ~LocalListener() override;

    // Puts a new socket at path, in place of whatever stands there. False when it
    // cannot be made.
    bool listen(const QString &path);

    // While off, new connections wait in the system's queue.
    void setAccepting(bool accepting);

private:
    void acceptOne();
    void updateNotifier();

    std::function<void(int)> m_take;
    QString m_path;
    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_accepting = true;
    bool m_resting = false;
};
