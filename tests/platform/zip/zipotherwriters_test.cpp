// Archives other zip writers make, sound and cut short, through zipbench as a user's
// restore and test run the engine: every sound one restores and tests sound, every file
// gets the name other readers give it, damage costs only the entry it is in, and every
// file not restored is named.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtAlgorithms>
#include <QtEndian>
#include <gtest/gtest.h>


using namespace ZipTestTools;

namespace {

const QString WritersPassword = QStringLiteral("secret");

// What zipbench said: its warnings ("name: text"), its result code, all it wrote.
struct Benched
{
    QStringList warnings;
    int result = -1;
    QString output;

    bool names(const QString &name, int warning) const
    {
        return warnings.contains(name + QStringLiteral(": ") + ZipEngine::CodeText(1, warning));
    }
};

Benched bench(const QStringList &arguments)
{
    Benched benched;
    benched.output = run(TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench"), arguments).output;
    static const QRegularExpression result(QStringLiteral("^(extract|test|list): .* \\((\\d+)\\) in [0-9.]+ s$"));
    for (const QString &line : benched.output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("warning: ")))
            benched.warnings << line.mid(9);
        else if (const QRegularExpressionMatch m = result.match(line); m.hasMatch())
            benched.result = m.captured(2).toInt();
    }
    return benched;
}

Benched extract(const QString &archive, const QString &folder)
{
    return bench({QStringLiteral("extract"), archive, folder, QStringLiteral("--password"), WritersPassword});
}

Benched test(const QString &archive)
{
    return bench({QStringLiteral("test"), archive, QStringLiteral("--password"), WritersPassword});
}

bool have(const char *tool)
{
    return !QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty();
}

class ZipOtherWriters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"zip", "7z"}) {
            if (!have(tool))
                GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(m_dir.isValid());
        m_src = path(QStringLiteral("src"));
        // About 370 KB: text that compresses and noise that does not.
        for (int i = 0; i < 10; ++i) {
            const QString folder = m_src + QStringLiteral("/d%1/").arg(i % 3);
            if (i % 2)
                writeFile(folder + QStringLiteral("b%1.bin").arg(i), noise(30000 + 1000 * i, quint32(i)));
            else
                writeFile(folder + QStringLiteral("t%1.txt").arg(i), sampleText(1500 + 100 * i, i));
        }
        m_tree = filesOf(m_src);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs the shell command in the source tree: %1 is `file` in the test's folder.
    QString made(const QString &command, const QString &file)
    {
        const QString archive = path(file);
        QDir().mkpath(QFileInfo(archive).path());
        const ZipTestTools::Run ran = run(QStringLiteral("sh"), {QStringLiteral("-c"), QString(command).replace(QStringLiteral("%1"), archive)}, m_src);
        EXPECT_EQ(ran.exitCode, 0) << ran.output.toStdString();
        return archive;
    }

    QTemporaryDir m_dir;
    QString m_src;
    QMap<QString, QByteArray> m_tree;
};

