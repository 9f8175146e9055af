#include "platform/system/driveinfo.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsplitsink.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipselfextractor.h"
#include "platform/zip/zipsettings.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/swappeddisks.h"
#include "tests/testmain/testdriveinfo.h"
#include "ziptesttools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ZipTestTools;
using namespace ZipFormat;

namespace {

quint32 signatureAt(const QByteArray &bytes, qsizetype at)
{
    return bytes.size() >= at + 4 ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// A tree of text and incompressible files, and the folder its archives go to.
class ZipSplitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(tree(QStringLiteral("a.txt")), sampleText(3000, 1));
        writeFile(tree(QStringLiteral("sub/b.bin")), noise(150000, 2));
        writeFile(tree(QStringLiteral("sub/deep/c.bin")), noise(90000, 3));
        writeFile(tree(QStringLiteral("sub/empty.txt")), {});
        QDir(m_dir.path()).mkpath(QStringLiteral("tree/emptydir"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }
    void TearDown() override { TestDriveInfo::install(nullptr); }

    QString tree(const QString &name = {}) const
    {
        return m_dir.filePath(name.isEmpty() ? QStringLiteral("tree") : QStringLiteral("tree/") + name);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Zips the tree (the entries keep their full paths).
    int zipTree(ZipEngine &engine, const QString &target)
    {
        engine.AddFileSpec(tree());
        engine.setArchivePath(target);
        return engine.StartZip();
    }

    // `7z x` of the archive reproduces the tree.
    bool sevenZipReproducesTree(const QString &archive)
    {
        const QString into = path(QStringLiteral("x-") + QFileInfo(archive).fileName());
        QDir(into).removeRecursively();
        const ZipTestTools::Run extract = run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + into, archive});
        const ZipTestTools::Run diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), into + tree()});
        return extract.exitCode == 0 && diff.exitCode == 0 && diff.output.isEmpty();
    }

    // Our engine lists the entries with the pieces they start on, tests them, and
    // extracts the tree.
    bool ourEngineReadsBack(const QString &archive, int pieces)
    {
        ZipEngine engine;
        engine.setArchivePath(archive);
        QSet<qint32> disks;
        int listed = 0;
        QObject::connect(&engine, &ZipEngine::ListingFile, [&](const QString &, const QString &, qint64, qint64, short, int,
                                                               quint32, const QDateTime &, const QDateTime &, const QDateTime &,
                                                               int, bool, qint32 disk) {
            ++listed;
            disks.insert(disk);
        });
        const QString into = path(QStringLiteral("ours-") + QFileInfo(archive).fileName());
        engine.setExtractFolder(into);
        const bool read = engine.ListArchive() == ZipResult::Success && engine.StartTest() == ZipResult::Success
            && engine.StartUnzip() == ZipResult::Success;
        const bool same = run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), into + tree()}).exitCode == 0;
        EXPECT_GE(listed, 8);
        EXPECT_TRUE(disks.contains(1) && disks.size() >= 2 && *std::max_element(disks.cbegin(), disks.cend()) <= pieces)
            << disks.size();
        return read && same;
    }

    // The pieces of a split set in order: the archive's own name last.
    QStringList pieces(const QString &archive) const
    {
        QStringList found;
        for (int n = 1; QFile::exists(ZipSplitSink::splitPieceName(archive, n)); ++n)
            found.append(ZipSplitSink::splitPieceName(archive, n));
        found.append(archive);
        return found;
    }

    // The test's folder lies on a fixed disk.
    void onFixedDisk() const
    {
        DriveInfo fixed = mountedDrive(m_dir.path(), QStringLiteral("/dev/sda1"), DriveInfo::Fixed);
        fixed.bytesAvailable = qint64(1) << 40;
        TestDriveInfo::install(std::make_unique<FakeDrives>(QList<DriveInfo>{fixed}));
    }
    // The files of the tree, by their paths within it.
    QStringList treeFiles() const
    {
        QStringList files;
        for (QDirIterator found(tree(), QDir::Files, QDirIterator::Subdirectories); found.hasNext();)
            files << QDir(tree()).relativeFilePath(found.next());
        files.sort();
        return files;
    }
    // The files of the tree whose entries `listing` (from listedDisks) places on one of `disks`.
    QStringList filesOnDisks(const QMap<QString, qint32> &listing, const QList<qint32> &disks) const
    {
        QStringList files;
        for (const QString &file : treeFiles()) {
            if (disks.contains(listing.value(tree(file).mid(1), -1)))
                files << file;
        }
        return files;
    }
    // The files of the tree restored into `restored` byte for byte; each of the others is
    // named (in `named`) and not made from other bytes.
    QStringList restoredFiles(const QString &restored, const QStringList &named) const
    {
        QStringList whole;
        for (const QString &file : treeFiles()) {
            const QString made = restored + tree(file);
            if (QFileInfo(made).isFile() && readFile(made) == readFile(tree(file)))
                whole << file;
            else
                EXPECT_FALSE(named.filter(file).isEmpty())
                    << file.toStdString() << ": " << named.join(u'|').toStdString();
        }
        return whole;
    }

    QTemporaryDir m_dir;
};

QByteArray joined(const QStringList &files)
{
    QByteArray bytes;
    for (const QString &file : files)
        bytes += readFile(file);
    return bytes;
}

// Walks the local records of a set whose entries are all stored, one after the other,
// as a reader that never sees the central directory must: each header has to name the
// sizes and the CRC of the data that follows it. Returns the names, or a problem.
QStringList walkStoredRecords(const QByteArray &stream, QString &problem)
{
    QStringList names;
    qsizetype pos = 4;
    while (signatureAt(stream, pos) == LocalHeaderSignature) {
        Reader r(stream.constData() + pos, stream.size() - pos);
        r.skip(6);
        const quint16 flags = r.u16();
        const quint16 method = r.u16();
        r.skip(4);
        const quint32 crc = r.u32();
        quint64 compressed = r.u32();
        quint64 size = r.u32();
        const quint16 nameLength = r.u16();
        const quint16 extraLength = r.u16();
        const QString name = QString::fromUtf8(r.bytes(nameLength));
        const QByteArray extra = r.bytes(extraLength);
        if (compressed == Max32) {
            const QByteArray zip64Fields = findExtra(extra, TagZip64);
            Reader zip64(zip64Fields);
            size = zip64.u64();
            compressed = zip64.u64();
        }
        const qsizetype dataAt = pos + LocalHeaderSize + nameLength + extraLength;
        const QByteArray data = stream.mid(dataAt, qsizetype(compressed));
        if (method != MethodStored || size != compressed || quint64(data.size()) != compressed
            || quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))) != crc) {
            problem = QStringLiteral("%1: method %2, sizes %3/%4, CRC %5").arg(name).arg(method).arg(size).arg(compressed).arg(crc);
            return names;
        }
        names.append(name);
        pos = dataAt + qsizetype(compressed);
        if (flags & FlagDataDescriptor)
            pos += (signatureAt(stream, pos) == DataDescriptorSignature ? 4 : 0) + 4 + (findExtra(extra, TagZip64).isEmpty() ? 8 : 16);
    }
    if (signatureAt(stream, pos) != CentralHeaderSignature)
        problem = QStringLiteral("no central directory after the records, at %1").arg(pos);
    names.sort();
    return names;
}

// Split sets read by 7z straight from their pieces: ".z01", ".z02", … and the archive's
// own name last, no piece larger than the piece size, the spanning signature first. Stored data (a whole file, and one large enough to be streamed)
// names its sizes and CRC in its local header.
TEST_F(ZipSplitTest, SplitSetsPassSevenZipPieceByPiece)
{
    struct Case
    {
        int level;
        qint64 pieceSize;
        bool largeFile;
    };
    const Case cases[] = {{6, 70000, false}, {9, 100001, false}, {0, qint64(3) << 20, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("level %1 pieces of %2").arg(c.level).arg(c.pieceSize).toStdString());
        if (c.largeFile)
            writeFile(tree(QStringLiteral("large.bin")), noise(qint64(17) << 20, 4));
        const QString archive = path(QStringLiteral("out/set%1.zip").arg(c.level));
        ZipEngine engine;
        engine.setCompressionStrength(c.level);
        engine.setSplitPieceSize(c.pieceSize);
        ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);

        const QStringList files = pieces(archive);
        ASSERT_GE(files.size(), 3);
        for (const QString &piece : files)
            EXPECT_LE(QFileInfo(piece).size(), c.pieceSize) << piece.toStdString();
        EXPECT_EQ(signatureAt(readFile(files.first()), 0), SpanningSignature);
        EXPECT_TRUE(sevenZipTests(archive));
        EXPECT_TRUE(sevenZipReproducesTree(archive));
        EXPECT_TRUE(ourEngineReadsBack(archive, files.size()));
        if (c.level == 0) {
            QString problem;
            const QStringList names = walkStoredRecords(joined(files), problem);
            EXPECT_EQ(problem, QString());
            EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("[^/]$"))).size(), 5) << names.join(u' ').toStdString();
        }
    }
}

// Where the records of a split set lie: every local and central header and the end
// records must each stay within one piece, as 7-Zip and Info-ZIP need to read a set.
struct SetLayout
{
    QString problem;
    int entries = 0;
    quint16 lastDisk = 0;
    quint16 directoryDisk = 0;
    quint16 entriesOnLastDisk = 0;
};

