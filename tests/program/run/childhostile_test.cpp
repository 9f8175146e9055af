// The built program as a child process on a machine that works against it: a first
// instance that is stopped while a second start hands over, and a temporary folder that
// takes no file while a scheduled backup runs.
#include "platform/profile/inifile.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/store/singleinstance.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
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
        const QStringList line = TestEnvironment::asOrdinaryUser(command, OtherUser);
        if (line.isEmpty())
            return false;
        QProcess plant;
        plant.start(line.first(), line.mid(1));
        return plant.waitForFinished(ChildProgram::GuardMilliseconds) && plant.exitStatus() == QProcess::NormalExit && plant.exitCode() == 0;
    }

    // The second user's name, as the program names him.
    static QString otherUsersName()
    {
        const struct passwd *account = ::getpwuid(OtherUser);
        return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(OtherUser);
    }

    // A fresh folder of the mode in the shared root, which the child's user may reach.
    QString sharedFolder(const QString &name, mode_t mode)
    {
        const QString shared = m_sharedRoot.path() + u'/' + name;
        QDir(shared).removeRecursively();
        QDir().mkpath(shared);
        ::chmod(QFile::encodeName(shared).constData(), mode);
        return shared;
    }

    // A run of "Data" (300 KiB read from the source folder `name`, into `shared` with
    // `options`) to its end, while which the second user writes `theirs` at the name
    // `plantAt` gives, held at the read of its source (by default the hidden name the set's
    // piece `piece` takes, drawn for the run: read from its journal).
    struct PlantedRun
    {
        QString source;
        QString planted;
        // Why the run could not be held at its read: the test is skipped then.
        QString unusable;
        bool ended = false;
    };
    PlantedRun runWithPlantedPiece(const QString &name, const QString &shared, const QString &options, int piece,
                                   const QByteArray &theirs, std::function<QString()> plantAt = {})
    {
        if (!plantAt) {
            plantAt = [&] {
                return ZipSplitSink::splitPieceName(
                    RunFiles::hiddenName(child.configuration("Data"), shared + "/Data.zip", RunFiles::HiddenName::Pending), piece);
            };
        }
        PlantedRun run;
        run.source = child.folder(name);
        RunFiles::write(run.source + "/a.bin", RunFiles::noise(300 << 10));
        child.handOver(run.source);
        child.writeScheduled("Data", {run.source}, shared, "Data.zip", 1, 0, options);
        child.handOver(child.configuration("Data"));
        OpenGate read(run.source + "/a.bin");
        run.unusable = read.unusable();
        if (!run.unusable.isEmpty())
            return run;
        EXPECT_TRUE(child.start());
        const bool held = read.holdFirstOpen(TestEnvironment::HangGuardMilliseconds, [&] {
            run.planted = plantAt();
            EXPECT_TRUE(asOtherUser({"sh", "-c", "umask 0; printf '%s' \"$1\" > \"$2\"", "sh", theirs, run.planted}));
        });
        EXPECT_TRUE(held) << "the run never read its source";
        run.ended = held && child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds);
        return run;
    }

    // Presses each key (none where empty), then waits for the window it opens (none where
    // empty) to show.
    static bool throughMenus(ChildHand &hand, const QList<QPair<QString, QString>> &steps)
    {
        for (const auto &[key, opens] : steps) {
            if (!key.isEmpty() && !hand.press(key))
                return false;
            const auto shown = [&] {
                const QJsonArray windows = hand.windows();
                return std::any_of(windows.begin(), windows.end(), [&](const QJsonValue &window) {
                    return window.toObject().value("name").toString() == opens;
                });
            };
            if (!opens.isEmpty() && !ChildProgram::waitFor(shown, ChildProgram::GuardMilliseconds))
                return false;
        }
        return true;
    }

    // Keys one after the other, each once the program has taken the one before.
    static bool pressInTurn(ChildHand &hand, const QStringList &keys)
    {
        for (const QString &key : keys) {
            if (!hand.press(key))
                return false;
            QThread::msleep(300);
        }
        return true;
    }

    // The box that says what the program left out, started by hand, naming the path: waited
    // for and closed. Whether it came.
    static bool leftOutBoxClosed(ChildHand &hand, const QString &path)
    {
        if (!hand.waitForText("Pendrel left out what it may not use") || !hand.waitForText(path))
            return false;
        QJsonObject box;
        for (const QJsonValue &window : hand.windows()) {
            if (window["text"].toString().contains(path))
                box = window.toObject();
        }
        // Gone, and the window it stood over has the keyboard again.
        const auto ownerActive = [&] {
            const QJsonArray windows = hand.windows();
            return std::any_of(windows.begin(), windows.end(), [](const QJsonValue &window) {
                return window["active"].toBool() && window["text"].toString().isEmpty();
            });
        };
        return hand.press("Return") && hand.waitForNoWindow(box["title"].toString(), box["text"].toString())
            && ChildProgram::waitFor(ownerActive, ChildProgram::GuardMilliseconds);
    }

    // The file at the path as the system has it: its owner, and whether it is a link.
    static QString kindOf(const QString &path)
    {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return QStringLiteral("missing");
        return (S_ISLNK(status.st_mode) ? QStringLiteral("link of ") : S_ISREG(status.st_mode) ? QStringLiteral("file of ")
                                                                                                : QStringLiteral("other of "))
            + QString::number(status.st_uid);
    }

    static constexpr unsigned OtherUser = 65533;
    ChildProgram child;
    // Folders every user may write, outside the child's world.
    TestEnvironment::ReachableFolder m_sharedRoot;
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
        EXPECT_TRUE(logHas(log, "The archive's name was taken when this backup began: the file "
                                    + planted + " is a symbolic link in a folder others can write; it was not followed. "
                                    "The link belongs to another user (" + otherUsersName() + ")."))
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
        {"a pipe, 1777", true, 01777, " is not a regular file (a named pipe or device) in a folder others can write"},
        {"a pipe, 777", true, 0777, " is not a regular file (a named pipe or device) in a folder others can write"},
        {"a 0666 file, 777", false, 0777, " belongs to another user (%1) and lies in a folder others can write"},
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
        EXPECT_TRUE(logHas(log, "The archive's name was taken when this backup began: the file "
                                    + planted + QString(c.why).arg(otherUsersName()) + "; it was not opened. That file "
                                    "is left as it is, and this backup's archive is kept as " + shared + "/Data1.zip"))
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

