#include "platform/zip/zipcompressor.h"
#include "platform/zip/zipcreateoperation.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "ziptesttools.h"

#include <QDir>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

const QDateTime Y2020(QDate(2020, 1, 10), QTime(12, 0));
const QDateTime Y2021(QDate(2021, 6, 1), QTime(12, 0));
const QDateTime Y2022(QDate(2022, 3, 1), QTime(12, 0));
const QDateTime Y2023(QDate(2023, 8, 1), QTime(12, 0));
const QDateTime Y2024(QDate(2024, 2, 1), QTime(12, 0));

// A small tree with files of several kinds, sizes and dates.
class ZipEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(tree("a.txt"), sampleText(200, 1), Y2020);
        writeFile(tree("b.log"), sampleText(50, 2), Y2021);
        writeFile(tree("empty.txt"), {}, Y2022);
        writeFile(tree(".hidden.txt"), "hidden\n", Y2023);
        writeFile(tree("sub/d.txt"), sampleText(20, 3), Y2022);
        QByteArray noise(5000, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + i / 13 * 104729) & 0xff);
        writeFile(tree("sub/e.bin"), noise, Y2023);
        writeFile(tree("sub/deep/f.txt"), sampleText(5, 4), Y2024);
        writeFile(tree("sub/deep/g.log"), sampleText(300, 5), Y2024);
        QDir(root()).mkpath(QStringLiteral("tree/emptydir"));
    }

    QString root() const { return m_dir.path(); }
    QString tree(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir.filePath(QStringLiteral("tree")) : m_dir.filePath(QStringLiteral("tree/") + name);
    }
    QString archive(const QString &name = QStringLiteral("out.zip")) const { return m_dir.filePath(name); }
    // Stored paths keep the full path without its leading "/".
    QString stored(const QString &relative) const { return root().mid(1) + u'/' + relative; }
    QStringList storedNames(const QStringList &relative) const
    {
        QStringList names;
        for (const QString &name : relative)
            names.append(stored(name));
        names.sort();
        return names;
    }
    // What Info-ZIP's zip selects from "tree" with the same rules, as our stored names.
    QStringList zipSelects(const QStringList &options) const
    {
        const QString reference = archive(QStringLiteral("reference.zip"));
        QFile::remove(reference);
        run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), reference} + options, root());
        return storedNames(listEntries(reference));
    }

    int zipTree(ZipEngine &engine, const QString &target)
    {
        engine.AddFileSpec(tree());
        engine.setArchivePath(target);
        return engine.StartZip();
    }

    QTemporaryDir m_dir;
};

TEST(ZipEngineSettings, ReadBackByNameAndNumber)
{
    ZipEngine engine;
    engine.setIncludeFileMasks(QStringLiteral("*.doc"));
    engine.setIncludeFileMasks(engine.IncludeFileMasks() + QStringLiteral("|*.xls"));
    EXPECT_EQ(engine.member(ZipEngine::IncludeFileMasksMember).toString(), QStringLiteral("*.doc|*.xls"));

    EXPECT_TRUE(engine.setMember(ZipEngine::CompressionStrengthMember, 9));
    EXPECT_EQ(engine.CompressionStrength(), 9);
    engine.setExtraHeaderFlags(0);
    for (const int bit : {1, 2, 4, 8})
        engine.setMember(ZipEngine::ExtraHeaderFlagsMember, engine.member(ZipEngine::ExtraHeaderFlagsMember).toInt() + bit);
    EXPECT_EQ(engine.ExtraHeaderFlags(), 15);

    const QDateTime from(QDate(1601, 1, 1), QTime(0, 0));
    EXPECT_TRUE(engine.setMember(ZipEngine::FromFileDateMember, from));
    EXPECT_EQ(engine.FromFileDate(), from);
    EXPECT_TRUE(engine.setMember(ZipEngine::SplitPieceSizeMember, 1457664));
    EXPECT_EQ(engine.member(ZipEngine::SplitPieceSizeMember).toLongLong(), 1457664);
    EXPECT_TRUE(engine.setMember(ZipEngine::SelfExtractorModuleMember, QStringLiteral("/opt/Bin/Xcdsfx32.bin")));
    EXPECT_EQ(engine.SelfExtractorModule(), QStringLiteral("/opt/Bin/Xcdsfx32.bin"));
    engine.setMember(ZipEngine::SelfExtractorMessageMember, QStringLiteral("Intro"), 3);
    engine.setMember(ZipEngine::SelfExtractorStringMember, QStringLiteral("Title"), 1);
    EXPECT_EQ(engine.SelfExtractorMessage(3), QStringLiteral("Intro"));
    EXPECT_EQ(engine.SelfExtractorMessage(0), QString());
    EXPECT_EQ(engine.member(ZipEngine::SelfExtractorStringMember, 1).toString(), QStringLiteral("Title"));

    EXPECT_FALSE(engine.setMember(999, 1));
    EXPECT_FALSE(engine.member(999).isValid());
    EXPECT_EQ(engine.member(ZipEngine::ActiveOperationMember).toInt(), ZipEngine::NoOperation);
    EXPECT_FALSE(ZipEngine::CodeText(0, 0).isEmpty());
    EXPECT_NE(ZipEngine::CodeText(2, ZipResult::SkipInArchive), ZipEngine::CodeText(2, ZipResult::SkipOlderDate));
}