SetLayout setLayout(const QStringList &files)
{
    SetLayout layout;
    QVector<QByteArray> pieces;
    QVector<qsizetype> starts;
    QByteArray stream;
    for (const QString &file : files) {
        starts.append(stream.size());
        pieces.append(readFile(file));
        stream += pieces.last();
    }
    const QByteArray &last = pieces.last();
    const qsizetype endAt = last.size() - EndSize;
    if (signatureAt(last, endAt) != EndSignature) {
        layout.problem = QStringLiteral("no end record closing the last piece");
        return layout;
    }
    Reader end(last.constData() + endAt + 4, EndSize - 4);
    layout.lastDisk = end.u16();
    layout.directoryDisk = end.u16();
    layout.entriesOnLastDisk = end.u16();
    const quint16 entries = end.u16();
    end.skip(4);
    const quint32 directoryOffset = end.u32();
    // A record at `at` of the joined stream, `size` bytes long, must end in its piece.
    const auto whole = [&](qsizetype at, qsizetype size, const QString &what) {
        const qsizetype piece = std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin() - 1;
        if (at + size > starts[piece] + pieces[piece].size() && layout.problem.isEmpty())
            layout.problem = QStringLiteral("%1 crosses the end of piece %2").arg(what).arg(piece + 1);
        return piece;
    };
    whole(starts.last() + endAt, EndSize, QStringLiteral("end record"));
    qsizetype pos = starts.value(layout.directoryDisk) + directoryOffset;
    quint16 onLast = 0;
    for (int i = 0; i < entries && layout.problem.isEmpty(); ++i) {
        EntryRecord record;
        Reader r(stream.constData() + pos, stream.size() - pos);
        if (!readCentralHeader(r, record)) {
            layout.problem = QStringLiteral("central header %1 unreadable").arg(i);
            break;
        }
        const qsizetype size = CentralHeaderSize + record.name.size() + qFromLittleEndian<quint16>(stream.constData() + pos + 30) + record.comment.size();
        if (whole(pos, size, QStringLiteral("central header of ") + QString::fromUtf8(record.name)) == layout.lastDisk)
            ++onLast;
        const qsizetype local = starts.value(qsizetype(record.diskStart)) + qsizetype(record.localHeaderOffset);
        if (signatureAt(stream, local) != LocalHeaderSignature) {
            layout.problem = QStringLiteral("no local header for ") + QString::fromUtf8(record.name);
            break;
        }
        const qsizetype localSize = LocalHeaderSize + qFromLittleEndian<quint16>(stream.constData() + local + 26)
            + qFromLittleEndian<quint16>(stream.constData() + local + 28);
        whole(local, localSize, QStringLiteral("local header of ") + QString::fromUtf8(record.name));
        pos += size;
        ++layout.entries;
    }
    if (layout.problem.isEmpty() && onLast != layout.entriesOnLastDisk)
        layout.problem = QStringLiteral("%1 central headers start on the last piece, the end record says %2")
                             .arg(onLast)
                             .arg(layout.entriesOnLastDisk);
    return layout;
}

// Wherever the boundaries between pieces fall among the records, no local header, no
// central header and no end record is cut in two: a piece ends early (shorter than the
// piece size, never padded) before one that would not fit. The directory may itself
// span several pieces. 7-Zip reads such sets straight from the pieces, Info-ZIP once
// `zip -s 0` has joined them, and so does our engine.
TEST_F(ZipSplitTest, NoRecordIsCutBetweenTwoPieces)
{
    const QString whole = path(QStringLiteral("out/whole.zip"));
    ZipEngine engine;
    ASSERT_EQ(zipTree(engine, whole), ZipResult::Success);
    const qint64 total = QFileInfo(whole).size() + 4; // and the spanning signature
    for (const int beforeEnd : {1, 5, 21, 22, 23, 40, 77, 98, 300, 600, 2000}) {
        SCOPED_TRACE(beforeEnd);
        const qint64 pieceSize = (total - beforeEnd) / 2;
        const QString archive = path(QStringLiteral("out/end%1.zip").arg(beforeEnd));
        ZipEngine split;
        split.setSplitPieceSize(pieceSize);
        ASSERT_EQ(zipTree(split, archive), ZipResult::Success);
        const QStringList files = pieces(archive);
        for (const QString &piece : files)
            EXPECT_LE(QFileInfo(piece).size(), pieceSize);
        const SetLayout layout = setLayout(files);
        EXPECT_EQ(layout.problem, QString());
        EXPECT_EQ(layout.lastDisk, files.size() - 1);
        EXPECT_EQ(layout.entries, 8);
        EXPECT_TRUE(sevenZipTests(archive));
    }

    // A directory several pieces long: a thousand entries with long names in the
    // smallest pieces there are.
    for (int i = 0; i < 1000; ++i)
        writeFile(tree(QStringLiteral("many/a-folder-name-of-some-length-%1/file-%2-with-a-long-name.txt").arg(i % 20).arg(i)),
                  QByteArray::number(i));
    const QString archive = path(QStringLiteral("out/many.zip"));
    ZipEngine many;
    many.setSplitPieceSize(ZipSplitSink::MinimumPieceSize);
    ASSERT_EQ(zipTree(many, archive), ZipResult::Success);
    const QStringList files = pieces(archive);
    const SetLayout layout = setLayout(files);
    EXPECT_EQ(layout.problem, QString());
    EXPECT_LT(layout.directoryDisk + 1, layout.lastDisk) << "the directory spans three pieces or more";
    EXPECT_EQ(layout.entries, 1029);
    qint64 shortBy = 0;
    for (const QString &piece : files.mid(0, files.size() - 1)) {
        EXPECT_LE(QFileInfo(piece).size(), ZipSplitSink::MinimumPieceSize);
        EXPECT_NE(readFile(piece).right(16), QByteArray(16, '\0')) << "a piece ends in padding";
        shortBy += ZipSplitSink::MinimumPieceSize - QFileInfo(piece).size();
    }
    EXPECT_GT(shortBy, 0);
    EXPECT_TRUE(sevenZipTests(archive));
    EXPECT_TRUE(ourEngineReadsBack(archive, files.size()));

    // Info-ZIP's `zip -s 0` drops data where pieces are a multiple of 32 KiB and one
    // entry's data runs through a whole piece (its own sets alike): its copy reads in
    // 32 KiB blocks and looks for the next piece only at a short read. So the small files
    // alone go through it.
    const QString small = path(QStringLiteral("out/small.zip"));
    ZipEngine smallFiles;
    smallFiles.setSplitPieceSize(ZipSplitSink::MinimumPieceSize);
    smallFiles.AddFileSpec(tree(QStringLiteral("many")));
    smallFiles.setArchivePath(small);
    ASSERT_EQ(smallFiles.StartZip(), ZipResult::Success);
    EXPECT_EQ(setLayout(pieces(small)).problem, QString());
    const QString joinedArchive = path(QStringLiteral("out/joined.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"), small, QStringLiteral("--out"), joinedArchive})
                  .exitCode,
              0);
    EXPECT_TRUE(unzipTests(joinedArchive));
    EXPECT_EQ(listEntries(joinedArchive).size(), 1021);
}

// Sets of many empty files with long names, so that the directory is about a piece
// long or longer and its start and end fall in turn on the first, second and last
// piece: 7-Zip opens every set straight from its pieces, and Info-ZIP's unzip once
// `zip -s 0` has joined them. (7-Zip refuses a set whose directory, larger than a
// piece, runs from the first piece into the second; 420 names of 90 letters did that.)
TEST_F(ZipSplitTest, DirectoriesAboutAPieceLongOpenEverywhere)
{
    const struct
    {
        qint64 pieceSize;
        int letters;
        QList<int> counts;
    } sweeps[] = {
        {64 << 10, 80, {1, 440, 470}},
        {64 << 10, 90, {300, 395, 410, 420, 430, 1000}},
        {64 << 10, 100, {380, 400, 420}},
        {100 << 10, 90, {620, 660, 700}},
        {100 << 10, 100, {600, 640}},
    };
    for (const auto &sweep : sweeps) {
        for (const int count : sweep.counts) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, %2 letters, %3 files").arg(sweep.pieceSize).arg(sweep.letters).arg(count).toStdString());
            const QString name = QStringLiteral("s%1-%2-%3").arg(sweep.pieceSize).arg(sweep.letters).arg(count);
            const QString source = path(name);
            QDir().mkpath(source);
            for (int i = 0; i < count; ++i) {
                QFile file(source + QStringLiteral("/%1_").arg(i, 3, 10, QChar(u'0')) + QString(sweep.letters, u'n'));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            const QString archive = path(QStringLiteral("out/") + name + QStringLiteral(".zip"));
            ZipEngine engine;
            engine.setSplitPieceSize(sweep.pieceSize);
            engine.AddFileSpec(source);
            engine.setArchivePath(archive);
            ASSERT_EQ(engine.StartZip(), ZipResult::Success);
            const QStringList files = pieces(archive);
            for (const QString &piece : files)
                EXPECT_LE(QFileInfo(piece).size(), sweep.pieceSize);
            const SetLayout layout = setLayout(files);
            EXPECT_EQ(layout.problem, QString());
            EXPECT_EQ(layout.entries, count + 1) << "the files and their folder";
            EXPECT_TRUE(sevenZipTests(archive));
            const QString joinedArchive = path(QStringLiteral("out/") + name + QStringLiteral("-joined.zip"));
            ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"), archive, QStringLiteral("--out"), joinedArchive}).exitCode, 0);
            EXPECT_TRUE(unzipTests(joinedArchive));
            QDir(source).removeRecursively();
        }
    }
}

// An archive that fits its first piece is an ordinary zip file that every tool opens.
TEST_F(ZipSplitTest, SetOfOnePieceIsAnOrdinaryArchive)
{
    const QString archive = path(QStringLiteral("out/one.zip"));
    ZipEngine engine;
    engine.setSplitPieceSize(qint64(10) << 20);
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
    EXPECT_FALSE(QFile::exists(ZipSplitSink::splitPieceName(archive, 1)));
    EXPECT_EQ(signatureAt(readFile(archive), 0), SingleSegmentSignature);
    const ZipTestTools::Run test = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_TRUE(test.output.contains(QStringLiteral("No errors detected"))) << test.output.toStdString();
    EXPECT_FALSE(test.output.contains(QStringLiteral("extra bytes")));
    EXPECT_TRUE(sevenZipTests(archive));
    EXPECT_EQ(engine.StartTest(), ZipResult::Success);
}

