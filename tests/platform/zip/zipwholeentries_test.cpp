// Archives cut or damaged where they end or where a record lies: every entry the damage
// leaves whole comes back, whatever its method, and never an entry of a zip the archive
// merely holds.
#include "platform/zip/zipengine.h"
#include "platform/zip/ziplistedbatch.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipselfextractor.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace ZipTestTools;

namespace {

// The files below `root` with their bytes, as the restore wrote them.
QMap<QString, QByteArray> restoredFiles(const QString &root)
{
    return QDir(root).exists() ? filesOf(root) : QMap<QString, QByteArray>();
}

// Python running the script's body, with sys, os, io, zipfile and struct imported, on the
// arguments.
ZipTestTools::Run runPython(const QString &body, const QStringList &arguments)
{
    return run(TestEnvironment::python(),
               QStringList{QStringLiteral("-c"), QStringLiteral("import sys, os, io, zipfile, struct\n") + body} + arguments);
}

// The places of the archive's local headers in file order, and where its central
// directory starts: each entry ends where the next header (or the directory) starts.
QList<qsizetype> entryEnds(const QString &archive)
{
    const ZipTestTools::Run listed = runPython(QStringLiteral("z = zipfile.ZipFile(sys.argv[1])\n"
                                                              "starts = sorted(i.header_offset for i in z.infolist())\n"
                                                              "print(' '.join(str(s) for s in starts[1:] + [z.start_dir]))\n"),
                                               {archive});
    QList<qsizetype> ends;
    for (const QString &word : listed.output.trimmed().split(u' ', Qt::SkipEmptyParts))
        ends << word.toLongLong();
    return ends;
}

class ZipWholeEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ZipWholeEntriesTest, AStoredZipInsideABackupIsNeverTakenForTheBackup)
{
    // The backup holds a.txt, inner.zip (stored, as zip files are) and z.txt; the inner
    // zip's 36 entries must never be restored in their place. Written to a file, and to a
    // pipe (each entry's sizes only in the descriptor after its data).
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "to a pipe" : "to a file");
        const QString writer = streamed ? QStringLiteral("streamed-") : QString();
        const QString sound = path(writer + QStringLiteral("backup.zip"));
        const ZipTestTools::Run made = writeBackupHoldingAZip(sound, streamed);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QString whole = path(writer + QStringLiteral("whole"));
        ASSERT_EQ(extractOf(sound, whole).result, ZipResult::Success);
        const QMap<QString, QByteArray> backup = filesOf(whole);
        ASSERT_EQ(backup.keys(), (QStringList{"a.txt", "inner.zip", "z.txt"}));

        const QByteArray bytes = readFile(sound);
        QByteArray flipped = bytes;
        flipped[bytes.lastIndexOf("PK\x05\x06")] = char(flipped[bytes.lastIndexOf("PK\x05\x06")] ^ 0x01);
        const struct
        {
            const char *name;
            QByteArray bytes;
        } cases[] = {
            {"last-100-bytes-lost", bytes.chopped(100)},
            {"end-signature-flipped", flipped},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QString archive = path(writer + QString::fromLatin1(c.name) + QStringLiteral(".zip"));
            writeFile(archive, c.bytes);
            const QString out = path(writer + QString::fromLatin1(c.name));
            const Outcome restore = extractOf(archive, out);
            // Read from its local headers: the backup's own files, and the damage said.
            EXPECT_EQ(restoredFiles(out), backup);
            EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
            EXPECT_EQ(restore.warnedNames, QStringList{archive});
            EXPECT_EQ(restore.warnings, QList<int>{ZipResult::WarnArchiveCutShort});
            const Outcome list = operate(archive, [](ZipEngine &e) { return e.ListArchive(); });
            EXPECT_EQ(list.listed, (QStringList{"a.txt", "inner.zip", "z.txt"}));
            const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
            EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
        }
    }
}