// Encrypted entries streamed to a pipe: the data-descriptor flag is set and the local
// header holds a CRC its writer made up (Info-ZIP) or zeros (bsdtar). They restore and
// test as unzip and 7-Zip restore and test them; a name the header contradicts is still
// refused.
TEST_F(ZipOtherWriters, EncryptedEntriesWrittenToAPipeRestoreAndTestSound)
{
    const struct
    {
        const char *tool;
        const char *command;
    } cases[] = {
        {"zip", "zip -q -P secret -r - . | cat > %1"},
        {"zip", "zip -q -0 -P secret -r - . | cat > %1"},
        {"bsdtar", "bsdtar --format zip --options zip:encryption=traditional --passphrase secret -cf - . | cat > %1"},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        if (!have(c.tool))
            GTEST_SKIP() << c.tool << " is missing (scripts/install-deps.sh installs it)";
        const QString archive = made(QLatin1String(c.command), QStringLiteral("pipe%1.zip").arg(++number));
        ASSERT_TRUE(sevenZipTests(archive, WritersPassword));
        const QString out = archive + QStringLiteral("-out");
        const Benched restored = extract(archive, out);
        EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
        EXPECT_EQ(filesOf(out), m_tree);
        const Benched tested = test(archive);
        EXPECT_EQ(tested.result, ZipResult::Success) << tested.output.toStdString();

        // The local header of the first file changed in its name: that entry alone is
        // refused, named.
        QByteArray bytes = readFile(archive);
        QString first;
        qsizetype nameAt = 0;
        for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0 && !first.endsWith(QStringLiteral(".bin")); at = bytes.indexOf("PK\x03\x04", at + 1)) {
            nameAt = at + ZipFormat::LocalHeaderSize;
            first = QString::fromLatin1(bytes.mid(nameAt, qFromLittleEndian<quint16>(bytes.constData() + at + 26)));
        }
        ASSERT_TRUE(first.endsWith(QStringLiteral(".bin"))) << first.toStdString();
        bytes[nameAt + first.size() - 1] = '_';
        const QString damaged = archive + QStringLiteral("-name.zip");
        writeFile(damaged, bytes);
        const Benched refused = extract(damaged, damaged + QStringLiteral("-out"));
        EXPECT_EQ(refused.result, ZipResult::CompletedWithErrors) << refused.output.toStdString();
        EXPECT_EQ(refused.warnings, QStringList{first + QStringLiteral(": ") + ZipEngine::CodeText(1, ZipResult::WarnDataError)})
            << refused.output.toStdString();
        EXPECT_EQ(filesOf(damaged + QStringLiteral("-out")).size(), m_tree.size() - 1);
    }
}

