// The built program as a child process on a machine that works against it: a first
// instance that is stopped while a second start hands over, and a temporary folder that
// takes no file while a scheduled backup runs.
#include "platform/profile/inifile.h"
#include "program/store/singleinstance.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ChildOutput::archiveEntries;
using ChildOutput::logHas;

class ChildHostileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // Starts the first instance as at log-on and waits until it takes hand-overs.
    bool startFirst()
    {
        const QString socket = child.folder("runtime") + "/" + modCommon::ApplicationProperty();
        return child.start() && ChildProgram::waitFor([&] { return QFileInfo::exists(socket); }, ChildProgram::GuardMilliseconds);
    }

    // Waits for a process to end by itself, far longer than any wait of the program; its
    // exit code, or -1 when it crashed or was still running.
    static int endOf(QProcess &process)
    {
        if (!process.waitForFinished(ChildProgram::GuardMilliseconds)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Runs the command as the second user, who plants files in folders others can write.
    static bool asOtherUser(const QStringList &command)
    {
        QProcess plant;
        plant.start("setpriv", QStringList{"--reuid=" + QString::number(OtherUser), "--regid=" + QString::number(OtherUser),
                                           "--clear-groups"} + command);
        return plant.waitForFinished(20000) && plant.exitStatus() == QProcess::NormalExit && plant.exitCode() == 0;
    }

    // A fresh folder of the mode in the shared root, which the child's user may reach.
    QString sharedFolder(const QString &name, mode_t mode)
    {
        ::chmod(QFile::encodeName(m_sharedRoot.path()).constData(), 0755);
        const QString shared = m_sharedRoot.path() + u'/' + name;
        QDir(shared).removeRecursively();
        QDir().mkpath(shared);
        ::chmod(QFile::encodeName(shared).constData(), mode);
        return shared;
    }

    static constexpr unsigned OtherUser = 65533;
    ChildProgram child;
    // Folders every user may write, outside the child's world.
    QTemporaryDir m_sharedRoot;
};

// A reader of a named pipe that never waits: what the program wrote into the pipe.
class PipeReader
{
public:
    explicit PipeReader(const QString &pipe, bool open)
        : m_fd(open ? ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1)
    {
    }
    ~PipeReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    QByteArray written() const
    {
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        return bytes;
    }

private:
    int m_fd;
};

// A stopped first instance still has its connections taken by the system, but never
// answers. A second start gives up on it as on one that never listens: as at log-on it
// writes why into the application log, by hand it says so in a box; either way it ends.
TEST_F(ChildHostileTest, ASecondStartGivesUpOnAStoppedInstanceAndSaysSo)
{
    ASSERT_TRUE(startFirst());
    child.signal(SIGSTOP);
    struct Resume
    {
        ChildProgram &child;
        ~Resume() { child.signal(SIGCONT); }
    } resume{child};

    QProcess atLogOn;
    ASSERT_TRUE(child.startAnother(atLogOn, {"/autostart"}));
    EXPECT_EQ(endOf(atLogOn), 0) << "the start at log-on still waits for the stopped instance";
    EXPECT_TRUE(logHas(child.applicationLog(), modCommon::UnreachableInstanceText()))
        << child.applicationLog().join('\n').toStdString();

    // Only the start made from here on has this hand.
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString configuration = child.configuration("Opened");
    RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
    child.handOver(configuration);
    QProcess byHand;
    ASSERT_TRUE(child.startAnother(byHand, {configuration}));
    ASSERT_TRUE(hand.reached());
    EXPECT_TRUE(hand.waitForText(modCommon::UnreachableInstanceText(), ChildProgram::GuardMilliseconds))
        << "the start by hand still waits for the stopped instance";
    EXPECT_TRUE(hand.press("Return"));
    EXPECT_EQ(endOf(byHand), 0);
}

// A temporary folder that takes no file: the run's clips cannot be written there, and the
// scheduled backup still runs to its end and is recorded.
TEST_F(ChildHostileTest, ATemporaryFolderThatTakesNoFileLeavesTheRunWhole)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    RunFiles::write(source + "/sub/b.txt", "beta");
    child.handOver(source);
    const QString dest = child.folder("dest");

    // A folder the child's user may not write into (the tests run as root, the child as
    // an ordinary user; else its mode closes it), and a file.
    const QString closed = child.folder("closed");
    if (ChildProgram::asOrdinaryUser()) {
        ASSERT_EQ(::chown(QFile::encodeName(closed).constData(), 0, 0), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString file = child.folder("plain") + "/file";
    RunFiles::write(file, "not a folder");
    child.handOver(file);

    for (const QString &temporary : {closed, file}) {
        SCOPED_TRACE(temporary.toStdString());
        QFile::remove(dest + "/Temp.zip");
        child.writeScheduled("Temp", {source}, dest, "Temp.zip", 1, 0);
        // The test of the archive shows a clip of its own.
        Profile::writeString(child.configuration("Temp"), "GeneralOptions", "AutoVerify", "1");
        child.handOver(child.configuration("Temp"));
        const QString lastBefore = child.stored("Temp", "When", "LastSuccessful");
        child.setEnvironment("TMPDIR", temporary);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Temp"));
        EXPECT_EQ(child.stored("Temp", "Backup", "Status"), "OK");
        EXPECT_NE(child.stored("Temp", "When", "LastSuccessful"), lastBefore);
        const QStringList entries = archiveEntries(dest + "/Temp.zip", source);
        EXPECT_TRUE(entries.contains("a.txt") && entries.contains("sub/b.txt")) << entries.join(' ').toStdString();
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "Operation completed successfully")) << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, "Testing Completed Successfully")) << log.join('\n').toStdString();
    }
}