TEST_F(ZipWholeEntriesTest, AZipInsideABackupIsNotTakenForItWhereverTheBackupsEntriesBegin)
{
    // Info-ZIP's backups of a.txt, inner.zip (stored, 36 entries) and z.txt whose end is
    // lost, with the way from the start of the file to the inner zip broken too, so that
    // nothing tells that its end records lie within an entry's data: BZip2 entries, to a
    // file and to a pipe; and a split set whose last piece lost its end.
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/a.txt"), sampleText(40, 1));
    writeFile(root + QStringLiteral("/z.txt"), sampleText(40, 2));
    writeFile(root + QStringLiteral("/big.bin"), noise(150000, 3));
    const QString innerRoot = path(QStringLiteral("inner"));
    for (int i = 0; i < 36; ++i)
        writeFile(innerRoot + QStringLiteral("/in%1.txt").arg(i, 2, 10, QLatin1Char('0')), sampleText(20, i + 10));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), root + QStringLiteral("/inner.zip"), QStringLiteral(".")}, innerRoot).exitCode, 0);
    const QMap<QString, QByteArray> tree = filesOf(root);
    const QString zipCommand = QStringLiteral("zip -q -Z bzip2 %1 a.txt inner.zip z.txt");
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), zipCommand.arg(path(QStringLiteral("file.zip")))}, root).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), zipCommand.arg(QStringLiteral("-")) + QStringLiteral(" | cat > ") + path(QStringLiteral("pipe.zip"))}, root).exitCode, 0);
    const QString set = path(QStringLiteral("set"));
    ASSERT_TRUE(QDir().mkpath(set));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("64k"), set + QStringLiteral("/set.zip"),
                                          QStringLiteral("big.bin"), QStringLiteral("a.txt"), QStringLiteral("inner.zip"), QStringLiteral("z.txt")},
                  root).exitCode,
              0);
    ASSERT_TRUE(QFileInfo::exists(set + QStringLiteral("/set.z02")));

    QByteArray file = readFile(path(QStringLiteral("file.zip"))).chopped(100);
    file[18] = char(file[18] ^ 0x40); // a.txt's compressed size in its local header
    QByteArray pipe = readFile(path(QStringLiteral("pipe.zip"))).chopped(100);
    const qsizetype descriptor = pipe.indexOf("PK\x07\x08");
    ASSERT_GT(descriptor, 0);
    pipe[descriptor] = char(pipe[descriptor] ^ 0x01); // a.txt's descriptor
    pipe[descriptor + 4] = char(pipe[descriptor + 4] ^ 0x01);
    writeFile(path(QStringLiteral("file-damaged.zip")), file);
    writeFile(path(QStringLiteral("pipe-damaged.zip")), pipe);
    writeFile(set + QStringLiteral("/set.zip"), readFile(set + QStringLiteral("/set.zip")).chopped(100));
    // Two archives joined end to end stay the later one, as unzip reads them.
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), path(QStringLiteral("front.zip")), QStringLiteral("a.txt")}, root).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), path(QStringLiteral("back.zip")), QStringLiteral("inner.zip"), QStringLiteral("z.txt")}, root).exitCode, 0);
    writeFile(path(QStringLiteral("joined.zip")), readFile(path(QStringLiteral("front.zip"))) + readFile(path(QStringLiteral("back.zip"))));

    const struct
    {
        const char *name;
        QString archive;
        QStringList restored; // at least these come back
        bool damaged;
    } cases[] = {
        {"BZip2 to a file", path(QStringLiteral("file-damaged.zip")), {}, true},
        {"BZip2 to a pipe", path(QStringLiteral("pipe-damaged.zip")), {"inner.zip", "z.txt"}, true},
        {"split set", set + QStringLiteral("/set.zip"), {"a.txt", "big.bin", "inner.zip", "z.txt"}, true},
        {"two archives joined", path(QStringLiteral("joined.zip")), {"inner.zip", "z.txt"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString::fromLatin1(c.name));
        const Outcome restore = extractOf(c.archive, out);
        const QMap<QString, QByteArray> restored = restoredFiles(out);
        for (const QString &name : c.restored)
            EXPECT_TRUE(restored.contains(name)) << name.toStdString();
        // Never an entry of the inner zip, and only the backup's own bytes.
        for (auto it = restored.cbegin(); it != restored.cend(); ++it)
            EXPECT_EQ(it.value(), tree.value(it.key())) << it.key().toStdString();
        EXPECT_EQ(ZipResult::isError(restore.warnings.value(0)), c.damaged);
        const Outcome list = operate(c.archive, [](ZipEngine &e) { return e.ListArchive(); });
        EXPECT_TRUE(list.listed.filter(QStringLiteral("in0")).isEmpty()) << list.listed.join(u' ').toStdString();
        const Outcome test = operate(c.archive, [](ZipEngine &e) { return e.StartTest(); });
        EXPECT_EQ(test.result, c.damaged ? int(ZipResult::CompletedWithErrors) : int(ZipResult::Success));
    }
}

// A backup behind bytes that hold zip bytes of their own: another archive whole, a stub
// holding one, a bare local header (the Python interpreter holds one), loose local
// entries, our extractor with another backup. The archive read is the one whose end
// records end the file, found where their offsets lead (as unzip reads it): its entries
// only, every file back, nothing of the front listed, tested or restored. Where those
// end records are damaged, the entries found behind the front are the backup's, never
// a bare header's.
TEST_F(ZipWholeEntriesTest, WhatStandsInFrontOfABackupIsNeverTakenForIt)
{
    const QString frontRoot = path(QStringLiteral("front"));
    for (int i = 1; i <= 3; ++i)
        writeFile(frontRoot + QStringLiteral("/front%1.txt").arg(i), sampleText(4, i));
    const QString backRoot = path(QStringLiteral("back"));
    for (int i = 1; i <= 8; ++i)
        writeFile(backRoot + QStringLiteral("/back%1.txt").arg(i), sampleText(10 * i, 20 + i));
    const QMap<QString, QByteArray> backup = filesOf(backRoot);
    for (const QString &root : {frontRoot, backRoot})
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D"), root + QStringLiteral(".zip"), QStringLiteral(".")}, root).exitCode, 0);
    const QByteArray front = readFile(frontRoot + QStringLiteral(".zip"));
    const QByteArray back = readFile(backRoot + QStringLiteral(".zip"));
    const QByteArray frontEntries = front.left(front.indexOf("PK\x01\x02"));
    const QByteArray stub = QByteArray("\x7f" "ELF a program ") + noise(3000, 7);
    const QByteArray bareHeader = QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0');
    const QByteArray ourFront = readFile(QStringLiteral(PENDREL_SFX_MODULE)) + ZipSelfExtractor::block({});
    QByteArray endFlipped = back;
    const qsizetype end = back.lastIndexOf("PK\x05\x06");
    endFlipped[end] = char(endFlipped[end] ^ 0x01);

    const struct
    {
        const char *name;
        QByteArray bytes;
        bool damaged; // the backup's end records: read from its local headers, said so
    } cases[] = {
        {"another archive, a newline", front + '\n' + back, false},
        {"a stub holding an archive, ten newlines", stub + front + QByteArray(10, '\n') + back, false},
        {"a bare local header in a stub", stub + bareHeader + stub + back, false},
        {"loose local entries", stub + frontEntries + back, false},
        {"our extractor with another backup, ten newlines", ourFront + front + QByteArray(10, '\n') + back, false},
        {"a bare local header, the end record damaged", stub + bareHeader + stub + endFlipped, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".zip"));
        writeFile(archive, c.bytes);
        const int result = c.damaged ? int(ZipResult::CompletedWithErrors) : int(ZipResult::Success);
        const Outcome list = operate(archive, [](ZipEngine &e) { return e.ListArchive(); });
        QStringList listed = list.listed;
        listed.sort();
        EXPECT_EQ(listed.join(u' ').toStdString(), backup.keys().join(u' ').toStdString());
        EXPECT_EQ(list.result, result);
        const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
        EXPECT_EQ(test.result, result) << test.warnedNames.join(u' ').toStdString();
        const QString out = path(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const Outcome restore = extractOf(archive, out);
        EXPECT_EQ(restore.result, result);
        EXPECT_EQ(restoredFiles(out).keys().join(u' ').toStdString(), backup.keys().join(u' ').toStdString());
        EXPECT_TRUE(restoredFiles(out) == backup) << "a file restored with other bytes";
        if (c.damaged) {
            EXPECT_EQ(restore.warnings, QList<int>{ZipResult::WarnArchiveCutShort});
            continue;
        }
        // As unzip reads it.
        const QString byUnzip = out + QStringLiteral("-unzip");
        EXPECT_LE(run(QStringLiteral("unzip"), {QStringLiteral("-qq"), archive, QStringLiteral("-d"), byUnzip}).exitCode, 1);
        EXPECT_EQ(restoredFiles(byUnzip).keys().join(u' ').toStdString(), backup.keys().join(u' ').toStdString());
        // Removing an entry takes it from the backup, the front kept as it was.
        EXPECT_EQ(operate(archive, [](ZipEngine &e) {
                      e.AddFileSpec(QStringLiteral("back1.txt"));
                      return e.StartRemove();
                  }).result,
                  ZipResult::Success);
        EXPECT_TRUE(readFile(archive).startsWith(c.bytes.left(c.bytes.size() - back.size())));
        QStringList left = operate(archive, [](ZipEngine &e) { return e.ListArchive(); }).listed;
        left.sort();
        EXPECT_EQ(left.join(u' ').toStdString(), backup.keys().mid(1).join(u' ').toStdString());
    }
}

