// Scheduled runs of the built program, started by its own scheduler in a child process,
// on real files: sources an ordinary user cannot read, a run killed half-way, and a disk
// too small for the next archive. The old archive must survive each of them.
#include "platform/profile/inifile.h"
#include "platform/system/filelock.h"
#include "program/run/archiverecord.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The options of a configuration that always spans its archive over disks, stored; in
// parts of 64 KiB where a disk has room for more.
const char AlwaysSpanStored[] = "[ZipOptions]\nCompLevel=0\n"
                                "[SpanningOptions]\nSpanNever=False\nSpanAlways=True\nSpanRemovable=False\n";
const char AlwaysSpanStoredIn64KiBParts[] = "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n"
                                            "[SpanningOptions]\nSpanNever=False\nSpanAlways=True\nSpanRemovable=False\n";

using ChildOutput::archiveEntries;
using ChildOutput::folderContents;
using ChildOutput::folderFiles;
using ChildOutput::logHas;

// A set's files (the archive and its pieces) under their names, with their bytes.
QMap<QString, QByteArray> setFiles(const QString &folder, const QString &base)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folderFiles(folder))
        if (name.startsWith(base + '.'))
            files.insert(name, RunFiles::read(folder + '/' + name));
    return files;
}

// The configuration runs only when started by hand: a start of the program runs nothing.
void manualOnly(const QString &configuration)
{
    Profile::writeString(configuration, "When", "OptAlways", "False");
    Profile::writeString(configuration, "When", "OptManual", "True");
    // Rewritten by this process: the child's user gets it back, so that the program can
    // record runs in it.
    if (ChildProgram::asOrdinaryUser())
        TestEnvironment::giveToUser(configuration);
}

// Starts the program again after the configuration's run was killed, the configuration
// run by hand only, and stops it once the start has said that the run did not finish (an
// hour's delay for catching up: the test looks at what the start did).
void startAfterKilledRun(ChildProgram &child, const QString &name, ChildHand *hand = nullptr)
{
    manualOnly(child.configuration(name));
    child.setOption("RequiredDelay", "60");
    ASSERT_TRUE(child.start());
    const QString cutShort = "The backup " + child.configuration(name) + " did not finish: the program ended during its run.";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), cutShort); },
                                      ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    // Given a hand, the configuration list shows the run as one that did not finish.
    if (hand) {
        ASSERT_TRUE(hand->reached());
        const QStringList row{name, "Unfinished"};
        const bool shown = ChildProgram::waitFor(
            [&] {
                const QList<QStringList> rows = hand->rows("lvConfig");
                return std::any_of(rows.cbegin(), rows.cend(), [&row](const QStringList &r) { return r.mid(0, 2) == row; });
            },
            ChildProgram::GuardMilliseconds);
        EXPECT_TRUE(shown) << QJsonDocument(hand->windows()).toJson().toStdString();
    }
    child.stop();
}

// Starts the program, the hand put into it, and waits until its run asks for disk #2; given
// a drive, puts `disk` into it and answers with Return.
void startToDiskTwo(ChildProgram &child, ChildHand &hand, ChildDisk::Drive *drive = nullptr, const QString &disk = {})
{
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert disk #2", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    if (!drive)
        return;
    ASSERT_TRUE(drive->insert(disk));
    ASSERT_TRUE(hand.press("Return"));
}

// Waits until the run shows the request for a disk, puts `disk` into the drive and answers
// with Return.
void answerDiskRequest(ChildProgram &child, ChildHand &hand, ChildDisk::Drive &drive, const QString &request,
                       const QString &disk)
{
    ASSERT_TRUE(hand.waitForText(request, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(drive.insert(disk));
    ASSERT_TRUE(hand.press("Return"));
}

// Runs "Span" to its end over two disks, the hand put into the program: `disk1` is in the
// drive as it starts, `disk2` goes in at the request for disk #2.
void runOverTwoDisks(ChildProgram &child, ChildHand &hand, ChildDisk::Drive &drive, const QString &disk1,
                     const QString &disk2)
{
    ASSERT_TRUE(drive.insert(disk1));
    ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &drive, disk2));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
}

// Writes the scheduled configuration "Span" (Always span, Overwrite, stored in 64 KiB
// pieces) of a source holding one small file, and runs it once: its archive is one piece
// in the destination.
void runFirstSmallSpan(ChildProgram &child, const QString &source, const QString &destination)
{
    RunFiles::write(source + "/first.txt", "the first generation");
    child.handOver(source);
    child.writeScheduled("Span", {source}, destination, "Data.zip", 1, 0,
                         AlwaysSpanStoredIn64KiBParts);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Span"));
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK");
}

// After runFirstSmallSpan: adds a larger file to the source, makes "Span" due again and starts
// the program, the hand put into it, until its run asks for disk #2.
void startBiggerSpanToDiskTwo(ChildProgram &child, ChildHand &hand, const QString &source)
{
    RunFiles::write(source + "/big.bin", RunFiles::noise(150000));
    child.handOver(source);
    child.makeDue("Span");
    ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand));
}

class ChildRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    ChildProgram child;
};

// Overwrite: a second run that cannot read a folder, a file and the files of a folder it
// may only list keeps the first run's archive byte for byte, counts what it could not
// read as skipped (the unlisted folder once) and records the run as failed, with no new
// last successful run.
TEST_F(ChildRunTest, UnreadableSourceKeepsThePreviousArchive)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    RunFiles::write(source + "/docs/b.txt", "beta");
    RunFiles::write(source + "/secret/s.txt", "secret");
    RunFiles::write(source + "/noread.txt", "no read");
    RunFiles::write(source + "/listed/x.txt", "x");
    RunFiles::write(source + "/listed/y.txt", "y");
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Kept", {source}, dest, "Kept.zip", 1, 0);

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Kept"));
    ASSERT_EQ(child.stored("Kept", "Backup", "Status"), "OK");
    const QString firstSuccess = child.stored("Kept", "When", "LastSuccessful");
    const QByteArray first = RunFiles::read(dest + "/Kept.zip");
    ASSERT_TRUE(archiveEntries(dest + "/Kept.zip", source).contains("secret/s.txt"));

    ASSERT_TRUE(QFile::setPermissions(source + "/secret", {}));
    ASSERT_TRUE(QFile::setPermissions(source + "/noread.txt", {}));
    // A folder that may be listed but not entered: its files are named, not readable.
    const QFile::Permissions listOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(source + "/listed", listOnly));
    child.makeDue("Kept");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Kept"));
    QFile::setPermissions(source + "/secret", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(source + "/noread.txt", QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(source + "/listed", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(child.stored("Kept", "Backup", "Status"), "Error");
    EXPECT_EQ(child.stored("Kept", "When", "LastSuccessful"), firstSuccess);
    // The first archive, byte for byte, as a numbered copy; the new one, which lacks what
    // could not be read, under the archive's name; nothing hidden beside them.
    EXPECT_EQ(folderFiles(dest), QStringList({"Kept.zip", "Kept1.zip"}));
    EXPECT_EQ(RunFiles::read(dest + "/Kept1.zip"), first);
    const QStringList taken = archiveEntries(dest + "/Kept.zip", source);
    EXPECT_TRUE(taken.contains("a.txt") && taken.contains("docs/b.txt")) << taken.join(' ').toStdString();
    EXPECT_FALSE(taken.contains("secret/") || taken.contains("noread.txt") || taken.contains("listed/x.txt"))
        << taken.join(' ').toStdString();

    const QStringList log = child.applicationLog();
    // Files only: a.txt and docs/b.txt taken; x.txt, y.txt, noread.txt and the folder
    // nobody could list (for the files it holds) left out. The folders taken are no files.
    EXPECT_TRUE(logHas(log, "/Kept.zip Processed  2 of  6 files ( 4 files skipped)")) << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous archive is kept as " + dest + "/Kept1.zip|True"));
    EXPECT_TRUE(logHas(log, "Operation completed, but some files could not be processed.|True"));
    EXPECT_FALSE(logHas(log, "Backup Completed - With Warnings"));
}

// Files the exclude masks and the size filter leave out are skipped files of the run: the
// result line counts them, with the files taken, among the files in all, and the run log
// at its Full level names each of them once.
TEST_F(ChildRunTest, FilesLeftOutByMasksAndFiltersCountAsSkipped)
{
    const QString source = child.folder("source");
    for (const char *name : {"a.txt", "b.txt", "docs/c.txt"})
        RunFiles::write(source + '/' + name, "kept");
    for (const char *name : {"x.tmp", "docs/y.tmp"})
        RunFiles::write(source + '/' + name, "masked");
    for (const char *name : {"big1.bin", "docs/big2.bin"})
        RunFiles::write(source + '/' + name, RunFiles::noise(3 << 10));
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Masked", {source}, dest, "Masked.zip", 1, 0,
                         "[FileOptions]\nExcludeList=1\nExcludeListText=*.tmp\n"
                         "[FilterOptions]\nMaxSizeToProcess=2\n");
    const QString runLog = child.folder("logs") + "/Masked.log";
    child.logRunsTo("Masked", runLog);
    Profile::writeString(child.configuration("Masked"), "GeneralOptions", "LogLevel", "2");
    child.handOver(child.configuration("Masked"));

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Masked"));
    EXPECT_EQ(child.stored("Masked", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    const QStringList taken = archiveEntries(dest + "/Masked.zip", source).filter(QRegularExpression("[^/]$"));
    EXPECT_EQ(taken, QStringList({"a.txt", "b.txt", "docs/c.txt"}));
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, "/Masked.zip Processed  3 of  7 files ( 4 files skipped)")) << log.join('\n').toStdString();
    QStringList run = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
    EXPECT_EQ(run.filter(QRegularExpression("^Skipping .*(x\\.tmp|y\\.tmp|big1\\.bin|big2\\.bin): ")).size(), 4)
        << run.join('\n').toStdString();
}

// Where a run replacing a split archive is killed (strace stops it at a call on a file
// of the destination), and what the next start makes of it.
struct KillPoint
{
    const char *name;
    QStringList faults;     // names as the calls give them: DEST for the destination's folder
    QStringList hiddenLeft; // files the killed run left under hidden names (MARK: the marks the run drew)
    bool finished;          // the new set was whole and the next start puts it in place
};

class ChildKilledRun : public ChildRunTest, public ::testing::WithParamInterface<KillPoint>
{
};

// A split archive replaced by a run that is killed half-way keeps every piece under its
// own name; the next start either puts the whole new set in place or puts the previous
// one back, and says which in the application log.
TEST_P(ChildKilledRun, TheNextStartLeavesOneWholeSet)
{
    const QString why = ChildProgram::cannotInjectFaults();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const KillPoint &point = GetParam();
    const QString source = child.folder("source");
    for (int n = 0; n < 3; ++n)
        RunFiles::write(source + QString("/data%1.bin").arg(n), RunFiles::noise((8 << 20) + n));
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Kill", {source}, dest, "Kill.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=4096\n");

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Kill"));
    ASSERT_EQ(child.stored("Kill", "Backup", "Status"), "OK");
    const QMap<QString, QByteArray> before = folderContents(dest);
    ASSERT_TRUE(before.contains("Kill.zip") && before.contains("Kill.z01")) << folderFiles(dest).join(' ').toStdString();

    child.makeDue("Kill");
    QStringList faults = point.faults;
    faults.replaceInStrings("DEST", dest);
    child.injectFaults(faults);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.ended(); }, ChildProgram::GuardMilliseconds));
    child.kill();
    child.injectFaults({});
    const QStringList left = folderFiles(dest);
    // The marks the run drew, as its journal keeps them.
    const auto markOf = [&](RunFiles::HiddenName which) {
        return QFileInfo(RunFiles::hiddenName(child.configuration("Kill"), dest + "/Kill.zip", which)).fileName().section('.', 2, 2);
    };
    QStringList hiddenLeft = point.hiddenLeft;
    hiddenLeft.replaceInStrings(".MARK.old.", "." + markOf(RunFiles::HiddenName::Previous) + ".old.");
    hiddenLeft.replaceInStrings(".MARK.", "." + markOf(RunFiles::HiddenName::Pending) + ".");
    for (const QString &hidden : std::as_const(hiddenLeft))
        ASSERT_TRUE(left.contains(hidden)) << hidden.toStdString() << ": " << left.join(' ').toStdString();
    // Every old file still there is as it was.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (QFileInfo::exists(dest + '/' + it.key())) {
            EXPECT_EQ(RunFiles::read(dest + '/' + it.key()), it.value()) << it.key().toStdString();
        }
    }

    // The next start puts it right (an hour's delay for catching up: this test looks at
    // what the start did).
    child.setOption("RequiredDelay", "60");
    ASSERT_TRUE(child.start());
    const QString backup = "The backup " + child.configuration("Kill");
    const QString told = point.finished ? backup + " was cut short after its new archive took its place.|True"
                                        : backup + " did not finish: the program ended during its run.|True";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return !QFileInfo::exists(child.configuration("Kill") + ".run"); }, ChildProgram::GuardMilliseconds));
    // The log is written once every journal has been seen to.
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), told); },
                                      ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    // A run the program did not finish is no failure of the configuration: it is caught up.
    EXPECT_TRUE(ChildProgram::waitFor(
        [&] {
            return point.finished ? child.stored("Kill", "Backup", "Status") == "OK"
                                  : child.stored("Kill", "Backup", "Unfinished") != "(none)";
        },
        ChildProgram::GuardMilliseconds));
    EXPECT_NE(child.stored("Kill", "Backup", "Status"), "Error");
    child.stop();
    // Nothing is left under hidden names; the sources are unchanged, so the new set is
    // the old one byte for byte.
    EXPECT_EQ(folderContents(dest), before) << folderFiles(dest).join(' ').toStdString();
    const QString archive = "The archive " + dest + "/Kill.zip";
    EXPECT_TRUE(logHas(child.applicationLog(), archive + (point.finished
                                                              ? " was put in place from the finished run.|True"
                                                              : " is as it was before the run.|True")))
        << child.applicationLog().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Points, ChildKilledRun,
    ::testing::Values(
        // The new set is written; the run opens the old archive again to move it aside
        // (it opened it before to tell its own archive by its hash, and twice to count
        // its pieces: to know the set whole as its own, and to leave it out of the backup).
        // Each opening is by its name in its folder's descriptor.
        KillPoint{"BeforeTheOldSetMoves",
                  {"-P", "Kill.zip", "-e", "trace=openat", "-e", "inject=openat:signal=KILL:when=4"},
                  {".Kill.MARK.zip", ".Kill.MARK.z06"},
                  false},
        // Two pieces of the old set moved aside, as the third goes (moved within the
        // folder's descriptor, by its name alone).
        KillPoint{"WhileTheOldSetMoves",
                  {"-P", "Kill.z03", "-e", "trace=renameat2", "-e", "inject=renameat2:signal=KILL"},
                  {".Kill.MARK.zip", ".Kill.MARK.old.z02"},
                  true}),
    [](const ::testing::TestParamInfo<KillPoint> &info) { return std::string(info.param.name); });

// A refresh of a split set killed while it gives the old pieces the names the update reads
// them under: the old set stays whole under its names, and the next start takes back what
// the run had made, so that only the old set is left.
TEST_F(ChildRunTest, ARefreshOfASplitSetKilledLeavesTheOldSetWhole)
{
    const QString why = ChildProgram::cannotInjectFaults();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    for (int n = 0; n < 3; ++n)
        RunFiles::write(source + QString("/data%1.bin").arg(n), RunFiles::noise((3 << 20) + n));
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Fresh", {source}, dest, "Fresh.zip", 2, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=2048\n");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Fresh"));
    ASSERT_EQ(child.stored("Fresh", "Backup", "Status"), "OK");
    const QMap<QString, QByteArray> before = folderContents(dest);
    ASSERT_TRUE(before.contains("Fresh.zip") && before.contains("Fresh.z03")) << folderFiles(dest).join(' ').toStdString();

    QFile::remove(source + "/data2.bin");
    RunFiles::write(source + "/data3.bin", RunFiles::noise(1 << 20));
    child.handOver(source);
    child.makeDue("Fresh");
    // Killed as the third piece gets its working name (made by a link in the folder).
    child.injectFaults({"-P", "Fresh.z03", "-e", "trace=linkat", "-e", "inject=linkat:signal=KILL"});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.ended(); }, ChildProgram::GuardMilliseconds));
    child.kill();
    child.injectFaults({});
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(RunFiles::read(dest + '/' + it.key()), it.value()) << it.key().toStdString();
    EXPECT_GT(folderFiles(dest).size(), before.size()) << "the kill came before the run gave any working name";

    startAfterKilledRun(child, "Fresh");
    EXPECT_EQ(folderContents(dest), before) << folderFiles(dest).join(' ').toStdString();
}

