// Archives made by hand to lie about themselves: each is refused with a clear result,
// in bounded time and memory, and nothing is written outside the extraction folder.

#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>

#include <sys/resource.h>

using namespace ZipTestTools;

namespace {

// One entry as the archive tells it; the sizes, name and data are written as given,
// however little they agree.
struct CraftedEntry
{
    QByteArray name;
    QByteArray data; // as stored (compressed)
    quint16 method = 0;
    quint32 crc = 0;
    quint64 size = 0;
    // Sizes in a ZIP64 field of the central directory (with 0xFFFFFFFF in its place).
    bool zip64 = false;
};

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// The local header and data, the central directory and the end record of one entry;
// `directoryOffset` replaces the true offset of the directory when given.
QByteArray craft(const CraftedEntry &e, std::optional<quint32> directoryOffset = {})
{
    QByteArray zip;
    const auto header = [&](bool central) {
        put32(zip, central ? 0x02014b50 : 0x04034b50);
        if (central)
            put16(zip, 0x031e); // made on Unix
        put16(zip, e.zip64 ? 45 : 20);
        put16(zip, 0x0800); // UTF-8 name
        put16(zip, e.method);
        put32(zip, 0); // time and date
        put32(zip, e.crc);
        put32(zip, e.zip64 ? 0xffffffffu : quint32(e.data.size()));
        put32(zip, e.zip64 ? 0xffffffffu : quint32(e.size));
        put16(zip, quint16(e.name.size()));
        put16(zip, e.zip64 ? 20 : 0);
        if (central) {
            put16(zip, 0); // comment
            put16(zip, 0); // disk
            put16(zip, 0); // internal attributes
            put32(zip, 0100644u << 16);
            put32(zip, 0); // local header offset
        }
        zip += e.name;
        if (e.zip64) {
            put16(zip, 1);
            put16(zip, 16);
            put64(zip, e.size);
            put64(zip, quint64(e.data.size()));
        }
    };
    header(false);
    zip += e.data;
    const quint32 directory = quint32(zip.size());
    header(true);
    const quint32 directorySize = quint32(zip.size()) - directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, directorySize);
    put32(zip, directoryOffset.value_or(directory));
    put16(zip, 0);
    return zip;
}

// A deflate stream of `blocks` blocks of 64 KiB of zeros, none of them the last.
QByteArray endlessDeflate(int blocks)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray in(64 * 1024, '\0');
    QByteArray out;
    char buffer[65536];
    for (int i = 0; i < blocks; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, Z_FULL_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(ZipCraftedTest, LyingArchivesAreRefusedInBoundedTimeAndMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = "hello\n";
    const quint32 textCrc = quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
    const QByteArray endless = endlessDeflate(1024); // 64 MiB of zeros, no last block

    const struct
    {
        const char *name;
        QByteArray archive;
        // Expected results of the listing, the test and the extraction.
        int list, test, unzip;
        const char *restored = nullptr; // the one file the extraction makes
    } cases[] = {
        // Read as an archive whose end is lost: its whole entries are restored.
        {"directory outside the file",
         craft({"a.txt", text, 0, textCrc, quint64(text.size())}, 0x7fff0000u),
         ZipResult::CompletedWithErrors, ZipResult::CompletedWithErrors, ZipResult::CompletedWithErrors, "a.txt"},
        {"entry claiming 2^63 bytes",
         craft({"huge.bin", text, 0, textCrc, quint64(1) << 63, true}),
         ZipResult::Success, ZipResult::CompletedWithErrors, ZipResult::NoFileRestoredDamaged},
        // Names no file system holds: the test names them as the restore does.
        {"name of the longest length the format holds",
         craft({QByteArray(65535, 'n'), text, 0, textCrc, quint64(text.size())}),
         ZipResult::Success, ZipResult::CompletedWithErrors, ZipResult::NoFileRestoredUnwritable},
        {"name of 32767 nested folders",
         craft({QByteArray("d/").repeated(32767) + 'x', text, 0, textCrc, quint64(text.size())}),
         ZipResult::Success, ZipResult::CompletedWithErrors, ZipResult::NoFileRestoredUnwritable},
        {"deflate stream that never ends",
         craft({"zeros.bin", endless, 8, 0, 1000}),
         ZipResult::Success, ZipResult::CompletedWithErrors, ZipResult::NoFileRestoredDamaged},
    };
    const long startKilobytes = peakKilobytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = dir.filePath(QStringLiteral("crafted.zip"));
        writeFile(archive, c.archive);
        const QString target = dir.filePath(QStringLiteral("target"));
        QDir().mkpath(target);

        QElapsedTimer clock;
        clock.start();
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setExtractFolder(target);
        QList<int> warnings;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &, int warning) { warnings << warning; });
        const int list = engine.ListArchive();
        const int test = engine.StartTest();
        const int unzip = engine.StartUnzip();
        EXPECT_EQ(list, c.list) << qPrintable(ZipEngine::CodeText(0, list));
        EXPECT_EQ(test, c.test) << qPrintable(ZipEngine::CodeText(0, test));
        EXPECT_EQ(unzip, c.unzip) << qPrintable(ZipEngine::CodeText(0, unzip));
        EXPECT_LT(clock.elapsed(), TestEnvironment::HangGuardMilliseconds) << "guards a hang";
        if (c.unzip != ZipResult::Success && c.unzip != ZipResult::ArchiveUnreadable) {
            EXPECT_FALSE(warnings.isEmpty());
        }

        // Nothing but the archive and the folder (with no file in it, or the sound one)
        // in the workspace.
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        QStringList expected{archive};
        if (c.restored) {
            expected << target + u'/' + QString::fromLatin1(c.restored);
            EXPECT_EQ(readFile(expected.last()), text);
        }
        EXPECT_EQ(files, expected);
        QDir(target).removeRecursively();
    }
    // The endless stream alone inflates to 64 MiB; none of it may be held at once.
    if (!TestEnvironment::Sanitized) {
        EXPECT_LT(peakKilobytes() - startKilobytes, 48 * 1024);
    }
}

