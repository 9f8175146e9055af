#include "program/run/archiverecord.h"

#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/run/archivename.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// An archive the record holds is known by the seal the record keeps of it, reading its
// directory and end records, not its whole: a record without seals (an earlier version's)
// has it read whole once, and the seal that reading takes kept from then on. A time that
// moved over the same bytes has the archive read whole again and sealed anew; other bytes
// (its data with its time moved, its directory with its time put back) make it none of
// the configuration's.
TEST(ArchiveRecordTest, AnArchiveIsKnownByTheSealTheRecordKeepsOfIt)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    RunFiles::write(source + "/noise.bin", RunFiles::noise(6 << 20));
    RunFiles::write(source + "/note.txt", "a note\n");
    const QString archive = dir.filePath("dest/Data.zip");
    QDir().mkpath(dir.filePath("dest"));
    ASSERT_EQ(RunFiles::tool("zip", {"-q", "-0", "-j", archive, source + "/noise.bin", source + "/note.txt"}), 0);
    const QString configuration = dir.filePath("Data.ZVB");
    RunFiles::recordOwn(configuration, archive, {archive});
    const QString identity = RunFiles::identitiesOf({archive}).value(0);
    const auto holdingsNow = [&](qint64 *read = nullptr) {
        const qint64 before = TestEnvironment::bytesReadSoFar();
        const ArchiveRecord::Holdings holdings = ArchiveRecord::holdings(configuration, archive, {}, {});
        if (read)
            *read = TestEnvironment::bytesReadSoFar() - before;
        return holdings;
    };
    const auto keep = [&](const ArchiveRecord::Holdings &holdings) {
        IniFile file = IniFile::load(configuration);
        ASSERT_TRUE(ArchiveRecord::apply(file, {archive, holdings.owned(), holdings.gone, holdings.pieces, holdings.goneElsewhere, holdings.seals}));
        ASSERT_TRUE(file.save(configuration));
    };
    const auto setModified = [&](qint64 seconds) {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFileDevice::FileModificationTime));
    };

    qint64 read = 0;
    const ArchiveRecord::Holdings first = holdingsNow(&read);
    ASSERT_EQ(first.archive, identity);
    EXPECT_GE(read, QFileInfo(archive).size());
    ASSERT_TRUE(first.seals.value(identity).valid());
    keep(first);
    EXPECT_NE(RunFiles::stored(configuration, "Backup", "Seals"), "(none)");

    const ArchiveRecord::Holdings sealed = holdingsNow(&read);
    EXPECT_EQ(sealed.archive, identity);
    EXPECT_LT(read, QFileInfo(archive).size() / 10);
    EXPECT_EQ(sealed.seals.value(identity), first.seals.value(identity));

    setModified(first.seals.value(identity).modifiedNs / 1000000000 + 10);
    const ArchiveRecord::Holdings moved = holdingsNow(&read);
    EXPECT_EQ(moved.archive, identity);
    EXPECT_GE(read, QFileInfo(archive).size());
    EXPECT_TRUE(moved.seals.value(identity).valid());
    EXPECT_NE(moved.seals.value(identity).modifiedNs, first.seals.value(identity).modifiedNs);
    keep(moved);

    const QByteArray bytes = RunFiles::read(archive);
    const qint64 sealedTime = moved.seals.value(identity).modifiedNs / 1000000000;
    struct Change
    {
        const char *name;
        qsizetype at;
        qint64 time;
    };
    const Change changes[] = {
        {"a data byte, its time moved", 4096, sealedTime + 20},
        {"a directory byte, its time put back", bytes.lastIndexOf("PK\x01\x02") + 4, sealedTime},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        QByteArray changed = bytes;
        changed[change.at] = char(changed[change.at] ^ 0x01);
        RunFiles::write(archive, changed);
        setModified(change.time);
        EXPECT_TRUE(holdingsNow().archive.isEmpty());
        RunFiles::write(archive, bytes);
    }
}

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
                                                       {ArchiveRecord::identify(dest + "/Data3.zip")}, {}, {}});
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
                    return ArchiveRecord::apply(file, {archive, {changedBefore, renamedBefore}, {}, {}});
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

