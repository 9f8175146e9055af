// Damage that costs the entries it hits and no others, also across the pieces of split
// sets and 7-Zip's volumes: restored through `zipbench extract`, the engine from the
// command line, and compared with what 7-Zip restores of the same damaged archive.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ZipTestTools;

namespace {

// What a restore left in a folder, against the files it should hold (name -> bytes).
struct SalvagedFiles
{
    QStringList alike; // as they should be
    QStringList wrong; // present with other bytes, or under a name that is not theirs
};

SalvagedFiles restoredIn(const QString &folder, const QMap<QString, QByteArray> &expected)
{
    SalvagedFiles restored;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        (expected.value(file) == readFile(folder + u'/' + file) && expected.contains(file) ? restored.alike : restored.wrong)
            << file;
    }
    restored.alike.sort();
    return restored;
}

// What `zipbench extract` says: each warning's line ("name: text") and its result line.
struct SalvageReport
{
    QStringList warnings;
    QString result;

    bool names(const QString &name) const
    {
        return std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString &w) { return w.startsWith(name + QStringLiteral(": ")); });
    }
    bool succeeded() const { return result.contains(ZipEngine::CodeText(0, ZipResult::Success)); }
};

SalvageReport benchExtract(const QString &archive, const QString &folder, const QString &password = {})
{
    QStringList arguments{QStringLiteral("extract"), archive, folder};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password") << password;
    const Run ran = run(TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench"), arguments);
    SalvageReport benched;
    for (const QString &line : ran.output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("warning: ")))
            benched.warnings << line.mid(9);
        else if (line.startsWith(QStringLiteral("extract: ")))
            benched.result = line;
    }
    return benched;
}

// The files `7z x` restores as they should be.
QStringList sevenZipRestores(const QString &archive, const QString &folder, const QMap<QString, QByteArray> &expected,
                             const QString &password = {})
{
    run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + password, QStringLiteral("-o") + folder, archive});
    return restoredIn(folder, expected).alike;
}

quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Where the data of the AES extra field of the header at `header` start (a central
// header when `central`, else a local one); -1 when it has none.
qsizetype aesFieldData(const QByteArray &bytes, qsizetype header, bool central)
{
    const qsizetype nameLength = u16At(bytes, header + (central ? 28 : 26));
    const qsizetype extraLength = u16At(bytes, header + (central ? 30 : 28));
    qsizetype at = header + (central ? 46 : 30) + nameLength;
    for (const qsizetype end = at + extraLength; at + 4 <= end; at += 4 + u16At(bytes, at + 2)) {
        if (u16At(bytes, at) == 0x9901)
            return at + 4;
    }
    return -1;
}

QByteArray flipped(QByteArray bytes, qsizetype at, int bit)
{
    bytes[at] = char(bytes[at] ^ (1 << bit));
    return bytes;
}

class ZipSalvageTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// One damaged byte in one record's AES extra field, or in the end record of an AES
// archive, once made libzip refuse the whole directory: every encrypted file was listed
// without a name and none restored, "successfully". Now the damage costs its entry at
// most (a record's AES field is read from its local header where that is sound), the
// entry whose fields are all damaged is named, the archive is named, and the run never
// says success.
TEST_F(ZipSalvageTest, DamagedAesFieldsCostNoMoreThanTheirEntry)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 6; ++i)
        writeFile(root + QStringLiteral("/f%1.%2").arg(i).arg(i % 2 ? QStringLiteral("bin") : QStringLiteral("txt")),
                  i % 2 ? noise(9000 + i, quint32(i)) : sampleText(60 + i * 20, i));
    writeFile(root + QStringLiteral("/tiny.txt"), "under twenty"); // AE-2 keeps no CRC for it
    const QMap<QString, QByteArray> expected = filesOf(root);
    const QString seven = path(QStringLiteral("seven.zip"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-pPASS"), seven, QStringLiteral(".")}, root).exitCode, 0);
    const QString own = path(QStringLiteral("own.zip"));
    ZipEngine writer;
    writer.setPassword(QStringLiteral("PASS"));
    writer.setStorePaths(false);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        writer.AddFileSpec(root + u'/' + it.key());
    writer.setArchivePath(own);
    ASSERT_EQ(writer.StartZip(), ZipResult::Success);

    for (const QString &archive : {seven, own}) {
        const QByteArray bytes = readFile(archive);
        const qsizetype first = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        const qsizetype last = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        const qsizetype lastLocal = qFromLittleEndian<quint32>(bytes.constData() + last + 42);
        const QString lastName = QString::fromUtf8(bytes.mid(last + 46, u16At(bytes, last + 28)));
        const qsizetype lastField = aesFieldData(bytes, last, true);
        const qsizetype firstField = aesFieldData(bytes, first, true);
        ASSERT_TRUE(lastField > 0 && firstField > 0 && aesFieldData(bytes, lastLocal, false) > 0);
        const struct
        {
            const char *damage;
            QByteArray bytes;
            QString lost; // the entry the damage costs, if any
            // What the listing ends with: with warnings where only records were repaired,
            // an end record that disagrees with the directory among them (every entry is
            // listed all the same).
            int listing;
        } cases[] = {
            {"the vendor of the last record's AES field", flipped(bytes, lastField + 2, 0), {}, ZipResult::CompletedWithWarnings},
            {"the key strength of the first record's AES field", flipped(bytes, firstField + 4, 2), {}, ZipResult::CompletedWithWarnings},
            {"the version of the last record's AES field", flipped(bytes, lastField, 3), {}, ZipResult::CompletedWithWarnings},
            {"the vendor in the last record and in its local header",
             flipped(flipped(bytes, lastField + 2, 0), aesFieldData(bytes, lastLocal, false) + 2, 0), lastName,
             ZipResult::CompletedWithWarnings},
            {"the end record's count of entries on its disk", flipped(bytes, end + 8, 0), {}, ZipResult::CompletedWithWarnings},
            {"the end record's disk of the directory", flipped(bytes, end + 6, 0), {}, ZipResult::CompletedWithWarnings},
        };
        int index = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(QFileInfo(archive).fileName().toStdString() + ": " + c.damage);
            const QString damaged = path(QStringLiteral("damaged%1-%2").arg(index).arg(QFileInfo(archive).fileName()));
            writeFile(damaged, c.bytes);
            const QString folder = path(QStringLiteral("out%1-%2").arg(index++).arg(QFileInfo(archive).baseName()));
            const SalvageReport benched = benchExtract(damaged, folder, QStringLiteral("PASS"));
            EXPECT_FALSE(benched.succeeded()) << benched.result.toStdString();
            EXPECT_TRUE(benched.names(damaged)) << benched.warnings.join(u'\n').toStdString();
            EXPECT_FALSE(benched.names(QString())) << "a warning without a name";
            const SalvagedFiles restored = restoredIn(folder, expected);
            EXPECT_TRUE(restored.wrong.isEmpty()) << restored.wrong.join(u' ').toStdString();
            QStringList wanted = expected.keys();
            wanted.removeOne(c.lost);
            EXPECT_EQ(restored.alike, wanted);
            if (!c.lost.isEmpty()) {
                EXPECT_TRUE(benched.names(c.lost)) << benched.warnings.join(u'\n').toStdString();
            }

            // The listing shows every entry by its name, and does not call itself a success.
            ZipEngine lister;
            lister.setArchivePath(damaged);
            QStringList listed;
            QObject::connect(&lister, &ZipEngine::ListingFile, [&](const QString &name) { listed << name; });
            EXPECT_EQ(lister.ListArchive(), c.listing);
            listed.sort();
            EXPECT_EQ(listed, expected.keys());
        }
    }
}

