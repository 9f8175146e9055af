#include "platform/system/instancechannel.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Message
{
    quint32 data = 0;
    QByteArray bytes;
};

// Runs work on a thread of its own (a sender blocks until the receiver on this thread
// has answered) and processes this thread's events until it is done.
template <typename Result>
Result runAside(std::function<Result()> work)
{
    Result result{};
    QThread *thread = QThread::create([&] { result = work(); });
    thread->start();
    const QDeadlineTimer deadline(TestEnvironment::HangGuardMilliseconds);
    while (!thread->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(thread->wait(1000)) << "the sender did not finish";
    delete thread;
    return result;
}

bool sendAside(const QString &path, quint32 data, const QByteArray &bytes)
{
    return runAside<bool>([&] {
        const auto connection = InstanceConnection::open(path);
        return connection && connection->send(data, bytes);
    });
}

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    EXPECT_LT(size_t(name.size()), sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), qMin(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

// A socket file with nobody listening: what an instance that crashed leaves behind.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

QByteArray header(quint32 data, quint32 size)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(data, bytes.data());
    qToLittleEndian<quint32>(size, bytes.data() + 4);
    return bytes;
}

// Processes this thread's events until done() holds or ms have passed; done()'s last value.
bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void processEventsFor(int ms)
{
    processEventsUntil([] { return false; }, ms);
}

// A sender's end spoken by hand on this thread: connected at once (the server takes it
// when this thread's events are processed), never blocking.
class RawPeer
{
public:
    explicit RawPeer(const QString &path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = addressOf(path);
        connected = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(m_fd); }

    // Writes what the socket takes now; the number of bytes written.
    qint64 write(const QByteArray &bytes)
    {
        const ssize_t written = ::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
        return written < 0 ? 0 : written;
    }
    // The next byte the server sent, or -1 when there is none (yet).
    int answer()
    {
        char byte = 0;
        return ::recv(m_fd, &byte, 1, 0) == 1 ? byte : -1;
    }
    // True once the server closed its end and everything it sent was read.
    bool closed()
    {
        char byte = 0;
        const ssize_t got = ::recv(m_fd, &byte, 1, MSG_PEEK);
        return got == 0 || (got < 0 && errno != EAGAIN);
    }

    bool connected = false;

private:
    int m_fd;
};

class InstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = InstanceChannel::socketPath(QStringLiteral("ChannelTest"));
        ASSERT_EQ(path, TestEnvironment::runtimeFolder() + "/ChannelTest");
        QFile::remove(path);
    }


    QString path;
};

TEST_F(InstanceChannelTest, MessageArrivesWholeAndIsAnsweredOnlyAfterItWasHandled)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    std::atomic<bool> senderDone = false;
    bool senderWaited = false;
    QList<Message> received;
    QObject::connect(&server, &InstanceServer::received, [&](quint32 data, const QByteArray &bytes) {
        QThread::msleep(200);
        senderWaited = !senderDone;
        received.append({data, bytes});
    });
    const QByteArray bytes("\"/a b\"\0tail\xc3\xa9", 13);
    const bool answered = runAside<bool>([&] {
        const auto connection = InstanceConnection::open(path);
        const bool ok = connection && connection->send(7, bytes);
        senderDone = true;
        return ok;
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(senderWaited);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].data, 7u);
    EXPECT_EQ(received[0].bytes, bytes);
}

TEST_F(InstanceChannelTest, SocketIsOpenOnlyToItsUser)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST_F(InstanceChannelTest, NoInstanceIsFoundWithoutAListener)
{
    EXPECT_EQ(InstanceConnection::open(path), nullptr);
    leaveStaleSocket(path);
    EXPECT_EQ(InstanceConnection::open(path), nullptr);
    EXPECT_EQ(InstanceConnection::open(QString()), nullptr);
}

// An instance that handles no events (stopped, hung) still has its connections accepted
// by the system: the sender gives up unanswered at its deadline.
TEST_F(InstanceChannelTest, ASenderGivesUpOnAReceiverThatDoesNotAnswerByItsDeadline)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    int received = 0;
    QObject::connect(&server, &InstanceServer::received, [&received] { ++received; });
    const auto connection = InstanceConnection::open(path, QDeadlineTimer(TestEnvironment::HangGuardMilliseconds));
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->send(0, "/a.zvb", QDeadlineTimer(300)));
    EXPECT_EQ(received, 0);
}