// Files under the archive's names with the bytes of one archive the configuration wrote
// are as many of its own as its record lists that identity: a backup of sources that did
// not change writes the same bytes each time, each file one of its own. Where more files
// have those bytes (the user copied one), those written first are its own, the user's copy
// never; where the last taken and one left have one time of change, neither is. The
// entries no file matches any more are gone, one each.
TEST(ArchiveRecordTest, FilesWithTheSameBytesAreOwnAsManyAsTheRecordLists)
{
    struct Case
    {
        const char *name;
        // The files, by copy number (-1 the archive), each with its age in hours; all with
        // the same bytes.
        QMap<int, int> hoursOld;
        // How many entries the record lists with those bytes.
        int listed;
        bool archiveOwn;
        QList<int> ownCopies;
        int gone;
    };
    const Case cases[] = {
        {"listed once, the user's newer copy beside it", {{2026, 2}, {2025, 1}}, 1, false, {2026}, 0},
        {"listed once, the user's copy keeping its time", {{2026, 2}, {2025, 2}}, 1, false, {}, 0},
        {"listed twice, two files", {{-1, 1}, {1, 2}}, 2, true, {1}, 0},
        {"listed five times, five files of one time", {{-1, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 5, true, {1, 2, 3, 4}, 0},
        {"listed twice, a third the user made", {{-1, 3}, {1, 2}, {2, 1}}, 2, true, {1}, 0},
        {"listed three times, one file left", {{-1, 1}}, 3, true, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString archive = dir.filePath("Data.zip");
        const QString configuration = dir.filePath("Data.ZVB");
        QMap<int, QString> copies;
        QString identity;
        for (auto file = c.hoursOld.cbegin(); file != c.hoursOld.cend(); ++file) {
            const QString path = file.key() < 0 ? archive : dir.filePath("Data" + QString::number(file.key()) + ".zip");
            RunFiles::write(path, "the configuration's archive");
            ASSERT_EQ(RunFiles::tool("touch", {"-d", "2026-03-01 12:00:00 UTC -" + QString::number(file.value()) + " hours", path}), 0);
            if (file.key() >= 0)
                copies.insert(file.key(), path);
            identity = ArchiveRecord::identify(path);
        }
        Profile::rewrite(configuration, Profile::Missing::Create, [&](IniFile &file) {
            return ArchiveRecord::startEmpty(file) &&
                   ArchiveRecord::apply(file, {archive, QStringList(c.listed, identity), {}, {}});
        });
        ASSERT_EQ(RunFiles::recordedIdentities(configuration), QStringList(c.listed, identity));
        const ArchiveRecord::Holdings holdings = ArchiveRecord::holdings(configuration, archive, copies, {});
        EXPECT_EQ(!holdings.archive.isEmpty(), c.archiveOwn);
        EXPECT_EQ(holdings.ownCopies.keys(), c.ownCopies);
        EXPECT_EQ(holdings.owned().size(), c.ownCopies.size() + (c.archiveOwn ? 1 : 0));
        EXPECT_EQ(holdings.gone, QStringList(c.gone, identity));
    }
}

// The record lists one entry a file: a change forgets one entry for each file it forgets,
// and leaves the path listing each identity as often as the files it owns; a record of an
// earlier version (copies by number) reads two copies with the same bytes as two files.
TEST(ArchiveRecordTest, EachFileIsOneEntryOfTheRecord)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("Data.zip");
    const QString configuration = dir.filePath("Data.ZVB");
    const QString x = ArchiveRecord::identity(5, QByteArray(32, 'x'));
    const QString y = ArchiveRecord::identity(6, QByteArray(32, 'y'));
    const auto change = [&](const ArchiveRecord::Change &c) {
        Profile::rewrite(configuration, Profile::Missing::Create, [&](IniFile &file) { return ArchiveRecord::apply(file, c); });
        return Profile::readString(configuration, "Backup", ArchiveRecord::ArchivesKey).section('|', 1).split(',');
    };
    EXPECT_EQ(change({archive, {x, x}, {}, {}}), QStringList({x, x}));
    // The next run owns both, and writes the same bytes again.
    EXPECT_EQ(change({archive, {x, x, x}, {}, {}}), QStringList({x, x, x}));
    // One pruned, the new archive of other bytes.
    EXPECT_EQ(change({archive, {x, x, y}, {x}, {}}), QStringList({x, x, y}));
    // Both of one identity pruned, the new archive of those bytes again; the oldest entry goes first.
    EXPECT_EQ(change({archive, {y, x}, {x, x}, {}}), QStringList({y, x}));
    // Applied again (a journal's end recorded twice), the same.
    EXPECT_EQ(change({archive, {y, x}, {x, x}, {}}), QStringList({y, x}));

    for (const QString name : {"Data1.zip", "Data2.zip", "Data.zip"})
        RunFiles::write(dir.filePath(name), "the same bytes");
    const QString same = ArchiveRecord::identify(archive);
    RunFiles::write(configuration, "[When]\nLastSuccessful=1-Jan-2026 10:00:00\n[Backup]\nCopies=" + archive.toUtf8() +
                                       "|1,2\nWritten=" + same.toUtf8() + "\n");
    const ArchiveRecord::Holdings holdings = ArchiveRecord::holdings(
        configuration, archive, {{1, dir.filePath("Data1.zip")}, {2, dir.filePath("Data2.zip")}}, {});
    EXPECT_EQ(holdings.archive, same);
    EXPECT_EQ(holdings.ownCopies.keys(), QList<int>({1, 2}));
}

// The record's entries of other archive paths below the folder a run writes under (dated
// folders) whose files are gone are found where the run sees that place whole, on a fixed
// or RAM disk: the folder gone, or there without a file of those bytes under the archive's
// names (a copy the user renamed keeps its entry). Entries outside that folder, on a
// removable or network disk, or on another file system mounted below it, stay.
TEST(ArchiveRecordTest, EntriesWhoseFilesAreGoneFromFoldersTheRunSeesAreFound)
{
    struct Case
    {
        const char *name;
        DriveInfo::Kind kind;
        bool removable;
        // The folder the run writes under is given.
        bool within;
        bool gone;
    };
    const Case cases[] = {
        {"a fixed disk", DriveInfo::Fixed, false, true, true},
        {"a RAM disk", DriveInfo::RamDisk, false, true, true},
        {"a removable disk", DriveInfo::Removable, true, true, false},
        {"a fixed disk whose device says it is removable", DriveInfo::Fixed, true, true, false},
        {"a network share", DriveInfo::Remote, false, true, false},
        {"no folder given", DriveInfo::Fixed, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString dest = dir.filePath("dest");
        const QString configuration = dir.filePath("Data.ZVB");
        const auto night = [&dest](int day) { return dest + QString("/03-%1-2030/Data.zip").arg(day, 2, 10, QChar('0')); };
        const QString elsewhere = dir.filePath("elsewhere/Data.zip");
        QMap<QString, QString> identities;
        for (const QString &path : {night(1), night(2), night(3), night(4), night(5), elsewhere}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            RunFiles::write(path, "the backup at " + path.toUtf8());
            identities.insert(path, ArchiveRecord::identify(path));
            ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Create, [&](IniFile &file) {
                return ArchiveRecord::apply(file, {path, {identities.value(path)}, {}, {}});
            }));
        }
        // Another disk mounted below the folder, whose archive is not on it now.
        const QString mountPoint = dest + "/usb";
        QDir().mkpath(mountPoint);
        ChildDisk::Tmpfs usb(mountPoint, "1m");
        const QString onUsb = mountPoint + "/Data.zip";
        if (usb.mounted) {
            RunFiles::write(onUsb, "the backup on the stick");
            const QString identity = ArchiveRecord::identify(onUsb);
            ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave, [&](IniFile &file) {
                return ArchiveRecord::apply(file, {onUsb, {identity}, {}, {}});
            }));
            ASSERT_TRUE(QFile::remove(onUsb));
        }
        // The user deletes the first night's folder and the second night's archive (a note
        // beside it stays), renames the third's to a numbered copy, and deletes the folder
        // elsewhere.
        ASSERT_TRUE(QDir(QFileInfo(night(1)).absolutePath()).removeRecursively());
        ASSERT_TRUE(QFile::remove(night(2)));
        RunFiles::write(QFileInfo(night(2)).absolutePath() + "/notes.txt", "the user's");
        ASSERT_TRUE(QFile::rename(night(3), QFileInfo(night(3)).absolutePath() + "/Data3.zip"));
        ASSERT_TRUE(QDir(QFileInfo(elsewhere).absolutePath()).removeRecursively());
        FakeDrives::install().add("/", c.kind, "/dev/vda1").removable = c.removable;
        const ArchiveRecord::Holdings holdings =
            ArchiveRecord::holdings(configuration, night(5), {}, {}, c.within ? dest : QString());
        TestDriveInfo::install(nullptr);
        QMap<QString, QStringList> expected;
        if (c.gone) {
            for (const QString &path : {night(1), night(2)})
                expected.insert(path, {identities.value(path)});
        }
        EXPECT_EQ(holdings.goneElsewhere, expected);
        EXPECT_EQ(holdings.archive, identities.value(night(5)));
    }
}