// The end record of an archive of one file that names another disk, as the last piece
// of a set would: its directory lies whole where the record says, so the archive is read
// as one file (unzip does so too), every file restored and the archive named as damaged;
// no disk is asked for.
TEST_F(ZipSalvageTest, EndRecordClaimingAnotherDiskInAnArchiveOfOneFile)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 12; ++i)
        writeFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 3).arg(i), sampleText(30 + i, i));
    const QMap<QString, QByteArray> expected = filesOf(root);
    const struct
    {
        const char *maker;
        QStringList command;
    } makers[] = {
        {"zip", {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-r")}},
        {"7z", {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip")}},
        {"zip64", {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-fz")}},
    };
    for (const auto &maker : makers) {
        const QString archive = path(QString::fromLatin1(maker.maker) + QStringLiteral(".zip"));
        ASSERT_EQ(run(maker.command[0], maker.command.mid(1) + QStringList{archive, QStringLiteral(".")}, root).exitCode, 0);
        const QByteArray bytes = readFile(archive);
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        const qsizetype zip64End = bytes.lastIndexOf(QByteArray("PK\x06\x06", 4));
        // Where a ZIP64 end record stands, its numbers are those read.
        const QVector<QPair<const char *, QByteArray>> damages = zip64End < 0
            ? QVector<QPair<const char *, QByteArray>>{{"the number of this disk, low bit", flipped(bytes, end + 4, 0)},
                                                      {"the number of this disk, high bit", flipped(bytes, end + 5, 7)},
                                                      {"the disk of the directory", flipped(bytes, end + 6, 1)}}
            : QVector<QPair<const char *, QByteArray>>{{"the ZIP64 number of this disk", flipped(bytes, zip64End + 16, 0)},
                                                      {"the ZIP64 disk of the directory", flipped(bytes, zip64End + 20, 2)}};
        int index = 0;
        for (const auto &[damage, damagedBytes] : damages) {
            SCOPED_TRACE(std::string(maker.maker) + ": " + damage);
            const QString damaged = path(QStringLiteral("%1-%2.zip").arg(QString::fromLatin1(maker.maker)).arg(index));
            writeFile(damaged, damagedBytes);
            const QString folder = path(QStringLiteral("%1-%2-out").arg(QString::fromLatin1(maker.maker)).arg(index++));
            const SalvageReport benched = benchExtract(damaged, folder);
            EXPECT_FALSE(benched.succeeded());
            EXPECT_TRUE(benched.names(damaged)) << benched.warnings.join(u'\n').toStdString() << benched.result.toStdString();
            const SalvagedFiles restored = restoredIn(folder, expected);
            EXPECT_TRUE(restored.wrong.isEmpty());
            EXPECT_EQ(restored.alike, expected.keys());
        }
    }
}

// Split sets (Info-ZIP's and ours) and 7-Zip's volumes are salvaged across their pieces
// as an archive of one file is: a damaged offset of the directory in the end record, a
// last volume cut short, a middle one missing, a split set opened by its first piece
// without its last. Each piece missing or cut is named by its own name, no file is
// written wrong, and every file 7-Zip restores is restored.
TEST_F(ZipSalvageTest, SplitSetsAndVolumesAreSalvagedAcrossTheirPieces)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 12; ++i)
        writeFile(root + QStringLiteral("/d%1/b%2.bin").arg(i % 3).arg(i), noise(30000, quint32(i + 1)));
    const QMap<QString, QByteArray> expected = filesOf(root);
    const auto made = [&](const QString &name, const std::function<void(const QString &folder)> &make) {
        const QString folder = path(name);
        QDir().mkpath(folder);
        make(folder);
        return folder;
    };
    const QString zipSet = made(QStringLiteral("zip-set"), [&](const QString &folder) {
        run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"), folder + QStringLiteral("/s.zip"), QStringLiteral(".")}, root);
    });
    const QString ownSet = made(QStringLiteral("own-set"), [&](const QString &folder) {
        ZipEngine writer;
        writer.setStorePaths(true);
        writer.setRecurseSubfolders(true);
        writer.AddFileSpec(root + QStringLiteral("/*"));
        writer.setArchivePath(folder + QStringLiteral("/s.zip"));
        writer.setSplitPieceSize(ZipSplitSink::MinimumPieceSize);
        ASSERT_EQ(writer.StartZip(), ZipResult::Success);
    });
    const QString volumes = made(QStringLiteral("volumes"), [&](const QString &folder) {
        run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-v150k"), folder + QStringLiteral("/v.zip"), QStringLiteral(".")}, root);
    });
    ASSERT_TRUE(QFile::exists(zipSet + QStringLiteral("/s.z05")) && QFile::exists(volumes + QStringLiteral("/v.zip.003"))
                && !QFile::exists(volumes + QStringLiteral("/v.zip.004")));
    ASSERT_TRUE(QFile::exists(ownSet + QStringLiteral("/s.z02")));

    const auto flipOffset = [](const QString &last) {
        QByteArray bytes = readFile(last);
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        writeFile(last, flipped(bytes, end + 17, 0));
    };
    const struct
    {
        const char *damage;
        QString set;
        const char *opened;
        std::function<void(const QString &folder)> damageIn;
        const char *named; // the piece named
        bool lossesNamed; // the entries lost can be named (their records are read)
    } cases[] = {
        {"zip -s: the end record's directory offset", zipSet, "s.zip", [&](const QString &f) { flipOffset(f + QStringLiteral("/s.zip")); }, "s.zip", true},
        {"our split set: the end record's directory offset", ownSet, "s.zip", [&](const QString &f) { flipOffset(f + QStringLiteral("/s.zip")); }, "s.zip", true},
        {"7z volumes: the last cut short", volumes, "v.zip.001", [](const QString &f) { QFile::resize(f + QStringLiteral("/v.zip.003"), 30000); }, "v.zip.003", false},
        {"7z volumes: the middle one missing", volumes, "v.zip.001", [](const QString &f) { QFile::remove(f + QStringLiteral("/v.zip.002")); }, "v.zip.002", true},
        {"zip -s opened by s.z01, the last piece missing", zipSet, "s.z01", [](const QString &f) { QFile::remove(f + QStringLiteral("/s.zip")); }, "s.zip", false},
    };
    // Our writer stores each file under its whole path.
    QMap<QString, QByteArray> ownExpected;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ownExpected.insert(root.mid(1) + u'/' + it.key(), it.value());
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        const QMap<QString, QByteArray> &wanted = c.set == ownSet ? ownExpected : expected;
        const QString folder = path(QStringLiteral("case%1").arg(index++));
        QDir().mkpath(folder);
        for (const QString &piece : QDir(c.set).entryList(QDir::Files))
            QFile::copy(c.set + u'/' + piece, folder + u'/' + piece);
        c.damageIn(folder);
        const QString opened = folder + u'/' + QString::fromLatin1(c.opened);
        const QStringList theirs = sevenZipRestores(opened, folder + QStringLiteral("-7z"), wanted);
        const SalvageReport benched = benchExtract(opened, folder + QStringLiteral("-out"));
        EXPECT_FALSE(benched.succeeded()) << benched.result.toStdString();
        EXPECT_TRUE(benched.names(folder + u'/' + QString::fromLatin1(c.named))) << benched.warnings.join(u'\n').toStdString();
        const SalvagedFiles restored = restoredIn(folder + QStringLiteral("-out"), wanted);
        EXPECT_TRUE(restored.wrong.isEmpty()) << restored.wrong.join(u' ').toStdString();
        for (const QString &file : theirs)
            EXPECT_TRUE(restored.alike.contains(file)) << file.toStdString();
        EXPECT_FALSE(restored.alike.isEmpty());
        if (c.lossesNamed) {
            for (const QString &file : wanted.keys())
                EXPECT_TRUE(restored.alike.contains(file) || benched.names(file)) << file.toStdString() << " lost without a word";
        }
    }
}


// Where the local header of each entry the archive's central directory records starts,
// by name, and where its data end (the next header, or the directory).
QMap<QString, QPair<qsizetype, qsizetype>> entryExtents(const QByteArray &bytes)
{
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const qsizetype directory = qFromLittleEndian<quint32>(bytes.constData() + end + 16);
    QMap<qsizetype, QString> byPlace;
    for (qsizetype at = directory; at < end && bytes.mid(at, 4) == QByteArray("PK\x01\x02", 4);
         at += 46 + u16At(bytes, at + 28) + u16At(bytes, at + 30) + u16At(bytes, at + 32))
        byPlace.insert(qFromLittleEndian<quint32>(bytes.constData() + at + 42),
                       QString::fromUtf8(bytes.mid(at + 46, u16At(bytes, at + 28))));
    QMap<QString, QPair<qsizetype, qsizetype>> extents;
    for (auto it = byPlace.cbegin(); it != byPlace.cend(); ++it)
        extents.insert(it.value(), {it.key(), std::next(it) == byPlace.cend() ? directory : std::next(it).key()});
    return extents;
}

// Our own archive of the files below `root` (their bare names), self-extracting when asked.
QString ownArchive(const QString &root, const QString &archive, bool selfExtracting, const QString &password = {})
{
    ZipEngine writer;
    writer.setStorePaths(false);
    writer.setPassword(password);
    for (const QString &file : filesOf(root).keys())
        writer.AddFileSpec(root + u'/' + file);
    writer.setArchivePath(archive);
    if (selfExtracting)
        writer.setSelfExtractorModule(QStringLiteral(PENDREL_SFX_MODULE));
    return writer.StartZip() == ZipResult::Success ? archive : QString();
}

// Our self-extracting backup of 24 files, damaged in its archive part: cut at five
// points of its entries, one bit in each field of its end record, one bit in its seventh
// central record's signature. `expected` gets the files it holds.
struct SfxDamage
{
    std::string damage;
    QByteArray bytes;
    QStringList wanted; // the files whose data lie before the damage
    int result; // what the restore ends with
};

QVector<SfxDamage> damagedSelfExtractors(const QString &folder, QMap<QString, QByteArray> &expected)
{
    const QString root = folder + QStringLiteral("/src");
    for (int i = 0; i < 24; ++i)
        writeFile(root + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), sampleText(20 + 3 * i, i));
    expected = filesOf(root);
    const QString sfx = ownArchive(root, folder + QStringLiteral("/backup.exe"), true);
    EXPECT_FALSE(sfx.isEmpty());
    const QByteArray bytes = readFile(sfx);
    const QMap<QString, QPair<qsizetype, qsizetype>> extents = entryExtents(bytes);
    EXPECT_EQ(extents.size(), 24);
    if (extents.size() != 24)
        return {};
    const qsizetype start = extents.first().first;
    const qsizetype directory = extents.last().second;
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    EXPECT_GT(start, 100000) << "the extractor stands in front";
    const qsizetype seventhRecord = [&] {
        qsizetype at = directory;
        for (int i = 0; i < 7; ++i)
            at += 46 + u16At(bytes, at + 28) + u16At(bytes, at + 30) + u16At(bytes, at + 32);
        return at;
    }();
    // The files whose data end before `cut`.
    const auto before = [&](qsizetype cut) {
        QStringList whole;
        for (auto it = extents.cbegin(); it != extents.cend(); ++it)
            if (it.value().second <= cut)
                whole << it.key();
        return whole;
    };
    QVector<SfxDamage> cases;
    for (int part = 1; part <= 5; ++part) {
        const qsizetype cut = start + (directory - start) * part / 6;
        cases.push_back({"cut at " + std::to_string(part) + "/6 of its entries", bytes.left(cut), before(cut),
                         ZipResult::CompletedWithErrors});
    }
    // Where the end record only disagrees with the directory, every file comes back and the
    // restore completes with warnings; where it no longer leads to the directory (its size,
    // its comment's length), the entries are read from their local headers as those of
    // an archive cut short.
    const struct
    {
        const char *field;
        int at;
        int bit;
        int result;
    } fields[] = {{"number of this disk", 4, 0, ZipResult::CompletedWithWarnings},
                  {"disk of the directory", 6, 0, ZipResult::CompletedWithWarnings},
                  {"entries on this disk", 8, 1, ZipResult::CompletedWithWarnings},
                  {"entries", 10, 1, ZipResult::CompletedWithWarnings},
                  {"directory size", 12, 2, ZipResult::CompletedWithErrors},
                  {"directory offset", 16, 3, ZipResult::CompletedWithWarnings},
                  {"comment length", 20, 0, ZipResult::CompletedWithErrors}};
    for (const auto &field : fields)
        cases.push_back({std::string("one bit in the end record's ") + field.field, flipped(bytes, end + field.at, field.bit),
                         expected.keys(), field.result});
    cases.push_back({"one bit in the seventh central record's signature", flipped(bytes, seventhRecord, 0), expected.keys(),
                     ZipResult::CompletedWithWarnings});
    return cases;
}

// Our self-extracting backup, its archive part damaged. Nothing behind the extractor was
// once read from its local headers (the first entry was looked for only at the file's
// start): a cut, one bit in the end record or in a central record restored nothing, or
// 6 of 24 files, where 7-Zip restores those before the damage. Now every file whose data
// lie before the damage comes back, at least what 7-Zip restores, none wrong, and the
// run never says success; where only records were damaged and every file came back, it
// completes with warnings that name the repair.
TEST_F(ZipSalvageTest, OurSelfExtractorIsReadBehindItsFrontPastADamagedEnd)
{
    QMap<QString, QByteArray> expected;
    const QVector<SfxDamage> cases = damagedSelfExtractors(m_dir.path(), expected);
    ASSERT_FALSE(cases.isEmpty());
    int index = 0;
    for (const SfxDamage &c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_FALSE(c.wanted.isEmpty());
        const QString damaged = path(QStringLiteral("damaged%1.exe").arg(index));
        writeFile(damaged, c.bytes);
        const QString folder = path(QStringLiteral("out%1").arg(index++));
        const QStringList theirs = sevenZipRestores(damaged, folder + QStringLiteral("-7z"), expected);
        const Outcome extracted = extractOf(damaged, folder);
        EXPECT_NE(extracted.result, ZipResult::Success);
        EXPECT_EQ(extracted.result, c.result);
        EXPECT_TRUE(extracted.warnedNames.contains(damaged)) << extracted.warnedNames.join(u' ').toStdString();
        const SalvagedFiles restored = restoredIn(folder, expected);
        EXPECT_TRUE(restored.wrong.isEmpty()) << restored.wrong.join(u' ').toStdString();
        for (const QString &file : c.wanted + theirs)
            EXPECT_TRUE(restored.alike.contains(file)) << file.toStdString();
        // The warning names the repair: the directory read past its damage, or the end
        // record read past its disagreement.
        if (c.result == ZipResult::CompletedWithWarnings) {
            EXPECT_TRUE(extracted.warnings.contains(ZipResult::WarnDirectoryDamaged)
                        || extracted.warnings.contains(ZipResult::WarnArchiveDamaged));
        }
    }
}

// The same damaged backups run as what they are: our extractor, which found its archive
// only through its end records ("This program holds no archive it can extract" for
// every one of them). It now reads its entries from their local headers behind its own
// block: every file whose data lie before the damage is extracted, none wrong, and the
// extractor says the archive's end is damaged instead of success where files are lost.
TEST_F(ZipSalvageTest, OurSelfExtractorItselfExtractsWhatLiesBeforeTheDamage)
{
    QMap<QString, QByteArray> expected;
    const QVector<SfxDamage> cases = damagedSelfExtractors(m_dir.path(), expected);
    ASSERT_FALSE(cases.isEmpty());
    int index = 0;
    for (const SfxDamage &c : cases) {
        SCOPED_TRACE(c.damage);
        const QString damaged = path(QStringLiteral("run%1.exe").arg(index));
        writeFile(damaged, c.bytes);
        QFile::setPermissions(damaged, QFile::permissions(damaged) | QFile::ExeOwner);
        const QString folder = path(QStringLiteral("extracted%1").arg(index++));
        const ZipTestTools::Run extractor = run(damaged, {QStringLiteral("--target"), folder});
        const SalvagedFiles extracted = restoredIn(folder, expected);
        EXPECT_TRUE(extracted.wrong.isEmpty()) << extracted.wrong.join(u' ').toStdString();
        for (const QString &file : c.wanted)
            EXPECT_TRUE(extracted.alike.contains(file)) << file.toStdString();
        // Success only where every file came back (a record read past); else the damage said.
        const bool every = extracted.alike.size() == expected.size();
        EXPECT_TRUE((extractor.exitCode == 0 && every)
                    || (extractor.exitCode == 1 && extractor.output.contains(QStringLiteral("damaged"))))
            << extractor.exitCode << ' ' << extractor.output.toStdString();
    }
}

// The files of ours over 16 MiB are written with a data descriptor (no CRC nor sizes in
// their local header). One bit in such an entry's central CRC once lost it, where unzip
// and 7-Zip restore it: its local header had nothing to repair the record by. Now it is
// read to the end of its deflate stream and checked by the descriptor after it: restored
// byte for byte, Test passes it, and both name the repaired record.
TEST_F(ZipSalvageTest, OurLargeEntryIsCheckedByItsDescriptorWhereItsRecordIsWrong)
{
    const QString root = path(QStringLiteral("src"));
    const QByteArray line = sampleText(40, 3);
    QByteArray large;
    while (large.size() < (20 << 20))
        large += line;
    writeFile(root + QStringLiteral("/large.txt"), large);
    writeFile(root + QStringLiteral("/small.txt"), sampleText(30, 4));
    const QString archive = ownArchive(root, path(QStringLiteral("large.zip")), false);
    ASSERT_FALSE(archive.isEmpty());
    const QByteArray bytes = readFile(archive);
    const qsizetype header = entryExtents(bytes).value(QStringLiteral("large.txt")).first;
    ASSERT_TRUE(u16At(bytes, header + 6) & 8) << "written with a data descriptor";
    qsizetype record = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    while (bytes.mid(record + 46, u16At(bytes, record + 28)) != "large.txt")
        record = bytes.indexOf(QByteArray("PK\x01\x02", 4), record + 4);
    for (const int bit : {0, 13, 31}) {
        SCOPED_TRACE("central CRC bit " + std::to_string(bit));
        const QString damaged = path(QStringLiteral("crc%1.zip").arg(bit));
        writeFile(damaged, flipped(bytes, record + 16 + bit / 8, bit % 8));
        const QString folder = path(QStringLiteral("out%1").arg(bit));
        const Outcome extracted = extractOf(damaged, folder);
        EXPECT_EQ(extracted.result, ZipResult::CompletedWithWarnings);
        EXPECT_EQ(extracted.warnedNames, QStringList{QStringLiteral("large.txt")});
        EXPECT_EQ(extracted.warnings, QList<int>{ZipResult::WarnRecordWrong});
        EXPECT_TRUE(readFile(folder + QStringLiteral("/large.txt")) == large);
        const Outcome tested = operate(damaged, [](ZipEngine &e) { return e.StartTest(); });
        EXPECT_EQ(tested.result, ZipResult::CompletedWithWarnings);
        EXPECT_EQ(tested.warnings, QList<int>{ZipResult::WarnRecordWrong});
    }
}

// The central record of the entry named so: where it starts.
qsizetype centralRecordOf(const QByteArray &bytes, const QByteArray &name)
{
    qsizetype record = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    while (record >= 0 && bytes.mid(record + 46, u16At(bytes, record + 28)) != name)
        record = bytes.indexOf(QByteArray("PK\x01\x02", 4), record + 4);
    return record;
}

// An entry whose central CRC and the CRC its local header or data descriptor repeats are
// both damaged (each another bit), its data intact, once was withheld, where unzip and
// 7-Zip write it with an error: which of the data and the records is damaged cannot be
// told. Now Restore writes it with an error of its own, as they do (never over a file
// already there), and Test names it. Data damaged under records that agree stay withheld.
TEST_F(ZipSalvageTest, AnEntryWhoseTwoCrcsDisagreeIsWrittenWithAnError)
{
    const QString root = path(QStringLiteral("src"));
    const QByteArray text = sampleText(200, 9);
    writeFile(root + QStringLiteral("/doc.txt"), text);
    writeFile(root + QStringLiteral("/other.txt"), sampleText(20, 10));
    const QString deflated = path(QStringLiteral("deflated.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), deflated, QStringLiteral("doc.txt"), QStringLiteral("other.txt")}, root).exitCode, 0);
    // Larger than a restore reads whole before it writes.
    const QByteArray large = noise(300 << 10, 11);
    writeFile(root + QStringLiteral("/large.bin"), large);
    const QString stored = path(QStringLiteral("stored.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q0"), stored, QStringLiteral("large.bin"), QStringLiteral("other.txt")}, root).exitCode, 0);
    const QString streamed = path(QStringLiteral("streamed.zip"));
    ASSERT_EQ(writeStreamedStoredArchive(streamed).exitCode, 0);
    const QByteArray streamedText = QByteArray("first file\n").repeated(100);

    struct Damage
    {
        const char *what;
        QString archive;
        QByteArray name, content;
        enum { LocalCrc, DescriptorCrc, Data } second;
        bool existing; // a file of the name is in the folder already
        int warning;
        bool written;
    };
    const QList<Damage> damages{
        {"central and local CRC, deflated", deflated, "doc.txt", text, Damage::LocalCrc, false, ZipResult::WarnCrcDisputed, true},
        {"central and descriptor CRC, stored", streamed, "a.txt", streamedText, Damage::DescriptorCrc, false, ZipResult::WarnCrcDisputed, true},
        {"the same, over a file there", streamed, "a.txt", streamedText, Damage::DescriptorCrc, true, ZipResult::WarnCrcError, false},
        {"central and local CRC, a large file", stored, "large.bin", large, Damage::LocalCrc, false, ZipResult::WarnCrcDisputed, true},
        {"the same, over a file there", stored, "large.bin", large, Damage::LocalCrc, true, ZipResult::WarnCrcError, false},
        {"a byte of the data, the records agreeing", streamed, "a.txt", streamedText, Damage::Data, false, ZipResult::WarnCrcError, false},
    };
    for (qsizetype index = 0; index < damages.size(); ++index) {
        const Damage &d = damages[index];
        SCOPED_TRACE(d.what);
        QByteArray bytes = readFile(d.archive);
        const qsizetype record = centralRecordOf(bytes, d.name);
        ASSERT_GE(record, 0);
        const qsizetype header = qFromLittleEndian<quint32>(bytes.constData() + record + 42);
        const qsizetype data = header + 30 + u16At(bytes, header + 26) + u16At(bytes, header + 28);
        const qsizetype compressed = qFromLittleEndian<quint32>(bytes.constData() + record + 20);
        if (d.second == Damage::Data) {
            bytes = flipped(bytes, data + compressed / 2, 3);
        } else {
            bytes = flipped(bytes, record + 16, 2);
            const qsizetype descriptor = data + compressed;
            const qsizetype crc = d.second == Damage::LocalCrc ? header + 14
                : bytes.mid(descriptor, 4) == QByteArray("PK\x07\x08", 4) ? descriptor + 4
                                                                              : descriptor;
            bytes = flipped(bytes, crc + 1, 5);
        }
        const QString damaged = path(QStringLiteral("damaged%1.zip").arg(index));
        writeFile(damaged, bytes);
        const QString folder = path(QStringLiteral("out%1").arg(index));
        const QString file = folder + u'/' + QString::fromLatin1(d.name);
        if (d.existing)
            writeFile(file, "the user's own\n");
        const Outcome extracted = extractOf(damaged, folder);
        EXPECT_EQ(extracted.result, ZipResult::CompletedWithErrors);
        EXPECT_EQ(extracted.warnedNames, QStringList{QString::fromLatin1(d.name)});
        EXPECT_EQ(extracted.warnings, QList<int>{d.warning});
        EXPECT_EQ(QFileInfo::exists(file), d.written || d.existing);
        if (d.written) {
            EXPECT_TRUE(readFile(file) == d.content);
        }
        if (d.existing) {
            EXPECT_EQ(readFile(file), QByteArray("the user's own\n"));
        }
        const Outcome tested = operate(damaged, [](ZipEngine &e) { return e.StartTest(); });
        EXPECT_EQ(tested.result, ZipResult::CompletedWithErrors);
        EXPECT_EQ(tested.warnedNames, QStringList{QString::fromLatin1(d.name)});
        EXPECT_EQ(tested.warnings, QList<int>{d.written || d.existing ? int(ZipResult::WarnCrcDisputed) : int(ZipResult::WarnCrcError)});
        // unzip writes it too, and says its CRC is bad.
        const QString byUnzip = path(QStringLiteral("unzip%1").arg(index));
        const ZipTestTools::Run unzip = run(QStringLiteral("unzip"), {QStringLiteral("-q"), damaged, QStringLiteral("-d"), byUnzip});
        EXPECT_NE(unzip.exitCode, 0);
        EXPECT_TRUE(unzip.output.contains(QStringLiteral("bad CRC"))) << unzip.output.toStdString();
        if (d.second != Damage::Data) {
            EXPECT_TRUE(readFile(byUnzip + u'/' + QString::fromLatin1(d.name)) == d.content);
        }
    }
}

// Entries under the traditional encryption (zip -P). One bit in an entry's central CRC
// once lost it as "the password is missing or wrong", and a byte of damaged data was
// blamed on the password that opened the other 23. Now the CRC is read from the local
// header (restored, the record named as wrong), damaged data are called damaged, and a
// wrong password is still called wrong.
TEST_F(ZipSalvageTest, EncryptedEntriesAreRepairedAndTheirDamageIsNotBlamedOnThePassword)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 24; ++i)
        writeFile(root + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), sampleText(30 + i, i));
    const QMap<QString, QByteArray> expected = filesOf(root);
    const QString archive = path(QStringLiteral("crypt.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pass"), archive} + expected.keys(), root).exitCode, 0);
    const QByteArray bytes = readFile(archive);
    qsizetype record = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    while (bytes.mid(record + 46, u16At(bytes, record + 28)) != "f05.txt")
        record = bytes.indexOf(QByteArray("PK\x01\x02", 4), record + 4);
    const qsizetype header = qFromLittleEndian<quint32>(bytes.constData() + record + 42);
    const qsizetype data = header + 30 + u16At(bytes, header + 26) + u16At(bytes, header + 28) + 12;
    const QString damaged = QStringLiteral("f05.txt");
    QStringList others = expected.keys();
    others.removeOne(damaged);
    const struct
    {
        const char *damage;
        QByteArray bytes;
        QString password;
        QList<int> warnings; // of f05.txt, one of them
        int result;
    } cases[] = {
        {"central CRC, bit 0", flipped(bytes, record + 16, 0), QStringLiteral("pass"), {ZipResult::WarnRecordWrong}, ZipResult::CompletedWithWarnings},
        {"central CRC, bit 30", flipped(bytes, record + 19, 6), QStringLiteral("pass"), {ZipResult::WarnRecordWrong}, ZipResult::CompletedWithWarnings},
        {"a byte of its data", flipped(bytes, data + 40, 4), QStringLiteral("pass"), {ZipResult::WarnDataError, ZipResult::WarnCrcError}, ZipResult::CompletedWithErrors},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        const QString file = path(QStringLiteral("damaged%1.zip").arg(index));
        writeFile(file, c.bytes);
        const QString folder = path(QStringLiteral("out%1").arg(index++));
        const Outcome extracted = extractOf(file, folder, c.password);
        EXPECT_EQ(extracted.result, c.result);
        ASSERT_EQ(extracted.warnedNames, QStringList{damaged});
        EXPECT_TRUE(c.warnings.contains(extracted.warnings.first())) << extracted.warnings.first();
        const SalvagedFiles restored = restoredIn(folder, expected);
        EXPECT_TRUE(restored.wrong.isEmpty()) << restored.wrong.join(u' ').toStdString();
        EXPECT_EQ(restored.alike, c.result == ZipResult::CompletedWithWarnings ? expected.keys() : others);
    }
    // A wrong password is never called damage: at most "damaged, or the password is
    // wrong" for the entries whose check it passes by chance.
    const Outcome wrong = extractOf(archive, path(QStringLiteral("wrong")), QStringLiteral("Pass"));
    EXPECT_EQ(wrong.result, ZipResult::NoFileRestoredPassword);
    for (const int warning : wrong.warnings)
        EXPECT_TRUE(warning == ZipResult::WarnWrongPassword || warning == ZipResult::WarnDamagedOrWrongPassword) << warning;
}

