// Archives from other tools, whole, padded and damaged: list, test and extract must say
// what Info-ZIP, 7-Zip and Python say of them, and restore what they hold byte for byte.
#include "platform/zip/zipengine.h"
#include "tests/testmain/testenvironment.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitset.h"
#include "ziptesttools.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

Outcome listOf(const QString &archive)
{
    return operate(archive, [](ZipEngine &e) { return e.ListArchive(); });
}

Outcome testOf(const QString &archive, const QString &password = {})
{
    return operate(archive, [](ZipEngine &e) { return e.StartTest(); }, password);
}

// The files under a folder, relative, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool sameTrees(const QString &a, const QString &b)
{
    return run(QStringLiteral("diff"), {QStringLiteral("-r"), a, b}).exitCode == 0;
}

// The entries 7-Zip's test names as failing ("ERROR: … : name").
QStringList sevenZipFailures(const QString &archive, const QString &password = {})
{
    const Run test = run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + password, archive});
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^ERROR: [^:]+ : (.+)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(test.output); it.hasNext();)
        names << it.next().captured(1).trimmed();
    names.sort();
    return names;
}

bool pythonTests(const QString &archive)
{
    const Run test = run(TestEnvironment::python(),
                         {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                               "z = zipfile.ZipFile(sys.argv[1])\n"
                                                               "sys.exit(0 if z.testzip() is None else 1)"),
                          archive});
    return test.exitCode == 0;
}

QByteArray bytesWith(QByteArray bytes, qsizetype at, const QByteArray &replacement)
{
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

QByteArray littleEndian16(quint16 v)
{
    QByteArray bytes(2, Qt::Uninitialized);
    bytes[0] = char(v & 0xff);
    bytes[1] = char(v >> 8);
    return bytes;
}

// Entries as 7-Zip lists them (the archive's own record left out).
int sevenZipEntryCount(const QString &archive)
{
    return int(run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive}).output.count(QStringLiteral("\nPath = "))) - 1;
}

class ZipDamageTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Text files and incompressible ones (stored by 7-Zip).
    QString makeTree(int randomFiles = 2, qsizetype randomSize = 3000)
    {
        const QString root = path(QStringLiteral("src"));
        writeFile(root + QStringLiteral("/a.txt"), "hello\n");
        writeFile(root + QStringLiteral("/docs/report.txt"), sampleText(300, 1));
        writeFile(root + QStringLiteral("/docs/notes.txt"), sampleText(40, 2));
        for (int i = 0; i < randomFiles; ++i)
            writeFile(root + QStringLiteral("/bin/r%1.bin").arg(i), noise(randomSize, quint32(i + 1)));
        return root;
    }

    static QByteArray noise(qsizetype size, quint32 seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = char(seed >> 24);
        }
        return bytes;
    }

    // The tree zipped by one of the tools: "zip", "7z" or "python".
    QString zippedBy(const QString &tool, const QString &root, const QString &name)
    {
        const QString archive = path(name);
        if (tool == QStringLiteral("zip")) {
            run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")}, root);
        } else if (tool == QStringLiteral("7z")) {
            run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), archive, QStringLiteral(".")}, root);
        } else {
            run(TestEnvironment::python(),
                {QStringLiteral("-c"),
                 QStringLiteral("import os, sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                "    for d, _, fs in sorted(os.walk('.')):\n"
                                "        for f in sorted(fs):\n"
                                "            z.write(os.path.join(d, f))\n"),
                 archive},
                root);
        }
        EXPECT_TRUE(QFile::exists(archive)) << tool.toStdString();
        return archive;
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipDamageTest, TrailingBytesAfterASoundArchive)
{
    const QString root = makeTree();
    for (const QString &tool : {QStringLiteral("zip"), QStringLiteral("7z"), QStringLiteral("python")}) {
        SCOPED_TRACE(tool.toStdString());
        const QString sound = zippedBy(tool, root, tool + QStringLiteral(".zip"));
        // Zeros from block media, and other bytes from a transfer.
        for (const QByteArray &padding : {QByteArray(4096, '\0'), QByteArray("\r\n garbage after the archive \x01\x02")}) {
            const QString padded = path(tool + QStringLiteral("-padded.zip"));
            writeFile(padded, readFile(sound) + padding);
            ASSERT_TRUE(unzipTests(padded));
            ASSERT_TRUE(sevenZipTests(padded));
            ASSERT_TRUE(pythonTests(padded));

            const Outcome test = testOf(padded);
            EXPECT_EQ(test.result, ZipResult::Success);
            EXPECT_TRUE(test.warnings.isEmpty());
            EXPECT_EQ(listOf(padded).listed.size(), listOf(sound).listed.size());
            const QString folder = path(tool + QStringLiteral("-out"));
            EXPECT_EQ(extractOf(padded, folder).result, ZipResult::Success);
            EXPECT_TRUE(sameTrees(root, folder));
            QDir(folder).removeRecursively();
        }
    }
}

// Local headers as Info-ZIP writes them where they differ from the directory: `-fz`
// gives a folder version 4.5 there and 1.0 in the directory; written to a pipe, a header
// says a data descriptor follows and holds the size, with zeros for the CRC and the
// compressed size. unzip and 7-Zip pass both, and so does our test; restoring gives what
// 7-Zip restores, byte for byte.
TEST_F(ZipDamageTest, HeadersInfoZipWritesAsOtherReadersDo)
{
    const QString root = makeTree();
    const struct
    {
        const char *name;
        const char *command; // run in the tree, by the shell
    } cases[] = {
        {"zip -fz", "zip -q -r -fz \"$0\" ."},
        {"zip to a pipe", "zip -q -r - . | cat > \"$0\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".zip"));
        ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(c.command), archive}, root).exitCode, 0);
        ASSERT_TRUE(unzipTests(archive));
        ASSERT_TRUE(sevenZipTests(archive));

        const Outcome test = testOf(archive);
        EXPECT_EQ(test.result, ZipResult::Success);
        EXPECT_EQ(test.warnedNames, QStringList());
        const QString ours = archive + QStringLiteral("-ours");
        const QString theirs = archive + QStringLiteral("-7z");
        EXPECT_EQ(extractOf(archive, ours).result, ZipResult::Success);
        ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, archive}).exitCode, 0);
        EXPECT_TRUE(sameTrees(theirs, ours));
        EXPECT_TRUE(sameTrees(root, ours));
    }
}

// An archive cut short (a copy that stopped): said to be damaged or cut short, naming
// the file; its whole entries are tested and restored byte for byte, the same entries
// 7-Zip restores whole, also where only data descriptors tell where an entry ends.
TEST_F(ZipDamageTest, ArchiveCutShortKeepsItsWholeEntries)
{
    const QString root = makeTree(3, 200000);
    const struct
    {
        const char *name;
        const char *command; // run in the tree, by the shell
    } writers[] = {
        {"zip", "zip -q -r \"$0\" ."},
        {"zip to a pipe", "zip -q -r - . | cat > \"$0\""},
    };
    for (const auto &writer : writers) {
        const QString whole = path(QString::fromLatin1(writer.name).replace(u' ', u'_') + QStringLiteral(".zip"));
        ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(writer.command), whole}, root).exitCode, 0);
        const QByteArray bytes = readFile(whole);
        // Cut in the end record, in the directory, in an entry's data, in the first header.
        for (const qsizetype keep : {bytes.size() - 10, bytes.size() - 200, bytes.size() / 2, qsizetype(20)}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 bytes").arg(QString::fromLatin1(writer.name)).arg(keep).toStdString());
            const QString archive = path(QStringLiteral("cut-%1.zip").arg(keep));
            writeFile(archive, bytes.left(keep));
            const QString theirs = path(QStringLiteral("cut-%1-7z").arg(keep));
            run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, archive});
            QStringList theirWhole;
            for (const QString &file : filesUnder(theirs)) {
                if (readFile(theirs + u'/' + file) == readFile(root + u'/' + file))
                    theirWhole << file;
            }

            // At least those (7-Zip gives up on a few bytes that hold a whole entry).
            const QString ours = path(QStringLiteral("cut-%1-ours").arg(keep));
            extractOf(archive, ours);
            const QStringList restored = filesUnder(ours);
            for (const QString &file : theirWhole)
                EXPECT_TRUE(restored.contains(file)) << file.toStdString();
            for (const QString &file : restored)
                EXPECT_EQ(readFile(ours + u'/' + file), readFile(root + u'/' + file)) << file.toStdString();

            const Outcome test = testOf(archive);
            EXPECT_EQ(test.result, keep == 20 ? int(ZipResult::ArchiveUnreadable) : int(ZipResult::CompletedWithErrors));
            ASSERT_FALSE(test.warnings.isEmpty());
            EXPECT_EQ(test.warnedNames.first(), archive);
            EXPECT_EQ(test.warnings.first(), ZipResult::WarnArchiveCutShort);
            // Only whole entries are tested; the one the cut ends in, whose local header is
            // there, is named as cut short.
            const bool inAnEntry = keep == bytes.size() / 2;
            ASSERT_EQ(test.warnings.size(), inAnEntry ? 2 : 1);
            if (inAnEntry) {
                EXPECT_EQ(test.warnings.last(), ZipResult::WarnEntryCutShort);
            }
            QDir(theirs).removeRecursively();
            QDir(ours).removeRecursively();
        }
    }
}

