// A refresh of an archive carries over the entries of the files that did not change
// (their stored bytes copied, not compressed again) and compresses the others. What is
// carried over is told by a seam: a file given other bytes of the same size, its time
// put back, is one the refresh takes as unchanged, so the archive keeps its old bytes.
// An archive that bears the seal its zip gave it is refreshed without being read back;
// any other has every entry carried over checked.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"
#include "platform/zip/zipsplitsink.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

// An even second: its MS-DOS time is exact.
const QDateTime RefreshBaseTime(QDate(2022, 3, 1), QTime(12, 0));

// The time of change of a file, to the nanosecond.
struct timespec refreshModified(const QString &path)
{
    struct stat state = {};
    ::stat(QFile::encodeName(path).constData(), &state);
    return state.st_mtim;
}

void setRefreshModified(const QString &path, const struct timespec &modified)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Where the record of the entry named `name` starts in the archive's bytes, its local
// header or (`central`) its central record; -1 when none does.
qsizetype recordOf(const QByteArray &archive, const QByteArray &name, bool central = false)
{
    const QByteArray signature = central ? QByteArray("PK\x01\x02") : QByteArray("PK\x03\x04");
    const int lengthAt = central ? 28 : 26;
    const int nameAt = central ? 46 : 30;
    for (qsizetype at = archive.indexOf(signature); at >= 0; at = archive.indexOf(signature, at + 1)) {
        const int nameLength = quint8(archive[at + lengthAt]) | quint8(archive[at + lengthAt + 1]) << 8;
        if (archive.mid(at + nameAt, nameLength) == name)
            return at;
    }
    return -1;
}

void flipBit(const QString &path, qsizetype at, quint8 bit)
{
    QByteArray bytes = readFile(path);
    bytes[at] = char(bytes[at] ^ bit);
    writeFile(path, bytes);
}

// The same in the file's own bytes, as a reader that has it open meanwhile sees it.
void flipBitInPlace(const QString &path, qsizetype at, quint8 bit)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    ASSERT_TRUE(file.seek(at));
    ASSERT_TRUE(file.putChar(char(byte ^ bit)));
}

class ZipRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString source(const QString &name) const { return m_dir.filePath(QStringLiteral("src/") + name); }
    QString archive() const { return m_dir.filePath(QStringLiteral("out/set.zip")); }

    // A file with its modification time to the millisecond.
    void put(const QString &name, const QByteArray &content, const QDateTime &modified = RefreshBaseTime)
    {
        writeFile(source(name), content);
        QFile file(source(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // Four large files (24 MiB of noise) and forty small ones; the archive's folder made.
    void putLargeAndSmall()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        for (int n = 0; n < 4; ++n)
            put(QStringLiteral("large%1.bin").arg(n), noise(6 << 20, quint32(n)));
        for (int n = 0; n < 40; ++n)
            put(QStringLiteral("small/%1.txt").arg(n), sampleText(20 + n, n));
    }

    // Zips the source folder into the archive (an update when it exists): the result,
    // and the files counted in all and as processed.
    struct Zipped
    {
        int result = -1;
        int filesTotal = -1;
        int filesProcessed = -1;
        QStringList warnings;
    };
    Zipped zip(ZipEngine &engine)
    {
        Zipped zipped;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) {
            zipped.warnings << QStringLiteral("%1: %2").arg(QFileInfo(name).fileName()).arg(warning);
        });
        QObject::connect(&engine, &ZipEngine::ProcessCompleted,
                         [&](qint32 total, qint32 processed, qint32, quint32, quint32, quint32, quint32, short, int) {
                             zipped.filesTotal = total;
                             zipped.filesProcessed = processed;
                         });
        engine.setStorePaths(false);
        engine.setRecurseSubfolders(true);
        engine.AddFileSpec(m_dir.filePath(QStringLiteral("src")));
        engine.setArchivePath(archive());
        zipped.result = engine.StartZip();
        QObject::disconnect(&engine, nullptr, nullptr, nullptr);
        return zipped;
    }
    // The same, given the seal the archive's zip told, if any, and keeping the seal the
    // archive written is told with (as a run's record keeps it).
    Zipped zipSealed(ZipEngine &engine)
    {
        engine.setExistingSeal(m_seal);
        QObject::connect(&engine, &ZipEngine::FileWritten,
                         [this](const QString &, qint64, const QByteArray &, const QString &seal) { m_seal = seal; });
        return zip(engine);
    }
    // `ZipEngine::StartTest` of the archive.
    Outcome tested() const { return operate(archive(), [](ZipEngine &engine) { return engine.StartTest(); }); }

    // The bytes of a source file's entry (named by the file's name alone) as 7-Zip
    // extracts them, read as UTF-8 (as `asText` gives them).
    QString entry(const QString &name, const QString &password = {}) const
    {
        return run(QStringLiteral("7z"), {QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-p") + password, archive(),
                                          QFileInfo(name).fileName()})
            .output;
    }
    static QString asText(const QByteArray &data) { return QString::fromUtf8(data); }
    // `unzip -v` of the archive (the method of each entry).
    QString verbose() const { return run(QStringLiteral("unzip"), {QStringLiteral("-v"), archive()}).output; }
    // The archive, joined from its pieces by Info-ZIP when it is a set, passes `unzip -t`.
    bool unzipTestsWhole() const
    {
        if (!QFileInfo::exists(m_dir.filePath(QStringLiteral("out/set.z01"))))
            return unzipTests(archive());
        const QString joinedArchive = m_dir.filePath(QStringLiteral("joined.zip"));
        QFile::remove(joinedArchive);
        return run(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"), archive(), QStringLiteral("--out"), joinedArchive})
                   .exitCode
            == 0
            && unzipTests(joinedArchive);
    }

    QTemporaryDir m_dir;
    QString m_seal;
};

