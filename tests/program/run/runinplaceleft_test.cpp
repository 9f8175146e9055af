#include "program/run/pendingarchive.h"

#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"
#include "tests/program/run/runwindow.h"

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

} // namespace