// A file without a directory whose only local header claims a ZIP64 size that, added to
// where its data starts, comes round to the header itself: refused at once, not read
// again and again.
TEST_F(ZipDamageTest, CutArchiveWithAWrappingSizeEnds)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    constexpr quint16 ExtraLength = 20;
    constexpr quint64 DataStart = 30 + 1 + ExtraLength;
    out << quint32(0x04034b50) << quint16(45) << quint16(0) << quint16(0) << quint32(0) << quint32(0)
        << quint32(0xffffffff) << quint32(0xffffffff) << quint16(1) << ExtraLength;
    out.writeRawData("a", 1);
    out << quint16(1) << quint16(16) << quint64(0) << quint64(0) - DataStart;
    out.writeRawData("data", 4);
    const QString archive = path(QStringLiteral("wrapping.zip"));
    writeFile(archive, bytes);

    for (const Outcome &outcome : {listOf(archive), testOf(archive)}) {
        EXPECT_EQ(outcome.listed.size(), 0);
        EXPECT_NE(outcome.result, int(ZipResult::Success));
    }
}

// Entries whose local headers give their sizes in a ZIP64 field, in a file without a
// directory: each is found whole and the next where it begins; a data descriptor after
// such a header has 64-bit sizes, also where the header leaves its sizes zero rather
// than all ones.
TEST_F(ZipDamageTest, CutArchiveReadsZip64LocalHeaders)
{
    const QByteArray text = sampleText(300, 7);
    const QByteArray deflated = rawDeflate(text);
    const quint32 crc = crcOf(text);

    const struct
    {
        const char *name;
        bool zip64; // a ZIP64 field, holding the sizes unless they follow the data
        quint32 headerSizes; // in the header's size fields when they follow the data
        bool descriptor;
    } forms[] = {
        {"sizes-in-field.txt", true, 0xffffffff, false},
        {"sizes-after-data.txt", true, 0xffffffff, true},
        {"zero-sizes-after-data.txt", true, 0, true},
        {"plain.txt", false, 0, false},
    };
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (const auto &form : forms) {
        const quint16 nameLength = quint16(qstrlen(form.name));
        const auto sizeField = [&](qsizetype size) {
            return form.descriptor ? form.headerSizes : form.zip64 ? 0xffffffff : quint32(size);
        };
        out << quint32(0x04034b50) << quint16(form.zip64 ? 45 : 20) << quint16(form.descriptor ? 8 : 0) << quint16(8)
            << quint32(0) << (form.descriptor ? quint32(0) : crc) << sizeField(deflated.size()) << sizeField(text.size())
            << nameLength << quint16(form.zip64 ? 20 : 0);
        out.writeRawData(form.name, nameLength);
        if (form.zip64)
            out << quint16(1) << quint16(16) << quint64(form.descriptor ? 0 : text.size())
                << quint64(form.descriptor ? 0 : deflated.size());
        out.writeRawData(deflated.constData(), int(deflated.size()));
        if (form.descriptor)
            out << quint32(0x08074b50) << crc << quint64(deflated.size()) << quint64(text.size());
    }
    out.writeRawData(bytes.constData(), 20); // the next header, cut
    const QString archive = path(QStringLiteral("zip64-headers.zip"));
    writeFile(archive, bytes);

    const QString folder = path(QStringLiteral("zip64-headers"));
    EXPECT_EQ(extractOf(archive, folder).result, int(ZipResult::CompletedWithErrors));
    QStringList names;
    for (const auto &form : forms) {
        names << QString::fromLatin1(form.name);
        EXPECT_EQ(readFile(folder + u'/' + names.last()), text) << form.name;
    }
    names.sort();
    EXPECT_EQ(filesUnder(folder), names);
    const Outcome test = testOf(archive);
    EXPECT_EQ(test.result, int(ZipResult::CompletedWithErrors));
    EXPECT_EQ(test.warnings, QList<int>{ZipResult::WarnArchiveCutShort}) << "only whole entries are tested";
}

// 7-Zip's methods: LZMA and BZip2 entries are tested and restored byte for byte, a
// damaged LZMA entry is named; Deflate64 cannot be read, and each such entry says so.
TEST_F(ZipDamageTest, SevenZipMethods)
{
    const QString root = makeTree(2, 100000);
    const QStringList files = filesUnder(root);
    const struct
    {
        const char *method;
        int test;
        int warning; // for every entry
    } cases[] = {
        {"LZMA", ZipResult::Success, 0},
        {"BZip2", ZipResult::Success, 0},
        {"Deflate64", ZipResult::CompletedWithErrors, ZipResult::WarnUnsupported},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        const QString archive = path(QString::fromLatin1(c.method) + QStringLiteral(".zip"));
        ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=") + QString::fromLatin1(c.method), archive, QStringLiteral(".")}, root).exitCode, 0);
        const Outcome test = testOf(archive);
        EXPECT_EQ(test.result, c.test);
        const QString folder = path(QString::fromLatin1(c.method) + QStringLiteral("-out"));
        const Outcome extract = extractOf(archive, folder);
        EXPECT_EQ(extract.result, c.test);
        // 7-Zip stores what does not shrink: those entries are read.
        ASSERT_EQ(test.warnings.isEmpty(), c.warning == 0);
        EXPECT_EQ(test.warnings, QList<int>(test.warnings.size(), c.warning));
        const QStringList restored = filesUnder(folder);
        EXPECT_EQ(restored.size() + test.warnings.size(), files.size());
        for (const QString &file : restored) {
            EXPECT_FALSE(test.warnedNames.contains(file));
            EXPECT_EQ(readFile(folder + u'/' + file), readFile(root + u'/' + file)) << file.toStdString();
        }
    }

    // A byte changed in the middle of the LZMA data of the large text.
    QByteArray bytes = readFile(path(QStringLiteral("LZMA.zip")));
    const qsizetype at = bytes.indexOf("docs/report.txt") + 200;
    bytes[at] = char(bytes[at] ^ 0x55);
    const QString damaged = path(QStringLiteral("LZMA-damaged.zip"));
    writeFile(damaged, bytes);
    EXPECT_FALSE(sevenZipTests(damaged));
    const Outcome test = testOf(damaged);
    EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(test.warnedNames, QStringList{QStringLiteral("docs/report.txt")});
}

