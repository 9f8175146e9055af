// Backups of the built program onto USB sticks as users have them: a stick with room for
// one backup, FAT32 and exFAT sticks (through their FUSE drivers), FAT32's largest file, and
// names those file systems refuse.
#include "platform/profile/inifile.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/fusestick.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using ChildDisk::FuseStick;
using ChildOutput::folderContents;
using ChildOutput::folderFiles;
using ChildOutput::logHas;

class ChildStickRoomTest : public ChildProgramTest
{
};

// Stored: compression "No Compression" (the fourth level of the list).
const QString Stored = QStringLiteral("[ZipOptions]\nCompLevel=3\n");

// The log, for failure messages.
std::string shownLog(const ChildProgram &child)
{
    return child.applicationLog().join('\n').toStdString();
}

// The texts of the visible windows, one a line.
QString shownWindows(ChildHand &hand)
{
    QString shown;
    for (const QJsonValue &window : hand.windows())
        shown += window["text"].toString() + '\n';
    return shown;
}

// Runs the configuration on its schedule, as the program started at log-on does, to its end.
void runScheduled(ChildProgram &child, const QString &name)
{
    Profile::writeString(child.configuration(name), "When", "OptManual", "False");
    Profile::writeString(child.configuration(name), "When", "OptAlways", "True");
    child.makeDue(name);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd(name)) << shownLog(child);
}

// Starts the program as a user does, the hand in it, and runs the configuration from the
// Backup menu.
void startByHand(ChildProgram &child, ChildHand &hand, const QString &name)
{
    child.makeDue(name);
    child.byHandOnly(name);
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.runFromBackupMenu(name)) << "no row shows " << name.toStdString();
}

// Every way a box that asks Yes, No or Cancel is answered.
enum class Answer { Yes, No, Cancel, Escape, Close };

const char *answerName(Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Escape:
        return "Esc";
    case Answer::Close:
        return "closing the box";
    }
    return "";
}

bool give(ChildHand &hand, Answer answer)
{
    switch (answer) {
    case Answer::Yes:
    case Answer::No:
    case Answer::Cancel:
        return hand.clickButton(QString::fromLatin1(answerName(answer)));
    case Answer::Escape:
        return hand.press("Escape");
    case Answer::Close:
        return hand.closeActiveWindow();
    }
    return false;
}

// The files a folder holds with their bytes, what a run must leave as it was.
void expectUnchanged(const QString &folder, const QMap<QString, QByteArray> &before)
{
    const QMap<QString, QByteArray> now = folderContents(folder);
    EXPECT_EQ(now.keys(), before.keys());
    EXPECT_TRUE(now == before) << "the files changed: " << folderFiles(folder).join(' ').toStdString();
}

// The archive passes 7-Zip's test, and gives back the source's files byte for byte.
void expectRestores(ChildProgram &child, const QString &archive, const QString &source, const QString &into)
{
    ASSERT_EQ(RunFiles::tool("7z", {"t", archive}), 0) << archive.toStdString();
    const QString folder = child.folder(into);
    ASSERT_EQ(RunFiles::tool("7z", {"x", "-o" + folder, archive}), 0);
    for (const QString &name : folderFiles(source)) {
        const QString restored = folder + source + '/' + name;
        EXPECT_EQ(RunFiles::read(restored), RunFiles::read(source + '/' + name)) << restored.toStdString();
    }
}

// The question a run asks before it writes its new archive beside the previous one on a
// destination with room for one of them.
const QString RoomQuestion = QStringLiteral("not room enough for the new backup");

// The source of a stick with room for one backup: `bytes` of noise, stored, with a line
// that tells each generation apart.
void writeGeneration(ChildProgram &child, const QString &source, int bytes, int generation)
{
    RunFiles::write(source + "/big.bin", RunFiles::noise(bytes));
    RunFiles::write(source + "/generation.txt", QByteArray::number(generation));
    child.handOver(source);
}

// A stick of 12 MiB that holds one backup of "Data" (Overwrite, stored) of 7 MiB, written on
// schedule from `source`, and not two: its first backup is written.
void firstBackupOnStick(ChildProgram &child, const QString &stick, const QString &source)
{
    writeGeneration(child, source, 7 << 20, 1);
    child.writeScheduled("Data", {source}, stick, "Data.zip", 1, 0, Stored);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Data"));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
    ASSERT_EQ(folderFiles(stick), QStringList{"Data.zip"});
}

