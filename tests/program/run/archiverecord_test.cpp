#include "program/run/archiverecord.h"

#include "platform/profile/inifile.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Which files under an archive's names a configuration owns, by the record it holds: in
// the present form, in an earlier version's, or none; in folders whose names hold the
// characters the record's form uses itself.
TEST(ArchiveRecordTest, OwnershipFollowsTheRecordsIdentitiesOnly)
{
    struct Case
    {
        const char *name;
        // The record: "present" (owns Data.zip and Data1.zip), "earlier" (Copies=…|1 with
        // Written=), "earlier without identity" (Copies=…|1), "empty" (a clone's), "none".
        QString record;
        // The configuration has run before (its last success is stored).
        bool ranBefore;
        bool archiveOwn;
        QList<int> ownCopies;
        // The record knew Data2.zip before the user changed it.
        bool changedGone;
    };
    const Case cases[] = {
        {"present", "present", true, true, {1, 4}, true},
        {"earlier", "earlier", true, true, {1}, false},
        {"earlier without identity", "earlier without identity", true, false, {1}, false},
        {"a clone's empty record", "empty", true, false, {}, false},
        {"none, run before: its own files by what they hold", "none", true, true, {1, 4}, false},
        {"none, never run", "none", false, false, {}, false},
    };
    for (const QString folderName : {"dest", "a;b|c%3B%"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(folderName.toStdString() + ", " + c.name);
            QTemporaryDir dir;
            const QString dest = dir.filePath(folderName);
            const QString source = dir.filePath("source");
            RunFiles::write(source + "/a.txt", "alpha");
            const QString configuration = dir.filePath("Data.ZVB");
            const QString archive = dest + "/Data.zip";
            // Data1.zip: an own copy; Data4.zip: Data2.zip of the configuration's, renamed;
            // Data2.zip: a copy the user changed; Data3.zip: another's.
            for (const auto &[name, text] : {std::pair{"Data1.zip", "one"}, std::pair{"Data4.zip", "two"},
                                             std::pair{"Data2.zip", "three"}, std::pair{"Data3.zip", "other"},
                                             std::pair{"Data.zip", "now"}}) {
                QDir().mkpath(dest);
                ASSERT_EQ(RunFiles::tool("sh", {"-c", "cd \"$1\" && printf %s \"$2\" > a.txt && zip -q \"$3\" a.txt",
                                                "sh", source, QString::fromLatin1(text), dest + '/' + name}),
                          0);
            }
            const QString changedBefore = ArchiveRecord::identify(dest + "/Data2.zip");
            const QString renamedBefore = ArchiveRecord::identify(dest + "/Data4.zip");
            RunFiles::write(configuration, c.ranBefore ? "[When]\nLastSuccessful=1-Jan-2026 10:00:00\n" : "");
            if (c.record == "present") {
                RunFiles::recordOwn(configuration, archive, {archive, dest + "/Data1.zip"});
                // What it wrote elsewhere stays in its record, found there, not here.
                Profile::rewrite(configuration, Profile::Missing::Leave, [&](IniFile &file) {
                    return ArchiveRecord::apply(file, {dir.filePath("elsewhere/Data.zip"),
                                                       {ArchiveRecord::identify(dest + "/Data3.zip")}, {}});
                });
            } else if (c.record.startsWith("earlier")) {
                Profile::writeString(configuration, "Backup", "Copies", archive + "|1");
                if (c.record == "earlier")
                    Profile::writeString(configuration, "Backup", "Written", ArchiveRecord::identify(archive));
            } else if (c.record == "empty") {
                Profile::rewrite(configuration, Profile::Missing::Leave, ArchiveRecord::startEmpty);
            }
            if (c.record == "present") {
                // Written by the configuration too: Data2.zip, since changed, and the copy
                // another program renamed to Data4.zip.
                Profile::rewrite(configuration, Profile::Missing::Leave, [&](IniFile &file) {
                    return ArchiveRecord::apply(file, {archive, {changedBefore, renamedBefore}, {}});
                });
            }
            ASSERT_EQ(RunFiles::tool("sh", {"-c", "echo note | zip -q -z \"$1\"", "sh", dest + "/Data2.zip"}), 0);
            // The user's archives of the same files, newer than the archive: never taken for
            // the configuration's, even without a record.
            ASSERT_EQ(RunFiles::tool("touch", {"-d", "+1 hour", dest + "/Data2.zip", dest + "/Data3.zip"}), 0);

            QMap<int, QString> copies;
            for (const int n : {1, 2, 3, 4})
                copies.insert(n, dest + "/Data" + QString::number(n) + ".zip");
            const ArchiveRecord::Holdings holdings =
                ArchiveRecord::holdings(configuration, archive, copies, {"a.txt"});
            EXPECT_EQ(!holdings.archive.isEmpty(), c.archiveOwn);
            EXPECT_EQ(holdings.ownCopies.keys(), c.ownCopies);
            EXPECT_EQ(holdings.gone, c.changedGone ? QStringList{changedBefore} : QStringList());
            QStringList others{"Data.zip", "Data1.zip", "Data2.zip", "Data3.zip", "Data4.zip"};
            if (c.archiveOwn)
                others.removeAll("Data.zip");
            for (const int n : c.ownCopies)
                others.removeAll("Data" + QString::number(n) + ".zip");
            EXPECT_EQ(holdings.others, others);
        }
    }
}