// A split set (pieces of 64 kB) written again by Refresh and by Overwrite, killed (kill -9)
// while its pieces are written: held at the open of its last source, once the run's first
// pieces wait under their working names. The next start removes every file the run made
// under its hidden names (the pieces' working files, an update's second names for the old
// set), and the old set stays whole.
TEST_F(ChildRunTest, ASplitRunKilledWhileItsPiecesAreWrittenLeavesNoHiddenFile)
{
    const QString hidden = QStringLiteral("^\\.");
    for (const auto &[action, name] : {std::pair{2, "Refresh"}, std::pair{1, "Overwrite"}}) {
        SCOPED_TRACE(name);
        // A program of its own: the start after the kill leaves its options behind.
        ChildProgram program;
        const QString source = program.folder(QString("source-%1").arg(name));
        const QString dest = program.folder(QString("dest-%1").arg(name));
        RunFiles::write(source + "/a.txt", "the first run's file");
        program.handOver(source);
        program.writeScheduled(name, {source}, dest, "Data.zip", action, 0, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
        program.makeDue(name);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.runToEnd(name));
        ASSERT_EQ(program.stored(name, "Backup", "Status"), "OK");
        const QMap<QString, QByteArray> before = folderContents(dest);

        RunFiles::write(source + "/b.bin", RunFiles::noise(300 << 10));
        RunFiles::write(source + "/z.txt", "read last");
        program.handOver(source);
        program.makeDue(name);
        OpenGate last(source + "/z.txt");
        if (!last.unusable().isEmpty())
            GTEST_SKIP() << last.unusable().toStdString();
        ASSERT_TRUE(program.start());
        bool working = false;
        ASSERT_TRUE(last.holdFirstOpen(TestEnvironment::HangGuardMilliseconds, [&] {
            working = ChildProgram::waitFor([&] { return !folderFiles(dest).filter(QRegularExpression("\\.zip\\.\\w{6}$")).isEmpty(); },
                                            ChildProgram::GuardMilliseconds);
            program.signal(SIGKILL);
        })) << "the run never read its last source";
        program.kill();
        ASSERT_TRUE(working) << "no piece waited under its working name: " << folderFiles(dest).join(' ').toStdString();

        startAfterKilledRun(program, name);
        EXPECT_TRUE(folderFiles(dest).filter(QRegularExpression(hidden)).isEmpty()) << folderFiles(dest).join(' ').toStdString();
        EXPECT_EQ(folderContents(dest), before) << folderFiles(dest).join(' ').toStdString();
    }
}

// Keep last 1 with numbered copies: two generations fit on the disk, the third does not.
// Its failure deletes and renames nothing: both generations stay as they were.
TEST_F(ChildRunTest, KeepLastOnAFullDiskKeepsEveryGeneration)
{
    const QString dest = child.folder("small");
    const ChildDisk::Tmpfs small(dest, "30m");
    // Where nothing may be mounted, no file of the child may grow beyond 16 MB instead.
    if (!small.mounted)
        child.limitFileSize(16 << 20);
    std::cout << (small.mounted ? "[ destination: a 30 MB tmpfs ]\n" : "[ destination: files limited to 16 MB ]\n");

    const QString source = child.folder("source");
    RunFiles::write(source + "/one.bin", RunFiles::noise(12 << 20));
    child.handOver(source);
    child.writeScheduled("Full", {source}, dest, "Full.zip", 0, 1, "[ZipOptions]\nCompLevel=3\n");
    for (int generation = 1; generation <= 2; ++generation) {
        SCOPED_TRACE(generation);
        RunFiles::write(source + "/generation.txt", QByteArray::number(generation));
        child.handOver(source);
        child.makeDue("Full");
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Full"));
        ASSERT_EQ(child.stored("Full", "Backup", "Status"), "OK");
    }
    const QMap<QString, QByteArray> before = folderContents(dest);
    ASSERT_EQ(before.keys(), QStringList({"Full.zip", "Full1.zip"}));

    RunFiles::write(source + "/two.bin", RunFiles::noise(8 << 20));
    child.handOver(source);
    child.makeDue("Full");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Full"));
    EXPECT_EQ(child.stored("Full", "Backup", "Status"), "Error");
    EXPECT_EQ(folderContents(dest), before) << folderFiles(dest).join(' ').toStdString();
    const QStringList log = child.applicationLog();
    // Said once, with why.
    EXPECT_EQ(ChildOutput::linesWith(log, "The archive could not be written: "), 1) << log.join('\n').toStdString();
    // The archive is named as the user knows it, never by its temporary name; a full disk
    // says that the new archive is written beside the old one.
    EXPECT_FALSE(logHas(log, dest + "/.Full.")) << log.join('\n').toStdString();
    if (small.mounted) {
        EXPECT_TRUE(logHas(log, "beside the old archive (" + dest + "/Full.zip, ")) << log.join('\n').toStdString();
    }
}

// A run under way holds its journal locked. Another start of the program leaves a
// journal it cannot lock alone, with all its run left: here a commit cut short by a
// destination that refuses every rename of a piece's name (the old set can no longer go
// back either), which any start could otherwise finish. Once the lock is gone, a start
// finishes it.
TEST_F(ChildRunTest, AnotherStartLeavesARunUnderWayAlone)
{
    const QString why = ChildProgram::cannotInjectFaults();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    const QByteArray noise = RunFiles::noise(8 << 10);
    for (int n = 0; n < 2000; ++n)
        RunFiles::write(source + QString("/many/%1.bin").arg(n), QByteArray::number(n) + noise);
    RunFiles::write(source + "/small/s.txt", "small");
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Busy", {source + "/many"}, dest, "Busy.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=9\nSplitting=1\nSplitSize=1024\n");
    const QString journal = child.configuration("Busy") + ".run";

    OpenGate gate(source + "/many/0.bin");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(child.start());
    FileLock lock;
    ASSERT_TRUE(gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        EXPECT_TRUE(QFileInfo::exists(journal));
        EXPECT_FALSE(lock.tryLock(journal, false)) << "the running program holds its journal";
    }));
    ASSERT_TRUE(child.runToEnd("Busy"));
    ASSERT_EQ(child.stored("Busy", "Backup", "Status"), "OK");
    const int pieces = int(folderFiles(dest).size());

    // The second set is longer; once the old set has moved aside, the folder refuses the
    // second new piece its name and the old set its way back (the moves that never
    // replace, renameat2: strace matches a rename by either name it gives, and counts them
    // by thread: on the program's own thread, the old set's first move aside passes; the
    // writer's thread, which gives the new piece its pending name, is left alone).
    RunFiles::write(source + "/many/more.bin", RunFiles::noise(3 << 20));
    child.handOver(source);
    child.makeDue("Busy");
    const QString rename = "rename,renameat,renameat2";
    // The hidden names are drawn anew by each run: the moves are told by the archive's
    // names they give or take. The old first and second pieces aside (1, 2), the new first
    // and second in (3, 4), the old first back (5).
    child.injectFaults({"-P", "Busy.z01", "-P", "Busy.z02", "-e", "trace=" + rename, "-e",
                        "inject=renameat2:error=EROFS:when=4+"});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Busy"));
    child.injectFaults({});
    ASSERT_TRUE(QFileInfo::exists(journal)) << child.applicationLog().join('\n').toStdString();
    const QMap<QString, QByteArray> left = folderContents(dest);
    const QString pending = RunFiles::hiddenName(child.configuration("Busy"), dest + "/Busy.zip", RunFiles::HiddenName::Pending);
    ASSERT_TRUE(left.contains(QFileInfo(pending).fileName())) << folderFiles(dest).join(' ').toStdString();

    // This process holds the journal, as another instance with the run under way would.
    // A start that runs another configuration has passed its recovery by the end of that run.
    ASSERT_TRUE(lock.tryLock(journal, false));
    // A file of the configurations' folder that only ends as journals do is no journal.
    const QString notes = QFileInfo(journal).absolutePath() + "/notes.run";
    RunFiles::write(notes, "not a journal");
    child.handOver(notes);
    manualOnly(child.configuration("Busy"));
    child.writeScheduled("Other", {source + "/small"}, child.folder("other"), "Other.zip", 1, 0);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Other"));
    EXPECT_EQ(folderContents(dest), left) << folderFiles(dest).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(journal));
    const QString finished = "The archive " + dest + "/Busy.zip was put in place from the finished run.";
    EXPECT_FALSE(logHas(child.applicationLog(), finished)) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(notes), "not a journal");

    lock.unlock();
    ASSERT_TRUE(child.start());
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), finished); }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    child.stop();
    EXPECT_FALSE(QFileInfo::exists(journal));
    const QStringList after = folderFiles(dest);
    EXPECT_TRUE(after.filter(QRegularExpression("^\\.")).isEmpty()) << after.join(' ').toStdString();
    EXPECT_GT(after.size(), pieces);
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Busy.zip"}), 0);
}

// The run's journal is moved away while the run is under way, and another file takes its
// name: the run ends in the journal it locked, saying there that it ended, and leaves the
// file at the name as it is.
TEST_F(ChildRunTest, ARunRemovesOnlyTheJournalItLocked)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 1, 0);
    const QString journal = child.configuration("Data") + ".run";
    const QString moved = QFileInfo(journal).absolutePath() + "/moved-journal";
    const QByteArray other = "[Run]\nArchive=" + QFile::encodeName(dest) + "/Other.zip\n";

    OpenGate gate(source + "/a.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        ASSERT_TRUE(QFile::rename(journal, moved));
        RunFiles::write(journal, other);
        child.handOver(journal);
    }));
    // The moved journal is marked last, after the status: its mark is waited for, since the
    // file at the journal's name (no lock held on it) tells nothing of the run's end.
    EXPECT_TRUE(ChildProgram::waitFor([&] { return IniFile::load(moved).value("Run", "Over") == "1"; },
                                      ChildProgram::GuardMilliseconds))
        << RunFiles::read(moved).toStdString();
    ASSERT_TRUE(child.runToEnd("Data"));
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(journal), other);
}

// A split set replaced by one file in a shared folder (sticky, as /tmp is) whose archive
// another user owns: the run may move its own pieces but not the archive. Another user's
// file at the archive's name is never opened, moved nor replaced: the run keeps its new
// archive under a free numbered copy, says where and why, and succeeds; the old set stays
// whole under its names, and nothing is left for a later start.
TEST_F(ChildRunTest, ACommitTheFolderRefusesKeepsTheOldSetWhole)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "the archive is given to another user: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.bin", RunFiles::noise(300 << 10));
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Shared", {source}, dest, "Shared.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Shared"));
    ASSERT_EQ(child.stored("Shared", "Backup", "Status"), "OK");
    ASSERT_TRUE(folderFiles(dest).contains("Shared.z01")) << folderFiles(dest).join(' ').toStdString();

    const QByteArray folder = QFile::encodeName(dest);
    const QByteArray archive = QFile::encodeName(dest + "/Shared.zip");
    ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
    ASSERT_EQ(::chown(archive.constData(), 0, 0), 0);
    const QMap<QString, QByteArray> before = folderContents(dest);
    const QString configuration = child.configuration("Shared");
    Profile::writeString(configuration, "ZipOptions", "Splitting", "0");
    RunFiles::write(source + "/b.txt", "second");
    child.handOver(source);
    child.makeDue("Shared");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Shared"));
    EXPECT_EQ(child.stored("Shared", "Backup", "Status"), "OK");
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, "The archive's name was taken when this backup began: the file " + dest +
                                "/Shared.zip belongs to another user (root) and lies in a folder others can write; it "
                                "was not opened. That file is left as it is, and this backup's archive is kept as " +
                                dest + "/Shared1.zip"))
        << log.join('\n').toStdString();
    QMap<QString, QByteArray> after = folderContents(dest);
    const QByteArray kept = after.take("Shared1.zip");
    EXPECT_EQ(after, before) << folderFiles(dest).join(' ').toStdString();
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "7z l \"$1\" | grep -q b.txt", "sh", dest + "/Shared1.zip"}), 0);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(configuration + ".run"));
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Shared.zip"}), 0);
    TestEnvironment::giveToUser(dest);
    ::chmod(folder.constData(), 0755);
}

// Overwrite mode, a split set replaced by a longer one while the destination turns
// read-only during the commit (the old set has moved aside, and the third new piece
// cannot take its name). Where the old set can go back, it is
// back whole under its names and the new one is gone; where it cannot either, no archive
// has the name until the next start puts the whole new set in place. Never does the name
// lead to a mixture of the two sets.
TEST_F(ChildRunTest, ADestinationTurningReadOnlyInTheCommitLeavesOneWholeSet)
{
    const QString why = ChildProgram::cannotInjectFaults();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    struct Case
    {
        const char *name;
        bool backInPlace;
        // Which of the moves counted below fail.
        const char *failing;
        // The new set's first piece stays under the archive's names.
        bool newFirstLeft;
    };
    for (const Case &c : {Case{"the old set can go back", true, "2", false},
                          Case{"the folder stays read-only", false, "4+2", false},
                          Case{"not even the new first piece goes back", false, "4+", true}}) {
        SCOPED_TRACE(c.name);
        const QString source = child.folder(QString("source-%1").arg(c.failing));
        RunFiles::write(source + "/a.bin", RunFiles::noise(300 << 10));
        child.handOver(source);
        const QString dest = child.folder(QString("dest-%1").arg(c.failing));
        child.writeScheduled("Flaky", {source}, dest, "Flaky.zip", 1, 0,
                             "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
        child.injectFaults({});
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Flaky"));
        ASSERT_EQ(child.stored("Flaky", "Backup", "Status"), "OK");
        const QMap<QString, QByteArray> before = folderContents(dest);
        ASSERT_GE(before.size(), 5) << folderFiles(dest).join(' ').toStdString();

        RunFiles::write(source + "/b.bin", RunFiles::noise(100 << 10));
        child.handOver(source);
        child.makeDue("Flaky");
        // (strace matches a rename by either name it gives; only the moves that never
        // replace, renameat2, are made to fail: the old set still goes aside.) The third
        // new piece cannot take its name; where the folder stays read-only, the old set's
        // first piece cannot go back either.
        // The hidden names are drawn anew by each run: the moves are told by the archive's
        // names they give or take. Moves of the third piece: the old one aside (1), the new
        // one in (2); with the first piece's too: the old first aside (1), the old third
        // aside (2), the new first in (3), the new third in (4), the new first back to its
        // hidden name (5), the old first back (6); every second move from (4) on fails, or
        // every one: the new first piece then keeps the archive's name, and the next start
        // finds it there by its identity.
        QStringList faults{"-P", "Flaky.z03"};
        if (!c.backInPlace)
            faults << "-P" << "Flaky.z01";
        const QString rename = "rename,renameat,renameat2";
        child.injectFaults(faults + QStringList{"-e", "trace=" + rename, "-e",
                                                QString("inject=renameat2:error=EROFS:when=") + c.failing});
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Flaky"));
        child.injectFaults({});
        EXPECT_EQ(child.stored("Flaky", "Backup", "Status"), "Error");
        QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, "The new archive could not be put in place of " + dest +
                                    "/Flaky.zip: " + QString::fromLocal8Bit(strerror(EROFS))))
            << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, ".Flaky.p")) << log.join('\n').toStdString();
        if (c.backInPlace) {
            EXPECT_EQ(folderContents(dest), before) << folderFiles(dest).join(' ').toStdString();
            EXPECT_FALSE(QFileInfo::exists(child.configuration("Flaky") + ".run"));
            continue;
        }
        // No archive under the archive's name: no set a reader could take for a whole one.
        EXPECT_EQ(setFiles(dest, "Flaky").keys(), c.newFirstLeft ? QStringList{"Flaky.z01"} : QStringList())
            << folderFiles(dest).join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(child.configuration("Flaky") + ".run"));

        // The next start puts the new set in place and records the run's end.
        manualOnly(child.configuration("Flaky"));
        ASSERT_TRUE(child.start());
        const QString finished = "The archive " + dest + "/Flaky.zip was put in place from the finished run.";
        EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), finished); }, ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        child.stop();
        EXPECT_FALSE(QFileInfo::exists(child.configuration("Flaky") + ".run"));
        const QStringList after = folderFiles(dest);
        EXPECT_TRUE(after.filter(QRegularExpression("^\\.")).isEmpty()) << after.join(' ').toStdString();
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Flaky.zip"}), 0);
        EXPECT_TRUE(archiveEntries(dest + "/Flaky.zip", source).contains("b.bin"));
        EXPECT_EQ(child.stored("Flaky", "Backup", "Status"), "OK");
    }
}