TEST_F(ZipDamageTest, CommentHoldingAnEndRecordSignature)
{
    const QString root = makeTree(1);
    // A sound archive whose own comment ends with the signature and zeros: the last
    // signature that fits the file, and an empty archive if believed.
    const QString archive = path(QStringLiteral("commented.zip"));
    run(TestEnvironment::python(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.write('a.txt'); z.write('docs/report.txt')\n"
                        "    z.comment = b'scanned at the desk PK\\x05\\x06' + bytes(18)\n"),
         archive},
        root);
    ASSERT_TRUE(sevenZipTests(archive));
    ASSERT_EQ(sevenZipEntryCount(archive), 2);

    const Outcome list = listOf(archive);
    EXPECT_EQ(list.result, ZipResult::Success);
    EXPECT_EQ(list.listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("docs/report.txt")}));
    EXPECT_EQ(testOf(archive).result, ZipResult::Success);
    const QString folder = path(QStringLiteral("out"));
    EXPECT_EQ(extractOf(archive, folder).result, ZipResult::Success);
    EXPECT_EQ(filesUnder(folder), (QStringList{QStringLiteral("a.txt"), QStringLiteral("docs/report.txt")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/docs/report.txt")), readFile(root + QStringLiteral("/docs/report.txt")));

    // Adding to it keeps its entries and its comment.
    ZipEngine adding;
    adding.setStorePaths(false);
    adding.AddFileSpec(root + QStringLiteral("/docs/notes.txt"));
    adding.setArchivePath(archive);
    ASSERT_EQ(adding.StartZip(), ZipResult::Success);
    ASSERT_TRUE(sevenZipTests(archive));
    EXPECT_EQ(sevenZipEntryCount(archive), 3);
    EXPECT_TRUE(readFile(archive).endsWith(QByteArray("scanned at the desk PK\x05\x06", 24) + QByteArray(18, '\0')));
    EXPECT_EQ(listOf(archive).listed.size(), 3);
}

// End records whose counts are zero, in an archive of one file (behind a self-extractor
// front or not): the archive is damaged, never empty, and its entries are read from the
// directory that follows them as far as it is sound. (A count that is merely wrong is
// read by the directory's size: EndRecordWithAWrongEntryCount.)
TEST_F(ZipDamageTest, EndRecordsThatHideEntriesInOneFile)
{
    const QString root = makeTree(1);
    const QByteArray sound = readFile(zippedBy(QStringLiteral("zip"), root, QStringLiteral("sound.zip")));
    const qsizetype end = sound.lastIndexOf("PK\x05\x06");
    ASSERT_GT(end, 0);
    const QByteArray front = "\x7f" "ELF" + noise(5000, 7); // a self-extractor's place
    const QByteArray zeroCounts = bytesWith(sound, end + 8, QByteArray(4, '\0'));
    const QByteArray zeroAll = bytesWith(zeroCounts, end + 12, QByteArray(4, '\0'));
    // Behind a front, without a directory, the entries are found by their local headers,
    // as at the start of a file. Only records are damaged: every file is read, with warnings.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool read;
    } cases[] = {
        {"counts-zero", zeroCounts, true},
        {"counts-and-size-zero", zeroAll, true},
        {"front-counts-and-size-zero", front + zeroAll, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QString::fromLatin1(c.name) + QStringLiteral(".zip"));
        writeFile(archive, c.bytes);
        EXPECT_FALSE(unzipTests(archive));
        const QString out = path(QString::fromLatin1(c.name));
        for (const auto &outcome : {testOf(archive), listOf(archive), extractOf(archive, out)}) {
            EXPECT_EQ(outcome.result, c.read ? ZipResult::CompletedWithWarnings : ZipResult::ArchiveUnreadable);
            EXPECT_EQ(outcome.warnedNames, QStringList{archive});
            EXPECT_EQ(outcome.warnings,
                      QList<int>{c.read ? ZipResult::WarnDirectoryDamaged : ZipResult::WarnArchiveDamaged});
        }
        EXPECT_EQ(sameTrees(root, out), c.read);

        // Adding to it fails and leaves it as it was.
        ZipEngine adding;
        adding.AddFileSpec(root + QStringLiteral("/a.txt"));
        adding.setArchivePath(archive);
        EXPECT_NE(adding.StartZip(), ZipResult::Success);
        EXPECT_EQ(readFile(archive), c.bytes);
    }

    // An archive that is empty indeed, behind a front or not, stays an empty archive.
    const QString emptyArchive = path(QStringLiteral("empty.zip"));
    run(TestEnvironment::python(), {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').close()"), emptyArchive});
    const QString fronted = path(QStringLiteral("fronted-empty.zip"));
    writeFile(fronted, front + readFile(emptyArchive));
    for (const QString &archive : {emptyArchive, fronted}) {
        SCOPED_TRACE(archive.toStdString());
        const Outcome list = listOf(archive);
        EXPECT_EQ(list.result, ZipResult::Success);
        EXPECT_TRUE(list.listed.isEmpty());
        EXPECT_TRUE(list.warnings.isEmpty());
    }
}

class ZipDamagedSetTest : public ZipDamageTest
{
protected:
    // Forty files that no compressor shrinks, in 64 KiB pieces by Info-ZIP.
    void SetUp() override
    {
        ZipDamageTest::SetUp();
        m_root = path(QStringLiteral("tree"));
        for (int i = 1; i <= 40; ++i)
            writeFile(m_root + QStringLiteral("/r%1.bin").arg(i), noise(6000, quint32(i)));
        QDir().mkpath(path(QStringLiteral("sound")));
        run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"), path(QStringLiteral("sound/set.zip")), QStringLiteral(".")}, m_root);
        ASSERT_TRUE(QFile::exists(path(QStringLiteral("sound/set.z03"))));
        ASSERT_FALSE(QFile::exists(path(QStringLiteral("sound/set.z04"))));
        ASSERT_TRUE(sevenZipTests(path(QStringLiteral("sound/set.zip"))));
    }

    // A copy of the sound set, changed by `damage`; the path of its last piece.
    QString damagedCopy(const QString &name, const std::function<void(const QString &folder)> &damage)
    {
        const QString folder = path(name);
        QDir().mkpath(folder);
        for (const QString &piece : QDir(path(QStringLiteral("sound"))).entryList(QDir::Files))
            QFile::copy(path(QStringLiteral("sound/") + piece), folder + u'/' + piece);
        damage(folder);
        return folder + QStringLiteral("/set.zip");
    }

    QString m_root;
};

TEST_F(ZipDamagedSetTest, EndRecordCountingTooFewEntries)
{
    const QString archive = damagedCopy(QStringLiteral("fewer"), [](const QString &folder) {
        const QString last = folder + QStringLiteral("/set.zip");
        QByteArray bytes = readFile(last);
        const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
        bytes.replace(end + 8, 4, littleEndian16(30) + littleEndian16(30));
        writeFile(last, bytes);
    });
    EXPECT_FALSE(sevenZipTests(archive));

    // Every entry of the directory is listed, tested and restored; the damage is named, and
    // with every file back each completes with warnings.
    const Outcome list = listOf(archive);
    EXPECT_EQ(list.result, ZipResult::CompletedWithWarnings);
    EXPECT_EQ(list.listed.size(), 40);
    const Outcome test = testOf(archive);
    EXPECT_EQ(test.result, ZipResult::CompletedWithWarnings);
    EXPECT_EQ(test.warnedNames, QStringList{archive});
    EXPECT_EQ(test.warnings, QList<int>{ZipResult::WarnArchiveDamaged});
    const QString folder = path(QStringLiteral("out"));
    const Outcome extract = extractOf(archive, folder);
    EXPECT_EQ(extract.result, ZipResult::CompletedWithWarnings);
    EXPECT_EQ(extract.warnedNames, QStringList{archive});
    EXPECT_TRUE(sameTrees(m_root, folder));
}

// A piece that is empty (a failed copy), missing or cut short (a full medium): named,
// never a crash; the entries on sound pieces are restored byte for byte and the others
// fail as they do in 7-Zip's test.
TEST_F(ZipDamagedSetTest, MissingEmptyOrShortPieces)
{
    const struct
    {
        const char *name;
        const char *piece;
        qint64 keep; // bytes left of the piece; -1 removes it, -2 cuts its last local header
    } cases[] = {
        {"empty-first", "set.z01", 0},
        {"missing-middle", "set.z02", -1},
        {"short-middle", "set.z02", 30000},
        {"slightly-short-middle", "set.z02", 65000}, // only an entry's data run short
        {"cut-in-a-header", "set.z02", -2}, // the test refused the whole set
        {"empty-before-directory", "set.z03", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString piece = path(QString::fromLatin1(c.name) + u'/' + QString::fromLatin1(c.piece));
        const QString archive = damagedCopy(QString::fromLatin1(c.name), [&](const QString &) {
            if (c.keep == -1)
                QFile::remove(piece);
            else if (c.keep == -2)
                QFile::resize(piece, readFile(piece).lastIndexOf("PK\x03\x04") + 14);
            else
                QFile::resize(piece, c.keep);
        });
        const QStringList theirFailures = sevenZipFailures(archive);
        ASSERT_FALSE(theirFailures.isEmpty());

        const Outcome list = listOf(archive);
        EXPECT_EQ(list.result, ZipResult::CompletedWithErrors);
        EXPECT_EQ(list.listed.size(), 40);
        EXPECT_EQ(list.warnedNames, QStringList{piece});
        EXPECT_EQ(list.warnings, QList<int>{ZipResult::WarnPieceDamaged});

        const Outcome test = testOf(archive);
        EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
        ASSERT_FALSE(test.warnedNames.isEmpty());
        EXPECT_EQ(test.warnedNames.first(), piece);
        QStringList ourFailures = test.warnedNames.mid(1);
        ourFailures.sort();
        EXPECT_EQ(ourFailures, theirFailures);

        const QString folder = path(QString::fromLatin1(c.name) + QStringLiteral("-out"));
        const Outcome extract = extractOf(archive, folder);
        EXPECT_EQ(extract.result, ZipResult::CompletedWithErrors);
        QStringList restored = filesUnder(folder);
        EXPECT_EQ(restored.size() + theirFailures.size(), 40);
        for (const QString &file : restored) {
            EXPECT_FALSE(theirFailures.contains(file)) << file.toStdString();
            EXPECT_EQ(readFile(folder + u'/' + file), readFile(m_root + u'/' + file)) << file.toStdString();
        }
    }
}

TEST_F(ZipDamageTest, SevenZipAesArchives)
{
    // Text (deflated) and noise (stored), small and large, under each key length.
    const QString root = makeTree(2, 200000);
    writeFile(root + QStringLiteral("/tiny.txt"), "0123456789abcdefghijklmnop"); // 26 bytes
    writeFile(root + QStringLiteral("/small.txt"), "under twenty"); // 12 bytes
    for (const QString &strength : {QStringLiteral("AES256"), QStringLiteral("AES128")}) {
        SCOPED_TRACE(strength.toStdString());
        const QString archive = path(strength + QStringLiteral(".zip"));
        run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=") + strength, QStringLiteral("-pPASS"), archive, QStringLiteral(".")}, root);
        ASSERT_TRUE(sevenZipTests(archive, QStringLiteral("PASS")));

        const Outcome test = testOf(archive, QStringLiteral("PASS"));
        EXPECT_EQ(test.result, ZipResult::Success);
        EXPECT_TRUE(test.warnedNames.isEmpty()) << test.warnedNames.join(u' ').toStdString();
        const QString folder = path(strength + QStringLiteral("-out"));
        EXPECT_EQ(extractOf(archive, folder, QStringLiteral("PASS")).result, ZipResult::Success);
        EXPECT_TRUE(sameTrees(root, folder));

        const QString pas = refusedPassword(archive);
        ASSERT_FALSE(pas.isEmpty());
        const Outcome wrong = testOf(archive, pas);
        EXPECT_EQ(wrong.result, ZipResult::CompletedWithErrors);
        EXPECT_EQ(wrong.warnings.count(ZipResult::WarnWrongPassword), wrong.warnings.size());
        EXPECT_EQ(wrong.warnings.size(), 7);
    }

    // A flipped bit in the data of a stored and of a deflated entry: the authentication
    // code fails them, as it does in 7-Zip.
    const QString archive = path(QStringLiteral("AES256.zip"));
    QByteArray bytes = readFile(archive);
    for (const QByteArray &name : {QByteArray("bin/r1.bin"), QByteArray("docs/report.txt")}) {
        const qsizetype at = bytes.indexOf(name) + name.size() + 11 + 18 + 500; // past the AES field, salt and verifier
        bytes[at] = char(bytes[at] ^ 0x04);
    }
    const QString flipped = path(QStringLiteral("flipped.zip"));
    writeFile(flipped, bytes);
    const QStringList damagedNames{QStringLiteral("bin/r1.bin"), QStringLiteral("docs/report.txt")};
    ASSERT_EQ(sevenZipFailures(flipped, QStringLiteral("PASS")), damagedNames);
    Outcome test = testOf(flipped, QStringLiteral("PASS"));
    EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    test.warnedNames.sort();
    EXPECT_EQ(test.warnedNames, damagedNames);
    EXPECT_EQ(test.warnings, (QList<int>{ZipResult::WarnDataError, ZipResult::WarnDataError}));
    const QString folder = path(QStringLiteral("flipped-out"));
    extractOf(flipped, folder, QStringLiteral("PASS"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/bin/r1.bin")));
    EXPECT_EQ(filesUnder(folder).size(), 5);
}

// Our own AES archives keep no CRC for files under 20 bytes: they are read through the
// same check by authentication code.
TEST_F(ZipDamageTest, OwnAesArchiveWithTinyFiles)
{
    const QString root = makeTree(0);
    ZipEngine writer;
    writer.setPassword(QStringLiteral("s3cret"));
    writer.setStorePaths(false);
    writer.AddFileSpec(root + QStringLiteral("/a.txt"));
    writer.AddFileSpec(root + QStringLiteral("/docs/notes.txt"));
    const QString archive = path(QStringLiteral("own.zip"));
    writer.setArchivePath(archive);
    ASSERT_EQ(writer.StartZip(), ZipResult::Success);
    ASSERT_TRUE(sevenZipTests(archive, QStringLiteral("s3cret")));
    EXPECT_EQ(testOf(archive, QStringLiteral("s3cret")).result, ZipResult::Success);
    const QString folder = path(QStringLiteral("out"));
    const Outcome extract = extractOf(archive, folder, QStringLiteral("s3cret"));
    EXPECT_EQ(extract.result, ZipResult::Success);
    EXPECT_EQ(readFile(folder + QStringLiteral("/a.txt")), QByteArray("hello\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/notes.txt")), readFile(root + QStringLiteral("/docs/notes.txt")));
}

TEST_F(ZipDamageTest, LongNamesAreRestored)
{
    const QString root = path(QStringLiteral("src"));
    // 255 bytes in two-byte characters, one byte short, and ASCII at 240 and 255 bytes.
    const QStringList names{QString(127, QChar(0xe9)) + u'x', QString(127, QChar(0xe9)), QString(240, u'a'),
                            QString(251, u'b') + QStringLiteral(".txt")};
    for (const QString &name : names) {
        ASSERT_LE(name.toUtf8().size(), NAME_MAX);
        writeFile(root + u'/' + name, name.toUtf8() + '\n');
    }
    const QString archive = zippedBy(QStringLiteral("zip"), root, QStringLiteral("long.zip"));
    ASSERT_TRUE(unzipTests(archive));
    const QString folder = path(QStringLiteral("out"));
    const Outcome extract = extractOf(archive, folder);
    EXPECT_EQ(extract.result, ZipResult::Success) << extract.warnings.size();
    EXPECT_TRUE(sameTrees(root, folder));
    EXPECT_EQ(filesUnder(folder).size(), names.size()); // no partial file left

    // The partial name stays a valid name beside the longest final name.
    for (const QString &name : names) {
        QByteArray partial;
        const int fd = ZipExtractPath::createBeside(AT_FDCWD, QFile::encodeName(folder + u'/' + name), 0600, partial);
        ASSERT_GE(fd, 0) << name.size();
        ::close(fd);
        const QByteArray leaf = partial.mid(partial.lastIndexOf('/') + 1);
        EXPECT_LE(leaf.size(), NAME_MAX);
        EXPECT_TRUE(leaf.startsWith('.') && leaf.contains(".pendrel-part-"));
        EXPECT_FALSE(QString::fromUtf8(leaf).contains(QChar::ReplacementCharacter));
        ::unlink(partial.constData());
    }
}


// The stat modes of the folders under `root`, by relative path.
QMap<QString, int> folderModes(const QString &root)
{
    QMap<QString, int> modes;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
            modes.insert(QDir(root).relativeFilePath(folder), int(st.st_mode & 07777));
    }
    return modes;
}

// Folders that may not be written to (0555, 0500) or read by others (0700) come back with
// their modes, as `unzip` restores them, from Info-ZIP's archives and from 7-Zip's,
// filled before they take them: run as an ordinary user, whose rights a 0555
// folder binds. (`7z x` gives the owner write access to every folder: 0755 and 0700.)
TEST_F(ZipDamageTest, FolderModesAreRestoredAfterTheirContents)
{
    PENDREL_AS_ORDINARY_USER();
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/private/secret.txt"), "only mine\n");
    writeFile(root + QStringLiteral("/shelf/book.txt"), sampleText(20, 3));
    writeFile(root + QStringLiteral("/shelf/locked/key.txt"), "inside a 0500 folder\n");
    writeFile(root + QStringLiteral("/open/plain.txt"), "ordinary\n");
    const QList<std::pair<QString, int>> modes{{QStringLiteral("private"), 0700},
                                               {QStringLiteral("shelf/locked"), 0500},
                                               {QStringLiteral("shelf"), 0555},
                                               {QStringLiteral("open"), 0755}};
    for (const auto &[folder, mode] : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(root + u'/' + folder).constData(), mode_t(mode)), 0);
    const QMap<QString, int> stored = folderModes(root);

    const QString infoZip = zippedBy(QStringLiteral("zip"), root, QStringLiteral("infozip.zip"));
    const QString unzipped = path(QStringLiteral("unzip-out"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), infoZip, QStringLiteral("-d"), unzipped}).exitCode, 0);
    EXPECT_EQ(folderModes(unzipped), stored);
    for (const QString &archive : {infoZip, zippedBy(QStringLiteral("7z"), root, QStringLiteral("7zip.zip"))}) {
        SCOPED_TRACE(archive.toStdString());
        const QString ours = archive + QStringLiteral("-out");
        const Outcome extract = extractOf(archive, ours);
        EXPECT_EQ(extract.result, ZipResult::Success) << extract.warnedNames.join(u' ').toStdString();
        EXPECT_EQ(folderModes(ours), stored);
        for (const QString &file : filesUnder(root))
            EXPECT_EQ(readFile(ours + u'/' + file), readFile(root + u'/' + file)) << file.toStdString();
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), ours});
    }

    // Our own backups store each folder of a source folder with its mode, under its
    // whole path. Restored whole they come back as unzip gives them; restored a few
    // files at a time, the folders made to hold them take their stored modes too (the
    // other tools leave them as new folders are made): a file from a private folder
    // stays private.
    ZipEngine backup;
    backup.setRecurseSubfolders(true);
    backup.setStorePaths(true);
    backup.AddFileSpec(root);
    const QString own = path(QStringLiteral("own.zip"));
    backup.setArchivePath(own);
    ASSERT_EQ(backup.StartZip(), ZipResult::Success);
    const QString storedPath = QStringLiteral("/") + root.mid(1); // the stored paths lack the leading "/"
    const QString ownUnzipped = path(QStringLiteral("own-unzip"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), own, QStringLiteral("-d"), ownUnzipped}).exitCode, 0);
    EXPECT_EQ(folderModes(ownUnzipped + storedPath), stored);
    const QString whole = path(QStringLiteral("own-out"));
    EXPECT_EQ(extractOf(own, whole).result, ZipResult::Success);
    EXPECT_EQ(folderModes(whole + storedPath), stored);

    const QString some = path(QStringLiteral("own-some"));
    ZipEngine restore;
    restore.setArchivePath(own);
    restore.setExtractFolder(some);
    for (const char *file : {"/private/secret.txt", "/shelf/locked/key.txt"})
        restore.AddFileSpec(root.mid(1) + QLatin1String(file));
    EXPECT_EQ(restore.StartUnzip(), ZipResult::Success);
    QMap<QString, int> holding = stored;
    holding.remove(QStringLiteral("open"));
    EXPECT_EQ(folderModes(some + storedPath), holding);
    EXPECT_EQ(filesUnder(some + storedPath), QStringList({"private/secret.txt", "shelf/locked/key.txt"}));
    for (const QString &out : {ownUnzipped, whole, some, unzipped, root})
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), out});
}