// Each file's change against what the refresh keeps of it: the entry of a file of the
// same size and time is carried over (its old bytes stay, though the file's changed);
// a new time, a new size or a new mode makes it compressed again. In one archive and
// in a split set (pieces of 70,000 bytes, not a multiple of 32 KiB, which Info-ZIP's
// join needs), which both still pass 7-Zip's and Info-ZIP's tests.
TEST_F(ZipRefreshTest, UnchangedFilesAreCarriedOverAndChangedOnesCompressedAgain)
{
    struct Change
    {
        const char *name;
        QByteArray before, after;
        QDateTime afterTime;
        bool carried;
        QFile::Permissions permissions = {};
    };
    const QByteArray text = sampleText(300, 1);
    const QByteArray other = sampleText(300, 2).left(text.size());
    const QList<Change> changes = {
        {"kept.txt", text, text, RefreshBaseTime, true},
        {"kept.bin", noise(150000, 1), noise(150000, 1), RefreshBaseTime, true}, // stored, over pieces
        {"swapped.txt", text, other, RefreshBaseTime, true},
        // One second on: the MS-DOS time is the same, the stored time stamp is not.
        {"second.txt", text, other, RefreshBaseTime.addSecs(1), false},
        {"older.txt", text, other, RefreshBaseTime.addSecs(-3600), false},
        {"grown.txt", text, other + "more", RefreshBaseTime, false},
        {"mode.txt", text, other, RefreshBaseTime, false, QFile::ReadOwner},
        {"sub/deep.txt", text, other, RefreshBaseTime, true},
    };
    for (const qint64 pieceSize : {qint64(0), qint64(70000)}) {
        SCOPED_TRACE(pieceSize);
        QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("src"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        for (const Change &change : changes)
            put(QString::fromUtf8(change.name), change.before);
        {
            ZipEngine engine;
            engine.setSplitPieceSize(pieceSize);
            ASSERT_EQ(zip(engine).result, ZipResult::Success);
        }
        ASSERT_EQ(QFileInfo::exists(m_dir.filePath(QStringLiteral("out/set.z01"))), pieceSize > 0);
        for (const Change &change : changes) {
            put(QString::fromUtf8(change.name), change.after, change.afterTime);
            if (change.permissions)
                QFile::setPermissions(source(QString::fromUtf8(change.name)), change.permissions);
        }
        ZipEngine engine;
        engine.setSplitPieceSize(pieceSize);
        const Zipped refreshed = zip(engine);
        EXPECT_EQ(refreshed.result, ZipResult::Success) << refreshed.warnings.join(u' ').toStdString();
        EXPECT_EQ(refreshed.filesProcessed, changes.size());
        EXPECT_EQ(refreshed.filesTotal, changes.size());
        EXPECT_TRUE(sevenZipTests(archive()));
        EXPECT_TRUE(unzipTestsWhole());
        for (const Change &change : changes) {
            SCOPED_TRACE(change.name);
            EXPECT_EQ(entry(QString::fromUtf8(change.name)), asText(change.carried ? change.before : change.after));
        }
    }
}

// What a zip reports it put out is its archive as it lies on the disk: the bytes of every
// file of it (each piece of a split set), headers and directory included, and the ratio
// from them. Many small files make the headers count: their compressed data alone is far
// less. A refresh that writes the archive anew reports it anew; one that leaves it as it
// was reports it as it lies.
TEST_F(ZipRefreshTest, TheZipReportsTheBytesOfItsArchiveOnTheDisk)
{
    for (const qint64 pieceSize : {qint64(0), qint64(70000)}) {
        SCOPED_TRACE(pieceSize);
        QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("src"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        for (int file = 0; file < 400; ++file)
            put(QStringLiteral("small/file-%1.txt").arg(file), sampleText(12, file));
        // The bytes of the archive's files, and the bytes processed, put out and the ratio
        // the zip reported.
        const auto onDisk = [this] {
            qint64 bytes = 0;
            for (const QFileInfo &file : QDir(m_dir.filePath(QStringLiteral("out"))).entryInfoList(QDir::Files))
                bytes += file.size();
            return bytes;
        };
        struct Reported
        {
            qint64 processed = -1;
            qint64 output = -1;
            int ratio = -1;
        };
        const auto zipReporting = [this, pieceSize](Reported &reported) {
            ZipEngine engine;
            engine.setSplitPieceSize(pieceSize);
            QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                             [&](qint32, qint32, qint32, quint32, quint32, quint32 processedLow, quint32 processedHigh,
                                 quint32, quint32, quint32 outputLow, quint32 outputHigh, short ratio, int) {
                                 reported.processed = qint64(quint64(processedHigh) << 32 | processedLow);
                                 reported.output = qint64(quint64(outputHigh) << 32 | outputLow);
                                 reported.ratio = ratio;
                             });
            return zip(engine).result;
        };
        const struct
        {
            const char *name;
            std::function<void()> before;
        } runs[] = {
            {"written", [] {}},
            {"left as it was", [] {}},
            {"refreshed", [this] { put(QStringLiteral("small/file-7.txt"), sampleText(40, 7), RefreshBaseTime.addSecs(60)); }},
        };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.name);
            run.before();
            Reported reported;
            ASSERT_EQ(zipReporting(reported), ZipResult::Success);
            EXPECT_EQ(reported.output, onDisk());
            EXPECT_EQ(reported.ratio, ZipCounts::ratio(quint64(reported.processed), quint64(reported.output)));
        }
        EXPECT_EQ(QFileInfo::exists(m_dir.filePath(QStringLiteral("out/set.z01"))), pieceSize > 0);
    }
}

