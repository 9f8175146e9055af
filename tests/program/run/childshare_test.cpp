// Scheduled runs of the built program, in child processes, on a destination folder other
// programs write into too: each run's hidden files beside the archive are its own, the
// run that puts its archive in place second never destroys the archive the first put
// there, a run cut short leaves nothing its next run cannot put right, and every old
// archive a run deletes is named in its log.
#include "platform/profile/inifile.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <utility>

namespace {

using ChildOutput::archiveFiles;
using ChildOutput::Completed;
using ChildOutput::folderContents;
using ChildOutput::linesWith;
using ChildOutput::logHas;
using ChildOutput::shownFolder;

const QString Taken = "Another program put an archive under the name ";
// System calls that give a file its name.
const QString Renames = "rename,renameat,renameat2,link,linkat";

QStringList hiddenIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
}

// The names of the files in the folder whose bytes these are.
QStringList namesOf(const QMap<QString, QByteArray> &files, const QByteArray &bytes)
{
    QStringList names;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (file.value() == bytes)
            names << file.key();
    }
    return names;
}

class ChildShareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why = first.unusable();
        if (why.isEmpty())
            why = ChildProgram::cannotInjectFaults();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // Runs the program to the end of the configuration's run, without holding it.
    static bool runWhole(ChildProgram &child, const QString &name)
    {
        child.injectFaults({});
        child.makeDue(name);
        return child.start() && child.runToEnd(name);
    }

    // The configuration Docs of the first program: its source holds a.txt, its archive is
    // Data.zip, an archive found there is kept as a numbered copy. The source and the
    // destination folders.
    std::pair<QString, QString> writeDocs()
    {
        const QString source = first.folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        first.handOver(source);
        const QString dest = first.folder("dest");
        first.writeScheduled("Docs", {source}, dest, "Data.zip", 0, 0);
        return {source, dest};
    }

    ChildProgram first;
    ChildProgram second;
};

