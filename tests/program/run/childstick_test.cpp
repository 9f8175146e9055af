// Runs of the built program onto USB sticks as users have them: FAT32 and exFAT sticks
// (through their FUSE drivers) marked removable and exchanged at one mount folder, which
// stays, empty, on the disk above it while no stick is in: the stick left out, two sticks
// used in turn, a stick pulled out while it is written.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/fusestick.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/mount.h>

namespace {

using ChildDisk::FuseStick;
using ChildOutput::logHas;

// The stick files of the backup "Data" (its archive and numbered copies) in the folder, by
// name: a FAT driver shows a volume label as a file too.
QStringList dataArchivesOn(const QString &folder)
{
    return QDir(folder).entryList({"Data*.zip"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Whatever the folder holds, hidden files and folders too.
QStringList heldOnStick(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The files an archive holds below the folder it was made from, with their bytes, as
// unzip extracts them.
QMap<QString, QByteArray> unzippedBelow(const QString &archive, const QString &source)
{
    QTemporaryDir into;
    if (RunFiles::tool("unzip", {"-q", "-o", archive, "-d", into.path()}) != 0)
        return {};
    return ChildOutput::folderContents(into.path() + source);
}

class ChildStickTest : public ChildProgramTest
{
protected:
    // The backup "Data" of a source folder onto the drive, with the existing-file action and
    // Keep last given, stored (the sticks are small and slow); falls due as the program starts.
    void writeData(const QString &drive, int ifExist, int keepLast)
    {
        source = child.folder("source");
        child.handOver(source);
        child.writeScheduled("Data", {source}, drive, "Data.zip", ifExist, keepLast, "[ZipOptions]\nCompLevel=0\n");
    }

    // Changes the source for another night: what each archive holds tells its night.
    QMap<QString, QByteArray> night(int number)
    {
        RunFiles::write(source + "/night.txt", QByteArray("night ") + QByteArray::number(number));
        RunFiles::write(source + "/data.bin", RunFiles::noise(20000 + number));
        child.handOver(source);
        return ChildOutput::folderContents(source);
    }

    // Runs the backup unattended, as a night's start of the program does; its status.
    QString runUnattended()
    {
        const QString file = child.configuration("Data");
        Profile::writeString(file, "When", "OptManual", "False");
        Profile::writeString(file, "When", "OptAlways", "True");
        child.makeDue("Data");
        if (!child.start() || !child.runToEnd("Data"))
            return "(did not end)";
        return child.stored("Data", "Backup", "Status");
    }

    // The first night of the backup (Create New File, Keep last 2), the stick in the drive.
    void firstNight(const FuseStick &stick, ChildDisk::Drive &drive)
    {
        writeData(drive.path, 0, 2);
        night(1);
        ASSERT_TRUE(drive.insert(stick.path));
        ASSERT_EQ(runUnattended(), "OK") << child.applicationLog().join('\n').toStdString();
    }

    QString source;
};

// The stick is out, its mount folder left empty on the disk above it. An unattended run
// writes nothing there, fails and names the disk; a run by hand asks for it, and Cancel,
// Escape, closing the box and a kill at the box each leave the folder empty. OK with the
// folder still empty asks again; with the stick in the run goes on, and so does the next
// night's.
TEST_F(ChildStickTest, AStickLeftOutIsAskedForAndNothingIsWrittenInItsEmptyFolder)
{
    FuseStick stick(child.folder("stickx"), qint64(64) << 20, FuseStick::Fat32, "STICKX");
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildDisk::Drive drive(child.folder("usb"));
    ASSERT_NO_FATAL_FAILURE(firstNight(stick, drive));
    ASSERT_EQ(dataArchivesOn(stick.path), QStringList{"Data.zip"});
    drive.eject();
    const QString disk = "disk STICKX (" + stick.uuid() + ")";
    const QString absent = "The " + disk + " that this backup writes to is not in the drive " + drive.path;

    EXPECT_EQ(runUnattended(), "Error");
    EXPECT_TRUE(logHas(child.applicationLog(), absent)) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(heldOnStick(drive.path), QStringList{}) << "written into the empty mount folder";

    const QString request = "Please insert the " + disk + ", which this backup writes to";
    const struct
    {
        const char *name;
        std::function<bool(ChildHand &)> answer;
    } stops[] = {
        {"Cancel", [](ChildHand &hand) { return hand.clickButton("Cancel"); }},
        {"Escape", [](ChildHand &hand) { return hand.press("Escape"); }},
        {"closing the box", [](ChildHand &hand) { return hand.closeActiveWindow(); }},
        {"a kill", nullptr},
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.name);
        ChildHand hand(child);
        child.makeDue("Data");
        child.byHandOnly("Data");
        ASSERT_TRUE(child.startByHand());
        ASSERT_TRUE(hand.reached());
        ASSERT_TRUE(hand.runFromBackupMenu("Data"));
        ASSERT_TRUE(hand.waitForText(request)) << child.applicationLog().join('\n').toStdString();
        EXPECT_TRUE(hand.waitForText("Drive: " + drive.path + "    Backup: Data"));
        if (!stop.answer) {
            child.kill();
        } else {
            ASSERT_TRUE(stop.answer(hand));
            ASSERT_TRUE(child.runToEnd("Data"));
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
            EXPECT_TRUE(logHas(child.applicationLog(), absent + ": nothing was written, Backup Aborted!"))
                << child.applicationLog().join('\n').toStdString();
        }
        EXPECT_EQ(heldOnStick(drive.path), QStringList{}) << "written into the empty mount folder";
    }

    // OK looks again: with the folder empty the request stays; with the stick in the run
    // goes on.
    const QMap<QString, QByteArray> second = night(2);
    ChildHand hand(child);
    child.makeDue("Data");
    child.byHandOnly("Data");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.runFromBackupMenu("Data"));
    ASSERT_TRUE(hand.waitForText(request));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText(request));
    EXPECT_EQ(heldOnStick(drive.path), QStringList{}) << "OK went on into the empty mount folder";
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), ChildOutput::NeverRun);
    ASSERT_TRUE(drive.insert(stick.path));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Data"));
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(dataArchivesOn(stick.path), QStringList({"Data.zip", "Data1.zip"}));
    EXPECT_EQ(unzippedBelow(stick.path + "/Data.zip", source), second);