// Another user who can write the folder a run writes into by name puts a link there, to a
// file of the run's own user, at the run log's name (emptied or appended to). In
// a shared folder of mode 1777 (whatever fs.protected_symlinks says) and in one without
// the sticky bit, the run follows neither link: the file behind it stays as it was, and
// the run's message names the file and says why.
TEST_F(ChildHostileTest, ALinkAnotherUserPlantedIsNeverWrittenThrough)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString precious = child.folder("mine") + "/precious.txt";
    const QByteArray kept = "the user's own file";
    ASSERT_EQ(::chmod(QFile::encodeName(m_sharedRoot.path()).constData(), 0755), 0);

    const struct
    {
        const char *what;
        bool sticky;
        bool append;
    } cases[] = {
        {"1777, the log emptied", true, false},
        {"1777, the log appended to", true, true},
        {"777, the log emptied", false, false},
        {"777, the log appended to", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunFiles::write(precious, kept);
        child.handOver(precious);
        const QString shared = m_sharedRoot.path() + (c.sticky ? "/sticky" : "/open");
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.sticky ? 01777 : 0777), 0);
        const QString runLog = shared + "/Data.ZVL";
        const QString planted = runLog;
        ASSERT_TRUE(asOtherUser({"ln", "-s", precious, planted}));

        child.writeScheduled("Data", {source}, shared, "Data.zip", 1, 0);
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "UseLog", "1");
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "LogFileName", runLog);
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "AppendLog", c.append ? "True" : "False");
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        EXPECT_EQ(RunFiles::read(precious), kept);
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "Failed to open LogFile (" + runLog + ")!")) << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, "The log file " + runLog + " is a symbolic link in a folder others can write; it was not followed."))
            << log.join('\n').toStdString();
    }
}

// The same other user puts the link at the name of the run's archive. In a folder of mode
// 1777 and in one of mode 777 the run neither writes through the link nor puts its new
// archive in the link's place: it keeps its archive under the first free numbered copy,
// and its message says why.
TEST_F(ChildHostileTest, AnArchiveNameAnotherUserPlantedIsNeitherFollowedNorReplaced)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString precious = child.folder("mine") + "/precious.zip";
    const QByteArray kept = "the user's own file";
    ASSERT_EQ(::chmod(QFile::encodeName(m_sharedRoot.path()).constData(), 0755), 0);

    for (const bool sticky : {true, false}) {
        SCOPED_TRACE(sticky ? "1777" : "777");
        RunFiles::write(precious, kept);
        child.handOver(precious);
        const QString shared = m_sharedRoot.path() + (sticky ? "/sticky" : "/open");
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), sticky ? 01777 : 0777), 0);
        const QString planted = shared + "/Data.zip";
        ASSERT_TRUE(asOtherUser({"ln", "-s", precious, planted}));

        child.writeScheduled("Data", {source}, shared, "Data.zip", 1, 0);
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        EXPECT_EQ(RunFiles::read(precious), kept);
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), precious);
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"Data.zip", "Data1.zip"}));
        EXPECT_FALSE(QFileInfo(shared + "/Data1.zip").isSymLink());
        EXPECT_EQ(RunFiles::tool("7z", {"t", shared + "/Data1.zip"}), 0);
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "The archive's name is a symbolic link in a folder others can write; it was not followed"))
            << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "Operation not permitted")) << log.join('\n').toStdString();
    }
}