// Keep last 1 with split copies, killed (kill -9) while it deletes a piece of the copy
// beyond the last one kept: no archive is left under that copy's name at any time, and
// the next start deletes the rest of it, says the new archive is in place and records the
// run's end as a success, so that the backup is not due again.
TEST_F(ChildRunTest, KilledWhileKeepLastDeletesACopyLeavesNoPartOfIt)
{
    const QString why = ChildProgram::cannotInjectFaults();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Prune", {source}, dest, "Prune.zip", 0, 1,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    QMap<QString, QByteArray> second;
    for (int generation = 1; generation <= 3; ++generation) {
        SCOPED_TRACE(generation);
        RunFiles::write(source + "/a.bin", RunFiles::noise((300 << 10) + generation));
        child.handOver(source);
        child.makeDue("Prune");
        if (generation == 3)
            child.injectFaults({"-P", "Prune1.z03", "-e", "trace=unlink,unlinkat", "-e",
                                "inject=unlink,unlinkat:signal=KILL"});
        ASSERT_TRUE(child.start());
        if (generation < 3) {
            ASSERT_TRUE(child.runToEnd("Prune"));
            ASSERT_EQ(child.stored("Prune", "Backup", "Status"), "OK");
            second = setFiles(dest, "Prune");
        }
    }
    // The copy's first pieces are gone once the program reaches the third.
    ASSERT_TRUE(ChildProgram::waitFor([&] { return !QFileInfo::exists(dest + "/Prune1.z02"); }, ChildProgram::GuardMilliseconds))
        << folderFiles(dest).join(' ').toStdString();
    child.kill();
    child.injectFaults({});
    // Killed on the copy's third piece: its archive went first.
    EXPECT_FALSE(QFileInfo::exists(dest + "/Prune1.zip")) << folderFiles(dest).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dest + "/Prune1.z03")) << folderFiles(dest).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(child.configuration("Prune") + ".run"));
    const QString lastSuccess = child.stored("Prune", "When", "LastSuccessful");

    manualOnly(child.configuration("Prune"));
    ASSERT_TRUE(child.start());
    const QString inPlace = "The archive " + dest + "/Prune.zip is the new one";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), inPlace); }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    child.stop();
    EXPECT_FALSE(QFileInfo::exists(child.configuration("Prune") + ".run"));
    EXPECT_TRUE(setFiles(dest, "Prune1").isEmpty()) << folderFiles(dest).join(' ').toStdString();
    // The second generation whole as the copy kept, the third under the archive's name.
    QMap<QString, QByteArray> kept;
    for (auto it = second.cbegin(); it != second.cend(); ++it)
        kept.insert(QString(it.key()).replace("Prune.", "Prune2."), it.value());
    EXPECT_EQ(setFiles(dest, "Prune2"), kept);
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Prune.zip"}), 0);
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Prune2.zip"}), 0);
    EXPECT_TRUE(folderFiles(dest).filter(QRegularExpression("^\\.")).isEmpty()) << folderFiles(dest).join(' ').toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, "The backup " + child.configuration("Prune") +
                                " was cut short after its new archive took its place."))
        << log.join('\n').toStdString();
    EXPECT_EQ(child.stored("Prune", "Backup", "Status"), "OK");
    EXPECT_NE(child.stored("Prune", "When", "LastSuccessful"), lastSuccess);
}

// A run spanning a fixed disk (Always span), killed while it asks for its third part; then
// another program puts a file of its own where the run had written one of its parts. The
// next start removes only the files whose size and bytes the run recorded, leaves that
// file byte for byte as it is and says so; the previous archive gets its name back where
// that name is free, else stays as the numbered copy the run had moved it to, and the log
// says why.
struct PlantedFile
{
    const char *name;
    const char *planted; // the part's name another program's file takes
    bool oldBack;        // the previous archive has its name again
};

class ChildKilledSpan : public ChildRunTest, public ::testing::WithParamInterface<PlantedFile>
{
};

TEST_P(ChildKilledSpan, TheNextStartRemovesOnlyThePartsTheRunWrote)
{
    const PlantedFile &point = GetParam();
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    ASSERT_NO_FATAL_FAILURE(runFirstSmallSpan(child, source, dest));
    ASSERT_EQ(folderFiles(dest), QStringList{"Data.zip"});
    const QByteArray previous = RunFiles::read(dest + "/Data.zip");

    // Put into the program started next: the first one had none.
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    RunFiles::write(source + "/big.bin", RunFiles::noise(300 << 10));
    child.handOver(source);
    child.makeDue("Span");
    ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("Please insert disk #3", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    child.kill();
    ASSERT_EQ(folderFiles(dest), QStringList({"Data.z02", "Data.zip", "Data1.zip"}));
    ASSERT_EQ(RunFiles::read(dest + "/Data1.zip"), previous);
    ASSERT_TRUE(QFile::remove(dest + '/' + point.planted));
    const QByteArray planted = "another program's file, written after the run was cut short";
    RunFiles::write(dest + '/' + point.planted, planted);
    child.handOver(dest + '/' + point.planted);

    ASSERT_NO_FATAL_FAILURE(startAfterKilledRun(child, "Span"));
    EXPECT_FALSE(QFileInfo::exists(child.configuration("Span") + ".run"));
    EXPECT_EQ(RunFiles::read(dest + '/' + point.planted), planted);
    // The run's other part is gone, the previous archive under its name or its copy's.
    const QString oldName = point.oldBack ? "Data.zip" : "Data1.zip";
    QStringList left{point.planted, oldName};
    left.sort();
    EXPECT_EQ(folderFiles(dest), left);
    EXPECT_EQ(RunFiles::read(dest + '/' + oldName), previous);
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, "The file " + dest + '/' + point.planted +
                                " is not one the run wrote (its size and bytes are those of no part it recorded): "
                                "it is left as it is."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, point.oldBack ? "The archive " + dest + "/Data.zip is as it was before the run."
                                          : "The previous archive is kept as " + dest +
                                                "/Data1.zip: its name is another file's."))
        << log.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, ChildKilledSpan,
                         ::testing::Values(PlantedFile{"AtALaterPartsName", "Data.z02", true},
                                           PlantedFile{"AtTheArchivesName", "Data.zip", false}),
                         [](const ::testing::TestParamInfo<PlantedFile> &info) { return std::string(info.param.name); });

// The parts of a set spanned on a fixed disk, copied under the names a split set has
// (NAME.z01, NAME.z02, …, the last NAME.zip), so that other archivers can test it.
bool spannedSetTests(const QStringList &parts, const QString &folder)
{
    for (qsizetype n = 0; n < parts.size(); ++n) {
        const QString name = n + 1 == parts.size() ? QStringLiteral("Data.zip") : QStringLiteral("Data.z%1").arg(n + 1, 2, 10, QChar('0'));
        if (!QFile::copy(parts[n], folder + '/' + name))
            return false;
    }
    return RunFiles::tool("7z", {"t", folder + "/Data.zip"}) == 0;
}

// The names of a set spanned on a fixed disk: its archive's extension, and those its
// parts 2 and 3 take from it.
struct FixedSpanNames
{
    const char *name;
    const char *extension;
    const char *second;
    const char *third;
};

class ChildFixedSpan : public ChildRunTest, public ::testing::WithParamInterface<FixedSpanNames>
{
};

// A set spanned on a fixed disk (Always span, 64 KB parts) run again under Create New
// File: the first set becomes the numbered copy whole, every part of it byte for byte
// under the copy's names, and the new set takes the archive's names; both test whole.
// An archive named other than ".zip" has parts named after its own extension.
TEST_P(ChildFixedSpan, ASetSpannedOnAFixedDiskKeptUnderCreateNewFileStaysWhole)
{
    const FixedSpanNames &names = GetParam();
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    RunFiles::write(source + "/first.bin", RunFiles::noise(150000));
    child.handOver(source);
    child.writeScheduled("Span", {source}, dest, QString("Data.") + names.extension, 0, 0,
                         AlwaysSpanStoredIn64KiBParts);
    // Each run answers the request for each further part on the same disk.
    const auto runAnsweringDisks = [this](int disks) {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached());
        for (int disk = 2; disk <= disks; ++disk) {
            ASSERT_TRUE(hand.waitForText(QStringLiteral("Please insert disk #%1").arg(disk), ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            ASSERT_TRUE(hand.press("Return"));
        }
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    };
    // The parts of the set named `base`, in order.
    const auto parts = [&](const QString &base) {
        return QStringList{dest + '/' + base + '.' + names.extension, dest + '/' + base + '.' + names.second,
                           dest + '/' + base + '.' + names.third};
    };
    const auto fileNames = [](QStringList paths) {
        for (QString &path : paths)
            path = QFileInfo(path).fileName();
        paths.sort();
        return paths;
    };
    runAnsweringDisks(3);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QMap<QString, QByteArray> first = folderContents(dest);
    ASSERT_EQ(first.keys(), fileNames(parts("Data")));

    RunFiles::write(source + "/second.bin", RunFiles::noise(20000));
    child.handOver(source);
    child.makeDue("Span");
    runAnsweringDisks(3);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(folderFiles(dest), fileNames(parts("Data") + parts("Data1"))) << child.applicationLog().join('\n').toStdString();
    for (auto part = first.cbegin(); part != first.cend(); ++part)
        EXPECT_EQ(RunFiles::read(dest + '/' + QString(part.key()).replace("Data.", "Data1.")), part.value())
            << part.key().toStdString() << " of the kept set was changed";
    EXPECT_TRUE(spannedSetTests(parts("Data1"), child.folder("kept")));
    EXPECT_TRUE(spannedSetTests(parts("Data"), child.folder("new")));
}

INSTANTIATE_TEST_SUITE_P(Extensions, ChildFixedSpan,
                         ::testing::Values(FixedSpanNames{"Zip", "zip", "z02", "z03"},
                                           FixedSpanNames{"Exe", "exe", "e02", "e03"}),
                         [](const ::testing::TestParamInfo<FixedSpanNames> &info) { return std::string(info.param.name); });

// A run spanning disks exchanged in one drive (Always span), killed while it asks for disk
// 2, with another backup's disk in the drive: that disk holds a Data1.zip of its own, the
// name the run kept its previous archive under on disk 1. The next start leaves that disk
// byte for byte as it was, names what the run left on disk 1 (its first part) and never
// says the archive is as it was before the run; the record holds the part left, by what it
// holds, as the configuration's own.
TEST_F(ChildRunTest, KilledAtTheSecondDiskTheNextStartLeavesAnotherBackupsDiskAlone)
{
    ChildDisk::Tmpfs first(child.folder("disk1"), "4m");
    ChildDisk::Tmpfs other(child.folder("other"), "4m");
    if (!first.mounted || !other.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    ASSERT_TRUE(drive.insert(first.path));
    const QString source = child.folder("source");
    ASSERT_NO_FATAL_FAILURE(runFirstSmallSpan(child, source, drive.path));
    const QByteArray previous = RunFiles::read(first.path + "/Data.zip");
    const QString previousSet = ArchiveRecord::identify(first.path + "/Data.zip");
    const QByteArray another = "another backup's archive";
    RunFiles::write(other.path + "/Data1.zip", another);
    child.handOver(other.path + "/Data1.zip");

    // Put into the program started next: the first one had none.
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(startBiggerSpanToDiskTwo(child, hand, source));
    ASSERT_TRUE(drive.insert(other.path));
    child.kill();
    ASSERT_EQ(folderFiles(first.path), QStringList({"Data.zip", "Data1.zip"}));
    ASSERT_EQ(RunFiles::read(first.path + "/Data1.zip"), previous);
    const QString partLeft = ArchiveRecord::identify(first.path + "/Data.zip");

    ASSERT_NO_FATAL_FAILURE(startAfterKilledRun(child, "Span"));
    EXPECT_EQ(folderFiles(other.path), QStringList{"Data1.zip"});
    EXPECT_EQ(RunFiles::read(other.path + "/Data1.zip"), another);
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, QString("Part 1 of the run (%1 bytes) is not on the disk in the drive: it is left on the "
                                    "disk it was written to, under the name %2/Data.zip.")
                                .arg(QFileInfo(first.path + "/Data.zip").size())
                                .arg(drive.path)))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The file " + drive.path + "/Data1.zip is not the previous archive the run kept under "
                                                      "that name (its size and bytes differ): it is left as it is, and the "
                                                      "previous archive keeps that name on its own disk."))
        << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "is as it was before the run")) << log.join('\n').toStdString();
    // The previous set, on disk 1, stays the configuration's; the part left is the unfinished
    // run's, with the previous archive it kept as the copy there.
    EXPECT_EQ(ArchiveRecord::sets(child.configuration("Span"), drive.path + "/Data.zip"),
              (QList<ArchiveRecord::SpannedSet>{{previousSet, {{1, previousSet}}}}));
    EXPECT_EQ(ArchiveRecord::unfinishedParts(child.configuration("Span"), drive.path + "/Data.zip"),
              (QList<ArchiveRecord::SpannedSet>{{{}, {{1, partLeft}}, false, true, previousSet}}));
    // Disk 1, back in the drive, holds the run's part and the previous archive as the run left them.
    ASSERT_TRUE(drive.insert(first.path));
    EXPECT_EQ(RunFiles::read(drive.path + "/Data1.zip"), previous);
    EXPECT_EQ(ArchiveRecord::identify(drive.path + "/Data.zip"), partLeft);
}

// The question a manual run asks before it first removes files of the previous set for room.
const QString PreviousSetRoomQuestion = QStringLiteral("To make room, the run would remove from it");

// Starts the program as a user does, the hand put into it, and runs the configuration from
// the Backup menu (Alt+B, R, Return): a manual run, which asks what a scheduled one
// decides alone. Its status reads as never run until the run's end.
void runByHand(ChildProgram &child, ChildHand &hand, const QString &name)
{
    child.makeDue(name);
    child.byHandOnly(name);
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow(name); }, ChildProgram::GuardMilliseconds))
        << "no row shows " << name.toStdString();
    ASSERT_TRUE(hand.press("Alt+B"));
    // Run and Reset Status share their letter: R picks Run, Return takes it.
    ASSERT_TRUE(hand.press("R"));
    ASSERT_TRUE(hand.press("Return"));
}

// The scheduled configuration "Span" (Always span, stored, the existing-file action given)
// of a source that takes two disks of 512 KiB in the drive: disk 1's part fills it, disk 2's
// leaves too little room beside it for another part.
void writeTwoDiskSpan(ChildProgram &child, const QString &source, const QString &drive, int ifExist)
{
    RunFiles::write(source + "/big.bin", RunFiles::noise(860 << 10));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive, "Data.zip", ifExist, 0,
                         AlwaysSpanStored);
}

// Two disks of 512 KiB exchanged in one drive, and "Span" (Overwrite) of a source that
// takes both.
struct TwoFullSpanDisks
{
    explicit TwoFullSpanDisks(ChildProgram &child)
        : first(child.folder("disk1"), "512k")
        , second(child.folder("disk2"), "512k")
        , drive(child.folder("usb"))
        , source(child.folder("source"))
    {
        writeTwoDiskSpan(child, source, drive.path, 1);
    }

    ChildDisk::Tmpfs first;
    ChildDisk::Tmpfs second;
    ChildDisk::Drive drive;
    const QString source;
};

// Four disks of 512 KiB exchanged in one drive, and "Span" (Create New File) of a source
// that takes two of them; the other two are fresh.
struct FourSpanDisks
{
    explicit FourSpanDisks(ChildProgram &child)
        : first(child.folder("disk1"), "512k")
        , second(child.folder("disk2"), "512k")
        , fresh(child.folder("disk3"), "512k")
        , another(child.folder("disk4"), "512k")
        , drive(child.folder("usb"))
        , source(child.folder("source"))
    {
        writeTwoDiskSpan(child, source, drive.path, 0);
    }

    bool mounted() const { return first.mounted && second.mounted && fresh.mounted && another.mounted; }

    ChildDisk::Tmpfs first;
    ChildDisk::Tmpfs second;
    ChildDisk::Tmpfs fresh;
    ChildDisk::Tmpfs another;
    ChildDisk::Drive drive;
    const QString source;
};

