#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

class LocalListener;
class QLocalSocket;

// The per-user channel through which a second start of the program hands its command
// line to the instance that already runs: a local socket in the user's runtime folder,
// open only to the same user, whose peers' user ids are checked on both ends. One
// message a connection: the caller's number and a block of bytes; the sender waits
// until the receiver has handled it, and the connection is then closed.
namespace InstanceChannel {

// The socket's path for a name: the user's runtime folder, "/", the name. Empty when
// the user has no usable runtime folder.
QString socketPath(const QString &name);

// The largest block of bytes a message may carry.
inline constexpr quint32 MaximumSize = 16 * 1024 * 1024;

// What a running instance grants the senders that connect to it.
struct Limits
{
    // Connections held at once. A new one takes the place of the oldest that has sent
    // nothing yet (failing that, the oldest whose message is not being handled).
    int connections = 64;
    // How long a connection may take to send its message's header, and then its bytes.
    std::chrono::milliseconds timeout{5000};
    // Bytes of unfinished messages held at once, all connections together. A message
    // whose bytes do not fit yet waits unread until others are done. Messages up to
    // SmallSize (every usual command line) never wait: each connection may hold one
    // besides, so all messages in progress take at most pendingBytes + connections *
    // SmallSize.
    qint64 pendingBytes = 2 * qint64(MaximumSize);
};

// The size up to which a message does not need a share of the pending bytes.
inline constexpr quint32 SmallSize = 64 * 1024;

} // namespace InstanceChannel

// The running instance's end.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(QObject *parent = nullptr, const InstanceChannel::Limits &limits = {});
    ~InstanceServer() override;

    // Starts listening at path. A socket left behind by an instance that ended without
    // closing it is removed first. False when another instance answers there, when
    // something other than a socket stands there, or when the socket cannot be made.
    bool listen(const QString &path);

signals:
    // A message from a sender of the same user. The sender gets its answer after every
    // connected receiver has returned; a receiver may run an event loop meanwhile.
    void received(quint32 data, const QByteArray &bytes);

private:
    class Connection;

    void take(int descriptor);
    void makeRoom();
    void readMessage(Connection *connection);
    void handle(Connection *connection, quint32 data, const QByteArray &bytes);
    void drop(Connection *connection);
    void resumeWaiting();
    void updateAccepting();

    const InstanceChannel::Limits m_limits;
    LocalListener *m_listener;
    // In the order they were accepted.
    std::vector<Connection *> m_connections;
    // Bytes granted to unfinished or unhandled messages.
    qint64 m_granted = 0;
    int m_handling = 0;
};

// The second start's end: a connection to the running instance.
class InstanceConnection
{
public:
    // Connects to the instance that listens at path, waiting for it at most until
    // deadline, and never more than a few seconds. Null when none answers there in time
    // or the one that does runs as another user.
    static std::unique_ptr<InstanceConnection> open(const QString &path, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    ~InstanceConnection();

    // Sends one message and waits until the receiver has handled it. False when the
    // receiver went away without answering, or had not answered by deadline (a receiver
    // that is stopped or hung still has its connections accepted by the system).
    bool send(quint32 data, const QByteArray &bytes, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    // Whether the receiver has closed the connection (it went away), rather than left it
    // open without an answer.
    bool closedByPeer() const;

private:
    explicit InstanceConnection(std::unique_ptr<QLocalSocket> socket);

    std::unique_ptr<QLocalSocket> m_socket;
};