// A split set (Data.z01, Data.z02, … beside Data.zip) is its configuration's own only
// whole, each piece with the bytes noted when it was written: one piece changed or gone,
// and the set is none of its own (the record forgets it); a record kept before pieces were
// recorded owns none of them; a configuration without a record that has run before adopts
// a set only with pieces no newer than its last. Deleting the set takes only the files
// whose bytes are its own.
TEST(ArchiveRecordTest, ASplitSetIsOwnOnlyWholeWithThePiecesItsRecordHolds)
{
    struct Case
    {
        const char *name;
        // "present" (the set with its pieces), "without pieces" (the set's last piece only,
        // as before pieces were recorded), "none" (no record; the configuration has run).
        QString record;
        // What then became of Data.z02: "", "changed", "removed" or "newer".
        QString piece;
        bool own;
        bool gone;
        // The files deleting the set takes: 0 its last piece, n its piece n.
        QList<int> deleted;
    };
    const Case cases[] = {
        {"recorded whole", "present", "", true, false, {0, 1, 2, 3}},
        {"a piece changed", "present", "changed", false, true, {0, 1, 3}},
        {"a piece removed", "present", "removed", false, true, {0, 1, 3}},
        {"recorded before pieces were", "without pieces", "", false, true, {0}},
        {"no record, run before", "none", "", true, false, {0, 1, 2, 3}},
        {"no record, a piece newer than the set", "none", "newer", false, false, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath("source");
        RunFiles::write(source + "/a.bin", RunFiles::noise(200 << 10));
        const QString archive = dir.filePath("Data.zip");
        ASSERT_EQ(RunFiles::tool("sh", {"-c", "cd \"$1\" && zip -q -0 -s 64k \"$2\" a.bin", "sh", source, archive}), 0);
        ASSERT_EQ(ArchiveName::pieceCount(archive), 3);
        const QString identity = ArchiveRecord::identify(archive);
        const QStringList pieces = ArchiveRecord::identifyPieces(archive);
        ASSERT_EQ(pieces.size(), 3);
        ASSERT_EQ(RunFiles::tool("touch", {"-d", "-1 hour", archive, dir.filePath("Data.z01"), dir.filePath("Data.z02"),
                                           dir.filePath("Data.z03")}),
                  0);
        const QString configuration = dir.filePath("Data.ZVB");
        RunFiles::write(configuration, "[When]\nLastSuccessful=1-Jan-2026 10:00:00\n");
        if (c.record != "none") {
            const QMap<QString, QStringList> recorded =
                c.record == "present" ? QMap<QString, QStringList>{{identity, pieces}} : QMap<QString, QStringList>();
            ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave, [&](IniFile &file) {
                return ArchiveRecord::apply(file, {archive, {identity}, {}, recorded});
            }));
        }
        const QString piece = dir.filePath("Data.z02");
        if (c.piece == "changed") {
            QByteArray bytes = RunFiles::read(piece);
            bytes[100] = char(bytes[100] ^ 0x5a);
            RunFiles::write(piece, bytes);
        } else if (c.piece == "removed") {
            ASSERT_TRUE(QFile::remove(piece));
        } else if (c.piece == "newer") {
            ASSERT_EQ(RunFiles::tool("touch", {piece}), 0);
        }

        const ArchiveRecord::Holdings holdings = ArchiveRecord::holdings(configuration, archive, {}, {"a.bin"});
        EXPECT_EQ(holdings.archive, c.own ? identity : QString());
        EXPECT_EQ(holdings.pieces.value(identity), c.own ? pieces : QStringList());
        EXPECT_EQ(holdings.others, c.own ? QStringList() : QStringList{"Data.zip"});
        EXPECT_EQ(holdings.gone, c.gone ? QStringList{identity} : QStringList());
        EXPECT_EQ(ArchiveRecord::ownSet(configuration, archive, identity, holdings.pieces).keys(), c.deleted);
    }
    // The record keeps the pieces of the sets it holds, and of no other.
    QTemporaryDir dir;
    const QString configuration = dir.filePath("Data.ZVB");
    RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
    const QString archive = dir.filePath("Data.zip");
    const auto change = [&configuration](const ArchiveRecord::Change &change) {
        ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave,
                                     [&change](IniFile &file) { return ArchiveRecord::apply(file, change); }));
    };
    change({archive, {"30:cc", "40:dd"}, {}, {{"30:cc", {"10:aa", "20:bb"}}, {"50:ee", {"60:ff"}}}});
    EXPECT_EQ(Profile::readString(configuration, "Backup", ArchiveRecord::SplitPiecesKey), "30:cc|10:aa,20:bb");
    change({archive, {}, {"30:cc"}, {}});
    EXPECT_EQ(Profile::readString(configuration, "Backup", ArchiveRecord::SplitPiecesKey), "");
    EXPECT_FALSE(IniFile::load(configuration).contains("Backup", ArchiveRecord::SplitPiecesKey));
}

