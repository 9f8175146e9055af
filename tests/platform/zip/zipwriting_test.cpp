#include "platform/system/nativename.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/ziparchivewriter.h"
#include "platform/zip/zipoutput.h"
#include "platform/zip/zipsettings.h"
#include "platform/zip/zipcompressor.h"
#include "platform/zip/zipengine.h"
#include "tests/testmain/testenvironment.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

// An archive that goes out as if in pieces (its stored entries announce their sizes
// ahead), kept in memory; once `trigger` bytes are written, `change` is run once.
class PiecesInMemory : public ZipOutputSink
{
public:
    PiecesInMemory(quint64 trigger, std::function<void()> change)
        : m_trigger(trigger)
        , m_change(std::move(change))
    {
    }
    bool write(const char *data, qint64 size) override
    {
        m_bytes.append(data, size);
        if (m_change && quint64(m_bytes.size()) >= m_trigger)
            std::exchange(m_change, {})();
        return true;
    }
    quint64 position() const override { return quint64(m_bytes.size()); }
    bool inPieces() const override { return true; }
    bool commit() override { return true; }
    void discard() override {}
    const QByteArray &bytes() const { return m_bytes; }

private:
    quint64 m_trigger;
    std::function<void()> m_change;
    QByteArray m_bytes;
};

// The warnings the writer raises, by code, and the files it counts as left out or done.
class WarningsSeen : public ZipWriterObserver
{
public:
    void fileProgress(const ZipSourceFile &, quint64, quint64, bool completed) override { completedFiles += completed ? 1 : 0; }
    void fileWarning(const ZipSourceFile &, int warning, bool dropped) override
    {
        codes << warning;
        droppedFiles += dropped ? 1 : 0;
    }
    QList<int> codes;
    int droppedFiles = 0;
    int completedFiles = 0;
};

// Sources and archives of the writing side's faults.
class ZipWritingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Warnings raised by a zip, as "file name: code".
    static QStringList warnings(ZipEngine &engine, const std::function<int()> &work)
    {
        QStringList raised;
        const auto connection = QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) {
            raised << QStringLiteral("%1: %2").arg(QFileInfo(name).fileName()).arg(warning);
        });
        raised.prepend(QString::number(work()));
        QObject::disconnect(connection);
        return raised;
    }

    QTemporaryDir m_dir;
};