// The time is compared as finely as the entry keeps it: to the second where it keeps
// the extended time stamp (a change within the second is not seen, as in the stamp),
// to the millisecond where it keeps the NTFS times too.
TEST_F(ZipRefreshTest, TimesAreComparedAsFinelyAsTheEntryKeepsThem)
{
    struct Case
    {
        int extraHeaders;
        qint64 shiftMs;
        bool carried;
    };
    const QList<Case> cases = {
        {0, 0, true},
        {0, 300, true},
        {0, 1000, false},
        {ZipSettings::ExtraFileTimes, 0, true},
        {ZipSettings::ExtraFileTimes, 300, false},
    };
    const QByteArray before = sampleText(100, 3);
    const QByteArray after = sampleText(100, 4).left(before.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("headers %1, %2 ms later").arg(c.extraHeaders).arg(c.shiftMs).toStdString());
        QFile::remove(archive());
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        put(QStringLiteral("file.txt"), before);
        ZipEngine engine;
        engine.setExtraHeaderFlags(c.extraHeaders);
        ASSERT_EQ(zip(engine).result, ZipResult::Success);
        put(QStringLiteral("file.txt"), after, RefreshBaseTime.addMSecs(c.shiftMs));
        EXPECT_EQ(zip(engine).result, ZipResult::Success);
        EXPECT_EQ(entry(QStringLiteral("file.txt")), asText(c.carried ? before : after));
    }
}