// The second user puts, at the name of the run log (in a shared folder) or of the
// application log (in a program folder others can write), a named pipe, read by him or by
// nobody, or a file of his own that anyone may write. The run never waits on the pipe
// and writes nothing into either: it goes on without that log and names it, saying why.
TEST_F(ChildHostileTest, APipeOrAnotherUsersFileAtALogsNameIsRefusedAndNamed)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString ownRunLog = child.folder("mine") + "/run.ZVL";
    const QString logFolder = child.folder("program/Log");
    const QString applicationLog = logFolder + "/PendrelApp.ZVL";

    enum Place { RunLogName, ApplicationLogName };
    const struct
    {
        const char *what;
        Place place;
        bool pipe;
        bool read;
        mode_t mode;
        const char *why;
    } cases[] = {
        {"a pipe nobody reads at the run log's name, 1777", RunLogName, true, false, 01777, "is not a regular file"},
        {"a pipe the other user reads at the run log's name, 777", RunLogName, true, true, 0777, "is not a regular file"},
        {"the other user's 0666 file at the run log's name, 777", RunLogName, false, false, 0777, "belongs to another user"},
        {"the other user's 0666 file at the run log's name, 1777", RunLogName, false, false, 01777, "belongs to another user"},
        {"a pipe nobody reads at the application log's name", ApplicationLogName, true, false, 0777, "is not a regular file"},
        {"a pipe the other user reads at the application log's name", ApplicationLogName, true, true, 0777, "is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(applicationLog);
        QFile::remove(ownRunLog);
        QString planted;
        if (c.place == RunLogName) {
            planted = sharedFolder("logs", c.mode) + "/Data.ZVL";
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(logFolder).constData(), c.mode), 0);
            planted = applicationLog;
        }
        const QByteArray theirs = "the other user's own text";
        if (c.pipe) {
            ASSERT_TRUE(asOtherUser({"mkfifo", "-m", "0666", planted}));
        } else {
            ASSERT_TRUE(asOtherUser({"sh", "-c", "umask 0; printf '%s' \"$1\" > \"$2\"", "sh", theirs, planted}));
        }
        const PipeReader reader(planted, c.pipe && c.read);

        child.writeScheduled("Data", {source}, child.folder("dest"), "Data.zip", 1, 0);
        const QString runLog = c.place == RunLogName ? planted : ownRunLog;
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "UseLog", "1");
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "LogFileName", runLog);
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
        if (c.pipe) {
            EXPECT_EQ(reader.written(), QByteArray());
        } else {
            EXPECT_EQ(RunFiles::read(planted), theirs);
        }
        // The other log says why.
        const QStringList log = c.place == RunLogName
            ? child.applicationLog()
            : QString::fromUtf8(RunFiles::read(ownRunLog)).split("\r\n", Qt::SkipEmptyParts);
        EXPECT_TRUE(logHas(log, "Failed to open LogFile (" + planted + ")!")) << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, "The log file " + planted + " " + c.why)) << log.join('\n').toStdString();
        QFile::remove(planted);
        ASSERT_EQ(::chmod(QFile::encodeName(logFolder).constData(), 0755), 0);
    }
}

// The second user puts a named pipe, or a file of his own, at the name of the run's
// archive in a shared destination. The run opens neither (it never waits on the pipe) and
// puts no archive in its place: it keeps its archive under the first free numbered copy,
// says where and why, and succeeds, so that its schedule goes on.
TEST_F(ChildHostileTest, APipeOrAnotherUsersFileAtTheArchivesNameIsNeitherOpenedNorReplaced)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);

    const struct
    {
        const char *what;
        bool pipe;
        mode_t mode;
        const char *why;
    } cases[] = {
        {"a pipe, 1777", true, 01777, "The archive's name is a named pipe or a device in a folder others can write"},
        {"a pipe, 777", true, 0777, "The archive's name is a named pipe or a device in a folder others can write"},
        {"a 0666 file, 777", false, 0777, "The archive's name is another user's file in a folder others can write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shared = sharedFolder("dest", c.mode);
        const QString planted = shared + "/Data.zip";
        const QByteArray theirs = "the other user's own file";
        if (c.pipe) {
            ASSERT_TRUE(asOtherUser({"mkfifo", "-m", "0666", planted}));
        } else {
            ASSERT_TRUE(asOtherUser({"sh", "-c", "umask 0; printf '%s' \"$1\" > \"$2\"", "sh", theirs, planted}));
        }

        child.writeScheduled("Data", {source}, shared, "Data.zip", 1, 0);
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        if (!c.pipe) {
            EXPECT_EQ(RunFiles::read(planted), theirs);
        }
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"Data.zip", "Data1.zip"}));
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "The archive's name " + planted + " was taken when this backup began (" + c.why +
                                    "; it was not opened): that file is left as it is, and this backup's archive is "
                                    "kept as " + shared + "/Data1.zip"))
            << log.join('\n').toStdString();
    }
}

// The user logs to a folder of his own inside a folder others can write; the other user
// has put, in place of that folder, a link to a folder of the user's that holds a file of
// the log's name. The run does not follow the link: the file stays as it was, and the
// run's message names the link.
TEST_F(ChildHostileTest, ALinkInPlaceOfAFolderOnTheLogsPathIsNotFollowed)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString mine = child.folder("mine");
    const QByteArray kept = "the user's own run.log";

    for (const mode_t mode : {mode_t(0777), mode_t(01777)}) {
        SCOPED_TRACE(mode == 0777 ? "777" : "1777");
        RunFiles::write(mine + "/run.log", kept);
        child.handOver(mine);
        const QString shared = sharedFolder("shared", mode);
        const QString link = shared + "/mylogs";
        ASSERT_TRUE(asOtherUser({"ln", "-s", mine, link}));
        const QString runLog = link + "/run.log";

        child.writeScheduled("Data", {source}, child.folder("dest"), "Data.zip", 1, 0);
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "UseLog", "1");
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "LogFileName", runLog);
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "AppendLog", "False");
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        EXPECT_EQ(RunFiles::read(mine + "/run.log"), kept);
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "The log file " + runLog + " was not opened: the folder " + link +
                                    " is a symbolic link in a folder others can write; it was not followed."))
            << log.join('\n').toStdString();
    }
}

} // namespace