// A split archive of one piece is added to as a set of pieces is: written anew under its
// name while it still fits one piece, and as pieces beside it once it no longer does.
TEST_F(ZipSplitTest, AnArchiveOfOnePieceIsAddedToUntilItGrowsIntoPieces)
{
    const QString archive = path(QStringLiteral("out/grow.zip"));
    struct Step
    {
        const char *file;
        qint64 pieceSize;
        qsizetype files;
    };
    for (const Step &step : {Step{nullptr, qint64(10) << 20, 1}, Step{"added.txt", qint64(10) << 20, 1},
                             Step{"more.txt", 70000, 5}}) {
        SCOPED_TRACE(step.pieceSize);
        if (step.file)
            writeFile(tree(QString::fromLatin1(step.file)), sampleText(1000, 4));
        ZipEngine engine;
        engine.setSplitPieceSize(step.pieceSize);
        ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
        EXPECT_EQ(pieces(archive).size(), step.files);
        EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), step.files);
        EXPECT_TRUE(sevenZipTests(archive));
    }
}

// A split zip that fails or is aborted leaves the folder as it was: the earlier set
// whole, no piece of the new one.
TEST_F(ZipSplitTest, FailedOrAbortedSplitLeavesTheEarlierSet)
{
    const QString archive = path(QStringLiteral("out/kept.zip"));
    ZipEngine first;
    first.setSplitPieceSize(70000);
    ASSERT_EQ(zipTree(first, archive), ZipResult::Success);
    // The engine adds to an archive that exists, a set whose pieces lie together too: the
    // set is written anew under its names.
    writeFile(tree(QStringLiteral("more.bin")), noise(400000, 9));
    ZipEngine second;
    second.setSplitPieceSize(70000);
    EXPECT_EQ(zipTree(second, archive), ZipResult::Success);
    EXPECT_TRUE(sevenZipTests(archive));
    const QStringList before = QDir(path(QStringLiteral("out"))).entryList(QDir::Files);
    const QByteArray setBefore = joined(pieces(archive));

    // A set with a piece missing cannot be added to.
    const QString piece = path(QStringLiteral("out/kept.z02"));
    QFile::rename(piece, piece + QStringLiteral(".keep"));
    ZipEngine failed;
    failed.setSplitPieceSize(70000);
    EXPECT_EQ(zipTree(failed, archive), ZipResult::ArchiveUnreadable);
    QFile::rename(piece + QStringLiteral(".keep"), piece);
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), before);
    // Without its last piece, a new set is written over the old pieces' names; a large
    // file keeps the writer busy long after the first file's progress.
    writeFile(tree(QStringLiteral("large.bin")), noise(qint64(48) << 20, 10));
    ZipEngine aborted;
    aborted.setSplitPieceSize(70000);
    aborted.setCompressionStrength(9);
    QObject::connect(&aborted, &ZipEngine::FileStatus64, [&] { aborted.setAbortRequested(true); });
    QFile::rename(archive, path(QStringLiteral("out/kept.keep")));
    EXPECT_EQ(zipTree(aborted, archive), ZipResult::Aborted);
    QFile::rename(path(QStringLiteral("out/kept.keep")), archive);
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), before);
    EXPECT_EQ(joined(pieces(archive)), setBefore);
    EXPECT_TRUE(sevenZipTests(archive));
}

TEST(ZipPieceNames, SplitPiecesAndPartsOnOneDisk)
{
    EXPECT_EQ(ZipSplitSink::splitPieceName(QStringLiteral("/b/Data.zip"), 1), QStringLiteral("/b/Data.z01"));
    EXPECT_EQ(ZipSplitSink::splitPieceName(QStringLiteral("/b/Data.exe"), 12), QStringLiteral("/b/Data.z12"));
    EXPECT_EQ(ZipSplitSink::splitPieceName(QStringLiteral("/b.d/Data"), 100), QStringLiteral("/b.d/Data.z100"));
    EXPECT_EQ(ZipSplitSink::fixedPartName(QStringLiteral("/t/backup.zip"), 1), QStringLiteral("/t/backup.zip"));
    EXPECT_EQ(ZipSplitSink::fixedPartName(QStringLiteral("/t/backup.zip"), 2), QStringLiteral("/t/backup.z02"));
    EXPECT_EQ(ZipSplitSink::fixedPartName(QStringLiteral("/t/data.zip"), 3), QStringLiteral("/t/data.z03"));
}

// Answers each disk request of a writing engine with the disk of that number (named
// `prefix` and the number), noting the requests in `asked`.
void putDisksAskedFor(ZipEngine &engine, SwappedDisks &disks, QList<int> &asked,
                      const QString &prefix = QStringLiteral("disk"))
{
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&disks, &asked, prefix](qint32 number, bool &inserted) {
        asked.append(number);
        disks.put(prefix + QString::number(number));
        inserted = true;
    });
}

// What an engine warns of: the names, and the warnings.
struct Warned
{
    explicit Warned(ZipEngine &engine)
    {
        QObject::connect(&engine, &ZipEngine::Warning, [this](const QString &name, int warning) {
            named << name;
            warnings << warning;
        });
    }

    QStringList named;
    QSet<int> warnings;
};

// A backup spanned over three removable disks: each takes the next part under the
// archive's name; the engine asks for disks 2 and 3 and about the disk that holds a
// file, and goes on beside that file when told to. Our reader, opened on the first disk,
// asks for the last one and then for each in turn; gathered as a split set, the parts
// pass 7z.
TEST_F(ZipSplitTest, SpannedOverThreeRemovableDisksAndReadBack)
{
    SwappedDisks disks(m_dir.path(), 110000);
    writeFile(path(QStringLiteral("disk2/notes.txt")), "kept\n");
    ZipEngine engine;
    engine.setSpanningMode(2);
    QList<int> asked;
    int notEmpty = 0;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        asked.append(number);
        disks.put(QStringLiteral("disk%1").arg(number == 0 ? 3 : number));
        inserted = true;
    });
    QObject::connect(&engine, &ZipEngine::DiskNotEmpty, [&](int &action) {
        ++notEmpty;
        action = ZipDiskChanger::DiskAppend;
    });
    const QString archive = disks.mount() + QStringLiteral("/backup/set.zip");
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
    EXPECT_EQ(asked, (QList<int>{2, 3}));
    EXPECT_EQ(notEmpty, 1);
    EXPECT_EQ(readFile(disks.disk(QStringLiteral("disk2")) + QStringLiteral("/notes.txt")), QByteArray("kept\n"));

    QStringList parts;
    for (const char *disk : {"disk1", "disk2", "disk3"})
        parts.append(disks.disk(QString::fromLatin1(disk)) + QStringLiteral("/backup/set.zip"));
    for (const QString &part : parts)
        EXPECT_LE(QFileInfo(part).size(), 110000) << part.toStdString();
    EXPECT_EQ(signatureAt(readFile(parts[0]), 0), SpanningSignature);
    const QString gathered = path(QStringLiteral("gathered/set.zip"));
    QDir().mkpath(QFileInfo(gathered).absolutePath());
    QFile::copy(parts[0], ZipSplitSink::splitPieceName(gathered, 1));
    QFile::copy(parts[1], ZipSplitSink::splitPieceName(gathered, 2));
    QFile::copy(parts[2], gathered);
    EXPECT_TRUE(sevenZipTests(gathered));
    EXPECT_TRUE(sevenZipReproducesTree(gathered));

    disks.put(QStringLiteral("disk1"));
    asked.clear();
    ZipEngine reader;
    reader.setArchivePath(archive);
    reader.setExtractFolder(path(QStringLiteral("restored")));
    QObject::connect(&reader, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        asked.append(number);
        disks.put(QStringLiteral("disk%1").arg(number == 0 ? 3 : number));
        inserted = true;
    });
    ASSERT_EQ(reader.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(asked, (QList<int>{0, 1, 2}));
    EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), path(QStringLiteral("restored")) + tree()}).exitCode, 0);

    // Skipping a disk costs what lies on it: each of the others is asked for in turn,
    // and the test names the disks that were not there.
    disks.put(QStringLiteral("disk3"));
    asked.clear();
    ZipEngine refused;
    refused.setArchivePath(archive);
    QObject::connect(&refused, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        asked.append(number);
        refused.SkipDisk();
        inserted = false;
    });
    QStringList named;
    QObject::connect(&refused, &ZipEngine::Warning, [&](const QString &name, int) { named << name; });
    EXPECT_EQ(refused.StartTest(), ZipResult::CompletedWithErrors);
    EXPECT_EQ(asked, (QList<int>{1, 2}));
    EXPECT_FALSE(named.isEmpty());
    // The last disk cannot be skipped: without it nothing tells what the set holds.
    disks.put(QStringLiteral("disk1"));
    asked.clear();
    EXPECT_EQ(refused.StartTest(), ZipResult::DiskRefused);
    EXPECT_EQ(asked, QList<int>{0});
}