TEST_F(InstanceChannelTest, StaleSocketMakesWayForANewInstance)
{
    leaveStaleSocket(path);
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    QList<Message> received;
    QObject::connect(&server, &InstanceServer::received,
                     [&](quint32 data, const QByteArray &bytes) { received.append({data, bytes}); });
    EXPECT_TRUE(sendAside(path, 0, "x"));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(InstanceChannelTest, LiveInstanceAndForeignFilesAreLeftAlone)
{
    InstanceServer first;
    ASSERT_TRUE(first.listen(path));
    QList<Message> received;
    QObject::connect(&first, &InstanceServer::received,
                     [&](quint32 data, const QByteArray &bytes) { received.append({data, bytes}); });
    InstanceServer second;
    EXPECT_FALSE(second.listen(path));
    EXPECT_TRUE(sendAside(path, 0, "still the first"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].bytes, "still the first");

    const QString file = path + "-file";
    QFile(file).open(QIODevice::WriteOnly);
    InstanceServer third;
    EXPECT_FALSE(third.listen(file));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(InstanceChannelTest, OversizedMessageIsDroppedUnanswered)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    int received = 0;
    QObject::connect(&server, &InstanceServer::received, [&] { ++received; });
    const bool answered = runAside<bool>([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(TestEnvironment::HangGuardMilliseconds))
            return true;
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(InstanceChannel::MaximumSize + 1, header.data() + 4);
        socket.write(header);
        socket.waitForBytesWritten(5000);
        return socket.waitForReadyRead(5000);
    });
    EXPECT_FALSE(answered);
    EXPECT_EQ(received, 0);
}

TEST_F(InstanceChannelTest, KeepsListeningWhenTheProcessRunsOutOfDescriptors)
{
    InstanceChannel::Limits limits;
    limits.connections = 1000;
    limits.timeout = 200ms;
    InstanceServer server(nullptr, limits);
    ASSERT_TRUE(server.listen(path));
    int received = 0;
    QObject::connect(&server, &InstanceServer::received, [&] { ++received; });

    // Forty connections wait to be taken, but the process has room for only about ten.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawPeer>(path));
        ASSERT_TRUE(idle.back()->connected);
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    processEventsFor(300);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The idle ones make way, the queued ones are taken, and a message still arrives.
    EXPECT_TRUE(sendAside(path, 0, "through"));
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(processEventsUntil([&] {
        return std::all_of(idle.begin(), idle.end(), [](const auto &peer) { return peer->closed(); });
    }, TestEnvironment::HangGuardMilliseconds));
}

TEST_F(InstanceChannelTest, ConnectionsThatDoNotSendTheirMessageInTimeAreClosedUnanswered)
{
    InstanceChannel::Limits limits;
    // Long beside the look before it, which a busy machine may delay.
    limits.timeout = 2000ms;
    InstanceServer server(nullptr, limits);
    ASSERT_TRUE(server.listen(path));
    int received = 0;
    QObject::connect(&server, &InstanceServer::received, [&] { ++received; });

    const QByteArray sent[] = {
        {},                                  // nothing
        header(0, 100).left(3),              // part of a header
        header(0, 100) + QByteArray(50, 'x') // part of the bytes
    };
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const QByteArray &bytes : sent) {
        peers.push_back(std::make_unique<RawPeer>(path));
        EXPECT_EQ(peers.back()->write(bytes), bytes.size());
    }
    const auto allClosed = [&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto &peer) { return peer->closed(); });
    };
    processEventsFor(100);
    for (const auto &peer : peers)
        EXPECT_FALSE(peer->closed());
    EXPECT_TRUE(processEventsUntil(allClosed, TestEnvironment::HangGuardMilliseconds));
    for (const auto &peer : peers)
        EXPECT_EQ(peer->answer(), -1);
    EXPECT_EQ(received, 0);
}