// Every combination of recursion, stored paths and masks lists exactly what Info-ZIP's
// zip selects with the same rules, and passes both outside testers.
TEST_F(ZipEngineTest, SelectionMatchesInfoZip)
{
    struct Case
    {
        const char *include;
        const char *exclude;
        bool recurse;
        bool paths;
        QStringList zipOptions;
    };
    const QString t = QStringLiteral("tree");
    const QList<Case> cases = {
        {"", "", true, true, {QStringLiteral("-r"), t}},
        {"*.txt", "", true, true, {QStringLiteral("-r"), t, QStringLiteral("-i"), QStringLiteral("*.txt")}},
        {"", "*.log|*.bin", true, true, {QStringLiteral("-r"), t, QStringLiteral("-x"), QStringLiteral("*.log"), QStringLiteral("*.bin")}},
        {"*.txt|*.log", "*/deep/*", true, true,
         {QStringLiteral("-r"), t, QStringLiteral("-i"), QStringLiteral("*.txt"), QStringLiteral("*.log"), QStringLiteral("-x"),
          QStringLiteral("*/deep/*")}},
        {"", "", true, false, {QStringLiteral("-rj"), t}},
        {"*.LOG", "", true, false, {QStringLiteral("-rj"), t, QStringLiteral("-i"), QStringLiteral("*.log")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("include %1 exclude %2 paths %3").arg(c.include, c.exclude).arg(c.paths).toStdString());
        ZipEngine engine;
        engine.setIncludeFileMasks(QString::fromLatin1(c.include));
        engine.setExcludeFileMasks(QString::fromLatin1(c.exclude));
        engine.setRecurseSubfolders(c.recurse);
        engine.setStorePaths(c.paths);
        QFile::remove(archive());
        ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
        QStringList expected = zipSelects(c.zipOptions);
        if (!c.paths) {
            for (QString &name : expected)
                name = QFileInfo(name).fileName();
            expected.sort();
        }
        EXPECT_EQ(listEntries(archive()), expected);
        EXPECT_TRUE(unzipTests(archive()));
        EXPECT_TRUE(sevenZipTests(archive()));
    }
}

TEST_F(ZipEngineTest, WithoutRecursionTakesTheFolderItself)
{
    ZipEngine engine;
    engine.setRecurseSubfolders(false);
    ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
    EXPECT_EQ(listEntries(archive()), storedNames({QStringLiteral("tree/"), QStringLiteral("tree/.hidden.txt"),
                                                   QStringLiteral("tree/a.txt"), QStringLiteral("tree/b.log"),
                                                   QStringLiteral("tree/empty.txt")}));
    // A wildcard pattern takes the matching files of its folder (and below when recursing).
    ZipEngine wildcard;
    wildcard.AddFileSpec(tree(QStringLiteral("*.txt")));
    wildcard.setArchivePath(archive(QStringLiteral("w.zip")));
    ASSERT_EQ(wildcard.StartZip(), ZipResult::Success);
    EXPECT_EQ(listEntries(archive(QStringLiteral("w.zip"))),
              storedNames({QStringLiteral("tree/.hidden.txt"), QStringLiteral("tree/a.txt"), QStringLiteral("tree/empty.txt"),
                           QStringLiteral("tree/sub/d.txt"), QStringLiteral("tree/sub/deep/f.txt")}));
}

// Date, size and attribute filters select what find selects on the same tree.
TEST_F(ZipEngineTest, FiltersMatchFind)
{
    struct Case
    {
        QDateTime from;
        QDateTime to;
        qint64 minBytes;
        qint64 maxBytes;
        int mustHave;
        QStringList findOptions;
    };
    const QList<Case> cases = {
        {QDateTime(QDate(2021, 1, 1), QTime()), {}, 0, 0, 0, {QStringLiteral("-newermt"), QStringLiteral("2021-01-01")}},
        {QDateTime(QDate(2021, 1, 1), QTime()), QDateTime(QDate(2023, 1, 1), QTime()), 0, 0, 0,
         {QStringLiteral("-newermt"), QStringLiteral("2021-01-01"), QStringLiteral("!"), QStringLiteral("-newermt"),
          QStringLiteral("2023-01-01")}},
        {{}, {}, 100, 6000, 0, {QStringLiteral("-size"), QStringLiteral("+99c"), QStringLiteral("-size"), QStringLiteral("-6001c")}},
        {{}, {}, 0, 0, 2, {QStringLiteral("-name"), QStringLiteral(".*")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.findOptions.join(u' ').toStdString());
        ZipEngine engine;
        engine.setFromFileDate(c.from);
        engine.setToFileDate(c.to);
        engine.setMinFileBytes(c.minBytes);
        engine.setMaxFileBytes(c.maxBytes);
        engine.setMustHaveAttributes(c.mustHave);
        engine.setMustLackAttributes(16); // no folder entries, as find -type f
        QFile::remove(archive());
        ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
        const ZipTestTools::Run found = run(QStringLiteral("find"), QStringList{QStringLiteral("tree"), QStringLiteral("-type"), QStringLiteral("f")} + c.findOptions, root());
        EXPECT_EQ(listEntries(archive()), storedNames(found.output.split(u'\n', Qt::SkipEmptyParts)));
        EXPECT_TRUE(unzipTests(archive()));
    }
}

// Every level, with and without a comment and a password, gives archives that both
// outside testers and our own test accept; the comment is the archive's.
TEST_F(ZipEngineTest, LevelsCommentAndPasswordsPassOutsideTests)
{
    for (const int level : {0, 1, 6, 9}) {
        for (const int encryption : {-1, int(ZipSettings::EncryptionAes256), int(ZipSettings::EncryptionTraditional)}) {
            SCOPED_TRACE(QStringLiteral("level %1 encryption %2").arg(level).arg(encryption).toStdString());
            const QString password = encryption < 0 ? QString() : QStringLiteral("s3cret pässword");
            ZipEngine engine;
            engine.setCompressionStrength(level);
            engine.setComment(QStringLiteral("Backup of the tree"));
            engine.setPassword(password);
            engine.setEncryptionMethod(qMax(encryption, 0));
            QFile::remove(archive());
            ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
            EXPECT_TRUE(sevenZipTests(archive(), password));
            if (encryption != ZipSettings::EncryptionAes256) { // Info-ZIP's unzip has no AES
                EXPECT_TRUE(unzipTests(archive(), password));
            }
            EXPECT_EQ(listEntries(archive()), zipSelects({QStringLiteral("-r"), QStringLiteral("tree")}));
            EXPECT_TRUE(run(QStringLiteral("unzip"), {QStringLiteral("-z"), archive()}).output.contains(QStringLiteral("Backup of the tree")));
            engine.setArchivePath(archive());
            EXPECT_EQ(engine.StartTest(), ZipResult::Success);
            if (!password.isEmpty()) {
                engine.setPassword(QStringLiteral("wrong"));
                EXPECT_EQ(engine.StartTest(), ZipResult::CompletedWithErrors);
            }
        }
    }
}

// A file too large to be compressed in one piece is written as a stream; stored or
// deflated, under either cipher, the outside tools read it back with the password.
TEST_F(ZipEngineTest, StreamedLargeFileIsEncryptedForOutsideTools)
{
    const QString big = tree(QStringLiteral("big.log"));
    writeFile(big, sampleText(330000, 7));
    ASSERT_TRUE(ZipParallelCompressor::isChunked(QFileInfo(big).size()));
    const QString password = QStringLiteral("s3cret pässword");
    for (const int level : {0, 6}) {
        for (const int encryption : {int(ZipSettings::EncryptionAes256), int(ZipSettings::EncryptionTraditional)}) {
            SCOPED_TRACE(QStringLiteral("level %1 encryption %2").arg(level).arg(encryption).toStdString());
            ZipEngine engine;
            engine.setStorePaths(false);
            engine.setCompressionStrength(level);
            engine.setPassword(password);
            engine.setEncryptionMethod(encryption);
            engine.AddFileSpec(big);
            engine.setArchivePath(archive());
            QFile::remove(archive());
            ASSERT_EQ(engine.StartZip(), ZipResult::Success);
            EXPECT_TRUE(sevenZipTests(archive(), password));
            if (encryption == ZipSettings::EncryptionTraditional) {
                EXPECT_TRUE(unzipTests(archive(), password));
            }
            EXPECT_EQ(engine.StartTest(), ZipResult::Success);
        }
    }
}

// Content survives byte for byte, also for files cut into chunks and for names
// outside ASCII with every extra header.
TEST_F(ZipEngineTest, ContentRoundTripsWithExtraHeaders)
{
    // Just past the size compressed whole: text, then a run of one byte longer than a
    // chunk, so that one chunk holds nothing else.
    const qint64 runLength = ZipParallelCompressor::ChunkSize + (1 << 20);
    QByteArray large;
    for (int i = 0; large.size() + runLength <= ZipParallelCompressor::WholeLimit; ++i)
        large += sampleText(1000, i);
    large += QByteArray(runLength, 'x');
    ASSERT_TRUE(ZipParallelCompressor::isChunked(large.size()));
    writeFile(tree(QStringLiteral("sub/large.txt")), large, Y2021);
    writeFile(tree(QStringLiteral("sub/Grüße.txt")), "Grüße\n", Y2021);
    for (const QString &password : {QString(), QStringLiteral("pw")}) {
        for (const int level : {0, 6}) {
            SCOPED_TRACE(QStringLiteral("password '%1' level %2").arg(password).arg(level).toStdString());
            ZipEngine engine;
            engine.setCompressionStrength(level);
            engine.setPassword(password);
            engine.setExtraHeaderFlags(1 | 2 | 4 | 8);
            QFile::remove(archive());
            ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
            EXPECT_TRUE(sevenZipTests(archive(), password));
            EXPECT_TRUE(listEntries(archive()).contains(stored(QStringLiteral("tree/sub/Grüße.txt"))));
            const QString out = m_dir.filePath(QStringLiteral("x%1%2").arg(level).arg(password));
            run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + password,
                                       QStringLiteral("-o") + out, archive()});
            EXPECT_EQ(readFile(out + u'/' + stored(QStringLiteral("tree/sub/large.txt"))), large);
            EXPECT_EQ(readFile(out + u'/' + stored(QStringLiteral("tree/sub/e.bin"))), readFile(tree(QStringLiteral("sub/e.bin"))));
            EXPECT_EQ(QFileInfo(out + u'/' + stored(QStringLiteral("tree/b.log"))).lastModified(), Y2021);
            engine.setArchivePath(archive());
            EXPECT_EQ(engine.StartTest(), ZipResult::Success);
        }
    }
}