// The answers about a disk that holds files: exchange asks for the same disk again,
// cancel stops without leaving a part behind; refusing the next disk stops too.
TEST_F(ZipSplitTest, DiskAnswersExchangeCancelAndRefuse)
{
    struct Case
    {
        const char *name;
        int answer; // to the first question about a disk that holds files
        bool refuseNext;
        int result;
        QList<int> asked;
    };
    const Case cases[] = {
        {"exchange", ZipDiskChanger::DiskExchange, false, ZipResult::Success, {1, 2, 3}},
        {"cancel", ZipDiskChanger::DiskCancel, false, ZipResult::Aborted, {}},
        {"refuse", ZipDiskChanger::DiskAppend, true, ZipResult::DiskRefused, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        SwappedDisks disks(root.path(), 110000);
        writeFile(disks.mount() + QStringLiteral("/old.txt"), "old\n");
        ZipEngine engine;
        engine.setSpanningMode(1);
        QList<int> asked;
        int questions = 0;
        QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked.append(number);
            disks.put(QStringLiteral("blank%1").arg(asked.size()));
            inserted = !c.refuseNext;
        });
        QObject::connect(&engine, &ZipEngine::DiskNotEmpty, [&](int &action) {
            action = questions++ == 0 ? c.answer : ZipDiskChanger::DiskAppend;
        });
        EXPECT_EQ(zipTree(engine, disks.mount() + QStringLiteral("/set.zip")), c.result);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(asked, c.asked);
        if (c.result != ZipResult::Success) {
            EXPECT_FALSE(QFile::exists(disks.mount() + QStringLiteral("/set.zip")));
        }
    }
}

// A disk left in the drive when the next one is asked for holds a part of the set:
// it is asked for again, never written over, and no question about emptying it comes.
TEST_F(ZipSplitTest, DiskLeftInPlaceIsAskedForAgain)
{
    SwappedDisks disks(m_dir.path(), 110000);
    ZipEngine engine;
    engine.setSpanningMode(2);
    QList<int> asked;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        asked.append(number);
        if (asked.count(number) == 2) // the first time, the user only presses OK
            disks.put(QStringLiteral("disk%1").arg(number));
        inserted = true;
    });
    int notEmpty = 0;
    QObject::connect(&engine, &ZipEngine::DiskNotEmpty, [&](int &action) {
        ++notEmpty;
        action = ZipDiskChanger::DiskAppend;
    });
    const QString archive = disks.mount() + QStringLiteral("/set.zip");
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
    EXPECT_EQ(asked, (QList<int>{2, 2, 3, 3}));
    EXPECT_EQ(notEmpty, 0);
    EXPECT_EQ(signatureAt(readFile(disks.disk(QStringLiteral("disk1")) + QStringLiteral("/set.zip")), 0), SpanningSignature);

    const QString gathered = path(QStringLiteral("gathered/set.zip"));
    QDir().mkpath(QFileInfo(gathered).absolutePath());
    QFile::copy(disks.disk(QStringLiteral("disk1")) + QStringLiteral("/set.zip"), ZipSplitSink::splitPieceName(gathered, 1));
    QFile::copy(disks.disk(QStringLiteral("disk2")) + QStringLiteral("/set.zip"), ZipSplitSink::splitPieceName(gathered, 2));
    QFile::copy(archive, gathered);
    EXPECT_TRUE(sevenZipReproducesTree(gathered));
}

// Reading a set spanned over three removable disks, whichever disk is in the drive: the
// last disk is asked for first, a disk that is not the one asked for is refused with its
// reason and asked for again (a named pipe at the archive's name too, never waited on),
// a disk whose part has a numbered copy's name beside another set's part is taken by its
// bytes, and a disk not at hand costs only the files on it, each named, while the others
// are restored whole.
TEST_F(ZipSplitTest, ReadingASpannedSetAsksForEachDiskByWhatItHolds)
{
    SwappedDisks disks(m_dir.path(), 110000);
    ZipEngine writer;
    writer.setSpanningMode(2);
    QObject::connect(&writer, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        disks.put(QStringLiteral("disk%1").arg(number));
        inserted = true;
    });
    const QString archive = disks.mount() + QStringLiteral("/set.zip");
    ASSERT_EQ(zipTree(writer, archive), ZipResult::Success);
    // Another backup, whole on one disk, under the same name.
    disks.put(QStringLiteral("other"));
    {
        ZipEngine one;
        one.AddFileSpec(tree(QStringLiteral("a.txt")));
        one.setArchivePath(archive);
        ASSERT_EQ(one.StartZip(), ZipResult::Success);
    }
    // And another set spanned under the same name, of fewer files.
    disks.put(QStringLiteral("odisk1"));
    {
        ZipEngine another;
        another.setSpanningMode(2);
        QList<int> written;
        putDisksAskedFor(another, disks, written, QStringLiteral("odisk"));
        another.AddFileSpec(tree(QStringLiteral("sub")));
        another.setArchivePath(archive);
        ASSERT_EQ(another.StartZip(), ZipResult::Success);
        ASSERT_TRUE(QFile::exists(disks.disk(QStringLiteral("odisk2")) + QStringLiteral("/set.zip")));
    }
    // And disk 1 as a run that kept the set on it leaves it: its part under a numbered copy's
    // name, the newer set's first part under the set's own.
    disks.put(QStringLiteral("kept1"));
    ASSERT_TRUE(QFile::copy(disks.disk(QStringLiteral("disk1")) + QStringLiteral("/set.zip"),
                            disks.mount() + QStringLiteral("/set1.zip")));
    ASSERT_TRUE(QFile::copy(disks.disk(QStringLiteral("odisk1")) + QStringLiteral("/set.zip"), archive));
    // And a disk with a named pipe under the name.
    disks.put(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);

    struct Case
    {
        const char *name;
        const char *inDrive;
        // The disk put in at each request, by its number (0: the last); "-" skips it.
        QMap<QString, QStringList> offered;
        QStringList asked; // each request with the reason given with it
        bool missing;
    };
    const Case cases[] = {
        {"started with disk 2 in the drive", "disk2", {}, {"0", "1", "2"}, false},
        {"disk 3 offered for disk 1", "disk3", {{"1", {"disk3", "disk1"}}},
         {"1", "1 This is disk 3 of this set.", "2"}, false},
        {"another backup offered for disk 2", "disk1", {{"2", {"other", "disk2"}}},
         {"0", "1", "2", "2 This disk holds another backup, not disk 2 of this set."}, false},
        {"a middle disk of another set offered for disk 2", "disk1", {{"2", {"odisk2", "disk2"}}},
         {"0", "1", "2", "2 This is not disk 2 of this set."}, false},
        {"disk 2 not at hand", "disk3", {{"2", {"-"}}}, {"1", "2"}, true},
        {"a named pipe offered for disk 1", "disk3", {{"1", {"pipe", "disk1"}}},
         {"1", "1 This disk holds no part of this set.", "2"}, false},
        {"disk 1 kept under a copy's name", "disk3", {{"1", {"kept1"}}}, {"1", "2"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disks.put(QString::fromLatin1(c.inDrive));
        QMap<QString, QStringList> offered = c.offered;
        QStringList asked;
        ZipEngine reader;
        reader.setArchivePath(archive);
        const QString restored = path(QStringLiteral("restored-%1").arg(QString::fromLatin1(c.inDrive)) + c.name);
        reader.setExtractFolder(restored);
        // A writer comes to the pipe as soon as it is put in: a reader that waited for one
        // would read it, empty, instead of hanging.
        std::thread pipeWriter;
        QObject::connect(&reader, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked << QStringLiteral("%1 %2").arg(number).arg(reader.DiskRefusal()).trimmed();
            const QString key = QString::number(number);
            const QString disk = offered.value(key).isEmpty() ? QStringLiteral("disk%1").arg(number == 0 ? 3 : number)
                                                              : offered[key].takeFirst();
            inserted = disk != u"-";
            if (inserted)
                disks.put(disk);
            else
                reader.SkipDisk();
            if (disk == u"pipe") {
                // Through the disk's folder, wherever it is moved.
                const int folder = ::open(QFile::encodeName(disks.mount()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                pipeWriter = std::thread([folder] {
                    if (const int fd = ::openat(folder, "set.zip", O_WRONLY | O_CLOEXEC); fd >= 0)
                        ::close(fd);
                    ::close(folder);
                });
            }
        });
        const Warned warned(reader);
        const int result = reader.StartUnzip();
        if (pipeWriter.joinable()) {
            // A writer still waiting for a reader is let go.
            const QByteArray pipe = QFile::encodeName(disks.disk(QStringLiteral("pipe")) + QStringLiteral("/set.zip"));
            const int fd = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            pipeWriter.join();
            ::close(fd);
        }
        EXPECT_EQ(asked, c.asked);
        if (!c.missing) {
            EXPECT_EQ(result, ZipResult::Success) << warned.named.join(u'|').toStdString();
            EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), restored + tree()}).exitCode, 0);
            continue;
        }
        EXPECT_NE(result, ZipResult::Success);
        // Whole on disk 1 (and on disk 3): restored byte for byte.
        EXPECT_EQ(readFile(restored + tree(QStringLiteral("a.txt"))), readFile(tree(QStringLiteral("a.txt"))));
        // Lying on disk 2: named, never restored from other bytes.
        for (const QString &lost : {QStringLiteral("sub/b.bin"), QStringLiteral("sub/deep/c.bin")}) {
            EXPECT_FALSE(warned.named.filter(lost).isEmpty()) << lost.toStdString() << ": " << warned.named.join(u'|').toStdString();
            EXPECT_NE(readFile(restored + tree(lost)), readFile(tree(lost))) << lost.toStdString();
        }
        // As on a disk that was not inserted, the disk named by its number, not as damaged.
        EXPECT_TRUE(warned.named.contains(archive + QStringLiteral(" (disk 2)"))) << warned.named.join(u'|').toStdString();
        EXPECT_EQ(warned.warnings, (QSet<int>{ZipResult::WarnDiskNotInserted, ZipResult::WarnEntryOnMissingDisk}))
            << warned.named.join(u'|').toStdString();
    }
}