// The user (nobody, whose group is his own here: named as he is, with no other member, as
// systems that give each user a group make it) gives a colleague write access to his
// backup folder, or to the program's Log folder, by an access ACL (setfacl -m
// u:colleague:rwx), not by the folder's mode: "ls -l" shows the ACL's mask in the group's
// place, and the group is his alone. The colleague puts a link to a file of the user's at
// the run log's name or the archive's name in the backup folder, or at the application
// log's name in the Log folder. The next scheduled run writes through none of them: the
// user's file stays as it was, the link stays, and the run's message names the link, whose
// it is and the ACL that lets him write there.
TEST_F(ChildHostileTest, ALinkOfAColleagueAnAclLetsWriteIsRefusedAndNamed)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    if (const QString why = ChildProgram::cannotMakeUpAccounts(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The system's accounts, but for nobody's group, which becomes his alone (the system
    // users who share it get another), and the colleague.
    QByteArray passwd;
    for (const QByteArray &line : RunFiles::read("/etc/passwd").split('\n')) {
        QByteArrayList fields = line.split(':');
        if (fields.size() > 3 && fields[3] == "65534" && fields[2] != "65534")
            fields[3] = "65532";
        if (!line.isEmpty())
            passwd += fields.join(':') + '\n';
    }
    QByteArray group;
    for (const QByteArray &line : RunFiles::read("/etc/group").split('\n')) {
        if (!line.isEmpty())
            group += (line.split(':').value(2) == "65534" ? QByteArray("nobody:x:65534:") : line) + '\n';
    }
    const QString accounts = child.folder("accounts");
    RunFiles::write(accounts + "/passwd", passwd + "colleague:x:65533:65533::/nonexistent:/usr/sbin/nologin\n");
    RunFiles::write(accounts + "/group", group + "colleague:x:65533:\n");
    child.setAccounts(accounts + "/passwd", accounts + "/group");

    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString precious = child.folder("home") + "/.bashrc";
    const QByteArray kept = "the user's own .bashrc";
    const QString ownRunLog = child.folder("mine") + "/run.ZVL";
    const QString logFolder = child.folder("program/Log");
    const QString viaAcl = " is a symbolic link in a folder others can write (its access control list lets the user "
                           "colleague write in it); it was not followed. The link belongs to another user (colleague).";

    enum Place { RunLogName, ArchiveName, ApplicationLogName };
    const struct
    {
        const char *what;
        Place place;
    } cases[] = {
        {"the run log's name in the backup folder", RunLogName},
        {"the archive's name in the backup folder", ArchiveName},
        {"the application log's name in the Log folder", ApplicationLogName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunFiles::write(precious, kept);
        child.handOver(precious);
        QFile::remove(ownRunLog);
        const QString backups = child.folder("Backups-" + QString::number(int(c.place)));
        const QString shared = c.place == ApplicationLogName ? logFolder : backups;
        ASSERT_EQ(RunFiles::tool("setfacl", {"-m", "u:65533:rwx", shared}), 0);
        const QString planted = c.place == RunLogName ? backups + "/Data.ZVL"
                                : c.place == ArchiveName ? backups + "/Data.zip"
                                                         : logFolder + "/PendrelApp.ZVL";
        QFile::remove(planted);
        ASSERT_TRUE(asOtherUser({"ln", "-s", precious, planted}));

        child.writeScheduled("Data", {source}, backups, "Data.zip", 1, 0);
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "UseLog", "1");
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "LogFileName",
                             c.place == RunLogName ? planted : ownRunLog);
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        EXPECT_EQ(RunFiles::read(precious), kept);
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), precious);
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
        // The other log says why.
        const QStringList log = c.place == ApplicationLogName
            ? QString::fromUtf8(RunFiles::read(ownRunLog)).split("\r\n", Qt::SkipEmptyParts)
            : child.applicationLog();
        const QString said = c.place == ArchiveName
            ? "The archive's name was taken when this backup began: the file " + planted + viaAcl
            : "The log file " + planted + viaAcl;
        EXPECT_TRUE(logHas(log, said)) << log.join('\n').toStdString();
        if (c.place == ArchiveName) {
            EXPECT_EQ(RunFiles::tool("7z", {"t", backups + "/Data1.zip"}), 0);
        }
        QFile::remove(planted);
        ASSERT_EQ(RunFiles::tool("setfacl", {"-b", shared}), 0);
    }
}