// Overwrite on a stick that holds one backup. Scheduled, the second run fails before it
// writes anything, with the figures and what to do. By hand it asks: No, Cancel, Esc and
// closing the box keep the previous backup as it was; Yes removes it first, says so, and
// writes a whole new backup, run after run.
TEST_F(ChildStickRoomTest, OverwriteOnAStickWithRoomForOneBackupIsDecidedBeforeWriting)
{
    ChildDisk::Stick stick(child.folder("stick"), qint64(12) << 20);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    ASSERT_NO_FATAL_FAILURE(firstBackupOnStick(child, stick.path, source));
    const QMap<QString, QByteArray> first = folderContents(stick.path);
    writeGeneration(child, source, 7 << 20, 2);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Data"));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    const QRegularExpression failure(
        "The destination " + QRegularExpression::escape(stick.path) +
        " has [0-9.,]+ MB free: not room enough for the new backup \\(about 7\\.0 MB\\) beside the previous one, " +
        QRegularExpression::escape(stick.path + "/Data.zip") +
        ", which it replaces only once the new one is complete\\. Nothing was written\\. Make at least [0-9.,]+ MB "
        "more free there, run the backup by hand to have the previous backup removed first, or give it another "
        "destination\\.");
    EXPECT_TRUE(failure.match(log.join('\n')).hasMatch()) << log.join('\n').toStdString();
    expectUnchanged(stick.path, first);

    for (const Answer answer : {Answer::No, Answer::Cancel, Answer::Escape, Answer::Close}) {
        SCOPED_TRACE(answerName(answer));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        const QString shown = shownWindows(hand);
        EXPECT_TRUE(shown.contains("Yes removes the previous backup first, and writes the new one in its room: until "
                                   "the new backup is whole there is none."))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("No and Cancel keep the previous backup, and the run stops.")) << shown.toStdString();
        // Asked before anything was written.
        expectUnchanged(stick.path, first);
        ASSERT_TRUE(give(hand, answer));
        ASSERT_TRUE(child.runToEnd("Data")) << shownLog(child);
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error") << shownLog(child);
        EXPECT_TRUE(logHas(child.applicationLog(), "The previous backup " + stick.path +
                                                       "/Data.zip is kept as it was: the run stopped, as answered, for "
                                                       "want of room beside it."))
            << shownLog(child);
        expectUnchanged(stick.path, first);
    }

    // Yes, on the second run and the third.
    for (int generation = 2; generation <= 3; ++generation) {
        SCOPED_TRACE(generation);
        writeGeneration(child, source, 7 << 20, generation);
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        ASSERT_TRUE(give(hand, Answer::Yes));
        ASSERT_TRUE(child.runToEnd("Data")) << shownLog(child);
        ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
        EXPECT_TRUE(logHas(child.applicationLog(), "The previous backup " + stick.path +
                                                       "/Data.zip was removed to make room for the new one: until the "
                                                       "new backup is whole there is none."))
            << shownLog(child);
        EXPECT_EQ(folderFiles(stick.path), QStringList{"Data.zip"});
        ASSERT_NO_FATAL_FAILURE(expectRestores(child, stick.path + "/Data.zip", source, "restored-" + QString::number(generation)));
    }
}

// Starts the program after a run was cut short, the configuration not due, and waits until
// the start has put right what the run left: `said` is in the log. Then stops it.
void startAfterKill(ChildProgram &child, const QString &name, const QString &said)
{
    child.byHandOnly(name);
    ASSERT_TRUE(child.start());
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), said); }, ChildProgram::GuardMilliseconds))
        << shownLog(child);
    child.stop();
}