// Python writes an archive whose central directory lists one compressed block under many
// names (the overlapping kind of zip bomb), before a sound entry; `count` replaces the
// end record's count when not 0.
QString writeOverlappingArchive(const QString &archive, int count)
{
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral(
                              "import struct, sys, zlib\n"
                              "def entry(name, data, plain, offset):\n"
                              "    local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, zlib.crc32(plain),\n"
                              "                        len(data), len(plain), len(name), 0) + name + data\n"
                              "    central = lambda n: struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031e, 20, 0, 8, 0, 0x21,\n"
                              "        zlib.crc32(plain), len(data), len(plain), len(n), 0, 0, 0, 0, 0o100644 << 16, offset) + n\n"
                              "    return local, central\n"
                              "def deflate(b):\n"
                              "    c = zlib.compressobj(9, zlib.DEFLATED, -15); return c.compress(b) + c.flush()\n"
                              "kernel = b'A' * 1000000\n"
                              "local, central = entry(b'kernel.txt', deflate(kernel), kernel, 0)\n"
                              "sound = b'a sound entry after them\\n'\n"
                              "local2, central2 = entry(b'sound.txt', deflate(sound), sound, len(local))\n"
                              "names = [b'kernel.txt'] + [b'copy%02d.txt' % i for i in range(1, 20)]\n"
                              "directory = b''.join(central(n) for n in names) + central2(b'sound.txt')\n"
                              "n = int(sys.argv[2]) or len(names) + 1\n"
                              "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, n, n, len(directory), len(local + local2), 0)\n"
                              "open(sys.argv[1], 'wb').write(local + local2 + directory + end)\n"),
                          archive, QString::number(count)});
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
    return archive;
}