// The user's destination lies behind a link in a folder others can write (a shared folder
// of mode 1777 holding "Backups", a link to the user's own folder). A link of the user's
// own, or of root's, is the user's way to the folder: the run follows it, also where it
// leads on by a relative name, and puts its archive there. One the other user put there
// is refused: nothing is written where it leads, and the message names the link.
TEST_F(ChildHostileTest, ALinkOnTheWayToTheDestinationIsFollowedOnlyWhenTheUsersOrRoots)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);

    enum Owner { User, Root, Other };
    const struct
    {
        const char *name;
        Owner owner;
        bool relative;
    } cases[] = {
        {"the user's link", User, false},
        {"root's link", Root, false},
        {"the user's link by a relative name", User, true},
        {"the other user's link", Other, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = sharedFolder("shared", 01777);
        // The folder the link leads to: the user's own, beside the shared folder or in it.
        const QString real = c.relative ? shared + "/own/Backups" : child.folder("data/Backups");
        QDir(real).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(real));
        child.handOver(c.relative ? shared + "/own" : real);
        const QString target = c.relative ? QStringLiteral("own/Backups") : real;
        const QString link = shared + "/Backups";
        if (c.owner == Other) {
            ASSERT_TRUE(asOtherUser({"ln", "-s", target, link}));
        } else {
            ASSERT_TRUE(QFile::link(target, link));
            if (c.owner == User)
                child.handOver(link);
        }

        child.writeScheduled("Data", {source}, link, "Data.zip", 1, 0);
        child.handOver(child.configuration("Data"));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));

        const QStringList log = child.applicationLog();
        if (c.owner == Other) {
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
            EXPECT_TRUE(QDir(real).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            EXPECT_TRUE(logHas(log, "was not opened: the folder " + link +
                                        " is a symbolic link in a folder others can write; it was not followed."))
                << log.join('\n').toStdString();
        } else {
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
            EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList({"Data.zip"}));
            EXPECT_EQ(RunFiles::tool("7z", {"t", real + "/Data.zip"}), 0);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
    }
}

// The destination folder, the user's, lies in a folder all may write (777). Once the run
// writes its archive, another user moves it away and puts a folder of his own, which all may
// write, at its path. The run writes into the folder it made or found, never into his: it
// puts no archive in place, fails, and names the destination folder and where it is now;
// the working file it wrote goes with the failed run.
TEST_F(ChildHostileTest, TheRunWritesOnlyIntoTheDestinationItHoldsAndNamesItWhenMoved)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user moves the folder: the tests must run as root";
    const QString shared = sharedFolder("open", 0777);
    const QString dest = shared + "/dest";
    const QString away = shared + "/away";
    ASSERT_TRUE(QDir().mkpath(dest));
    child.handOver(dest);
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.bin", RunFiles::noise(300 << 10));
    child.handOver(source);
    child.writeScheduled("Data", {source}, dest, "Data.zip", 1, 0);
    child.handOver(child.configuration("Data"));

    OpenGate read(source + "/a.bin");
    if (!read.unusable().isEmpty())
        GTEST_SKIP() << read.unusable().toStdString();
    ASSERT_TRUE(child.start());
    const bool held = read.holdFirstOpen(TestEnvironment::HangGuardMilliseconds, [&] {
        EXPECT_TRUE(asOtherUser({"sh", "-c", "mv -T \"$1\" \"$2\" && mkdir -m 0777 \"$1\"", "sh", dest, away}));
    });
    ASSERT_TRUE(held) << "the run never read its source";
    ASSERT_TRUE(child.runToEnd("Data"));

    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The destination folder " + dest + " was moved or replaced during the run (its path no "
                            "longer leads to the folder the run wrote into): the new archive was not put in place "
                            "(that folder is now " + away + ")."))
        << log.join('\n').toStdString();
    EXPECT_EQ(kindOf(dest), "other of " + QString::number(OtherUser));
    EXPECT_TRUE(QDir(dest).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << ChildOutput::shownFolder(dest).toStdString();
    EXPECT_TRUE(QDir(away).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << ChildOutput::shownFolder(away).toStdString();
}

// Another user who can write the destination puts, once the run writes its archive, a
// link to a file of the run's user at the hidden name the archive takes before it is put
// in place (drawn for the run: the test reads it from the run's journal); he moves every
// other hidden file he finds there away and puts such a link in its place. The run writes through no link and
// puts none in the archive's place: the user's file stays as it was, and the run fails
// naming the file in its way: the link, or where the file system gives the archive a
// working name while it is written and the folder lets another move it (777), that file taken;
// the link is named with its owner, in the warning and in the run's failure.
TEST_F(ChildHostileTest, ALinkAtTheArchivesWorkingNameIsNeverWrittenThrough)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the links: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    RunFiles::write(source + "/sub/b.txt", "beta");
    child.handOver(source);
    const QString precious = child.folder("mine") + "/precious.zip";
    const QByteArray kept = "the user's own file";

    for (const bool sticky : {true, false}) {
        SCOPED_TRACE(sticky ? "1777" : "777");
        RunFiles::write(precious, kept);
        child.handOver(precious);
        const QString shared = sharedFolder(sticky ? "sticky" : "open", sticky ? 01777 : 0777);
        child.writeScheduled("Data", {source}, shared, "Data.zip", 1, 0);
        child.handOver(child.configuration("Data"));
        QString pending;

        OpenGate read(source + "/a.txt");
        if (!read.unusable().isEmpty())
            GTEST_SKIP() << read.unusable().toStdString();
        ASSERT_TRUE(child.start());
        QStringList taken;
        ASSERT_TRUE(read.holdFirstOpen(TestEnvironment::HangGuardMilliseconds, [&] {
            pending = RunFiles::hiddenName(child.configuration("Data"), shared + "/Data.zip", RunFiles::HiddenName::Pending);
            EXPECT_TRUE(asOtherUser({"ln", "-s", precious, pending}));
            for (const QString &name : QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                const QString working = shared + u'/' + name;
                if (working == pending || !name.startsWith(u'.'))
                    continue;
                if (asOtherUser({"sh", "-c", "mv \"$1\" \"$1.moved\" && ln -s \"$2\" \"$1\"", "sh", working, precious}))
                    taken << working;
            }
        }));
        ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));

        EXPECT_EQ(RunFiles::read(precious), kept);
        EXPECT_EQ(QFileInfo(pending).symLinkTarget(), precious);
        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
        EXPECT_FALSE(QFileInfo::exists(shared + "/Data.zip") || QFileInfo(shared + "/Data.zip").isSymLink());
        // In a sticky folder the run's own files cannot be moved by another. Where the
        // file system can, the archive has no name at all until it is finished: there is
        // nothing to take, and the link at its name is what the run finds in its way.
        if (sticky) {
            EXPECT_TRUE(taken.isEmpty()) << taken.join(' ').toStdString();
        }
        for (const QString &working : std::as_const(taken))
            EXPECT_TRUE(logHas(log, "Warning: (" + working + ") The archive's working file was moved away"))
                << log.join('\n').toStdString();
        // The link in the way is named with whose it is, in the warning and in the run's
        // failure, never only as an archive that could not be written.
        if (taken.isEmpty()) {
            const QString said = "the file " + pending + " is a symbolic link in a folder others "
                                 "can write; it was not followed. The link belongs to another user (" + otherUsersName() + ").";
            EXPECT_TRUE(logHas(log, "Warning: (" + pending + ") " + said)) << log.join('\n').toStdString();
            EXPECT_EQ(ChildOutput::linesWith(log, said), 2) << log.join('\n').toStdString();
        }
    }
}