// Names a restore refuses (leading outside its folder: "..", absolute, a drive, and a
// Unicode path field that names "../evil"): Test once read their data, found them sound
// and said "Operation completed successfully". Now Test names each with the reason the
// restore gives, and fails.
TEST_F(ZipSalvageTest, TestRefusesTheNamesRestoreRefuses)
{
    const QString archive = path(QStringLiteral("names.zip"));
    writeFile(archive, builtArchive({{"../x", "dots\n"},
                                     {"/abs", "absolute\n"},
                                     {"C:\\x", "drive\n"},
                                     {"a/../../up", "climbs\n"},
                                     {"evil.txt", "renamed\n", unicodePathField(QStringLiteral("../evil"), crcOf("evil.txt"))},
                                     {"fine.txt", "fine\n"}},
                                    0));
    const QString folder = path(QStringLiteral("out"));
    const Outcome extracted = extractOf(archive, folder);
    const Outcome tested = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
    EXPECT_EQ(extracted.warnedNames.size(), 5) << extracted.warnedNames.join(u' ').toStdString();
    EXPECT_EQ(tested.result, ZipResult::CompletedWithErrors);
    QStringList testNamed = tested.warnedNames;
    QStringList restoreNamed = extracted.warnedNames;
    testNamed.sort();
    restoreNamed.sort();
    EXPECT_EQ(testNamed, restoreNamed);
    EXPECT_EQ(tested.warnings, QList<int>(5, ZipResult::WarnUnsafeName));
    EXPECT_EQ(readFile(folder + QStringLiteral("/fine.txt")), QByteArray("fine\n"));
}

} // namespace