// An entry is carried over only as this run would write it: encrypted entries are
// compressed again (whether an entry was encrypted with this run's password cannot be
// told without decrypting it), as are entries of a run that stores what was deflated.
// A new strength alone keeps what was compressed. Every entry ends encrypted as the
// run asks.
TEST_F(ZipRefreshTest, OnlyEntriesTheRunWouldWriteSoAreCarriedOver)
{
    struct Case
    {
        int levelBefore, levelAfter;
        const char *passwordBefore, *passwordAfter;
        bool carried;
    };
    const QList<Case> cases = {
        {6, 6, "", "", true},
        {6, 9, "", "", true},
        {0, 6, "", "", true},
        {6, 0, "", "", false},
        {6, 6, "pw", "pw", false},
        {6, 6, "", "pw", false},
        {6, 6, "pw", "", false},
    };
    const QByteArray before = sampleText(200, 5);
    const QByteArray after = sampleText(200, 6).left(before.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("level %1 -> %2, password '%3' -> '%4'")
                         .arg(c.levelBefore)
                         .arg(c.levelAfter)
                         .arg(QString::fromUtf8(c.passwordBefore), QString::fromUtf8(c.passwordAfter))
                         .toStdString());
        QFile::remove(archive());
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        put(QStringLiteral("file.txt"), before);
        put(QStringLiteral("fixed.txt"), before);
        {
            ZipEngine engine;
            engine.setCompressionStrength(c.levelBefore);
            engine.setPassword(QString::fromUtf8(c.passwordBefore));
            ASSERT_EQ(zip(engine).result, ZipResult::Success);
        }
        put(QStringLiteral("file.txt"), after);
        ZipEngine engine;
        engine.setCompressionStrength(c.levelAfter);
        engine.setPassword(QString::fromUtf8(c.passwordAfter));
        EXPECT_EQ(zip(engine).result, ZipResult::Success);
        const QString password = QString::fromUtf8(c.passwordAfter);
        EXPECT_TRUE(sevenZipTests(archive(), password));
        EXPECT_EQ(entry(QStringLiteral("file.txt"), password), asText(c.carried ? before : after));
        EXPECT_EQ(entry(QStringLiteral("fixed.txt"), password), asText(before));
        // Without the password nothing of an encrypted archive comes out.
        if (!password.isEmpty()) {
            EXPECT_NE(entry(QStringLiteral("fixed.txt")), asText(before));
        }
        if (c.levelAfter == 0) {
            EXPECT_FALSE(verbose().contains(QStringLiteral("Defl"))) << verbose().toStdString();
        }
    }
}

// An unchanged file whose stored entry is damaged (a byte of its data, or of its local
// header's CRC) is compressed again: the refreshed archive is sound and holds the file.
TEST_F(ZipRefreshTest, AnUnchangedFileWhoseEntryIsDamagedIsCompressedAgain)
{
    const QByteArray content = sampleText(400, 7);
    for (const qsizetype offsetInData : {qsizetype(40), qsizetype(-1)}) {
        SCOPED_TRACE(offsetInData);
        QFile::remove(archive());
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        put(QStringLiteral("hurt.txt"), content);
        put(QStringLiteral("sound.txt"), sampleText(50, 8));
        ZipEngine engine;
        ASSERT_EQ(zip(engine).result, ZipResult::Success);
        // Past the local header's name and extra fields, into the data; or back into the
        // header's CRC (14 bytes in, the name and extras after 30).
        QByteArray bytes = readFile(archive());
        const qsizetype name = bytes.indexOf("hurt.txt");
        ASSERT_GE(name, 30);
        const qsizetype at = offsetInData > 0 ? name + 8 + 9 + offsetInData : name - 30 + 14;
        bytes[at] = char(bytes[at] ^ 0x5a);
        writeFile(archive(), bytes);
        ASSERT_FALSE(unzipTests(archive()));

        const Zipped refreshed = zip(engine);
        EXPECT_EQ(refreshed.result, ZipResult::Success) << refreshed.warnings.join(u' ').toStdString();
        EXPECT_TRUE(unzipTests(archive()));
        EXPECT_TRUE(sevenZipTests(archive()));
        EXPECT_EQ(entry(QStringLiteral("hurt.txt")), asText(content));
    }
}