// Two programs (two users, or two machines on one share), each with a configuration of its
// own that writes Same.zip into one folder. The first is held at a point of its commit (a
// signal injected at a system call stops it there) while the second runs from start to
// end; then the first goes on. Whatever the order, nothing of one run is touched by the
// other: the first's hidden file is as it left it while it is held, the archive the second
// put in place is there afterwards, the old archive is kept, byte for byte, and the first,
// finding the name taken, keeps its finished archive under the next free numbered copy,
// says where, records it as its own and succeeds.
TEST_F(ChildShareTest, TwoProgramsWritingOneArchiveNameNeverLoseAnArchive)
{
    struct Case
    {
        const char *name;
        // Keep the old archive as a numbered copy (else overwrite it).
        bool keepOld;
        // Held once its old archive has gone aside (else once its new archive is written,
        // before its commit).
        bool heldAside;
    };
    for (const Case &c : {Case{"held with its old archive aside, Create New File", true, true},
                          Case{"held with its old archive aside, Overwrite", false, true},
                          Case{"held with its new archive written, Create New File", true, false}}) {
        SCOPED_TRACE(c.name);
        const QString dest = first.folder(QString("shared-%1-%2").arg(c.keepOld).arg(c.heldAside));
        const QString archive = dest + "/Same.zip";
        const QString firstSource = first.folder("first");
        const QString secondSource = second.folder("second");
        RunFiles::write(firstSource + "/first.txt", "first");
        RunFiles::write(secondSource + "/second.txt", "second");
        first.handOver(firstSource);
        second.handOver(secondSource);
        const int ifExist = c.keepOld ? 0 : 1;
        first.writeScheduled("Same", {firstSource}, dest, "Same.zip", ifExist, 0);
        second.writeScheduled("Same", {secondSource}, dest, "Same.zip", ifExist, 0);

        // The old archive, the first's own.
        ASSERT_TRUE(runWhole(first, "Same"));
        ASSERT_EQ(first.stored("Same", "Backup", "Status"), "OK");
        const QByteArray old = RunFiles::read(archive);
        // The first's next backup differs from its old one.
        RunFiles::write(firstSource + "/first.txt", "first, later");
        first.handOver(firstSource);
        const qsizetype completed = linesWith(first.applicationLog(), Completed);

        // (strace matches a call by any name it is given, and by the folder it is made in.)
        // The first call that names the archive moves the old one aside; the first rename
        // in the folder gives the engine's finished archive its hidden name, which the run
        // drew (as the one the old archive goes aside under) and its journal keeps.
        first.makeDue("Same");
        if (c.heldAside)
            first.injectFaults({"-P", QFileInfo(archive).fileName(), "-e", "trace=" + Renames, "-e",
                                "inject=" + Renames + ":signal=STOP:when=1"});
        else
            first.injectFaults({"-P", dest, "-e", "trace=renameat", "-e", "inject=renameat:signal=STOP:when=1"});
        QString ownFile;
        ASSERT_TRUE(first.start());
        struct Resume
        {
            ChildProgram &child;
            ~Resume() { child.signal(SIGCONT); }
        } resume{first};
        // Held: its file stays as it is until the test lets it go on.
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] {
                ownFile = RunFiles::hiddenName(first.configuration("Same"), archive,
                                               c.heldAside ? RunFiles::HiddenName::Previous : RunFiles::HiddenName::Pending);
                return QFileInfo::exists(ownFile) && first.running();
            },
            ChildProgram::GuardMilliseconds))
            << shownFolder(dest).toStdString();
        const QByteArray held = RunFiles::read(ownFile);
        if (c.heldAside) {
            ASSERT_FALSE(QFileInfo::exists(archive));
            ASSERT_EQ(held, old);
        }

        ASSERT_TRUE(runWhole(second, "Same"));
        EXPECT_EQ(second.stored("Same", "Backup", "Status"), "OK");
        const QByteArray secondArchive = RunFiles::read(archive);
        EXPECT_EQ(archiveFiles(archive, secondSource), QStringList{"second.txt"});
        EXPECT_EQ(RunFiles::read(ownFile), held) << "the second program touched the first's hidden file";

        // Let go; a later call of the same kind on another thread of the program may hold
        // it again, and is let go too.
        EXPECT_TRUE(ChildProgram::waitFor(
            [&] {
                first.signal(SIGCONT);
                return first.stored("Same", "Backup", "Status") != "Never Run";
            },
            ChildProgram::GuardMilliseconds));
        ASSERT_TRUE(first.runToEnd("Same"));
        first.injectFaults({});

        const QMap<QString, QByteArray> after = folderContents(dest);
        const QStringList log = first.applicationLog();
        EXPECT_EQ(first.stored("Same", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_EQ(linesWith(log, Taken + archive +
                                     " while this backup ran: that archive is kept as it is, and this backup's archive "
                                     "is kept as " +
                                     dest + "/Same2.zip"),
                  1)
            << log.join('\n').toStdString();
        EXPECT_EQ(linesWith(log, Completed), completed + 1) << log.join('\n').toStdString();
        EXPECT_EQ(linesWith(log, "Backup Process Failed!"), 0) << log.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(archive), secondArchive);
        EXPECT_EQ(namesOf(after, RunFiles::read(dest + "/Same2.zip")), QStringList{"Same2.zip"});
        EXPECT_EQ(archiveFiles(dest + "/Same2.zip", firstSource), QStringList{"first.txt"});
        // The old archive, which neither program put in place of anything, is kept.
        EXPECT_EQ(namesOf(after, old), QStringList{"Same1.zip"}) << shownFolder(dest).toStdString();
        if (c.heldAside) {
            EXPECT_TRUE(logHas(log, "The previous archive is kept as " + dest + "/Same1.zip"))
                << log.join('\n').toStdString();
        }
        // The first's own copies: its new archive, and the old one, wherever it was kept.
        EXPECT_EQ(RunFiles::recordedIdentities(first.configuration("Same")),
                  RunFiles::identitiesOf({dest + "/Same1.zip", dest + "/Same2.zip"}));
        EXPECT_EQ(after.keys(), QStringList({"Same.zip", "Same1.zip", "Same2.zip"})) << shownFolder(dest).toStdString();
        EXPECT_TRUE(hiddenIn(dest).isEmpty()) << shownFolder(dest).toStdString();
    }
}