TEST_F(ZipEngineTest, HandlersExcludeRenameAndCommentWithEventsInOrder)
{
    ZipEngine engine;
    engine.setComment(QStringLiteral("from the settings"));
    QStringList events;
    QObject::connect(&engine, &ZipEngine::ZipPreprocessingFile64,
                     [&](QString &name, QString &comment, const QString &source, quint32, quint32, int, const QDateTime &,
                         const QDateTime &, const QDateTime &, bool &excluded, int) {
                         events << QStringLiteral("pre");
                         if (source.endsWith(QStringLiteral("b.log")))
                             excluded = true;
                         if (source.endsWith(QStringLiteral("a.txt"))) {
                             name = QStringLiteral("/renamed/../a-renamed.txt");
                             comment = QStringLiteral("entry note");
                         }
                     });
    QObject::connect(&engine, &ZipEngine::ZipComment, [&](QString &comment) {
        events << QStringLiteral("comment");
        EXPECT_EQ(comment, QStringLiteral("from the settings"));
        comment = QStringLiteral("from the handler");
    });
    QObject::connect(&engine, &ZipEngine::FileStatus64, [&] { events << QStringLiteral("file"); });
    int operationAtEnd = -1;
    qint32 total = 0, processed = 0, skipped = 0;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                     [&](qint32 t, qint32 p, qint32 s, quint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32, short,
                         int) {
                         events << QStringLiteral("done");
                         operationAtEnd = engine.ActiveOperation();
                         total = t;
                         processed = p;
                         skipped = s;
                     });
    engine.setMustLackAttributes(16);
    ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);

    const QStringList names = listEntries(archive());
    EXPECT_TRUE(names.contains(QStringLiteral("renamed/a-renamed.txt")));
    EXPECT_FALSE(names.contains(stored(QStringLiteral("tree/b.log"))));
    EXPECT_TRUE(run(QStringLiteral("unzip"), {QStringLiteral("-z"), archive()}).output.contains(QStringLiteral("from the handler")));
    EXPECT_TRUE(run(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive()}).output.contains(QStringLiteral("entry note")));
    EXPECT_EQ(operationAtEnd, ZipEngine::ZipOperation);
    EXPECT_EQ(engine.ActiveOperation(), ZipEngine::NoOperation);
    EXPECT_EQ(total, 8); // the files; the folders were left out by the engine's filter
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(processed, 7);
    // Every file is asked about before any is reported, the comment comes next, completion last.
    EXPECT_EQ(events.lastIndexOf(QStringLiteral("pre")) + 1, events.indexOf(QStringLiteral("comment")));
    EXPECT_LT(events.indexOf(QStringLiteral("comment")), events.indexOf(QStringLiteral("file")));
    EXPECT_EQ(events.last(), QStringLiteral("done"));
}

// A file that cannot be read is left out with a warning, never a plain success.
TEST_F(ZipEngineTest, UnreadableFileGivesWarningNotSuccess)
{
    ZipEngine engine;
    QObject::connect(&engine, &ZipEngine::ZipPreprocessingFile64,
                     [&](QString &, QString &, const QString &source, quint32, quint32, int, const QDateTime &,
                         const QDateTime &, const QDateTime &, bool &, int) {
                         if (source.endsWith(QStringLiteral("d.txt")))
                             QFile::remove(source); // gone before it is read
                     });
    QStringList warned;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int) { warned << name; });
    int completed = -1;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                     [&](qint32, qint32, qint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32, short,
                         int result) { completed = result; });
    EXPECT_EQ(zipTree(engine, archive()), ZipResult::CompletedWithErrors);
    EXPECT_EQ(completed, ZipResult::CompletedWithErrors);
    EXPECT_EQ(warned, QStringList{tree(QStringLiteral("sub/d.txt"))});
    EXPECT_FALSE(listEntries(archive()).contains(stored(QStringLiteral("tree/sub/d.txt"))));
    EXPECT_TRUE(unzipTests(archive()));

    ZipEngine missing;
    missing.AddFileSpec(tree(QStringLiteral("no-such-file")));
    missing.AddFileSpec(tree(QStringLiteral("a.txt")));
    missing.setArchivePath(archive(QStringLiteral("m.zip")));
    // A source named by its path that is gone was left out, as an unreadable file is.
    EXPECT_EQ(missing.StartZip(), ZipResult::CompletedWithErrors);

    ZipEngine nothing;
    nothing.AddFileSpec(tree(QStringLiteral("a.txt")));
    nothing.setIncludeFileMasks(QStringLiteral("*.doc"));
    nothing.setArchivePath(archive(QStringLiteral("n.zip")));
    EXPECT_EQ(nothing.StartZip(), ZipResult::NothingToDo);
    EXPECT_FALSE(QFile::exists(archive(QStringLiteral("n.zip"))));
}

