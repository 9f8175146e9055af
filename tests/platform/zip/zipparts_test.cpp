#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipcompressor.h"
#include "platform/zip/zipcrypto.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipentryworkers.h"
#include "platform/zip/zipeventpump.h"
#include "platform/zip/zipfoundfiles.h"
#include "platform/zip/zipmask.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace ZipTestTools;

namespace {

// The file at `path` to compress, as it is found now.
ZipCompressionTask taskFor(const QString &path, qint64 size)
{
    ZipCompressionTask task;
    task.nativePath = QFile::encodeName(path);
    task.size = size;
    struct stat st;
    if (::stat(task.nativePath.constData(), &st) == 0) {
        task.device = quint64(st.st_dev);
        task.inode = quint64(st.st_ino);
    }
    return task;
}

TEST(ZipMaskList, WildcardsCaseAndPaths)
{
    struct Case
    {
        const char *masks;
        const char *path;
        bool matches;
    };
    const Case cases[] = {
        {"*.txt", "/d/Report.TXT", true},
        {"*.TXT", "/d/report.txt", true},
        {"*.txt", "/d/report.txt.bak", false},
        {"report.???", "/d/report.doc", true},
        {"report.???", "/d/report.docx", false},
        {"[a-c]*.log", "/d/b1.log", true},
        {"[!a-c]*.log", "/d/b1.log", false},
        {"[ab", "/d/[ab", true}, // an open bracket stands for itself
        {"*.doc|*.xls", "/d/sheet.xls", true},
        {"||", "/d/any", false}, // empty masks are no masks
        {"/d/sub/*", "/d/sub/deep/x.txt", true}, // a path mask: "*" crosses folders
        {"*/sub/*", "/d/other/x.txt", false},
        {"sub", "/d/sub/x.txt", false}, // a name mask looks at the name only
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ZipMaskList(QString::fromUtf8(c.masks)).matches(path, path.section(u'/', -1)), c.matches)
            << c.masks << " " << c.path;
    }
    EXPECT_TRUE(ZipMaskList(QStringLiteral("||")).isEmpty());
    EXPECT_EQ(ZipMaskList(QStringLiteral("*.txt|/Data/One.txt")).paths(), QStringList{QStringLiteral("/Data/One.txt")});
}

// The salt and the verifier derived from the password lead the data; the key stream
// does not depend on how the data is cut.
TEST(ZipAesEncryptor, VerifierFromPasswordAndSalt)
{
    const QByteArray salt = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    ZipAesEncryptor a(QStringLiteral("password"), salt);
    ZipAesEncryptor b(QStringLiteral("password"), salt);
    ZipAesEncryptor other(QStringLiteral("passwore"), salt);
    EXPECT_EQ(a.header().left(16), salt);
    EXPECT_EQ(a.header().size(), ZipAesEncryptor::SaltSize + ZipAesEncryptor::VerifierSize);
    EXPECT_NE(a.header(), other.header());
    QByteArray whole(5000, 'z'), pieces(5000, 'z');
    a.encrypt(whole.data(), whole.size());
    b.encrypt(pieces.data(), 17);
    b.encrypt(pieces.data() + 17, 4096);
    b.encrypt(pieces.data() + 4113, 5000 - 4113);
    EXPECT_EQ(whole, pieces);
    EXPECT_NE(whole, QByteArray(5000, 'z'));
    EXPECT_EQ(a.trailer(), b.trailer());
}

// A large file rewritten in place and grown while its chunks are being read: the
// chunks read before and after the change still join into one deflate stream that
// inflates to the data its CRC was taken of, the entry keeps the size the file was found
// with, and both changes are reported.
// A window that takes its time over the events holds the work back: no slot begins while
// the limit's number of slots before it wait for the window, so that the events of a
// long listing never pile up; every event still comes once, in order.
TEST(ZipEntryWorkers, NoSlotBeginsWhileTooManyWaitForTheWindow)
{
    constexpr qsizetype Slots = 1000;
    for (const qsizetype limit : {qsizetype(1), qsizetype(16)}) {
        SCOPED_TRACE(limit);
        ZipEventPump pump;
        const std::atomic_bool abort{false};
        ZipEntryWorkers workers(pump, abort, 4, limit);
        const ZipArchiveReader unopened; // one thread: no other reader is opened
        std::atomic<qsizetype> begun{0};
        qsizetype mostAhead = 0;
        QList<qsizetype> delivered;
        pump.run([&] {
            workers.run(unopened, Slots, 0, [&](const ZipArchiveReader &) {
                return [&](qsizetype slot) {
                    ++begun;
                    workers.post(slot, [&, slot] {
                        // The window is busy with the first events for a while.
                        if (slot < 2)
                            std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        mostAhead = std::max(mostAhead, begun - slot);
                        delivered << slot;
                    });
                };
            });
        });
        EXPECT_LE(mostAhead, limit);
        ASSERT_EQ(delivered.size(), Slots);
        for (qsizetype slot = 0; slot < Slots; ++slot)
            ASSERT_EQ(delivered[slot], slot);
    }
}