// Another user plants files of his own, in a folder of mode 1777 where the run may not
// replace them, at every hidden name a run of the configuration could be foreseen to take
// (its new archive and its first piece before they are put in place, the old archive and
// its first piece set aside, as the mark drawn from the machine and the configuration's
// path named them). The run draws names nobody can foresee: it succeeds, and leaves the
// planted files as they are; the one found where an old archive set aside would lie is
// named.
TEST_F(ChildHostileTest, FilesAnotherUserPlantedAtForeseeableHiddenNamesBlockNoRun)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString shared = sharedFolder("sticky", 01777);
    child.writeScheduled("Data", {source}, shared, "Data.zip", 1, 0);
    child.handOver(child.configuration("Data"));
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");

    const QString archive = shared + "/Data.zip";
    const QString mark = RunFiles::foreseeableMark(child.configuration("Data"));
    const QString pending = ArchiveName::pendingName(archive, mark);
    const QString previous = ArchiveName::previousName(archive, mark);
    const QStringList planted{pending, previous, ZipSplitSink::splitPieceName(pending, 1),
                              ZipSplitSink::splitPieceName(previous, 1)};
    const QByteArray theirs = "the other user's own file";
    for (const QString &name : planted)
        ASSERT_TRUE(asOtherUser({"sh", "-c", "umask 0; printf '%s' \"$1\" > \"$2\"", "sh", theirs, name}));
    RunFiles::write(source + "/b.txt", "beta");
    child.handOver(source);
    child.makeDue("Data");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));

    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The hidden file " + previous + " belongs to another user")) << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::archiveFiles(archive, source), QStringList({"a.txt", "b.txt"}));
    for (const QString &name : planted)
        EXPECT_EQ(RunFiles::read(name), theirs) << name.toStdString();
}

// Another user plants a file of his own at the name the first piece of a split archive
// takes beside the archive before the set is put in place (drawn for the run: the test
// reads it from the run's journal while the run reads its source). The run leaves it as
// it is and puts no piece in its place; its message names that piece's name.
TEST_F(ChildHostileTest, AFileAnotherUserPlantedAtAPiecesNameIsNamed)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString shared = sharedFolder("sticky", 01777);
    const QByteArray theirs = "the other user's own file";
    const PlantedRun run = runWithPlantedPiece("source", shared, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n", 1, theirs);
    if (!run.unusable.isEmpty())
        GTEST_SKIP() << run.unusable.toStdString();
    ASSERT_TRUE(run.ended);
    const QString &piece = run.planted;

    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
    EXPECT_TRUE(logHas(log, "Warning: (" + piece + ") the file " + piece + " belongs to another user ("
                                + otherUsersName() + ") and lies in a folder others can write; it was not opened."))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(piece), theirs);
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(piece).fileName()});
}

// Another user takes the name of the first piece, Data.z01, of a split set in a sticky
// shared folder while the run writes it (held at the read of its source): at the commit the
// taken name is handled as a taken archive name. His file stays as it is, and the run's set
// is kept whole under the next free numbered name, Data1.zip with its pieces, recorded as
// the configuration's own; Status OK, and the log says where and why.
TEST_F(ChildHostileTest, AnotherUsersFileAtAPiecesNameKeepsTheSetUnderAFreeName)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString shared = sharedFolder("sticky-piece", 01777);
    const QByteArray theirs = "the other user's own file";
    const PlantedRun run = runWithPlantedPiece("source-piece", shared, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n",
                                               1, theirs, [&] { return shared + "/Data.z01"; });
    if (!run.unusable.isEmpty())
        GTEST_SKIP() << run.unusable.toStdString();
    ASSERT_TRUE(run.ended);

    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Another program or user put a file under the name " + shared +
                                "/Data.z01, which a piece of this backup's archive takes, while this backup ran: that "
                                "file is kept as it is, and this backup's archive is kept as " + shared + "/Data1.zip"))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(shared + "/Data.z01"), theirs);
    const QStringList files = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(files, QStringList({"Data.z01", "Data1.z01", "Data1.z02", "Data1.z03", "Data1.z04", "Data1.zip"}))
        << files.join(' ').toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", shared + "/Data1.zip"}), 0);
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")), RunFiles::identitiesOf({shared + "/Data1.zip"}));
}