QByteArray linkTarget(const QString &path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length < 0 ? QByteArray() : QByteArray(target, length);
}

// Links inside a source folder are stored as links, never followed: a link to a file,
// to a folder, to nothing, back to its own folder and to the root all become link
// entries holding their targets, which other tools and our extraction make as links
// again. A source named itself as a link is followed. A name whose bytes do not decode
// is stored as those bytes.
TEST_F(ZipEngineTest, LinksAreStoredAsLinks)
{
    writeFile(tree(QStringLiteral("links/real/x.txt")), "x\n");
    const QMap<QString, QByteArray> links = {
        {QStringLiteral("alias"), "real"},
        {QStringLiteral("tofile"), "real/x.txt"},
        {QStringLiteral("loop"), "."},
        {QStringLiteral("dangling"), "nowhere"},
        {QStringLiteral("root"), "/"},
    };
    for (auto it = links.begin(); it != links.end(); ++it)
        ASSERT_EQ(::symlink(it.value().constData(), QFile::encodeName(tree(QStringLiteral("links/") + it.key())).constData()), 0);
    const QByteArray badName = QFile::encodeName(tree(QStringLiteral("links/"))) + "bad\xff.txt";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    ZipEngine engine;
    QStringList warned;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int) { warned << QFileInfo(name).fileName(); });
    engine.AddFileSpec(tree(QStringLiteral("links")));
    engine.setArchivePath(archive());
    EXPECT_EQ(engine.StartZip(), ZipResult::Success);
    EXPECT_EQ(warned, QStringList());
    QStringList expected{QStringLiteral("tree/links/"), QStringLiteral("tree/links/bad\uFFFD.txt"), QStringLiteral("tree/links/real/"),
                         QStringLiteral("tree/links/real/x.txt")};
    for (const QString &link : links.keys())
        expected << QStringLiteral("tree/links/") + link;
    expected.sort();
    EXPECT_EQ(listEntries(archive()), storedNames(expected));
    EXPECT_TRUE(unzipTests(archive()));

    // zipinfo shows a link's mode starting with "l".
    const ZipTestTools::Run info = run(QStringLiteral("zipinfo"), {archive()});
    QStringList listedAsLinks;
    for (const QString &line : info.output.split(u'\n')) {
        if (line.startsWith(u'l'))
            listedAsLinks << line.section(u'/', -1);
    }
    listedAsLinks.sort();
    EXPECT_EQ(listedAsLinks, QStringList(links.keys()));

    // Made again as links by unzip and by our extraction; the listing gives a link the
    // size of its target.
    const QString byUnzip = archive(QStringLiteral("by-unzip"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive(), QStringLiteral("-d"), byUnzip}).exitCode, 0);
    ZipEngine reader;
    reader.setArchivePath(archive());
    reader.setExtractFolder(archive(QStringLiteral("by-engine")));
    EXPECT_EQ(reader.StartUnzip(), ZipResult::Success);
    QMap<QString, qint64> listedSizes;
    QObject::connect(&reader, &ZipEngine::ListingFile,
                     [&](const QString &name, const QString &, qint64 size) { listedSizes.insert(name, size); });
    reader.ListArchive();
    const QString linksEntry = stored(QStringLiteral("tree/links/"));
    for (auto it = links.begin(); it != links.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        for (const QString &folder : {byUnzip, archive(QStringLiteral("by-engine"))})
            EXPECT_EQ(linkTarget(folder + u'/' + linksEntry + it.key()), it.value()) << folder.toStdString();
        EXPECT_EQ(listedSizes.value(linksEntry + it.key()), it.value().size());
    }

    // A link named as the source itself is followed.
    ZipEngine ticked;
    ticked.AddFileSpec(tree(QStringLiteral("links/alias")));
    ticked.setArchivePath(archive(QStringLiteral("ticked.zip")));
    EXPECT_EQ(ticked.StartZip(), ZipResult::Success);
    EXPECT_EQ(listEntries(archive(QStringLiteral("ticked.zip"))),
              storedNames({QStringLiteral("tree/links/alias/"), QStringLiteral("tree/links/alias/x.txt")}));
    ::unlink(badName.constData()); // out of the temporary folder's reach
}

// The stored names under `folder` in the order a walk takes them: in each folder its
// files (a link to a file or to nothing among them) by name, then its folders (a link
// to a folder among them) by name, each folder followed by what it holds; links are
// not followed.
QStringList walkOrder(const QString &folder)
{
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                             QDir::Name | QDir::DirsLast);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.absoluteFilePath().mid(1);
        if (entry.isDir() && !entry.isSymLink())
            names << name + u'/' << walkOrder(entry.absoluteFilePath());
        else
            names << name;
    }
    return names;
}

// Folders are read on several threads, but the archive holds its entries in the walk's
// order, the same on every run.
TEST_F(ZipEngineTest, EntriesKeepTheWalkOrder)
{
    const QString base = tree(QStringLiteral("order"));
    for (int i = 0; i < 48; ++i) {
        const QString folder = base + QStringLiteral("/d%1/x%2").arg(i % 7).arg(i);
        writeFile(folder + QStringLiteral("/b.txt"), "b\n");
        writeFile(folder + QStringLiteral("/B.txt"), "B\n");
        writeFile(folder + QStringLiteral("/a%1.txt").arg(i), "a\n");
        QDir().mkpath(folder + QStringLiteral("/e/f"));
    }
    writeFile(base + QStringLiteral("/z.txt"), "z\n");
    writeFile(base + QStringLiteral("/D.txt"), "D\n");
    for (const auto &[name, target] : {std::pair{"c-folder", "d1"}, {"y-file", "z.txt"}, {"0-nowhere", "nowhere"}})
        ASSERT_EQ(::symlink(target, QFile::encodeName(base + u'/' + QLatin1String(name)).constData()), 0);
    const QStringList expected = QStringList{base.mid(1) + u'/'} + walkOrder(base);
    ASSERT_EQ(expected.size(), 1 + 5 + 7 + 48 * 6);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ZipEngine engine;
        engine.AddFileSpec(base);
        engine.setArchivePath(archive(QStringLiteral("order%1.zip").arg(run)));
        ASSERT_EQ(engine.StartZip(), ZipResult::Success);
        const ZipTestTools::Run listed = ZipTestTools::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive(QStringLiteral("order%1.zip").arg(run))});
        EXPECT_EQ(listed.output.split(u'\n', Qt::SkipEmptyParts), expected);
    }
}