// A set spanned over two disks exchanged in one drive (Always span, Overwrite), run again
// by hand onto the same disks, neither of which holds both sets' parts. Disk 1's old part,
// which the run sets aside, and disk 2's old part are the record's own: the run asks before
// the first goes (disk 1 still holds it then), and once answered Yes each goes when its
// room is needed, and the log says so. The run then asks only for disk 2, never for room,
// calls nothing on its disks another's, and ends well; both disks hold the new set whole,
// and the record holds its two parts.
TEST_F(ChildRunTest, ASetRunAgainOntoItsOwnFullDisksTakesThePreviousPartsRoom)
{
    TwoFullSpanDisks disks(child);
    if (!disks.first.mounted || !disks.second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    auto &[first, second, drive, source] = disks;
    const QString configuration = child.configuration("Span");
    QStringList previous;
    for (int generation = 1; generation <= 2; ++generation) {
        SCOPED_TRACE(generation);
        if (generation == 2) {
            RunFiles::write(source + "/second.txt", "the second generation");
            child.handOver(source);
            child.makeDue("Span");
            previous = {ArchiveRecord::identify(first.path + "/Data.zip"), ArchiveRecord::identify(second.path + "/Data.z02")};
        }
        ASSERT_TRUE(drive.insert(first.path));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (generation == 1) {
            ASSERT_TRUE(child.start());
            ASSERT_TRUE(hand.reached());
        } else {
            ASSERT_NO_FATAL_FAILURE(runByHand(child, hand, "Span"));
            ASSERT_TRUE(hand.waitForText(PreviousSetRoomQuestion, ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            // Asked before anything went: disk 1 holds the previous part, set aside, as it was.
            EXPECT_EQ(folderFiles(first.path), QStringList{"Data1.zip"});
            EXPECT_EQ(ArchiveRecord::identify(first.path + "/Data1.zip"), previous.first());
            ASSERT_TRUE(hand.clickButton("Yes"));
        }
        ASSERT_TRUE(hand.waitForText("Please insert disk #", ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        QString shown;
        for (const QJsonValue &window : hand.windows())
            shown += window["text"].toString() + '\n';
        EXPECT_TRUE(shown.contains("Please insert disk #2")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("full")) << shown.toStdString();
        ASSERT_TRUE(drive.insert(second.path));
        ASSERT_TRUE(hand.press("Return"));
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(folderFiles(first.path), QStringList{"Data.zip"});
        EXPECT_EQ(folderFiles(second.path), QStringList{"Data.z02"});
    }
    const QStringList log = child.applicationLog();
    EXPECT_FALSE(logHas(log, "did not write")) << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous archive of this backup, kept on this disk as " + drive.path +
                                "/Data1.zip, was removed to make room for the new set, which replaces it."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Part 2 of this backup's previous set, " + drive.path +
                                "/Data.z02 on this disk, was removed to make room for the new set, which replaces it."))
        << log.join('\n').toStdString();
    const QMap<int, QString> parts{{1, ArchiveRecord::identify(first.path + "/Data.zip")},
                                   {2, ArchiveRecord::identify(second.path + "/Data.z02")}};
    // The previous set, its parts removed, is forgotten.
    EXPECT_EQ(ArchiveRecord::sets(configuration, drive.path + "/Data.zip"),
              (QList<ArchiveRecord::SpannedSet>{{parts.last(), parts}}));
    EXPECT_NE(parts.values(), previous);
    // The new set whole: its parts together make the archive.
    const QString set = child.folder("set");
    ASSERT_TRUE(QFile::copy(first.path + "/Data.zip", set + "/Data.z01"));
    ASSERT_TRUE(QFile::copy(second.path + "/Data.z02", set + "/Data.zip"));
    EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "7z l \"$1\" | grep -q second.txt", "sh", set + "/Data.zip"}), 0);
}

// The set of the test above run again by hand (Overwrite), the removal for room agreed to,
// cancelled at the request for disk 2 once it has taken the room of the previous set's part
// on disk 1. Nothing left is whole, and the run says so plainly: it never says the previous
// archive waits on a disk of its own, and the record no longer holds the part removed.
TEST_F(ChildRunTest, ARunCancelledAfterTakingThePreviousPartsRoomSaysNeitherSetIsWhole)
{
    TwoFullSpanDisks disks(child);
    if (!disks.first.mounted || !disks.second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    auto &[first, second, drive, source] = disks;
    const QString configuration = child.configuration("Span");
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "run again" : "first run");
        if (again) {
            RunFiles::write(source + "/second.txt", "the second generation");
            child.handOver(source);
            child.makeDue("Span");
        }
        ASSERT_TRUE(drive.insert(first.path));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (again) {
            ASSERT_NO_FATAL_FAILURE(runByHand(child, hand, "Span"));
            ASSERT_TRUE(hand.waitForText(PreviousSetRoomQuestion, ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            ASSERT_TRUE(hand.clickButton("Yes"));
            ASSERT_TRUE(hand.waitForText("Please insert disk #2", ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            ASSERT_TRUE(hand.clickButton("Cancel"));
        } else {
            ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &drive, second.path));
        }
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    }
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous archive of this backup, kept on this disk as " + drive.path +
                                "/Data1.zip, was removed to make room for the new set, which replaces it."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Neither this backup's previous set nor the new one is whole: to make room on its disks "
                            "the run removed files of the previous set, and it did not finish the new one. Run the "
                            "backup again."))
        << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "keeps that name on its own disk")) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "The previous backup is kept")) << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(first.path), QStringList{});
    const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(configuration, drive.path + "/Data.zip");
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.first().parts.keys(), QList<int>{2});
}

// A set spanned over two disks of 1 MiB exchanged in one drive (Always span, Overwrite),
// replaced by one that fits on disk 1: disk 2, out of the drive, keeps the old set's part
// 2. The run says it waits there, and the record no longer counts that set as a backup but
// as one to delete. The third run, small, onto disk 2 (with room beside that part) deletes
// it by its bytes, and says the set it replaced (on disk 1, now out) waits in its turn;
// the record holds no more of the first.
TEST_F(ChildRunTest, OverwriteLeavesTheOldSetsPartsOnOtherDisksToGoWhenTheirDiskIsBack)
{
    ChildDisk::Tmpfs first(child.folder("disk1"), "1m");
    ChildDisk::Tmpfs second(child.folder("disk2"), "1m");
    if (!first.mounted || !second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(1300 << 10));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 1, 0,
                         AlwaysSpanStored);
    const QString configuration = child.configuration("Span");
    const QString archive = drive.path + "/Data.zip";
    const auto waitingText = [&archive](int part, qint64 size) {
        return QString("The old archive %1 was replaced, but its part %2 (%3 bytes) is not under the archive's names "
                       "on the disk in the drive: it will be deleted when it is found there.")
            .arg(archive)
            .arg(part)
            .arg(size);
    };
    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(runOverTwoDisks(child, hand, drive, first.path, second.path));
    }
    const QString oldPart = ArchiveRecord::identify(drive.path + "/Data.z02");
    const qint64 oldPartSize = QFileInfo(drive.path + "/Data.z02").size();
    // Smaller sources, each set on one disk.
    QString setOnFirst;
    const struct
    {
        const ChildDisk::Tmpfs &disk;
        int size;
    } runs[] = {{first, 300 << 10}, {second, 40 << 10}};
    for (const auto &run : runs) {
        const bool third = &run.disk == &second;
        SCOPED_TRACE(third ? "third run" : "second run");
        QDir(source).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(source));
        RunFiles::write(source + "/data.bin", RunFiles::noise(run.size));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_TRUE(drive.insert(run.disk.path));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        const QStringList log = child.applicationLog();
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_EQ(folderFiles(drive.path), QStringList{"Data.zip"}) << log.join('\n').toStdString();
        const QString newSet = ArchiveRecord::identify(archive);
        EXPECT_EQ(ChildOutput::linesWith(log, waitingText(2, oldPartSize)), 1) << log.join('\n').toStdString();
        const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(configuration, archive);
        if (!third) {
            setOnFirst = newSet;
            // The old set's part on disk 2 waits, as a set to delete, never as a backup kept.
            EXPECT_EQ(sets, (QList<ArchiveRecord::SpannedSet>{{oldPart, {{2, oldPart}}, true},
                                                               {newSet, {{1, newSet}}}}))
                << RunFiles::read(configuration).toStdString();
        } else {
            EXPECT_TRUE(logHas(log, "Deleted part 2 of the old archive " + archive + ", " + drive.path +
                                        "/Data.z02, which the new archive replaces."))
                << log.join('\n').toStdString();
            EXPECT_EQ(ChildOutput::linesWith(log, waitingText(1, setOnFirst.section(':', 0, 0).toLongLong())), 1)
                << log.join('\n').toStdString();
            EXPECT_EQ(sets, (QList<ArchiveRecord::SpannedSet>{{setOnFirst, {{1, setOnFirst}}, true},
                                                               {newSet, {{1, newSet}}}}))
                << RunFiles::read(configuration).toStdString();
        }
    }
    // Disk 1 still holds the set the third run replaced, byte for byte, until it is back.
    ASSERT_TRUE(drive.insert(first.path));
    EXPECT_EQ(folderFiles(drive.path), QStringList{"Data.zip"});
    EXPECT_EQ(ArchiveRecord::identify(archive), setOnFirst);
}

// A set spanned over two disks (Always span, Create New File), run again with a fresh disk
// 1: disk 2 holds part 2 of the previous set, which Create New File keeps, and has no room
// beside it. The request for another disk says so, naming the part; with a third disk the
// run ends well, and disk 2 still holds the previous set's part byte for byte.
TEST_F(ChildRunTest, AFullDiskUnderCreateNewFileNamesThePreviousPartItKeeps)
{
    FourSpanDisks disks(child);
    if (!disks.mounted())
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    auto &[first, second, fresh, another, drive, source] = disks;
    QByteArray previousPart;
    for (const QString &disk1 : {first.path, fresh.path}) {
        const bool again = disk1 == fresh.path;
        SCOPED_TRACE(again ? "run again" : "first run");
        if (again) {
            RunFiles::write(source + "/second.txt", "the second generation");
            child.handOver(source);
            child.makeDue("Span");
            previousPart = RunFiles::read(second.path + "/Data.z02");
        }
        ASSERT_TRUE(drive.insert(disk1));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &drive, second.path));
        if (again) {
            const QString full = "This disk is full. Its room is taken by part 2 of this backup's previous set "
                                 "(Data.z02), which Create New File keeps: insert a disk with more room, or Cancel to "
                                 "keep the previous backup as it was.";
            ASSERT_NO_FATAL_FAILURE(answerDiskRequest(child, hand, drive, full, another.path));
        }
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    }
    EXPECT_EQ(folderFiles(second.path), QStringList{"Data.z02"});
    EXPECT_EQ(RunFiles::read(second.path + "/Data.z02"), previousPart);
    EXPECT_EQ(folderFiles(another.path), QStringList{"Data.z02"});
    const QString set = child.folder("set");
    ASSERT_TRUE(QFile::copy(fresh.path + "/Data.zip", set + "/Data.z01"));
    ASSERT_TRUE(QFile::copy(another.path + "/Data.z02", set + "/Data.zip"));
    EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
}

// A set spanned over two full disks (Create New File), run again with its disk 1 in the
// drive: the run sets the previous part aside there, finds no room and asks for a disk with
// more room. Before it asks, the previous part has its own name back, so that the disk
// taken out holds the previous set as it was found; a fresh disk takes the new part 1. Both
// sets are whole afterwards, each on its own disks.
TEST_F(ChildRunTest, ADiskTakenOutAtTheRoomRequestKeepsThePreviousSetUnderItsName)
{
    FourSpanDisks disks(child);
    if (!disks.mounted())
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    auto &[first, second, fresh, another, drive, source] = disks;
    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(runOverTwoDisks(child, hand, drive, first.path, second.path));
    }
    const QByteArray previousPart = RunFiles::read(first.path + "/Data.zip");
    RunFiles::write(source + "/second.txt", "the second generation");
    child.handOver(source);
    child.makeDue("Span");
    ASSERT_TRUE(drive.insert(first.path));
    ChildHand hand(child);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("insert a disk with more room", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    // The disk may be taken out now: it holds what it held before the run.
    EXPECT_EQ(folderFiles(first.path), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(first.path + "/Data.zip"), previousPart);
    ASSERT_TRUE(drive.insert(fresh.path));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_NO_FATAL_FAILURE(answerDiskRequest(child, hand, drive, "Please insert disk #2", another.path));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(folderFiles(first.path), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(first.path + "/Data.zip"), previousPart);
    // Each set whole from its own disks.
    for (const auto &[disk1, disk2] : {std::pair{first.path, second.path}, std::pair{fresh.path, another.path}}) {
        SCOPED_TRACE(disk1.toStdString());
        const QString set = child.folder("set-" + QFileInfo(disk1).fileName());
        ASSERT_TRUE(QFile::copy(disk1 + "/Data.zip", set + "/Data.z01"));
        ASSERT_TRUE(QFile::copy(disk2 + "/Data.z02", set + "/Data.zip"));
        EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
    }
}

// Cancel at "insert disk #2" with disk 1 still in the drive: the run's part 1 goes from it
// and the previous backup has its name back there. The results say the previous backup is
// whole on that disk, and call nothing on it a part of the failed backup.
TEST_F(ChildRunTest, CancelAtDiskTwoWithDiskOneInTheDriveNamesThePreviousBackupWhole)
{
    ChildDisk::Tmpfs first(child.folder("disk1"), "4m");
    if (!first.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    ASSERT_TRUE(drive.insert(first.path));
    const QString source = child.folder("source");
    ASSERT_NO_FATAL_FAILURE(runFirstSmallSpan(child, source, drive.path));
    const QByteArray previous = RunFiles::read(first.path + "/Data.zip");

    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(startBiggerSpanToDiskTwo(child, hand, source));
    ASSERT_TRUE(hand.clickButton("Cancel"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous backup is whole on the disk in the drive, under its own name Data.zip."))
        << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "incomplete set")) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "Data1.zip")) << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(first.path), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(first.path + "/Data.zip"), previous);
}

// Keep last 1 over a spanned archive (Always span, Create New File) whose sets lie on two
// disks taken in turn: disk A holds the first set, disk B the others, and another backup's
// Data1.zip is put on A while it is out. The third run finds the first set past Keep last
// on a disk not in the drive and says so, once: the fourth, with A still out, deletes the
// second set from B and says nothing more of the first. The fifth, with A back, deletes the
// first set by its bytes, under the name it has there, and leaves the other backup's file
// as it was.
TEST_F(ChildRunTest, KeepLastCountsTheSetsOfASpannedArchiveOnDisksNotInTheDrive)
{
    ChildDisk::Tmpfs diskA(child.folder("diskA"), "4m");
    ChildDisk::Tmpfs diskB(child.folder("diskB"), "4m");
    if (!diskA.mounted || !diskB.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 1,
                         AlwaysSpanStored);
    const QByteArray another = "another backup's archive";
    QString firstSet;
    qint64 firstSize = 0;
    const QString archive = drive.path + "/Data.zip";
    const auto waitingText = [&archive](qint64 size) {
        return QString("An old copy of %1 is past Keep last, but its part 1 (%2 bytes) is not under the archive's names "
                       "on the disk in the drive: it will be deleted when it is found there.")
            .arg(archive)
            .arg(size);
    };
    const QString disks[] = {diskA.path, diskB.path, diskB.path, diskB.path, diskA.path};
    for (int generation = 1; generation <= 5; ++generation) {
        SCOPED_TRACE(generation);
        RunFiles::write(source + QString("/generation%1.txt").arg(generation), QByteArray::number(generation));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_TRUE(drive.insert(disks[generation - 1]));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Span"));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        const QStringList log = child.applicationLog();
        if (generation == 1) {
            firstSet = ArchiveRecord::identify(archive);
            firstSize = QFileInfo(archive).size();
            drive.eject();
            RunFiles::write(diskA.path + "/Data1.zip", another);
            child.handOver(diskA.path + "/Data1.zip");
        }
        if (generation == 3 || generation == 4) {
            EXPECT_EQ(ChildOutput::linesWith(log, waitingText(firstSize)), 1) << log.join('\n').toStdString();
            EXPECT_EQ(folderFiles(diskA.path), QStringList({"Data.zip", "Data1.zip"}));
            EXPECT_EQ(ArchiveRecord::identify(diskA.path + "/Data.zip"), firstSet);
        }
        if (generation == 4) {
            // The second set, in the drive, goes at once: disk B holds the third and fourth.
            EXPECT_TRUE(logHas(log, "Deleted part 1 of an old copy of " + archive + ", " + drive.path +
                                        "/Data1.zip, to keep only the newest copies."))
                << log.join('\n').toStdString();
            EXPECT_EQ(folderFiles(diskB.path), QStringList({"Data.zip", "Data2.zip"}));
        }
    }
    const QStringList log = child.applicationLog();
    // The first set goes from disk A by its bytes once the disk is given to the run, under the
    // name it has there, before anything is set aside.
    EXPECT_TRUE(logHas(log, "Deleted part 1 of an old copy of " + archive + ", " + drive.path +
                                "/Data.zip, to keep only the newest copies."))
        << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, waitingText(firstSize)), 1) << log.join('\n').toStdString();
    drive.eject();
    EXPECT_EQ(folderFiles(diskA.path), QStringList({"Data.zip", "Data1.zip"}));
    EXPECT_EQ(RunFiles::read(diskA.path + "/Data1.zip"), another);
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "unzip -Z1 \"$1\" | grep -q generation5.txt", "sh", diskA.path + "/Data.zip"}), 0);
    // The third set, now past Keep last, waits on disk B, which is out.
    EXPECT_EQ(folderFiles(diskB.path), QStringList({"Data.zip", "Data2.zip"}));
    const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(child.configuration("Span"), archive);
    ASSERT_EQ(sets.size(), 3) << RunFiles::read(child.configuration("Span")).toStdString();
    EXPECT_TRUE(sets[0].pastKeep);
    EXPECT_EQ(sets[0].parts.value(1), ArchiveRecord::identify(diskB.path + "/Data2.zip"));
    EXPECT_EQ(sets[1].parts.value(1), ArchiveRecord::identify(diskB.path + "/Data.zip"));
    EXPECT_EQ(sets[2].parts.value(1), ArchiveRecord::identify(diskA.path + "/Data.zip"));
}