// The disk each entry starts on (from 1), as a listing of the set gives it; `result` the
// listing's.
QMap<QString, qint32> listedDisks(ZipEngine &engine, int &result)
{
    QMap<QString, qint32> listed;
    QObject::connect(&engine, &ZipEngine::ListingFile,
                     [&](const QString &name, const QString &, qint64, qint64, short, int, quint32, const QDateTime &,
                         const QDateTime &, const QDateTime &, int, bool, qint32 disk) { listed.insert(name, disk); });
    result = engine.ListArchive();
    return listed;
}

// Without its first disk, a set spanned over four removable disks is read from the
// directory on its last one: every entry is listed with its disk, the files that start
// on another disk are restored byte for byte, and each file that starts on disk 1 is
// named and never made from other bytes. A later disk offered for disk 1 is told by
// what it holds.
TEST_F(ZipSplitTest, ASpannedSetIsReadWithoutItsFirstDisk)
{
    SwappedDisks disks(m_dir.path(), 70000);
    ZipEngine writer;
    writer.setSpanningMode(2);
    QList<int> written;
    putDisksAskedFor(writer, disks, written);
    const QString archive = disks.mount() + QStringLiteral("/set.zip");
    ASSERT_EQ(zipTree(writer, archive), ZipResult::Success);
    ASSERT_EQ(written, (QList<int>{2, 3, 4}));

    // Answers the reader's requests with the disk `offered` names for each (by default the
    // one asked for; "-" skips it), noting each request with the reason given with it.
    const auto offer = [&](ZipEngine &reader, QMap<QString, QStringList> offered, QStringList &asked) {
        const auto answer = [&reader, &disks, &asked, offered](qint32 number, bool &inserted) mutable {
            asked << QStringLiteral("%1 %2").arg(number).arg(reader.DiskRefusal()).trimmed();
            const QString key = QString::number(number);
            const QString disk = offered.value(key).isEmpty() ? QStringLiteral("disk%1").arg(number == 0 ? 4 : number)
                                                              : offered[key].takeFirst();
            inserted = disk != u"-";
            if (inserted)
                disks.put(disk);
            else
                reader.SkipDisk();
        };
        QObject::connect(&reader, &ZipEngine::InsertDisk, answer);
    };
    // The whole set's listing: where each entry starts.
    disks.put(QStringLiteral("disk4"));
    ZipEngine whole;
    whole.setArchivePath(archive);
    QStringList asked;
    offer(whole, {}, asked);
    int listed = 0;
    const QMap<QString, qint32> wholeListing = listedDisks(whole, listed);
    ASSERT_EQ(listed, ZipResult::Success);
    const QStringList onOthers = filesOnDisks(wholeListing, {2, 3, 4});
    ASSERT_FALSE(onOthers.isEmpty()) << QStringList(wholeListing.keys()).join(u'|').toStdString();
    ASSERT_FALSE(filesOnDisks(wholeListing, {1}).isEmpty());

    struct Case
    {
        const char *name;
        QMap<QString, QStringList> offered; // the disk put in at each request; "-" skips it
        QStringList asked;
        bool firstMissing;
    };
    const Case cases[] = {
        {"disk 1 not at hand", {{"1", {"-"}}}, {"1", "2", "3"}, true},
        {"disk 3 offered for disk 1", {{"1", {"disk3", "disk1"}}},
         {"1", "1 This is disk 3 of this set.", "2", "3"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disks.put(QStringLiteral("disk4"));
        ZipEngine lister;
        lister.setArchivePath(archive);
        asked.clear();
        offer(lister, c.offered, asked);
        EXPECT_EQ(listedDisks(lister, listed), wholeListing);
        EXPECT_EQ(listed == ZipResult::Success, !c.firstMissing) << listed;
        EXPECT_EQ(asked, c.asked);

        disks.put(QStringLiteral("disk4"));
        ZipEngine reader;
        reader.setArchivePath(archive);
        const QString restored = path(QStringLiteral("restored ") + QString::fromLatin1(c.name));
        reader.setExtractFolder(restored);
        asked.clear();
        offer(reader, c.offered, asked);
        const Warned warned(reader);
        const int result = reader.StartUnzip();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(result == ZipResult::Success, !c.firstMissing) << result;
        EXPECT_EQ(restoredFiles(restored, warned.named), c.firstMissing ? onOthers : treeFiles());
        // The files of disk 1 are named as lying on a disk that was not inserted, not as damaged.
        if (c.firstMissing) {
            EXPECT_TRUE(warned.named.contains(archive + QStringLiteral(" (disk 1)"))) << warned.named.join(u'|').toStdString();
            EXPECT_EQ(warned.warnings, (QSet<int>{ZipResult::WarnDiskNotInserted, ZipResult::WarnEntryOnMissingDisk}));
        }
    }
}

// Small ext2 disk images for a removable drive: each is loop-mounted at one mount point
// when it is put in, so that, as with USB sticks in one port, a fresh disk repeats the
// device and file numbers of the one before it. The drive is listed as removable with the
// free space the test gives (a disk's own free space is larger). Root only.
class LoopDisks
{
public:
    LoopDisks(const QString &root, qint64 diskBytes)
        : m_root(root)
    {
        QDir(root).mkpath(QStringLiteral("drive"));
        auto fake = std::make_unique<FakeDrives>();
        m_fake = fake.get();
        DriveInfo drive;
        drive.rootPath = mount();
        drive.kind = DriveInfo::Removable;
        drive.removable = true;
        drive.bytesAvailable = diskBytes + ZipSplitSink::DiskReserve;
        fake->list.append(drive);
        TestDriveInfo::install(std::move(fake));
        m_usable = ::geteuid() == 0 && put(QStringLiteral("probe"));
        take();
    }
    ~LoopDisks()
    {
        take();
        if (m_failingImage >= 0)
            ::close(m_failingImage);
    }
    LoopDisks(const LoopDisks &) = delete;
    LoopDisks &operator=(const LoopDisks &) = delete;

    bool usable() const { return m_usable; }
    QString mount() const { return m_root + QStringLiteral("/drive"); }
    // Takes the disk in the drive out and puts disk `name` in (made blank when new);
    // write-protected: mounted read-only. Whether it is in.
    bool put(const QString &name, bool writeProtected = false)
    {
        if (!take())
            return false;
        const QString image = m_root + u'/' + name + QStringLiteral(".img");
        if (!QFile::exists(image)) {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(1 << 20))
                return false;
            file.close();
            if (run(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).exitCode != 0)
                return false;
        }
        const QString options = writeProtected ? QStringLiteral("loop,ro") : QStringLiteral("loop");
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), options, image, mount()}).exitCode == 0;
        return m_mounted;
    }
    // Takes the disk in the drive out and puts in a blank disk whose device fails every
    // write from then on with an input/output error, as a failing stick does, whatever
    // room it has: its image lies in memory sealed against writes once it is mounted.
    // Whether it is in.
    bool putFailing()
    {
        if (!take() || m_failingImage >= 0)
            return false;
        m_failingImage = ::memfd_create("failing-disk", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        const QString image = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_failingImage);
        if (m_failingImage < 0 || ::ftruncate(m_failingImage, 1 << 20) != 0
            || run(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).exitCode != 0)
            return false;
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mount()}).exitCode == 0;
        return m_mounted && ::fcntl(m_failingImage, F_ADD_SEALS, F_SEAL_WRITE) == 0;
    }
    // Takes the disk out; false when it cannot leave the drive (a file on it is open).
    bool take()
    {
        if (m_mounted && run(QStringLiteral("umount"), {mount()}).exitCode != 0)
            return false;
        m_mounted = false;
        return true;
    }
    // The drive's free space as the program sees it.
    void setAvailable(qint64 bytes) { m_fake->list[0].bytesAvailable = bytes; }

private:
    QString m_root;
    FakeDrives *m_fake = nullptr;
    bool m_mounted = false;
    bool m_usable = false;
    int m_failingImage = -1;
};

