#include "platform/system/instancechannel.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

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

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString &path)
{
    if (path.isEmpty())
        return false;
    // With access options Qt moves the new socket over whatever stands at the path, so
    // a live instance's socket and foreign files are looked at first. Two instances
    // starting at the same moment may still both listen; the later one then takes the
    // hand-overs, and the two run side by side.
    switch (entryAt(path)) {
    case Entry::None:
        break;
    case Entry::Socket:
        if (!isStale(path))
            return false;
        QLocalServer::removeServer(path);
        break;
    case Entry::Other:
        return false;
    }
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(path);
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        readMessage(socket);
    }
}

void InstanceServer::readMessage(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < HeaderSize)
        return;
    char header[HeaderSize];
    socket->peek(header, HeaderSize);
    const quint32 data = qFromLittleEndian<quint32>(header);
    const quint32 size = qFromLittleEndian<quint32>(header + 4);
    if (size > InstanceChannel::MaximumSize) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < HeaderSize + qint64(size))
        return;
    // One message a connection: whatever follows it is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->skip(HeaderSize);
    const QByteArray bytes = socket->read(size);

    // A receiver may run a modal loop in which the sender goes away.
    const QPointer<QLocalSocket> guard(socket);
    emit received(data, bytes);
    if (guard && guard->state() == QLocalSocket::ConnectedState) {
        guard->write(&Handled, 1);
        guard->flush();
    }
}

std::unique_ptr<InstanceConnection> InstanceConnection::open(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(ConnectTimeout) || !peerIsSameUser(socket->socketDescriptor()))
        return nullptr;
    return std::unique_ptr<InstanceConnection>(new InstanceConnection(std::move(socket)));
}

InstanceConnection::InstanceConnection(std::unique_ptr<QLocalSocket> socket)
    : m_socket(std::move(socket))
{
}

InstanceConnection::~InstanceConnection() = default;

bool InstanceConnection::send(quint32 data, const QByteArray &bytes)
{
    if (quint64(bytes.size()) > InstanceChannel::MaximumSize)
        return false;
    QByteArray message(HeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(data, message.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), message.data() + 4);
    message += bytes;
    m_socket->write(message);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(-1))
            return false;
    }
    while (m_socket->bytesAvailable() < 1) {
        if (!m_socket->waitForReadyRead(-1))
            return false;
    }
    char answer = 0;
    return m_socket->getChar(&answer) && answer == Handled;
}
