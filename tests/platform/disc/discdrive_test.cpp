#include "tests/platform/disc/discrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString &text, std::ostream *out)
{
    *out << text.toStdString();
}

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray checksum(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// One blank pseudo-drive (an empty file) offered as the only writer.
class DiscDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // For a look by hand with xorriso: the test's folder stays and is named.
        if (qEnvironmentVariableIsSet("PENDREL_KEEP_DISCS")) {
            m_dir.setAutoRemove(false);
            std::cerr << "disc folder: " << m_dir.path().toStdString() << '\n';
        }
        m_disc = m_dir.filePath(QStringLiteral("disc.iso"));
        writeFile(m_disc, QByteArray());
        DiscDevices::setPseudoDrives({m_disc});
        // A temporary folder of the test's own: the image cache's copies of tests running
        // in parallel never meet.
        m_savedTmp = qgetenv("TMPDIR");
        QDir().mkpath(path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
    }

    void TearDown() override
    {
        if (m_savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Selects the pseudo-drive on `engine`.
    void select(DiscEngine &engine)
    {
        for (int i = 0; i < engine.DeviceCount(); ++i) {
            if (engine.DeviceDriveLetter(i) == QFileInfo(m_disc).canonicalFilePath()) {
                ASSERT_TRUE(engine.SelectDevice(i));
            }
        }
    }

    QString toc() const { return discToc(m_disc); }
    QString extract() { return extractDisc(m_disc, path(QStringLiteral("out%1").arg(++m_extracts))); }

    QTemporaryDir m_dir;
    QString m_disc;
    QByteArray m_savedTmp;
    int m_extracts = 0;
};

TEST_F(DiscDriveTest, ListsThePseudoDriveByItsFile)
{
    DiscEngine engine;
    select(engine);
    EXPECT_GE(engine.DeviceCount(), 1);
    EXPECT_TRUE(engine.MediaReady());
    EXPECT_EQ(engine.DiscStatus(), 0);
    EXPECT_EQ(engine.SessionCount(), 0);
    EXPECT_EQ(engine.MaxWriteSpeed(), 0);
    EXPECT_TRUE(engine.SupportsCapability(7));
    EXPECT_EQ(engine.DiscType(), 255);
    EXPECT_GT(engine.FreeBlocks(), 0);
    EXPECT_FALSE(engine.CloseSessionOrDisc(false)); // no session is open
}

TEST_F(DiscDriveTest, WritesAnImageToABlankPseudoDrive)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    writeFile(path(QStringLiteral("src/sub/b.bin")), QByteArray(300000, 'b'));
    DiscEngine engine;
    select(engine);
    engine.setVolumeLabel(QStringLiteral("Backup Disc"));
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    EngineEvents events(engine);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
    // A pseudo-drive closes too quickly for the poll to see it; the stages come all the same,
    // and the track reports its fifo.
    EXPECT_EQ(events.names, (QStringList{"PreparingToWrite", "CreatingDirectories", "TrackWriteStart",
                                         "ReadBufferStatus", "ClosingTrack", "ClosingSession", "WritingComplete"}));
    for (int used : events.readBuffer)
        EXPECT_TRUE(used >= 0 && used <= 100) << used;
    const QString listing = toc();
    EXPECT_EQ(sessionLines(listing), 1) << qPrintable(listing);
    EXPECT_TRUE(listing.contains(QStringLiteral("Backup Disc"))) << qPrintable(listing);
    int exitCode = -1;
    EXPECT_EQ(runTool(QStringLiteral("diff"), {QStringLiteral("-r"), path(QStringLiteral("src")), extract()}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(engine.DiscStatus(), 1);
    EXPECT_EQ(engine.SessionCount(), 1);

    // The disc read back as a file system, without mounting it.
    EXPECT_EQ(engine.DiscVolumeId(), QStringLiteral("Backup Disc"));
    QStringList root;
    ASSERT_TRUE(engine.ListDiscRoot(&root));
    root.sort();
    EXPECT_EQ(root, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}));
    // Every file, in every folder, by its image path; no folder.
    QStringList files;
    ASSERT_TRUE(engine.ListDiscFiles(&files));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("/a.txt"), QStringLiteral("/sub/b.bin")}));
    std::unique_ptr<QIODevice> file = engine.OpenDiscFile(QStringLiteral("\\sub\\b.bin"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readAll(), QByteArray(300000, 'b'));
    EXPECT_FALSE(engine.OpenDiscFile(QStringLiteral("/missing.txt")));
    EXPECT_FALSE(engine.OpenDiscFile(QStringLiteral("/sub")));
}

