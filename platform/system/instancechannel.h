#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The per-user channel through which a second start of the program hands its command
// line to the instance that already runs: a local socket in the user's runtime folder,
// open only to the same user, whose peers' user ids are checked on both ends. One
// message a connection: the caller's number and a block of bytes; the sender waits
// until the receiver has handled it.
namespace InstanceChannel {

// The socket's path for a name: the user's runtime folder, "/", the name. Empty when
// the user has no usable runtime folder.
QString socketPath(const QString &name);

// The largest block of bytes a message may carry.
inline constexpr quint32 MaximumSize = 16 * 1024 * 1024;

} // namespace InstanceChannel

// The running instance's end.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Starts listening at path. A socket left behind by an instance that ended without
    // closing it is removed first. False when another instance answers there, when
    // something other than a socket stands there, or when the socket cannot be made.
    bool listen(const QString &path);

signals:
    // A message from a sender of the same user. The sender gets its answer after every
    // connected receiver has returned.
    void received(quint32 data, const QByteArray &bytes);

private:
    void acceptConnections();
    void readMessage(QLocalSocket *socket);

    QLocalServer *m_server;
};

// The second start's end: a connection to the running instance.
class InstanceConnection
{
public:
    // Connects to the instance that listens at path. Null when none answers there or
    // the one that does runs as another user.
    static std::unique_ptr<InstanceConnection> open(const QString &path);
    ~InstanceConnection();

    // Sends one message and waits, however long that takes, until the receiver has
    // handled it. False when the receiver went away without answering.
    bool send(quint32 data, const QByteArray &bytes);

private:
    explicit InstanceConnection(std::unique_ptr<QLocalSocket> socket);

    std::unique_ptr<QLocalSocket> m_socket;
};