// Aborting in the middle leaves the earlier archive byte for byte as it was, and no
// other file behind.
TEST_F(ZipEngineTest, AbortKeepsThePreviousArchive)
{
    for (int i = 0; i < 60; ++i)
        writeFile(tree(QStringLiteral("many/f%1.txt").arg(i)), sampleText(2000, i));
    // Progress reaches the handlers in batches some milliseconds apart: a large file that
    // does not compress, written last, keeps the zip going well after the first files are
    // reported, however busy the machine.
    writeFile(tree(QStringLiteral("many/zz-last.bin")), noise(32 << 20, 7));
    ZipEngine first;
    first.AddFileSpec(tree(QStringLiteral("a.txt")));
    first.setArchivePath(archive());
    ASSERT_EQ(first.StartZip(), ZipResult::Success);
    const QByteArray before = readFile(archive());

    for (const bool useTemp : {false, true}) {
        for (const bool duringPreprocessing : {false, true}) {
            SCOPED_TRACE(QStringLiteral("temp %1 early %2").arg(useTemp).arg(duringPreprocessing).toStdString());
            ZipEngine engine;
            engine.setUseTempFile(useTemp);
            const QString tempFolder = m_dir.filePath(QStringLiteral("temp"));
            QDir().mkpath(tempFolder);
            engine.setTempFileFolder(tempFolder);
            int files = 0;
            if (duringPreprocessing) {
                QObject::connect(&engine, &ZipEngine::ZipPreprocessingFile64, [&] {
                    if (++files == 10)
                        engine.setAbortRequested(true);
                });
            } else {
                QObject::connect(&engine, &ZipEngine::FileStatus64, [&] { engine.setAbortRequested(true); });
            }
            EXPECT_EQ(zipTree(engine, archive()), ZipResult::Aborted);
            EXPECT_TRUE(engine.AbortRequested());
            EXPECT_EQ(readFile(archive()), before);
            EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.zip")});
            EXPECT_TRUE(QDir(tempFolder).isEmpty());
        }
    }
    ZipEngine fresh;
    QObject::connect(&fresh, &ZipEngine::FileStatus64, [&] { fresh.setAbortRequested(true); });
    EXPECT_EQ(zipTree(fresh, archive(QStringLiteral("new.zip"))), ZipResult::Aborted);
    EXPECT_FALSE(QFile::exists(archive(QStringLiteral("new.zip"))));
}

// A zip cancelled while it runs: its progress never goes back below what
// was shown (the page, its caption and the window's title all read the last figures).
TEST_F(ZipEngineTest, ACancelLeavesTheProgressWhereItWas)
{
    // Progress reaches the handlers in batches: a large file that does not compress,
    // written last, keeps the zip going well after the first files are reported.
    for (int k = 0; k < 60; ++k)
        writeFile(tree(QStringLiteral("big/f%1.txt").arg(k)), sampleText(2000, k));
    writeFile(tree(QStringLiteral("big/zz-last.bin")), noise(32 << 20, 11));
    ZipEngine engine;
    engine.setRunSwitch(true);
    engine.AddFileSpec(tree(QStringLiteral("big")));
    engine.setArchivePath(archive());
    QList<quint32> processed;
    QList<short> percents;
    QObject::connect(&engine, &ZipEngine::GlobalStatus64,
                     [&](qint32, qint32, qint32, short, quint32, quint32, quint32 doneLow, quint32, quint32, quint32,
                         short bytesPercent) {
                         processed << doneLow;
                         percents << bytesPercent;
                     });
    // Cancelled once the first file is shown as done.
    QObject::connect(&engine, &ZipEngine::FileStatus64,
                     [&](const QString &, quint32, quint32, quint32, quint32, quint32, quint32, short, short,
                         bool completed) {
                         if (completed)
                             engine.setAbortRequested(true);
                     });
    ASSERT_EQ(engine.StartZip(), ZipResult::Aborted);
    ASSERT_FALSE(processed.isEmpty());
    EXPECT_TRUE(std::is_sorted(processed.cbegin(), processed.cend())) << processed.size() << " statuses";
    EXPECT_TRUE(std::is_sorted(percents.cbegin(), percents.cend()));
}

// A disk that fills up (here: a limit on the size of files this process writes) fails
// the zip, keeps the earlier archive as it was and leaves nothing else behind, whether
// the archive is written beside its place or in a temporary folder first.
TEST_F(ZipEngineTest, FullDiskFailsAndKeepsThePreviousArchive)
{
    ZipEngine first;
    first.AddFileSpec(tree(QStringLiteral("a.txt")));
    first.setArchivePath(archive());
    ASSERT_EQ(first.StartZip(), ZipResult::Success);
    const QByteArray before = readFile(archive());

    QByteArray noise(3 << 20, Qt::Uninitialized);
    quint32 state = 1;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    writeFile(tree(QStringLiteral("noise.bin")), noise);
    const QString tempFolder = m_dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(tempFolder);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The engine itself must keep the limit's signal from killing the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_DFL);
    rlimit limited = saved;
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (const bool useTemp : {false, true}) {
        SCOPED_TRACE(useTemp ? "temporary folder" : "beside the archive");
        ZipEngine engine;
        engine.setUseTempFile(useTemp);
        engine.setTempFileFolder(tempFolder);
        EXPECT_EQ(zipTree(engine, archive()), ZipResult::CannotWriteArchive);
        EXPECT_EQ(readFile(archive()), before);
        EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.zip")});
        EXPECT_TRUE(QDir(tempFolder).isEmpty());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

// Sources that overlap (a folder and a folder inside it) give each file once, and say
// so for each source that reached files another had taken; two patterns in one folder
// each find their files: the walk of the second is not short of what the first walked.
TEST_F(ZipEngineTest, OverlappingSourcesAndPatternsInOneFolderGiveEachEntryOnce)
{
    QStringList met;
    const auto entries = [&](const QStringList &specs) {
        ZipEngine engine;
        engine.setRecurseSubfolders(true);
        for (const QString &spec : specs)
            engine.AddFileSpec(tree(spec));
        QFile::remove(archive());
        engine.setArchivePath(archive());
        met.clear();
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) {
            met << QStringLiteral("%1: %2").arg(QDir(tree()).relativeFilePath(name)).arg(warning);
        });
        const int result = engine.StartZip();
        EXPECT_EQ(result, met.isEmpty() ? ZipResult::Success : ZipResult::CompletedWithWarnings) << specs.join(' ').toStdString();
        QStringList names = listEntries(archive());
        names.sort();
        return names;
    };
    const QStringList whole = entries({QString()});
    ASSERT_TRUE(whole.contains(stored("tree/sub/deep/g.log")));
    EXPECT_EQ(entries({QString(), QStringLiteral("sub"), QStringLiteral("*.log"), QStringLiteral("sub/deep")}), whole);
    EXPECT_EQ(met, (QStringList{QStringLiteral("sub: %1").arg(ZipResult::WarnSourcesMeet),
                                QStringLiteral("*.log: %1").arg(ZipResult::WarnSourcesMeet),
                                QStringLiteral("sub/deep: %1").arg(ZipResult::WarnSourcesMeet)}));

    QStringList both = entries({QStringLiteral("*.txt")}) + entries({QStringLiteral("*.log")});
    both.sort();
    ASSERT_TRUE(both.contains(stored("tree/sub/deep/f.txt")));
    ASSERT_TRUE(both.contains(stored("tree/sub/deep/g.log")));
    EXPECT_EQ(entries({QStringLiteral("*.txt"), QStringLiteral("*.log")}), both);
}