// A set known by a folder opened once is read and removed there: another folder moved to
// its path meanwhile, with files under the set's names, is neither read nor touched, and
// a piece only the newcomer has is no piece of the set. In a folder that is gone nothing
// is left to remove.
TEST(ArchiveRecordTest, ASetIsReadAndRemovedInTheFolderOpened)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    const QString dest = dir.filePath("dest");
    const QString moved = dir.filePath("moved");
    RunFiles::write(source + "/a.bin", RunFiles::noise(200 << 10));
    QDir().mkpath(dest);
    const QString archive = dest + "/Data.zip";
    ASSERT_EQ(RunFiles::tool("sh", {"-c", "cd \"$1\" && zip -q -0 -s 64k \"$2\" a.bin", "sh", source, archive}), 0);
    RunFiles::write(dest + "/Data.zip.a1B2c3", "the engine's temporary piece");
    RunFiles::write(dest + "/Data.z1", "no piece's name");
    const QString identity = ArchiveRecord::identify(archive);
    const QStringList pieces = ArchiveRecord::identifyPieces(archive);
    ASSERT_EQ(pieces.size(), 3);
    const SharedFolderFile::Folder folder(dest);
    ASSERT_TRUE(folder.isOpen());

    ASSERT_TRUE(QDir().rename(dest, moved) && QDir().mkpath(dest));
    const QStringList newcomers{"Data.zip", "Data.z01", "Data.z02", "Data.z03", "Data.z04", "Data.zip.zzzzzz"};
    for (const QString &name : newcomers)
        RunFiles::write(dest + '/' + name, "newcomer");

    EXPECT_EQ(ArchiveRecord::identify(folder, "Data.zip"), identity);
    EXPECT_EQ(ArchiveRecord::identifyPieces(folder, "Data.zip"), pieces);
    EXPECT_TRUE(ArchiveName::removeSet(folder, "Data.zip"));
    EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.z1"});
    for (const QString &name : newcomers)
        EXPECT_EQ(RunFiles::read(dest + '/' + name), QByteArray("newcomer")) << name.toStdString();
    EXPECT_TRUE(ArchiveName::removeSet(SharedFolderFile::Folder(dir.filePath("gone")), "Data.zip"));
}

// The files of an archive's sets are looked for in the folder opened for them. A link to
// another folder, with a longer set of its own under the same names and another set put
// aside, takes the folder's name meanwhile: the pieces counted, the pieces found by their
// names and the sets put aside are those of the folder opened, and only those. A backslash
// in the archive's name is a character of the name like any other.
TEST(ArchiveRecordTest, ASetsFilesAreFoundInTheFolderOpened)
{
    for (const QString base : {"Data", "Da\\ta"}) {
        SCOPED_TRACE(base.toStdString());
        QTemporaryDir dir;
        const QString source = dir.filePath("source");
        const QString dest = dir.filePath("dest");
        const QString other = dir.filePath("other");
        const QString name = base + ".zip";
        const auto writeSet = [&](const QString &folder, int size, const QString &mark) {
            RunFiles::write(source + "/a.bin", RunFiles::noise(size));
            QDir().mkpath(folder);
            ASSERT_EQ(RunFiles::tool("sh", {"-c", "cd \"$1\" && zip -q -0 -s 64k \"$2\" a.bin", "sh", source,
                                            folder + '/' + name}),
                      0);
            RunFiles::write(folder + '/' + QFileInfo(ArchiveName::previousName(name, mark)).fileName(), "set aside");
        };
        writeSet(dest, 200 << 10, "abcdefg");
        writeSet(other, 330 << 10, "zyxwvut");
        const SharedFolderFile::Folder folder(dest);
        ASSERT_TRUE(folder.isOpen());
        ASSERT_TRUE(QDir().rename(dest, dir.filePath("moved")));
        ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(dest).constData()), 0);

        const QMap<int, QString> pieces{{1, base + ".z01"}, {2, base + ".z02"}, {3, base + ".z03"}};
        EXPECT_EQ(ArchiveName::pieceCount(folder, name), 3);
        EXPECT_EQ(ArchiveName::setPieces(folder, name), pieces);
        EXPECT_EQ(ArchiveName::existingPieces(folder, name), pieces);
        EXPECT_EQ(ArchiveName::previousNamesFound(folder, name), QStringList{'.' + base + ".abcdefg.old.zip"});
    }
}

// Parts of no known set (a disc's, those a run left when it did not finish, a record kept
// before sets had identities) are kept by set and number: a later run's part takes the
// place of the part of its number (its disk holds it now), parts of other numbers and
// other sets stay, and only those identities are owned on a medium.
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
    // The parts of the one set of no known identity under a path.
    const auto parts = [&configuration](const QString &set) {
        const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(configuration, set);
        EXPECT_LE(sets.size(), 1);
        return sets.isEmpty() ? QMap<int, QString>() : sets.first().parts;
    };
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "1:aa"));
    change({spanned, {{1, "10:aa"}, {2, "20:bb"}, {3, "30:cc"}}, {}});
    change({disc, {{1, "40:dd"}}, {}});
    change({spanned, {{1, "11:ee"}, {2, "21:ff"}}, {}});
    EXPECT_EQ(parts(spanned), (QMap<int, QString>{{1, "11:ee"}, {2, "21:ff"}, {3, "30:cc"}}));
    EXPECT_EQ(parts(disc), (QMap<int, QString>{{1, "40:dd"}}));
    EXPECT_TRUE(parts("/media/other/Data.zip").isEmpty());
    for (const auto &[identity, owned] : {std::pair{"11:ee", true}, std::pair{"30:cc", true}, std::pair{"40:dd", true},
                                          std::pair{"10:aa", false}, std::pair{"20:bb", false}, std::pair{"", false}}) {
        SCOPED_TRACE(identity);
        EXPECT_EQ(ArchiveRecord::ownsOnMedium(configuration, identity), owned);
    }
    // A part removed is forgotten; a set with no part left leaves no trace.
    change({disc, {}, {QString("40:dd")}});
    EXPECT_TRUE(parts(disc).isEmpty());
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "40:dd"));
    EXPECT_EQ(parts(spanned).size(), 3);
    // The other keys of the section are untouched, and a clone owns no part.
    EXPECT_EQ(Profile::readString(configuration, "Backup", "Status"), "OK");
    ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave, ArchiveRecord::startEmpty));
    EXPECT_FALSE(ArchiveRecord::ownsOnMedium(configuration, "11:ee"));
}