TEST_F(InstanceChannelTest, BeyondTheBoundANewConnectionTakesTheOldestQuietOnesPlace)
{
    InstanceChannel::Limits limits;
    limits.connections = 4;
    InstanceServer server(nullptr, limits);
    ASSERT_TRUE(server.listen(path));
    int received = 0;
    QObject::connect(&server, &InstanceServer::received, [&] { ++received; });

    // The first has begun its message; the others have sent nothing.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 6; ++i) {
        peers.push_back(std::make_unique<RawPeer>(path));
        if (i == 0)
            peers.back()->write(header(0, 10));
        processEventsFor(30);
    }
    const std::vector<bool> expected{false, true, true, false, false, false};
    std::vector<bool> closed;
    for (const auto &peer : peers)
        closed.push_back(peer->closed());
    EXPECT_EQ(closed, expected);
    EXPECT_TRUE(sendAside(path, 0, "x"));
    EXPECT_EQ(received, 1);
}

TEST_F(InstanceChannelTest, NothingAfterTheMessageIsReadAndTheConnectionIsClosedOnceHandled)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(path));
    RawPeer peer(path);
    ASSERT_EQ(peer.write(header(3, 2) + "ab"), 10);

    // While the message is handled (with an event loop running, as a dialog would),
    // the peer goes on writing as fast as it can.
    const QByteArray chunk(64 * 1024, 'y');
    qint64 streamed = 0;
    int handled = 0;
    QObject::connect(&server, &InstanceServer::received, [&](quint32, const QByteArray &bytes) {
        EXPECT_EQ(bytes, "ab");
        const QDeadlineTimer deadline(400);
        while (!deadline.hasExpired() && streamed < 256 * 1024 * 1024) {
            streamed += peer.write(chunk);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ++handled;
    });
    ASSERT_TRUE(processEventsUntil([&] { return handled == 1; }, TestEnvironment::HangGuardMilliseconds));
    // What the system buffers between the two ends, and no more.
    EXPECT_LT(streamed, 8 * 1024 * 1024);
    processEventsFor(50);
    EXPECT_EQ(peer.answer(), 1);
    EXPECT_TRUE(peer.closed());
    EXPECT_EQ(peer.write(chunk), 0);
}

TEST_F(InstanceChannelTest, UnfinishedMessagesShareABoundedRoom)
{
    InstanceChannel::Limits limits;
    limits.timeout = 300ms;
    limits.pendingBytes = 100 * 1024;
    InstanceServer server(nullptr, limits);
    ASSERT_TRUE(server.listen(path));
    const QByteArray big(80 * 1024, 'b');
    RawPeer first(path);
    RawPeer second(path);
    RawPeer tooLarge(path);
    QList<Message> received;
    QObject::connect(&server, &InstanceServer::received, [&](quint32 data, const QByteArray &bytes) {
        received.append({data, bytes});
        // The first message keeps its room while it is handled, longer than a sender
        // may take; the message that waits for room is not dropped meanwhile.
        if (received.size() == 1) {
            EXPECT_EQ(second.write(header(2, big.size()) + big), 8 + big.size());
            tooLarge.write(header(3, 200 * 1024));
            processEventsFor(700);
            EXPECT_EQ(received.size(), 1);
        }
    });
    ASSERT_EQ(first.write(header(1, big.size()) + big), 8 + big.size());
    EXPECT_TRUE(processEventsUntil([&] { return received.size() == 2; }, TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].data, 2u);
    EXPECT_EQ(received[1].bytes, big);
    EXPECT_EQ(first.answer(), 1);
    EXPECT_EQ(second.answer(), 1);
    EXPECT_TRUE(tooLarge.closed());
    EXPECT_EQ(tooLarge.answer(), -1);

    // A sender that stalls halfway gives its room back when it is dropped. A small
    // message does not wait for room meanwhile: it comes before the one that waited.
    RawPeer stalled(path);
    RawPeer waiting(path);
    RawPeer small(path);
    stalled.write(header(4, big.size()) + big.left(1000));
    processEventsFor(50);
    waiting.write(header(5, big.size()) + big);
    small.write(header(6, 5) + "small");
    EXPECT_TRUE(processEventsUntil([&] { return received.size() == 4; }, TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received[2].data, 6u);
    EXPECT_EQ(received[3].data, 5u);
    EXPECT_TRUE(stalled.closed());
    EXPECT_EQ(stalled.answer(), -1);
}

} // namespace