// A link inside a source folder that is itself a source, or lies above one, is followed
// for that source: the path is stored once, as what the link leads to (the user ticked
// it), never as a link with files below it; whatever the order of the sources, and said
// in a warning that names the link. Restore, unzip and 7-Zip give the files back.
TEST_F(ZipEngineTest, ALinkThatIsASourceIsStoredOnceAsWhatItLeadsTo)
{
    const QString disk = m_dir.filePath(QStringLiteral("disk"));
    writeFile(disk + QStringLiteral("/docs/report.txt"), "report\n");
    writeFile(disk + QStringLiteral("/docs/sub/b.txt"), "b\n");
    writeFile(disk + QStringLiteral("/single.txt"), "single\n");
    const QString home = tree(QStringLiteral("home"));
    writeFile(home + QStringLiteral("/a.txt"), "a\n");
    for (const auto &[name, target] : {std::pair{"Documents", "/docs"}, std::pair{"tofile", "/single.txt"}})
        ASSERT_EQ(::symlink(QFile::encodeName(disk + QLatin1String(target)).constData(),
                            QFile::encodeName(home + u'/' + QLatin1String(name)).constData()),
                  0);
    const QStringList homeAndDocuments{QStringLiteral("tree/home/"), QStringLiteral("tree/home/Documents/"),
                                       QStringLiteral("tree/home/Documents/report.txt"),
                                       QStringLiteral("tree/home/Documents/sub/"),
                                       QStringLiteral("tree/home/Documents/sub/b.txt"), QStringLiteral("tree/home/a.txt")};
    struct Case
    {
        QStringList sources; // below the tree
        QString link; // the link not stored
        QStringList entries; // besides those of the links not named
        QMap<QString, QByteArray> files; // restored, below tree/home
    };
    const QList<Case> cases{
        {{QStringLiteral("home"), QStringLiteral("home/Documents")}, QStringLiteral("home/Documents"), homeAndDocuments,
         {{"a.txt", "a\n"}, {"Documents/report.txt", "report\n"}, {"Documents/sub/b.txt", "b\n"}}},
        {{QStringLiteral("home/Documents"), QStringLiteral("home")}, QStringLiteral("home/Documents"), homeAndDocuments,
         {{"a.txt", "a\n"}, {"Documents/report.txt", "report\n"}, {"Documents/sub/b.txt", "b\n"}}},
        {{QStringLiteral("home"), QStringLiteral("home/Documents/sub")},
         QStringLiteral("home/Documents"),
         {QStringLiteral("tree/home/"), QStringLiteral("tree/home/Documents/sub/"), QStringLiteral("tree/home/Documents/sub/b.txt"),
          QStringLiteral("tree/home/a.txt")},
         {{"a.txt", "a\n"}, {"Documents/sub/b.txt", "b\n"}}},
        {{QStringLiteral("home"), QStringLiteral("home/tofile")}, QStringLiteral("home/tofile"),
         {QStringLiteral("tree/home/"), QStringLiteral("tree/home/a.txt"), QStringLiteral("tree/home/tofile")},
         {{"a.txt", "a\n"}, {"tofile", "single\n"}}},
    };
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case &c = cases[index];
        SCOPED_TRACE(c.sources.join(u' ').toStdString());
        ZipEngine engine;
        for (const QString &source : c.sources)
            engine.AddFileSpec(tree(source));
        const QString zipped = archive(QStringLiteral("met%1.zip").arg(index));
        engine.setArchivePath(zipped);
        QStringList warned;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) {
            warned << QStringLiteral("%1: %2").arg(QDir(tree()).relativeFilePath(name)).arg(warning);
        });
        EXPECT_EQ(engine.StartZip(), ZipResult::CompletedWithWarnings);
        EXPECT_TRUE(warned.contains(QStringLiteral("%1: %2").arg(c.link).arg(ZipResult::WarnLinkToSource)))
            << warned.join(u'\n').toStdString();
        // The other link, which no source lies through, stays a link.
        QStringList expected = storedNames(c.entries);
        const QString otherLink = c.link.endsWith(QStringLiteral("tofile")) ? QStringLiteral("tree/home/Documents")
                                                                             : QStringLiteral("tree/home/tofile");
        expected << stored(otherLink);
        expected.sort();
        EXPECT_EQ(listEntries(zipped), expected);
        EXPECT_TRUE(unzipTests(zipped));
        const QString restored = m_dir.filePath(QStringLiteral("met%1").arg(index));
        const QString byUnzip = restored + QStringLiteral("-unzip");
        ASSERT_EQ(extractOf(zipped, restored).result, ZipResult::Success);
        ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), zipped, QStringLiteral("-d"), byUnzip}).exitCode, 0);
        for (const QString &folder : {restored, byUnzip}) {
            for (auto file = c.files.begin(); file != c.files.end(); ++file)
                EXPECT_EQ(readFile(folder + u'/' + stored(QStringLiteral("tree/home/")) + file.key()), file.value())
                    << folder.toStdString() << ' ' << file.key().toStdString();
        }
    }
}