TEST(ZipCraftedTest, DataBeyondTheRecordedSizeIsNeverInflated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 64 MiB of zeros behind a recorded size of 1000 bytes, and no last block: reading
    // stops at the first block past the recorded size instead of inflating it all.
    const QString archive = dir.filePath(QStringLiteral("endless.zip"));
    writeFile(archive, craft({"zeros.bin", endlessDeflate(1024), 8, 0, 1000}));
    ZipArchiveReader reader;
    ASSERT_EQ(reader.open(archive, QString(), ZipArchiveReader::NoHeaderCheck), ZipResult::Success);
    qint64 handed = 0;
    const int warning = reader.readEntry(0, [&](const char *, qint64 size) {
        handed += size;
        return true;
    });
    EXPECT_EQ(warning, ZipResult::WarnDataError);
    EXPECT_LE(handed, 1000);
}

// Stored and deflated entries, small ones (read and inflated at once) and large ones
// (read and inflated block by block), sound and damaged in each way their data can be:
// each reading gives the data when sound and the warning that fits when not, and never
// hands on more than the recorded size.
TEST(ZipCraftedTest, EntryDataAreCheckedWhateverTheirSizeAndMethod)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray small = sampleText(200, 1);
    const QByteArray large = sampleText(150000, 2) + noise(1 << 20, 3); // over 4 MiB
    ASSERT_GT(large.size(), 5 << 20);
    const QByteArray smallDeflated = rawDeflate(small);
    const QByteArray largeDeflated = rawDeflate(large);
    QByteArray smallGarbled = smallDeflated;
    smallGarbled[smallGarbled.size() / 2] = char(~smallGarbled[smallGarbled.size() / 2]);
    smallGarbled[0] = char(0xff); // a block type that does not exist

    const struct
    {
        const char *name;
        CraftedEntry entry;
        int warning;
        bool breakLocalHeader = false;
    } cases[] = {
        {"small stored", {"s", small, 0, crcOf(small), quint64(small.size())}, 0},
        {"large stored", {"s", large, 0, crcOf(large), quint64(large.size())}, 0},
        {"stored, wrong CRC", {"s", large, 0, crcOf(large) ^ 1, quint64(large.size())}, ZipResult::WarnCrcError},
        {"stored, fewer bytes than recorded", {"s", small.left(100), 0, crcOf(small.left(100)), quint64(small.size())},
         ZipResult::WarnDataError},
        {"stored, more bytes than recorded", {"s", small, 0, crcOf(small.left(100)), 100}, ZipResult::WarnDataError},
        {"small deflated", {"d", smallDeflated, 8, crcOf(small), quint64(small.size())}, 0},
        {"large deflated", {"d", largeDeflated, 8, crcOf(large), quint64(large.size())}, 0},
        {"large deflated with ZIP64 sizes", {"d", largeDeflated, 8, crcOf(large), quint64(large.size()), true}, 0},
        {"small deflated, wrong CRC", {"d", smallDeflated, 8, crcOf(small) ^ 1, quint64(small.size())},
         ZipResult::WarnCrcError},
        {"large deflated, wrong CRC", {"d", largeDeflated, 8, crcOf(large) ^ 1, quint64(large.size())},
         ZipResult::WarnCrcError},
        {"small deflated, damaged stream", {"d", smallGarbled, 8, crcOf(small), quint64(small.size())},
         ZipResult::WarnDataError},
        {"large deflated, stream cut short", {"d", largeDeflated.left(largeDeflated.size() / 2), 8, crcOf(large),
                                               quint64(large.size())},
         ZipResult::WarnDataError},
        {"small deflated, inflating beyond the recorded size", {"d", smallDeflated, 8, crcOf(small), 100},
         ZipResult::WarnDataError},
        {"large deflated, inflating beyond the recorded size", {"d", largeDeflated, 8, crcOf(large), 5 << 20},
         ZipResult::WarnDataError},
        {"small deflated, inflating to less than recorded", {"d", smallDeflated, 8, crcOf(small), quint64(small.size()) + 1},
         ZipResult::WarnDataError},
        {"local header without its signature", {"s", small, 0, crcOf(small), quint64(small.size())},
         ZipResult::WarnDataError, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = craft(c.entry);
        if (c.breakLocalHeader)
            bytes[0] = 'X';
        const QString archive = dir.filePath(QStringLiteral("entry.zip"));
        writeFile(archive, bytes);
        ZipArchiveReader reader;
        ASSERT_EQ(reader.open(archive, QString(), ZipArchiveReader::NoHeaderCheck), ZipResult::Success);
        QByteArray handed;
        const int warning = reader.readEntry(0, [&](const char *data, qint64 size) {
            handed.append(data, size);
            return true;
        });
        EXPECT_EQ(warning, c.warning);
        EXPECT_LE(quint64(handed.size()), c.entry.size);
        if (c.warning == 0) {
            EXPECT_TRUE(handed == (c.entry.method == 0 ? c.entry.data : c.entry.size == quint64(small.size()) ? small : large));
            // A sink that stops the reading ends it without a warning.
            EXPECT_EQ(reader.readEntry(0, [](const char *, qint64) { return false; }), 0);
        }
    }
}