// What the user did, on the disk in the drive, to the first set of a spanned archive kept
// as the copy Data1.zip: renamed it (to `renamedTo`), or changed it; and whether Keep last
// deletes it then.
struct MovedPart
{
    const char *name;
    const char *renamedTo;
    bool changed;
    bool deleted;
};

class ChildMovedPart : public ChildRunTest, public ::testing::WithParamInterface<MovedPart>
{
};

// Keep last 1 over a spanned archive (Always span, Create New File) whose sets all lie on
// the disk in the drive. After the second run the user renames or changes the first set's
// part; the third run finds that set past Keep last. Under any name of the archive's
// family it is deleted by its bytes; under another name, or changed, it stays byte for
// byte, and the log says once that it is not under the archive's names.
TEST_P(ChildMovedPart, APartPastKeepLastIsDeletedOnlyWhileItIsTheRecordsOwn)
{
    const MovedPart &moved = GetParam();
    ChildDisk::Tmpfs disk(child.folder("disk"), "4m");
    if (!disk.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 1,
                         AlwaysSpanStored);
    ASSERT_TRUE(drive.insert(disk.path));
    const QString archive = drive.path + "/Data.zip";
    const QString part = drive.path + '/' + (moved.renamedTo ? moved.renamedTo : "Data1.zip");
    qint64 firstSize = 0;
    QByteArray bytes;
    for (int generation = 1; generation <= 3; ++generation) {
        SCOPED_TRACE(generation);
        if (generation == 3) {
            if (moved.renamedTo) {
                ASSERT_TRUE(QFile::rename(drive.path + "/Data1.zip", part));
            }
            if (moved.changed) {
                QFile file(part);
                ASSERT_TRUE(file.open(QIODevice::Append));
                ASSERT_EQ(file.write("the user's note"), 15);
            }
            bytes = RunFiles::read(part);
        }
        RunFiles::write(source + QString("/generation%1.txt").arg(generation), QByteArray::number(generation));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Span"));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        if (generation == 1)
            firstSize = QFileInfo(archive).size();
    }
    const QStringList log = child.applicationLog();
    const QString waiting = QString("An old copy of %1 is past Keep last, but its part 1 (%2 bytes) is not under the "
                                    "archive's names on the disk in the drive: it will be deleted when it is found there.")
                                .arg(archive)
                                .arg(firstSize);
    if (moved.deleted) {
        EXPECT_FALSE(QFileInfo::exists(part));
        EXPECT_TRUE(logHas(log, "Deleted part 1 of an old copy of " + archive + ", " + part +
                                    ", to keep only the newest copies."))
            << log.join('\n').toStdString();
    } else {
        EXPECT_EQ(RunFiles::read(part), bytes);
    }
    EXPECT_EQ(ChildOutput::linesWith(log, waiting), moved.deleted ? 0 : 1) << log.join('\n').toStdString();
    // The second and third sets are kept: the archive and its newest copy.
    EXPECT_EQ(folderFiles(drive.path).size(), moved.deleted ? 2 : 3) << folderFiles(drive.path).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(UserActions, ChildMovedPart,
                         ::testing::Values(MovedPart{"RenamedWithinTheFamily", "Data7.zip", false, true},
                                           MovedPart{"RenamedOutsideIt", "Mine.zip", false, false},
                                           MovedPart{"Changed", nullptr, true, false}),
                         [](const ::testing::TestParamInfo<MovedPart> &info) { return std::string(info.param.name); });

// A scheduled run spanning disks mounted one after the other at one mount folder (Always
// span): at "Please insert disk #2" disk 1 leaves the drive and OK is pressed with the folder
// empty. That folder lies on the disk above it, which is no disk of the set: nothing is
// written there, the run names the drive and asks again, and does not end. With a disk in
// the drive it goes on and ends well; the parts of both disks make the whole archive.
TEST_F(ChildRunTest, AnEmptyMountFolderIsNoDiskOfASpannedSet)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString drive = child.folder("usb");
    auto disk = std::make_unique<ChildDisk::Tmpfs>(drive, "4m");
    if (!disk->mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(150000));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive, "Data.zip", 1, 0,
                         AlwaysSpanStoredIn64KiBParts);
    ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand));
    EXPECT_TRUE(hand.waitForText("Drive: " + drive + "    Backup: Span"));
    const QString set = child.folder("set");
    ASSERT_TRUE(QFile::copy(drive + "/Data.zip", set + "/Data.z01"));
    disk.reset();
    ASSERT_EQ(folderFiles(drive), QStringList{});
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("No disk is in the drive " + drive + ": insert disk #2.", ChildProgram::GuardMilliseconds))
        << "the empty folder was taken for a disk: " << folderFiles(drive).join(' ').toStdString();
    EXPECT_EQ(folderFiles(drive), QStringList{}) << "written to the disk below the mount folder";
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), ChildOutput::NeverRun) << "the run ended";
    EXPECT_TRUE(child.running());

    disk = std::make_unique<ChildDisk::Tmpfs>(drive, "4m");
    ASSERT_TRUE(disk->mounted);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("Please insert disk #3", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(folderFiles(drive), QStringList({"Data.z02", "Data.z03"}));
    ASSERT_TRUE(QFile::copy(drive + "/Data.z02", set + "/Data.z02"));
    ASSERT_TRUE(QFile::copy(drive + "/Data.z03", set + "/Data.zip"));
    EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
    disk.reset();
    EXPECT_EQ(folderFiles(drive), QStringList{}) << "written to the disk below the mount folder";
}

// A run whose journal cannot be written (the configuration folder's disk is full) still
// runs, without a journal: it says why, its new split set takes the old one's place
// whole, and it says that its result was not recorded.
TEST_F(ChildRunTest, ARunWhoseJournalCannotBeWrittenRunsWithoutIt)
{
    const QString configurations = QFileInfo(child.configuration("Tight")).absolutePath();
    const ChildDisk::Tmpfs tight(configurations, "64k");
    if (!tight.mounted)
        GTEST_SKIP() << "the configuration folder must be a full file system: the tests must run as root to mount one";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.bin", RunFiles::noise(300 << 10));
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Tight", {source}, dest, "Tight.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Tight"));
    ASSERT_EQ(child.stored("Tight", "Backup", "Status"), "OK");
    const QMap<QString, QByteArray> before = folderContents(dest);

    RunFiles::write(source + "/b.bin", RunFiles::noise(100 << 10));
    child.handOver(source);
    child.makeDue("Tight");
    ChildDisk::fill(configurations);
    ASSERT_TRUE(child.start());
    const QString refused = "The run's journal " + child.configuration("Tight") + ".run cannot be written (" +
                            QString::fromLocal8Bit(strerror(ENOSPC)) + ")";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), refused); }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    const QString notRecorded = "The status of the backup could not be written to " + child.configuration("Tight");
    // The program logs the line, then shows it in the tray, then writes it to its error output.
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), notRecorded); }, ChildProgram::GuardMilliseconds));
    EXPECT_TRUE(ChildProgram::waitFor([&] { return child.errorOutput().contains(notRecorded); }, ChildProgram::GuardMilliseconds))
        << child.errorOutput().toStdString();
    child.stop();
    EXPECT_FALSE(logHas(child.applicationLog(), "Backup Process Failed!")) << child.applicationLog().join('\n').toStdString();
    // The new set, whole, in place of the old one: no piece of either left under a hidden name.
    EXPECT_NE(folderContents(dest), before);
    const QStringList taken = archiveEntries(dest + "/Tight.zip", source);
    EXPECT_TRUE(taken.contains("a.bin") && taken.contains("b.bin")) << taken.join(' ').toStdString();
    EXPECT_TRUE(folderFiles(dest).filter(QRegularExpression("^\\.")).isEmpty()) << folderFiles(dest).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(child.configuration("Tight") + ".run"));
}

} // namespace

namespace {

// Waits for a process to end by itself; its exit code, or -1 when it crashed or was still
// running.
int endOf(QProcess &process, int milliseconds)
{
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Three starts of the program let go at one moment, a backup due as they start: one of
// them stays, the others hand their command lines over and end, and the backup runs once
// (a second instance would write a second archive, or fail the run "in another instance").
TEST_F(ChildRunTest, StartsCloseTogetherLeaveOneInstanceThatRunsTheDueBackupOnce)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString dest = child.folder("dest");
    // A run that finds its archive keeps the old one as a numbered copy.
    child.writeScheduled("Once", {source}, dest, "Once.zip", 0, 0);

    QProcess second;
    QProcess third;
    child.holdStarts();
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.startAnother(second, {"/autostart"}));
    ASSERT_TRUE(child.startAnother(third, {}));
    ASSERT_TRUE(child.letGo({&second, &third})) << "the starts were not held together";

    // Whichever became the instance stays; the two others end once they have handed over.
    QList<QProcess *> ended;
    const bool twoEnded = ChildProgram::waitFor(
        [&] {
            ended.clear();
            for (QProcess *process : {&second, &third}) {
                process->waitForFinished(0);
                if (process->state() == QProcess::NotRunning)
                    ended << process;
            }
            return ended.size() + (child.running() ? 0 : 1) >= 2;
        },
        ChildProgram::GuardMilliseconds);
    ASSERT_TRUE(twoEnded) << "several instances kept running";
    QProcess *stayed = child.running() ? nullptr : (second.state() != QProcess::NotRunning ? &second : &third);
    for (QProcess *process : {&second, &third}) {
        if (process != stayed) {
            EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process->exitCode(), 0);
        }
    }
    EXPECT_TRUE(!stayed || stayed->state() != QProcess::NotRunning) << "no instance is left";

    EXPECT_TRUE(ChildProgram::waitFor([&] { return child.stored("Once", "Backup", "Status") == "OK"; }, ChildProgram::GuardMilliseconds));
    // Long enough for a second instance's run to show.
    QThread::msleep(2000);
    if (stayed) {
        stayed->terminate();
        if (!stayed->waitForFinished(ChildProgram::GraceMilliseconds))
            stayed->kill();
        stayed->waitForFinished();
    }
    child.stop();
    EXPECT_EQ(folderFiles(dest), QStringList{"Once.zip"});
    EXPECT_FALSE(logHas(child.applicationLog(), "another instance")) << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(archiveEntries(dest + "/Once.zip", source).contains("a.txt"));
}

// A start with the desktop session while the program runs hands "/autostart" over: the
// program shows nothing (no window, no tip of the day, which would hold every due run)
// and the backup that falls due afterwards runs on time.
TEST_F(ChildRunTest, AnAutostartHandedOverShowsNothingAndHoldsNoRun)
{
    // The run must fall due after the hand-over has ended. On a busy machine both starts can
    // take longer than the margin: that try proves nothing, and the test tries again in a world
    // of its own with a margin four times as long.
    std::unique_ptr<ChildProgram> later;
    for (int margin = 15;; margin *= 4) {
        ASSERT_LE(margin, 240) << "the hand-over never ended before the run was due";
        later = std::make_unique<ChildProgram>();
        const QString source = later->folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        later->handOver(source);
        const QString dest = later->folder("dest");
        later->writeScheduled("Later", {source}, dest, "Later.zip", 1, 0);
        const QDateTime due = QDateTime::currentDateTime().addSecs(margin);
        Profile::writeString(later->configuration("Later"), "When", "AlwaysAt", due.toString("HH:mm:ss"));
        later->handOver(later->configuration("Later"));
        later->setOption("Options/Show Tips at Startup", "1");

        ASSERT_TRUE(later->start());
        // The first start is the instance once it listens.
        const QString socket = later->folder("runtime") + "/PendrelApplication_APPLICATION";
        ASSERT_TRUE(ChildProgram::waitFor([&] { return QFileInfo::exists(socket); }, ChildProgram::GuardMilliseconds));
        QProcess second;
        ASSERT_TRUE(later->startAnother(second, {"/autostart"}));
        EXPECT_EQ(endOf(second, ChildProgram::GuardMilliseconds), 0);
        if (QDateTime::currentDateTime() >= due) {
            later->stop();
            continue;
        }
        EXPECT_TRUE(ChildProgram::waitFor([&] { return later->stored("Later", "Backup", "Status") == "OK"; },
                                          ChildProgram::GuardMilliseconds))
            << "the due run was held: " << later->stored("Later", "Backup", "Status").toStdString() << "\n"
            << later->applicationLog().join('\n').toStdString();
        EXPECT_TRUE(later->running());
        later->stop();
        EXPECT_EQ(folderFiles(dest), QStringList{"Later.zip"});
        return;
    }
}

// A spanned run (Always span, Create New File) killed at "insert disk #2" with another
// backup's disk in the drive, which holds a Data.zip of its own. The next start names the
// run's part 1, left on disk 1, and the record keeps it as the unfinished run's. With disk 1
// back, the next run deletes that part by its bytes and says so, and the previous backup
// has its own name again before the run keeps it as its copy: disk 1 holds the new backup
// and the previous one, whole, and nothing of the dead run; the other disk is as it was.
TEST_F(ChildRunTest, AKilledSpannedRunsPartIsNamedAndGoesWhenItsDiskIsBack)
{
    ChildDisk::Tmpfs first(child.folder("disk1"), "4m");
    ChildDisk::Tmpfs other(child.folder("other"), "4m");
    if (!first.mounted || !other.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    ASSERT_TRUE(drive.insert(first.path));
    const QString source = child.folder("source");
    RunFiles::write(source + "/first.txt", "the first generation");
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 0,
                         AlwaysSpanStoredIn64KiBParts);
    const QString configuration = child.configuration("Span");
    const QString archive = drive.path + "/Data.zip";
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Span"));
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK");
    const QByteArray previous = RunFiles::read(first.path + "/Data.zip");
    const QByteArray another = "another backup's archive";
    RunFiles::write(other.path + "/Data.zip", another);
    child.handOver(other.path + "/Data.zip");

    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        RunFiles::write(source + "/big.bin", RunFiles::noise(150000));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand));
        ASSERT_TRUE(drive.insert(other.path));
        child.kill();
    }
    ASSERT_EQ(folderFiles(first.path), QStringList({"Data.zip", "Data1.zip"}));
    const QString partLeft = ArchiveRecord::identify(first.path + "/Data.zip");
    const qint64 partSize = QFileInfo(first.path + "/Data.zip").size();

    // The next start, by hand only, with the other disk still in the drive; its list shows
    // the run as one that did not finish.
    {
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(startAfterKilledRun(child, "Span", &hand));
    }
    QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, QString("Part 1 of the run (%1 bytes) is not on the disk in the drive: it is left on the "
                                    "disk it was written to, under the name %2.")
                                .arg(partSize)
                                .arg(archive)))
        << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(other.path), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(other.path + "/Data.zip"), another);
    EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, archive),
              (QList<ArchiveRecord::SpannedSet>{{{}, {{1, partLeft}}, false, true, ArchiveRecord::identify(first.path + "/Data1.zip")}}))
        << RunFiles::read(configuration).toStdString();

    // Disk 1 back, a small backup that fits on it.
    ASSERT_TRUE(QFile::remove(source + "/big.bin"));
    RunFiles::write(source + "/second.txt", "the second generation");
    child.handOver(source);
    Profile::writeString(configuration, "When", "OptManual", "False");
    Profile::writeString(configuration, "When", "OptAlways", "True");
    child.setOption("RequiredDelay", "0");
    child.makeDue("Span");
    ASSERT_TRUE(drive.insert(first.path));
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    log = child.applicationLog();
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, "Part 1 of a run of this backup that did not finish, " + archive +
                                              " on this disk, was deleted."),
              1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous archive, which a run of this backup that did not finish kept as " +
                                drive.path + "/Data1.zip, has its own name again, " + archive + "."))
        << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "previous set")) << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(first.path), QStringList({"Data.zip", "Data1.zip"})) << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(first.path + "/Data1.zip"), previous);
    EXPECT_EQ(RunFiles::tool("7z", {"t", first.path + "/Data1.zip"}), 0);
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "7z l \"$1\" | grep -q second.txt", "sh", first.path + "/Data.zip"}), 0);
    EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, archive), QList<ArchiveRecord::SpannedSet>{});
    EXPECT_EQ(folderFiles(other.path), QStringList{"Data.zip"});
}