// A disk that cannot take the next part is refused with its reason at the next request,
// and the set goes on once another is put in: disk 1 left in the drive, a full disk, a
// write-protected one, and a stick holding another backup under the archive's name (a
// fresh file system repeating the device and file numbers of the part just written),
// which is never written over.
TEST_F(ZipSplitTest, ADiskThatCannotTakeThePartIsRefusedWithItsReason)
{
    struct Case
    {
        const char *name;
        int disk; // the request at which the unfit disk is offered
        enum { LeftInPlace, Full, WriteProtected, AnotherBackup } unfit;
        const char *reason;
    };
    const Case cases[] = {
        {"disk 1 left in the drive", 2, Case::LeftInPlace, "This is disk 1 of this set."},
        {"a full disk", 2, Case::Full, "This disk is full."},
        {"a write-protected disk", 2, Case::WriteProtected,
         "This disk cannot be written: it is write-protected or read-only."},
        {"another backup", 3, Case::AnotherBackup, "This disk holds another backup: erase it, or insert another."},
    };
    const qint64 diskBytes = 110000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        LoopDisks disks(root.path(), diskBytes);
        if (!disks.usable())
            GTEST_SKIP() << "disk images cannot be loop-mounted here (the tests must run as root)";
        const QByteArray older = "an older backup of another set";
        if (c.unfit == Case::AnotherBackup) {
            ASSERT_TRUE(disks.put(QStringLiteral("stick")));
            writeFile(disks.mount() + QStringLiteral("/set.zip"), older);
        }
        ASSERT_TRUE(disks.put(QStringLiteral("disk1")));
        ZipEngine engine;
        engine.setSpanningMode(2);
        QStringList asked; // each request with the reason given with it
        QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked << QStringLiteral("%1 %2").arg(number).arg(engine.DiskRefusal()).trimmed();
            const bool unfitNow = number == c.disk && engine.DiskRefusal().isEmpty();
            disks.setAvailable(diskBytes + ZipSplitSink::DiskReserve);
            if (!unfitNow) {
                inserted = disks.put(QStringLiteral("disk%1").arg(number));
                return;
            }
            switch (c.unfit) {
            case Case::LeftInPlace:
                inserted = true;
                break;
            case Case::Full:
                inserted = disks.put(QStringLiteral("disk%1").arg(number));
                disks.setAvailable(4096);
                break;
            case Case::WriteProtected:
                inserted = disks.put(QStringLiteral("protected"), true);
                break;
            case Case::AnotherBackup:
                inserted = disks.put(QStringLiteral("stick"));
                break;
            }
        });
        int notEmpty = 0;
        QObject::connect(&engine, &ZipEngine::DiskNotEmpty, [&](int &action) {
            ++notEmpty;
            action = ZipDiskChanger::DiskAppend;
        });
        EXPECT_EQ(zipTree(engine, disks.mount() + QStringLiteral("/set.zip")), ZipResult::Success);
        const QString refused = QStringLiteral("%1 %2").arg(c.disk).arg(QString::fromLatin1(c.reason));
        EXPECT_TRUE(asked.contains(QStringLiteral("%1").arg(c.disk))) << asked.join(u'|').toStdString();
        EXPECT_TRUE(asked.contains(refused)) << asked.join(u'|').toStdString();
        EXPECT_EQ(asked.filter(QRegularExpression(QStringLiteral("^\\d+ \\S"))).size(), 1)
            << asked.join(u'|').toStdString();
        EXPECT_EQ(notEmpty, c.unfit == Case::AnotherBackup ? 1 : 0);
        if (c.unfit == Case::AnotherBackup) {
            ASSERT_TRUE(disks.put(QStringLiteral("stick")));
            EXPECT_EQ(readFile(disks.mount() + QStringLiteral("/set.zip")), older);
        }
        // The parts gathered as a split set pass 7z.
        QTemporaryDir gathered;
        QStringList parts;
        for (int n = 1; QFile::exists(root.filePath(QStringLiteral("disk%1.img").arg(n))); ++n) {
            ASSERT_TRUE(disks.put(QStringLiteral("disk%1").arg(n)));
            parts << gathered.filePath(QStringLiteral("part%1").arg(n));
            ASSERT_TRUE(QFile::copy(disks.mount() + QStringLiteral("/set.zip"), parts.last()));
        }
        disks.take();
        ASSERT_GE(parts.size(), 2);
        const QString set = gathered.filePath(QStringLiteral("set.zip"));
        for (int n = 0; n < parts.size(); ++n)
            QFile::rename(parts[n], n + 1 < parts.size() ? ZipSplitSink::splitPieceName(set, n + 1) : set);
        EXPECT_TRUE(sevenZipReproducesTree(set));
    }
}

// A disk that fails as its part is written is told from a full one: a disk whose writes
// fail with input/output errors, with room to spare, is a failed disk; one that has less
// room than the drive said (the writes fail as it fills) is still full or without access.
TEST_F(ZipSplitTest, ADiskThatFailsAsItIsWrittenIsToldFromAFullOne)
{
    struct Case
    {
        const char *name;
        bool failing; // disk 2 fails its writes; else it is smaller than the drive says
        int warning;
    };
    const Case cases[] = {
        {"a disk fuller than the drive said", false, ZipResult::WarnArchiveNoRoom},
        {"a disk whose writes fail", true, ZipResult::WarnDiskFailed},
    };
    // More than a disk image holds.
    writeFile(tree(QStringLiteral("large.bin")), noise(qint64(3) << 20, 4));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        LoopDisks disks(root.path(), 110000);
        if (!disks.usable())
            GTEST_SKIP() << "disk images cannot be loop-mounted here (the tests must run as root)";
        ASSERT_TRUE(disks.put(QStringLiteral("disk1")));
        ZipEngine engine;
        engine.setSpanningMode(2);
        QList<int> asked;
        QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked << number;
            if (number == 2 && c.failing) {
                inserted = disks.putFailing();
                return;
            }
            inserted = disks.put(QStringLiteral("disk%1").arg(number));
            if (number == 2)
                disks.setAvailable(qint64(8) << 20);
        });
        const Warned warned(engine);
        EXPECT_EQ(zipTree(engine, disks.mount() + QStringLiteral("/set.zip")), ZipResult::CannotWriteArchive);
        EXPECT_EQ(asked, QList<int>{2});
        EXPECT_EQ(warned.warnings, QSet<int>{c.warning});
    }
}

// The files below `folder` that this process holds open.
QStringList openFilesBelow(const QString &folder)
{
    QStringList open;
    const QString below = QFileInfo(folder).canonicalFilePath() + u'/';
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        if (target.startsWith(below))
            open << target;
    }
    return open;
}

// While a disk of a set is asked for, no file on the disk in the drive is open, so that
// it leaves the drive before the next comes in: the last disk asked for first, then the
// others in turn.
TEST_F(ZipSplitTest, NoFileOnTheDiskIsOpenWhileAnotherIsAskedFor)
{
    QTemporaryDir root;
    LoopDisks disks(root.path(), 110000);
    if (!disks.usable())
        GTEST_SKIP() << "disk images cannot be loop-mounted here (the tests must run as root)";
    ASSERT_TRUE(disks.put(QStringLiteral("disk1")));
    const QString archive = disks.mount() + QStringLiteral("/set.zip");
    ZipEngine writer;
    writer.setSpanningMode(2);
    QObject::connect(&writer, &ZipEngine::InsertDisk,
                     [&](qint32 number, bool &inserted) { inserted = disks.put(QStringLiteral("disk%1").arg(number)); });
    ASSERT_EQ(zipTree(writer, archive), ZipResult::Success);

    ASSERT_TRUE(disks.put(QStringLiteral("disk1")));
    ZipEngine reader;
    reader.setArchivePath(archive);
    reader.setExtractFolder(path(QStringLiteral("restored")));
    QList<int> asked;
    QStringList held;
    QObject::connect(&reader, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        asked.append(number);
        held << openFilesBelow(disks.mount());
        inserted = disks.put(QStringLiteral("disk%1").arg(number == 0 ? 3 : number));
    });
    EXPECT_EQ(reader.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(asked, (QList<int>{0, 1, 2}));
    EXPECT_EQ(held, QStringList());
    disks.take();
    EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), path(QStringLiteral("restored")) + tree()}).exitCode, 0);
}

// Spanning on a disk that is never exchanged (a disc run packing into a temporary
// folder): each part is finished under its own name before the next disk is asked for.
// The parts read back side by side, and from one disc each.
TEST_F(ZipSplitTest, SpannedOnAFixedDiskNamesEveryPartAndReadsBack)
{
    onFixedDisk();

    const QString archive = path(QStringLiteral("out/data.zip"));
    ZipEngine engine;
    engine.setSpanningMode(1);
    engine.setSplitPieceSize(120000);
    QStringList finished;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        const QString part = ZipSplitSink::fixedPartName(archive, number - 1);
        if (QFileInfo(part).size() == 120000)
            finished.append(QFileInfo(part).fileName());
        inserted = true;
    });
    int questions = 0;
    QObject::connect(&engine, &ZipEngine::DiskNotEmpty, [&](int &) { ++questions; });
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
    EXPECT_EQ(finished, (QStringList{QStringLiteral("data.zip"), QStringLiteral("data.z02")}));
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/data.z03"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/data.z04"))));

    // Read back side by side, opened by the first part's name, without asking for disks.
    ZipEngine beside;
    beside.setArchivePath(archive);
    beside.setExtractFolder(path(QStringLiteral("beside")));
    int asked = 0;
    QObject::connect(&beside, &ZipEngine::InsertDisk, [&] { ++asked; });
    EXPECT_EQ(beside.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), path(QStringLiteral("beside")) + tree()}).exitCode, 0);

    // And from one disc per part, as a disc run writes them: the first disc in the drive.
    SwappedDisks discs(path(QStringLiteral("discs")), 0);
    const QStringList names{QStringLiteral("data.zip"), QStringLiteral("data.z02"), QStringLiteral("data.z03")};
    for (int disc = 1; disc <= 3; ++disc) {
        const QString folder = disc == 1 ? discs.mount() : path(QStringLiteral("discs/disk%1").arg(disc));
        QDir().mkpath(folder);
        QFile::rename(path(QStringLiteral("out/") + names[disc - 1]), folder + u'/' + names[disc - 1]);
    }
    ZipEngine fromDiscs;
    fromDiscs.setArchivePath(discs.mount() + QStringLiteral("/data.zip"));
    QList<int> discsAsked;
    QObject::connect(&fromDiscs, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
        discsAsked.append(number);
        discs.put(QStringLiteral("disk%1").arg(number == 0 ? 3 : number));
        inserted = true;
    });
    EXPECT_EQ(fromDiscs.StartTest(), ZipResult::Success);
    EXPECT_EQ(discsAsked, (QList<int>{0, 1, 2}));
}