// An archive followed by more bytes than end records are looked for in (64 KiB: padding
// to a block, the rest of a medium): its entries, followed from the first, lead to its
// directory and end records, which are read as 7-Zip reads them (unzip finds no end
// records there). Every file back, and no damage said where there is none.
TEST_F(ZipWholeEntriesTest, AnArchiveFollowedByMoreThanItsEndRecordsAreLookedForInIsWhole)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/a.txt"), sampleText(40, 1));
    writeFile(root + QStringLiteral("/d/b.bin"), noise(5000, 2));
    writeFile(root + QStringLiteral("/d/c.txt"), sampleText(80, 3));
    const QMap<QString, QByteArray> tree = filesOf(root);
    const QString infoZip = path(QStringLiteral("zip.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D"), infoZip, QStringLiteral(".")}, root).exitCode, 0);
    const QString streamed = path(QStringLiteral("streamed.zip"));
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zip -q -r -D - . | cat > ") + streamed}, root).exitCode, 0);
    const QByteArray stub = QByteArray("\x7f" "ELF a program ") + noise(3000, 8);

    const struct
    {
        const char *name;
        QByteArray bytes;
        bool sevenZip; // 7-Zip reads it (not behind a stub)
    } cases[] = {
        {"70 KiB of zeros", readFile(infoZip) + QByteArray(70 << 10, '\0'), true},
        {"1 MiB of other bytes", readFile(infoZip) + noise(1 << 20, 9), true},
        {"written to a pipe, 100 KiB of zeros", readFile(streamed) + QByteArray(100 << 10, '\0'), true},
        {"behind a stub, 100 KiB of zeros", stub + readFile(infoZip) + QByteArray(100 << 10, '\0'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QStringLiteral("padded.zip"));
        writeFile(archive, c.bytes);
        const Outcome list = operate(archive, [](ZipEngine &e) { return e.ListArchive(); });
        QStringList listed = list.listed;
        listed.sort();
        EXPECT_EQ(listed.join(u' ').toStdString(), tree.keys().join(u' ').toStdString());
        EXPECT_EQ(list.result, ZipResult::Success) << list.warnings.value(0);
        EXPECT_EQ(operate(archive, [](ZipEngine &e) { return e.StartTest(); }).result, ZipResult::Success);
        const QString out = path(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const Outcome restore = extractOf(archive, out);
        EXPECT_EQ(restore.result, ZipResult::Success) << restore.warnings.value(0);
        EXPECT_TRUE(restoredFiles(out) == tree) << restoredFiles(out).keys().join(u' ').toStdString();
        if (c.sevenZip) {
            // As 7-Zip reads it.
            const QString bySevenZip = out + QStringLiteral("-7z");
            run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + bySevenZip, archive});
            EXPECT_TRUE(restoredFiles(bySevenZip) == tree) << restoredFiles(bySevenZip).keys().join(u' ').toStdString();
        }
        // Removing an entry writes the archive anew without it (and without the bytes after it).
        EXPECT_EQ(operate(archive, [](ZipEngine &e) {
                      e.AddFileSpec(QStringLiteral("a.txt"));
                      return e.StartRemove();
                  }).result,
                  ZipResult::Success);
        EXPECT_TRUE(unzipTests(archive));
        EXPECT_EQ(listEntries(archive), (QStringList{QStringLiteral("d/b.bin"), QStringLiteral("d/c.txt")}));
    }
}