// Keep last 1 over a spanned archive (Always span, Create New File) whose sets each take two
// full disks, two sets of disks used in turn: A for the first and third runs, B for the
// second and fourth. The third run, with A's disk 1 in the drive, finds there the first
// set, which the new set puts past Keep last (the second, the previous backup, is on B): it
// deletes that set's part 1 by its bytes instead of keeping it as the previous backup, and
// writes its own part 1 there without asking for room; at "insert disk #2" A's disk 2 is
// taken once the old part 2 on it is deleted. The fourth does the same on B. The record
// then holds the two newest sets and nothing to wait for. A file no backup recorded under
// the archive's names, and one beside them, stay.
TEST_F(ChildRunTest, KeepLastOneFreesTheOlderSetsDisksWhenTheyAreFound)
{
    ChildDisk::Tmpfs a1(child.folder("diskA1"), "1m");
    ChildDisk::Tmpfs a2(child.folder("diskA2"), "1m");
    ChildDisk::Tmpfs b1(child.folder("diskB1"), "1m");
    ChildDisk::Tmpfs b2(child.folder("diskB2"), "1m");
    if (!a1.mounted || !a2.mounted || !b1.mounted || !b2.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(1300 << 10));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 1,
                         AlwaysSpanStored);
    const QString configuration = child.configuration("Span");
    const QString archive = drive.path + "/Data.zip";
    // Nobody's files: one under the archive's names, one beside them.
    const QByteArray unknown = "no backup wrote this";
    RunFiles::write(a2.path + "/Data7.zip", unknown);
    RunFiles::write(a1.path + "/notes.txt", unknown);
    child.handOver(a2.path + "/Data7.zip");
    child.handOver(a1.path + "/notes.txt");
    const std::pair<const ChildDisk::Tmpfs *, const ChildDisk::Tmpfs *> disks[] = {{&a1, &a2}, {&b1, &b2}};
    QStringList sets;
    for (int generation = 1; generation <= 4; ++generation) {
        SCOPED_TRACE(generation);
        const auto [disk1, disk2] = disks[(generation - 1) % 2];
        const QMap<QString, QByteArray> before{{"1", RunFiles::read(disk1->path + "/Data.zip")},
                                               {"2", RunFiles::read(disk2->path + "/Data.z02")}};
        RunFiles::write(source + QString("/generation%1.txt").arg(generation), QByteArray::number(generation));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_TRUE(drive.insert(disk1->path));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached());
        // The first request is for disk 2, with nothing refused: disk 1 took part 1.
        ASSERT_TRUE(hand.waitForText("Please insert disk #", ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        QStringList shown;
        for (const QJsonValue &window : hand.windows())
            shown << window["text"].toString();
        ASSERT_EQ(shown.filter("Please insert disk #2").size(), 1) << shown.join('\n').toStdString();
        EXPECT_EQ(shown.filter("full").size(), 0) << shown.join('\n').toStdString();
        ASSERT_TRUE(drive.insert(disk2->path));
        ASSERT_TRUE(hand.press("Return"));
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        const QStringList log = child.applicationLog();
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        sets << ArchiveRecord::identify(disk2->path + "/Data.z02");
        EXPECT_EQ(folderFiles(disk1->path), disk1 == &a1 ? QStringList({"Data.zip", "notes.txt"}) : QStringList{"Data.zip"});
        EXPECT_EQ(folderFiles(disk2->path), disk2 == &a2 ? QStringList({"Data.z02", "Data7.zip"}) : QStringList{"Data.z02"});
        if (generation >= 3) {
            // The set of two runs before, past Keep last, was on these disks: it went part by part.
            for (const int part : {1, 2}) {
                const QString name = part == 1 ? archive : drive.path + "/Data.z02";
                EXPECT_EQ(ChildOutput::linesWith(log, "Deleted part " + QString::number(part) + " of an old copy of " +
                                                          archive + ", " + name + ", to keep only the newest copies."),
                          generation - 2)
                    << log.join('\n').toStdString();
            }
            EXPECT_NE(RunFiles::read(disk1->path + "/Data.zip"), before.value("1"));
            EXPECT_NE(RunFiles::read(disk2->path + "/Data.z02"), before.value("2"));
        }
        EXPECT_FALSE(logHas(log, "more room")) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "Data1.zip")) << log.join('\n').toStdString();
        // The record holds the new set and the one Keep last keeps, whole; nothing waits.
        const auto found = ArchiveRecord::sets(configuration, archive);
        ASSERT_EQ(found.size(), std::min(generation, 2)) << RunFiles::read(configuration).toStdString();
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_FALSE(found[i].pastKeep);
            EXPECT_EQ(found[i].identity, sets[generation - found.size() + i]);
            EXPECT_EQ(found[i].parts.keys(), QList<int>({1, 2}));
        }
        EXPECT_FALSE(logHas(log, "when it is found")) << log.join('\n').toStdString();
    }
    drive.eject();
    EXPECT_EQ(RunFiles::read(a2.path + "/Data7.zip"), unknown);
    EXPECT_EQ(RunFiles::read(a1.path + "/notes.txt"), unknown);
    // The third set waits on A, whole, for the next run there; the fourth is whole on B.
    for (const auto &[disk1, disk2] : disks) {
        SCOPED_TRACE(disk1->path.toStdString());
        const QString set = child.folder("set-" + QFileInfo(disk1->path).fileName());
        ASSERT_TRUE(QFile::copy(disk1->path + "/Data.zip", set + "/Data.z01"));
        ASSERT_TRUE(QFile::copy(disk2->path + "/Data.z02", set + "/Data.zip"));
        EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
    }
}

// Create New File keeping every set (Keep last 0) of a spanned archive, two sets of disks
// used in turn, with room on each. The third run, on A's disks again, keeps the first set
// there: part 1 set aside on disk 1 as a copy, and at "insert disk #2" A's disk 2 is
// refused, its part 2 named as an older set of this backup, which the run keeps (not
// another's file, not the previous backup). With a fresh disk 2 the run ends well, and the
// first set's part 2 is as it was.
TEST_F(ChildRunTest, AnOlderSetOnADiskIsCalledWhatItIs)
{
    ChildDisk::Tmpfs a1(child.folder("diskA1"), "4m");
    ChildDisk::Tmpfs a2(child.folder("diskA2"), "4m");
    ChildDisk::Tmpfs b1(child.folder("diskB1"), "4m");
    ChildDisk::Tmpfs b2(child.folder("diskB2"), "4m");
    ChildDisk::Tmpfs c2(child.folder("diskC2"), "4m");
    if (!a1.mounted || !a2.mounted || !b1.mounted || !b2.mounted || !c2.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(100000));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 0,
                         AlwaysSpanStoredIn64KiBParts);
    const std::pair<const ChildDisk::Tmpfs *, const ChildDisk::Tmpfs *> disks[] = {{&a1, &a2}, {&b1, &b2}, {&a1, &c2}};
    QByteArray olderPart;
    for (int generation = 1; generation <= 3; ++generation) {
        SCOPED_TRACE(generation);
        const auto [disk1, disk2] = disks[generation - 1];
        RunFiles::write(source + QString("/generation%1.txt").arg(generation), QByteArray::number(generation));
        child.handOver(source);
        child.makeDue("Span");
        ASSERT_TRUE(drive.insert(disk1->path));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (generation < 3) {
            ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &drive, disk2->path));
        } else {
            olderPart = RunFiles::read(a2.path + "/Data.z02");
            ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &drive, a2.path));
            const QString refused = "This disk holds part 2 of an older set of this backup under the name of this "
                                    "part, Data.z02, which this run keeps: insert another disk, or Cancel.";
            ASSERT_TRUE(hand.waitForText(refused, ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            ASSERT_TRUE(drive.insert(c2.path));
            ASSERT_TRUE(hand.press("Return"));
        }
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    }
    // Disk 1 of A holds the first set's part beside the new one's, and the log says where.
    EXPECT_TRUE(logHas(child.applicationLog(), "A file of an older set of this backup keeps the name " + drive.path +
                                                   "/Data1.zip on disk 1, beside part 1 of the new set under " +
                                                   drive.path + "/Data.zip: the viewer and Restore find it there by "
                                                   "its bytes."))
        << child.applicationLog().join('\n').toStdString();
    drive.eject();
    EXPECT_EQ(folderFiles(a1.path), QStringList({"Data.zip", "Data1.zip"}));
    EXPECT_EQ(folderFiles(a2.path), QStringList{"Data.z02"});
    EXPECT_EQ(RunFiles::read(a2.path + "/Data.z02"), olderPart);
    EXPECT_EQ(ArchiveRecord::sets(child.configuration("Span"), drive.path + "/Data.zip").size(), 3);
}

// The previous set of TwoFullSpanDisks on its disks, and what the record holds of it.
struct PreviousSpanSet
{
    PreviousSpanSet(ChildProgram &child, const TwoFullSpanDisks &disks)
        : first(RunFiles::read(disks.first.path + "/Data.zip"))
        , second(RunFiles::read(disks.second.path + "/Data.z02"))
        , recorded(ArchiveRecord::sets(child.configuration("Span"), disks.drive.path + "/Data.zip"))
    {
    }
    // Whether both disks hold it as it was, under its own names, and its parts put together
    // pass a test; what is wrong, else.
    void expectWhole(ChildProgram &child, const TwoFullSpanDisks &disks, const QString &folder) const
    {
        EXPECT_EQ(folderFiles(disks.first.path), QStringList{"Data.zip"});
        EXPECT_EQ(folderFiles(disks.second.path), QStringList{"Data.z02"});
        EXPECT_EQ(RunFiles::read(disks.first.path + "/Data.zip"), first);
        EXPECT_EQ(RunFiles::read(disks.second.path + "/Data.z02"), second);
        EXPECT_EQ(ArchiveRecord::sets(child.configuration("Span"), disks.drive.path + "/Data.zip"), recorded);
        const QString set = child.folder(folder);
        ASSERT_TRUE(QFile::copy(disks.first.path + "/Data.zip", set + "/Data.z01"));
        ASSERT_TRUE(QFile::copy(disks.second.path + "/Data.z02", set + "/Data.zip"));
        EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
    }
    QByteArray first;
    QByteArray second;
    QList<ArchiveRecord::SpannedSet> recorded;
};

// Runs the set of TwoFullSpanDisks the first time (scheduled), disk 2 given at its request.
void firstSpanRun(ChildProgram &child, TwoFullSpanDisks &disks)
{
    ASSERT_TRUE(disks.drive.insert(disks.first.path));
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(startToDiskTwo(child, hand, &disks.drive, disks.second.path));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
}

// The set of TwoFullSpanDisks grown to need three disks, run again by hand (Overwrite) with
// its disk 1 in the drive: before the first file of the previous set goes for room, the run
// asks, while disk 1 still holds the previous part (set aside), and says the new set needs
// more than that room. Stopped there (Cancel; or No, then Cancel at the request for a disk
// with more room), it removes nothing: both disks hold the previous set under its names,
// byte for byte, whole; the record holds it as before. The second way runs after the
// first on the same disks.
TEST_F(ChildRunTest, OverwriteAsksBeforeItFirstRemovesThePreviousSetForRoomAndAStopKeepsItWhole)
{
    TwoFullSpanDisks disks(child);
    if (!disks.first.mounted || !disks.second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ASSERT_NO_FATAL_FAILURE(firstSpanRun(child, disks));
    if (IsSkipped())
        return;
    const PreviousSpanSet previous(child, disks);
    RunFiles::write(disks.source + "/grown.bin", RunFiles::noise(300 << 10));
    child.handOver(disks.source);
    const struct
    {
        const char *name;
        const char *answer;
    } stops[] = {{"Cancel", "Cancel"}, {"No, then Cancel", "No"}};
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.name);
        ASSERT_TRUE(disks.drive.insert(disks.first.path));
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(runByHand(child, hand, "Span"));
        ASSERT_TRUE(hand.waitForText(PreviousSetRoomQuestion, ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        QString shown;
        for (const QJsonValue &window : hand.windows())
            shown += window["text"].toString() + '\n';
        EXPECT_TRUE(shown.contains("no room for part 1 of the new set")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("remove from it the previous backup, which this run set aside on it as Data1.zip."))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QRegularExpression("may need more than the [0-9.]+ KiB this disk then has")))
            << shown.toStdString();
        EXPECT_EQ(folderFiles(disks.first.path), QStringList{"Data1.zip"});
        EXPECT_EQ(RunFiles::read(disks.first.path + "/Data1.zip"), previous.first);
        ASSERT_TRUE(hand.clickButton(stop.answer));
        if (QByteArray(stop.answer) == "No") {
            ASSERT_TRUE(hand.waitForText("insert a disk with more room", ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            ASSERT_TRUE(hand.clickButton("Cancel"));
        }
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "was removed to make room")) << log.join('\n').toStdString();
        // Stopped at the question, no disk was asked for and not given.
        if (QByteArray(stop.answer) == "Cancel") {
            EXPECT_FALSE(logHas(log, "not inserted")) << log.join('\n').toStdString();
        }
        EXPECT_FALSE(logHas(log, "Neither this backup's previous set nor the new one is whole"))
            << log.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(previous.expectWhole(child, disks, QStringLiteral("set-") + stop.answer));
    }
    EXPECT_TRUE(logHas(child.applicationLog(), "The run was stopped before it removed the previous backup's files on "
                                                "the disk in the drive: the previous backup is kept whole."));
}