// A file the run did not write under a part's name on a fixed disk (part 2 of a set kept
// there) is never written over: the request for that part names the file, which stays byte
// for byte; once the user has moved it away, the part takes the name.
TEST_F(ZipSplitTest, APartOnAFixedDiskNeverReplacesAFileItDidNotWrite)
{
    onFixedDisk();
    const QString archive = path(QStringLiteral("out/data.zip"));
    const QString taken = path(QStringLiteral("out/data.z02"));
    const QByteArray kept = "part 2 of the set kept here";
    writeFile(taken, kept);
    ZipEngine engine;
    engine.setSpanningMode(1);
    engine.setSplitPieceSize(120000);
    QStringList refusals;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32, bool &inserted) {
        if (!engine.DiskRefusal().isEmpty()) {
            refusals << engine.DiskRefusal();
            EXPECT_EQ(readFile(taken), kept);
            QFile::rename(taken, taken + QStringLiteral(".moved"));
        }
        inserted = true;
    });
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);
    EXPECT_EQ(refusals, QStringList{ZipSplitSink::partNameTakenText(taken)});
    EXPECT_EQ(readFile(taken + QStringLiteral(".moved")), kept);
    ZipEngine beside;
    beside.setArchivePath(archive);
    beside.setExtractFolder(path(QStringLiteral("beside")));
    EXPECT_EQ(beside.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), path(QStringLiteral("beside")) + tree()}).exitCode, 0);
}

// A split set whose last piece lies alone on a fixed disk: the missing pieces are asked
// for by their names (no disk is asked to be inserted) and looked for again at each OK;
// copied beside it, they are read. Read without them, the last piece's files are restored
// and each missing piece is named; Cancel stops at once, restoring nothing.
TEST_F(ZipSplitTest, MissingPiecesOnAFixedDiskAreAskedForByName)
{
    onFixedDisk();
    // A file whose entry lies wholly in the last piece.
    writeFile(tree(QStringLiteral("sub/deep/d.txt")), sampleText(2000, 5));
    const QString archive = path(QStringLiteral("out/split.zip"));
    {
        ZipEngine writer;
        writer.setSplitPieceSize(110000);
        ASSERT_EQ(zipTree(writer, archive), ZipResult::Success);
    }
    const QStringList earlier{QStringLiteral("split.z01"), QStringLiteral("split.z02")};
    ASSERT_EQ(pieces(archive).size(), 3);
    ZipEngine lister;
    lister.setArchivePath(archive);
    int listed = 0;
    const QStringList onLast = filesOnDisks(listedDisks(lister, listed), {3});
    ASSERT_EQ(listed, ZipResult::Success);
    ASSERT_FALSE(onLast.isEmpty());
    QDir().mkpath(path(QStringLiteral("aside")));
    for (const QString &piece : earlier)
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("out/") + piece), path(QStringLiteral("aside/") + piece)));

    struct Case
    {
        const char *name;
        // At each request: 1 copies the pieces back, then OK; 0 OK; -1 reads without
        // them; -2 Cancel.
        QList<int> answers;
        int result;
    };
    const Case cases[] = {
        {"OK without the pieces, then read without them", {0, -1}, ZipResult::CompletedWithErrors},
        {"Cancel", {-2}, ZipResult::DiskRefused},
        {"the pieces copied beside it, then OK", {1}, ZipResult::Success},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZipEngine reader;
        reader.setArchivePath(archive);
        const QString restored = path(QStringLiteral("restored ") + QString::fromLatin1(c.name));
        reader.setExtractFolder(restored);
        QList<int> answers = c.answers;
        QStringList asked;
        QObject::connect(&reader, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked << QStringLiteral("%1 %2").arg(number).arg(reader.MissingParts().join(u','));
            const int answer = answers.isEmpty() ? -2 : answers.takeFirst();
            for (const QString &piece : earlier) {
                if (answer == 1)
                    QFile::copy(path(QStringLiteral("aside/") + piece), path(QStringLiteral("out/") + piece));
            }
            if (answer == -1)
                reader.SkipDisk();
            inserted = answer >= 0;
        });
        QStringList named;
        QObject::connect(&reader, &ZipEngine::Warning, [&](const QString &name, int) { named << name; });
        EXPECT_EQ(reader.StartUnzip(), c.result) << named.join(u'|').toStdString();
        EXPECT_EQ(asked, QStringList(c.answers.size(), QStringLiteral("1 split.z01,split.z02")));
        if (c.result == ZipResult::DiskRefused) {
            EXPECT_FALSE(QFileInfo::exists(restored));
            continue;
        }
        EXPECT_EQ(restoredFiles(restored, named), c.result == ZipResult::Success ? treeFiles() : onLast);
        for (const QString &piece : earlier)
            EXPECT_EQ(named.contains(path(QStringLiteral("out/") + piece)), c.result != ZipResult::Success)
                << named.join(u'|').toStdString();
    }
}

// The self-extractor of the build tree.
QString sfxModule()
{
    return QStringLiteral(PENDREL_SFX_MODULE);
}

// A self-extracting archive: an executable that every zip tool reads without a word
// about extra bytes, and that, run, reproduces the tree and shows its texts.
TEST_F(ZipSplitTest, SelfExtractingArchiveRunsAndReadsEverywhere)
{
    writeFile(path(QStringLiteral("readme.txt")), "Read me first.\n");
    const QString archive = path(QStringLiteral("out/setup.exe"));
    ZipEngine engine;
    engine.setSelfExtractorModule(sfxModule());
    engine.setSelfExtractorString(1, QStringLiteral("Pendrel Self Extracting File "));
    engine.setSelfExtractorMessage(3, QStringLiteral("This program will extract\nsome files. "));
    engine.setSelfExtractorMessage(0, QStringLiteral("Files successfully extracted. "));
    engine.setSelfExtractorDefaultFolder(path(QStringLiteral("proposed")));
    engine.setSelfExtractorReadme(path(QStringLiteral("readme.txt")));
    ASSERT_EQ(zipTree(engine, archive), ZipResult::Success);

    EXPECT_TRUE(run(QStringLiteral("file"), {archive}).output.contains(QStringLiteral("executable")));
    const ZipTestTools::Run unzip = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_TRUE(unzip.output.contains(QStringLiteral("No errors detected"))) << unzip.output.toStdString();
    EXPECT_FALSE(unzip.output.contains(QStringLiteral("extra bytes"))) << unzip.output.toStdString();
    EXPECT_TRUE(sevenZipTests(archive));
    EXPECT_EQ(engine.StartTest(), ZipResult::Success);

    const ZipTestTools::Run extracted = run(archive, {QStringLiteral("--target"), path(QStringLiteral("chosen"))});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
    EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), path(QStringLiteral("chosen")) + tree()}).exitCode, 0);
    for (const char *text : {"Pendrel Self Extracting File", "This program will extract\nsome files.", "Files successfully extracted.",
                             "Read me first."})
        EXPECT_TRUE(extracted.output.contains(QString::fromUtf8(text))) << text;

    // Without a terminal to ask on, it takes the default folder.
    QProcess asking;
    QProcessEnvironment withoutDesktop = QProcessEnvironment::systemEnvironment();
    withoutDesktop.remove(QStringLiteral("DISPLAY"));
    withoutDesktop.remove(QStringLiteral("WAYLAND_DISPLAY"));
    asking.setProcessEnvironment(withoutDesktop);
    asking.start(archive, {});
    asking.write("\n");
    asking.closeWriteChannel();
    ASSERT_TRUE(asking.waitForFinished(60000));
    EXPECT_EQ(asking.exitCode(), 0);
    EXPECT_EQ(readFile(path(QStringLiteral("proposed")) + tree(QStringLiteral("a.txt"))), readFile(tree(QStringLiteral("a.txt"))));
}

// Pieces cannot carry the extractor: a split self-extracting set is written as an
// ordinary split set, with a warning. A module that cannot be read fails the zip.
TEST_F(ZipSplitTest, SelfExtractorLeftOutOfPiecesAndMissingModuleFails)
{
    ZipEngine engine;
    engine.setSelfExtractorModule(sfxModule());
    engine.setSplitPieceSize(70000);
    QList<int> warnings;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &, int warning) { warnings.append(warning); });
    const QString archive = path(QStringLiteral("out/split.exe"));
    EXPECT_EQ(zipTree(engine, archive), ZipResult::CompletedWithWarnings);
    EXPECT_EQ(warnings, QList<int>{ZipResult::WarnNoSelfExtractor});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/split.z01"))));
    // 7z looks for the other pieces beside a last piece named ".zip".
    QFile::copy(archive, path(QStringLiteral("out/split.zip")));
    EXPECT_TRUE(sevenZipTests(path(QStringLiteral("out/split.zip"))));

    ZipEngine missing;
    missing.setSelfExtractorModule(path(QStringLiteral("Bin/none.bin")));
    EXPECT_EQ(zipTree(missing, path(QStringLiteral("out/none.exe"))), ZipResult::SelfExtractorUnreadable);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/none.exe"))));
}

// An archive made elsewhere, in front of which the extractor is put by hand: names that
// leave the folder, and a path through a link, are refused; the rest is extracted.
// A stored entry of a hand-made archive.
std::pair<EntryRecord, QByteArray> storedEntry(const QByteArray &name, const QByteArray &data)
{
    EntryRecord record;
    record.name = name;
    record.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    record.size = record.compressedSize = quint64(data.size());
    return {record, data};
}

// An executable self-extractor of the build tree in front of entries made by hand
// (their records give everything but the offsets).
void writeSelfExtractor(const QString &program, const QVector<std::pair<EntryRecord, QByteArray>> &entries)
{
    const QByteArray stub = readFile(sfxModule()) + ZipSelfExtractor::block({});
    QByteArray zip;
    QByteArray directory;
    for (auto [record, data] : entries) {
        record.localHeaderOffset = quint64(stub.size() + zip.size());
        zip += localHeader(record, {}, false) + data;
        directory += centralHeader(record);
    }
    DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = quint64(entries.size());
    place.directoryOffset = quint64(stub.size() + zip.size());
    place.directorySize = quint64(directory.size());
    writeFile(program, stub + zip + directory + endRecords(place, {}, place.directoryOffset + place.directorySize));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
}