// Entries that read one block over and over are refused by Test and Restore alike, each
// named, and nothing is written for them (Info-ZIP refuses the whole archive); the entry
// whose data they borrow and the entries apart from them are read. So also where the end
// record miscounts them (read then through a rebuilt directory).
TEST_F(ZipDamageTest, OverlappingEntriesAreRefusedByTestAndRestore)
{
    QStringList copies;
    for (int i = 1; i < 20; ++i)
        copies << QStringLiteral("copy%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    for (const int count : {0, 5}) {
        SCOPED_TRACE(count);
        const QString archive = writeOverlappingArchive(path(QStringLiteral("bomb%1.zip").arg(count)), count);
        const ZipTestTools::Run unzip = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        EXPECT_NE(unzip.exitCode, 0);
        EXPECT_TRUE(unzip.output.contains(QStringLiteral("overlap"))) << unzip.output.toStdString();

        const Outcome test = testOf(archive);
        EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
        QStringList refused;
        for (qsizetype i = 0; i < test.warnings.size(); ++i) {
            if (test.warnings[i] == ZipResult::WarnOverlapping)
                refused << test.warnedNames[i];
        }
        refused.sort();
        EXPECT_EQ(refused, copies);

        const QString folder = path(QStringLiteral("bomb%1-out").arg(count));
        const Outcome extract = extractOf(archive, folder);
        EXPECT_EQ(extract.result, ZipResult::CompletedWithErrors);
        QStringList warned;
        for (qsizetype i = 0; i < extract.warnings.size(); ++i) {
            if (extract.warnings[i] == ZipResult::WarnOverlapping)
                warned << extract.warnedNames[i];
        }
        warned.sort();
        EXPECT_EQ(warned, copies);
        EXPECT_EQ(filesUnder(folder), (QStringList{QStringLiteral("kernel.txt"), QStringLiteral("sound.txt")}));
        EXPECT_EQ(readFile(folder + QStringLiteral("/kernel.txt")), QByteArray(1000000, 'A'));
    }
}