// Updating an existing archive keeps the entries it does not replace (copied as they
// are) and follows the skip rules.
TEST_F(ZipEngineTest, RefreshKeepsEntriesAndFollowsSkipRules)
{
    ZipEngine engine;
    engine.setStorePaths(false);
    engine.setPassword(QStringLiteral("pw")); // copied entries keep their encryption
    engine.AddFileSpec(tree(QStringLiteral("a.txt")));
    engine.AddFileSpec(tree(QStringLiteral("b.log")));
    engine.setArchivePath(archive());
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);

    writeFile(tree(QStringLiteral("a.txt")), "newer a\n", Y2024);
    writeFile(tree(QStringLiteral("b.log")), "older b\n", QDateTime(QDate(2019, 1, 1), QTime(8, 0)));
    struct Case
    {
        bool inArchive, notInArchive, olderDate;
        QByteArray expectA, expectB;
        bool expectD;
    };
    const QByteArray oldA = sampleText(200, 1), oldB = sampleText(50, 2);
    const QList<Case> cases = {
        {true, false, false, oldA, oldB, true}, // only new names
        {false, true, false, "newer a\n", "older b\n", false}, // only names already there
        {false, false, true, "newer a\n", oldB, true}, // not when older
    };
    const QString original = archive(QStringLiteral("original.zip"));
    QFile::copy(archive(), original);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.inArchive).arg(c.notInArchive).arg(c.olderDate).toStdString());
        QFile::remove(archive());
        QFile::copy(original, archive());
        engine.setSkipWhenInArchive(c.inArchive);
        engine.setSkipWhenNotInArchive(c.notInArchive);
        engine.setSkipWhenOlderDate(c.olderDate);
        QList<int> reasons;
        const auto connection = QObject::connect(&engine, &ZipEngine::SkippingFile64,
                                                 [&](const QString &, const QString &, quint32, quint32, int, int reason) { reasons << reason; });
        engine.AddFileSpec(tree(QStringLiteral("a.txt")));
        engine.AddFileSpec(tree(QStringLiteral("b.log")));
        engine.AddFileSpec(tree(QStringLiteral("sub/d.txt")));
        const int result = engine.StartZip();
        QObject::disconnect(connection);
        EXPECT_EQ(result, ZipResult::Success);
        EXPECT_FALSE(reasons.isEmpty());
        EXPECT_TRUE(sevenZipTests(archive(), QStringLiteral("pw")));
        for (const auto &[name, content] : {std::pair{QStringLiteral("a.txt"), c.expectA}, std::pair{QStringLiteral("b.log"), c.expectB}}) {
            QProcess extract;
            extract.start(QStringLiteral("7z"), {QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-ppw"), archive(), name});
            extract.waitForFinished();
            EXPECT_EQ(extract.readAllStandardOutput(), content) << name.toStdString();
        }
        EXPECT_EQ(listEntries(archive()).contains(QStringLiteral("d.txt")), c.expectD);
    }
}

// A file that is in the archive but cannot be read when the archive is updated keeps
// its earlier copy instead of dropping out of the backup.
TEST_F(ZipEngineTest, RefreshKeepsTheEarlierCopyOfAFileThatCannotBeRead)
{
    ZipEngine engine;
    engine.setStorePaths(false);
    engine.AddFileSpec(tree(QStringLiteral("a.txt")));
    engine.AddFileSpec(tree(QStringLiteral("b.log")));
    engine.setArchivePath(archive());
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);

    // a.txt changed (an unchanged one is carried over without being read).
    writeFile(tree(QStringLiteral("a.txt")), "newer a\n", Y2024);
    writeFile(tree(QStringLiteral("b.log")), "newer b\n", Y2024);
    QObject::connect(&engine, &ZipEngine::ZipPreprocessingFile64,
                     [&](QString &, QString &, const QString &source, quint32, quint32, int, const QDateTime &,
                         const QDateTime &, const QDateTime &, bool &, int) {
                         if (source.endsWith(QStringLiteral("a.txt")))
                             QFile::remove(source); // gone before it is read
                     });
    engine.AddFileSpec(tree(QStringLiteral("a.txt")));
    engine.AddFileSpec(tree(QStringLiteral("b.log")));
    EXPECT_EQ(engine.StartZip(), ZipResult::CompletedWithErrors);
    EXPECT_EQ(listEntries(archive()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.log")}));
    EXPECT_TRUE(unzipTests(archive()));
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive(), QStringLiteral("a.txt")}).output,
              QString::fromUtf8(sampleText(200, 1)));
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive(), QStringLiteral("b.log")}).output,
              QStringLiteral("newer b\n"));
}

TEST_F(ZipEngineTest, TestNamesTheDamagedEntry)
{
    ZipEngine engine;
    engine.setStorePaths(false);
    engine.AddFileSpec(tree(QStringLiteral("a.txt")));
    engine.AddFileSpec(tree(QStringLiteral("sub/d.txt")));
    engine.setArchivePath(archive());
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);
    QStringList tested;
    QObject::connect(&engine, &ZipEngine::TestingFile64, [&](const QString &name) { tested << name; });
    int operation = -1;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted64, [&] { operation = engine.ActiveOperation(); });
    EXPECT_EQ(engine.StartTest(), ZipResult::Success);
    EXPECT_EQ(tested, (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
    EXPECT_EQ(operation, ZipEngine::TestOperation);

    // Damage the middle of d.txt's data (the second entry).
    QByteArray bytes = readFile(archive());
    const qsizetype at = bytes.indexOf("d.txt") + 5 + 40;
    bytes[at] = char(bytes[at] ^ 0x55);
    writeFile(archive(), bytes);
    QStringList warned;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int) { warned << name; });
    EXPECT_EQ(engine.StartTest(), ZipResult::CompletedWithErrors);
    EXPECT_EQ(warned, QStringList{QStringLiteral("d.txt")});

    engine.setArchivePath(tree(QStringLiteral("a.txt")));
    EXPECT_EQ(engine.StartTest(), ZipResult::ArchiveUnreadable);
}

TEST_F(ZipEngineTest, PreviewCountsAndSizesWithoutWritingAnArchive)
{
    ZipEngine engine;
    engine.setMustLackAttributes(16);
    engine.setExcludeFileMasks(QStringLiteral("*.bin"));
    QStringList excluded, taken;
    QObject::connect(&engine, &ZipEngine::PreviewingFile64,
                     [&](const QString &name, const QString &, quint32, quint32, int, const QDateTime &, const QDateTime &,
                         const QDateTime &, bool isExcluded, int) { (isExcluded ? excluded : taken) << name; });
    qint32 total = -1;
    qint32 skipped = -1;
    quint64 output = 1;
    int operation = -1;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                     [&](qint32 t, qint32, qint32 s, quint32, quint32, quint32, quint32, quint32, quint32, quint32 outLow,
                         quint32 outHigh, short, int) {
                         total = t;
                         skipped = s;
                         output = (quint64(outHigh) << 32) | outLow;
                         operation = engine.ActiveOperation();
                     });
    engine.AddFileSpec(tree());
    engine.setArchivePath(archive());
    EXPECT_EQ(engine.StartPreview(false), ZipResult::Success);
    EXPECT_EQ(operation, ZipEngine::PreviewOperation);
    // Every file of the sources counts: the one the mask leaves out as skipped.
    EXPECT_EQ(total, 8);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(taken.size(), 7);
    EXPECT_TRUE(excluded.contains(stored(QStringLiteral("tree/sub/e.bin"))));
    EXPECT_EQ(output, 0u);
    EXPECT_FALSE(QFile::exists(archive()));

    // The sources serve one operation: the next preview is given them again.
    engine.AddFileSpec(tree());
    EXPECT_EQ(engine.StartPreview(true), ZipResult::Success);
    EXPECT_GT(output, 0u);
    EXPECT_LT(output, quint64(QFileInfo(tree(QStringLiteral("a.txt"))).size()));

    // A sizing engine: one full path as its include mask, no sources, no per-file events.
    ZipEngine sizing;
    sizing.setIncludeFileMasks(tree(QStringLiteral("a.txt")));
    sizing.setRunSwitch(false);
    int perFile = 0;
    QObject::connect(&sizing, &ZipEngine::PreviewingFile64, [&] { ++perFile; });
    quint32 sized = 0;
    QObject::connect(&sizing, &ZipEngine::ProcessCompleted,
                     [&](qint32, qint32, qint32, qint32, qint32, qint32, qint32 out, short, int) { sized = quint32(out); });
    EXPECT_EQ(sizing.StartPreview(true), ZipResult::Success);
    EXPECT_EQ(perFile, 0);
    EXPECT_GT(sized, 0u);
    EXPECT_LT(sized, quint32(QFileInfo(tree(QStringLiteral("a.txt"))).size()));
}

