// Any bytes sent on the single-instance channel by a sender of the same user: the
// running instance either drops the connection or hands on exactly the message the
// header announces, and answers.

#include "platform/system/instancechannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<QTemporaryDir> folder;
std::unique_ptr<InstanceServer> server;
QString socketPath;

struct Message
{
    quint32 data;
    QByteArray bytes;
};
std::optional<Message> received;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Never destroyed: the process ends with it, after Qt's own globals.
    new QCoreApplication(*argc, *argv);
    folder = std::make_unique<QTemporaryDir>();
    socketPath = folder->filePath(QStringLiteral("channel"));
    // A short deadline: an unfinished message is dropped quickly.
    InstanceChannel::Limits limits;
    limits.timeout = std::chrono::milliseconds(20);
    server = std::make_unique<InstanceServer>(nullptr, limits);
    if (!server->listen(socketPath))
        std::abort();
    QObject::connect(server.get(), &InstanceServer::received, [](quint32 data, const QByteArray &bytes) {
        received = Message{data, bytes};
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray sent(reinterpret_cast<const char *>(data), qsizetype(size));
    received.reset();
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        std::abort();
    socket.write(sent);
    socket.flush();
    QElapsedTimer clock;
    clock.start();
    while (!received && socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // A whole message must come through as the header says, and only a whole message.
    const bool whole = size >= 8 && qFromLittleEndian<quint32>(data + 4) <= InstanceChannel::MaximumSize
                       && size - 8 >= qFromLittleEndian<quint32>(data + 4);
    if (received) {
        if (!whole || received->data != qFromLittleEndian<quint32>(data)
            || received->bytes != sent.mid(8, qFromLittleEndian<quint32>(data + 4)))
            std::abort();
    } else if (whole) {
        std::abort();
    }
    socket.abort();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