// The same set run again on schedule (Overwrite), nobody there to answer. Grown past the room
// the previous part leaves on disk 1, it may need another disk: the run asks nothing,
// removes nothing, fails and says why; the previous set stays whole on its disks. Shrunk to
// fit on disk 1 in that room (the whole new archive at most what the sources hold, with room
// for its records), the previous part goes without a question and the run ends well.
TEST_F(ChildRunTest, AScheduledOverwriteTakesThePreviousSetsRoomOnlyWhenTheNewSetFitsThere)
{
    TwoFullSpanDisks disks(child);
    if (!disks.first.mounted || !disks.second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    ASSERT_NO_FATAL_FAILURE(firstSpanRun(child, disks));
    if (IsSkipped())
        return;
    const PreviousSpanSet previous(child, disks);
    // Runs the set on schedule with disk 1 in the drive; what message boxes showed.
    const auto scheduledRun = [&] {
        ChildHand hand(child);
        const auto boxes = [&hand] {
            QString shown;
            for (const QJsonValue &window : hand.windows())
                shown += window["text"].toString();
            return shown;
        };
        child.makeDue("Span");
        EXPECT_TRUE(disks.drive.insert(disks.first.path));
        EXPECT_TRUE(child.start());
        EXPECT_TRUE(hand.reached());
        // A box would wait for nobody.
        EXPECT_TRUE(ChildProgram::waitFor([&] { return child.stored("Span", "Backup", "Status") != ChildOutput::NeverRun ||
                                                       !boxes().isEmpty(); },
                                          ChildProgram::GuardMilliseconds));
        const QString shown = boxes();
        if (!shown.isEmpty())
            child.stop();
        else
            EXPECT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        return shown;
    };

    RunFiles::write(disks.source + "/grown.bin", RunFiles::noise(300 << 10));
    child.handOver(disks.source);
    EXPECT_EQ(scheduledRun(), QString());
    QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    // Nobody was asked for a disk: none is said not to have been given.
    EXPECT_FALSE(logHas(log, "not inserted")) << log.join('\n').toStdString();
    const QRegularExpression kept(
        "The disk in the drive has no room for part 1 of the new set, and the run did not remove from it the previous "
        "backup, which this run set aside on it as Data1\\.zip: the rest of the new set, of up to (\\d+) bytes, is not "
        "known to fit in the (\\d+) bytes their removal would leave, and a scheduled run removes them only when it "
        "needs no other disk\\. The previous backup is kept whole; run the backup by hand, or give it an empty disk\\.");
    const QRegularExpressionMatch said = kept.match(log.join('\n'));
    ASSERT_TRUE(said.hasMatch()) << log.join('\n').toStdString();
    // The bound holds what the sources hold; the room is what the previous part leaves.
    EXPECT_GE(said.captured(1).toLongLong(), (860 + 300) << 10);
    EXPECT_LE(said.captured(2).toLongLong(), 512 << 10);
    EXPECT_FALSE(logHas(log, "was removed to make room")) << log.join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(previous.expectWhole(child, disks, "set-kept"));

    QDir(disks.source).removeRecursively();
    RunFiles::write(disks.source + "/small.bin", RunFiles::noise(200 << 10));
    child.handOver(disks.source);
    EXPECT_EQ(scheduledRun(), QString());
    log = child.applicationLog();
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "The previous archive of this backup, kept on this disk as " + disks.drive.path +
                                "/Data1.zip, was removed to make room for the new set, which replaces it."))
        << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(disks.first.path), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::tool("7z", {"t", disks.first.path + "/Data.zip"}), 0);
}

// A program started beside the one under test, killed as the scope ends.
struct KilledAtScopeEnd
{
    QProcess &program;
    ~KilledAtScopeEnd()
    {
        program.kill();
        program.waitForFinished();
    }
};

// The names the viewer's list shows, sorted.
QStringList listedNames(ChildHand &hand)
{
    QStringList names;
    for (const QStringList &cells : hand.rows("lstMain"))
        names << cells.value(0);
    names.sort();
    return names;
}

// A set spanned over two disks by a scheduled run, opened as a user opens an archive (its
// last part, the program started with the file), that last disk in the drive: the viewer
// asks for disk 1 naming the drive it goes into and the backup, and once disk 1 is in and
// the request answered, lists the set's file.
TEST_F(ChildRunTest, TheViewersDiskRequestNamesTheDriveAndTheBackup)
{
    TwoFullSpanDisks disks(child);
    if (!disks.first.mounted || !disks.second.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    auto &[first, second, drive, source] = disks;
    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(runOverTwoDisks(child, hand, drive, first.path, second.path));
    }
    ASSERT_EQ(folderFiles(second.path), QStringList{"Data.z02"});

    ChildHand hand(child);
    QProcess program;
    ASSERT_TRUE(child.startAnother(program, {drive.path + "/Data.z02"}));
    const KilledAtScopeEnd ended{program};
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(hand.waitForText("Please insert disk #1", ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    QStringList shown;
    for (const QJsonValue &window : hand.windows())
        if (window["text"].toString().startsWith("Please insert disk #1"))
            shown << window["text"].toString().split("\r\n").value(1);
    EXPECT_EQ(shown, QStringList{"Drive: " + drive.path + "    Backup: Data.z02"})
        << QJsonDocument(hand.windows()).toJson().toStdString();
    // Nothing is listed while the set's first disk is missing.
    EXPECT_TRUE(hand.rows("lstMain").isEmpty());

    ASSERT_TRUE(drive.insert(first.path));
    ASSERT_TRUE(hand.clickButton("OK"));
    EXPECT_TRUE(ChildProgram::waitFor([&] { return !listedNames(hand).isEmpty(); }, ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_EQ(listedNames(hand), QStringList{"big.bin"}) << QJsonDocument(hand.windows()).toJson().toStdString();
    // The set read whole, no other disk is asked for.
    EXPECT_FALSE(QJsonDocument(hand.windows()).toJson().contains("Please insert disk"))
        << QJsonDocument(hand.windows()).toJson().toStdString();
}

// The options of a configuration that spans its archive over removable disks, stored:
// every stick holds its part under the archive's own name.
const char RemovableSpanStored[] = "[ZipOptions]\nCompLevel=0\n"
                                   "[SpanningOptions]\nSpanNever=False\nSpanAlways=False\nSpanRemovable=True\n";

// Sticks of 1 MiB exchanged in one drive, by name.
struct Sticks
{
    Sticks(ChildProgram &child, const QStringList &names)
        : drive(child.folder("usb"))
    {
        for (const QString &name : names)
            sticks.emplace(name, std::make_unique<ChildDisk::Stick>(child.folder("stick-" + name), 1 << 20));
    }
    // Why they cannot be had here; empty when every one is mounted.
    QString unusable() const
    {
        for (const auto &[name, stick] : sticks) {
            if (!stick->unusable().isEmpty())
                return stick->unusable();
        }
        return {};
    }
    QString path(const QString &name) const { return sticks.at(name)->path; }
    bool insert(const QString &name) { return drive.insert(path(name)); }
    // The part a stick holds, under the archive's name.
    QByteArray part(const QString &name) const { return RunFiles::read(path(name) + "/Data.zip"); }

    std::map<QString, std::unique_ptr<ChildDisk::Stick>> sticks;
    ChildDisk::Drive drive;
};

// The text of the first visible box that shows a text; empty when none does.
QString shownBox(ChildHand &hand)
{
    for (const QJsonValue &window : hand.windows()) {
        if (!window["text"].toString().isEmpty())
            return window["text"].toString();
    }
    return {};
}

// Gives the run of "Span" under way the sticks named in turn (the first is in the drive as
// it starts) and answers its questions: each request for a disk gets the next stick and
// Return, the question before the kept sets' files go for room Yes. Stops at the run's end,
// or at a box it does not answer (another request once the last stick was given among
// them), which stays open. Every box shown, in order.
QStringList giveSticks(ChildProgram &child, ChildHand &hand, Sticks &sticks, const QStringList &names)
{
    QStringList shown;
    for (qsizetype given = 1;;) {
        QString box;
        const bool came = ChildProgram::waitFor(
            [&] {
                box = shownBox(hand);
                return !box.isEmpty() || child.stored("Span", "Backup", "Status") != ChildOutput::NeverRun;
            },
            ChildProgram::GuardMilliseconds);
        if (!came || box.isEmpty())
            return shown;
        shown << box;
        if (box.contains(PreviousSetRoomQuestion)) {
            EXPECT_TRUE(hand.clickButton("Yes"));
        } else if (box.startsWith("Please insert disk #") && given < names.size()) {
            EXPECT_TRUE(sticks.insert(names[given++]));
            EXPECT_TRUE(hand.press("Return"));
        } else {
            return shown;
        }
        EXPECT_TRUE(ChildProgram::waitFor([&] { return shownBox(hand) != box; }, ChildProgram::GuardMilliseconds));
    }
}

// The title of the active window; empty when none is.
QString activeWindow(ChildHand &hand)
{
    for (const QJsonValue &window : hand.windows()) {
        if (window["active"].toBool())
            return window["title"].toString();
    }
    return {};
}

// The boxes among `shown` that ask for a disk.
QStringList diskRequests(const QStringList &shown)
{
    return shown.filter(QRegularExpression("Please insert dis[kc] #"));
}

// The set on the sticks named, in order, put together as a split set (each stick's part
// under a piece's name) in a folder of its own, passes 7z's test.
void expectSetWhole(ChildProgram &child, const Sticks &sticks, const QStringList &names, const QString &folder)
{
    const QString set = child.folder(folder);
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QString piece = n + 1 < names.size() ? QString("/Data.z%1").arg(n + 1, 2, 10, QChar('0')) : "/Data.zip";
        ASSERT_TRUE(QFile::copy(sticks.path(names[n]) + "/Data.zip", set + piece));
    }
    EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0) << folder.toStdString();
}

// Writes "Span" (spanned over removable disks, stored) of a source holding one large file of
// `bytes` to the sticks' drive, with the existing-file action and Keep last given: the
// sets' parts fill their sticks but the last. The source folder.
QString writeStickSpan(ChildProgram &world, const Sticks &sticks, qint64 bytes, int ifExist, int keepLast)
{
    const QString source = world.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(bytes));
    world.handOver(source);
    world.writeScheduled("Span", {source}, sticks.drive.path, "Data.zip", ifExist, keepLast, RemovableSpanStored);
    return source;
}

// Marks the source with the set about to be written: a file named after it, the only one so
// named (of one size, whatever the set: the sets' other parts stay alike).
void markSource(ChildProgram &world, const QString &source, const QString &set)
{
    for (const QString &name : QDir(source).entryList({"mark*.txt"}, QDir::Files))
        QFile::remove(source + '/' + name);
    RunFiles::write(source + "/mark" + set + ".txt", set.toUtf8());
    world.handOver(source);
}

// Writes "Span" once for each set named ("A", "B", ...) on schedule, each on sticks of its
// own ("A1", "A2", ... up to `disks`), the source marked with the set.
void writeSets(ChildProgram &world, Sticks &sticks, const QString &source, const QStringList &sets, int disks)
{
    for (const QString &set : sets) {
        SCOPED_TRACE(set.toStdString());
        markSource(world, source, set);
        world.makeDue("Span");
        ASSERT_TRUE(sticks.insert(set + "1"));
        ChildHand hand(world);
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(hand.reached());
        QStringList names;
        for (int disk = 1; disk <= disks; ++disk)
            names << set + QString::number(disk);
        giveSticks(world, hand, sticks, names);
        ASSERT_TRUE(world.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(world.stored("Span", "Backup", "Status"), "OK") << world.applicationLog().join('\n').toStdString();
    }
}

// A set over three sticks (Overwrite), run three times, a few files changed each time:
// the first run on schedule, the others by hand with the sticks of the set before. Each run
// asks for disks 2 and 3 alone, never for a fourth: the room the previous set's part leaves
// on a stick is the new part's. Each set is whole before the next run removes it, and the
// last one after it.
TEST_F(ChildRunTest, OverwriteOntoItsOwnThreeSticksWritesEachSetOnThreeSticks)
{
    Sticks sticks(child, {"1", "2", "3"});
    if (const QString why = sticks.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Parts of about 906 KiB on the first two sticks, a third of about 530 KiB.
    const QString source = writeStickSpan(child, sticks, 2400000, 1, 0);
    const QStringList names{"1", "2", "3"};
    for (int generation = 1; generation <= 3; ++generation) {
        SCOPED_TRACE(generation);
        if (generation > 1) {
            ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, names, QString("set-before-%1").arg(generation)));
        }
        RunFiles::write(source + "/changed.txt", QByteArray::number(generation).repeated(1000 * generation));
        RunFiles::write(source + QString("/new%1.txt").arg(generation), "a new file");
        child.handOver(source);
        ASSERT_TRUE(sticks.insert("1"));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (generation == 1) {
            ASSERT_TRUE(child.start());
            ASSERT_TRUE(hand.reached());
        } else {
            ASSERT_NO_FATAL_FAILURE(runByHand(child, hand, "Span"));
        }
        const QStringList shown = giveSticks(child, hand, sticks, names);
        const QStringList requests = diskRequests(shown);
        ASSERT_EQ(requests.size(), 2) << shown.join('\n').toStdString();
        EXPECT_TRUE(requests[0].startsWith("Please insert disk #2\r\n")) << requests[0].toStdString();
        EXPECT_TRUE(requests[1].startsWith("Please insert disk #3\r\n")) << requests[1].toStdString();
        EXPECT_EQ(shown.filter(PreviousSetRoomQuestion).size(), generation > 1 ? 1 : 0) << shown.join('\n').toStdString();
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        const QStringList log = child.applicationLog();
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "#4")) << log.join('\n').toStdString();
        for (const QString &name : names)
            EXPECT_EQ(folderFiles(sticks.path(name)), QStringList{"Data.zip"}) << name.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, names, "set-last"));
    const QString set = child.folder("set-last");
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "7z l \"$1\" | grep -q new3.txt", "sh", set + "/Data.zip"}), 0);
}

// The sticks of a set, in the order of its parts: the one in the drive as the run began, then
// one for each disk the run asked for (`shown`, the boxes it showed).
QStringList setOrder(const QStringList &given, const QStringList &shown)
{
    return given.mid(0, diskRequests(shown).size() + 1);
}

// A set over four sticks (Overwrite) run on schedule week after week, the stick of the last
// part left in the drive, so that each run's first part takes the room left there and the
// run asks the user for the next sticks, which hold the previous set's parts. Someone has
// answered the run's request for a disk: the question before the previous set's files go for
// room is asked as a run by hand asks it, and Yes gives a whole set, three weeks running.
// Then each other answer on the fourth week (No, then Cancel at the request for another
// disk; Cancel; Esc; closing the box) stops the run with the previous set whole.
TEST_F(ChildRunTest, AScheduledSpannedOverwriteThatAskedForADiskAsksBeforeItRemovesThePreviousSet)
{
    Sticks sticks(child, {"1", "2", "3", "4"});
    if (const QString why = sticks.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = writeStickSpan(child, sticks, 2400000, 1, 0);
    const QStringList cycle{"1", "2", "3", "4"};
    // The sticks given from `start` on, round the cycle.
    const auto from = [&cycle](const QString &start) {
        const qsizetype at = cycle.indexOf(start);
        return cycle.mid(at) + cycle.mid(0, at);
    };
    // Runs "Span" on schedule with `start` in the drive; the boxes it showed and the order of
    // its set's sticks.
    const auto weeklyRun = [&](const QString &start, int week, QStringList &order) {
        RunFiles::write(source + "/week.txt", QByteArray::number(week).repeated(1000 * week));
        child.handOver(source);
        child.makeDue("Span");
        EXPECT_TRUE(sticks.insert(start));
        ChildHand hand(child);
        EXPECT_TRUE(child.start());
        EXPECT_TRUE(hand.reached());
        const QStringList shown = giveSticks(child, hand, sticks, from(start));
        order = setOrder(from(start), shown);
        EXPECT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        return shown;
    };
    QStringList order;
    QString start = "1";
    for (int week = 1; week <= 3; ++week) {
        SCOPED_TRACE(week);
        const QStringList shown = weeklyRun(start, week, order);
        const QStringList log = child.applicationLog();
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "a scheduled run removes them only when it needs no other disk")) << log.join('\n').toStdString();
        if (week > 1)
            EXPECT_EQ(shown.filter(PreviousSetRoomQuestion).size(), 1) << shown.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, order, QString("set-week-%1").arg(week)));
        start = order.last();
    }

    // The fourth week, each other answer: no part of the third week's set goes. On the stick
    // the run began with, that set's part waits set aside beside the part the run wrote there
    // until the stick is in the drive again as the next run begins.
    QMap<QString, QByteArray> parts;
    for (const QString &name : order)
        parts.insert(name, sticks.part(name));
    const struct
    {
        const char *name;
        std::function<bool(ChildHand &)> answer;
    } stops[] = {
        {"No, then Cancel",
         [&](ChildHand &hand) {
             return hand.clickButton("No") && hand.waitForText("which this run keeps: insert another disk, or Cancel") &&
                    hand.clickButton("Cancel");
         }},
        {"Cancel", [](ChildHand &hand) { return hand.clickButton("Cancel"); }},
        {"Esc", [](ChildHand &hand) { return hand.press("Escape"); }},
        {"closing the box", [](ChildHand &hand) { return hand.closeActiveWindow(); }},
    };
    // Starts "Span" on schedule with `start` in the drive, gives it the sticks it asks for
    // until it asks before it removes the previous set's files for room.
    const auto toRoomQuestion = [&](ChildHand &hand) {
        Profile::writeString(child.configuration("Span"), "When", "OptManual", "False");
        Profile::writeString(child.configuration("Span"), "When", "OptAlways", "True");
        child.makeDue("Span");
        ASSERT_TRUE(sticks.insert(start));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached());
        const QStringList given = from(start);
        for (qsizetype next = 1;;) {
            ASSERT_TRUE(ChildProgram::waitFor([&] { return !shownBox(hand).isEmpty(); }, ChildProgram::GuardMilliseconds))
                << child.applicationLog().join('\n').toStdString();
            const QString box = shownBox(hand);
            if (box.contains(PreviousSetRoomQuestion))
                return;
            ASSERT_TRUE(box.startsWith("Please insert disk #") && next < given.size()) << box.toStdString();
            ASSERT_TRUE(sticks.insert(given[next++]));
            ASSERT_TRUE(hand.press("Return"));
            ASSERT_TRUE(ChildProgram::waitFor([&] { return shownBox(hand) != box; }, ChildProgram::GuardMilliseconds));
        }
    };
    // No part of the third week's set went: each is on its stick, under its name or set aside.
    const auto expectPartsKept = [&] {
        for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
            const QString stick = sticks.path(part.key());
            EXPECT_TRUE(RunFiles::read(stick + "/Data.zip") == part.value() || RunFiles::read(stick + "/Data1.zip") == part.value())
                << part.key().toStdString() << ": " << folderFiles(stick).join(' ').toStdString();
        }
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.name);
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(toRoomQuestion(hand));
        ASSERT_TRUE(stop.answer(hand));
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        QStringList log = child.applicationLog();
        log = log.mid(log.lastIndexOf(QRegularExpression("^Starting Scheduled backup .*")));
        EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "was removed to make room")) << log.join('\n').toStdString();
        expectPartsKept();
    }
    // Killed while the question waits, then started again: nothing of that set went.
    {
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(toRoomQuestion(hand));
        child.kill();
    }
    ASSERT_NO_FATAL_FAILURE(startAfterKilledRun(child, "Span"));
    expectPartsKept();
    Profile::writeString(child.configuration("Span"), "When", "OptManual", "False");
    Profile::writeString(child.configuration("Span"), "When", "OptAlways", "True");
    child.setOption("RequiredDelay", "0");
    // The fifth week, Yes again: the stick it begins with is put right, and the set is whole.
    ASSERT_EQ(weeklyRun(start, 5, order).filter(PreviousSetRoomQuestion).size(), 1);
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, order, "set-week-5"));
}