// A path that changed kind between two runs (a file became a folder, a folder a file, a
// link to another disk a real folder, a folder such a link): the refreshed archive holds
// what a new backup of the sources holds, and besides it the file deleted since, which
// a refresh keeps; Restore, unzip and 7-Zip give back exactly that.
TEST_F(ZipRefreshTest, APathThatChangedKindIsStoredAsANewBackupStoresIt)
{
    const QString elsewhere = m_dir.filePath(QStringLiteral("other-disk/photos"));
    writeFile(elsewhere + QStringLiteral("/far.jpg"), "on the other disk\n");
    const auto link = [&elsewhere](const QString &path) {
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
    };
    const auto folder = [](const QString &path) {
        writeFile(path + QStringLiteral("/inner.txt"), "inside the folder\n");
        writeFile(path + QStringLiteral("/sub/deeper.txt"), "deeper\n");
    };
    const auto file = [](const QString &path) { writeFile(path, "a file\n"); };
    const auto remove = [](const QString &path) {
        if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
    };
    struct Change
    {
        const char *what;
        std::function<void(const QString &)> before, after;
    };
    const QList<Change> changes{
        {"a file became a folder", file, folder},
        {"a folder became a file", folder, file},
        {"a link to another disk became a folder", link, folder},
        {"a folder became a link to another disk", folder, link},
    };
    for (qsizetype index = 0; index < changes.size(); ++index) {
        const Change &change = changes[index];
        SCOPED_TRACE(change.what);
        const QString root = m_dir.filePath(QStringLiteral("kind%1").arg(index));
        const QString src = root + QStringLiteral("/src");
        writeFile(src + QStringLiteral("/same.txt"), "unchanged\n");
        writeFile(src + QStringLiteral("/gone.txt"), "deleted after the first run\n");
        change.before(src + QStringLiteral("/x"));
        const auto backUp = [&src](const QString &archive) {
            ZipEngine engine;
            engine.setRecurseSubfolders(true);
            engine.AddFileSpec(src);
            engine.setArchivePath(archive);
            return engine.StartZip();
        };
        const QString refreshed = root + QStringLiteral("/refreshed.zip");
        ASSERT_EQ(backUp(refreshed), ZipResult::Success);
        QFile::remove(src + QStringLiteral("/gone.txt"));
        remove(src + QStringLiteral("/x"));
        change.after(src + QStringLiteral("/x"));
        EXPECT_EQ(backUp(refreshed), ZipResult::Success);
        const QString fresh = root + QStringLiteral("/fresh.zip");
        ASSERT_EQ(backUp(fresh), ZipResult::Success);

        const QString gone = src.mid(1) + QStringLiteral("/gone.txt");
        QStringList entries = listEntries(fresh);
        entries.append(gone);
        entries.sort();
        EXPECT_EQ(listEntries(refreshed), entries);
        EXPECT_TRUE(unzipTests(refreshed));
        const QString expectedFolder = root + QStringLiteral("/expected");
        ASSERT_EQ(extractOf(fresh, expectedFolder).result, ZipResult::Success);
        QMap<QString, QByteArray> expected = treeOf(expectedFolder);
        expected.insert(gone, "deleted after the first run\n");
        const QString byEngine = root + QStringLiteral("/by-engine");
        EXPECT_EQ(extractOf(refreshed, byEngine).result, ZipResult::Success);
        EXPECT_EQ(treeOf(byEngine), expected);
        const QString byUnzip = root + QStringLiteral("/by-unzip");
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), refreshed, QStringLiteral("-d"), byUnzip}).exitCode, 0);
        EXPECT_EQ(treeOf(byUnzip), expected);
        // 7-Zip makes no link that leads out of the folder it extracts to: links aside, the same.
        const QString by7z = root + QStringLiteral("/by-7z");
        run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + by7z, refreshed});
        QMap<QString, QByteArray> by7zTree = treeOf(by7z);
        QMap<QString, QByteArray> expectedOf7z = expected;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (it.value().startsWith("-> ")) {
                expectedOf7z.remove(it.key());
                by7zTree.remove(it.key());
            }
        }
        EXPECT_EQ(by7zTree, expectedOf7z);
    }
}