TEST(ZipParallelCompressor, FileRewrittenBetweenChunkReadsStillInflatesToItsCrc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.db"));
    constexpr qint64 Size = 20 * ZipParallelCompressor::ChunkSize;
    writeFile(path, sampleText(760000, 1).left(Size));
    ASSERT_EQ(QFileInfo(path).size(), Size);

    const std::atomic_bool abort = false;
    // One worker reads ahead no further than its limit, well short of the file's end.
    ZipParallelCompressor compressor({taskFor(path, Size)}, 1, 1, abort);
    ZipCompressedPiece piece;
    ASSERT_TRUE(compressor.next(piece));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(sampleText(760000, 2).left(Size)), Size);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("appended\n"), 9);
    }
    QByteArray stream = piece.data;
    quint32 crc = piece.crc;
    qint64 size = piece.rawLength;
    bool changed = piece.changedWhileRead;
    bool grew = false;
    while (!piece.last) {
        ASSERT_TRUE(compressor.next(piece));
        grew = piece.last && piece.changedWhileRead;
        stream += piece.data;
        crc = quint32(crc32_combine(crc, piece.crc, z_off_t(piece.rawLength)));
        size += piece.rawLength;
        changed = changed || piece.changedWhileRead;
    }
    EXPECT_FALSE(compressor.next(piece));
    EXPECT_EQ(size, Size);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(grew);

    z_stream inflater{};
    ASSERT_EQ(inflateInit2(&inflater, -15), Z_OK);
    QByteArray out(Size + 1, '\0');
    inflater.next_in = reinterpret_cast<Bytef *>(stream.data());
    inflater.avail_in = uInt(stream.size());
    inflater.next_out = reinterpret_cast<Bytef *>(out.data());
    inflater.avail_out = uInt(out.size());
    const int status = inflate(&inflater, Z_FINISH);
    const qint64 produced = qint64(inflater.total_out);
    inflateEnd(&inflater);
    ASSERT_EQ(status, Z_STREAM_END);
    ASSERT_EQ(produced, Size);
    EXPECT_EQ(quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(Size))), crc);
}

// A file written to in place while it is read, away from the edges of its chunks (so
// that every chunk joins the one before it) and without a change of size, is reported
// as changed: what was read mixes the old and the new bytes.
TEST(ZipParallelCompressor, FileWrittenInPlaceWhileReadIsReportedChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mail.mbox"));
    constexpr qint64 Size = 20 * ZipParallelCompressor::ChunkSize;
    // Written long ago, so that any write now moves the modification time.
    writeFile(path, sampleText(760000, 4).left(Size), QDateTime::currentDateTime().addDays(-3));
    for (const int level : {0, 6}) {
        SCOPED_TRACE(level);
        const std::atomic_bool abort = false;
        ZipParallelCompressor compressor({taskFor(path, Size)}, level, 1, abort);
        ZipCompressedPiece piece;
        ASSERT_TRUE(compressor.next(piece));
        EXPECT_FALSE(piece.changedWhileRead);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            for (const qint64 at : {qint64(17.4 * ZipParallelCompressor::ChunkSize), qint64(18.5 * ZipParallelCompressor::ChunkSize)}) {
                ASSERT_TRUE(file.seek(at));
                ASSERT_EQ(file.write("changed in place"), 16);
            }
        }
        bool changed = false;
        while (!piece.last) {
            ASSERT_TRUE(compressor.next(piece));
            changed = changed || piece.changedWhileRead;
        }
        EXPECT_TRUE(changed);
    }
}