// Overwriting deletes the old archive and its pieces once the new set has taken their
// names; the run log names it with each of its files, as they were named, and a file of the
// user's that only looks like a piece is neither deleted nor named.
TEST_F(ChildShareTest, OverwritingNamesTheOldArchiveItDeletes)
{
    const QString source = first.folder("source");
    RunFiles::write(source + "/a.bin", RunFiles::noise(150 << 10));
    first.handOver(source);
    const QString dest = first.folder("dest");
    first.writeScheduled("Over", {source}, dest, "Over.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    const QString runLog = first.folder("logs") + "/Over.ZVL";
    Profile::writeString(first.configuration("Over"), "GeneralOptions", "UseLog", "1");
    Profile::writeString(first.configuration("Over"), "GeneralOptions", "LogFileName", runLog);
    ASSERT_TRUE(runWhole(first, "Over"));
    ASSERT_EQ(first.stored("Over", "Backup", "Status"), "OK");
    ASSERT_EQ(QDir(dest).entryList({"Over.z*"}, QDir::Files), QStringList({"Over.z01", "Over.z02", "Over.zip"}));
    RunFiles::write(dest + "/Over.z42", "the user's");
    first.handOver(dest + "/Over.z42");

    RunFiles::write(source + "/b.txt", "beta");
    first.handOver(source);
    ASSERT_TRUE(runWhole(first, "Over"));
    ASSERT_EQ(first.stored("Over", "Backup", "Status"), "OK");
    const QString told = "Deleted the old archive " + dest + "/Over.zip (Over.zip, Over.z01, Over.z02), which the new archive replaces.";
    const QStringList runLines = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
    for (const QStringList &log : {first.applicationLog(), runLines})
        EXPECT_EQ(linesWith(log, told), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(first.applicationLog(), "Over.z42"), 0);
    EXPECT_EQ(RunFiles::read(dest + "/Over.z42"), "the user's");
    EXPECT_TRUE(archiveFiles(dest + "/Over.zip", source).contains("b.txt"));
}

// A run that keeps no journal (the configurations' folder cannot be written) is ended at
// once just after it has moved the old archive aside under its hidden name. Nothing at the
// next start knows of it, but its hidden name is the configuration's own: the next run
// gives that archive its name back before it looks at the folder, and keeps it as its
// numbered copy ("Create New File"), byte for byte.
TEST_F(ChildShareTest, AnOldArchiveARunWithoutJournalLeftAsideIsKeptByTheNextRun)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "permissions hold for an ordinary user: the tests must run as root";
    const auto [source, dest] = writeDocs();
    const QString archive = dest + "/Data.zip";
    ASSERT_TRUE(runWhole(first, "Docs"));
    ASSERT_EQ(first.stored("Docs", "Backup", "Status"), "OK");
    const QByteArray old = RunFiles::read(archive);
    const qsizetype completed = linesWith(first.applicationLog(), Completed);

    RunFiles::write(source + "/b.txt", "beta");
    first.handOver(source);
    first.makeDue("Docs");
    const QString folder = QFileInfo(first.configuration("Docs")).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    struct Writable
    {
        QString folder;
        ~Writable() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } writable{folder};
    // (A signal injected at a call ends the program before the call is made.) The old
    // archive moves aside, then the new one would take its name, each by renameat2(),
    // which never replaces.
    first.injectFaults({"-P", QFileInfo(archive).fileName(), "-e", "trace=" + Renames, "-e", "inject=renameat2:signal=KILL:when=2"});
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return first.ended(); }, ChildProgram::GuardMilliseconds)) << "the run was not ended at its commit";
    first.kill();
    first.injectFaults({});
    const QString aside = RunFiles::hiddenName(first.configuration("Docs"), archive, RunFiles::HiddenName::Previous);
    ASSERT_FALSE(QFileInfo::exists(archive)) << shownFolder(dest).toStdString();
    ASSERT_EQ(RunFiles::read(aside), old) << shownFolder(dest).toStdString();
    // The finished archive the run left under the name it drew, which no journal kept.
    const QString left = RunFiles::hiddenName(first.configuration("Docs"), archive, RunFiles::HiddenName::Pending);
    ASSERT_FALSE(left.isEmpty()) << shownFolder(dest).toStdString();
    ASSERT_EQ(linesWith(first.applicationLog(), Completed), completed);

    // Its result cannot be recorded either: the log says when it has run.
    ASSERT_TRUE(first.start());
    const bool ran = ChildProgram::waitFor([&] { return linesWith(first.applicationLog(), Completed) > completed; }, ChildProgram::GuardMilliseconds);
    first.stop();
    const QStringList log = first.applicationLog();
    ASSERT_TRUE(ran) << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The archive " + archive + ", set aside by a run that did not finish, has its name again."))
        << log.join('\n').toStdString();
    // Nothing shows that file is that run's (the name is found by its look alone, and other
    // runs draw such names): it stays as it is.
    const QMap<QString, QByteArray> after = folderContents(dest);
    EXPECT_EQ(after.keys(), QStringList({QFileInfo(left).fileName(), "Data.zip", "Data1.zip"})) << shownFolder(dest).toStdString();
    EXPECT_EQ(after.value("Data1.zip"), old);
    EXPECT_EQ(archiveFiles(archive, source), QStringList({"a.txt", "b.txt"}));
}