// A run cancelled at the request for disk 3, with stick 3 in the drive: its parts on sticks 1
// and 2 are recorded as the unfinished run's. The next run, given sticks 1, 2 and 3, deletes
// each of those parts by its bytes as its stick is given (stick 2 at the request for disk 2),
// calls neither another's, asks for each disk once and ends well; the record keeps nothing
// of the unfinished run.
TEST_F(ChildRunTest, AStoppedRunsPartsGoWhenTheirSticksAreGivenAtAnyRequest)
{
    Sticks sticks(child, {"1", "2", "3"});
    if (const QString why = sticks.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = writeStickSpan(child, sticks, 2400000, 0, 0);
    const QString configuration = child.configuration("Span");
    const QString archive = sticks.drive.path + "/Data.zip";
    const QStringList names{"1", "2", "3"};
    QStringList left;
    {
        ASSERT_TRUE(sticks.insert("1"));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached());
        const QStringList shown = giveSticks(child, hand, sticks, {"1", "2"});
        ASSERT_TRUE(shown.last().startsWith("Please insert disk #3")) << shown.join('\n').toStdString();
        ASSERT_TRUE(sticks.insert("3"));
        ASSERT_TRUE(hand.clickButton("Cancel"));
        ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
        ASSERT_EQ(child.stored("Span", "Backup", "Status"), "Error");
        left = {ArchiveRecord::identify(sticks.path("1") + "/Data.zip"), ArchiveRecord::identify(sticks.path("2") + "/Data.zip")};
        // Each part named as its stick holds it.
        const QStringList log = child.applicationLog();
        for (const char *name : {"1", "2"})
            EXPECT_TRUE(logHas(log, QString("Part %1 of the run (%2 bytes) is not on the disk in the drive: it is left on the "
                                             "disk it was written to, under the name %3.")
                                        .arg(name)
                                        .arg(QFileInfo(sticks.path(name) + "/Data.zip").size())
                                        .arg(archive)))
                << log.join('\n').toStdString();
        EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, archive),
                  (QList<ArchiveRecord::SpannedSet>{{{}, {{1, left[0]}, {2, left[1]}}, false, true}}))
            << RunFiles::read(configuration).toStdString();
    }
    RunFiles::write(source + "/second.txt", "the second run");
    child.handOver(source);
    child.makeDue("Span");
    ASSERT_TRUE(sticks.insert("1"));
    ChildHand hand(child);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    const QStringList shown = giveSticks(child, hand, sticks, names);
    ASSERT_EQ(shown.filter("This disk").size(), 0) << shown.join('\n').toStdString();
    EXPECT_EQ(diskRequests(shown).size(), 2) << shown.join('\n').toStdString();
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    const QStringList log = child.applicationLog();
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    for (const int part : {1, 2})
        EXPECT_EQ(ChildOutput::linesWith(log, QString("Part %1 of a run of this backup that did not finish, %2 on this "
                                                      "disk, was deleted.")
                                                  .arg(part)
                                                  .arg(archive)),
                  1)
            << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "did not write")) << log.join('\n').toStdString();
    EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, archive), QList<ArchiveRecord::SpannedSet>{})
        << RunFiles::read(configuration).toStdString();
    EXPECT_FALSE(RunFiles::read(configuration).contains("unfinished")) << RunFiles::read(configuration).toStdString();
    ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, names, "set"));
}

// Two sets of two sticks each, A and B, written with Create New File keeping the last two;
// then run by hand with Overwrite on A's sticks, and cancelled at the request for disk 2.
// The question before the first removal for room calls stick A1's part what it is, a part of
// an older set the run keeps besides the previous backup (B), and says the previous backup
// loses nothing; once it went, the run's lines and its box say that the older set is no
// longer whole, never that the previous backup is not. B is whole on its sticks, byte for
// byte, and the record still holds it whole.
TEST_F(ChildRunTest, RotatedSetsUnderOverwriteAreCalledWhatTheyAre)
{
    Sticks sticks(child, {"A1", "A2", "B1", "B2"});
    if (const QString why = sticks.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = writeStickSpan(child, sticks, 1300000, 0, 2);
    const QString configuration = child.configuration("Span");
    const QString archive = sticks.drive.path + "/Data.zip";
    if (const QString why = ChildHand(child).unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(writeSets(child, sticks, source, {"A", "B"}, 2));
    const QByteArray b1 = sticks.part("B1");
    const QByteArray b2 = sticks.part("B2");
    const QList<ArchiveRecord::SpannedSet> before = ArchiveRecord::sets(configuration, archive);
    ASSERT_EQ(before.size(), 2);

    // Overwrite from now on, and the run's end in a box.
    Profile::writeString(configuration, "Destination", "IfExist", "1");
    child.handOver(configuration);
    child.setOption("ShowMessage", "1");
    markSource(child, source, "C");
    ASSERT_TRUE(sticks.insert("A1"));
    ChildHand hand(child);
    ASSERT_NO_FATAL_FAILURE(runByHand(child, hand, "Span"));
    ASSERT_TRUE(hand.waitForText(PreviousSetRoomQuestion, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    const QString question = shownBox(hand);
    EXPECT_TRUE(question.contains("remove from it part 1 of an older set of this backup, which this run set aside on "
                                  "it as Data1.zip. From then on that set is not whole; nothing of the previous backup "
                                  "is removed."))
        << question.toStdString();
    EXPECT_FALSE(question.contains("the previous backup is not whole")) << question.toStdString();
    ASSERT_TRUE(hand.clickButton("Yes"));
    ASSERT_TRUE(hand.waitForText("Please insert disk #2", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(hand.clickButton("Cancel"));
    // The run's end in a box.
    ASSERT_TRUE(ChildProgram::waitFor([&] { return shownBox(hand).contains("not inserted"); },
                                      ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    const QString ended = shownBox(hand);
    EXPECT_TRUE(ended.contains("An older set of this backup is no longer whole")) << ended.toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Part 1 of an older set of this backup, kept on this disk as " + sticks.drive.path +
                                "/Data1.zip, was removed to make room for the new set."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "An older set of this backup is no longer whole: to make room on its disks the run "
                            "removed files of it, and it did not finish the new set. It removed none of the previous "
                            "backup's files. Run the backup again."))
        << log.join('\n').toStdString();
    for (const char *wrong : {"previous set nor", "previous backup is not whole", "The previous backup is kept",
                              "The previous archive", "previous backup's files on the disk"})
        EXPECT_FALSE(logHas(log, wrong) || ended.contains(wrong)) << wrong << '\n' << log.join('\n').toStdString();
    // B, the previous backup, whole on its sticks and in the record.
    EXPECT_EQ(sticks.part("B1"), b1);
    EXPECT_EQ(sticks.part("B2"), b2);
    ASSERT_NO_FATAL_FAILURE(expectSetWhole(child, sticks, {"B1", "B2"}, "set-B"));
    const QList<ArchiveRecord::SpannedSet> after = ArchiveRecord::sets(configuration, archive);
    ASSERT_EQ(after.size(), 2) << RunFiles::read(configuration).toStdString();
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[0].parts.keys(), QList<int>{2});
}

// Two sets of three sticks each, A and B, whose middle parts are alike byte for byte (a large
// file that did not change), and a third run on A's sticks that fails: with Overwrite by hand
// (the two sets kept before), A's parts go for room, and the run is cancelled with A3 in the
// drive; with Create New File keeping the last one, A goes as its sticks are given (the new
// set puts it past Keep last), and the run is cancelled at the request for disk 3. Either
// way A2's part goes though the previous backup B has one with its bytes, and the record
// forgets it from A alone: it keeps each of B's three parts, of A only part 3, and holds the
// run's parts left on other sticks as the unfinished run's.
TEST_F(ChildRunTest, SetsWithAlikePartsKeepTheirOwnPartsAfterAFailedRun)
{
    const struct
    {
        const char *name;
        int keepLast;
        bool overwrite;
    } cases[] = {{"Overwrite after Keep last 2", 2, true}, {"Create New File, Keep last 1", 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A world of its own: the record starts empty.
        ChildProgram world;
        Sticks sticks(world, {"A1", "A2", "A3", "B1", "B2", "B3"});
        if (const QString why = sticks.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString source = writeStickSpan(world, sticks, 2400000, 0, c.keepLast);
        const QString configuration = world.configuration("Span");
        const QString archive = sticks.drive.path + "/Data.zip";
        if (const QString why = ChildHand(world).unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(writeSets(world, sticks, source, {"A", "B"}, 3));
        ASSERT_EQ(sticks.part("A2"), sticks.part("B2")) << "the middle parts differ";
        ASSERT_NE(sticks.part("A3"), sticks.part("B3"));
        const QList<ArchiveRecord::SpannedSet> written = ArchiveRecord::sets(configuration, archive);
        ASSERT_EQ(written.size(), 2);
        const ArchiveRecord::SpannedSet b = written[1];

        markSource(world, source, "C");
        ASSERT_TRUE(sticks.insert("A1"));
        ChildHand hand(world);
        if (c.overwrite) {
            Profile::writeString(configuration, "Destination", "IfExist", "1");
            world.handOver(configuration);
            ASSERT_NO_FATAL_FAILURE(runByHand(world, hand, "Span"));
        } else {
            world.makeDue("Span");
            ASSERT_TRUE(world.start());
            ASSERT_TRUE(hand.reached());
        }
        const QStringList shown = giveSticks(world, hand, sticks, {"A1", "A2"});
        ASSERT_TRUE(shown.last().startsWith("Please insert disk #3")) << shown.join('\n').toStdString();
        EXPECT_EQ(diskRequests(shown).size(), 2) << shown.join('\n').toStdString();
        QMap<int, QString> left{{1, ArchiveRecord::identify(sticks.path("A1") + "/Data.zip")}};
        if (c.overwrite) {
            left.insert(2, ArchiveRecord::identify(sticks.path("A2") + "/Data.zip"));
            ASSERT_TRUE(sticks.insert("A3"));
        }
        ASSERT_TRUE(hand.clickButton("Cancel"));
        ASSERT_TRUE(world.runToEnd("Span", ChildProgram::GuardMilliseconds));
        const QStringList log = world.applicationLog();
        EXPECT_EQ(world.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
        // A's parts on A1 and A2 went, each said once.
        const QStringList deleted =
            c.overwrite ? QStringList{"Part 1 of an older set of this backup, kept on this disk as " + sticks.drive.path +
                                          "/Data1.zip, was removed to make room for the new set.",
                                      "Part 2 of an older set of this backup, " + archive +
                                          " on this disk, was removed to make room for the new set."}
                        : QStringList{"Deleted part 1 of an old copy of " + archive + ", " + archive +
                                          ", to keep only the newest copies.",
                                      "Deleted part 2 of an old copy of " + archive + ", " + archive +
                                          ", to keep only the newest copies."};
        for (const QString &line : deleted)
            EXPECT_EQ(ChildOutput::linesWith(log, line), 1) << line.toStdString() << '\n' << log.join('\n').toStdString();
        // B whole on its sticks and in the record; of A only part 3, on a stick not given.
        ASSERT_NO_FATAL_FAILURE(expectSetWhole(world, sticks, {"B1", "B2", "B3"}, "set-B"));
        const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(configuration, archive);
        ASSERT_EQ(sets.size(), 2) << RunFiles::read(configuration).toStdString();
        EXPECT_EQ(sets[0].parts.keys(), QList<int>{3}) << RunFiles::read(configuration).toStdString();
        EXPECT_EQ(sets[1], b) << RunFiles::read(configuration).toStdString();
        EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, archive),
                  (QList<ArchiveRecord::SpannedSet>{{{}, left, false, true}}))
            << RunFiles::read(configuration).toStdString();
    }
}

// Two sets over two sticks each, A and B, the viewer opened on A's last part and A listed.
// With B's last stick in the drive, Restore reads nothing of B: it says the disk holds
// another backup than the one listed, restores nothing, and lists B (its first disk asked
// for), whose file the list then shows.
TEST_F(ChildRunTest, TheViewerRestoresOnlyTheSetItListed)
{
    Sticks sticks(child, {"A1", "A2", "B1", "B2"});
    if (const QString why = sticks.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = writeStickSpan(child, sticks, 1300000, 0, 0);
    if (const QString why = ChildHand(child).unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(writeSets(child, sticks, source, {"A", "B"}, 2));

    ASSERT_TRUE(sticks.insert("A2"));
    ChildHand hand(child);
    QProcess program;
    ASSERT_TRUE(child.startAnother(program, {sticks.drive.path + "/Data.zip"}));
    const KilledAtScopeEnd ended{program};
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    const auto listed = [&hand] { return listedNames(hand); };
    ASSERT_TRUE(hand.waitForText("Please insert disk #1", ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(sticks.insert("A1"));
    ASSERT_TRUE(hand.clickButton("OK"));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return listed() == QStringList({"big.bin", "markA.txt"}); },
                                      ChildProgram::GuardMilliseconds))
        << listed().join(' ').toStdString();

    ASSERT_TRUE(sticks.insert("B2"));
    const QString restored = child.folder("restored");
    ASSERT_TRUE(hand.press("Alt+A"));
    ASSERT_TRUE(hand.press("R"));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return activeWindow(hand) == "Unzip files"; }, ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.type(restored));
    ASSERT_TRUE(hand.clickButton("Restore"));
    // The other set is named before any disk of it is asked for, and nothing is restored.
    QStringList results;
    bool diskAsked = false;
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            results.clear();
            for (const QStringList &row : hand.rows("txtResults"))
                results << row.join(' ');
            diskAsked = shownBox(hand).startsWith("Please insert disk");
            return diskAsked || !results.filter("another backup").isEmpty();
        },
        ChildProgram::GuardMilliseconds));
    ASSERT_FALSE(diskAsked) << shownBox(hand).toStdString();
    EXPECT_EQ(results.filter("Unzipping failed: The last disk given holds another backup than the one listed; "
                             "nothing was done.").size(),
              1)
        << results.join('\n').toStdString();
    EXPECT_EQ(folderFiles(restored), QStringList{});
    // That set is listed then, its first disk asked for.
    ASSERT_TRUE(ChildProgram::waitFor([&] { return activeWindow(hand) == "Operation results"; },
                                      ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(hand.clickButton("Close")) << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.waitForText("Please insert disk #1", ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(sticks.insert("B1"));
    ASSERT_TRUE(hand.clickButton("OK"));
    EXPECT_TRUE(ChildProgram::waitFor([&] { return listed() == QStringList({"big.bin", "markB.txt"}); },
                                      ChildProgram::GuardMilliseconds))
        << listed().join(' ').toStdString();
    EXPECT_EQ(folderFiles(restored), QStringList{});
}

} // namespace