// A large file deleted while its chunks are being read is still read to its end, from
// the file as it was.
TEST(ZipParallelCompressor, FileDeletedWhileItsChunksAreReadIsReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("video.tmp"));
    constexpr qint64 Size = 20 * ZipParallelCompressor::ChunkSize;
    const QByteArray content = sampleText(760000, 3).left(Size);
    writeFile(path, content);

    const std::atomic_bool abort = false;
    // One worker reads ahead no further than its limit, well short of the file's end.
    ZipParallelCompressor compressor({taskFor(path, Size)}, 0, 1, abort);
    ZipCompressedPiece piece;
    ASSERT_TRUE(compressor.next(piece));
    ASSERT_TRUE(QFile::remove(path));
    QByteArray data = piece.data;
    bool failed = piece.readFailed;
    while (!piece.last) {
        ASSERT_TRUE(compressor.next(piece));
        data += piece.data;
        failed = failed || piece.readFailed;
    }
    EXPECT_FALSE(failed);
    EXPECT_TRUE(data == content);
}

// A file found by the walk and then replaced is never read in its place, small (read
// whole) or large (read in chunks): not a pipe, which would wait for a writer for ever,
// not a link to /dev/zero, which never ends, not a link out of the sources nor another
// file under the name. Each is left out unread and told apart from a file that is gone.
// A file that grew (the same file, now a sparse 4 GiB) is taken as large as it was found.
TEST(ZipParallelCompressor, FileReplacedAfterTheWalkIsNeverRead)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "outside content");
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    enum Kind { Pipe, LinkToPipe, LinkToZero, LinkOutside, OtherFile, Gone, Grown };
    struct Case
    {
        const char *name;
        Kind kind;
    };
    const Case cases[] = {{"pipe", Pipe},        {"link to a pipe", LinkToPipe}, {"link to /dev/zero", LinkToZero},
                          {"link outside", LinkOutside}, {"another file", OtherFile}, {"gone", Gone},
                          {"grown", Grown}};
    for (const qint64 size : {qint64(15), ZipParallelCompressor::WholeLimit + 5}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (size > 15 ? " (chunked)" : " (whole)"));
            const QString path = dir.filePath(QStringLiteral("found.txt"));
            const QByteArray native = QFile::encodeName(path);
            const QByteArray content = QByteArray(size, 'f');
            writeFile(path, content);
            const ZipCompressionTask task = taskFor(path, size);
            const QString other = dir.filePath(QStringLiteral("other.txt"));
            switch (c.kind) {
            case Pipe:
                ASSERT_EQ(::unlink(native.constData()), 0);
                ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
                break;
            case LinkToPipe:
            case LinkToZero:
            case LinkOutside:
                ASSERT_EQ(::unlink(native.constData()), 0);
                ASSERT_EQ(::symlink(c.kind == LinkToPipe ? pipe.constData() : c.kind == LinkToZero ? "/dev/zero" : QFile::encodeName(outside).constData(),
                                    native.constData()),
                          0);
                break;
            case OtherFile:
                writeFile(other, "another file");
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), native.constData()), 0);
                break;
            case Gone:
                ASSERT_EQ(::unlink(native.constData()), 0);
                break;
            case Grown:
                ASSERT_EQ(::truncate(native.constData(), qint64(4) << 30), 0);
                break;
            }
            const std::atomic_bool abort = false;
            QElapsedTimer timer;
            timer.start();
            ZipParallelCompressor compressor({task}, 1, 2, abort);
            ZipCompressedPiece piece;
            QByteArray stream;
            qint64 read = 0;
            bool changed = false;
            do {
                ASSERT_TRUE(compressor.next(piece));
                stream += piece.data;
                read += piece.rawLength;
                changed = changed || piece.changedWhileRead;
            } while (!piece.last);
            EXPECT_FALSE(compressor.next(piece));
            EXPECT_LT(timer.elapsed(), TestEnvironment::HangGuardMilliseconds) << "guards a hang";
            if (c.kind == Grown) {
                EXPECT_FALSE(piece.readFailed);
                EXPECT_EQ(read, size);
                EXPECT_TRUE(changed);
                continue;
            }
            EXPECT_TRUE(piece.readFailed);
            EXPECT_EQ(piece.replaced, c.kind != Gone);
            EXPECT_EQ(read, 0);
            EXPECT_TRUE(stream.isEmpty());
            ::unlink(native.constData());
        }
    }
}

