#include "platform/system/instancechannel.h"

#include "platform/system/locallistener.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message: the number and the size (32 bits each, little-endian), then the bytes.
constexpr qint64 HeaderSize = 8;
// The receiver's answer once it has handled a message.
constexpr char Handled = 1;
// How long a connection attempt may take before the other end counts as absent.
constexpr int ConnectTimeout = 5000;

// True when the process at the other end of a connected local socket runs as this
// process's user.
bool peerIsSameUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

enum class Entry { None, Socket, Other };

// What stands at path, a link itself rather than what it points to.
Entry entryAt(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Entry::None;
    return S_ISSOCK(status.st_mode) ? Entry::Socket : Entry::Other;
}

// True when nothing listens any more on the socket at path: its instance ended
// without closing it.
bool isStale(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(ConnectTimeout)) {
        socket.abort();
        return false;
    }
    return socket.error() == QLocalSocket::ConnectionRefusedError;
}

// A wait of Qt's socket functions that ends by deadline: -1 for no end.
int channelWait(QDeadlineTimer deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

} // namespace

namespace InstanceChannel {

QString socketPath(const QString &name)
{
    // The runtime folder Qt hands out is the user's own, with no access for others.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + name;
}

} // namespace InstanceChannel

// One sender's connection, from its acceptance until it is closed.
class InstanceServer::Connection : public QObject
{
public:
    enum class Stage {
        Header, // waiting for the message's header
        Waiting, // the header is in; its bytes wait for room
        Body, // room is granted; waiting for the bytes
        Handling, // the receivers have the message
    };

    explicit Connection(QObject *parent)
        : QObject(parent)
        , socket(new QLocalSocket(this))
        , deadline(new QTimer(this))
    {
        deadline->setSingleShot(true);
        // Only the header is read before room is granted for the rest.
        socket->setReadBufferSize(HeaderSize);
    }

    QLocalSocket *const socket;
    QTimer *const deadline;
    Stage stage = Stage::Header;
    // The sender has sent something.
    bool heard = false;
    // The message's number and size, from its header.
    quint32 data = 0;
    quint32 size = 0;
    // Bytes of the shared room this connection holds.
    qint64 granted = 0;
};

InstanceServer::InstanceServer(QObject *parent, const InstanceChannel::Limits &limits)
    : QObject(parent)
    , m_limits(limits)
    , m_listener(new LocalListener([this](int descriptor) { take(descriptor); }, this))
{
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The new socket is moved over whatever stands at the path, so a live instance's
    // socket and foreign files are looked at first. Two processes listening at the same
    // moment would both succeed: the program holds a lock of its own around this (one
    // process at a time gets here).
    switch (entryAt(path)) {
    case Entry::None:
        break;
    case Entry::Socket:
        if (!isStale(path))
            return false;
        break;
    case Entry::Other:
        return false;
    }
    return m_listener->listen(path);
}

void InstanceServer::take(int descriptor)
{
    if (!peerIsSameUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    if (qsizetype(m_connections.size()) >= qMax(1, m_limits.connections))
        makeRoom();
    auto *connection = new Connection(this);
    if (!connection->socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete connection;
        return;
    }
    m_connections.push_back(connection);
    connect(connection->socket, &QLocalSocket::readyRead, connection, [this, connection] { readMessage(connection); });
    connect(connection->socket, &QLocalSocket::disconnected, connection, [this, connection] {
        if (connection->stage != Connection::Stage::Handling)
            drop(connection);
    });
    connect(connection->deadline, &QTimer::timeout, connection, [this, connection] { drop(connection); });
    connection->deadline->start(m_limits.timeout);
}

void InstanceServer::makeRoom()
{
    const auto notHandling = [](const Connection *connection) {
        return connection->stage != Connection::Stage::Handling;
    };
    auto victim = std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection *connection) {
        return notHandling(connection) && !connection->heard;
    });
    if (victim == m_connections.end())
        victim = std::find_if(m_connections.begin(), m_connections.end(), notHandling);
    if (victim != m_connections.end())
        drop(*victim);
}