TEST_F(ZipWholeEntriesTest, AStreamedArchiveCutWithinAnEntrysEndKeepsEveryEntryWhoseDataAreWhole)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/a.txt"), sampleText(60, 1));
    writeFile(root + QStringLiteral("/d/b.bin"), noise(3000, 5)); // stored by Info-ZIP
    writeFile(root + QStringLiteral("/d/c.txt"), sampleText(80, 2));
    writeFile(root + QStringLiteral("/e.txt"), sampleText(20, 3));
    const QMap<QString, QByteArray> tree = filesOf(root);

    // Each writes to a pipe, where no header can be gone back to: every entry's CRC and
    // sizes follow its data in a descriptor.
    QStringList writers{QStringLiteral("python"), QStringLiteral("zip")};
    if (!QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
        writers << QStringLiteral("bsdtar");
    const QString python = TestEnvironment::python();
    for (const QString &writer : writers) {
        SCOPED_TRACE(writer.toStdString());
        const QString sound = path(writer + QStringLiteral(".zip"));
        const QString command =
            writer == QStringLiteral("python")
                ? QStringLiteral("'%1' -c 'import sys, os, zipfile\n"
                                 "with zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                                 "    for n in (\"a.txt\", \"d/b.bin\", \"d/c.txt\", \"e.txt\"):\n"
                                 "        z.write(n)\n' | cat > '%2'").arg(python, sound)
            : writer == QStringLiteral("zip") ? QStringLiteral("zip -q -r - a.txt d e.txt | cat > '%1'").arg(sound)
                                              : QStringLiteral("bsdtar --format zip -cf - a.txt d e.txt | cat > '%1'").arg(sound);
        const ZipTestTools::Run made = run(QStringLiteral("sh"), {QStringLiteral("-c"), command}, root);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QByteArray bytes = readFile(sound);
        ASSERT_TRUE(bytes.contains("PK\x07\x08")) << "written with descriptors";
        const QList<qsizetype> ends = entryEnds(sound);
        ASSERT_FALSE(ends.isEmpty());

        // Which entries each end closes, from a restore of the whole archive: the files
        // are taken in archive order.
        const ZipTestTools::Run order = runPython(QStringLiteral("for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.header_offset):\n"
                                                                 "    print(i.filename)\n"),
                                                  {sound});
        const QStringList names = order.output.trimmed().split(u'\n');
        ASSERT_EQ(names.size(), ends.size());
        for (qsizetype entry = 0; entry < ends.size(); ++entry) {
            for (qsizetype cut = 1; cut <= 16; ++cut) {
                SCOPED_TRACE(QStringLiteral("%1 cut %2 bytes before its end").arg(names[entry]).arg(cut).toStdString());
                const QString archive = path(QStringLiteral("cut.zip"));
                writeFile(archive, bytes.left(ends[entry] - cut));
                const QString out = path(QStringLiteral("out-%1-%2-%3").arg(writer).arg(entry).arg(cut));
                const Outcome restore = extractOf(archive, out);
                const QMap<QString, QByteArray> restored = restoredFiles(out);
                // Every entry before the cut one comes back as it was; nothing comes back wrong.
                for (qsizetype before = 0; before < entry; ++before) {
                    if (!names[before].endsWith(u'/')) {
                        EXPECT_EQ(restored.value(names[before]), tree.value(names[before])) << names[before].toStdString();
                    }
                }
                for (auto it = restored.cbegin(); it != restored.cend(); ++it)
                    EXPECT_EQ(it.value(), tree.value(it.key())) << it.key().toStdString();
                // A deflated entry whose stream ends before the cut is whole: its CRC,
                // where the cut left it, checks it.
                if (writer == QStringLiteral("python")) {
                    EXPECT_TRUE(restored.contains(names[entry]));
                }
                EXPECT_NE(restore.result, ZipResult::ArchiveUnreadable);
            }
        }
    }
}

TEST_F(ZipWholeEntriesTest, DamageIsNamedForWhatItIs)
{
    // Info-ZIP to a pipe, cut within the extra field of its second entry's local header:
    // that entry is named as cut short.
    const QString root = path(QStringLiteral("src"));
    for (int i = 1; i <= 3; ++i)
        writeFile(root + QStringLiteral("/r%1.txt").arg(i), sampleText(60, i));
    const QString streamed = path(QStringLiteral("streamed.zip"));
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zip -q - r1.txt r2.txt r3.txt | cat > ") + streamed}, root).exitCode, 0);
    const QByteArray bytes = readFile(streamed);
    const qsizetype second = bytes.indexOf("PK\x03\x04", 4);
    ASSERT_GT(second, 0);
    const int nameLength = quint8(bytes[second + 26]) | quint8(bytes[second + 27]) << 8;
    const int extraLength = quint8(bytes[second + 28]) | quint8(bytes[second + 29]) << 8;
    ASSERT_GT(extraLength, 4);
    for (const int kept : {1, extraLength / 2, extraLength - 1}) {
        SCOPED_TRACE(kept);
        const QString cut = path(QStringLiteral("cut%1.zip").arg(kept));
        writeFile(cut, bytes.left(second + 30 + nameLength + kept));
        const Outcome restore = extractOf(cut, path(QStringLiteral("cut%1").arg(kept)));
        EXPECT_EQ(restoredFiles(path(QStringLiteral("cut%1").arg(kept))).keys(), QStringList{"r1.txt"});
        const qsizetype named = restore.warnedNames.indexOf(QStringLiteral("r2.txt"));
        ASSERT_GE(named, 0) << restore.warnedNames.join(u' ').toStdString();
        EXPECT_EQ(restore.warnings[named], ZipResult::WarnEntryCutShort);
    }

    // Python's archive with a zeroed stretch of 512 bytes: where that leaves an entry
    // without a name, Test and Restore call it damaged, never a name leading outside.
    const QString archive = path(QStringLiteral("many.zip"));
    ASSERT_EQ(runPython(QStringLiteral("with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                       "    for i in range(40):\n"
                                       "        z.writestr('dir/file%02d.txt' % i, ('line %d\\n' % i) * (30 + i))\n"),
                        {archive})
                  .exitCode,
              0);
    const QByteArray whole = readFile(archive);
    int nameless = 0;
    for (qsizetype at = 0; at < whole.size(); at += 64) {
        QByteArray zeroed = whole;
        zeroed.replace(at, std::min<qsizetype>(512, whole.size() - at), QByteArray(std::min<qsizetype>(512, whole.size() - at), '\0'));
        const QString damaged = path(QStringLiteral("zeroed.zip"));
        writeFile(damaged, zeroed);
        const Outcome list = operate(damaged, [](ZipEngine &e) { return e.ListArchive(); });
        if (!list.listed.contains(QString()))
            continue;
        SCOPED_TRACE(at);
        ++nameless;
        const QString out = path(QStringLiteral("zeroed%1").arg(at));
        const Outcome restore = extractOf(damaged, out);
        const Outcome test = operate(damaged, [](ZipEngine &e) { return e.StartTest(); });
        for (const Outcome &outcome : {restore, test}) {
            EXPECT_TRUE(outcome.warnings.contains(ZipResult::WarnNamelessEntry));
            EXPECT_FALSE(outcome.warnings.contains(ZipResult::WarnUnsafeName));
        }
    }
    EXPECT_GT(nameless, 0) << "no stretch left a nameless entry";
}

TEST_F(ZipWholeEntriesTest, BZip2AndLzmaEntriesWithADamagedRecordAreReadByTheirLocalHeaders)
{
    const QString sound = path(QStringLiteral("methods.zip"));
    const ZipTestTools::Run made = runPython(
        QStringLiteral("with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    z.writestr('a.txt', 'first\\n' * 100, compress_type=zipfile.ZIP_DEFLATED)\n"
                       "    z.writestr('b.txt', 'bzip two data\\n' * 300, compress_type=zipfile.ZIP_BZIP2)\n"
                       "    z.writestr('c.txt', 'lzma data here\\n' * 300, compress_type=zipfile.ZIP_LZMA)\n"
                       "    z.writestr('d.txt', 'last\\n' * 100, compress_type=zipfile.ZIP_DEFLATED)\n"),
        {sound});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString whole = path(QStringLiteral("whole"));
    ASSERT_EQ(extractOf(sound, whole).result, ZipResult::Success);
    const QMap<QString, QByteArray> tree = filesOf(whole);
    ASSERT_EQ(tree.size(), 4);

    const QByteArray bytes = readFile(sound);
    for (const QByteArray &name : {QByteArray("b.txt"), QByteArray("c.txt")}) {
        // The entry's central record: its CRC at 16, sizes at 20 and 24.
        const qsizetype record = bytes.indexOf(name, bytes.indexOf("PK\x01\x02")) - 46;
        ASSERT_GT(record, 0);
        for (const int field : {16, 20, 24}) {
            for (const int bit : {0, 9, 17, 30}) {
                SCOPED_TRACE(QStringLiteral("%1 field %2 bit %3").arg(QString::fromLatin1(name)).arg(field).arg(bit).toStdString());
                QByteArray damaged = bytes;
                const qsizetype at = record + field + bit / 8;
                damaged[at] = char(damaged[at] ^ (1 << (bit % 8)));
                const QString archive = path(QStringLiteral("damaged.zip"));
                writeFile(archive, damaged);
                const QString out = path(QStringLiteral("out-%1-%2-%3").arg(QString::fromLatin1(name)).arg(field).arg(bit));
                const Outcome restore = extractOf(archive, out);
                EXPECT_EQ(restoredFiles(out), tree);
                const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
                for (const Outcome &outcome : {restore, test}) {
                    // A flip in the size a decoder does not need leaves the entry sound.
                    if (outcome.warnings.isEmpty())
                        continue;
                    EXPECT_EQ(outcome.warnedNames, QStringList{QString::fromLatin1(name)});
                    EXPECT_EQ(outcome.warnings, QList<int>{ZipResult::WarnRecordWrong});
                    EXPECT_EQ(outcome.result, ZipResult::CompletedWithWarnings);
                }
            }
        }
    }
}

TEST_F(ZipWholeEntriesTest, TestAndRestoreGiveALinkOneVerdict)
{
    // A file whose mode bit turned it into a link (its text no link target can be), a
    // target holding a NUL, an empty one; and a sound link beside them.
    const QString archive = path(QStringLiteral("links.zip"));
    const ZipTestTools::Run made = runPython(
        QStringLiteral("def link(z, name, target):\n"
                       "    i = zipfile.ZipInfo(name)\n"
                       "    i.create_system = 3\n"
                       "    i.external_attr = 0o120777 << 16\n"
                       "    z.writestr(i, target)\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    z.writestr('plain.txt', 'plain\\n')\n"
                       "    link(z, 'sound', b'plain.txt')\n"
                       "    link(z, 'flipped.txt', b'a line of a text file\\n' * 300)\n"
                       "    link(z, 'nul', b'plain.txt\\0../../outside')\n"
                       "    link(z, 'empty', b'')\n"),
        {archive});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString out = path(QStringLiteral("out"));
    const Outcome restore = extractOf(archive, out);
    const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
    const QStringList damaged{"flipped.txt", "nul", "empty"};
    for (const Outcome &outcome : {restore, test}) {
        EXPECT_EQ(outcome.result, ZipResult::CompletedWithErrors);
        QStringList warned = outcome.warnedNames;
        warned.sort();
        QStringList expected = damaged;
        expected.sort();
        EXPECT_EQ(warned, expected);
        EXPECT_EQ(outcome.warnings, (QList<int>{ZipResult::WarnDataError, ZipResult::WarnDataError, ZipResult::WarnDataError}));
    }
    EXPECT_EQ(QFile::symLinkTarget(out + QStringLiteral("/sound")), out + QStringLiteral("/plain.txt"));
    for (const QString &name : damaged)
        EXPECT_FALSE(QFileInfo(out + u'/' + name).isSymLink()) << name.toStdString();
}

TEST_F(ZipWholeEntriesTest, ARestoreThatAWrongPasswordKeepsFromEveryFileFailsAndMakesNoFolder)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/deep/er/secret.txt"), sampleText(30, 4));
    writeFile(root + QStringLiteral("/top.txt"), sampleText(10, 5));
    const QString archive = path(QStringLiteral("secret.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"), QStringLiteral("right"), archive, QStringLiteral(".")}, root).exitCode, 0);
    for (const QString &password : {QStringLiteral("wrong"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        const QString out = path(QStringLiteral("out") + password);
        const Outcome restore = extractOf(archive, out, password);
        EXPECT_EQ(restore.result, ZipResult::NoFileRestoredPassword);
        EXPECT_EQ(ZipEngine::CodeText(0, restore.result), QStringLiteral("no file could be restored: the password is missing or wrong."));
        EXPECT_FALSE(QFileInfo::exists(out)) << "no folder made";
    }
    // Into a folder that is there, the folder stays, and nothing is made in it.
    const QString there = path(QStringLiteral("there"));
    ASSERT_TRUE(QDir().mkpath(there));
    EXPECT_EQ(extractOf(archive, there, QStringLiteral("wrong")).result, ZipResult::NoFileRestoredPassword);
    EXPECT_TRUE(QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The right one restores everything.
    const QString right = path(QStringLiteral("right"));
    EXPECT_EQ(extractOf(archive, right, QStringLiteral("right")).result, ZipResult::Success);
    EXPECT_EQ(filesOf(right), filesOf(root));
}

TEST_F(ZipWholeEntriesTest, ARestoreThatWritesNoFileFailsWithItsReasonAndLeavesNoFolderOfAFailedFile)
{
    // Written by Python's zipfile, stored, and then damaged: `damage` names the entries
    // whose data get one byte flipped ("*" all of them), `method` a method put in place
    // of stored in both headers.
    struct Case
    {
        const char *name;
        const char *entries; // the names, separated by spaces; a name ending in '/' is a folder entry
        const char *damage;
        int method;
        int result;
        const char *folders; // the folders the restore leaves, separated by spaces
    };
    const Case cases[] = {
        {"every file damaged", "deep/ deep/er/ deep/er/one.txt deep/two.txt", "*", 0, ZipResult::NoFileRestoredDamaged, ""},
        {"every name leads outside", "../up.txt ../../upper.txt", "", 0, ZipResult::NoFileRestoredUnsafe, ""},
        {"an unsupported method", "deep/er/one.txt deep/two.txt", "", 9, ZipResult::NoFileRestoredUnsupported, ""},
        {"damaged in a partial restore", "deep/er/one.txt kept/ top.txt", "deep/er/one.txt", 0, ZipResult::CompletedWithErrors, "kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QString::fromLatin1(c.name) + QStringLiteral(".zip"));
        const ZipTestTools::Run made = runPython(
            QStringLiteral("names = sys.argv[2].split()\n"
                           "damage = sys.argv[3].split()\n"
                           "method = int(sys.argv[4])\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                           "    for n in names:\n"
                           "        z.writestr(n, b'' if n.endswith('/') else (n.encode() + b' holds this line\\n') * 40)\n"
                           "    infos = z.infolist()\n"
                           "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                           "for i in infos:\n"
                           "    h = i.header_offset\n"
                           "    start = h + 30 + struct.unpack('<H', data[h+26:h+28])[0] + struct.unpack('<H', data[h+28:h+30])[0]\n"
                           "    if not i.is_dir() and ('*' in damage or i.filename in damage):\n"
                           "        data[start + 5] ^= 0x20\n"
                           "    if method and not i.is_dir():\n"
                           "        data[h+8:h+10] = struct.pack('<H', method)\n"
                           "c = data.find(b'PK\\x01\\x02')\n"
                           "while method and c >= 0:\n"
                           "    if not data[c+46:c+46+struct.unpack('<H', data[c+28:c+30])[0]].endswith(b'/'):\n"
                           "        data[c+10:c+12] = struct.pack('<H', method)\n"
                           "    c = data.find(b'PK\\x01\\x02', c + 4)\n"
                           "open(sys.argv[1], 'wb').write(data)\n"),
            {archive, QString::fromLatin1(c.entries), QString::fromLatin1(c.damage), QString::number(c.method)});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QString out = path(QString::fromLatin1(c.name) + QStringLiteral("/out"));
        const Outcome restore = extractOf(archive, out);
        EXPECT_EQ(restore.result, c.result) << ZipEngine::CodeText(0, restore.result).toStdString();
        EXPECT_TRUE(ZipEngine::CodeText(0, restore.result).startsWith(
            c.result == ZipResult::CompletedWithErrors ? QStringLiteral("Operation completed") : QStringLiteral("no file could be restored: ")));
        // No folder stays but a folder entry of a restore that wrote a file; the target
        // goes too when the restore made it and nothing is left in it.
        QStringList folders;
        if (QFileInfo::exists(out)) {
            QDirIterator it(out, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                folders << QDir(out).relativeFilePath(it.next());
        }
        EXPECT_EQ(folders, QString::fromLatin1(c.folders).split(u' ', Qt::SkipEmptyParts));
        EXPECT_EQ(QFileInfo::exists(out), c.result == ZipResult::CompletedWithErrors);
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(c.name) + QStringLiteral("/up.txt"))));
        // Test refuses the damaged files the restore refused.
        if (*c.damage) {
            const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
            EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
            QStringList refused;
            for (qsizetype i = 0; i < restore.warnings.size(); ++i)
                if (ZipResult::isError(restore.warnings[i]))
                    refused << restore.warnedNames[i];
            EXPECT_EQ(test.warnedNames, refused);
        }
    }

    // Files that cannot be written where they go: a file stands where their folder would.
    const QString archive = path(QStringLiteral("writable.zip"));
    ASSERT_EQ(runPython(QStringLiteral("with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                       "    z.writestr('deep/a.txt', 'a\\n')\n"
                                       "    z.writestr('deep/b.txt', 'b\\n')\n"),
                        {archive})
                  .exitCode,
              0);
    const QString blocked = path(QStringLiteral("blocked"));
    writeFile(blocked + QStringLiteral("/deep"), "a file, not a folder\n");
    const Outcome restore = extractOf(archive, blocked);
    EXPECT_EQ(restore.result, ZipResult::NoFileRestoredUnwritable);
    EXPECT_EQ(QDir(blocked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"deep"});
}

TEST_F(ZipWholeEntriesTest, AStoredStreamedEntryCutBeforeItsSizesIsListedWithItsSizeUnknown)
{
    // Python's zipfile to a pipe leaves a stored entry's sizes to the descriptor after
    // its data: cut anywhere before that descriptor is whole, the entry's size is told
    // nowhere, and it is listed as such, never as an empty file.
    const QString sound = path(QStringLiteral("stored.zip"));
    const ZipTestTools::Run made = writeStreamedStoredArchive(sound);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QByteArray bytes = readFile(sound);
    const qsizetype descriptor = bytes.lastIndexOf("PK\x07\x08");
    ASSERT_GT(descriptor, bytes.indexOf("PK\x03\x04", 4)) << "the second entry is followed by its descriptor";
    const qsizetype directory = bytes.indexOf("PK\x01\x02");
    for (qsizetype cut = descriptor - 1; cut < directory; ++cut) {
        SCOPED_TRACE(cut);
        const QString archive = path(QStringLiteral("cut.zip"));
        writeFile(archive, bytes.left(cut));
        ZipEngine engine;
        engine.setArchivePath(archive);
        QMap<QString, QPair<qint64, qint64>> sizes;
        QObject::connect(&engine, &ZipEngine::ListingFile,
                         [&](const QString &name, const QString &, qint64 size, qint64 compressed) {
                             sizes.insert(name, {size, compressed});
                         });
        engine.ListArchive();
        EXPECT_EQ(sizes.value(QStringLiteral("a.txt")), qMakePair(qint64(1100), qint64(1100)));
        EXPECT_EQ(sizes.value(QStringLiteral("b.bin")),
                  qMakePair(ZipListedBatch::UnknownSize, ZipListedBatch::UnknownSize));
        // Restore and Test name it as cut short.
        const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
        const qsizetype named = test.warnedNames.indexOf(QStringLiteral("b.bin"));
        ASSERT_GE(named, 0);
        EXPECT_EQ(test.warnings[named], ZipResult::WarnEntryCutShort);
    }
}

TEST_F(ZipWholeEntriesTest, EachPieceOfASetIsNamedForWhatHappenedToIt)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 12; ++i)
        writeFile(root + QStringLiteral("/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), noise(20000, quint32(i + 1)));
    const QMap<QString, QByteArray> tree = filesOf(root);
    // The warnings that name a piece (or volume) of the set, by its file name.
    const auto piecesNamed = [](const Outcome &outcome) {
        QMap<QString, int> named;
        for (qsizetype i = 0; i < outcome.warnedNames.size(); ++i) {
            if (outcome.warnedNames[i].contains(u'/'))
                named.insert(QFileInfo(outcome.warnedNames[i]).fileName(), outcome.warnings[i]);
        }
        return named;
    };
    const auto restoredRight = [&](const QString &out) {
        const QMap<QString, QByteArray> restored = restoredFiles(out);
        for (auto it = restored.cbegin(); it != restored.cend(); ++it)
            EXPECT_EQ(it.value(), tree.value(it.key())) << it.key().toStdString();
        return restored.size();
    };

    // 7-Zip's volumes, one cut short at a time, to nothing, to a part and to one byte
    // short: that volume is named, and no other.
    const QString volumes = path(QStringLiteral("volumes"));
    ASSERT_TRUE(QDir().mkpath(volumes));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), QStringLiteral("-bso0"),
                                         QStringLiteral("-v64k"), volumes + QStringLiteral("/v.zip"), QStringLiteral(".")}, root).exitCode, 0);
    const QStringList volumeNames = QDir(volumes).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(volumeNames.size(), 3) << volumeNames.join(u' ').toStdString();
    for (const QString &cutVolume : volumeNames) {
        const qint64 full = QFileInfo(volumes + u'/' + cutVolume).size();
        for (const qint64 kept : {qint64(0), full / 2, full - 1}) {
            SCOPED_TRACE(QStringLiteral("%1 cut to %2 bytes").arg(cutVolume).arg(kept).toStdString());
            const QString folder = path(QStringLiteral("v-%1-%2").arg(cutVolume).arg(kept));
            for (const QString &volume : volumeNames) {
                const QByteArray whole = readFile(volumes + u'/' + volume);
                writeFile(folder + u'/' + volume, volume == cutVolume ? whole.left(kept) : whole);
            }
            const QString out = folder + QStringLiteral("-out");
            const Outcome restore = extractOf(folder + u'/' + volumeNames.first(), out);
            EXPECT_EQ(piecesNamed(restore), (QMap<QString, int>{{cutVolume, ZipResult::WarnPieceDamaged}}));
            restoredRight(out);
        }
    }

    // Info-ZIP's split set with two pieces exchanged, a piece copied over another, or a
    // piece of another set of the same names and sizes in its place: each such piece is
    // named for it, and the entries on it are not read.
    const QString made = path(QStringLiteral("split"));
    const QString other = path(QStringLiteral("other"));
    for (const QString &folder : {made, other}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString from = folder == made ? root : path(QStringLiteral("src2"));
        if (folder == other) {
            for (int i = 0; i < 12; ++i)
                writeFile(from + QStringLiteral("/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), noise(20000, quint32(i + 101)));
        }
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"),
                                              folder + QStringLiteral("/s.zip"), QStringLiteral(".")}, from).exitCode, 0);
    }
    ASSERT_TRUE(QFile::exists(made + QStringLiteral("/s.z03")));
    const auto piece = [&](const QString &folder, const QString &name) { return readFile(folder + u'/' + name); };
    const struct
    {
        const char *name;
        QMap<QString, QByteArray> replaced;
        QMap<QString, int> named;
    } cases[] = {
        {"sound", {}, {}},
        {"z01 and z02 exchanged",
         {{"s.z01", piece(made, "s.z02")}, {"s.z02", piece(made, "s.z01")}},
         {{"s.z01", ZipResult::WarnPieceOutOfPlace}, {"s.z02", ZipResult::WarnPieceOutOfPlace}}},
        {"z03 copied over z02", {{"s.z02", piece(made, "s.z03")}}, {{"s.z02", ZipResult::WarnPieceOutOfPlace}}},
        {"z02 of another set", {{"s.z02", piece(other, "s.z02")}}, {{"s.z02", ZipResult::WarnPieceForeign}}},
        {"z01 of another set", {{"s.z01", piece(other, "s.z01")}}, {{"s.z01", ZipResult::WarnPieceForeign}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QStringLiteral("case-%1").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
        for (const QString &name : QDir(made).entryList(QDir::Files))
            writeFile(folder + u'/' + name, c.replaced.value(name, piece(made, name)));
        const QString out = folder + QStringLiteral("-out");
        const Outcome restore = extractOf(folder + QStringLiteral("/s.zip"), out);
        EXPECT_EQ(piecesNamed(restore), c.named);
        const qsizetype restored = restoredRight(out);
        if (c.named.isEmpty()) {
            EXPECT_EQ(restore.result, ZipResult::Success);
            EXPECT_EQ(restored, tree.size());
            continue;
        }
        // The entries on the piece are said to lie on it, not to be damaged.
        EXPECT_TRUE(restore.warnings.contains(ZipResult::WarnEntryOnLostPiece));
        EXPECT_FALSE(restore.warnings.contains(ZipResult::WarnDataError));
        EXPECT_FALSE(restore.warnings.contains(ZipResult::WarnCrcError));
        EXPECT_GT(restored, 0);
        const Outcome test = operate(folder + QStringLiteral("/s.zip"), [](ZipEngine &e) { return e.StartTest(); });
        EXPECT_EQ(piecesNamed(test), c.named);
        EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    }
}

TEST_F(ZipWholeEntriesTest, ASplitSetWhoseLastPieceIsCutOrEmptyKeepsWhatItsOtherPiecesHold)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 36; ++i)
        writeFile(root + QStringLiteral("/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), noise(6000, quint32(i + 1)));
    const QMap<QString, QByteArray> tree = filesOf(root);
    const QString made = path(QStringLiteral("made"));
    ASSERT_TRUE(QDir().mkpath(made));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-s"), QStringLiteral("64k"),
                                          made + QStringLiteral("/set.zip"), QStringLiteral(".")}, root).exitCode, 0);
    const QStringList pieces = QDir(made).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(pieces.size(), 3) << pieces.join(u' ').toStdString();
    const QByteArray last = readFile(made + QStringLiteral("/set.zip"));

    // What the other pieces give back when the last one is gone: the least the
    // damaged last piece may give.
    const auto setWith = [&](const QString &name, const std::optional<QByteArray> &lastBytes) {
        const QString folder = path(name);
        for (const QString &piece : pieces) {
            if (piece != QStringLiteral("set.zip"))
                writeFile(folder + u'/' + piece, readFile(made + u'/' + piece));
        }
        if (lastBytes)
            writeFile(folder + QStringLiteral("/set.zip"), *lastBytes);
        return folder;
    };
    const QString lost = setWith(QStringLiteral("lost"), std::nullopt);
    const QString lostOut = path(QStringLiteral("lost-out"));
    extractOf(lost + QStringLiteral("/set.z01"), lostOut);
    const QMap<QString, QByteArray> fromOthers = restoredFiles(lostOut);
    ASSERT_GE(fromOthers.size(), 30);

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut-in-half", last.left(last.size() / 2)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = setWith(QString::fromLatin1(c.name), c.bytes);
        for (const QString &opened : {QStringLiteral("set.zip"), QStringLiteral("set.z01")}) {
            SCOPED_TRACE(opened.toStdString());
            const QString out = path(QStringLiteral("%1-%2-out").arg(QString::fromLatin1(c.name), opened));
            const Outcome restore = extractOf(folder + u'/' + opened, out);
            EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
            // The piece is named for what it is.
            ASSERT_FALSE(restore.warnedNames.isEmpty());
            EXPECT_EQ(restore.warnedNames.first(), folder + QStringLiteral("/set.zip"));
            EXPECT_EQ(restore.warnings.first(), ZipResult::WarnPieceDamaged);
            const QMap<QString, QByteArray> restored = restoredFiles(out);
            for (auto it = fromOthers.cbegin(); it != fromOthers.cend(); ++it)
                EXPECT_EQ(restored.value(it.key()), it.value()) << it.key().toStdString();
            for (auto it = restored.cbegin(); it != restored.cend(); ++it)
                EXPECT_EQ(it.value(), tree.value(it.key())) << it.key().toStdString();
        }
    }

    // A piece in the middle lost: the entries that start on it are named as lying there.
    const QString middle = setWith(QStringLiteral("middle"), last);
    ASSERT_TRUE(QFile::remove(middle + QStringLiteral("/set.z02")));
    const Outcome restore = extractOf(middle + QStringLiteral("/set.zip"), path(QStringLiteral("middle-out")));
    ASSERT_FALSE(restore.warnedNames.isEmpty());
    EXPECT_EQ(restore.warnedNames.first(), middle + QStringLiteral("/set.z02"));
    EXPECT_TRUE(restore.warnings.contains(ZipResult::WarnEntryOnLostPiece));
    EXPECT_FALSE(restore.warnings.contains(ZipResult::WarnDataError));
}

} // namespace