// A first session, then import, add and write: the second session holds both trees.
// Files and folders added before the import or after it meet the medium's files: the
// handler is asked about each; false keeps the medium's bytes, true takes the new item.
TEST_F(DiscDriveTest, ImportedSessionGrowsByASecondSession)
{
    enum class Order { AddThenImport, ImportThenAddFolder, ImportThenAddEach };
    for (const Order order : {Order::AddThenImport, Order::ImportThenAddFolder, Order::ImportThenAddEach}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << int(order) << " replace " << replace);
            SetUp();
            writeFile(path(QStringLiteral("one/old.txt")), "old\n");
            writeFile(path(QStringLiteral("one/same.txt")), "first bytes\n");
            writeFile(path(QStringLiteral("one/notes")), "a file\n");
            writeFile(path(QStringLiteral("two/new.txt")), "new\n");
            writeFile(path(QStringLiteral("two/same.txt")), "second bytes\n");
            writeFile(path(QStringLiteral("two/notes/inner.txt")), "a folder\n");
            DiscEngine first;
            select(first);
            ASSERT_TRUE(first.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("one/*.*"))));
            ASSERT_EQ(runToEnd(first, [&] { return first.StartWrite(); }), QStringLiteral("complete"));

            DiscEngine engine;
            select(engine);
            QStringList asked;
            QObject::connect(&engine, &DiscEngine::ReplaceImportedISOFile,
                             [&](const QString &destPath, const QString &newSource, const QString &name,
                                 bool &answer) {
                                 asked << destPath;
                                 EXPECT_EQ(u'/' + name, destPath);
                                 if (name == QStringLiteral("same.txt")) {
                                     EXPECT_EQ(newSource, path(QStringLiteral("two/same.txt")));
                                 }
                                 answer = replace;
                             });
            const auto add = [&] {
                if (order == Order::ImportThenAddEach) {
                    EXPECT_TRUE(engine.AddFile(QStringLiteral("\\new.txt"), path(QStringLiteral("two/new.txt"))));
                    EXPECT_EQ(engine.AddFile(QStringLiteral("\\same.txt"), path(QStringLiteral("two/same.txt"))),
                              replace);
                    EXPECT_EQ(engine.AddDirectory(QStringLiteral("\\notes"), path(QStringLiteral("two/notes/*"))),
                              replace);
                } else {
                    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("two/*.*"))));
                }
            };
            if (order == Order::AddThenImport)
                add();
            EXPECT_TRUE(engine.ImportPreviousSession());
            if (order != Order::AddThenImport)
                add();
            asked.sort();
            EXPECT_EQ(asked, (QStringList{QStringLiteral("/notes"), QStringLiteral("/same.txt")}));
            // A path taken by an item added by hand is not the medium's: nothing is asked.
            asked.clear();
            EXPECT_FALSE(engine.AddFile(QStringLiteral("/new.txt"), path(QStringLiteral("two/same.txt"))));
            EXPECT_EQ(engine.SkippedItemCount(), 1);
            EXPECT_TRUE(asked.isEmpty());
            // Importing again finds the same session: no further question.
            EXPECT_TRUE(engine.ImportPreviousSession());
            EXPECT_TRUE(asked.isEmpty()) << qPrintable(asked.join(u'\n'));
            ASSERT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
            EXPECT_EQ(sessionLines(toc()), 2) << qPrintable(toc());
            const QString out = extract();
            EXPECT_EQ(readFile(out + QStringLiteral("/old.txt")), "old\n");
            EXPECT_EQ(readFile(out + QStringLiteral("/new.txt")), "new\n");
            EXPECT_EQ(readFile(out + QStringLiteral("/same.txt")),
                      replace ? QByteArray("second bytes\n") : QByteArray("first bytes\n"));
            EXPECT_EQ(QFileInfo(out + QStringLiteral("/notes")).isDir(), replace);
            EXPECT_EQ(readFile(out + (replace ? QStringLiteral("/notes/inner.txt") : QStringLiteral("/notes"))),
                      replace ? QByteArray("a folder\n") : QByteArray("a file\n"));
            EXPECT_EQ(engine.SessionCount(), 2);
            // Reading the disc finds the last session's files.
            std::unique_ptr<QIODevice> same = engine.OpenDiscFile(QStringLiteral("/same.txt"));
            ASSERT_TRUE(same);
            EXPECT_EQ(same->readAll(), replace ? QByteArray("second bytes\n") : QByteArray("first bytes\n"));
        }
    }
}

