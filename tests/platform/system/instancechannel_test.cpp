#include "platform/system/instancechannel.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    const QDeadlineTimer deadline(10000);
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

// A socket file with nobody listening: what an instance that crashed leaves behind.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

class InstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = InstanceChannel::socketPath(QStringLiteral("ChannelTest"));
        ASSERT_EQ(path, TestEnvironment::root() + "/runtime/ChannelTest");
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
        if (!socket.waitForConnected(5000))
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

} // namespace