// An end record whose entry count is wrong (too small, too large): the directory is read
// by its size and offset as 7-Zip and Info-ZIP read it, every entry is listed, tested and
// restored as `7z x` restores them, and the count's disagreement is warned of: with
// every file back, each completes with warnings (it once completed with errors).
TEST_F(ZipDamageTest, EndRecordWithAWrongEntryCount)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 25; ++i)
        writeFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 3).arg(i), sampleText(5 + i, i));
    const QString sound = zippedBy(QStringLiteral("python"), root, QStringLiteral("sound.zip"));
    for (const int count : {20, 30}) {
        SCOPED_TRACE(count);
        QByteArray bytes = readFile(sound);
        const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
        bytes.replace(end + 8, 4, littleEndian16(quint16(count)) + littleEndian16(quint16(count)));
        const QString archive = path(QStringLiteral("count%1.zip").arg(count));
        writeFile(archive, bytes);
        const QString theirs = path(QStringLiteral("count%1-7z").arg(count));
        run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, archive});
        ASSERT_EQ(filesUnder(theirs).size(), 25);

        const Outcome list = listOf(archive);
        EXPECT_EQ(list.result, ZipResult::CompletedWithWarnings);
        EXPECT_EQ(list.listed.size(), 25);
        const Outcome test = testOf(archive);
        EXPECT_EQ(test.result, ZipResult::CompletedWithWarnings);
        EXPECT_EQ(test.warnedNames, QStringList{archive});
        EXPECT_EQ(test.warnings, QList<int>{ZipResult::WarnArchiveDamaged});
        const QString folder = path(QStringLiteral("count%1-out").arg(count));
        const Outcome extract = extractOf(archive, folder);
        EXPECT_EQ(extract.result, ZipResult::CompletedWithWarnings);
        EXPECT_EQ(extract.warnings, QList<int>{ZipResult::WarnArchiveDamaged});
        EXPECT_TRUE(sameTrees(theirs, folder));
    }
}

// 7-Zip's volumes (NAME.zip.001, .002, ...: one archive cut into byte ranges) are read as
// one archive, whichever volume is opened, as `7z x` reads them; with the last volume
// missing it is named, and the entries whole before it are read from their local
// headers, never listed as a sound archive.
TEST_F(ZipDamageTest, SevenZipVolumesAreReadAsOneArchive)
{
    const QString root = makeTree(3, 30000);
    const QString first = path(QStringLiteral("vol.zip.001"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-v20k"), path(QStringLiteral("vol.zip")), QStringLiteral(".")}, root).exitCode, 0);
    const QStringList volumes = QDir(m_dir.path()).entryList({QStringLiteral("vol.zip.*")}, QDir::Files, QDir::Name);
    ASSERT_GE(volumes.size(), 3);
    const QString theirs = path(QStringLiteral("7z-out"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, first}).exitCode, 0);
    ASSERT_TRUE(sameTrees(root, theirs));

    for (const QString &opened : {first, path(volumes[1])}) {
        SCOPED_TRACE(opened.toStdString());
        EXPECT_TRUE(ZipSplitSet::isVolumeName(opened));
        EXPECT_EQ(listOf(opened).listed.size(), filesUnder(root).size() + 2); // with the two folders
        EXPECT_EQ(testOf(opened).result, ZipResult::Success);
        const QString folder = path(QFileInfo(opened).fileName() + QStringLiteral("-out"));
        EXPECT_EQ(extractOf(opened, folder).result, ZipResult::Success);
        EXPECT_TRUE(sameTrees(theirs, folder));
    }

    const QString last = path(volumes.last());
    ASSERT_TRUE(QFile::rename(last, last + QStringLiteral(".away")));
    const Outcome list = listOf(first);
    EXPECT_EQ(list.result, ZipResult::CompletedWithErrors);
    EXPECT_FALSE(list.listed.isEmpty());
    EXPECT_LT(list.listed.size(), filesUnder(root).size() + 2);
    EXPECT_EQ(list.warnedNames, QStringList{last});
    EXPECT_EQ(list.warnings, QList<int>{ZipResult::WarnPieceDamaged});
}

// An Info-ZIP split set opened by its first piece (set.z01) is read from its last piece,
// set.zip beside it, without asking for a disk.
TEST_F(ZipDamageTest, SplitSetOpenedByItsFirstPiece)
{
    const QString root = makeTree(3, 40000);
    const QString archive = path(QStringLiteral("set.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"), archive, QStringLiteral(".")}, root).exitCode, 0);
    const QString firstPiece = path(QStringLiteral("set.z01"));
    ASSERT_TRUE(QFile::exists(firstPiece));
    const QString theirs = path(QStringLiteral("7z-out"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, archive}).exitCode, 0);

    ZipEngine engine;
    int asked = 0;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32, bool &inserted) {
        ++asked;
        inserted = false;
    });
    engine.setArchivePath(firstPiece);
    engine.setExtractFolder(path(QStringLiteral("out")));
    EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(sameTrees(theirs, path(QStringLiteral("out"))));
    EXPECT_EQ(testOf(firstPiece).result, ZipResult::Success);
}

// AES entries keep their real method in the AES extra field: 7-Zip's BZip2 and LZMA
// entries under AES are read, restored as `7z x` restores them; a wrong password is
// named as such.
TEST_F(ZipDamageTest, SevenZipAesWithOtherMethods)
{
    const QString root = makeTree(2, 50000);
    for (const QString &method : {QStringLiteral("BZip2"), QStringLiteral("LZMA")}) {
        SCOPED_TRACE(method.toStdString());
        const QString archive = path(method + QStringLiteral(".zip"));
        ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-mm=") + method, QStringLiteral("-pPASS"), archive, QStringLiteral(".")}, root).exitCode, 0);
        const QString theirs = path(method + QStringLiteral("-7z"));
        ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-pPASS"), QStringLiteral("-o") + theirs, archive}).exitCode, 0);
        const Outcome test = testOf(archive, QStringLiteral("PASS"));
        EXPECT_EQ(test.result, ZipResult::Success) << test.warnedNames.join(u' ').toStdString();
        const QString folder = path(method + QStringLiteral("-out"));
        EXPECT_EQ(extractOf(archive, folder, QStringLiteral("PASS")).result, ZipResult::Success);
        EXPECT_TRUE(sameTrees(theirs, folder));
        const QString pas = refusedPassword(archive);
        ASSERT_FALSE(pas.isEmpty());
        const Outcome wrong = testOf(archive, pas);
        EXPECT_EQ(wrong.warnings, QList<int>(filesUnder(root).size(), ZipResult::WarnWrongPassword));
    }
}

// XZ entries (method 95), which libzip lacks, are read through liblzma: sound, and with a
// byte of their data changed.
TEST_F(ZipDamageTest, XzEntriesAreRead)
{
    const QString archive = path(QStringLiteral("xz.zip"));
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral("import lzma, sys, zipfile\n"
                                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                                         "    for i in range(3):\n"
                                         "        z.writestr('x%d.txt' % i, lzma.compress(b'xz text %d\\n' % i * (1000 + i)))\n"
                                         "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                                         "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                         "    for info in z.infolist():\n"
                                         "        plain = lzma.decompress(z.read(info))\n"
                                         "        for at in (info.header_offset + 8, data.find(b'PK\\x01\\x02' + data[info.header_offset + 4:info.header_offset + 6]), ):\n"
                                         "            pass\n"
                                         "        import struct, zlib\n"
                                         "        struct.pack_into('<H', data, info.header_offset + 8, 95)\n"
                                         "        struct.pack_into('<II', data, info.header_offset + 14, zlib.crc32(plain), info.compress_size)\n"
                                         "        struct.pack_into('<I', data, info.header_offset + 22, len(plain))\n"
                                         "central = data.find(b'PK\\x01\\x02')\n"
                                         "while central >= 0:\n"
                                         "    off = struct.unpack_from('<I', data, central + 42)[0]\n"
                                         "    data[central + 10:central + 12] = data[off + 8:off + 10]\n"
                                         "    data[central + 16:central + 28] = data[off + 14:off + 26]\n"
                                         "    central = data.find(b'PK\\x01\\x02', central + 4)\n"
                                         "open(sys.argv[1], 'wb').write(data)\n"),
                          archive});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString theirs = path(QStringLiteral("7z-out"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + theirs, archive}).exitCode, 0);
    ASSERT_EQ(filesUnder(theirs).size(), 3);
    EXPECT_EQ(testOf(archive).result, ZipResult::Success);
    const QString folder = path(QStringLiteral("out"));
    EXPECT_EQ(extractOf(archive, folder).result, ZipResult::Success);
    EXPECT_TRUE(sameTrees(theirs, folder));

    QByteArray bytes = readFile(archive);
    const qsizetype at = bytes.indexOf("x1.txt") + 6 + 40;
    bytes[at] = char(bytes[at] ^ 0x10);
    const QString damaged = path(QStringLiteral("xz-damaged.zip"));
    writeFile(damaged, bytes);
    const Outcome test = testOf(damaged);
    EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(test.warnedNames, QStringList{QStringLiteral("x1.txt")});
}