// A sparse file just over 4 GiB needs ZIP64 for its sizes; both outside tools and our
// own test read it back.
TEST(ZipEngineZip64, SparseFileOverFourGibibytesRoundTrips)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.img"));
    constexpr qint64 Size = (qint64(4) << 30) + (qint64(1) << 16);
    {
        const int fd = ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, Size), 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(pwrite(fd, "middle", 6, (qint64(4) << 30) + 12345), 6);
        ASSERT_EQ(pwrite(fd, "tail", 4, Size - 4), 4);
        ::close(fd);
    }
    writeFile(dir.filePath(QStringLiteral("small.txt")), sampleText(100, 9));
    ZipEngine engine;
    engine.setCompressionStrength(1);
    engine.setStorePaths(false);
    engine.AddFileSpec(big);
    engine.AddFileSpec(dir.filePath(QStringLiteral("small.txt")));
    const QString archive = dir.filePath(QStringLiteral("big.zip"));
    engine.setArchivePath(archive);
    quint64 total = 0;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                     [&](qint32, qint32, qint32, quint32, quint32, quint32 low, quint32 high) { total = (quint64(high) << 32) | low; });
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);
    EXPECT_EQ(total, quint64(Size) + quint64(QFileInfo(dir.filePath(QStringLiteral("small.txt"))).size()));
    EXPECT_LT(QFileInfo(archive).size(), qint64(64) << 20);

    EXPECT_EQ(listEntries(archive), (QStringList{QStringLiteral("big.img"), QStringLiteral("small.txt")}));
    EXPECT_TRUE(run(QStringLiteral("zipinfo"), {archive}).output.contains(QStringLiteral("4295032832")));
    EXPECT_TRUE(unzipTests(archive));
    EXPECT_TRUE(sevenZipTests(archive));
    EXPECT_EQ(engine.StartTest(), ZipResult::Success);

    // Listed and summed in 64 bits.
    qint64 listed = 0;
    QObject::connect(&engine, &ZipEngine::ListingFile, [&](const QString &name, const QString &, qint64 size) {
        if (name == QStringLiteral("big.img"))
            listed = size;
    });
    EXPECT_EQ(engine.ListArchive(), ZipResult::Success);
    EXPECT_EQ(listed, Size);
    qint32 files = 0;
    qint64 compressed = 0;
    qint64 uncompressed = 0;
    short ratio = 0;
    bool spanned = true;
    EXPECT_EQ(engine.GetArchiveInfo(files, compressed, uncompressed, ratio, spanned), ZipResult::Success);
    EXPECT_EQ(quint64(uncompressed), total);
    EXPECT_GT(compressed, 0);
    EXPECT_LT(compressed, QFileInfo(archive).size());
    EXPECT_EQ(files, 2);
    EXPECT_GE(ratio, 99);
    EXPECT_FALSE(spanned);
}

// Many small files: the compressor asks for each file only a bounded way ahead of the
// one it last handed out, however many there are and however slow the writer, and hands
// every one out in order.
TEST(ZipParallelCompressor, TakesFilesOnlyABoundedWayAheadOfTheWriter)
{
    constexpr int Files = 20000;
    constexpr int FarAhead = 4096;
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;
    int handed = 0;
    int furthestAhead = 0;
    const ZipTaskSource source = [&](ZipCompressionTask &task) {
        std::lock_guard lock(mutex);
        if (taken == Files)
            return false;
        task = ZipCompressionTask();
        task.link = true; // the data is the target: nothing is read
        task.linkTarget = QByteArray::number(taken);
        task.size = task.linkTarget.size();
        ++taken;
        furthestAhead = std::max(furthestAhead, taken - handed);
        changed.notify_all();
        return true;
    };
    std::atomic_bool abort = false;
    ZipParallelCompressor compressor(source, 0, 2, abort);
    {
        // A writer that has not started yet: a compressor without a bound would take
        // every file meanwhile.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return taken > FarAhead; });
    }
    ZipCompressedPiece piece;
    int next = 0;
    while (compressor.next(piece)) {
        ASSERT_EQ(piece.data, QByteArray::number(next)) << next;
        ASSERT_TRUE(piece.last);
        std::lock_guard lock(mutex);
        handed = ++next;
    }
    EXPECT_EQ(next, Files);
    EXPECT_LE(furthestAhead, FarAhead);
}