// Overwrite on a stick that holds one backup, run by hand and killed at each step the room
// question brings, then started again. Killed while the question waits, nothing was
// changed. Killed while the new archive is written after Yes, the next start clears its
// unfinished file and says there is no backup until the next run, which then writes one
// without a question. Killed as the new archive takes the name, the next start puts it in
// place. Each backup left restores byte for byte.
TEST_F(ChildStickRoomTest, AKillAtEachStepOfTheRoomQuestionIsPutRightByTheNextStart)
{
    if (const QString why = ChildProgram::cannotInjectFaults(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildDisk::Stick stick(child.folder("stick"), qint64(12) << 20);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    ASSERT_NO_FATAL_FAILURE(firstBackupOnStick(child, stick.path, source));
    const QMap<QString, QByteArray> first = folderContents(stick.path);
    const QString archive = stick.path + "/Data.zip";

    // Killed while the question waits.
    writeGeneration(child, source, 7 << 20, 2);
    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        child.kill();
    }
    expectUnchanged(stick.path, first);

    // Killed while the new archive is written, its source read slowly.
    child.injectFaults({"-P", source + "/big.bin", "-e", "inject=pread64:delay_enter=1000000"});
    {
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        ASSERT_TRUE(give(hand, Answer::Yes));
        ASSERT_TRUE(ChildProgram::waitFor([&] { return !shownWindows(hand).contains(RoomQuestion); },
                                          ChildProgram::GuardMilliseconds))
            << shownWindows(hand).toStdString();
        // The previous backup gone, the new one under its working name.
        const bool writing = ChildProgram::waitFor(
            [&] {
                const QStringList files = folderFiles(stick.path);
                return !files.contains("Data.zip") && !files.filter(QRegularExpression("^\\.Data\\.")).isEmpty();
            },
            ChildProgram::GuardMilliseconds);
        child.kill();
        ASSERT_TRUE(writing) << "the new archive was never being written: " << folderFiles(stick.path).join(' ').toStdString()
                             << '\n' << shownLog(child);
    }
    child.injectFaults({});
    ASSERT_NO_FATAL_FAILURE(startAfterKill(child, "Data", "There is no backup under " + archive + " now: the previous one "
                                           "was removed to make room for the new one, which was not finished. Run the "
                                           "backup again."));
    EXPECT_EQ(folderFiles(stick.path), QStringList());
    // The next run has no previous backup beside which to write: it asks nothing.
    {
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(child.runToEnd("Data")) << shownLog(child);
        ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
        EXPECT_FALSE(shownWindows(hand).contains(RoomQuestion));
    }
    ASSERT_NO_FATAL_FAILURE(expectRestores(child, archive, source, "restored-2"));

    // Killed as the new archive takes the archive's name.
    writeGeneration(child, source, 7 << 20, 3);
    child.injectFaults({"-P", "Data.zip", "-e", "trace=rename,renameat,renameat2", "-e",
                        "inject=rename,renameat,renameat2:signal=KILL"});
    {
        ChildHand hand(child);
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        ASSERT_TRUE(give(hand, Answer::Yes));
        ASSERT_TRUE(ChildProgram::waitFor([&] { return child.ended(); }, ChildProgram::GuardMilliseconds));
        child.kill();
    }
    child.injectFaults({});
    ASSERT_NO_FATAL_FAILURE(startAfterKill(child, "Data", "The archive " + archive + " was put in place from the "
                                                                                     "finished run."));
    EXPECT_EQ(folderFiles(stick.path), QStringList{"Data.zip"});
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
    ASSERT_NO_FATAL_FAILURE(expectRestores(child, archive, source, "restored-3"));
}

// Refresh on a FAT32 stick, which gives no file a second name: the update reads a copy of
// the previous backup made beside it, so the stick needs room for that copy and the new
// backup. With room for one backup the run is decided before it writes: scheduled, it
// fails with the figures; by hand No keeps the previous backup, and Yes removes it first
// and makes the new backup from the sources. Never "(Unknown error)".
TEST_F(ChildStickRoomTest, RefreshOnAFatStickWithoutRoomForItsCopyIsDecidedBeforeWriting)
{
    FuseStick stick(child.folder("stick"), qint64(72) << 20, FuseStick::Fat32);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    writeGeneration(child, source, 30 << 20, 1);
    child.writeScheduled("Data", {source}, stick.path, "Data.zip", 2, 0, Stored);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Data"));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
    const QMap<QString, QByteArray> first = folderContents(stick.path);

    writeGeneration(child, source, 30 << 20, 2);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Data"));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "not room enough for the new backup and the copy of the previous one it is updated from "
                            "(about 60.0 MB) beside the previous one, " + stick.path + "/Data.zip"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Nothing was written.")) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "Unknown error")) << log.join('\n').toStdString();
    expectUnchanged(stick.path, first);

    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answerName(answer));
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(startByHand(child, hand, "Data"));
        ASSERT_TRUE(hand.waitForText(RoomQuestion)) << shownLog(child);
        EXPECT_TRUE(shownWindows(hand).contains("The new backup is then made from the sources, with nothing left to "
                                                "refresh."));
        ASSERT_TRUE(give(hand, answer));
        ASSERT_TRUE(child.runToEnd("Data")) << shownLog(child);
        if (answer == Answer::No) {
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error") << shownLog(child);
            expectUnchanged(stick.path, first);
        }
    }
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << shownLog(child);
    EXPECT_FALSE(logHas(child.applicationLog(), "Unknown error")) << shownLog(child);
    EXPECT_EQ(folderFiles(stick.path), QStringList{"Data.zip"});
    ASSERT_NO_FATAL_FAILURE(expectRestores(child, stick.path + "/Data.zip", source, "restored"));
}