// Another user plants a file of his own, while the run reads its source, at the name of a
// piece the run's set does not have, beside the hidden name its archive takes (read from
// the run's journal): the first piece of an archive that is not split, or a 99th piece of
// a split one. The commit moves only the pieces the run wrote, told by their identities:
// the run succeeds, its set is whole under the archive's names, and the planted file is
// left where it is, named, with no file of the archive's names in its place.
TEST_F(ChildHostileTest, AFileAnotherUserPlantedBesideTheRunsSetIsNoPieceOfIt)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    struct Case
    {
        const char *name;
        mode_t mode;
        QString options;
        int plantedPiece;
    };
    const QList<Case> cases{{"not split, 1777", 01777, QString(), 1},
                            {"split, 777", 0777, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n", 99}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = sharedFolder(QString("shared-%1").arg(c.plantedPiece), c.mode);
        const QString archive = shared + "/Data.zip";
        const QByteArray theirs = "the other user's own file";
        const PlantedRun run = runWithPlantedPiece(QString("source-%1").arg(c.plantedPiece), shared, c.options, c.plantedPiece, theirs);
        if (!run.unusable.isEmpty())
            GTEST_SKIP() << run.unusable.toStdString();
        ASSERT_TRUE(run.ended);
        const QString &planted = run.planted;
        const QString &source = run.source;

        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, "The hidden file " + planted + " is not the one the run left there"))
            << log.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(planted), theirs);
        EXPECT_EQ(kindOf(planted), "file of " + QString::number(OtherUser));
        EXPECT_FALSE(QFileInfo::exists(ZipSplitSink::splitPieceName(archive, c.plantedPiece)));
        EXPECT_EQ(RunFiles::tool("7z", {"t", archive}), 0);
        EXPECT_EQ(ChildOutput::archiveFiles(archive, source), QStringList{"a.bin"});
        EXPECT_FALSE(QFileInfo::exists(child.configuration("Data") + ".run"));
    }
}

// In a folder of mode 777 another user may move the user's own files about. He moves a
// file of the user's to the hidden name under which a run sets the old archive aside.
// The next run puts back only an archive it set aside, told by its bytes: that file is
// none, and it is left where it is, named, never given the archive's name or a copy's.
TEST_F(ChildHostileTest, AFileMovedToTheHiddenNameOfTheOldArchiveIsNotTakenForIt)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user moves the file: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString shared = sharedFolder("open", 0777);
    child.writeScheduled("Data", {source}, shared, "Data.zip", 0, 0);
    child.handOver(child.configuration("Data"));
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");

    const QString archive = shared + "/Data.zip";
    const QString previous = ArchiveName::previousName(archive, RunFiles::foreseeableMark(child.configuration("Data")));
    const QString notes = shared + "/notes.txt";
    const QByteArray mine = "the user's notes";
    RunFiles::write(notes, mine);
    child.handOver(notes);
    ASSERT_TRUE(asOtherUser({"mv", notes, previous}));
    child.makeDue("Data");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));

    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, "The hidden file " + previous + " is no archive this backup set aside; it was left as it is."))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(previous), mine);
    for (const QString &name : QDir(shared).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(shared + u'/' + name == previous || RunFiles::read(shared + u'/' + name) != mine) << name.toStdString();
}

// The application log and a run log lie in folders of mode 777. While the program runs,
// another user puts a named pipe in place of the application log; later, while the log
// viewer shows the run log, a link to a file of the user's in its place. View Log ›
// Application Log says at once why it shows no pipe, and Clear empties the run log the
// viewer shows, never the file behind the link.
TEST_F(ChildHostileTest, TheLogViewerNeitherWaitsOnAPipeNorEmptiesThroughALink)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString precious = child.folder("mine") + "/precious.txt";
    const QByteArray kept = "the user's own file";
    RunFiles::write(precious, kept);
    child.handOver(precious);
    const QString runLog = sharedFolder("logs", 0777) + "/Data.ZVL";

    child.writeScheduled("Data", {source}, child.folder("dest"), "Data.zip", 1, 0);
    child.byHandOnly("Data");
    child.logRunsTo("Data", runLog);
    const QByteArray shown = "12/16/2026 01:00:00 Zipping a.txt\r\n";
    RunFiles::write(runLog, shown);
    child.handOver(runLog);

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Data"); }, ChildProgram::GuardMilliseconds)) << "no row shows Data";
    const auto showBackupLog = [&] {
        // The tool bar's View Log, whose menu shows View › Log File's commands.
        return ChildProgram::waitFor([&] { return hand.clickButton("View Log"); }, ChildProgram::GuardMilliseconds)
            && throughMenus(hand, {{{}, "miBViewLog"}, {"B", {}}});
    };
    const QString applicationLog = child.folder("program/Log") + "/PendrelApp.ZVL";
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(applicationLog).path()).constData(), 0777), 0);
    ASSERT_TRUE(asOtherUser({"sh", "-c", "rm -f \"$1\" && mkfifo -m 0666 \"$1\"", "sh", applicationLog}));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("View Log"); }, ChildProgram::GuardMilliseconds)
                && throughMenus(hand, {{{}, "miBViewLog"}, {"A", {}}}));
    ASSERT_TRUE(hand.waitForText("The log file " + applicationLog + " is not a regular file (a named pipe or device)"))
        << "the viewer waits on the pipe: " << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            const QJsonArray shown = hand.windows();
            return std::none_of(shown.begin(), shown.end(), [](const QJsonValue &window) {
                return window.toObject().value("text").toString().contains("is not a regular file");
            });
        },
        ChildProgram::GuardMilliseconds));

    ASSERT_TRUE(showBackupLog());
    const auto viewerShown = [&] {
        const QJsonArray shown = hand.windows();
        for (const QJsonValue &window : shown) {
            if (window.toObject().value("title").toString().startsWith("Logviewer"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(ChildProgram::waitFor(viewerShown, ChildProgram::GuardMilliseconds)) << "the log viewer did not open";
    ASSERT_TRUE(asOtherUser({"sh", "-c", "mv \"$1\" \"$1.moved\" && ln -s \"$2\" \"$1\"", "sh", runLog, precious}));
    ASSERT_TRUE(hand.press("Alt+L"));
    ASSERT_TRUE(hand.waitForText("Clear Log File?"));
    ASSERT_TRUE(hand.press("Alt+Y"));
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            const QJsonArray shown = hand.windows();
            return std::none_of(shown.begin(), shown.end(), [](const QJsonValue &window) {
                return window.toObject().value("text").toString() == "Clear Log File?";
            });
        },
        ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(hand.press("Alt+C"));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return !viewerShown(); }, ChildProgram::GuardMilliseconds)) << "the log viewer did not close";

    EXPECT_EQ(RunFiles::read(precious), kept);
    EXPECT_EQ(QFileInfo(runLog).symLinkTarget(), precious);
    EXPECT_EQ(RunFiles::read(runLog + ".moved"), QByteArray()) << "the log shown was not cleared";
}