// What a walk found comes back whole from the compact list: every text and number of
// every entry, across blocks, after an entry was changed or moved, and the names the
// list gives stay where they are while it grows.
TEST(ZipFoundFiles, GivesBackEveryEntryAsItWasStored)
{
    const auto file = [](int n) {
        ZipSourceFile found;
        found.nativePath = "/home/u/src/d" + QByteArray::number(n / 100) + "/file" + QByteArray::number(n) + ".txt";
        found.entryName = QString::fromUtf8(found.nativePath.mid(1));
        found.size = qint64(n) << 24;
        found.modified = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123 + n);
        found.accessed = QDateTime::fromMSecsSinceEpoch(1'700'000'500'456 + n);
        found.created = QDateTime::fromMSecsSinceEpoch(1'600'000'000'789 + n);
        found.attributes = n % 64;
        found.mode = 0100000 | (n % 0777);
        found.reason = n % 3;
        found.device = 0x10000000fULL + quint64(n);
        found.inode = 0xfffffff00ULL + quint64(n);
        switch (n % 5) {
        case 1: // a folder
            found.directory = true;
            found.entryName += u'/';
            found.size = 0;
            break;
        case 2: // a link
            found.link = true;
            found.linkTarget = "../elsewhere/" + QByteArray::number(n);
            break;
        case 3: // a name that is not UTF-8, and a comment
            found.nativeEntryName = "home/u/src/\xe9t\xe9" + QByteArray::number(n);
            found.entryName = QString::fromLatin1(found.nativeEntryName);
            found.comment = QStringLiteral("Notiz \u00fcber %1").arg(n);
            break;
        default:
            break;
        }
        return found;
    };
    // Every field as text, for a message that shows which differ.
    const auto fields = [](const ZipSourceFile &f) {
        return QStringList{QString::fromLatin1(f.nativePath.toHex()), f.entryName, QString::fromLatin1(f.nativeEntryName.toHex()),
                           f.comment, QString::number(f.directory), QString::number(f.link),
                           QString::fromLatin1(f.linkTarget.toHex()), QString::number(f.size),
                           QString::number(f.modified.toMSecsSinceEpoch()), QString::number(f.accessed.toMSecsSinceEpoch()),
                           QString::number(f.created.toMSecsSinceEpoch()), QString::number(f.attributes),
                           QString::number(f.mode), QString::number(f.reason), QString::number(f.device),
                           QString::number(f.inode)};
    };
    const auto same = [](const ZipSourceFile &a, const ZipSourceFile &b) {
        return a.nativePath == b.nativePath && a.entryName == b.entryName && a.nativeEntryName == b.nativeEntryName
            && a.comment == b.comment && a.directory == b.directory && a.link == b.link && a.linkTarget == b.linkTarget
            && a.size == b.size && a.modified == b.modified && a.accessed == b.accessed && a.created == b.created
            && a.attributes == b.attributes && a.mode == b.mode && a.reason == b.reason && a.device == b.device
            && a.inode == b.inode;
    };

    constexpr int Count = 20000; // more than one block of texts
    ZipFoundFiles found;
    for (int n = 0; n < Count; ++n)
        found.append(file(n));
    // Texts larger than a block have one of their own.
    ZipSourceFile large = file(Count);
    large.comment = QString(3 << 20, u'c');
    found.append(large);
    ASSERT_EQ(found.size(), Count + 1);
    for (int n = 0; n < Count; ++n) {
        if (!same(found.at(n), file(n))) {
            ASSERT_EQ(fields(found.at(n)), fields(file(n))) << n;
        }
        ASSERT_EQ(found.isDirectory(n), n % 5 == 1);
        ASSERT_EQ(found.nativePath(n), file(n).nativePath);
    }
    EXPECT_EQ(fields(found.at(Count)), fields(large));

    // A renamed entry; then the entries at even places move to the front.
    const QByteArrayView oldName = found.name(10);
    ZipSourceFile renamed = file(10);
    renamed.entryName = QStringLiteral("renamed/\u00e4\u00f6\u00fc.txt");
    renamed.comment = QStringLiteral("now with a comment");
    found.replace(10, renamed);
    found.markListed(10);
    EXPECT_EQ(oldName, file(10).entryName.toUtf8());
    QList<QByteArrayView> names;
    for (int n = 0; n < Count; n += 2) {
        found.moveTo(n, n / 2);
        names << found.name(n / 2);
    }
    found.truncate(Count / 2);
    for (int n = 0; n < 8000; ++n)
        found.append(file(Count + 1 + n));
    ASSERT_EQ(found.size(), Count / 2 + 8000);
    for (int n = 0; n < Count; n += 2) {
        const ZipSourceFile expected = n == 10 ? renamed : file(n);
        if (!same(found.at(n / 2), expected)) {
            ASSERT_EQ(fields(found.at(n / 2)), fields(expected)) << n;
        }
        ASSERT_EQ(names[n / 2], expected.entryName.toUtf8()) << n;
        ASSERT_EQ(found.isListed(n / 2), n == 10) << n;
    }
}

} // namespace