// Test reads a set as Restore does: one verdict for each set, sound when 7-Zip finds it
// sound (a zip64 set of Info-ZIP's was refused whole by Test alone).
TEST_F(ZipOtherWriters, TestAndRestoreGiveOneVerdictOnEverySplitSet)
{
    const struct
    {
        const char *command;
        const char *archive;
    } cases[] = {
        {"zip -q -fz -r -s 64k %1 .", "zip64/zs.zip"},
        {"zip -q -r -s 64k %1 .", "zip32/zs.zip"},
        {"7z a -tzip -bd -bso0 -v64k %1 .", "volumes/v.zip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QString archive = made(QLatin1String(c.command), QLatin1String(c.archive));
        if (!QFileInfo::exists(archive))
            archive += QStringLiteral(".001");
        ASSERT_GE(QDir(QFileInfo(archive).path()).entryList(QDir::Files).size(), 3);
        ASSERT_TRUE(sevenZipTests(archive));
        const QString out = archive + QStringLiteral("-out");
        const Benched restored = extract(archive, out);
        EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
        EXPECT_EQ(filesOf(out), m_tree);
        const Benched tested = test(archive);
        EXPECT_EQ(tested.result, ZipResult::Success) << tested.output.toStdString();
    }
}

// Pieces and volumes whose names show in upper case (FAT short names, plain ISO 9660
// discs) are found beside the file opened; a piece that is missing is named as looked for.
TEST_F(ZipOtherWriters, PiecesAreFoundWhateverTheCaseOfTheirNames)
{
    const struct
    {
        const char *command;
        const char *archive;
        const char *opened; // after every name was put in upper case
    } cases[] = {
        {"zip -q -r -s 64k %1 .", "split/zs.zip", "split/ZS.ZIP"},
        {"zip -q -r -s 64k %1 .", "first/zs.zip", "first/ZS.Z01"},
        {"7z a -tzip -bd -bso0 -v64k %1 .", "volumes/v.zip", "volumes/V.ZIP.001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened);
        const QString folder = QFileInfo(made(QLatin1String(c.command), QLatin1String(c.archive))).path();
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            ASSERT_TRUE(QFile::rename(folder + u'/' + name, folder + u'/' + name.toUpper()));
        const QString archive = path(QLatin1String(c.opened));
        ASSERT_TRUE(QFileInfo::exists(archive));
        const QString out = archive + QStringLiteral("-out");
        const Benched restored = extract(archive, out);
        EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
        EXPECT_EQ(filesOf(out), m_tree);
        const Benched tested = test(archive);
        EXPECT_EQ(tested.result, ZipResult::Success) << tested.output.toStdString();
    }

    // The first piece missing: the set is read as far as it goes, the piece named.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("split/ZS.Z01"))));
    const QString out = path(QStringLiteral("split-missing-out"));
    const Benched restored = extract(path(QStringLiteral("split/ZS.ZIP")), out);
    EXPECT_EQ(restored.result, ZipResult::CompletedWithErrors) << restored.output.toStdString();
    const QStringList missing = restored.warnings.filter(ZipEngine::CodeText(1, ZipResult::WarnPieceDamaged));
    ASSERT_EQ(missing.size(), 1) << restored.output.toStdString();
    EXPECT_TRUE(missing.first().startsWith(path(QStringLiteral("split/ZS.Z01")) + QStringLiteral(": "), Qt::CaseInsensitive))
        << restored.output.toStdString();
    // Every file not restored is named.
    const QMap<QString, QByteArray> back = filesOf(out);
    for (auto it = m_tree.cbegin(); it != m_tree.cend(); ++it) {
        if (back.value(it.key()) == it.value())
            continue;
        EXPECT_FALSE(restored.warnings.filter(QRegularExpression(QStringLiteral("^(\\./)?") + QRegularExpression::escape(it.key()) + QStringLiteral(": "))).isEmpty())
                << it.key().toStdString() << "\n" << restored.output.toStdString();
    }
}

// Names in Info-ZIP's Unicode path field: the field names the entry while its CRC is
// that of the name field; a field left from another name is ignored.
TEST_F(ZipOtherWriters, UnicodePathFieldsNameTheirEntriesWhileTheirCrcHolds)
{
    const QString archive = path(QStringLiteral("unicode.zip"));
    writeFile(archive, builtArchive({{"??.txt", "nihon\n", unicodePathField(QStringLiteral("日本.txt"), crcOf("??.txt"))},
                                     {"??.txt", "zhongwen\n", unicodePathField(QStringLiteral("中文.txt"), crcOf("??.txt"))},
                                     {"plain.txt", "renamed\n", unicodePathField(QStringLiteral("other-name.txt"), crcOf("plain.txt"))},
                                     {"stale.txt", "stale\n", unicodePathField(QStringLiteral("renamed.txt"), crcOf("stale.txt") ^ 1)},
                                     {"dir/", {}, unicodePathField(QStringLiteral("Ordner/"), crcOf("dir/"))}},
                                    0));
    const QMap<QString, QByteArray> expected{{QStringLiteral("日本.txt"), "nihon\n"},
                                             {QStringLiteral("中文.txt"), "zhongwen\n"},
                                             {QStringLiteral("other-name.txt"), "renamed\n"},
                                             {QStringLiteral("stale.txt"), "stale\n"}};
    const QString out = path(QStringLiteral("unicode-out"));
    const Benched restored = extract(archive, out);
    EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
    EXPECT_EQ(filesOf(out), expected);
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Ordner")).isDir());
    const Benched listed = bench({QStringLiteral("list"), archive});
    for (const QString &name : {QStringLiteral("日本.txt"), QStringLiteral("中文.txt"), QStringLiteral("other-name.txt"),
                                QStringLiteral("stale.txt"), QStringLiteral("Ordner/")})
        EXPECT_TRUE(listed.output.contains(QRegularExpression(u'^' + QRegularExpression::escape(name) + u'\t', QRegularExpression::MultilineOption)))
            << name.toStdString() << "\n" << listed.output.toStdString();
    const Benched tested = test(archive);
    EXPECT_EQ(tested.result, ZipResult::Success) << tested.output.toStdString();
}

// An entry whose local header holds a shorter name than its record is refused; the
// entries after it, measured from their own headers, are not taken for a zip bomb: in
// an archive read from its directory, and in one read as a set of one piece (its end
// record miscounts the entries).
TEST_F(ZipOtherWriters, ADamagedEntryCostsOnlyItself)
{
    const QByteArray second = sampleText(40, 2);
    const QByteArray third = sampleText(30, 3);
    const struct
    {
        const char *damage;
        QByteArray localName;
        bool miscounted;
    } cases[] = {
        {"a shorter local name", "f.txt", false},
        {"a shorter local name, entries miscounted", "f.txt", true},
        {"a local name of other bytes", "first-entry.TXT", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        QByteArray bytes = builtArchive({{"first-entry.txt", sampleText(50, 1), {}, c.localName},
                                         {"second.txt", second},
                                         {"third.txt", third}},
                                        3);
        if (c.miscounted) {
            const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
            bytes[end + 8] = 4;
            bytes[end + 10] = 4;
        }
        const QString archive = path(QString::fromLatin1(c.damage).replace(u' ', u'-').remove(u',') + QStringLiteral(".zip"));
        writeFile(archive, bytes);
        const QString out = archive + QStringLiteral("-out");
        const Benched restored = extract(archive, out);
        EXPECT_EQ(restored.result, ZipResult::CompletedWithErrors) << restored.output.toStdString();
        EXPECT_TRUE(restored.names(QStringLiteral("first-entry.txt"), ZipResult::WarnDataError)) << restored.output.toStdString();
        EXPECT_TRUE(restored.warnings.filter(ZipEngine::CodeText(1, ZipResult::WarnOverlapping)).isEmpty())
            << restored.output.toStdString();
        EXPECT_EQ(filesOf(out), (QMap<QString, QByteArray>{{QStringLiteral("second.txt"), second}, {QStringLiteral("third.txt"), third}}));
        const Benched tested = test(archive);
        EXPECT_EQ(tested.warnings, restored.warnings) << tested.output.toStdString();
    }
}

// An archive cut short within an entry: the entries before it are restored, and the entry
// whose local header survives is listed and named as cut short, in a file and in the last
// of 7-Zip's volumes.
TEST_F(ZipOtherWriters, TheEntryACutArchiveEndsInIsNamed)
{
    const QString single = made(QStringLiteral("zip -q -r %1 ."), QStringLiteral("cut/c.zip"));
    QByteArray bytes = readFile(single);
    // The fourth local header, and half its data.
    qsizetype at = -1;
    for (int i = 0; i < 4; ++i)
        at = bytes.indexOf("PK\x03\x04", at + 1);
    const QByteArray name = bytes.mid(at + 30, qFromLittleEndian<quint16>(bytes.constData() + at + 26));
    writeFile(single, bytes.left(at + 30 + name.size() + qFromLittleEndian<quint32>(bytes.constData() + at + 18) / 2));

    const QString volumes = made(QStringLiteral("7z a -tzip -bd -bso0 -v64k %1 ."), QStringLiteral("cutvolumes/v.zip"));
    QStringList pieces = QDir(QFileInfo(volumes).path()).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(pieces.size(), 3);
    // The last volume that holds a local header is cut 100 bytes past the last of them;
    // the volumes after it (the directory) are gone.
    QByteArray last;
    qsizetype lastHeader = -1;
    while (lastHeader < 0 && !pieces.isEmpty()) {
        last = readFile(QFileInfo(volumes).path() + u'/' + pieces.last());
        const qsizetype directory = last.indexOf("PK\x01\x02");
        lastHeader = last.lastIndexOf("PK\x03\x04", directory >= 0 ? directory : last.size());
        if (lastHeader < 0) {
            ASSERT_TRUE(QFile::remove(QFileInfo(volumes).path() + u'/' + pieces.takeLast()));
        }
    }
    ASSERT_GE(pieces.size(), 2);
    const QByteArray lastName = last.mid(lastHeader + 30, qFromLittleEndian<quint16>(last.constData() + lastHeader + 26));
    writeFile(QFileInfo(volumes).path() + u'/' + pieces.last(), last.left(lastHeader + 100));

    const struct
    {
        QString archive;
        QString cutEntry;
    } cases[] = {
        {single, QString::fromUtf8(name)},
        {volumes + QStringLiteral(".001"), QString::fromUtf8(lastName)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        const QString out = c.archive + QStringLiteral("-out");
        const Benched restored = extract(c.archive, out);
        EXPECT_EQ(restored.result, ZipResult::CompletedWithErrors);
        EXPECT_TRUE(restored.names(c.cutEntry, ZipResult::WarnEntryCutShort)) << restored.output.toStdString();
        const Benched tested = test(c.archive);
        EXPECT_TRUE(tested.names(c.cutEntry, ZipResult::WarnEntryCutShort)) << tested.output.toStdString();
        const Benched listed = bench({QStringLiteral("list"), c.archive});
        EXPECT_TRUE(listed.output.contains(QRegularExpression(u'^' + QRegularExpression::escape(c.cutEntry) + u'\t', QRegularExpression::MultilineOption)))
            << listed.output.toStdString();
        // Every file not restored is named, by its entry or by the piece that took its record.
        const QMap<QString, QByteArray> back = filesOf(out);
        for (auto it = m_tree.cbegin(); it != m_tree.cend(); ++it) {
            if (back.value(it.key()) == it.value())
                continue;
            const bool named = !restored.warnings.filter(QRegularExpression(QStringLiteral("^(\\./)?") + QRegularExpression::escape(it.key()) + QStringLiteral(": "))).isEmpty();
            const bool pieceNamed = !restored.warnings.filter(QRegularExpression(u'^' + QRegularExpression::escape(QFileInfo(c.archive).path()))).isEmpty();
            EXPECT_TRUE(named || pieceNamed) << it.key().toStdString() << "\n" << restored.output.toStdString();
        }
    }
}

// The place of the record (`central`) or local header of `name` in the archive's bytes.
qsizetype headerOf(const QByteArray &bytes, const QByteArray &name, bool central)
{
    const QByteArray signature = central ? QByteArray("PK\x01\x02", 4) : QByteArray("PK\x03\x04", 4);
    const int nameAt = central ? 46 : 30;
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
        if (bytes.mid(at + nameAt, name.size()) == name && bytes.mid(at + nameAt - (central ? 18 : 4), 2) == QByteArray(1, char(name.size())) + '\0')
            return at;
    }
    return -1;
}

// Where a field of the central record lies; its local header holds it four bytes earlier.
enum RecordField { Method = 10, Crc = 16, CompressedSize = 20, Size = 24 };

// The bit of a field of the entry's record, or of its local header too; bit -1 is the
// lowest bit the record's field has set (the field lowered).
QByteArray withBitFlipped(QByteArray bytes, const QByteArray &name, RecordField field, int bit, bool local)
{
    const qsizetype central = headerOf(bytes, name, true);
    EXPECT_GE(central, 0) << name.constData();
    if (bit < 0)
        bit = qCountTrailingZeroBits(qFromLittleEndian<quint32>(bytes.constData() + central + field));
    bytes[central + field + bit / 8] = char(bytes[central + field + bit / 8] ^ (1 << (bit % 8)));
    if (local) {
        const qsizetype header = headerOf(bytes, name, false);
        EXPECT_GE(header, 0) << name.constData();
        bytes[header + field - 2 + bit / 8] = char(bytes[header + field - 2 + bit / 8] ^ (1 << (bit % 8)));
    }
    return bytes;
}

// One bit flipped in an entry's central record (its compressed size raised or lowered,
// its size, CRC or method), or in its local header too: the entry is restored byte for
// byte where its data check by its local header's figures or by where its deflate
// stream ends, and named as one whose record is wrong; where nothing checks (a stored
// entry whose sizes are wrong in both copies) that entry alone is damaged. Its
// neighbours restore byte for byte (as unzip and 7-Zip restore them), none is called a
// zip bomb, and Test says what Restore says. In zip's, Python's and our own archives.
TEST_F(ZipOtherWriters, ADamagedRecordCostsAtMostItsEntry)
{
    const QString tree = path(QStringLiteral("small"));
    writeFile(tree + QStringLiteral("/a.txt"), sampleText(40, 7));
    writeFile(tree + QStringLiteral("/sub/b.txt"), sampleText(30, 8));
    writeFile(tree + QStringLiteral("/sub/c.bin"), noise(3000, 9));
    const QMap<QString, QByteArray> files = filesOf(tree);
    const QString byZip = path(QStringLiteral("zip.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), byZip, QStringLiteral("a.txt"), QStringLiteral("sub")}, tree).exitCode, 0);
    const QString byPython = path(QStringLiteral("python.zip"));
    ASSERT_EQ(run(TestEnvironment::python(),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    for name in ('a.txt', 'sub/', 'sub/b.txt', 'sub/c.bin'):\n"
                                  "        z.write(sys.argv[2] + '/' + name, name)\n"),
                   byPython, tree})
                  .exitCode,
              0);
    const QString ours = path(QStringLiteral("ours.zip"));
    ASSERT_EQ(run(TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench"), {QStringLiteral("zip"), tree, ours}).exitCode, 0);
    // Our archives keep the folder's path.
    const QString ourPrefix = tree.mid(1) + u'/';
    const struct
    {
        const char *damage;
        QString archive;
        QString prefix;
        QString entry;
        RecordField field;
        int bit;
        bool local;
        bool restored; // else named damaged
    } cases[] = {
        {"zip, record, +256", byZip, {}, "a.txt", CompressedSize, 8, false, true},
        {"zip, record, +2^30", byZip, {}, "a.txt", CompressedSize, 30, false, true},
        {"zip, record, lowered", byZip, {}, "a.txt", CompressedSize, -1, false, true},
        {"zip, record, size +4", byZip, {}, "sub/b.txt", Size, 2, false, true},
        {"zip, record, CRC", byZip, {}, "sub/b.txt", Crc, 17, false, true},
        {"zip, record, method deflated to Deflate64", byZip, {}, "a.txt", Method, 0, false, true},
        {"zip, record, stored entry +1", byZip, {}, "sub/c.bin", CompressedSize, 0, false, true},
        {"zip, record and header, +1024", byZip, {}, "a.txt", CompressedSize, 10, true, true},
        {"zip, record and header, stored entry +1024", byZip, {}, "sub/c.bin", CompressedSize, 10, true, false},
        {"python, record, +2^16", byPython, {}, "a.txt", CompressedSize, 16, false, true},
        {"python, record, size +1", byPython, {}, "sub/c.bin", Size, 0, false, true},
        {"python, record and header, +512", byPython, {}, "a.txt", CompressedSize, 9, true, true},
        {"ours, record, +2048", ours, ourPrefix, "a.txt", CompressedSize, 11, false, true},
        {"ours, the second file, +128", ours, ourPrefix, "sub/b.txt", CompressedSize, 7, false, true},
        {"ours, the second file, lowered", ours, ourPrefix, "sub/b.txt", CompressedSize, -1, false, true},
        {"ours, size +16", ours, ourPrefix, "a.txt", Size, 4, false, true},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        const QString damaged = path(QStringLiteral("damaged%1.zip").arg(++number));
        writeFile(damaged, withBitFlipped(readFile(c.archive), (c.prefix + c.entry).toUtf8(), c.field, c.bit, c.local));
        const QString out = damaged + QStringLiteral("-out");
        const Benched restored = extract(damaged, out);
        EXPECT_EQ(restored.result, c.restored ? ZipResult::CompletedWithWarnings : ZipResult::CompletedWithErrors)
            << restored.output.toStdString();
        const int warning = c.restored ? ZipResult::WarnRecordWrong : ZipResult::WarnDataError;
        EXPECT_EQ(restored.warnings, QStringList(c.prefix + c.entry + QStringLiteral(": ") + ZipEngine::CodeText(1, warning)))
            << restored.output.toStdString();
        QMap<QString, QByteArray> expected;
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            if (c.restored || file.key() != c.entry)
                expected.insert(c.prefix + file.key(), file.value());
        }
        EXPECT_EQ(filesOf(out), expected);
        EXPECT_TRUE(QFileInfo(out + u'/' + c.prefix + QStringLiteral("sub")).isDir());
        const Benched tested = test(damaged);
        EXPECT_EQ(tested.warnings, restored.warnings) << tested.output.toStdString();
    }
}

// In an archive of thousands of entries, one compressed size raised far (over most of
// the entries after it) or a little, or lowered, costs no entry: the damaged one is
// restored by its local header's size and named.
TEST_F(ZipOtherWriters, ADamagedSizeInALargeArchiveCostsNoEntry)
{
    const QString archive = path(QStringLiteral("many.zip"));
    ASSERT_EQ(run(TestEnvironment::python(),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    for i in range(3000):\n"
                                  "        z.writestr('f/%04d.txt' % i, ('entry %d\\n' % i) * (i % 7 + 1))\n"),
                   archive})
                  .exitCode,
              0);
    for (const int bit : {12, 20, -1}) {
        SCOPED_TRACE(bit);
        const QString damaged = path(QStringLiteral("many%1.zip").arg(bit));
        writeFile(damaged, withBitFlipped(readFile(archive), "f/0100.txt", CompressedSize, bit, false));
        const QString out = damaged + QStringLiteral("-out");
        const Benched restored = extract(damaged, out);
        EXPECT_EQ(restored.warnings, QStringList(QStringLiteral("f/0100.txt: ") + ZipEngine::CodeText(1, ZipResult::WarnRecordWrong)))
            << restored.output.left(2000).toStdString();
        const QMap<QString, QByteArray> files = filesOf(out);
        EXPECT_EQ(files.size(), 3000);
        for (const int i : {100, 101, 2999})
            EXPECT_EQ(files.value(QStringLiteral("f/%1.txt").arg(i, 4, 10, QChar(u'0'))),
                      (QByteArray("entry ") + QByteArray::number(i) + '\n').repeated(i % 7 + 1));
    }
}

// An archive Python streamed to a pipe (every entry's sizes in a data descriptor after
// its data) that lost its central directory: deflated, BZip2, LZMA and stored entries
// are each followed to their descriptor and restored, also with zip64 descriptors; an
// entry whose descriptor is damaged is named as one whose end cannot be found, not as
// cut short (the last one too), and the entries after it are restored. A deflated entry
// whose descriptor's CRC checks its data, and a last one whose descriptor ends the file
// with its sizes whole, are restored all the same (or named damaged where that CRC is
// damaged too). Test says what Restore says.
TEST_F(ZipOtherWriters, AStreamedArchiveWithoutItsDirectoryIsReadEntryByEntry)
{
    const auto contentOf = [](const QString &name) { return name == QStringLiteral("stored.bin") ? noise(20000, 5) : sampleText(300, int(name.size())); };
    const struct
    {
        const char *form;
        bool zip64;
        const char *lostDescriptor; // the entry whose descriptor's signature is damaged
        bool crcToo; // and the CRC after it
        int warning; // what the entry is named, 0 where it is read all the same (its CRC checks its data)
        QStringList names; // in the archive's order
    } cases[] = {
        {"descriptors", false, nullptr, false, 0, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"zip64 descriptors", true, nullptr, false, 0, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"the BZip2 entry's descriptor damaged", false, "bzip2.txt", false, ZipResult::WarnEntryEndUnknown, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"the LZMA entry's descriptor damaged", false, "lzma.txt", false, ZipResult::WarnEntryEndUnknown, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"the last entry's descriptor damaged, stored", false, "stored.bin", false, 0, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"the last entry's descriptor damaged, deflated", false, "deflated.txt", false, 0, {"bzip2.txt", "stored.bin", "lzma.txt", "deflated.txt"}},
        {"the first entry's descriptor damaged, deflated", false, "deflated.txt", false, 0, {"deflated.txt", "bzip2.txt", "lzma.txt", "stored.bin"}},
        {"the last entry's descriptor and CRC damaged, deflated", false, "deflated.txt", true, ZipResult::WarnCrcError, {"bzip2.txt", "stored.bin", "lzma.txt", "deflated.txt"}},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        const QStringList &names = c.names;
        const QString source = path(QStringLiteral("stream%1").arg(++number));
        for (const QString &name : names)
            writeFile(source + u'/' + name, contentOf(name));
        const QString whole = path(QStringLiteral("stream%1.zip").arg(number));
        // Written through an object that cannot seek or tell, as to a pipe.
        const ZipTestTools::Run streamed = run(
            TestEnvironment::python(),
            QStringList{QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "class Pipe:\n"
                            "    def __init__(self, f): self.f = f\n"
                            "    def write(self, b): return self.f.write(b)\n"
                            "    def flush(self): pass\n"
                            "methods = {'deflated': zipfile.ZIP_DEFLATED, 'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA, 'stored': zipfile.ZIP_STORED}\n"
                            "with open(sys.argv[3], 'wb') as out, zipfile.ZipFile(Pipe(out), 'w') as z:\n"
                            "    for name in sys.argv[4:]:\n"
                            "        info = zipfile.ZipInfo(name, (2020, 5, 6, 7, 8, 10))\n"
                            "        info.compress_type = methods[name.split('.')[0]]\n"
                            "        with z.open(info, 'w', force_zip64=sys.argv[2] == '1') as f:\n"
                            "            f.write(open(sys.argv[1] + '/' + name, 'rb').read())\n"),
             source, c.zip64 ? QStringLiteral("1") : QStringLiteral("0"), whole} + names);
        ASSERT_EQ(streamed.exitCode, 0) << streamed.output.toStdString();
        QByteArray bytes = readFile(whole);
        ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
        bytes.truncate(bytes.indexOf("PK\x01\x02"));
        QMap<QString, QByteArray> expected;
        const QString cut = path(QStringLiteral("stream%1-cut.zip").arg(number));
        QStringList warnings{cut + QStringLiteral(": ") + ZipEngine::CodeText(1, ZipResult::WarnArchiveCutShort)};
        for (const QString &name : names) {
            if (name == QLatin1String(c.lostDescriptor)) {
                const qsizetype header = headerOf(bytes, name.toLatin1(), false);
                const qsizetype next = bytes.indexOf("PK\x03\x04", header + 4);
                const qsizetype descriptor = bytes.lastIndexOf("PK\x07\x08", next < 0 ? bytes.size() : next);
                ASSERT_GT(descriptor, header);
                bytes[descriptor + 3] = 9;
                if (c.crcToo)
                    bytes[descriptor + 4] = char(bytes[descriptor + 4] ^ 1);
                if (c.warning) {
                    warnings << name + QStringLiteral(": ") + ZipEngine::CodeText(1, c.warning);
                    continue;
                }
            }
            expected.insert(name, contentOf(name));
        }
        writeFile(cut, bytes);
        const QString out = cut + QStringLiteral("-out");
        const Benched restored = extract(cut, out);
        EXPECT_EQ(restored.result, ZipResult::CompletedWithErrors) << restored.output.toStdString();
        EXPECT_EQ(restored.warnings, warnings) << restored.output.toStdString();
        EXPECT_EQ(filesOf(out), expected);
        const Benched tested = test(cut);
        EXPECT_EQ(tested.warnings, restored.warnings) << tested.output.toStdString();
    }
}

// Every byte of a folder entry's local header and central record damaged in turn: Test
// and Restore reach the same verdict on every entry, and Restore makes no folder under a
// name its local header does not hold.
TEST_F(ZipOtherWriters, ADamagedFolderEntryIsReportedByTestAndRestoreAlike)
{
    const QString tree = path(QStringLiteral("folder"));
    writeFile(tree + QStringLiteral("/a.txt"), sampleText(20, 1));
    writeFile(tree + QStringLiteral("/sub/b.txt"), sampleText(20, 2));
    const QString archive = path(QStringLiteral("folder.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral("a.txt"), QStringLiteral("sub")}, tree).exitCode, 0);
    const QByteArray sound = readFile(archive);
    const qsizetype local = headerOf(sound, "sub/", false);
    const qsizetype central = headerOf(sound, "sub/", true);
    ASSERT_GT(local, 0);
    ASSERT_GT(central, local);
    QList<qsizetype> places;
    for (qsizetype i = 0; i < 34; ++i)
        places << local + i << central + i;
    for (qsizetype i = 34; i < 50; ++i)
        places << central + i;
    int damagedFolders = 0;
    for (const qsizetype at : places) {
        SCOPED_TRACE(at);
        QByteArray bytes = sound;
        bytes[at] = char(bytes[at] ^ 0x55);
        const QString damaged = path(QStringLiteral("folder%1.zip").arg(at));
        writeFile(damaged, bytes);
        const QString out = damaged + QStringLiteral("-out");
        const Benched restored = extract(damaged, out);
        const Benched tested = test(damaged);
        QStringList restoredWarnings = restored.warnings;
        QStringList testedWarnings = tested.warnings;
        restoredWarnings.sort();
        testedWarnings.sort();
        EXPECT_EQ(restoredWarnings, testedWarnings) << restored.output.toStdString() << tested.output.toStdString();
        EXPECT_EQ(restored.result, tested.result) << restored.output.toStdString() << tested.output.toStdString();
        // A folder is made only under the name the archive holds for it.
        for (const QString &made : QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_EQ(made, QStringLiteral("sub"));
        if (!restored.warnings.filter(QStringLiteral("sub")).isEmpty())
            ++damagedFolders;
    }
    EXPECT_GT(damagedFolders, 0);
}

} // namespace