TEST_F(ZipSplitTest, ExtractorNeverWritesOutsideItsFolder)
{
    const QStringList names{QStringLiteral("../escaped.txt"), path(QStringLiteral("work/absolute.txt")), QStringLiteral("link/inside.txt"),
                            QStringLiteral("a/../../up.txt"), QStringLiteral("..\\back.txt"), QStringLiteral("fine/ok.txt")};
    QVector<std::pair<EntryRecord, QByteArray>> entries;
    for (const QString &name : names) {
        entries.append(storedEntry(name.toUtf8(), "data of " + name.toUtf8()));
        if (name.contains(u'\\'))
            entries.last().first.versionMadeBy = VersionDefault; // made on MS-DOS: a separator there
    }
    const QString program = path(QStringLiteral("hostile.exe"));
    writeSelfExtractor(program, entries);

    const QString target = path(QStringLiteral("work/target"));
    const QString outside = path(QStringLiteral("work/outside"));
    QDir().mkpath(target);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/link")));
    const ZipTestTools::Run extracted = run(program, {QStringLiteral("--target"), target});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("5 of 6"))) << extracted.output.toStdString();
    EXPECT_EQ(readFile(target + QStringLiteral("/fine/ok.txt")), QByteArray("data of fine/ok.txt"));
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("work/escaped.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("work/up.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("work/back.txt"))));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("fine"), QStringLiteral("link")}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("work/absolute.txt"))));
}

// Raw deflate data, as an entry keeps it.
QByteArray deflated(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Over files already in its folder the extractor writes only sound entries: a damaged
// one, or one whose data runs past its recorded size, leaves what is there as it was
// and leaves nothing of its own behind.
TEST_F(ZipSplitTest, ExtractorReplacesFilesOnlyWithSoundEntries)
{
    const QString target = path(QStringLiteral("target"));
    writeFile(target + QStringLiteral("/replaced.txt"), "original one");
    writeFile(target + QStringLiteral("/damaged.txt"), "original two");
    writeFile(target + QStringLiteral("/bomb.bin"), "original three");

    auto damaged = storedEntry("damaged.txt", "new data, wrong CRC");
    damaged.first.crc ^= 1;
    const QByteArray zeros(8 << 20, '\0');
    auto bomb = storedEntry("bomb.bin", zeros);
    bomb.second = deflated(zeros);
    bomb.first.method = MethodDeflated;
    bomb.first.compressedSize = quint64(bomb.second.size());
    bomb.first.size = 1000;
    const QString program = path(QStringLiteral("damaged.exe"));
    writeSelfExtractor(program, {storedEntry("replaced.txt", "new data"), damaged, bomb});

    const ZipTestTools::Run extracted = run(program, {QStringLiteral("--target"), target});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("2 of 3"))) << extracted.output.toStdString();
    EXPECT_EQ(readFile(target + QStringLiteral("/replaced.txt")), QByteArray("new data"));
    EXPECT_EQ(readFile(target + QStringLiteral("/damaged.txt")), QByteArray("original two"));
    EXPECT_EQ(readFile(target + QStringLiteral("/bomb.bin")), QByteArray("original three"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("bomb.bin"), QStringLiteral("damaged.txt"), QStringLiteral("replaced.txt")}));
}

// A set of two split pieces made by hand: the first holds one stored entry after the
// spanning signature, the last its directory and the end records that `shape` may
// falsify.
void craftSplitSet(const QString &archive, const std::function<void(DirectoryPlace &, EntryRecord &)> &shape)
{
    const QByteArray data = "crafted set";
    EntryRecord record;
    record.name = "a.txt";
    record.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    record.size = record.compressedSize = quint64(data.size());
    record.localHeaderOffset = 4;
    QByteArray first;
    Writer(first).u32(SpanningSignature);
    first += localHeader(record, {}, false) + data;
    DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = 1;
    place.directoryDisk = place.lastDisk = 1;
    shape(place, record);
    const QByteArray directory = centralHeader(record);
    place.directorySize = quint64(directory.size());
    shape(place, record);
    writeFile(ZipSplitSink::splitPieceName(archive, 1), first);
    writeFile(archive, directory + endRecords(place, {}, quint64(directory.size())));
}

// End records and directories of a set are outside input: offsets past the pieces, a
// disk count no set has, a directory or an entry on a disk that is not there. Each
// such set is refused at once, without asking for disks, reading past its pieces or
// allocating for disks that do not exist.
TEST_F(ZipSplitTest, CraftedSetsAreRefusedWithoutReadingPastThem)
{
    struct Case
    {
        const char *what;
        std::function<void(DirectoryPlace &, EntryRecord &)> shape;
        int result;
    };
    const QVector<Case> cases = {
        {"sound", [](DirectoryPlace &, EntryRecord &) {}, ZipResult::Success},
        // The directory ends where the end records start: a damaged offset is read past,
        // and named; the entry comes back, so the listing completes with warnings.
        {"directory past the pieces", [](DirectoryPlace &place, EntryRecord &) { place.directoryOffset = 300; }, ZipResult::CompletedWithWarnings},
        {"empty directory past the pieces", [](DirectoryPlace &place, EntryRecord &) {
             place.entries = place.entriesOnLastDisk = 0;
             place.directorySize = 0;
             place.directoryOffset = 300;
         }, ZipResult::ArchiveUnreadable},
        {"directory offset wrapping around", [](DirectoryPlace &place, EntryRecord &) { place.directoryOffset = ~quint64(0) - 8; }, ZipResult::CompletedWithWarnings},
        {"a billion disks", [](DirectoryPlace &place, EntryRecord &) { place.lastDisk = 1u << 30; }, ZipResult::ArchiveUnreadable},
        {"every disk number", [](DirectoryPlace &place, EntryRecord &) { place.lastDisk = ~quint32(0); }, ZipResult::ArchiveUnreadable},
        {"directory on a later disk", [](DirectoryPlace &place, EntryRecord &) { place.directoryDisk = 2; }, ZipResult::ArchiveUnreadable},
        {"entry on a disk past the set", [](DirectoryPlace &, EntryRecord &record) { record.diskStart = 7; }, ZipResult::ArchiveUnreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("crafted/set.zip"));
        QDir(path(QStringLiteral("crafted"))).removeRecursively();
        craftSplitSet(archive, c.shape);
        ZipEngine engine;
        engine.setArchivePath(archive);
        int asked = 0;
        QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32, bool &inserted) { inserted = ++asked < 3; });
        QStringList listed;
        QObject::connect(&engine, &ZipEngine::ListingFile, [&](const QString &name) { listed.append(name); });
        EXPECT_EQ(engine.ListArchive(), c.result);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(listed, c.result != ZipResult::ArchiveUnreadable ? QStringList{QStringLiteral("a.txt")} : QStringList{});
    }
}


// A set spanned on a disk found full asks for room with how many bytes of the set are still
// to come at most: never fewer than the archive comes to, whatever its compression,
// encryption, extra fields, names, links and comment (a run relies on it to remove the
// previous set only where the new one fits), and not far above what its sources hold.
TEST_F(ZipSplitTest, RoomIsAskedForWithTheMostTheSetStillComesTo)
{
    writeFile(tree(QString(100, QChar(0x00e9)) + QStringLiteral(".txt")), sampleText(10, 4));
    QFile::link(QStringLiteral("a.txt"), tree(QStringLiteral("link.txt")));
    qint64 sources = 0;
    for (const QString &file : treeFiles())
        sources += QFileInfo(tree(file)).size();
    struct Case
    {
        const char *name;
        std::function<void(ZipEngine &)> set;
    };
    const Case cases[] = {
        {"stored", [](ZipEngine &e) { e.setCompressionStrength(0); }},
        {"deflated", [](ZipEngine &e) { e.setCompressionStrength(9); }},
        {"AES", [](ZipEngine &e) { e.setPassword(QStringLiteral("secret")); }},
        {"traditional", [](ZipEngine &e) {
             e.setPassword(QStringLiteral("secret"));
             e.setEncryptionMethod(ZipSettings::EncryptionTraditional);
         }},
        {"extra fields and a comment", [](ZipEngine &e) {
             e.setExtraHeaderFlags(ZipSettings::ExtraExtendedTimeStamp | ZipSettings::ExtraFileTimes |
                                   ZipSettings::ExtraUnicode);
             e.setComment(QString(60000, u'c'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QStringLiteral("room-") + QString::fromLatin1(c.name));
        QDir().mkpath(folder);
        DriveInfo disk = mountedDrive(folder, QStringLiteral("/dev/sdb1"), DriveInfo::Fixed);
        disk.bytesAvailable = ZipSplitSink::DiskReserve;
        auto fake = std::make_unique<FakeDrives>(QList<DriveInfo>{disk});
        FakeDrives &drives = *fake;
        TestDriveInfo::install(std::move(fake));
        ZipEngine engine;
        engine.setSpanningMode(1);
        c.set(engine);
        QList<qint64> asked;
        QObject::connect(&engine, &ZipEngine::MakeRoom, [&](qint32 number, qint64 bytesLeft, bool &made) {
            EXPECT_EQ(number, 1);
            asked << bytesLeft;
            made = false;
        });
        // The disk emptied meanwhile: the set goes on it whole.
        QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32, bool &inserted) {
            drives.list[0].bytesAvailable = qint64(1) << 30;
            inserted = true;
        });
        ASSERT_EQ(zipTree(engine, folder + QStringLiteral("/out.zip")), ZipResult::Success);
        ASSERT_EQ(asked.size(), 1);
        const qint64 written = QFileInfo(folder + QStringLiteral("/out.zip")).size();
        EXPECT_GE(asked.first(), written);
        EXPECT_LE(asked.first(), sources + sources / 100 + (64 << 10)) << written;
    }
}

} // namespace