// Two files under the archive's names with the bytes of one archive the configuration
// wrote (the user copied it): the one written first is its own, the user's copy never;
// where both have one time of change, neither is.
TEST(ArchiveRecordTest, OfTwoFilesWithTheSameBytesOnlyTheFirstWrittenIsOwn)
{
    for (const bool sameTime : {false, true}) {
        SCOPED_TRACE(sameTime ? "copied keeping its time" : "copied");
        QTemporaryDir dir;
        const QString archive = dir.filePath("Data.zip");
        const QString configuration = dir.filePath("Data.ZVB");
        RunFiles::write(dir.filePath("Data2026.zip"), "the configuration's archive");
        ASSERT_EQ(RunFiles::tool("touch", {"-d", "-1 hour", dir.filePath("Data2026.zip")}), 0);
        ASSERT_EQ(RunFiles::tool("cp", QStringList(sameTime ? QStringList{"-p"} : QStringList()) +
                                           QStringList{dir.filePath("Data2026.zip"), dir.filePath("Data2025.zip")}),
                  0);
        RunFiles::recordOwn(configuration, archive, {dir.filePath("Data2026.zip")});
        const ArchiveRecord::Holdings holdings = ArchiveRecord::holdings(
            configuration, archive, {{2025, dir.filePath("Data2025.zip")}, {2026, dir.filePath("Data2026.zip")}}, {});
        EXPECT_EQ(holdings.ownCopies.keys(), sameTime ? QList<int>() : QList<int>{2026});
        EXPECT_EQ(holdings.others, sameTime ? QStringList({"Data2025.zip", "Data2026.zip"}) : QStringList{"Data2025.zip"});
        EXPECT_TRUE(holdings.gone.isEmpty());
    }
}

// The parts of sets written over removable media are kept by set and number: a later
// run's part takes the place of the part of its number (its disk holds it now), parts of
// other numbers and other sets stay, and only those identities are owned on a medium.
TEST(ArchiveRecordTest, PartsAreKeptBySetAndNumber)
{
    QTemporaryDir dir;
    const QString configuration = dir.filePath("Data.ZVB");
    RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
    const QString spanned = "/media/a;b|c%3B%/Data.zip";
    const QString disc = ArchiveRecord::onDisc("/Backups/Data.zip");
    const auto change = [&configuration](const ArchiveRecord::PartsChange &parts) {
        ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave,
                                     [&parts](IniFile &file) { return ArchiveRecord::applyParts(file, parts); }));
    };
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "1:aa"));
    change({spanned, {{1, "10:aa"}, {2, "20:bb"}, {3, "30:cc"}}, {}});
    change({disc, {{1, "40:dd"}}, {}});
    change({spanned, {{1, "11:ee"}, {2, "21:ff"}}, {}});
    EXPECT_EQ(ArchiveRecord::parts(configuration, spanned), (QMap<int, QString>{{1, "11:ee"}, {2, "21:ff"}, {3, "30:cc"}}));
    EXPECT_EQ(ArchiveRecord::parts(configuration, disc), (QMap<int, QString>{{1, "40:dd"}}));
    EXPECT_TRUE(ArchiveRecord::parts(configuration, "/media/other/Data.zip").isEmpty());
    for (const auto &[identity, owned] : {std::pair{"11:ee", true}, std::pair{"30:cc", true}, std::pair{"40:dd", true},
                                          std::pair{"10:aa", false}, std::pair{"20:bb", false}, std::pair{"", false}}) {
        SCOPED_TRACE(identity);
        EXPECT_EQ(ArchiveRecord::ownsOnMedium(configuration, identity), owned);
    }
    // A part removed is forgotten; a set with no part left leaves no trace.
    change({disc, {}, {"40:dd"}});
    EXPECT_TRUE(ArchiveRecord::parts(configuration, disc).isEmpty());
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "40:dd"));
    EXPECT_EQ(ArchiveRecord::parts(configuration, spanned).size(), 3);
    // The other keys of the section are untouched, and a clone owns no part.
    EXPECT_EQ(Profile::readString(configuration, "Backup", "Status"), "OK");
    ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave, ArchiveRecord::startEmpty));
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "11:ee"));
}

// The record's keys are read and written in one place: a file of the program that names
// them, or decides what a configuration owns, or rewrites its record, bypasses the rule
// that a run touches only what its record knows by identity.
TEST(ArchiveRecordTest, OnlyTheRecordReadsAndWritesItsKeys)
{
    const QMap<QString, QStringList> allowed{
        {"ArchivesKey|CopiesKey|WrittenKey|VolumesKey|\"Archives\"|\"Copies\"|\"Written\"|\"Volumes\"",
         {"program/run/archiverecord.h", "program/run/archiverecord.cpp", "program/store/programkeys.cpp"}},
        {"ArchiveRecord::holdings\\(", {"program/run/backup.cpp", "program/run/pendingarchive.cpp"}},
        {"ArchiveRecord::apply\\(", {"program/run/pendingarchive.cpp"}},
        {"ArchiveRecord::applyParts\\(", {"program/run/pendingarchive.cpp", "program/disc/rundiscstep.cpp"}},
        {"ArchiveRecord::startEmpty\\(", {"program/store/configurationclone.cpp"}},
    };
    const QString root = TestEnvironment::sourceDir();
    QDirIterator files(root + "/program", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(root.size() + 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++read;
        for (auto rule = allowed.cbegin(); rule != allowed.cend(); ++rule) {
            if (text.contains(QRegularExpression(rule.key())))
                EXPECT_TRUE(rule.value().contains(relative)) << relative.toStdString() << " uses " << rule.key().toStdString();
        }
    }
    EXPECT_GT(read, 100);
}

} // namespace