// Entries of an earlier archive (made by Info-ZIP or by Python, stored or deflated) that
// an update copies as they are: one whose data was damaged by a flipped byte is named
// in a warning and the run is not a success; the sound ones pass unnamed.
TEST_F(ZipWritingTest, DamagedEntryCopiedFromTheEarlierArchiveIsReported)
{
    writeFile(path(QStringLiteral("src/keep.txt")), sampleText(400, 1));
    writeFile(path(QStringLiteral("src/hurt.txt")), sampleText(400, 2));
    writeFile(path(QStringLiteral("src/raw.bin")), sampleText(30, 3));
    writeFile(path(QStringLiteral("new/added.txt")), "added\n");
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for name, method in (('keep.txt', zipfile.ZIP_DEFLATED), ('hurt.txt', zipfile.ZIP_DEFLATED),"
        " ('raw.bin', zipfile.ZIP_STORED)):\n"
        "        z.write(name, name, compress_type=method)\n");
    const QList<std::pair<const char *, QList<QStringList>>> makers = {
        {"zip",
         {{QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("old.zip"), QStringLiteral("keep.txt"), QStringLiteral("hurt.txt")},
          {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("old.zip"), QStringLiteral("raw.bin")}}},
        {"python", {{TestEnvironment::python(), QStringLiteral("-c"), script, QStringLiteral("old.zip")}}},
    };
    for (const auto &[maker, commands] : makers) {
        SCOPED_TRACE(maker);
        const QString archive = path(QStringLiteral("src/old.zip"));
        QFile::remove(archive);
        for (const QStringList &command : commands)
            ASSERT_EQ(run(command.first(), command.mid(1), path(QStringLiteral("src"))).exitCode, 0);
        ASSERT_TRUE(unzipTests(archive));

        // A byte flipped in the middle of hurt.txt's deflated data, one in raw.bin's stored data.
        QByteArray bytes = readFile(archive);
        for (const QByteArray &name : {QByteArray("hurt.txt"), QByteArray("raw.bin")}) {
            const qsizetype at = bytes.indexOf(name) + name.size() + 40; // well inside the data
            bytes[at] = char(bytes[at] ^ 0x5a);
        }
        writeFile(archive, bytes);
        ASSERT_FALSE(unzipTests(archive));

        const QString updated = path(QStringLiteral("updated.zip"));
        QFile::remove(updated);
        ASSERT_TRUE(QFile::copy(archive, updated));
        ZipEngine engine;
        engine.setStorePaths(false);
        engine.AddFileSpec(path(QStringLiteral("new/added.txt")));
        engine.setArchivePath(updated);
        const QStringList raised = warnings(engine, [&] { return engine.StartZip(); });
        EXPECT_EQ(raised, (QStringList{QString::number(ZipResult::CompletedWithErrors),
                                        QStringLiteral("hurt.txt: %1").arg(ZipResult::WarnCrcError),
                                        QStringLiteral("raw.bin: %1").arg(ZipResult::WarnCrcError)}));
        // Nothing the earlier archive held is lost: the entries are copied as they were.
        EXPECT_EQ(listEntries(updated), (QStringList{QStringLiteral("added.txt"), QStringLiteral("hurt.txt"),
                                                     QStringLiteral("keep.txt"), QStringLiteral("raw.bin")}));
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), updated, QStringLiteral("keep.txt")}).output,
                  QString::fromUtf8(sampleText(400, 1)));
    }
}

// An archive reached through a link inside the source folder (to the file or to its
// folder) is the archive being written: it is never zipped into itself. The links are
// kept as links, whether what they lead to exists yet or not.
TEST_F(ZipWritingTest, ArchiveReachedThroughALinkIsLeftOut)
{
    writeFile(path(QStringLiteral("src/doc.txt")), sampleText(20, 1));
    QDir().mkpath(path(QStringLiteral("backups")));
    const QString archive = path(QStringLiteral("backups/set.zip"));
    ASSERT_TRUE(QFile::link(archive, path(QStringLiteral("src/latest.zip"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("backups")), path(QStringLiteral("src/backups"))));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ZipEngine engine;
        engine.setStorePaths(false);
        engine.setRecurseSubfolders(true);
        engine.AddFileSpec(path(QStringLiteral("src")));
        engine.setArchivePath(archive);
        EXPECT_EQ(engine.StartZip(), ZipResult::Success);
        EXPECT_EQ(listEntries(archive), (QStringList{QStringLiteral("backups"), QStringLiteral("doc.txt"), QStringLiteral("latest.zip")}));
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("latest.zip")}).output, archive);
    }
}