// A run ended while it reads its sources is caught up once at the next start; when that
// catch-up fails (the destination refuses it), the usual rule holds: with "Retry After
// Error" off it is not started again, and the configuration says "Error" with nothing
// left of the run it caught up.
TEST_F(ChildShareTest, AFailingCatchUpRunIsNotRetriedWithoutRetryAfterError)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "permissions hold for an ordinary user: the tests must run as root";
    const auto [source, dest] = writeDocs();
    const QString configuration = first.configuration("Docs");
    Profile::writeString(configuration, "When", "RetryAfterError", "0");
    first.handOver(configuration);
    first.makeDue("Docs");

    // Ended as it opens its source, the journal of its run written.
    first.injectFaults({"-P", source + "/a.txt", "-e", "trace=open,openat", "-e", "inject=open,openat:signal=KILL:when=1"});
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return first.ended(); }, ChildProgram::GuardMilliseconds)) << "the run was not ended";
    first.kill();
    first.injectFaults({});
    ASSERT_TRUE(QFileInfo::exists(configuration + ".run"));
    // From now on the time of day gone by is not caught up by the schedule itself, and
    // the destination takes no file.
    Profile::writeString(configuration, "When", "Required", "0");
    first.handOver(configuration);
    ASSERT_TRUE(QFile::setPermissions(dest, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther));

    ASSERT_TRUE(first.start());
    const bool failed = ChildProgram::waitFor([&] { return first.stored("Docs", "Backup", "Status") == "Error"; }, ChildProgram::GuardMilliseconds);
    // Time for a second run, were one due.
    QThread::msleep(4000);
    first.stop();
    QFile::setPermissions(dest, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList log = first.applicationLog();
    ASSERT_TRUE(failed) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, " did not finish: the program ended during its run."), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "Starting Scheduled backup " + configuration), 2) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, Completed), 0);
    EXPECT_EQ(first.stored("Docs", "Backup", "Unfinished"), "(none)");
    EXPECT_FALSE(QFileInfo::exists(configuration + ".run"));
    EXPECT_TRUE(QDir(dest).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << shownFolder(dest).toStdString();
}

// A journal the earlier version wrote, whose run was cut short in its commit: the old
// archive had gone aside under the name every run then used, and the finished new archive
// waited under the other. The next start still finishes that commit: the new archive takes
// the name, the old one becomes the numbered copy, and nothing is left hidden.
TEST_F(ChildShareTest, AJournalOfTheEarlierVersionIsStillPutRight)
{
    const auto [source, dest] = writeDocs();
    const QString configuration = first.configuration("Docs");
    first.byHandOnly("Docs");
    const QString archive = dest + "/Data.zip";
    RunFiles::write(dest + "/.Data.previous.zip", "the old archive");
    RunFiles::write(dest + "/.Data.pending.zip", "the new archive");
    first.handOver(dest);
    const QString journal = configuration + ".run";
    RunFiles::write(journal, ("[Run]\nArchive=" + archive + "\nTemporary=" + dest + "/.Data.pending.zip\nCopy=" + dest +
                              "/Data1.zip\nRefresh=0\nAside=0\nCommitting=1\nKeepOld=1\nSetAside=1\nPieces=0\n"
                              "OldPieces=0\nPrune=\nOwn=\nSound=1\n")
                                 .toUtf8());
    first.handOver(journal);

    ASSERT_TRUE(first.start());
    const QString told = "The archive " + archive + " was put in place from the finished run.";
    const bool recovered = ChildProgram::waitFor([&] { return logHas(first.applicationLog(), told); },
                                                 ChildProgram::GuardMilliseconds);
    first.stop();
    ASSERT_TRUE(recovered) << first.applicationLog().join('\n').toStdString();
    const QMap<QString, QByteArray> after = folderContents(dest);
    EXPECT_EQ(after.keys(), QStringList({"Data.zip", "Data1.zip"})) << shownFolder(dest).toStdString();
    EXPECT_EQ(after.value("Data.zip"), "the new archive");
    EXPECT_EQ(after.value("Data1.zip"), "the old archive");
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(first.stored("Docs", "Backup", "Status"), "OK");
}

} // namespace
