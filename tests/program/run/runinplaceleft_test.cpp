#include "program/run/pendingarchive.h"

#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testdriveinfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes `bytes` as a part of the run under way at `path`, as the engine tells it. Its
// identity as the record keeps it.
QString writtenPart(const QString &path, int number, const QByteArray &bytes)
{
    RunFiles::write(path, bytes);
    PendingArchive::partWritten(number, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    return ArchiveRecord::identity(bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

// Ends the run under way as the program does, by recording what it settled in `configuration`.
bool settle(const QString &configuration)
{
    return Profile::rewrite(configuration, Profile::Missing::Leave,
                            [](IniFile &file) { return PendingArchive::recordSettled(file); });
}

// An in-place run cancelled with its part on a disk taken out leaves a change to its
// record that its end records; when its configuration was deleted meanwhile, that end never
// comes. The next run, of another configuration, whichever way it writes, records nothing
// of it.
TEST(InPlaceLeftParts, ARunBegunAnewRecordsNothingAnEarlierRunLeft)
{
    struct Case
    {
        const char *name;
        bool onDiscs;
    };
    for (const Case &c : {Case{"written in place", false}, Case{"written to discs", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString deleted = dir.filePath("Nightly.ZVB");
        const QString next = dir.filePath("Weekly.ZVB");
        RunFiles::write(deleted, "[Backup]\nStatus=OK\n");
        RunFiles::write(next, "[Backup]\nStatus=OK\n");
        const QString disk = dir.filePath("disk");
        ASSERT_TRUE(QDir().mkpath(disk));

        PendingArchive::Plan plan;
        plan.configuration = deleted;
        plan.archive = disk + "/Data.zip";
        plan.copy = disk + "/Data1.zip";
        plan.inPlace = true;
        QString failure;
        ASSERT_EQ(PendingArchive::begin(plan, failure), plan.archive) << failure.toStdString();
        const QString left = writtenPart(plan.archive, 1, "part one of the cancelled run");
        // Its disk comes out, an empty one goes in; the run is cancelled there.
        ASSERT_TRUE(QDir().rename(disk, disk + "-out"));
        ASSERT_TRUE(QDir().mkpath(disk));
        PendingArchive::discard();
        ASSERT_TRUE(QFile::remove(deleted));

        if (c.onDiscs) {
            ASSERT_TRUE(PendingArchive::beginOnDiscs(next, failure)) << failure.toStdString();
            ASSERT_TRUE(settle(next));
        } else {
            PendingArchive::Plan nextPlan = plan;
            nextPlan.configuration = next;
            nextPlan.archive = disk + "/Weekly.zip";
            nextPlan.copy = disk + "/Weekly1.zip";
            ASSERT_EQ(PendingArchive::begin(nextPlan, failure), nextPlan.archive) << failure.toStdString();
            const QString own = writtenPart(nextPlan.archive, 1, "the weekly set");
            PendingArchive::written();
            ASSERT_TRUE(PendingArchive::commit(false).done);
            ASSERT_TRUE(settle(next));
            EXPECT_EQ(ArchiveRecord::sets(next, nextPlan.archive),
                      (QList<ArchiveRecord::SpannedSet>{{own, {{1, own}}}}));
        }
        PendingArchive::end();
        const QString volumes = RunFiles::stored(next, "Backup", ArchiveRecord::VolumesKey);
        EXPECT_FALSE(volumes.contains(left)) << volumes.toStdString();
        EXPECT_TRUE(ArchiveRecord::unfinishedParts(next, plan.archive).isEmpty()) << volumes.toStdString();
    }
}

// An in-place run cancelled with its only part on a disk given at a request, where it is
// removed: of the run, only the previous archive is left, under its numbered copy's name
// on disk 1. The record says so until disk 1 is back in the drive, where the next run
// gives it its name again (or finds it has it), and forgets the entry.
TEST(InPlaceLeftParts, ThePreviousArchiveLeftAsideAloneIsRecordedUntilItHasItsNameAgain)
{
    struct Case
    {
        const char *name;
        // The user gave it its name himself before the next run.
        bool namedBack;
    };
    for (const Case &c : {Case{"given its name by the next run", false}, Case{"named back by the user", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString configuration = dir.filePath("Nightly.ZVB");
        RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
        const QString disk = dir.filePath("disk");
        const QString firstDisk = disk + "-1";
        RunFiles::write(disk + "/Data.zip", "the previous backup");
        const QString previous = ArchiveRecord::identify(disk + "/Data.zip");

        PendingArchive::Plan plan;
        plan.configuration = configuration;
        plan.archive = disk + "/Data.zip";
        plan.copy = disk + "/Data1.zip";
        plan.inPlace = true;
        QString failure;
        ASSERT_EQ(PendingArchive::begin(plan, failure), plan.archive) << failure.toStdString();
        ASSERT_EQ(RunFiles::read(disk + "/Data1.zip"), "the previous backup");
        // Disk 1 is full: another disk takes part 1, and the run is cancelled there.
        ASSERT_TRUE(QDir().rename(disk, firstDisk));
        ASSERT_TRUE(QDir().mkpath(disk));
        writtenPart(plan.archive, 1, "part one of the cancelled run");
        PendingArchive::discard();
        ASSERT_TRUE(settle(configuration));
        EXPECT_EQ(RunFiles::listing(disk), QStringList{});
        const QList<ArchiveRecord::SpannedSet> left = ArchiveRecord::unfinishedParts(configuration, plan.archive);
        ASSERT_EQ(left.size(), 1) << RunFiles::stored(configuration, "Backup", ArchiveRecord::VolumesKey).toStdString();
        EXPECT_TRUE(left[0].parts.isEmpty());
        EXPECT_EQ(left[0].aside, previous);

        // Disk 1 back in the drive.
        ASSERT_TRUE(QDir().rename(disk, disk + "-2"));
        ASSERT_TRUE(QDir().rename(firstDisk, disk));
        if (c.namedBack) {
            ASSERT_TRUE(QFile::rename(disk + "/Data1.zip", disk + "/Data.zip"));
        }
        QStringList lines;
        ASSERT_TRUE(PendingArchive::finishEarlierRun(configuration, plan.archive, lines));
        EXPECT_EQ(RunFiles::listing(disk), QStringList{"Data.zip"}) << lines.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(disk + "/Data.zip"), "the previous backup");
        EXPECT_TRUE(ArchiveRecord::unfinishedParts(configuration, plan.archive).isEmpty())
            << RunFiles::stored(configuration, "Backup", ArchiveRecord::VolumesKey).toStdString();
    }
}

// An in-place run spanning removable disks begins on disk B (which takes its part 1); at
// the request for disk 2 the user gives disk A, which holds the previous set's part 1 under
// part 1's name, and the run's part 2 goes there. Cancelled with disk A in the drive, the
// run's part 2 goes from it, the previous set's file stays, and the run's part 1, left on
// disk B, is recorded as the unfinished run's, to be cleared when disk B comes back.
TEST(InPlaceLeftParts, APartLeftOnAnotherDiskIsRecordedWhateverHasItsNameInTheDrive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString configuration = dir.filePath("Nightly.ZVB");
    RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
    const QString disk = dir.filePath("disk");
    const QString diskA = dir.filePath("disk-a");
    ASSERT_TRUE(QDir().mkpath(disk));
    RunFiles::write(diskA + "/Data.zip", "part one of the previous set");
    FakeDrives &drives = FakeDrives::install();
    drives.add(dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 400 * 1024);

    PendingArchive::Plan plan;
    plan.configuration = configuration;
    plan.archive = disk + "/Data.zip";
    plan.copy = disk + "/Data1.zip";
    plan.inPlace = true;
    QString failure;
    ASSERT_EQ(PendingArchive::begin(plan, failure), plan.archive) << failure.toStdString();
    const QString partOne = writtenPart(plan.archive, 1, "part one of the cancelled run");
    ASSERT_TRUE(QDir().rename(disk, dir.filePath("disk-b")));
    ASSERT_TRUE(QDir().rename(diskA, disk));
    writtenPart(disk + "/Data.z02", 2, "part two of the cancelled run, on disk A");
    const QStringList lines = PendingArchive::discard();
    ASSERT_TRUE(settle(configuration));
    EXPECT_EQ(RunFiles::listing(disk), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(disk + "/Data.zip"), "part one of the previous set");
    const QList<ArchiveRecord::SpannedSet> left = ArchiveRecord::unfinishedParts(configuration, plan.archive);
    ASSERT_EQ(left.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(left[0].parts, (QMap<int, QString>{{1, partOne}}));
    EXPECT_TRUE(lines.contains("Part 1 of the run (29 bytes) is not on the disk in the drive: it is left on the disk "
                               "it was written to, under the name " + plan.archive + "."))
        << lines.join('\n').toStdString();
    TestDriveInfo::install(nullptr);
}

} // namespace