// A folder that may be listed but not entered: none of what it holds can be looked at,
// but the listing still tells folders from files. Each file, link and folder is named
// as unreadable once (a folder as a folder), in the walk's order (files, then folders); a
// pipe is passed over as everywhere; without subfolders its folders are passed over too.
TEST_F(ZipWritingTest, AFolderThatCanOnlyBeListedNamesWhatItHolds)
{
    PENDREL_AS_ORDINARY_USER(); // every folder can be entered by root
    const QString listed = path(QStringLiteral("src/listed"));
    writeFile(listed + QStringLiteral("/b.txt"), "b\n");
    writeFile(listed + QStringLiteral("/z-folder/x.txt"), "x\n");
    QDir().mkpath(listed + QStringLiteral("/a-folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(listed + QStringLiteral("/pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("b.txt"), listed + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::setPermissions(listed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto warned = [](const char *name, int warning) { return QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(warning); };
    const auto unreadable = [&](const char *name) { return warned(name, ZipResult::WarnCannotRead); };
    for (const bool subfolders : {true, false}) {
        SCOPED_TRACE(subfolders);
        ZipEngine engine;
        engine.setRecurseSubfolders(subfolders);
        engine.AddFileSpec(listed);
        engine.setArchivePath(path(QStringLiteral("out%1.zip").arg(subfolders)));
        QStringList expected{QString::number(ZipResult::CompletedWithErrors), unreadable("b.txt"), unreadable("link")};
        if (subfolders)
            expected << warned("a-folder", ZipResult::WarnFolderUnreadable) << warned("z-folder", ZipResult::WarnFolderUnreadable);
        EXPECT_EQ(warnings(engine, [&] { return engine.StartZip(); }), expected);
    }
    QFile::setPermissions(listed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The names an archive stores, as Python reads them (names without the UTF-8 flag as
// CP437): each as its bytes in hexadecimal and the flag, sorted.
QStringList storedNames(const QString &archive)
{
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.filename):\n"
        "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
        "    print(raw.hex(), i.flag_bits & 0x800)\n");
    QStringList stored = run(TestEnvironment::python(), {QStringLiteral("-c"), script, archive}).output.split(u'\n', Qt::SkipEmptyParts);
    stored.sort();
    return stored;
}

// Files whose names are not UTF-8 (Latin-1 names from old systems, a stray byte) are
// stored under their bytes without the UTF-8 flag, as Info-ZIP stores them, and read
// back by Info-ZIP to the same bytes; a UTF-8 name beside them keeps its flag.
TEST_F(ZipWritingTest, NamesThatAreNotUtf8AreStoredAsTheirBytes)
{
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("src")));
    QDir().mkpath(path(QStringLiteral("src")));
    const QList<std::pair<QByteArray, QByteArray>> files = {
        {"caf\xe9.txt", "latin-1\n"}, {"\x80\xfe.bin", "stray bytes\n"}, {"r\xc3\xa9sum\xc3\xa9.txt", "utf-8\n"}};
    for (const auto &[name, content] : files) {
        const QByteArray native = folder + '/' + name;
        const int fd = ::open(native.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    const QString archive = path(QStringLiteral("names.zip"));
    ZipEngine engine;
    engine.setStorePaths(false);
    engine.AddFileSpec(path(QStringLiteral("src")));
    engine.setArchivePath(archive);
    EXPECT_EQ(warnings(engine, [&] { return engine.StartZip(); }), QStringList{QStringLiteral("0")});

    QStringList expected;
    for (const auto &[name, content] : files)
        expected << QStringLiteral("%1 %2").arg(QString::fromLatin1(name.toHex())).arg(name.startsWith('r') ? 2048 : 0);
    expected.sort();
    EXPECT_EQ(storedNames(archive), expected);
    EXPECT_TRUE(unzipTests(archive));
    EXPECT_TRUE(sevenZipTests(archive));

    // Our engine lists such names with replacement characters and restores their bytes,
    // from its own archive and from Info-ZIP's.
    const QString infoZip = path(QStringLiteral("infozip.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), infoZip, QStringLiteral(".")},
                  path(QStringLiteral("src")))
                  .exitCode,
              0);
    const QStringList shown{QStringLiteral("caf\uFFFD.txt"), QStringLiteral("r\u00e9sum\u00e9.txt"), QStringLiteral("\uFFFD\uFFFD.bin")};
    QStringList outs;
    for (const QString &made : {archive, infoZip}) {
        SCOPED_TRACE(made.toStdString());
        ZipEngine reader;
        QStringList listed;
        QObject::connect(&reader, &ZipEngine::ListingFile, [&](const QString &name, const QString &, qint64, qint64, short, int,
                                                               quint32, const QDateTime &) { listed << name; });
        reader.setArchivePath(made);
        EXPECT_EQ(reader.ListArchive(), ZipResult::Success);
        listed.sort();
        EXPECT_EQ(listed, shown);
        outs << path(QStringLiteral("ours-") + QFileInfo(made).baseName());
        reader.setExtractFolder(outs.last());
        EXPECT_EQ(reader.StartUnzip(), ZipResult::Success);
    }
    outs << path(QStringLiteral("infozip"));
    QDir().mkpath(outs.last());
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive}, outs.last()).exitCode, 0);
    for (const QString &out : std::as_const(outs)) {
        for (const auto &[name, content] : files) {
            QFile restored;
            EXPECT_TRUE(ZipFormat::openNative(restored, QFile::encodeName(out) + '/' + name))
                << out.toStdString() << " " << name.toHex().toStdString();
            EXPECT_EQ(restored.readAll(), content);
        }
    }
    // Names that do not decode are out of the temporary folder's reach.
    for (const auto &[name, content] : files) {
        ::unlink((folder + '/' + name).constData());
        for (const QString &out : std::as_const(outs))
            ::unlink((QFile::encodeName(out) + '/' + name).constData());
    }
}

// A folder whose name is not UTF-8 is walked by its bytes: it and what it holds are
// stored, and both Info-ZIP and our engine restore the tree byte for byte.
TEST_F(ZipWritingTest, FolderWhoseNameIsNotUtf8IsStoredWithItsContents)
{
    const QByteArray tree = QFile::encodeName(path(QStringLiteral("tree")));
    const QByteArray latin = tree + "/Donn\xe9" "es";
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(latin.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((latin + "/sub").constData(), 0755), 0);
    for (const QByteArray &file : {latin + "/r\xe9sum\xe9.txt", latin + "/sub/deep.txt", tree + "/plain.txt"}) {
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, file.constData(), size_t(file.size())), file.size());
        ::close(fd);
    }
    const QString archive = path(QStringLiteral("tree.zip"));
    ZipEngine engine;
    engine.AddFileSpec(path(QStringLiteral("tree")));
    engine.setArchivePath(archive);
    EXPECT_EQ(warnings(engine, [&] { return engine.StartZip(); }), QStringList{QStringLiteral("0")});
    EXPECT_EQ(listEntries(archive).size(), 6);
    EXPECT_TRUE(unzipTests(archive));
    EXPECT_TRUE(sevenZipTests(archive));

    const QString ours = path(QStringLiteral("ours"));
    engine.setExtractFolder(ours);
    EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
    const QString infoZip = path(QStringLiteral("infozip"));
    QDir().mkpath(infoZip);
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive}, infoZip).exitCode, 0);
    for (const QString &out : {ours, infoZip}) {
        const ZipTestTools::Run diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), path(QStringLiteral("tree")), out + path(QStringLiteral("tree"))});
        EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
    }
    // Names that do not decode are out of the temporary folder's reach.
    run(QStringLiteral("rm"), {QStringLiteral("-rf"), path(QStringLiteral("tree")), ours, infoZip});
}