// A local header holds copies of its central record's fields. An entry whose header
// holds another name is damaged (nothing is made from a name its header contradicts),
// and the rest of the archive is read on. Where another copied field differs (method,
// flags, CRC, sizes), the entry is read by its record and its data's CRC decides: sound
// data are restored, and named as the header's damage (tools that go by the header, or
// compare it with the record, lose the file); data that do not check by the record but by
// the header's method, CRC and sizes are restored and named as the record's damage; data
// that check by neither are damaged. A time that differs is none: no reader goes by it.
// Test and Restore reach the same verdict.
TEST(ZipCraftedTest, TestComparesEachLocalHeaderWithTheDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = sampleText(20, 4);
    const QByteArray sound = craft({"a.txt", text, 0, crcOf(text), quint64(text.size())});
    const auto changed = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray archive = sound;
        archive.replace(at, bytes.size(), bytes);
        return archive;
    };
    // The central record's copy of a field: after the local header, its name and data.
    const qsizetype record = 30 + 5 + text.size();
    const QByteArray dataDescriptor = changed(6, QByteArray("\x08\x08", 2)) // flags: descriptor and UTF-8
                                          .replace(14, 12, QByteArray(12, '\0'));
    const struct
    {
        const char *name;
        QByteArray archive;
        int test;
    } cases[] = {
        {"agreeing", sound, ZipResult::Success},
        {"other name", changed(30, "b"), ZipResult::CompletedWithErrors},
        {"other method", changed(8, QByteArray("\x08\x00", 2)), ZipResult::CompletedWithWarnings},
        {"other time", changed(10, "\x21"), ZipResult::Success},
        {"other CRC", changed(14, "\x01"), ZipResult::CompletedWithWarnings},
        {"other size", changed(22, "\x01"), ZipResult::CompletedWithWarnings},
        {"other compressed size", changed(18, "\x01"), ZipResult::CompletedWithWarnings},
        {"encrypted in the header only", changed(6, "\x09"), ZipResult::CompletedWithWarnings},
        {"another version needed", changed(4, "\x3f"), ZipResult::Success},
        // The record's copy damaged: its method or CRC does not fit the data, which the
        // local header's copy checks (the entry is restored and named).
        {"other method in the record", changed(record + 10, QByteArray("\x08\x00", 2)), ZipResult::CompletedWithWarnings},
        {"other CRC in the record", changed(record + 16, "\x01"), ZipResult::CompletedWithWarnings},
        {"other CRC in both", changed(14, "\x01").replace(record + 16, 1, "\x01"), ZipResult::CompletedWithErrors},
        {"CRC and sizes in a data descriptor", dataDescriptor, ZipResult::Success},
        {"data descriptor, the size known before", QByteArray(dataDescriptor).replace(22, 2, QByteArray(sound.mid(22, 2))),
         ZipResult::Success},
        // What the writer put there before it knew (Info-ZIP encrypting to a pipe writes a
        // CRC of its own): the record's values hold, as for unzip and 7-Zip.
        {"data descriptor, another size", QByteArray(dataDescriptor).replace(22, 1, "\x01"), ZipResult::Success},
        {"data descriptor, another CRC", QByteArray(dataDescriptor).replace(14, 1, "\x01"), ZipResult::Success},
        {"data descriptor, other name", QByteArray(dataDescriptor).replace(30, 1, "b"), ZipResult::CompletedWithErrors},
        {"data descriptor, encrypted in the header only", QByteArray(dataDescriptor).replace(6, 1, "\x09"),
         ZipResult::CompletedWithWarnings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = dir.filePath(QStringLiteral("headers.zip"));
        writeFile(archive, c.archive);
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setExtractFolder(dir.filePath(QStringLiteral("out")));
        QStringList warned;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int) { warned << name; });
        const QStringList named = c.test == ZipResult::Success ? QStringList() : QStringList{QStringLiteral("a.txt")};
        EXPECT_EQ(engine.StartTest(), c.test);
        EXPECT_EQ(warned, named);
        warned.clear();
        const QString restored = dir.filePath(QStringLiteral("out/a.txt"));
        QFile::remove(restored);
        // Its one file refused, the restore wrote none: it failed.
        EXPECT_EQ(engine.StartUnzip(), c.test == ZipResult::CompletedWithErrors ? int(ZipResult::NoFileRestoredDamaged) : c.test);
        EXPECT_EQ(warned, named);
        EXPECT_EQ(QFileInfo::exists(restored) ? readFile(restored) : QByteArray(),
                  c.test == ZipResult::CompletedWithErrors ? QByteArray() : text);
    }
}