    // The next night, the stick in, goes on as ever.
    const QMap<QString, QByteArray> third = night(3);
    EXPECT_EQ(runUnattended(), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(dataArchivesOn(stick.path), QStringList({"Data.zip", "Data1.zip", "Data2.zip"}));
    EXPECT_EQ(unzippedBelow(stick.path + "/Data.zip", source), third);
}

// Two sticks used in turn, one on odd nights, the other on even nights, for eight nights.
// Each stick holds what this backup wrote on it, none of it called another's: under Create
// New File with Keep last 2 its archive and two copies, under Overwrite its one archive,
// each the backup of one of its own nights, byte for byte.
TEST_F(ChildStickTest, TwoSticksUsedInTurnEachKeepTheirOwnArchives)
{
    const struct
    {
        const char *name;
        FuseStick::Kind kind;
        int ifExist;
        int keepLast;
        int kept;
    } routines[] = {
        {"CreateNewFileKeepLast2OnFat32", FuseStick::Fat32, 0, 2, 3},
        {"OverwriteOnExFat", FuseStick::ExFat, 1, 0, 1},
    };
    for (const auto &routine : routines) {
        SCOPED_TRACE(routine.name);
        const QString name = routine.name;
        FuseStick home(child.folder(name + "/home"), qint64(64) << 20, routine.kind, "HOME");
        FuseStick away(child.folder(name + "/away"), qint64(64) << 20, routine.kind, "AWAY");
        if (const QString why = home.unusable() + away.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ChildDisk::Drive drive(child.folder(name + "/usb"));
        writeData(drive.path, routine.ifExist, routine.keepLast);
        QList<QMap<QString, QByteArray>> nights;
        for (int number = 1; number <= 8; ++number) {
            SCOPED_TRACE(number);
            nights << night(number);
            ASSERT_TRUE(drive.insert(number % 2 ? home.path : away.path));
            ASSERT_EQ(runUnattended(), "OK") << child.applicationLog().join('\n').toStdString();
        }
        drive.eject();
        const QStringList log = child.applicationLog();
        EXPECT_FALSE(logHas(log, "not one this backup wrote")) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "that this backup did not write")) << log.join('\n').toStdString();
        for (const auto &[stick, first] : {std::pair{&home, 1}, std::pair{&away, 2}}) {
            const QStringList archives = dataArchivesOn(stick->path);
            EXPECT_EQ(archives.size(), routine.kept) << archives.join(' ').toStdString();
            // The newest nights of the stick's own, newest under the archive's name.
            QList<QMap<QString, QByteArray>> expected;
            for (int number = first + 6; expected.size() < routine.kept; number -= 2)
                expected << nights[number - 1];
            EXPECT_EQ(unzippedBelow(stick->path + "/Data.zip", source), expected.first());
            QList<QMap<QString, QByteArray>> held;
            for (const QString &archive : archives)
                held << unzippedBelow(stick->path + '/' + archive, source);
            for (const auto &backup : std::as_const(expected))
                EXPECT_TRUE(held.contains(backup)) << "a night of the stick's own is not on it";
        }
    }
}