// An archive that bears the seal its zip gave it is known to be as it was written: a
// refresh that finds nothing to change reads far less than the archive (its directory)
// and writes nothing, the archive left as it was; one that finds changes copies the
// entries of the unchanged files without reading them back, and tells what it carried
// over, compressed anew and kept for files gone.
TEST_F(ZipRefreshTest, ASealedArchiveIsRefreshedWithoutBeingReadBack)
{
    putLargeAndSmall();
    ZipEngine engine;
    ASSERT_EQ(zipSealed(engine).result, ZipResult::Success);
    ASSERT_FALSE(m_seal.isEmpty());
    const QByteArray written = readFile(archive());
    const struct timespec writtenAt = refreshModified(archive());

    const qint64 before = TestEnvironment::bytesReadSoFar();
    const Zipped unchanged = zipSealed(engine);
    const qint64 read = TestEnvironment::bytesReadSoFar() - before;
    EXPECT_EQ(unchanged.result, ZipResult::Success) << unchanged.warnings.join(u' ').toStdString();
    EXPECT_EQ(unchanged.filesProcessed, 44);
    const ZipUpdateCounts left = engine.LastUpdate();
    EXPECT_TRUE(left.update);
    EXPECT_FALSE(left.written);
    EXPECT_EQ(left.carried, 44);
    EXPECT_EQ(left.compressed, 0);
    EXPECT_EQ(left.kept, 0);
    EXPECT_EQ(readFile(archive()), written);
    EXPECT_EQ(refreshModified(archive()).tv_nsec, writtenAt.tv_nsec);
    EXPECT_EQ(refreshModified(archive()).tv_sec, writtenAt.tv_sec);
    EXPECT_LT(read, written.size() / 10) << "read " << read << " of " << written.size() << " bytes";

    put(QStringLiteral("small/3.txt"), sampleText(90, 90), RefreshBaseTime.addSecs(60));
    put(QStringLiteral("small/new.txt"), sampleText(30, 91));
    QFile::remove(source(QStringLiteral("small/4.txt")));
    const QString sealBefore = m_seal;
    const Zipped changed = zipSealed(engine);
    EXPECT_EQ(changed.result, ZipResult::Success) << changed.warnings.join(u' ').toStdString();
    const ZipUpdateCounts update = engine.LastUpdate();
    EXPECT_TRUE(update.written);
    EXPECT_EQ(update.carried, 42);
    EXPECT_EQ(update.compressed, 2);
    EXPECT_EQ(update.kept, 1);
    EXPECT_NE(m_seal, sealBefore);
    EXPECT_TRUE(unzipTests(archive()));
    EXPECT_TRUE(sevenZipTests(archive()));
    EXPECT_EQ(entry(QStringLiteral("3.txt")), asText(sampleText(90, 90)));
    EXPECT_EQ(entry(QStringLiteral("4.txt")), asText(sampleText(24, 4)));
}

// A refresh of an archive that bears its seal reads each of its bytes once: the entries it
// copies, what lies between them (the entries of changed files), and its directory at the
// end, the check of the seal taken from the very bytes copied; never the archive again.
TEST_F(ZipRefreshTest, ARefreshReadsASealedArchiveOnce)
{
    putLargeAndSmall();
    ZipEngine engine;
    ASSERT_EQ(zipSealed(engine).result, ZipResult::Success);
    const qint64 size = QFileInfo(archive()).size();
    put(QStringLiteral("small/3.txt"), sampleText(90, 90), RefreshBaseTime.addSecs(60));
    QFile::remove(source(QStringLiteral("small/4.txt")));

    const qint64 before = TestEnvironment::bytesReadSoFar();
    const Zipped changed = zipSealed(engine);
    const qint64 read = TestEnvironment::bytesReadSoFar() - before;
    EXPECT_EQ(changed.result, ZipResult::Success) << changed.warnings.join(u' ').toStdString();
    EXPECT_TRUE(engine.LastUpdate().written);
    EXPECT_EQ(engine.LastUpdate().carried, 42);
    EXPECT_EQ(engine.LastUpdate().compressed, 1);
    EXPECT_EQ(engine.LastUpdate().kept, 1);
    EXPECT_LT(read, size + size / 10) << "read " << read << " bytes of an archive of " << size;
    EXPECT_TRUE(unzipTests(archive()));
    EXPECT_EQ(entry(QStringLiteral("3.txt")), asText(sampleText(90, 90)));
}