// The largest file FAT32 takes: 4 GiB less one byte.
constexpr qint64 FatLargestFile = (qint64(4) << 30) - 1;

// A source of 4.3 GB that takes no room: one sparse file (zeros), and a small one.
QString largeSource(ChildProgram &child)
{
    const QString source = child.folder("source");
    QFile large(source + "/large.bin");
    EXPECT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(qint64(4300) * 1000 * 1000));
    large.close();
    RunFiles::write(source + "/small.txt", "beside the large one");
    child.handOver(source);
    return source;
}

// A backup of 4.3 GB onto a FAT32 stick, whose files hold at most 4 GiB less one byte, as one
// archive: refused before anything is written, saying what limits it and the way out.
TEST_F(ChildStickRoomTest, AnArchiveLargerThanFatTakesIsRefusedBeforeWriting)
{
    FuseStick stick(child.folder("stick"), qint64(64) << 20, FuseStick::Fat32);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = largeSource(child);
    child.writeScheduled("Big", {source}, stick.path, "Big.zip", 1, 0, Stored);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Big"));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Big", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    const QRegularExpression refused(
        "This backup takes [0-9.,]+ MB of files, and its archive may grow larger than [0-9.,]+ MB, the largest file "
        "the FAT32 file system of " + QRegularExpression::escape(stick.path) +
        " takes: nothing was written\\. Split the archive into pieces of 4,?095 MB or less \\(Zip Options\\), or back "
        "up to a disk formatted exFAT or ext4\\.");
    EXPECT_TRUE(refused.match(log.join('\n')).hasMatch()) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "full")) << log.join('\n').toStdString();
    EXPECT_EQ(folderFiles(stick.path), QStringList());
}

// Beside it, the same 4.3 GB onto an exFAT stick, whose files may be larger: written as one
// archive, which passes 7-Zip's test and holds the file at its size.
TEST_F(ChildStickRoomTest, AnArchiveLargerThanFatTakesIsWrittenOnAnExFatStick)
{
    FuseStick stick(child.folder("stick"), qint64(4600) << 20, FuseStick::ExFat);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = largeSource(child);
    child.writeScheduled("Big", {source}, stick.path, "Big.zip", 1, 0, Stored);
    ASSERT_NO_FATAL_FAILURE(runScheduled(child, "Big"));
    ASSERT_EQ(child.stored("Big", "Backup", "Status"), "OK") << shownLog(child);
    EXPECT_EQ(folderFiles(stick.path), QStringList{"Big.zip"});
    EXPECT_GT(QFileInfo(stick.path + "/Big.zip").size(), FatLargestFile);
    EXPECT_EQ(RunFiles::tool("7z", {"t", stick.path + "/Big.zip"}), 0);
    EXPECT_EQ(RunFiles::tool("sh", {"-c", "7z l -slt \"$1\" | grep -qx 'Size = 4300000000'", "sh", stick.path + "/Big.zip"}), 0);
}

// The same 4.3 GB spanned over sticks whose files hold at most 4 GiB less one byte (FAT32's
// limit, set here on the program's files, as a FUSE driver of FAT32 is too slow to fill one):
// the first part ends at that size though the stick has room for more, the run asks for the
// next disk, and the set is whole.
TEST_F(ChildStickRoomTest, ASpannedSetClosesEachPartAtTheLargestFileItsDisksTake)
{
    ChildDisk::Stick first(child.folder("stick1"), qint64(4600) << 20);
    ChildDisk::Stick second(child.folder("stick2"), qint64(512) << 20);
    if (const QString why = first.unusable() + second.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = largeSource(child);
    child.limitFileSize(FatLargestFile);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 1, 0,
                         Stored + "[SpanningOptions]\nSpanNever=False\nSpanAlways=False\nSpanRemovable=True\n");
    ASSERT_TRUE(drive.insert(first.path));
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert disk #2")) << shownLog(child);
    const qint64 part = QFileInfo(first.path + "/Data.zip").size();
    EXPECT_LE(part, FatLargestFile);
    EXPECT_GT(part, FatLargestFile - (qint64(1) << 20));
    ASSERT_TRUE(drive.insert(second.path));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span")) << shownLog(child);
    ASSERT_EQ(child.stored("Span", "Backup", "Status"), "OK") << shownLog(child);
    // Other tools read the set under a split archive's names.
    const QString set = child.folder("set");
    ASSERT_TRUE(QFile::link(first.path + "/Data.zip", set + "/Data.z01"));
    ASSERT_TRUE(QFile::link(second.path + "/Data.zip", set + "/Data.zip"));
    EXPECT_EQ(RunFiles::tool("7z", {"t", set + "/Data.zip"}), 0);
}

