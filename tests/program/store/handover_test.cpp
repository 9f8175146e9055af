#include "platform/clock/clock.h"
#include "platform/system/filelock.h"
#include "platform/system/instancechannel.h"
#include "program/store/runlog.h"
#include "program/store/singleinstance.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testenvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// A second start of the real Pendrel hands its command line over to the instance that
// listens: the test itself, which records what arrives, or a first Pendrel, whose answer
// ends the second start.
namespace {

QString program()
{
    return TestEnvironment::binaryDir() + "/bin/Pendrel";
}

QString socketPath()
{
    return InstanceChannel::socketPath(modCommon::ApplicationProperty());
}

class RunningInstance
{
public:
    RunningInstance()
    {
        process.start(program(), {});
        process.waitForStarted();
    }
    ~RunningInstance()
    {
        process.kill();
        process.waitForFinished();
    }

    // True once the program answers as the running instance.
    bool listening()
    {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            if (modCommon::EnumerateWindows())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QProcess process;
};

// A file below the test's folder, made empty: the running instance acts on the names
// it is handed, and a name that does not exist stops it at a message.
QString existing(const QString &relative)
{
    const QString path = TestEnvironment::root() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// Waits for the process to end, the test's event loop running meanwhile (the test may be
// the instance it talks to); its exit code, or -1 when it crashed or did not end by itself.
int finished(QProcess &process)
{
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Runs a second start to its end; its exit code. *running points to it while it runs.
int secondStart(const QStringList &arguments, const QString &folder = TestEnvironment::root(),
                const QProcess **running = nullptr)
{
    QProcess second;
    second.setWorkingDirectory(folder);
    if (running)
        *running = &second;
    second.start(program(), arguments);
    const int exitCode = finished(second);
    if (running)
        *running = nullptr;
    return exitCode;
}

// A hand-over as the instance sees it: the message's number, a blank and its bytes in
// hexadecimal.
QString line(const QByteArray &bytes)
{
    return "0 " + QString::fromLatin1(bytes.toHex());
}

// The test as the running instance: what each hand-over carried. Each answer is held
// back a while, so a second start that ends before it shows: whether the sender still
// ran as its answer went.
struct ListeningTest
{
    ListeningTest()
    {
        listening = server.listen(socketPath());
        QObject::connect(&server, &InstanceServer::received, [this](quint32 data, const QByteArray &bytes) {
            received << QString::number(data) + " " + QString::fromLatin1(bytes.toHex());
            QTest::qWait(300);
            senderRanAtTheAnswer << (sender && sender->state() != QProcess::NotRunning);
        });
    }

    InstanceServer server;
    bool listening = false;
    QStringList received;
    const QProcess *sender = nullptr;
    QList<bool> senderRanAtTheAnswer;
};

TEST(HandOver, TextEndsAtTheFirstZeroByte)
{
    struct Case { QByteArray bytes; QString text; };
    const Case cases[] = {
        {QByteArray(1, '\0'), ""},
        {QByteArray("/a.zvb\0/b.zvb", 13), "/a.zvb"},
        {"\"/tmp/a b.zvb\"", "\"/tmp/a b.zvb\""},
        {"/tmp/\xd1\x84.zvb", "/tmp/\u0444.zvb"},
        // A name that is not UTF-8 keeps its byte.
        {"/tmp/dir\xe9", "/tmp/dir" + QString(QChar(0xDCE9))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modCommon::HandedOverText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(HandOver, SecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    ListeningTest first;
    ASSERT_TRUE(first.listening);

    const QString here = TestEnvironment::root();
    const QString alpha = existing("x/Alpha.zvb");
    const QString spaced = existing("My Files/a b.zvb");
    const QString templ = existing("c.zvt");
    const QString quoted = existing("q.zvb");
    const QString unicode = existing("Ünïcødé/файл.zvb");
    existing("rel.zvl");
    struct Case { QStringList arguments; QByteArray bytes; };
    const Case cases[] = {
        {{}, QByteArray(1, '\0')},
        {{"/autostart"}, "/autostart"},
        {{alpha}, alpha.toUtf8()},
        {{spaced, templ}, "\"" + spaced.toUtf8() + "\" " + templ.toUtf8()},
        {{"\"" + quoted + "\""}, "\"" + quoted.toUtf8() + "\""},
        {{unicode}, here.toUtf8() + "/\xc3\x9c" "n\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.zvb"},
        {{"rel.zvl"}, (here + "/rel.zvl").toUtf8()},
    };
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        first.senderRanAtTheAnswer.clear();
        EXPECT_EQ(secondStart(c.arguments, TestEnvironment::root(), &first.sender), 0);
        // The second start ended only after the hand-over had been handled.
        EXPECT_EQ(first.senderRanAtTheAnswer, QList<bool>{true});
        expected << line(c.bytes);
        EXPECT_EQ(first.received, expected);
    }
}

// A Pendrel started after another one was killed takes its place: a second start is
// answered by it and ends, and it goes on running.
TEST(HandOver, SocketOfACrashedInstanceDoesNotStopANewFirstInstance)
{
    {
        RunningInstance crashed;
        ASSERT_TRUE(crashed.listening());
        crashed.process.kill();
        ASSERT_TRUE(crashed.process.waitForFinished());
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    EXPECT_EQ(modCommon::EnumerateWindows(), nullptr);

    RunningInstance first;
    ASSERT_TRUE(first.listening());
    const QString after = existing("after.zvb");
    EXPECT_EQ(secondStart({after}), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
    // A third start while the first one runs is answered too.
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// A client speaking the channel's bytes by hand: exit code 0 when the instance answered,
// 2 when it could not connect, 3 when it was dropped unanswered.
const char *RawClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    s.connect(sys.argv[1])
except OSError:
    sys.exit(2)
data = sys.argv[2].encode()
try:
    s.sendall(struct.pack('<II', 0, len(data)) + data)
    answer = s.recv(1)
except OSError:
    answer = b''
sys.exit(0 if answer == b'\x01' else 3)
)";

// Runs a command to its end; its exit code.
int run(const QString &command, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(command, arguments);
    return finished(process);
}

// The same, as the ordinary user.
int runAsOrdinaryUser(const QStringList &command, const QProcessEnvironment &environment)
{
    const QStringList line = TestEnvironment::asOrdinaryUser(command);
    return run(line.first(), line.mid(1), environment);
}

TEST(HandOver, AnotherUserCannotDeliverAHandOver)
{
    const QString python = TestEnvironment::python();
    if (::geteuid() != 0 || TestEnvironment::asOrdinaryUser({}).isEmpty() || !QFileInfo(python).isExecutable())
        GTEST_SKIP() << "needs root, a way to another user and " << python.toStdString();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (runAsOrdinaryUser({"test", "-x", program()}, environment) != 0)
        GTEST_SKIP() << "the program cannot be run by another user here";

    ListeningTest first;
    ASSERT_TRUE(first.listening);

    // Open every file-system barrier, so that only the check of the peer's user is left:
    // the other user reaches the socket through a link in a runtime folder of its own.
    const QString socket = socketPath();
    // Closed again afterwards: Qt refuses a runtime folder others may enter and falls back
    // to one that every process of the user shares, where the tests that follow would meet
    // other programs' instances.
    const QString runtime = TestEnvironment::runtimeFolder();
    struct Reclose
    {
        QString runtime;
        ~Reclose() { ::chmod(QFile::encodeName(runtime).constData(), 0700); }
    } reclose{runtime};
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0777), 0);
    const TestEnvironment::ReachableFolder reachable;
    const QString other = reachable.filePath("other");
    ASSERT_TRUE(QDir().mkdir(other));
    ASSERT_TRUE(TestEnvironment::giveToUser(other));
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
    const QString link = other + "/" + modCommon::ApplicationProperty();
    ASSERT_TRUE(QFile::link(socket, link));
    QProcessEnvironment otherEnvironment = environment;
    for (const char *variable : {"HOME", "PENDREL_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME"})
        otherEnvironment.insert(variable, other);

    // Pendrel started by the other user does not hand its command line over; it goes on
    // as an instance of its own, which is ended here.
    QProcess pendrel;
    pendrel.setProcessEnvironment(otherEnvironment);
    const QStringList otherPendrel = TestEnvironment::asOrdinaryUser({program(), "/tmp/secret.zvb"});
    pendrel.start(otherPendrel.first(), otherPendrel.mid(1));
    ASSERT_TRUE(pendrel.waitForStarted());
    [[maybe_unused]] const bool ended =
        QTest::qWaitFor([&pendrel] { return pendrel.state() == QProcess::NotRunning; }, 3000);
    pendrel.kill();
    pendrel.waitForFinished();

    // Whoever connects as the other user is dropped unanswered.
    EXPECT_EQ(runAsOrdinaryUser({python, "-c", RawClient, link, "/tmp/secret.zvb"}, otherEnvironment), 3);
    // The same bytes by the same way from the instance's own user arrive.
    EXPECT_TRUE(first.received.isEmpty());
    const QString own = existing("own.zvb");
    EXPECT_EQ(run(python, {"-c", RawClient, link, own}, environment), 0);
    EXPECT_EQ(first.received, QStringList({line(own.toUtf8())}));
}

// An instance that holds the instance lock but never takes hand-overs (held at its start
// by a message): a second start waits for it its time by the program's clock, no longer,
// then says it could not reach it: unattended in the application log, and ends.
TEST(HandOver, AStartGivesUpOnAnInstanceThatNeverListens)
{
    const QString lockPath = InstanceChannel::socketPath(modCommon::ApplicationProperty() + ".lock");
    ASSERT_FALSE(lockPath.isEmpty());
    FileLock held;
    ASSERT_TRUE(held.tryLock(lockPath, true));

    // Each look at the clock finds it a second later.
    const QDateTime start = QDateTime::currentDateTime();
    const auto clock = std::make_shared<QDateTime>(start);
    TestClock::setSource([clock] { return *clock = clock->addSecs(1); });
    const modCommon::InstanceClaim claim = modCommon::ClaimInstance();
    TestClock::setSource({});
    EXPECT_TRUE(claim.unreachable);
    EXPECT_FALSE(claim.running);
    const qint64 waited = start.secsTo(*clock);
    EXPECT_GE(waited, modCommon::InstanceWaitSeconds);
    EXPECT_LE(waited, modCommon::InstanceWaitSeconds + 1);

    // The built program, started with the session: it ends by itself and logs why.
    QFile::remove(RunLog::applicationLogPath());
    QProcess second;
    second.start(program(), {"/autostart"});
    ASSERT_TRUE(QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 120000))
        << "the second start is still waiting";
    QFile log(RunLog::applicationLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(modCommon::UnreachableInstanceText()));
}

} // namespace