// An entry of a sealed archive damaged while the refresh copies the archive never reaches
// the archive put in place: what is copied is what the check reads. Damaged before its
// turn, the check fails, and the archive is written again with every entry checked (the
// file compressed anew); damaged after it was read (an entry that lies first in the
// archive, though its file is taken last), what was copied is what was read before. The
// damage is done once the refresh has told its first file written.
TEST_F(ZipRefreshTest, AnEntryDamagedWhileTheArchiveIsCopiedNeverReachesTheRefreshedOne)
{
    struct Case
    {
        const char *name;
        bool hurtFirstInArchive; // else last, its file taken last in both runs
    };
    for (const Case c : {Case{"lies first, copied first", true}, Case{"lies last, copied last", false}}) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("src"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        m_seal.clear();
        const QByteArray hurt = sampleText(2000, 5);
        put(QStringLiteral("hurt/hurt.txt"), hurt);
        put(QStringLiteral("rest/a.txt"), sampleText(30, 6));
        put(QStringLiteral("rest/big.bin"), noise(48 << 20, 7));
        ZipEngine engine;
        engine.setExistingSeal({});
        QObject::connect(&engine, &ZipEngine::FileWritten,
                         [this](const QString &, qint64, const QByteArray &, const QString &seal) { m_seal = seal; });
        // The first run takes the damaged file's folder first or last; the refresh last.
        const auto zipFolders = [&](const QStringList &folders) {
            engine.setStorePaths(false);
            engine.setRecurseSubfolders(true);
            for (const QString &folder : folders)
                engine.AddFileSpec(m_dir.filePath(QStringLiteral("src/") + folder));
            engine.setArchivePath(archive());
            return engine.StartZip();
        };
        ASSERT_EQ(zipFolders(c.hurtFirstInArchive ? QStringList{"hurt", "rest"} : QStringList{"rest", "hurt"}),
                  ZipResult::Success);
        ASSERT_FALSE(m_seal.isEmpty());
        const qsizetype header = recordOf(readFile(archive()), "hurt.txt");
        ASSERT_GE(header, 0);
        put(QStringLiteral("rest/added.txt"), sampleText(10, 8));

        bool damaged = false;
        QObject::connect(&engine, &ZipEngine::FileStatus,
                         [&](const QString &, qint64, qint64, qint64, short, short, bool completed) {
                             if (completed && !damaged) {
                                 damaged = true;
                                 flipBitInPlace(archive(), header + 30 + 8 + 9 + 1000, 0x10);
                             }
                         });
        engine.setExistingSeal(m_seal);
        const int result = zipFolders({"rest", "hurt"});
        QObject::disconnect(&engine, nullptr, nullptr, nullptr);
        EXPECT_TRUE(damaged);
        EXPECT_TRUE(result == ZipResult::Success || result == ZipResult::CompletedWithWarnings) << result;
        EXPECT_TRUE(engine.LastUpdate().written);
        EXPECT_TRUE(unzipTests(archive()));
        EXPECT_EQ(entry(QStringLiteral("hurt.txt")), asText(hurt));
    }
}