// A file opened from outside the program (given on its command line, as a file manager
// or a drop does) in a folder others can write: a named pipe another user put there as an
// archive or a log is not waited on, and a link he put there as a log is not followed;
// the program says why at once.
TEST_F(ChildHostileTest, APipeOrLinkOpenedFromOutsideIsNeitherWaitedOnNorFollowed)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    enum Planted { Pipe, Link, LinkToNothing };
    const struct
    {
        const char *what;
        const char *name;
        Planted planted;
        // The start of what a window says, after the file's path.
        const char *said;
    } cases[] = {
        {"a pipe opened as an archive", "Photos.zip", Pipe, ": it is not a regular file."},
        {"a pipe opened as a log", "Data.ZVL", Pipe, " is not a regular file (a named pipe or device)"},
        {"a link opened as a log", "Data.ZVL", Link, " is a symbolic link in a folder others can write"},
        {"a link to nothing opened as a log", "Data.ZVL", LinkToNothing, " is a symbolic link in a folder others can write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChildProgram world;
        ChildHand hand(world);
        if (!hand.unusable().isEmpty())
            GTEST_SKIP() << hand.unusable().toStdString();
        const QString precious = world.folder("mine") + "/precious.txt";
        const QByteArray kept = "the user's own file";
        RunFiles::write(precious, kept);
        world.handOver(precious);
        const QString planted = sharedFolder("shared", 0777) + u'/' + c.name;
        ASSERT_TRUE(asOtherUser(c.planted == Pipe ? QStringList{"mkfifo", "-m", "0666", planted}
                                : QStringList{"ln", "-s", c.planted == Link ? precious : precious + ".none", planted}));

        QProcess program;
        ASSERT_TRUE(world.startAnother(program, {planted}));
        struct Ended
        {
            QProcess &program;
            ~Ended()
            {
                program.kill();
                program.waitForFinished();
            }
        } ended{program};
        ASSERT_TRUE(hand.reached());
        const QString said = planted + c.said;
        EXPECT_TRUE(ChildProgram::waitFor(
            [&] {
                const QJsonArray shown = hand.windows();
                return std::any_of(shown.begin(), shown.end(), [&](const QJsonValue &window) {
                    return window.toObject().value("text").toString().contains(said)
                        || window.toObject().value("labels").toString().contains(said);
                });
            },
            ChildProgram::GuardMilliseconds))
            << "nothing says why: " << QJsonDocument(hand.windows()).toJson().toStdString();
        EXPECT_EQ(RunFiles::read(precious), kept);
    }
}