void InstanceServer::readMessage(Connection *connection)
{
    using Stage = Connection::Stage;
    QLocalSocket *socket = connection->socket;
    connection->heard = connection->heard || socket->bytesAvailable() > 0;
    if (connection->stage == Stage::Header || connection->stage == Stage::Waiting) {
        if (socket->bytesAvailable() < HeaderSize)
            return;
        char header[HeaderSize];
        socket->peek(header, HeaderSize);
        connection->data = qFromLittleEndian<quint32>(header);
        connection->size = qFromLittleEndian<quint32>(header + 4);
        if (connection->size > InstanceChannel::MaximumSize || connection->size > m_limits.pendingBytes) {
            drop(connection);
            return;
        }
        const bool small = connection->size <= InstanceChannel::SmallSize;
        if (!small && m_granted + connection->size > m_limits.pendingBytes) {
            // Not the sender's fault: it waits without a deadline, and takes its turn
            // when room is given back.
            connection->stage = Stage::Waiting;
            connection->deadline->stop();
            return;
        }
        if (!small) {
            m_granted += connection->size;
            connection->granted = connection->size;
        }
        connection->stage = Stage::Body;
        socket->setReadBufferSize(HeaderSize + connection->size);
        connection->deadline->start(m_limits.timeout);
    }
    if (connection->stage != Stage::Body || socket->bytesAvailable() < HeaderSize + connection->size)
        return;
    socket->skip(HeaderSize);
    const QByteArray bytes = socket->read(connection->size);
    // One message a connection: whatever follows it is left unread.
    socket->setReadBufferSize(1);
    handle(connection, connection->data, bytes);
}

void InstanceServer::handle(Connection *connection, quint32 data, const QByteArray &bytes)
{
    connection->deadline->stop();
    connection->stage = Connection::Stage::Handling;
    ++m_handling;
    updateAccepting();

    // A receiver may run an event loop, in which the sender may go away and further
    // messages arrive, or even end this server.
    const QPointer<InstanceServer> self(this);
    emit received(data, bytes);
    if (!self)
        return;

    --m_handling;
    if (connection->socket->state() == QLocalSocket::ConnectedState) {
        connection->socket->write(&Handled, 1);
        connection->socket->flush();
    }
    drop(connection);
    updateAccepting();
}

void InstanceServer::drop(Connection *connection)
{
    const auto at = std::find(m_connections.begin(), m_connections.end(), connection);
    if (at == m_connections.end())
        return;
    m_connections.erase(at);
    const bool gaveBackRoom = connection->granted > 0;
    m_granted -= connection->granted;
    connection->granted = 0;
    connection->deadline->stop();
    // Anything written has reached the system, which hands it to the peer even after
    // the close.
    connection->socket->abort();
    connection->deleteLater();
    if (gaveBackRoom)
        QMetaObject::invokeMethod(this, &InstanceServer::resumeWaiting, Qt::QueuedConnection);
}

void InstanceServer::resumeWaiting()
{
    std::vector<QPointer<Connection>> waiting;
    for (Connection *connection : m_connections) {
        if (connection->stage == Connection::Stage::Waiting)
            waiting.emplace_back(connection);
    }
    // Reading one may hand its message to the receivers, who may run an event loop.
    for (const QPointer<Connection> &connection : waiting) {
        if (connection && connection->stage == Connection::Stage::Waiting)
            readMessage(connection);
    }
}

void InstanceServer::updateAccepting()
{
    // Messages being handled keep their connections; while they fill every place, new
    // connections wait in the system's queue.
    m_listener->setAccepting(m_handling < qMax(1, m_limits.connections));
}

std::unique_ptr<InstanceConnection> InstanceConnection::open(const QString &path, QDeadlineTimer deadline)
{
    if (path.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    const int left = channelWait(deadline);
    if (!socket->waitForConnected(left < 0 ? ConnectTimeout : qMin(left, ConnectTimeout)) || !peerIsSameUser(socket->socketDescriptor()))
        return nullptr;
    return std::unique_ptr<InstanceConnection>(new InstanceConnection(std::move(socket)));
}

InstanceConnection::InstanceConnection(std::unique_ptr<QLocalSocket> socket)
    : m_socket(std::move(socket))
{
}

InstanceConnection::~InstanceConnection() = default;

bool InstanceConnection::send(quint32 data, const QByteArray &bytes, QDeadlineTimer deadline)
{
    if (quint64(bytes.size()) > InstanceChannel::MaximumSize)
        return false;
    QByteArray message(HeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(data, message.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), message.data() + 4);
    message += bytes;
    m_socket->write(message);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(channelWait(deadline)))
            return false;
    }
    while (m_socket->bytesAvailable() < 1) {
        if (!m_socket->waitForReadyRead(channelWait(deadline)))
            return false;
    }
    char answer = 0;
    return m_socket->getChar(&answer) && answer == Handled;
}

bool InstanceConnection::closedByPeer() const
{
    return m_socket->state() == QLocalSocket::UnconnectedState;
}