// A FAT32 stick pulled out while the backup is written on it: the run fails, says the disk
// went away and writes nothing in its place (into the empty mount folder). While the stick is
// away the next start writes nothing either; given back, the next run removes the
// unfinished archive the pulled run left there, by its name, and no other file (a hidden
// file of the user's like it stays), and writes a whole archive.
TEST_F(ChildStickTest, AStickPulledWhileWrittenIsSaidToHaveGoneAndWhatTheRunLeftGoesWhenItIsBack)
{
    FuseStick stick(child.folder("stickp"), qint64(128) << 20, FuseStick::Fat32, "STICKP");
    if (const QString why = stick.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildDisk::Drive drive(child.folder("usb"));
    ASSERT_NO_FATAL_FAILURE(firstNight(stick, drive));
    const QByteArray first = RunFiles::read(stick.path + "/Data.zip");

    // Big enough to be pulled out while it is written.
    night(2);
    RunFiles::write(source + "/big.bin", RunFiles::noise(48 << 20));
    child.handOver(source);
    child.makeDue("Data");
    ASSERT_TRUE(child.start());
    QString pending;
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            for (const QFileInfo &file : QDir(stick.path).entryInfoList({".Data.*"}, QDir::Files | QDir::Hidden)) {
                if (file.size() > (4 << 20))
                    pending = file.fileName();
            }
            return !pending.isEmpty();
        },
        ChildProgram::GuardMilliseconds))
        << "no unfinished archive was seen on the stick";
    stick.pull();
    drive.eject();
    ASSERT_TRUE(child.runToEnd("Data"));
    const QString gone = "The disk STICKP (" + stick.uuid() + ") left the drive " + drive.path +
                         " while the backup wrote on it";
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
    EXPECT_TRUE(logHas(child.applicationLog(), gone)) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(heldOnStick(drive.path), QStringList{}) << "written into the empty mount folder";

    EXPECT_EQ(runUnattended(), "Error");
    EXPECT_TRUE(logHas(child.applicationLog(), "that this backup writes to is not in the drive " + drive.path))
        << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(heldOnStick(drive.path), QStringList{}) << "written into the empty mount folder";

    ASSERT_TRUE(stick.giveBack());
    ASSERT_TRUE(QFileInfo::exists(stick.path + '/' + pending)) << "the pulled stick kept no unfinished archive";
    RunFiles::write(stick.path + "/.Data.mine000.zip", "the user's own");
    // The run's hidden archive, whose file is written under a working name of its own.
    const QString hidden = pending.endsWith(".zip") ? pending : pending.section('.', 0, -2);
    ASSERT_TRUE(drive.insert(stick.path));
    EXPECT_EQ(runUnattended(), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(logHas(child.applicationLog(), "The unfinished archive " + drive.path + "/" + hidden +
                                                   " a run left when its disk went away was removed"))
        << child.applicationLog().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(stick.path + '/' + pending));
    EXPECT_EQ(RunFiles::read(stick.path + "/.Data.mine000.zip"), "the user's own");
    EXPECT_EQ(dataArchivesOn(stick.path), QStringList({"Data.zip", "Data1.zip"}));
    EXPECT_EQ(RunFiles::read(stick.path + "/Data1.zip"), first);
    EXPECT_EQ(RunFiles::tool("7z", {"t", stick.path + "/Data.zip"}), 0);
}

// A folder held while its disk is unmounted (as a desktop unmounts a stick pulled out) is
// nowhere: the system names it by its place on that disk alone ("/"), which is no path of it.
TEST(ChildStickFolderTest, AHeldFolderWhoseDiskWasUnmountedIsNowhere)
{
    if (!ChildDisk::ownMounts())
        GTEST_SKIP() << ChildDisk::cannotMount().toStdString();
    QTemporaryDir world;
    const QString folder = world.filePath("usb");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m,mode=0755"), 0);
    const SharedFolderFile::Folder held(folder);
    ASSERT_TRUE(held.isOpen());
    EXPECT_EQ(held.currentPath(), folder);
    ASSERT_EQ(::umount2(QFile::encodeName(folder).constData(), MNT_DETACH), 0);
    EXPECT_EQ(held.currentPath(), QString());
}

} // namespace