// Many small files: each is told once written (a run logs a line for each), while the progress of the whole comes a few times a second, not once a file
// (the window repainted for each kept a run far behind its engine), and ends at 100 %.
TEST_F(ZipEngineTest, EveryFileIsToldInOrderAndTheWholeAFewTimesASecond)
{
    const int files = 3000;
    for (int i = 0; i < files; ++i)
        writeFile(tree(QStringLiteral("many/f%1.txt").arg(i, 4, 10, QLatin1Char('0'))), "line\n", Y2020);
    ZipEngine engine;
    engine.setRunSwitch(true);
    QStringList told;
    QObject::connect(&engine, &ZipEngine::FileStatus64,
                     [&](const QString &name, quint32, quint32, quint32, quint32, quint32, quint32, short, short,
                         bool completed) {
                         if (completed && !name.endsWith(u'/'))
                             told << name;
                     });
    QList<short> percents;
    QObject::connect(&engine, &ZipEngine::GlobalStatus64,
                     [&](qint32, qint32, qint32, short, quint32, quint32, quint32, quint32, quint32, quint32,
                         short bytesPercent) { percents << bytesPercent; });
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
    const qint64 intervals = elapsed.elapsed() / ZipCreateOperation::StatusInterval.count();

    QStringList written = listEntries(archive());
    written.erase(std::remove_if(written.begin(), written.end(), [](const QString &name) { return name.endsWith(u'/'); }),
                  written.end());
    written.sort();
    QStringList toldOnce = told;
    toldOnce.sort();
    EXPECT_TRUE(toldOnce == written) << told.size() << " told, " << written.size() << " written";
    EXPECT_GT(told.size(), files);
    // One at the start of each interval, the whole once written and once copied into place.
    EXPECT_LE(percents.size(), intervals + 3);
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
}

TEST_F(ZipEngineTest, TemporaryFolderAndMissingDestination)
{
    const QString tempFolder = m_dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(tempFolder);
    ZipEngine engine;
    engine.setUseTempFile(true);
    engine.setTempFileFolder(tempFolder);
    QList<short> percents;
    QObject::connect(&engine, &ZipEngine::GlobalStatus64,
                     [&](qint32, qint32, qint32, short, quint32, quint32, quint32, quint32, quint32, quint32, short bytesPercent) {
                         percents << bytesPercent;
                     });
    ASSERT_EQ(zipTree(engine, archive()), ZipResult::Success);
    EXPECT_TRUE(unzipTests(archive()));
    EXPECT_TRUE(QDir(tempFolder).isEmpty());
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);

    EXPECT_EQ(zipTree(engine, m_dir.filePath(QStringLiteral("missing/out.zip"))), ZipResult::CannotWriteArchive);
    EXPECT_EQ(zipTree(engine, QString()), ZipResult::NoArchivePath);
}

// Each file a zip puts in place is told with its size and SHA-256 from its bytes as they
// were written, and those are the bytes on the disk, whichever way it was written: beside
// its place or copied from a temporary folder, behind a self-extractor, updated from the
// archive already there, in pieces, or as a set that ends in its first piece or part
// (whose mark is written over once that is known; such a set is not updated).
TEST_F(ZipEngineTest, EachFileWrittenIsToldByTheBytesOnTheDisk)
{
    writeFile(tree("sub/large.bin"), noise(300 << 10, 7), Y2024);
    struct Case
    {
        const char *name;
        std::function<void(ZipEngine &)> set;
        int files;
        bool updated = true;
    };
    const QString tempFolder = m_dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(tempFolder);
    const Case cases[] = {
        {"beside", [](ZipEngine &) {}, 1},
        {"temporary folder", [&](ZipEngine &e) { e.setUseTempFile(true); e.setTempFileFolder(tempFolder); }, 1},
        {"self-extractor", [](ZipEngine &e) { e.setSelfExtractorModule(QStringLiteral(PENDREL_SFX_MODULE)); }, 1},
        {"pieces", [](ZipEngine &e) { e.setCompressionStrength(0); e.setSplitPieceSize(128 << 10); }, 3},
        {"one piece", [](ZipEngine &e) { e.setSplitPieceSize(4 << 20); }, 1, false},
        {"one part", [](ZipEngine &e) { e.setSpanningMode(1); }, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool update : {false, true}) {
            if (update && !c.updated)
                continue;
            SCOPED_TRACE(update ? "updated" : "new");
            const QString folder = m_dir.filePath(QStringLiteral("out-%1").arg(c.name));
            if (!update)
                QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            if (update)
                writeFile(tree("added.txt"), sampleText(40, 9), Y2024);
            ZipEngine engine;
            c.set(engine);
            QMap<QString, QString> told;
            QObject::connect(&engine, &ZipEngine::FileWritten, [&](const QString &path, qint64 size, const QByteArray &digest) {
                told.insert(QFileInfo(path).fileName(), QString::number(size) + u':' + QString::fromLatin1(digest.toHex()));
            });
            ASSERT_EQ(zipTree(engine, folder + QStringLiteral("/out.zip")), ZipResult::Success);
            QMap<QString, QString> onDisk;
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                const QByteArray bytes = readFile(folder + u'/' + name);
                onDisk.insert(name, QString::number(bytes.size()) + u':' +
                                        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            }
            EXPECT_EQ(onDisk.size(), c.files);
            EXPECT_EQ(told, onDisk);
        }
        QFile::remove(tree("added.txt"));
    }
}

} // namespace