// Sets spanned over disks are kept by their identities, so that the generations of one
// archive stand side by side, oldest first; "Keep last" counts those sets and never an
// entry of no known set (a record of an earlier version reads as one). A set found past
// "Keep last" stays past it, and goes from the record once its last part is forgotten.
TEST(ArchiveRecordTest, SpannedSetsAreKeptByIdentityAndCountedForKeepLast)
{
    const QString path = "/media/u;b/Data.zip";
    const QString stored = "/media/u%3Bb/Data.zip|";
    struct Case
    {
        const char *name;
        // Volumes= before the change.
        QString before;
        ArchiveRecord::PartsChange change;
        QString after;
        // The sets past Keep last 1 and 2 then.
        QStringList pastOne;
        QStringList pastTwo;
        // The sets a new set replaces then (Overwrite).
        QStringList replaced;
    };
    const Case cases[] = {
        {"a first set",
         "",
         {path, {{1, "10:a1"}, {2, "20:a2"}}, {}, "20:a2"},
         stored + "set=20:a2,1=10:a1,2=20:a2",
         {},
         {},
         {"20:a2"}},
        {"a second set beside the first, its parts of the same numbers",
         stored + "set=20:a2,1=10:a1,2=20:a2",
         {path, {{1, "11:b1"}, {2, "21:b2"}}, {}, "21:b2"},
         stored + "set=20:a2,1=10:a1,2=20:a2;" + stored + "set=21:b2,1=11:b1,2=21:b2",
         {"20:a2"},
         {}, {"21:b2"}},
        {"a part removed for room is forgotten from its own set",
         stored + "set=20:a2,1=10:a1,2=20:a2;" + stored + "set=21:b2,1=11:b1",
         {path, {{1, "12:c1"}}, {QString("10:a1")}, "12:c1"},
         stored + "set=20:a2,2=20:a2;" + stored + "set=21:b2,1=11:b1;" + stored + "set=12:c1,1=12:c1",
         {"20:a2", "21:b2"},
         {"20:a2"}, {"12:c1"}},
        {"a set past Keep last is marked, and stays past it",
         stored + "set=20:a2,1=10:a1,2=20:a2;" + stored + "set=21:b2,1=11:b1",
         {path, {}, {QString("10:a1")}, "20:a2", true},
         stored + "set=20:a2,2=20:a2,pastKeep;" + stored + "set=21:b2,1=11:b1",
         {"20:a2"},
         {"20:a2"}, {"20:a2", "21:b2"}},
        {"a set with its last part forgotten leaves the record",
         stored + "set=20:a2,2=20:a2,pastKeep;" + stored + "set=21:b2,1=11:b1",
         {path, {}, {QString("20:a2")}, "20:a2", true},
         stored + "set=21:b2,1=11:b1",
         {},
         {}, {"21:b2"}},
        {"a record of an earlier version: its parts are of no known set, never counted",
         stored + "1=10:a1,2=20:a2",
         {path, {{1, "11:b1"}}, {}, "11:b1"},
         stored + "1=10:a1,2=20:a2;" + stored + "set=11:b1,1=11:b1",
         {},
         {}, {"11:b1"}},
        {"parts a run left go to the entry of no known set, by number",
         stored + "1=10:a1,2=20:a2;" + stored + "set=11:b1,1=11:b1",
         {path, {{1, "13:d1"}}, {}},
         stored + "1=13:d1,2=20:a2;" + stored + "set=11:b1,1=11:b1",
         {},
         {}, {"11:b1"}},
        {"parts of a run that did not finish are an entry of their own, with the archive it set aside",
         stored + "1=10:a1,2=20:a2;" + stored + "set=11:b1,1=11:b1",
         {path, {{1, "13:d1"}}, {}, {}, false, true, "11:b1"},
         stored + "1=10:a1,2=20:a2;" + stored + "set=11:b1,1=11:b1;" + stored + "1=13:d1,unfinished,aside=11:b1",
         {},
         {}, {"11:b1"}},
        {"the same run's parts recorded again are the same entry",
         stored + "set=11:b1,1=11:b1;" + stored + "1=13:d1,unfinished,aside=11:b1",
         {path, {{1, "13:d1"}}, {}, {}, false, true, "11:b1"},
         stored + "set=11:b1,1=11:b1;" + stored + "1=13:d1,unfinished,aside=11:b1",
         {},
         {}, {"11:b1"}},
        {"an unfinished run's archive set aside has its name back, one part still waits",
         stored + "set=11:b1,1=11:b1;" + stored + "1=13:d1,2=23:d2,unfinished,aside=11:b1",
         {path, {}, {QString("13:d1")}, {}, false, true, {}, "11:b1"},
         stored + "set=11:b1,1=11:b1;" + stored + "2=23:d2,unfinished",
         {},
         {}, {"11:b1"}},
        {"a part with the bytes of another set's part is forgotten from its own set alone",
         stored + "set=20:a2,1=10:a1,2=15:xx;" + stored + "set=21:b2,1=11:b1,2=15:xx",
         {path, {}, {ArchiveRecord::PartOf::ofSet("20:a2", 2, "15:xx")}},
         stored + "set=20:a2,1=10:a1;" + stored + "set=21:b2,1=11:b1,2=15:xx",
         {"20:a2"},
         {}, {"21:b2"}},
        {"a run's part that did not finish, alike to a kept set's, goes from the run's entry",
         stored + "set=21:b2,1=11:b1,2=15:xx;" + stored + "2=15:xx,unfinished",
         {path, {}, {ArchiveRecord::PartOf::ofUnfinished(2, "15:xx")}},
         stored + "set=21:b2,1=11:b1,2=15:xx",
         {},
         {}, {"21:b2"}},
        {"a part known by its bytes alone goes from the entry deleted first, one entry a file",
         stored + "set=20:a2,1=10:a1,2=15:xx;" + stored + "set=21:b2,1=11:b1,2=15:xx,pastKeep;" + stored +
             "2=15:xx,unfinished",
         {path, {}, {QString("15:xx"), QString("15:xx")}},
         stored + "set=20:a2,1=10:a1,2=15:xx;" + stored + "set=21:b2,1=11:b1,pastKeep",
         {"21:b2"},
         {"21:b2"}, {"21:b2", "20:a2"}},
        {"another path's sets are neither changed nor counted",
         "/other/Data.zip|set=20:a2,1=10:a1,2=20:a2",
         {path, {{1, "11:b1"}}, {QString("10:a1")}, "11:b1"},
         "/other/Data.zip|set=20:a2,1=10:a1,2=20:a2;" + stored + "set=11:b1,1=11:b1",
         {},
         {}, {"11:b1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString configuration = dir.filePath("Data.ZVB");
        RunFiles::write(configuration, ("[Backup]\nVolumes=" + c.before + "\n").toUtf8());
        ASSERT_TRUE(Profile::rewrite(configuration, Profile::Missing::Leave,
                                     [&c](IniFile &file) { return ArchiveRecord::applyParts(file, c.change); }));
        EXPECT_EQ(Profile::readString(configuration, "Backup", ArchiveRecord::VolumesKey), c.after);
        EXPECT_EQ(ArchiveRecord::setsPastKeep(configuration, path, 1), c.pastOne);
        EXPECT_EQ(ArchiveRecord::setsPastKeep(configuration, path, 2), c.pastTwo);
        EXPECT_TRUE(ArchiveRecord::setsPastKeep(configuration, path, 0).isEmpty());
        EXPECT_EQ(ArchiveRecord::setsReplaced(configuration, path), c.replaced);
    }
}

// The disks of one drive (a folder) as the system tells them: whichever is put in is the
// one the drive holds, known by its UUID and label, or none (a fixed disk) when none is named.
class RecordedDisks
{
public:
    explicit RecordedDisks(const QString &drive) : m_drive(drive) {}
    ~RecordedDisks() { TestDriveInfo::install(nullptr); }
    RecordedDisks(const RecordedDisks &) = delete;
    RecordedDisks &operator=(const RecordedDisks &) = delete;
    void put(const QString &uuid, const QString &label)
    {
        DriveInfo &drive = FakeDrives::install().add(m_drive, uuid.isEmpty() ? DriveInfo::Fixed : DriveInfo::Removable);
        drive.uuid = uuid;
        drive.label = label;
    }

private:
    QString m_drive;
};

// Two sticks in one drive: the record keeps the files of each under the disk they live on.
// What the stick in the drive holds is judged by its own entries alone: the other's are
// kept as they are, never forgotten, never called its. An entry without a disk (an earlier
// version's) is judged on whichever stick is in: what is found there becomes that stick's,
// the rest stays for the other. On a fixed disk such an entry reads as it always did.
TEST(ArchiveRecordTest, EachDiskKeepsItsOwnEntriesAndAnEntryWithoutADiskIsJudgedOnTheOneIn)
{
    QTemporaryDir dir;
    const QString drive = dir.filePath("usb");
    QDir().mkpath(drive);
    const QString archive = drive + "/Data.zip";
    const QString configuration = dir.filePath("Data.ZVB");
    RecordedDisks disks(drive);
    const QByteArray onX = "the archive on stick X";
    const QByteArray onY = "the archive on stick Y";
    const QString x = ArchiveRecord::identity(onX.size(), QCryptographicHash::hash(onX, QCryptographicHash::Sha256));
    const QString y = ArchiveRecord::identity(onY.size(), QCryptographicHash::hash(onY, QCryptographicHash::Sha256));
    // The run's end on the disk in the drive, as the run records it.
    const auto runEnds = [&](const ArchiveRecord::Holdings &holdings, const QString &written) {
        IniFile file = IniFile::load(configuration);
        ArchiveRecord::Change change{archive, holdings.owned() << written, holdings.gone, {}};
        change.disk = change.drive = holdings.disk;
        ASSERT_TRUE(ArchiveRecord::apply(file, change));
        ASSERT_TRUE(file.save(configuration));
    };
    const auto insert = [&](const QString &uuid, const QString &label, const QByteArray &bytes) {
        disks.put(uuid, label);
        RunFiles::write(archive, bytes);
    };
    const auto holdingsNow = [&] { return ArchiveRecord::holdings(configuration, archive, {}, {}); };

    RunFiles::write(configuration, "[Backup]\nArchives=\n");
    insert("AAAA-0001", "STICKX", onX);
    ASSERT_NO_FATAL_FAILURE(runEnds(holdingsNow(), x));
    insert("BBBB-0002", "STICKY", onY);
    ArchiveRecord::Holdings holdings = holdingsNow();
    EXPECT_TRUE(holdings.archive.isEmpty()) << "a stick's own archive taken for another's";
    EXPECT_TRUE(holdings.gone.isEmpty()) << "the other stick's archive forgotten";
    EXPECT_EQ(holdings.others, QStringList{"Data.zip"});
    // The run on that stick put its own archive there (as the user's file's bytes).
    ASSERT_NO_FATAL_FAILURE(runEnds(holdings, y));
    for (const auto &[uuid, label, bytes, identity] :
         {std::tuple{"AAAA-0001", "STICKX", onX, x}, std::tuple{"BBBB-0002", "STICKY", onY, y}}) {
        SCOPED_TRACE(label);
        insert(uuid, label, bytes);
        holdings = holdingsNow();
        EXPECT_EQ(holdings.archive, identity);
        EXPECT_TRUE(holdings.others.isEmpty()) << holdings.others.join(' ').toStdString();
        EXPECT_TRUE(holdings.gone.isEmpty());
        EXPECT_TRUE(holdings.disk.contains("uuid=" + QString(uuid))) << holdings.disk.toStdString();
    }
    EXPECT_EQ(RunFiles::stored(configuration, "Backup", "Archives"),
              archive + "|uuid=AAAA-0001,label=STICKX,at=" + drive + ',' + x + ';' + archive +
                  "|uuid=BBBB-0002,label=STICKY,at=" + drive + ',' + y);
    EXPECT_EQ(RunFiles::stored(configuration, "Backup", "Drive"), "uuid=BBBB-0002,label=STICKY,at=" + drive);

    // An earlier version's record, which knew no disks.
    RunFiles::write(configuration, ("[Backup]\nArchives=" + archive + '|' + x + ',' + y + "\n").toUtf8());
    insert("AAAA-0001", "STICKX", onX);
    holdings = holdingsNow();
    EXPECT_EQ(holdings.archive, x);
    EXPECT_TRUE(holdings.gone.isEmpty()) << "the other stick's archive forgotten";
    ASSERT_NO_FATAL_FAILURE(runEnds(holdings, {}));
    insert("BBBB-0002", "STICKY", onY);
    EXPECT_EQ(holdingsNow().archive, y) << "an earlier version's entry lost the stick not in the drive";
    // On a fixed disk, as before: what is not there is gone.
    RunFiles::write(configuration, ("[Backup]\nArchives=" + archive + '|' + x + ',' + y + "\n").toUtf8());
    insert({}, {}, onX);
    holdings = holdingsNow();
    EXPECT_EQ(holdings.archive, x);
    EXPECT_EQ(holdings.gone, QStringList{y});
    EXPECT_TRUE(holdings.disk.isEmpty());
}

// A part a run deleted is kept in its journal with the entry that held it, and read back
// the same; one an earlier version noted by its identity alone reads as that.
TEST(ArchiveRecordTest, APartDeletedIsNotedWithItsEntry)
{
    using ArchiveRecord::PartOf;
    for (const PartOf &part : {PartOf::ofSet("20:a2", 2, "15:xx"), PartOf::ofNoKnownSet(3, "30:cc"),
                               PartOf::ofUnfinished(1, "10:a1"), PartOf(QString("40:dd"))}) {
        SCOPED_TRACE(part.text().toStdString());
        EXPECT_EQ(PartOf::fromText(part.text()), part);
    }
    EXPECT_EQ(PartOf::fromText("40:dd"), PartOf(QString("40:dd")));
    EXPECT_EQ(PartOf::fromText("15:xx/2/set=20:a2").set, "20:a2");
}

// The record's keys are read and written in one place: a file of the program that names
// them, or decides what a configuration owns, or rewrites its record, bypasses the rule
// that a run touches only what its record knows by identity. A change the program makes
// to an archive goes to the record beside the call that makes it.
TEST(ArchiveRecordTest, OnlyTheRecordReadsAndWritesItsKeys)
{
    const QMap<QString, QStringList> allowed{
        {"ArchivesKey|CopiesKey|WrittenKey|VolumesKey|SplitPiecesKey|SealsKey|DriveKey|LeftKey|\"Archives\"|\"Copies\"|"
         "\"Written\"|\"Volumes\"|\"SplitPieces\"|\"Seals\"|\"Left\"",
         {"program/run/archiverecord.h", "program/run/archiverecordkeys.cpp", "program/store/programkeys.cpp"}},
        // A file is known for an identity the record holds through one door, by its seal where it bears it.
        {"ArchiveRecord::holds\\(|ArchiveRecord::seals\\(",
         {"program/run/pendingarchiveprune.cpp", "program/run/pendingarchivefolder.cpp"}},
        {"ArchiveRecord::holdings\\(", {"program/run/backup.cpp", "program/run/pendingarchiverecovery.cpp"}},
        {"ArchiveRecord::apply\\(", {"program/run/pendingarchiveinternal.h"}},
        {"ArchiveRecord::ownSet\\(", {"program/run/pendingarchive.cpp"}},
        {"ArchiveRecord::applyParts\\(", {"program/run/pendingarchive.cpp", "program/run/pendingarchiveinternal.h",
                                            "program/run/pendingarchiverecovery.cpp", "program/disc/rundiscstep.cpp"}},
        {"ArchiveRecord::setsPastKeep\\(|ArchiveRecord::setsReplaced\\(", {"program/run/pendingarchivecommit.cpp"}},
        {"ArchiveRecord::startEmpty\\(", {"program/store/configurationclone.cpp"}},
        // The program's own changes of an archive (the viewer's Delete) reach the record
        // through its door, beside the one call that makes them.
        {"ArchiveRecord::chang(ing|ed)ByProgram\\(|StartRemove\\(", {"program/viewers/frmlistoperations.cpp"}},
        // Which disk a removable destination is, and whether it is in its drive, is judged by
        // the record's one door for disks: the identity the system gives a file system is
        // read nowhere else, and the run asks the door before it writes.
        {"\\.(uuid|serial)\\b", {"program/run/archiverecorddisks.cpp"}},
        {"ArchiveRecord::diskNotInDrive\\(", {"program/run/diskindrive.cpp"}},
        {"ArchiveRecord::(wentAway|keepLeft|leftInDrive|forgetLeft)\\(",
         {"program/run/pendingarchivetexts.cpp", "program/run/pendingarchivecommit.cpp",
          "program/run/pendingarchiverecovery.cpp", "program/run/pendingarchiveinternal.h"}},
        // What opens "the backup" opens the archive the record says the last run wrote.
        {"ArchiveRecord::lastWritten\\(",
         {"program/mainwindow/frmmaincommands.cpp", "program/mainwindow/modmaindisplayfunctions.cpp"}},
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
            if (text.contains(QRegularExpression(rule.key()))) {
                EXPECT_TRUE(rule.value().contains(relative)) << relative.toStdString() << " uses " << rule.key().toStdString();
            }
        }
    }
    EXPECT_GT(read, 100);
}

// The text of one of the program's source files.
QString sourceText(const QString &relative)
{
    QFile file(TestEnvironment::sourceDir() + '/' + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of the run's archive code, its files (program/run/pendingarchive*) one after
// another: a rule counted there holds whichever of them the code is in.
QString runArchiveText()
{
    const QStringList names = QDir(TestEnvironment::sourceDir() + "/program/run")
                                  .entryList({"pendingarchive*.cpp", "pendingarchive*.h"}, QDir::Files, QDir::Name);
    QString text;
    for (const QString &name : names)
        text += sourceText("program/run/" + name);
    return text;
}

// The first text in `source` that `pattern` matches, with its line: empty when none does.
std::string firstMatch(const QString &source, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(source);
    if (!match.hasMatch())
        return {};
    return match.captured().toStdString() + " at line " + std::to_string(source.left(match.capturedStart()).count('\n') + 1);
}

// Every piece of a split set and every part of a spanned set, on every kind of disk, is put
// in place by one door that never puts it over a file (another set's part, the user's
// file): the writer commits only through it, and the run moves pieces and parts only by
// renames that take a name while it is free. A new commit or a replacing rename fails here
// until it goes through the door.
TEST(SetFileDoors, APieceOrPartIsPutInPlaceOnlyWhereNoFileIs)
{
    const QString sink = sourceText("platform/zip/zipsplitsink.cpp");
    ASSERT_FALSE(sink.isEmpty());
    EXPECT_EQ(sink.count(QRegularExpression(R"((?:\.|->)commit\(\))")), 1) << "a piece committed around putInPlace()";
    EXPECT_TRUE(sink.contains("file.setReplacing(SharedFolderFile::Replacing::OnlyIfFree);\n    if (file.commit())"));
    const QString run = runArchiveText();
    ASSERT_FALSE(run.isEmpty());
    // The definition, and the one archive a journal of an earlier version has replaced.
    EXPECT_EQ(run.count(QRegularExpression(R"(Replacing::Replace\b)")), 1);
    EXPECT_EQ(run.count(QRegularExpression(R"(\breplaceWith\()")), 2);
    EXPECT_EQ(run.count(QRegularExpression(R"((?<!\w)(?:std)?::rename(?:at2?)?\s*\()")), 0);
}

// Every deletion of a file the configuration knows as its own (Overwrite's old set, Keep
// last's copies, the room made on disks, a run's own parts) goes through one function that
// reads the file's identity again right before it goes. What else the run deletes is its
// own working files under its hidden names (in one function: the set it wrote by the
// identities it noted, every other file under those names, which nobody could foresee, by
// its name; before, the second name or copy an update starts from, by the identity it had
// when made), its journal (through its lock, only while its name leads to the file
// locked), and the archive an update started from.
TEST(SetFileDoors, ARecordedFileIsDeletedOnlyByItsIdentity)
{
    const QString run = runArchiveText();
    ASSERT_FALSE(run.isEmpty());
    const QRegularExpression removals(R"(SharedFolderFile::remove\(|\bremoveInFolder\((?!const|written\))|(?<!\block)\.removeFile\((?!name\)|file\))|ArchiveName::removeSet\((?!folder, name\))|\bremoveSetInFolder\((?!const|run\.writePath\)|temporary\)|previous\) && !files)|\bremoveMade\((?!const|folder, working, made\)))");
    EXPECT_EQ(firstMatch(run, removals), "") << "a deletion around removeRecorded()";
    // In removeRecorded(), and in removeMade() only while the name still leads to what the
    // run made (an update's starting point, one file or the pieces of a split set); the
    // run's hidden files in removeRunFiles() alone, from the discard, the recovery, an
    // update that left its archive as it was (its second name for it), and a later run that
    // finds the disk a run left them on when it went away in the drive again.
    EXPECT_EQ(run.count("folder.removeFile(name)"), 2);
    EXPECT_TRUE(run.contains("now.device == made.device && now.inode == made.inode && folder.removeFile(name)"));
    EXPECT_EQ(run.count("removeMade(folder, working, made)"), 3);
    EXPECT_EQ(run.count("folder.removeFile(file)"), 1);
    EXPECT_EQ(run.count(QRegularExpression(R"(\bremoveRunFiles\((?!const))")), 4);
}

// The files of the run's sets in their folder (the destination's, held for a whole commit,
// discard or recovery) are renamed, removed and looked at only through inFolder(), never by
// their paths: a folder put in place of the destination, or of a folder on its way, meanwhile
// changes nothing of what the run does. The journal, beside the configuration, is read,
// written and removed through its lock. The sets the run removes with the engine's temporary files, and
// the bytes it reads to know a file by its identity or count a set's pieces, are found, listed and read in the
// folder too, never by a path; an update's starting point is linked or copied there too.
// Every folder the run looks in (the destination, a disk in the drive, the configurations'
// folders) is listed through a folder opened once as well, never by its path.
TEST(SetFileDoors, ThePendingArchiveActsInItsFolderNeverByPath)
{
    const QString run = runArchiveText();
    ASSERT_FALSE(run.isEmpty());
    const QRegularExpression byPath(
        R"(SharedFolderFile::(?:rename|remove)\(|(?<![\w.>])::(?:l?stat|f?statat|unlinkat|unlink|rename|renameat2?|link|linkat)\s*\(|QFile::(?:rename|remove|copy)\s*\(|\bQDir\b[^;]*\.(?:remove|rename)\s*\()"
        R"(|ArchiveName::removeSet\b(?!\(folder, name\))|ArchiveRecord::identify(?:Pieces)?\b(?!\(folder, name\))|ArchiveName::pieceCount\b(?!\(folder, name\))|FileDigest::of\b(?!\(read\)))");
    EXPECT_EQ(firstMatch(run, byPath), "") << "a file acted on by its path";
    const QRegularExpression listedByPath(R"(\.entry(?:Info)?List\s*\(|\bQDirIterator\b)");
    QDirIterator sources(TestEnvironment::sourceDir() + "/program/run", {"*.cpp", "*.h"}, QDir::Files);
    int scanned = 0;
    for (; sources.hasNext(); ++scanned) {
        const QString name = sources.nextFileInfo().fileName();
        EXPECT_EQ(firstMatch(sourceText("program/run/" + name), listedByPath), "")
            << "a folder listed by its path in " << name.toStdString();
    }
    EXPECT_GT(scanned, 20);
    // One folder held for each of the update's start, the commit, the discard and the
    // recovery.
    EXPECT_EQ(run.count(QRegularExpression(R"(destination(?:\.emplace)?\((?:run\.)?(?:plan\.)?archive\))")), 4);
    EXPECT_EQ(run.count("folder.renameFile("), 1);
}

// What a file found under a spanned archive's names on a disk is to the record (a part of
// the previous backup, of an older set kept, of a set that goes, of a run that did not finish,
// or another's) is judged in one place, RecordedParts: the run's code reads the record's
// entries there alone (and the waits of runs that did not finish where it puts their archives
// back), and nowhere maps a file's bytes to a recorded part itself.
TEST(SetFileDoors, WhatADiskHoldsIsJudgedThroughOneDoor)
{
    const QString run = runArchiveText();
    ASSERT_FALSE(run.isEmpty());
    EXPECT_EQ(run.count("ArchiveRecord::entries("), 1);
    EXPECT_EQ(run.count("ArchiveRecord::unfinishedParts("), 1);
    EXPECT_EQ(firstMatch(run, QRegularExpression(R"(\.parts\.key\(|\.parts\.values?\(\)\.contains\()")), "")
        << "a part found by its bytes around RecordedParts";
}

// The pieces of the set a run wrote are put in place and taken back as the identities the
// run noted tell them (writtenPieces()), never as whatever has a piece's name beside the
// run's hidden name: those names are only looked at to name what another put there, and
// by the one function that removes the run's hidden files, which takes a piece found there
// by its name only when the run noted no identity for it. Pieces under the archive's own
// names are found by name only to be checked against the record (what is left of a set
// whose last piece is gone).
TEST(SetFileDoors, TheRunsOwnPiecesAreFoundByTheirIdentities)
{
    const QString run = runArchiveText();
    ASSERT_FALSE(run.isEmpty());
    const QRegularExpression byName(
        R"(existingPieces\((?!const|pending\)|archive\)|previous\)|set\)|from\)\.keys|folder, name\)|plan\.archive\)))");
    EXPECT_EQ(firstMatch(run, byName), "") << "pieces found by their names";
    EXPECT_EQ(run.count("existingPieces(pending)"), 1);
    EXPECT_EQ(run.count("existingPieces(folder, name)"), 1);
    EXPECT_EQ(run.count("existingPieces(plan.archive)"), 1);
}

} // namespace