// The files report as they are read; one that has gone since it was added fails the
// write, and the session is not made the medium's.
TEST_F(DiscDriveTest, FilesReportAsTheyAreReadAndAMissingOneFailsTheWrite)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    writeFile(path(QStringLiteral("src/b.txt")), "beta\n");
    DiscEngine engine;
    select(engine);
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("src/b.txt"))));
    QSignalSpy reading(&engine, &DiscEngine::ReadingFile);
    QSignalSpy fileErrors(&engine, &DiscEngine::TrackFileError);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }).left(7), QStringLiteral("error 2"));
    ASSERT_FALSE(reading.isEmpty());
    EXPECT_EQ(reading.last()[0].toLongLong(), 2);
    ASSERT_EQ(fileErrors.size(), 1);
    EXPECT_EQ(fileErrors[0][0].toInt(), 0);
    EXPECT_EQ(fileErrors[0][1].toString(), path(QStringLiteral("src/b.txt")));
    EXPECT_EQ(engine.DiscStatus(), 0);
    EXPECT_EQ(sessionLines(toc()), 0);
}

// A cached image is copied to the temporary folder before the writer starts: the
// sources can be gone by then. The copy is removed afterwards.
TEST_F(DiscDriveTest, CachedImageIsCopiedBeforeTheWriterStarts)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    writeFile(path(QStringLiteral("src/sub/b.bin")), QByteArray(300000, 'b'));
    const QString copy = path(QStringLiteral("copy"));
    ASSERT_EQ(runTool(QStringLiteral("cp"), {QStringLiteral("-r"), path(QStringLiteral("src")), copy}), QString());
    DiscEngine engine;
    select(engine);
    engine.CacheImage = true;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    const qint64 blocks = 1 + (300000 + 2047) / 2048;
    QStringList events;
    qint64 cached = -1;
    QObject::connect(&engine, &DiscEngine::PreparingToWrite, [&] { events << QStringLiteral("prepare"); });
    QObject::connect(&engine, &DiscEngine::CachingTrack, [&](int track, qint64 toCache) {
        events << QStringLiteral("cache %1 %2").arg(track).arg(toCache);
    });
    QObject::connect(&engine, &DiscEngine::CachingTrackStatus, [&](qint64 count) {
        EXPECT_GE(count, cached);
        cached = count;
        if (count == blocks && events.last() != QStringLiteral("cached"))
            events << QStringLiteral("cached");
        if (count == blocks)
            QDir(path(QStringLiteral("src"))).removeRecursively();
    });
    QObject::connect(&engine, &DiscEngine::CreatingDirectories, [&] { events << QStringLiteral("folders"); });
    QObject::connect(&engine, &DiscEngine::TrackWriteStart, [&] { events << QStringLiteral("write"); });
    QSignalSpy reading(&engine, &DiscEngine::ReadingFile);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
    // The folders are laid out once the cache is whole; the track's start comes even when
    // the write passes between two polls of the drive.
    EXPECT_EQ(events, (QStringList{QStringLiteral("prepare"), QStringLiteral("cache 1 %1").arg(blocks),
                                   QStringLiteral("cached"), QStringLiteral("folders"), QStringLiteral("write")}));
    ASSERT_FALSE(reading.isEmpty());
    EXPECT_EQ(reading.last()[0].toLongLong(), 2);
    int exitCode = -1;
    EXPECT_EQ(runTool(QStringLiteral("diff"), {QStringLiteral("-r"), copy, extract()}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("pendrel-image-*")}), QStringList());
}

// A cancel while the image is cached ends in one WritingCancelled; the drive never
// starts and the copy is gone.
TEST_F(DiscDriveTest, ACancelWhileCachingEndsBeforeTheWriterStarts)
{
    writeFile(path(QStringLiteral("src/a.bin")), QByteArray(4 << 20, 'a'));
    DiscEngine engine;
    select(engine);
    engine.CacheImage = true;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    QObject::connect(&engine, &DiscEngine::CachingTrack, [&] { engine.CancelWrite(); });
    QSignalSpy writing(&engine, &DiscEngine::TrackWriteStart);
    const QByteArray before = checksum(m_disc);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("cancelled"));
    EXPECT_TRUE(writing.isEmpty());
    EXPECT_EQ(checksum(m_disc), before);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("pendrel-image-*")}), QStringList());
}