// Sources named by a text that keeps their bytes (a name handed over on a command line):
// the folder, a file in it and a pattern in it are taken as the same sources under a
// UTF-8 name are, and stored under the bytes of their names.
TEST_F(ZipWritingTest, SourcesWhoseNamesAreNotUtf8AreTakenByTheirBytes)
{
    const QByteArray tree = QFile::encodeName(path(QStringLiteral("tree")));
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    const QByteArray plain = tree + "/Donnees";
    const QByteArray latin = tree + "/Donn\xe9" "es";
    for (const QByteArray &folder : {plain, latin}) {
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").constData(), 0755), 0);
        for (const QByteArray &file : {folder + "/a.txt", folder + "/b.bin", folder + "/sub/deep.txt"}) {
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    struct Case { QByteArray source; bool storePaths; };
    const Case cases[] = {{"", true}, {"", false}, {"/a.txt", true}, {"/a.txt", false}, {"/*.txt", true}, {"/*.txt", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString() + (c.storePaths ? " with paths" : ""));
        QStringList stored[2];
        for (int i = 0; i < 2; ++i) {
            const QString archive = path(QStringLiteral("sources%1.zip").arg(i));
            QFile::remove(archive);
            ZipEngine engine;
            engine.setStorePaths(c.storePaths);
            engine.AddFileSpec(NativeName::decode((i == 0 ? plain : latin) + c.source));
            engine.setArchivePath(archive);
            EXPECT_EQ(warnings(engine, [&] { return engine.StartZip(); }), QStringList{QStringLiteral("0")});
            stored[i] = storedNames(archive);
        }
        // The names under the folder's own name, its byte in the place of "e".
        stored[0].replaceInStrings(QString::fromLatin1(QByteArray("Donnees").toHex()),
                                   QString::fromLatin1(QByteArray("Donn\xe9" "es").toHex()));
        EXPECT_FALSE(stored[1].isEmpty());
        EXPECT_EQ(stored[1], stored[0]);
    }
    run(QStringLiteral("rm"), {QStringLiteral("-rf"), path(QStringLiteral("tree"))});
}

// A source is the name given, blanks at its ends and line breaks included: through the
// engine and through zipbench zip, "space " is taken beside its twin "space" (never the
// twin), " lead" and a name holding a line break likewise; the archive holds exactly those
// names, and the engine and zipbench extract restore the files under them byte for byte.
TEST_F(ZipWritingTest, SourcesWithBlanksAtTheirEndsOrLineBreaksAreTakenAsNamed)
{
    const QString tree = path(QStringLiteral("tree"));
    struct Case { QString folder; QByteArray content; };
    const Case cases[] = {
        {QStringLiteral("space "), "the folder with a blank at its end"},
        {QStringLiteral(" lead"), "the folder with a blank in front"},
        {QStringLiteral("new\nline"), "the folder with a line break"},
        {QStringLiteral("both \n"), "a line break and a blank at its end"},
    };
    for (const Case &c : cases)
        writeFile(tree + u'/' + c.folder + QStringLiteral("/file.txt"), c.content);
    // The twins a trimmed or cut name would reach.
    for (const QString &twin : {QStringLiteral("space"), QStringLiteral("lead"), QStringLiteral("new"),
                                QStringLiteral("line"), QStringLiteral("both")})
        writeFile(tree + u'/' + twin + QStringLiteral("/file.txt"), "a twin");
    const QString zipbench = TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench");
    for (const Case &c : cases) {
        const QString source = tree + u'/' + c.folder;
        for (const bool benched : {false, true}) {
            SCOPED_TRACE(c.folder.toUtf8().toHex().toStdString() + (benched ? " by zipbench" : " by the engine"));
            const QString archive = path(QStringLiteral("named.zip"));
            QFile::remove(archive);
            if (benched) {
                ASSERT_EQ(run(zipbench, {QStringLiteral("zip"), source, archive}).exitCode, 0);
            } else {
                ZipEngine engine;
                engine.setStorePaths(true);
                engine.AddFileSpec(source);
                engine.setArchivePath(archive);
                ASSERT_EQ(warnings(engine, [&] { return engine.StartZip(); }), QStringList{QStringLiteral("0")});
            }
            QStringList names;
            for (const QString &line : storedNames(archive))
                names << line.section(u' ', 0, 0);
            const QByteArray entry = source.mid(1).toUtf8();
            QStringList expected{QString::fromLatin1((entry + '/').toHex()),
                                 QString::fromLatin1((entry + "/file.txt").toHex())};
            expected.sort();
            EXPECT_EQ(names, expected);

            const QString out = path(QStringLiteral("out"));
            QDir(out).removeRecursively();
            if (benched) {
                EXPECT_EQ(run(zipbench, {QStringLiteral("extract"), archive, out}).exitCode, 0);
            } else {
                ZipEngine restore;
                restore.setArchivePath(archive);
                restore.setExtractFolder(out);
                EXPECT_EQ(restore.StartUnzip(), ZipResult::Success);
            }
            EXPECT_EQ(readFile(out + source + QStringLiteral("/file.txt")), c.content);
            EXPECT_EQ(QDir(out + tree).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{c.folder});
        }
    }
}

// A file large enough to be compressed in chunks, of random bytes between text: the
// random chunks are stored and the text deflated, and the chunks joined read back as
// the file, at the fastest and the strongest strength.
TEST_F(ZipWritingTest, LargeFileOfRandomAndTextChunksReadsBack)
{
    const QByteArray text = sampleText(160000, 5);
    const QByteArray random = noise(8 << 20, 6);
    const QByteArray content = text + random + text;
    ASSERT_TRUE(ZipParallelCompressor::isChunked(content.size()));
    const QString file = path(QStringLiteral("mixed.bin"));
    writeFile(file, content);
    for (const int level : {1, 9}) {
        SCOPED_TRACE(level);
        const QString archive = path(QStringLiteral("mixed%1.zip").arg(level));
        ZipEngine engine;
        engine.setStorePaths(false);
        engine.setCompressionStrength(level);
        engine.AddFileSpec(file);
        engine.setArchivePath(archive);
        ASSERT_EQ(engine.StartZip(), ZipResult::Success);
        EXPECT_TRUE(unzipTests(archive));
        ZipArchiveReader reader;
        ASSERT_EQ(reader.open(archive, QString(), ZipArchiveReader::HeaderCheckAll), ZipResult::Success);
        const quint64 compressed = reader.entry(0).compressedSize;
        EXPECT_GE(compressed, quint64(random.size()));
        EXPECT_LT(compressed, quint64(random.size() + text.size()));
        QByteArray read;
        EXPECT_EQ(reader.readEntry(0, [&](const char *data, qint64 size) {
            read.append(data, size);
            return true;
        }), 0);
        EXPECT_TRUE(read == content);
    }
}

// A large stored file of a set of pieces announces its size and CRC in its local header
// (read ahead, before its data). When the file shrinks or grows while its data are read,
// the entry keeps what it announced: the central directory and the data descriptor say
// the same as the local header, and the data fill the announced size. A file that grew
// is stored as found and its change reported; one that shrank is not the file its entry
// announced (the entry fails its CRC): it counts as left out, as a file replaced after
// the walk does, so that the run fails.
TEST_F(ZipWritingTest, StoredFileThatChangesWhileReadKeepsItsHeaderAndDirectoryInAgreement)
{
    // Larger than one compressing thread reads ahead, so that its end is read after the
    // change.
    constexpr qint64 Size = 40 << 20;
    struct Case
    {
        const char *name;
        qint64 sizeAfter;
        int warning;
        bool leftOut;
    };
    for (const Case &c : {Case{"shrinks", 36 << 20, ZipResult::WarnReplaced, true},
                          Case{"grows", 44 << 20, ZipResult::WarnFileChanged, false}}) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("table.db"));
        writeFile(file, QByteArray(Size, 't'));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        ZipSourceFile source;
        source.nativePath = QFile::encodeName(file);
        source.entryName = QStringLiteral("table.db");
        source.size = Size;
        source.modified = source.accessed = source.created = QDateTime::currentDateTime();
        source.mode = S_IFREG | 0644;
        source.device = quint64(st.st_dev);
        source.inode = quint64(st.st_ino);
        ZipCompressionTask task;
        task.nativePath = source.nativePath;
        task.size = Size;
        task.device = source.device;
        task.inode = source.inode;

        PiecesInMemory sink(1 << 20, [&] { EXPECT_EQ(::truncate(source.nativePath.constData(), c.sizeAfter), 0); });
        ZipSettings settings;
        WarningsSeen seen;
        ZipArchiveWriter writer(sink, settings, seen);
        const std::atomic_bool abort = false;
        ZipParallelCompressor compressor({task}, 0, 1, abort);
        bool dropped = true;
        ASSERT_TRUE(writer.writeFile(source, compressor, dropped));
        EXPECT_FALSE(dropped);
        ASSERT_TRUE(writer.finish({}));
        EXPECT_EQ(seen.codes, QList<int>{c.warning});
        EXPECT_EQ(seen.droppedFiles, c.leftOut ? 1 : 0);
        EXPECT_EQ(seen.completedFiles, c.leftOut ? 0 : 1);
        EXPECT_TRUE(ZipResult::isError(c.warning) == c.leftOut);

        const QString archive = path(QStringLiteral("%1.zip").arg(QLatin1String(c.name)));
        writeFile(archive, sink.bytes());
        // The local header's and the data descriptor's CRC and sizes against the central
        // directory's.
        const QString script = QStringLiteral(
            "import sys, zipfile, struct\n"
            "a = open(sys.argv[1], 'rb').read()\n"
            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
            "    _, _, flags, _, _, _, crc, cs, us, nl, el = struct.unpack_from('<IHHHHHIIIHH', a, i.header_offset)\n"
            "    d = i.header_offset + 30 + nl + el + i.compress_size\n"
            "    sig, dcrc, dcs, dus = struct.unpack_from('<IIII', a, d)\n"
            "    print(i.file_size, (crc, cs, us) == (i.CRC, i.compress_size, i.file_size),"
            " (sig, dcrc, dcs, dus) == (0x08074b50, i.CRC, i.compress_size, i.file_size))\n");
        EXPECT_EQ(run(TestEnvironment::python(), {QStringLiteral("-c"), script, archive}).output.trimmed(),
                  QStringLiteral("%1 True True").arg(Size));
    }
}

