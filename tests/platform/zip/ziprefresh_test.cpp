// A refresh of an archive carries over the entries of the files that did not change
// (their stored bytes copied, not compressed again) and compresses the others. What is
// carried over is told by a seam: a file given other bytes of the same size, its time
// put back, is one the refresh takes as unchanged, so the archive keeps its old bytes.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"
#include "platform/zip/zipsplitsink.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace ZipTestTools;

namespace {

// An even second: its MS-DOS time is exact.
const QDateTime RefreshBaseTime(QDate(2022, 3, 1), QTime(12, 0));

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

} // namespace