// The readers of an archive (one per thread) read the file it was opened on, also when
// another file takes its name meanwhile.
TEST(ZipCraftedTest, ReadersOpenedAgainReadTheFileTheArchiveWasOpenedOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray first = sampleText(50, 8);
    const QByteArray second = sampleText(50, 9);
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    const QString replacement = dir.filePath(QStringLiteral("b.zip"));
    writeFile(archive, craft({"a.txt", rawDeflate(first), 8, crcOf(first), quint64(first.size())}));
    writeFile(replacement, craft({"a.txt", rawDeflate(second), 8, crcOf(second), quint64(second.size())}));
    ZipArchiveReader reader;
    ASSERT_EQ(reader.open(archive, QString(), ZipArchiveReader::HeaderCheckAll), ZipResult::Success);
    ASSERT_TRUE(QFile::remove(archive));
    ASSERT_TRUE(QFile::rename(replacement, archive));
    ZipArchiveReader another;
    ASSERT_EQ(another.openAnother(reader), ZipResult::Success);
    for (const ZipArchiveReader *r : {&reader, &another}) {
        QByteArray read;
        EXPECT_EQ(r->readEntry(0, [&](const char *data, qint64 size) {
            read.append(data, size);
            return true;
        }), 0);
        EXPECT_TRUE(read == first);
    }
}