// A file that cannot be read as the image is written (here a folder has taken its name)
// reports read error 1 and fails the write; the session is never made the medium's, and
// with the image cached nothing is written at all.
TEST_F(DiscDriveTest, AFileThatCannotBeReadFailsTheWrite)
{
    for (const bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "cached" : "not cached");
        SetUp();
        const QString src = path(cache ? QStringLiteral("cached") : QStringLiteral("direct"));
        writeFile(src + QStringLiteral("/a.txt"), "alpha\n");
        writeFile(src + QStringLiteral("/b.txt"), QByteArray(5000, 'b'));
        DiscEngine engine;
        select(engine);
        engine.CacheImage = cache;
        ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), src + QStringLiteral("/*.*")));
        ASSERT_TRUE(QFile::remove(src + QStringLiteral("/b.txt")));
        ASSERT_TRUE(QDir().mkdir(src + QStringLiteral("/b.txt")));
        QSignalSpy fileErrors(&engine, &DiscEngine::TrackFileError);
        QSignalSpy writing(&engine, &DiscEngine::TrackWriteStart);
        const QByteArray before = checksum(m_disc);
        EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }).left(7), QStringLiteral("error 2"));
        ASSERT_EQ(fileErrors.size(), 1);
        EXPECT_EQ(fileErrors[0][0].toInt(), 1);
        EXPECT_EQ(fileErrors[0][1].toString(), src + QStringLiteral("/b.txt"));
        EXPECT_EQ(engine.DiscStatus(), 0);
        EXPECT_EQ(sessionLines(toc()), 0);
        if (cache) {
            EXPECT_TRUE(writing.isEmpty());
            EXPECT_EQ(checksum(m_disc), before);
        }
    }
}

// A link or a named pipe put at a file's name after the file was added is not read, the
// image cached or not: the write fails on that file (read error 1) and nothing the link
// leads to reaches the medium; the pipe is never waited on.
TEST_F(DiscDriveTest, ALinkOrPipePutAtAFilesNameAfterItWasAddedIsNotRead)
{
    struct Swap
    {
        const char *what;
        bool pipe;
        std::function<bool(const QByteArray &name, const QByteArray &other)> put;
    };
    const Swap swaps[] = {
        {"a link to another file", false,
         [](const QByteArray &name, const QByteArray &other) { return ::symlink(other.constData(), name.constData()) == 0; }},
        {"a named pipe", true, [](const QByteArray &name, const QByteArray &) { return ::mkfifo(name.constData(), 0600) == 0; }},
    };
    const QByteArray secret(5000, 's');
    const QString other = path(QStringLiteral("other.txt"));
    writeFile(other, secret);
    int round = 0;
    for (const Swap &swap : swaps) {
        for (const bool cache : {false, true}) {
            SCOPED_TRACE(std::string(swap.what) + (cache ? ", cached" : ", not cached"));
            writeFile(m_disc, QByteArray());
            const QString src = path(QStringLiteral("src%1").arg(++round));
            writeFile(src + QStringLiteral("/a.txt"), "alpha\n");
            const QString swapped = src + QStringLiteral("/b.txt");
            writeFile(swapped, QByteArray(5000, 'b'));
            DiscEngine engine;
            select(engine);
            engine.CacheImage = cache;
            ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), src + QStringLiteral("/*.*")));
            ASSERT_TRUE(QFile::remove(swapped));
            ASSERT_TRUE(swap.put(QFile::encodeName(swapped), QFile::encodeName(other)));
            QSignalSpy fileErrors(&engine, &DiscEngine::TrackFileError);
            const QString end = runToEnd(engine, [&] { return engine.StartWrite(); });
            if (swap.pipe) {
                // Lets a reader held on the pipe go on, so that the test ends.
                const int writer = ::open(QFile::encodeName(swapped).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            EXPECT_EQ(end.left(7), QStringLiteral("error 2"));
            ASSERT_EQ(fileErrors.size(), 1);
            EXPECT_EQ(fileErrors[0][0].toInt(), 1);
            EXPECT_EQ(fileErrors[0][1].toString(), swapped);
            EXPECT_FALSE(readFile(m_disc).contains(secret));
            EXPECT_EQ(sessionLines(toc()), 0);
        }
    }
}