// The program's configurations folder can be written by others (mode 777, as a shared
// program folder may be). Another user puts there a configuration of his own that falls
// due at the start and backs up a folder only the user may read into a folder he reads,
// a template, and the journal of a run "cut short" whose commit would put his file in
// place of one of the user's. The program runs no such configuration, offers no such
// template and acts on no such journal: nothing of the user's is taken or replaced, and
// the application log names each of them.
TEST_F(ChildHostileTest, AnotherUsersConfigurationTemplateAndJournalAreNotTrusted)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    const QString configurations = child.folder("program/Configurations");
    const QString templates = child.folder("program/Configurations/Templates");
    const QString secret = child.folder("secret");
    RunFiles::write(secret + "/s.txt", "the user's secret");
    child.handOver(secret);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
    const QString precious = child.folder("mine") + "/precious.txt";
    const QByteArray kept = "the user's own file";
    RunFiles::write(precious, kept);
    child.handOver(precious);
    const QString loot = sharedFolder("loot", 0777);
    const QByteArray theirs = "the other user's own file";
    ASSERT_TRUE(asOtherUser({"sh", "-c", "umask 0; printf '%s' \"$1\" > \"$2\"", "sh", theirs, loot + "/theirs.txt"}));

    const auto plant = [](const QString &path) {
        EXPECT_TRUE(TestEnvironment::giveToUser(path, OtherUser));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    };
    child.writeScheduled("Evil", {secret}, loot, "Loot.zip", 1, 0);
    const QString evil = child.configuration("Evil");
    plant(evil);
    const QString evilTemplate = templates + "/Evil.ZVT";
    RunFiles::write(evilTemplate, ("[Destination]\nBaseDir=" + loot + "\nFileName=Loot.zip\n").toUtf8());
    plant(evilTemplate);
    const QString journal = configurations + "/Victim.ZVB.run";
    RunFiles::write(journal, ("[Run]\nArchive=" + precious + "\nTemporary=" + loot + "/theirs.txt\nCopy=\nPrevious=" +
                              loot + "/aside\nCommitting=1\nSetAside=1\nKeepOld=0\nOldPieces=0\nSound=1\n")
                                 .toUtf8());
    plant(journal);
    for (const QString &folder : {configurations, templates})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    const auto named = [&](const QString &what, const QString &path) {
        return logHas(child.applicationLog(), what + " " + path + " ");
    };
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            return (named("The configuration", evil) && named("The run's journal", journal)) ||
                   child.stored("Evil", "Backup", "Status") != ChildOutput::NeverRun;
        },
        TestEnvironment::HangGuardMilliseconds));
    child.stop();
    EXPECT_EQ(child.stored("Evil", "Backup", "Status"), ChildOutput::NeverRun);
    EXPECT_FALSE(QFileInfo::exists(loot + "/Loot.zip"));
    EXPECT_EQ(RunFiles::read(precious), kept);
    EXPECT_EQ(RunFiles::read(loot + "/theirs.txt"), theirs);
    EXPECT_TRUE(QFileInfo::exists(journal));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(ChildOutput::linesWith(log, "The configuration " + evil + " "), 1) << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, "The run's journal " + journal + " "), 1) << log.join('\n').toStdString();

    // The templates are looked at when the user asks for them (Tools › Templates).
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    // Started by hand, the program says in a box what it left out.
    ASSERT_TRUE(throughMenus(hand, {{{}, "frmMain"}}));
    ASSERT_TRUE(leftOutBoxClosed(hand, evil)) << QJsonDocument(hand.windows()).toJson().toStdString();
    // Templates is the Tools menu's last command.
    ASSERT_TRUE(throughMenus(hand, {{"Alt+T", "mnuTools"}, {"Up", {}}, {"Return", {}}}));
    EXPECT_TRUE(ChildProgram::waitFor([&] { return named("The template", evilTemplate); }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString() << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_TRUE(hand.waitForText(evilTemplate)) << "the template left out is not said";
    // The box that says it was left out names it (a window's labels hold its boxes' too);
    // nothing offers it.
    const QJsonArray shown = hand.windows();
    QStringList said;
    for (const QJsonValue &window : shown)
        said << window.toObject().value("text").toString();
    for (const QJsonValue &window : shown) {
        QString labels = window.toObject().value("labels").toString();
        for (const QString &text : std::as_const(said))
            labels.remove(text);
        EXPECT_FALSE(labels.contains("Evil")) << "the template is offered: " << labels.toStdString();
    }
}

// Another user's QuickBackup.ZVB in a templates folder others may write (sticky) is not the
// wizard's Quick defaults: it is named once in the application log, and neither taken,
// nor run, nor replaced.
TEST_F(ChildHostileTest, AnotherUsersQuickBackupIsNotTheWizardsDefaults)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString templates = child.folder("program/Configurations/Templates");
    const QString secret = child.folder("secret");
    RunFiles::write(secret + "/s.txt", "the user's secret");
    child.handOver(secret);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
    const QString loot = sharedFolder("loot", 0777);
    // The other user's defaults back up the user's secret into a folder he reads.
    child.writeScheduled("Seed", {secret}, loot, "Loot.zip", 1, 0);
    const QString quick = templates + "/QuickBackup.ZVB";
    ASSERT_EQ(::rename(QFile::encodeName(child.configuration("Seed")).constData(), QFile::encodeName(quick).constData()), 0);
    ASSERT_TRUE(TestEnvironment::giveToUser(quick, OtherUser));
    ASSERT_EQ(::chmod(QFile::encodeName(quick).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(templates).constData(), 01777), 0);
    const QByteArray planted = RunFiles::read(quick);

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(throughMenus(hand, {{{}, "frmMain"}}));
    // File > New > Configuration...: no template to start from, and none is made.
    ASSERT_TRUE(pressInTurn(hand, {"Alt+F", "N", "Return"}));
    ASSERT_TRUE(hand.waitForText("No Templates Found.  Do you wish to create a new one?"));
    ASSERT_TRUE(hand.clickButton("No"));
    // The wizard opens on Quick, whose defaults it looks for at once: his are left out, and said.
    ASSERT_TRUE(leftOutBoxClosed(hand, quick)) << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(throughMenus(hand, {{{}, "frmWizard"}}));
    // Quick, which the wizard opens on, takes its defaults at Next.
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Next >"); }, ChildProgram::GuardMilliseconds));
    const auto named = [&] { return ChildOutput::linesWith(child.applicationLog(), "The template " + quick + " "); };
    EXPECT_TRUE(ChildProgram::waitFor([&] { return named() > 0; }, ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    // Run: nothing to back up, for no source was taken from the other user's file.
    ASSERT_TRUE(hand.clickButton("Run"));
    EXPECT_TRUE(hand.waitForText("You must specify at least one file or directory for the backup!"))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    child.stop();
    EXPECT_EQ(named(), 1) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(quick), planted);
    EXPECT_EQ(kindOf(quick), "file of " + QString::number(OtherUser));
    EXPECT_EQ(ChildOutput::folderFiles(loot), QStringList());
}

// File > New > Clone Configuration in a configurations folder others may write (sticky):
// a link another user put at the clone's name is named and never followed; a clone under
// a free name is a new file of the user's own.
TEST_F(ChildHostileTest, ACloneNeverFollowsALinkPlantedAtItsName)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString configurations = child.folder("program/Configurations");
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    child.writeScheduled("Docs", {source}, child.folder("dest"), "Docs.zip", 1, 0);
    child.byHandOnly("Docs");
    const QString precious = child.folder("mine") + "/precious.txt";
    const QByteArray kept = "the user's own file";
    RunFiles::write(precious, kept);
    child.handOver(precious);
    ASSERT_EQ(::chmod(QFile::encodeName(configurations).constData(), 01777), 0);
    const QString taken = configurations + "/Taken.ZVB";
    ASSERT_TRUE(asOtherUser({"ln", "-s", precious, taken}));

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    // His link is left out of the list, and said.
    ASSERT_TRUE(leftOutBoxClosed(hand, taken)) << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Docs"); }, ChildProgram::GuardMilliseconds)) << "no row shows Docs";
    const auto cloneAs = [&](const QString &name) {
        // "Configuration..." and "Clone Configuration..." share their letter: from the
        // first, which the submenu opens on, C moves to Clone, and Return takes it.
        ASSERT_TRUE(pressInTurn(hand, {"Alt+F", "N", "C", "Return"}));
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] {
                const QJsonArray windows = hand.windows();
                return std::any_of(windows.begin(), windows.end(), [](const QJsonValue &window) {
                    return window["active"].toBool() && window["title"].toString() == "Clone Configuration Docs";
                });
            },
            ChildProgram::GuardMilliseconds))
            << "the clone's name was not asked";
        ASSERT_TRUE(pressInTurn(hand, {"Ctrl+A"}));
        ASSERT_TRUE(hand.type(name));
        ASSERT_TRUE(pressInTurn(hand, {"Return"}));
    };
    cloneAs("Taken");
    EXPECT_TRUE(hand.waitForText("File " + taken + " already exists!")) << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(pressInTurn(hand, {"Return"}));
    cloneAs("Fresh");
    const QString fresh = configurations + "/Fresh.ZVB";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Fresh"); }, ChildProgram::GuardMilliseconds))
        << "the clone is not listed: " << QJsonDocument(hand.windows()).toJson().toStdString();
    child.stop();
    EXPECT_EQ(RunFiles::read(precious), kept);
    EXPECT_EQ(kindOf(taken), "link of " + QString::number(OtherUser));
    EXPECT_EQ(kindOf(fresh), "file of " + QString::number(TestEnvironment::OrdinaryUserId));
    EXPECT_EQ(IniFile::load(fresh).value("Entries", "1"), source);
}