// The names FAT32 and exFAT refuse, in the archive's name or a folder the run is to make:
// the run is refused before anything is written or made, naming the characters and the file
// system, never as a folder removed or a permission denied.
TEST_F(ChildStickRoomTest, ANameTheSticksFileSystemRefusesIsRefusedBeforeWriting)
{
    const struct
    {
        FuseStick::Kind format;
        const char *fileName;
        const char *folder; // a custom folder below the stick; none when empty
        const char *said;
    } cases[] = {
        {FuseStick::Fat32, "Docs: 2026-12.zip", "",
         "The archive's name \"Docs: 2026-12.zip\" holds \":\", which the FAT32 file system of "},
        {FuseStick::ExFat, "Docs: 2026-12.zip", "", "The archive's name \"Docs: 2026-12.zip\" holds \":\", which the exFAT file system of "},
        {FuseStick::Fat32, "Data.zip", "Q4 <taxes>?", "The folder name \"Q4 <taxes>?\" holds \"<\", \">\" and \"?\", which the FAT32 file system of "},
        {FuseStick::ExFat, "Data.zip", "Old.", "The folder name \"Old.\" holds a trailing dot, which the exFAT file system of "},
    };
    int n = 0;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.said);
        const QString name = "Names" + QString::number(++n);
        FuseStick stick(child.folder("stick" + QString::number(n)), qint64(64) << 20, each.format);
        if (const QString why = stick.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString source = child.folder("source");
        RunFiles::write(source + "/file.txt", "a file");
        child.handOver(source);
        child.writeScheduled(name, {source}, stick.path, each.fileName, 1, 0);
        if (*each.folder) {
            Profile::writeString(child.configuration(name), "Destination", "CustomDir", "1");
            Profile::writeString(child.configuration(name), "Destination", "CustomName", each.folder);
        }
        ASSERT_NO_FATAL_FAILURE(runScheduled(child, name));
        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored(name, "Backup", "Status"), "Error") << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, each.said + stick.path + " does not take in a name")) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "permission denied")) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "removed, renamed or replaced")) << log.join('\n').toStdString();
        EXPECT_TRUE(QDir(stick.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

// Two configurations write Data.zip and data.zip onto one FAT32 stick, which does not tell
// names apart by case, night after night: the first writes its backup every night; the
// second is refused before writing, saying why, and never takes the first's archive for
// another's or for its own.
TEST_F(ChildStickRoomTest, ArchiveNamesThatDifferOnlyInCaseAreRefusedOnAFatStick)
{
    FuseStick stick(child.folder("stick"), qint64(64) << 20, FuseStick::Fat32);
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    child.writeScheduled("Upper", {source}, stick.path, "Data.zip", 1, 0);
    child.writeScheduled("Lower", {source}, stick.path, "data.zip", 1, 0);
    for (int night = 1; night <= 4; ++night) {
        SCOPED_TRACE(night);
        RunFiles::write(source + "/night.txt", QByteArray::number(night));
        child.handOver(source);
        // Each night both run, now one first, now the other.
        for (const QString name : night % 2 ? QStringList{"Upper", "Lower"} : QStringList{"Lower", "Upper"}) {
            child.byHandOnly(name == "Upper" ? "Lower" : "Upper");
            ASSERT_NO_FATAL_FAILURE(runScheduled(child, name));
        }
        EXPECT_EQ(child.stored("Upper", "Backup", "Status"), "OK") << shownLog(child);
        EXPECT_EQ(child.stored("Lower", "Backup", "Status"), "Error") << shownLog(child);
        EXPECT_EQ(folderFiles(stick.path), QStringList{"Data.zip"});
        EXPECT_EQ(RunFiles::tool("unzip", {"-t", stick.path + "/Data.zip"}), 0);
    }
    const QStringList log = child.applicationLog();
    EXPECT_EQ(ChildOutput::linesWith(log, "The archive's name \"data.zip\" differs only in case from Data.zip, which its "
                                          "folder already holds: the FAT32 file system of " + stick.path +
                                          " does not tell names apart by case, so both would be one file."),
              4)
        << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "not one this backup wrote")) << log.join('\n').toStdString();
}

} // namespace