// An archive whose bytes changed since its zip told its seal has every entry carried over
// checked, as one without a seal: a flipped bit in an unchanged file's data is found and
// the file compressed anew. Whether its time of change moved with the bytes, or was put
// back and the change shows in its directory (it no longer bears its seal), or was put
// back over a change of data alone (it bears the seal, but its bytes read whole beside the
// copying do not: it is written again from the archive read as any other, and that is said).
TEST_F(ZipRefreshTest, AnArchiveChangedSinceItsSealHasItsEntriesChecked)
{
    struct Case
    {
        const char *name;
        bool timePutBack;
        bool directoryChanged;
        int result;
    };
    const Case cases[] = {
        {"time moved", false, false, ZipResult::Success},
        {"directory changed, time put back", true, true, ZipResult::Success},
        {"data changed, time put back", true, false, ZipResult::CompletedWithWarnings},
    };
    const QByteArray content = sampleText(400, 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("src"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        m_seal.clear();
        put(QStringLiteral("hurt.txt"), content);
        put(QStringLiteral("other.txt"), sampleText(50, 8));
        ZipEngine engine;
        ASSERT_EQ(zipSealed(engine).result, ZipResult::Success);
        const struct timespec writtenAt = refreshModified(archive());
        const QByteArray bytes = readFile(archive());
        const qsizetype header = recordOf(bytes, "hurt.txt");
        ASSERT_GE(header, 0);
        flipBit(archive(), header + 30 + 8 + 9 + 40, 0x10);
        if (c.directoryChanged) {
            // The low byte of the version that made another entry: nothing a refresh goes by.
            const qsizetype record = recordOf(bytes, "other.txt", true);
            ASSERT_GE(record, 0);
            flipBit(archive(), record + 4, 0x01);
        }
        setRefreshModified(archive(), c.timePutBack ? writtenAt : timespec{writtenAt.tv_sec + 2, writtenAt.tv_nsec});
        ASSERT_FALSE(unzipTests(archive()));
        put(QStringLiteral("added.txt"), sampleText(20, 9));

        const Zipped refreshed = zipSealed(engine);
        EXPECT_EQ(refreshed.result, c.result) << refreshed.warnings.join(u' ').toStdString();
        EXPECT_EQ(refreshed.warnings.contains(QStringLiteral("set.zip: %1").arg(ZipResult::WarnSealBroken)),
                  c.result != ZipResult::Success)
            << refreshed.warnings.join(u' ').toStdString();
        EXPECT_EQ(refreshed.filesProcessed, 3);
        EXPECT_TRUE(engine.LastUpdate().written);
        EXPECT_EQ(engine.LastUpdate().compressed, 2);
        EXPECT_EQ(engine.LastUpdate().carried, 1);
        EXPECT_TRUE(unzipTests(archive()));
        EXPECT_TRUE(sevenZipTests(archive()));
        EXPECT_EQ(entry(QStringLiteral("hurt.txt")), asText(content));
    }
}

// A local header that disagrees with its central record (a bit of its CRC, its
// compressed size or its method) is damage a test names, as a restore does, though the
// entry's data check by the record (the file is restored): tools that go by the header
// lose the file. A refresh that writes writes
// no such header again: the entry of a file gone is kept with a header made from its
// record, that of an unchanged file is compressed anew; with the archive sealed or not,
// its time put back or not.
TEST_F(ZipRefreshTest, ALocalHeaderThatDisagreesIsDamageThatARefreshDoesNotCopy)
{
    struct Field
    {
        const char *name;
        int offset;
        quint8 bit;
    };
    const Field fields[] = {{"CRC", 14, 0x04}, {"compressed size", 18, 0x02}, {"method", 8, 0x01}};
    const QByteArray kept = sampleText(300, 11);
    const QByteArray carried = sampleText(250, 12);
    for (const Field &field : fields) {
        for (const bool sealed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromUtf8(field.name), sealed ? u"sealed" : u"not sealed").toStdString());
            QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
            QDir(m_dir.filePath(QStringLiteral("src"))).removeRecursively();
            QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
            m_seal.clear();
            put(QStringLiteral("gone.txt"), kept);
            put(QStringLiteral("same.txt"), carried);
            put(QStringLiteral("sound.txt"), sampleText(40, 13));
            ZipEngine engine;
            ASSERT_EQ(zipSealed(engine).result, ZipResult::Success);
            const struct timespec writtenAt = refreshModified(archive());
            const QByteArray bytes = readFile(archive());
            for (const QByteArray &name : {QByteArray("gone.txt"), QByteArray("same.txt")}) {
                const qsizetype header = recordOf(bytes, name);
                ASSERT_GE(header, 0);
                flipBit(archive(), header + field.offset, field.bit);
            }
            // Sealed: the time put back, the archive still bears its seal (its directory is
            // as it was); the headers are checked as they are copied all the same, and its
            // bytes read whole beside the copying show the change (said, and read again).
            setRefreshModified(archive(), sealed ? writtenAt : timespec{writtenAt.tv_sec + 2, writtenAt.tv_nsec});

            const QString restoredTo = m_dir.filePath(QStringLiteral("restored"));
            QDir(restoredTo).removeRecursively();
            for (const Outcome &damaged : {tested(), extractOf(archive(), restoredTo)}) {
                EXPECT_EQ(damaged.result, ZipResult::CompletedWithWarnings);
                EXPECT_EQ(damaged.warnings, (QList<int>{ZipResult::WarnHeaderDisagrees, ZipResult::WarnHeaderDisagrees}));
                EXPECT_EQ(QFileInfo(damaged.warnedNames.value(0)).fileName(), QStringLiteral("gone.txt"));
                EXPECT_EQ(QFileInfo(damaged.warnedNames.value(1)).fileName(), QStringLiteral("same.txt"));
            }
            EXPECT_EQ(readFile(restoredTo + QStringLiteral("/gone.txt")), kept);

            // A file added: a refresh that finds nothing to change leaves the archive as it is.
            QFile::remove(source(QStringLiteral("gone.txt")));
            put(QStringLiteral("added.txt"), sampleText(10, 14));
            const Zipped refreshed = zipSealed(engine);
            EXPECT_EQ(refreshed.result, sealed ? ZipResult::CompletedWithWarnings : ZipResult::Success)
                << refreshed.warnings.join(u' ').toStdString();
            EXPECT_EQ(engine.LastUpdate().kept, 1);
            EXPECT_EQ(engine.LastUpdate().compressed, 2);
            EXPECT_EQ(tested().result, ZipResult::Success);
            EXPECT_TRUE(unzipTests(archive()));
            EXPECT_TRUE(sevenZipTests(archive()));
            EXPECT_EQ(entry(QStringLiteral("gone.txt")), asText(kept));
            EXPECT_EQ(entry(QStringLiteral("same.txt")), asText(carried));
        }
    }
}

} // namespace