// Tools > Templates in a templates folder others may write (sticky) offers only the user's
// own templates; Delete removes the one chosen and nothing else: neither another user's
// template nor his link to a file of the user's, which are named in the application log.
TEST_F(ChildHostileTest, TemplateDeleteRemovesOnlyTheUsersOwnTemplate)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user plants the files: the tests must run as root";
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString templates = child.folder("program/Configurations/Templates");
    const QString mine = templates + "/Mine.ZVT";
    RunFiles::write(mine, "[Template]\nDescription=mine\n");
    child.handOver(mine);
    const QString theirs = templates + "/Theirs.ZVT";
    const QByteArray theirBytes = "[Template]\nDescription=theirs\n";
    RunFiles::write(theirs, theirBytes);
    ASSERT_TRUE(TestEnvironment::giveToUser(theirs, OtherUser));
    const QString precious = child.folder("mine") + "/precious.txt";
    const QByteArray kept = "[Template]\nDescription=precious\n";
    RunFiles::write(precious, kept);
    child.handOver(precious);
    ASSERT_EQ(::chmod(QFile::encodeName(templates).constData(), 01777), 0);
    const QString link = templates + "/Link.ZVT";
    ASSERT_TRUE(asOtherUser({"ln", "-s", precious, link}));

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    // Templates is the Tools menu's last command.
    ASSERT_TRUE(throughMenus(hand, {{{}, "frmMain"}, {"Alt+T", "mnuTools"}, {"Up", {}}, {"Return", "frmTemplateList"}}));
    // His template and link are left out, and said.
    ASSERT_TRUE(leftOutBoxClosed(hand, theirs)) << QJsonDocument(hand.windows()).toJson().toStdString();
    // The list opens on its first row: the user's own template, unless another user's
    // were listed too (Link.ZVT would come first).
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Delete"); }, ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(hand.waitForText("Are you sure you wish to delete template " + mine + "?"))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.clickButton("Yes"));
    // With it gone the list is empty: nothing else was offered.
    EXPECT_TRUE(hand.waitForText("No Templates Found.  Do you wish to create a new one?"))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_TRUE(ChildProgram::waitFor([&] { return kindOf(mine) == "missing"; }, ChildProgram::GuardMilliseconds));
    child.stop();
    EXPECT_EQ(RunFiles::read(theirs), theirBytes);
    EXPECT_EQ(kindOf(theirs), "file of " + QString::number(OtherUser));
    EXPECT_EQ(kindOf(link), "link of " + QString::number(OtherUser));
    EXPECT_EQ(RunFiles::read(precious), kept);
    const QStringList log = child.applicationLog();
    for (const QString &planted : {theirs, link})
        EXPECT_EQ(ChildOutput::linesWith(log, "The template " + planted + " "), 1) << log.join('\n').toStdString();
}

} // namespace