// A wrong password for Info-ZIP's traditional encryption that passes its one-byte check
// (one in 256 do) is never called damage alone: where no other entry tells the password
// right, "damaged, or the password is wrong"; one that fails the check, a wrong password.
TEST_F(ZipDamageTest, WrongTraditionalPasswordThatPassesTheCheckByte)
{
    const QString root = makeTree(0);
    const QString archive = path(QStringLiteral("trad.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("right"), archive, QStringLiteral("docs/report.txt")}, root).exitCode, 0);
    // Python's reader refuses a password only by that byte: the first it lets through.
    const ZipTestTools::Run found = run(TestEnvironment::python(),
                          {QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                          "for i in range(5000):\n"
                                          "    try:\n"
                                          "        z.open('docs/report.txt', pwd=b'wrong%d' % i).close()\n"
                                          "        print('wrong%d' % i); break\n"
                                          "    except RuntimeError:\n"
                                          "        pass\n"),
                           archive});
    const QString passing = found.output.trimmed();
    ASSERT_TRUE(passing.startsWith(QStringLiteral("wrong"))) << found.output.toStdString();
    EXPECT_FALSE(unzipTests(archive, passing));
    const QString refused = refusedPassword(archive);
    ASSERT_FALSE(refused.isEmpty());
    for (const QString &password : {passing, refused}) {
        SCOPED_TRACE(password.toStdString());
        const QList<int> told{password == passing ? ZipResult::WarnDamagedOrWrongPassword : ZipResult::WarnWrongPassword};
        EXPECT_EQ(testOf(archive, password).warnings, told);
        const Outcome extracted = extractOf(archive, path(QStringLiteral("out")), password);
        EXPECT_EQ(extracted.warnings, told);
        EXPECT_EQ(extracted.result, ZipResult::NoFileRestoredPassword);
    }
    EXPECT_EQ(testOf(archive, QStringLiteral("right")).result, ZipResult::Success);
}


// zipbench, the engine from the command line, extracts the archive into the folder;
// its run (killed, or its exit code).
QProcess::ExitStatus zipbenchExtract(const QString &archive, const QString &folder, const QStringList &limits = {})
{
    const QString zipbench = TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A file that grows past its limit ends the program (whatever this process ignores).
    process.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
    if (limits.isEmpty())
        process.start(zipbench, {QStringLiteral("extract"), archive, folder});
    else
        process.start(QStringLiteral("prlimit"), limits + QStringList{QStringLiteral("--"), zipbench, QStringLiteral("extract"), archive, folder});
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.exitStatus();
}

// A backslash is a character of a name made on Unix (Info-ZIP keeps it, 7-Zip restores
// it), and the separator of the names MS-DOS and Windows tools made: two entries never
// land on one file, and a name leading outside through "..\" is refused.
TEST_F(ZipDamageTest, BackslashesSeparateFoldersOnlyInNamesMadeOnDosAndWindows)
{
    const QString root = path(QStringLiteral("unix"));
    writeFile(root + QStringLiteral("/x\\y"), "the file x\\y\n");
    writeFile(root + QStringLiteral("/x/y"), "the file y in the folder x\n");
    writeFile(root + QStringLiteral("/a\\b.txt"), "a backslash\n");
    writeFile(root + QStringLiteral("/dir\\bs/inside.txt"), "in the folder dir\\bs\n");
    const QString unix = zippedBy(QStringLiteral("zip"), root, QStringLiteral("unix.zip"));
    const QString sevenZip = path(QStringLiteral("7z-out"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + sevenZip, unix}).exitCode, 0);
    ASSERT_TRUE(sameTrees(root, sevenZip));
    QStringList listed = listOf(unix).listed;
    listed.sort();
    EXPECT_EQ(listed, listEntries(unix));
    const QString ours = path(QStringLiteral("ours"));
    const Outcome extract = extractOf(unix, ours);
    EXPECT_EQ(extract.result, ZipResult::Success) << extract.warnedNames.join(u' ').toStdString();
    EXPECT_TRUE(sameTrees(sevenZip, ours));
    const QString benched = path(QStringLiteral("zipbench"));
    EXPECT_EQ(zipbenchExtract(unix, benched), QProcess::NormalExit);
    EXPECT_TRUE(sameTrees(sevenZip, benched));

    // Made on MS-DOS (0) and on Windows (NTFS, 11).
    const QString windows = path(QStringLiteral("windows.zip"));
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, zipfile\n"
                                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                         "    for system, top in ((0, 'dos'), (11, 'ntfs')):\n"
                                         "        for name, data in ((top + '\\\\sub\\\\f.txt', b'deep\\n'), (top + '\\\\top.txt', b'top\\n'),\n"
                                         "                           (top + '\\\\empty\\\\', b''), ('..\\\\' + top + '-out.txt', b'out\\n')):\n"
                                         "            i = zipfile.ZipInfo(name)\n"
                                         "            i.create_system = system\n"
                                         "            i.external_attr = 0x10 if name.endswith('\\\\') else 0x20\n"
                                         "            z.writestr(i, data)\n"),
                          windows});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QStringList expected{"../dos-out.txt", "../ntfs-out.txt", "dos/empty/", "dos/sub/f.txt", "dos/top.txt",
                               "ntfs/empty/", "ntfs/sub/f.txt", "ntfs/top.txt"};
    listed = listOf(windows).listed;
    listed.sort();
    EXPECT_EQ(listed, expected);
    const QString restored = path(QStringLiteral("windows"));
    const Outcome fromWindows = extractOf(windows, restored);
    EXPECT_EQ(fromWindows.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(fromWindows.warnedNames, QStringList({"../dos-out.txt", "../ntfs-out.txt"}));
    EXPECT_EQ(fromWindows.warnings, QList<int>({ZipResult::WarnUnsafeName, ZipResult::WarnUnsafeName}));
    EXPECT_EQ(filesUnder(restored), QStringList({"dos/sub/f.txt", "dos/top.txt", "ntfs/sub/f.txt", "ntfs/top.txt"}));
    EXPECT_TRUE(QFileInfo(restored + QStringLiteral("/dos/empty")).isDir());
    EXPECT_EQ(readFile(restored + QStringLiteral("/ntfs/sub/f.txt")), "deep\n");
    EXPECT_EQ(filesUnder(m_dir.path()).filter(QStringLiteral("-out.txt")), QStringList());
}