// A cache that cannot be made ends the write in error 0 with the reason; the drive is
// free again afterwards.
TEST_F(DiscDriveTest, ACacheThatCannotBeMadeEndsInReadBufferError)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    DiscEngine engine;
    select(engine);
    engine.CacheImage = true;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("missing"))));
    const QString result = runToEnd(engine, [&] { return engine.StartWrite(); });
    qputenv("TMPDIR", tmp);
    EXPECT_TRUE(result.startsWith(QStringLiteral("error 0: The temporary folder for the image cache is missing")))
        << qPrintable(result);
    EXPECT_EQ(sessionLines(toc()), 0);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
}

TEST_F(DiscDriveTest, EraseLeavesABlankMedium)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    DiscEngine engine;
    select(engine);
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    ASSERT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
    EngineEvents events(engine);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.EraseDisc(true); }), QStringLiteral("erased"));
    EXPECT_EQ(events.names, (QStringList{"ErasingDisc", "EraseComplete"}));
    EXPECT_TRUE(toc().contains(QStringLiteral("is blank"))) << qPrintable(toc());
    EXPECT_EQ(engine.DiscStatus(), 0);
    QStringList root;
    EXPECT_FALSE(engine.ListDiscRoot(&root));
    EXPECT_FALSE(engine.ListDiscFiles(&root));
    EXPECT_EQ(engine.DiscVolumeId(), QString());
}

TEST_F(DiscDriveTest, SimulatedWriteLeavesThePseudoDriveAlone)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    DiscEngine engine;
    select(engine);
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    const QByteArray before = checksum(m_disc);
    engine.SimulateWrite = true;
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
    EXPECT_EQ(checksum(m_disc), before);
    EXPECT_EQ(engine.DiscStatus(), 0);
}

// Cancelled as soon as a large write is under way: one WritingCancelled, soon, and the
// pseudo-drive does not take the session.
TEST_F(DiscDriveTest, CancelledLargeWriteEndsOnceAndSoon)
{
    QDir().mkpath(path(QStringLiteral("src")));
    QFile big(path(QStringLiteral("src/big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(2) << 30)); // sparse: 2 GiB of zeros to read
    big.close();
    DiscEngine engine;
    select(engine);
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    bool cancelled = false;
    QObject::connect(&engine, &DiscEngine::TrackWriteStatus, [&](int, qint64 written, int) {
        if (written > 0 && !cancelled) {
            cancelled = true;
            engine.CancelWrite();
            engine.CancelWrite(); // a second cancel changes nothing
        }
    });
    // A write the cancel did not stop would complete, or outlast runToEnd's hang guard.
    EXPECT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("cancelled"));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(engine.DiscStatus(), 0);

    // The cancelled run's last word is its own: the next write, at once, completes.
    writeFile(path(QStringLiteral("small/a.txt")), "alpha\n");
    DiscEngine next;
    select(next);
    next.CacheImage = true;
    ASSERT_TRUE(next.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("small/*.*"))));
    EXPECT_EQ(runToEnd(next, [&] { return next.StartWrite(); }), QStringLiteral("complete"));
}

TEST_F(DiscDriveTest, WritesASavedIsoFileByteForByte)
{
    writeFile(path(QStringLiteral("src/a.txt")), "alpha\n");
    writeFile(path(QStringLiteral("src/b.bin")), QByteArray(200000, 'b'));
    DiscEngine engine;
    select(engine);
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("\\"), path(QStringLiteral("src/*.*"))));
    const QString iso = path(QStringLiteral("saved.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(iso));
    EngineEvents events(engine);
    EXPECT_EQ(runToEnd(engine, [&] { return engine.WriteDiscFromISO(iso); }), QStringLiteral("complete"));
    EXPECT_EQ(events.names, (QStringList{"PreparingToWrite", "TrackWriteStart", "ReadBufferStatus", "ClosingTrack",
                                         "ClosingSession", "WritingComplete"}));
    const QByteArray saved = readFile(iso);
    EXPECT_EQ(readFile(m_disc).left(saved.size()), saved);
    // Two engines cannot write to one drive at once.
    DiscEngine other;
    select(other);
    ASSERT_TRUE(engine.WriteDiscFromISO(iso));
    EXPECT_FALSE(other.WriteDiscFromISO(iso));
    EXPECT_FALSE(other.EraseDisc(true));
    EXPECT_EQ(runToEnd(engine, [] { return true; }), QStringLiteral("complete"));
}

} // namespace