// Each system error an archive's write fails with is worded for what it is: a disk that fails
// (EIO) or went away (ENODEV, ENXIO, no medium), a full one (ENOSPC, a quota), a file at the
// largest size a file may have there (EFBIG, never "full"), one the file system refused
// (EINVAL, never "permission denied" nor "folder removed").
TEST(ZipWriteFailures, EachSystemErrorIsWordedForWhatItIs)
{
    const struct
    {
        int error;
        int warning;
        const char *said;
    } cases[] = {
        {EIO, ZipResult::WarnDiskFailed, "an input/output error"},
        {ENODEV, ZipResult::WarnDiskGone, "the disk went away"},
        {ENXIO, ZipResult::WarnDiskGone, "the disk went away"},
        {ENOMEDIUM, ZipResult::WarnDiskGone, "the disk went away"},
        {ENOSPC, ZipResult::WarnArchiveNoRoom, "the disk is full"},
        {EDQUOT, ZipResult::WarnArchiveNoRoom, "disk quota"},
        {EFBIG, ZipResult::WarnArchiveFileLimit, "the largest size a file may have there"},
        {EINVAL, ZipResult::WarnArchiveRefused, "the disk's file system refused the file"},
        {EACCES, ZipResult::WarnArchiveNoAccess, "permission denied"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.said);
        EXPECT_EQ(ZipResult::cannotWriteArchive(each.error), each.warning);
        EXPECT_TRUE(ZipResult::archiveNotWritten(each.warning));
        EXPECT_TRUE(ZipResult::isError(each.warning));
        const QString text = ZipEngine::CodeText(ZipResult::KindWarning, each.warning);
        EXPECT_TRUE(text.contains(QString::fromLatin1(each.said))) << text.toStdString();
        if (each.error == EFBIG || each.error == EINVAL || each.error == ENODEV)
            EXPECT_FALSE(text.contains(QStringLiteral("full")) || text.contains(QStringLiteral("permission"))) << text.toStdString();
    }
}

} // namespace