// A name holding a NUL byte can be no file's: listed and warned of with a replacement
// character where the NUL is, and never written under the name cut at the NUL or with a
// blank in its place; so also where the directory is rebuilt (an end record that
// miscounts the entries).
TEST_F(ZipDamageTest, NameHoldingANulIsRefused)
{
    const QString archive = path(QStringLiteral("nul.zip"));
    const QString miscounted = path(QStringLiteral("nul-miscounted.zip"));
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, zipfile\n"
                                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                         "    z.writestr('evil.txtZ.jpg', b'not a picture\\n')\n"
                                         "    z.writestr('good.txt', b'fine\\n')\n"
                                         "data = bytearray(open(sys.argv[1], 'rb').read().replace(b'evil.txtZ.jpg', b'evil.txt\\0.jpg'))\n"
                                         "open(sys.argv[1], 'wb').write(data)\n"
                                         "end = data.rfind(b'PK\\5\\6')\n"
                                         "data[end + 8] = data[end + 10] = 5\n"
                                         "open(sys.argv[2], 'wb').write(data)\n"),
                          archive, miscounted});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString shown = QStringLiteral("evil.txt") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".jpg");
    for (const QString &nul : {archive, miscounted}) {
        SCOPED_TRACE(nul.toStdString());
        EXPECT_EQ(listOf(nul).listed, QStringList({shown, "good.txt"}));
        const QString folder = nul + QStringLiteral("-out");
        const Outcome extract = extractOf(nul, folder);
        EXPECT_EQ(extract.result, ZipResult::CompletedWithErrors);
        EXPECT_TRUE(extract.warnedNames.contains(shown));
        EXPECT_TRUE(extract.warnings.contains(ZipResult::WarnNameWithNul));
        EXPECT_EQ(filesUnder(folder), QStringList({"good.txt"}));
    }
}

// One damaged field of a central directory: every entry 7-Zip restores is restored too
// (the sound records as the directory describes them, the others from their local
// headers), by Test and Restore alike, and the damage is named.
TEST_F(ZipDamageTest, DamagedCentralDirectoriesAreReadAsFarAsTheyAreSound)
{
    const QString root = makeTree(4);
    const QString archive = zippedBy(QStringLiteral("7z"), root, QStringLiteral("seven.zip"));
    const QByteArray bytes = readFile(archive);
    const qsizetype first = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype second = bytes.indexOf(QByteArray("PK\x01\x02", 4), first + 4);
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_TRUE(first > 0 && second > first && end > second);
    const auto flipped = [&](qsizetype at, int bit) { return bytesWith(bytes, at, QByteArray(1, char(bytes[at] ^ (1 << bit)))); };
    const struct
    {
        const char *damage;
        QByteArray bytes;
        int warning;
        // Only records damaged, every file found and restored: completed with warnings.
        int result;
    } cases[] = {
        {"the first record's signature", flipped(first + 2, 0), ZipResult::WarnDirectoryDamaged, ZipResult::CompletedWithWarnings},
        {"the second record's signature", flipped(second + 3, 1), ZipResult::WarnDirectoryDamaged, ZipResult::CompletedWithWarnings},
        {"the first name's length", flipped(first + 28, 2), ZipResult::WarnDirectoryDamaged, ZipResult::CompletedWithWarnings},
        {"the first extra field's length", flipped(first + 30, 3), ZipResult::WarnDirectoryDamaged, ZipResult::CompletedWithWarnings},
        {"a cut in the middle of the directory", bytes.left((first + end) / 2), ZipResult::WarnArchiveCutShort, ZipResult::CompletedWithErrors},
        {"bytes cut out of the directory", bytes.left(first + 50) + bytes.mid(second + 10), ZipResult::WarnArchiveCutShort, ZipResult::CompletedWithErrors},
    };
    const QStringList files = filesUnder(root);
    ASSERT_EQ(files.size(), 7);
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        const QString damaged = path(QStringLiteral("damaged%1.zip").arg(index));
        writeFile(damaged, c.bytes);
        const QString sevenOut = path(QStringLiteral("7z%1").arg(index));
        run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + sevenOut, damaged});
        QStringList restoredBy7z;
        for (const QString &file : files)
            if (readFile(sevenOut + u'/' + file) == readFile(root + u'/' + file))
                restoredBy7z << file;
        EXPECT_FALSE(restoredBy7z.isEmpty());
        const QString ours = path(QStringLiteral("ours%1").arg(index++));
        const Outcome extract = extractOf(damaged, ours);
        EXPECT_EQ(extract.result, c.result);
        if (c.result == ZipResult::CompletedWithWarnings) {
            EXPECT_TRUE(sameTrees(root, ours));
        }
        EXPECT_TRUE(extract.warnings.contains(c.warning)) << extract.warnings.size();
        EXPECT_TRUE(extract.warnedNames.contains(damaged));
        for (const QString &file : restoredBy7z)
            EXPECT_EQ(readFile(ours + u'/' + file), readFile(root + u'/' + file)) << file.toStdString();
        const Outcome test = testOf(damaged);
        EXPECT_EQ(test.result, c.result);
        EXPECT_TRUE(test.warnings.contains(c.warning));
        EXPECT_GE(listOf(damaged).listed.size(), restoredBy7z.size());
    }
    // Bytes that hold no zip structure at all are no archive.
    const QString noise = path(QStringLiteral("noise.zip"));
    writeFile(noise, ZipDamageTest::noise(4000, 9));
    const Outcome notZip = listOf(noise);
    EXPECT_EQ(notZip.result, ZipResult::ArchiveUnreadable);
    EXPECT_TRUE(notZip.warnings.isEmpty());
}

// A restore killed while it writes a large file leaves it under a hidden name of its
// own; the next restore into that folder removes it, and what other processes still
// write there stays.
TEST_F(ZipDamageTest, PartialFilesOfAKilledRestoreAreHiddenAndRemovedByTheNext)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/f09.bin"), noise(4 << 20, 9));
    writeFile(root + QStringLiteral("/small.txt"), "small\n");
    const QString archive = path(QStringLiteral("big.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-r"), archive, QStringLiteral(".")}, root).exitCode, 0);
    const QString folder = path(QStringLiteral("out"));
    // No file may grow past 1 MiB: the kernel kills the extraction (SIGXFSZ) in the middle of f09.bin.
    ASSERT_EQ(zipbenchExtract(archive, folder, {QStringLiteral("--fsize=1048576")}), QProcess::CrashExit);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.filter(QRegularExpression(QStringLiteral("^\\.f09\\.bin\\.pendrel-part-\\d+-0$"))).size(), 1) << left.join(u' ').toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("f09.bin")));
    // A partial file of a process that runs (this one), and a file that only looks like one.
    const QString running = QStringLiteral(".other.bin.pendrel-part-%1-0").arg(::getpid());
    writeFile(folder + u'/' + running, "being written\n");
    writeFile(folder + QStringLiteral("/.notes.pendrel-part-x"), "mine\n");
    EXPECT_EQ(zipbenchExtract(archive, folder), QProcess::NormalExit);
    EXPECT_EQ(filesUnder(folder), QStringList({".notes.pendrel-part-x", running, "f09.bin", "small.txt"}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/f09.bin")), readFile(root + QStringLiteral("/f09.bin")));
}

// A folder that was there before a restore keeps its mode, also where the restore could
// not write into it: each file not written is named.
TEST_F(ZipDamageTest, FoldersThatExistedKeepTheirModes)
{
    PENDREL_AS_ORDINARY_USER();
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/sub/a.txt"), "a\n");
    writeFile(root + QStringLiteral("/sub/b.txt"), "b\n");
    writeFile(root + QStringLiteral("/open/c.txt"), "c\n");
    const QString archive = zippedBy(QStringLiteral("zip"), root, QStringLiteral("modes.zip"));
    const QString folder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")) && QDir().mkpath(folder + QStringLiteral("/open")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/sub")).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/open")).constData(), 0700), 0);
    const Outcome extract = extractOf(archive, folder);
    EXPECT_EQ(extract.result, ZipResult::CompletedWithErrors);
    QStringList named = extract.warnedNames;
    named.sort();
    EXPECT_EQ(named, QStringList({"sub/a.txt", "sub/b.txt"}));
    EXPECT_EQ(extract.warnings, QList<int>({ZipResult::WarnNoPermission, ZipResult::WarnNoPermission}));
    EXPECT_EQ(filesUnder(folder), QStringList({"open/c.txt"}));
    const QMap<QString, int> modes = folderModes(folder);
    EXPECT_EQ(modes.value(QStringLiteral("sub")), 0555);
    EXPECT_EQ(modes.value(QStringLiteral("open")), 0700);
    ::chmod(QFile::encodeName(folder + QStringLiteral("/sub")).constData(), 0755);
}

} // namespace
