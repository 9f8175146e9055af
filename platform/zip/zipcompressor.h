#pragma once

#include "platform/zip/zipcrypto.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

class ZipDeflater;

// One file to compress.
struct ZipCompressionTask
{
    QByteArray nativePath; // the path as the file system's bytes
    // As the walk found the file: it is read only while it is still that file, and no
    // further than that size (a file that grew since is taken as large as it was).
    qint64 size = 0;
    // Whole files only: the encryption of the finished data, made once the CRC is known.
    std::function<std::unique_ptr<ZipEncryptor>(quint32 crc)> encryptor;
    bool link = false; // a symbolic link: linkTarget is the data
    QByteArray linkTarget{};
    quint64 device = 0;
    quint64 inode = 0;
};

// Where a compressor takes its files from, one at a time in archive order: fills the
// task and returns true, or returns false once every file was given. Called on the
// compressor's threads, one call at a time, no further ahead than the compressor works.
using ZipTaskSource = std::function<bool(ZipCompressionTask &task)>;

// A piece of compressed data, handed out in archive order.
struct ZipCompressedPiece
{
    int task = -1;
    QByteArray data;
    quint32 crc = 0; // of this piece's input
    qint64 rawLength = 0;
    quint16 method = 0; // whole files: stored or deflated (before encryption)
    bool last = false; // the file's data ends with this piece
    bool readFailed = false; // the file could not be read (completely)
    // With readFailed: the file is no longer the one the walk found; none of it was read.
    bool replaced = false;
    // The file changed while it was read (it was written to, or it grew); for
    // a deflated chunk, its window was not what came before it.
    bool changedWhileRead = false;
    // Deflated chunks until handed out: the window the chunk was primed with, then its input.
    QByteArray source;
    qint64 windowLength = 0;
};

// Large buffers that go from the compressing threads to the writer and come back once
// written, so that large data do not take fresh memory for every file (a fresh page
// costs a fault, which on some systems costs more than compressing it). Any thread.
class ZipBufferPool
{
public:
    // An empty buffer with room for at least `size` bytes.
    QByteArray take(qsizetype size);
    // Keeps the buffer for a later take (when it is large, not shared, and the pool is
    // not full).
    void give(QByteArray &&buffer);

private:
    std::mutex m_mutex;
    std::vector<QByteArray> m_free;
    qsizetype m_bytes = 0; // the room of the buffers kept
};

// Compresses files on worker threads while handing the results out in order. Files up
// to WholeLimit are read and compressed whole (and encrypted when asked); larger ones
// are cut into chunks of ChunkSize whose deflate streams join into one.
class ZipParallelCompressor
{
public:
    static constexpr qint64 ChunkSize = qint64(2) << 20;
    static constexpr qint64 WholeLimit = qint64(16) << 20;
    static bool isChunked(qint64 size) { return size > WholeLimit; }

    // The files are taken from the source as the work reaches them: what waits to be
    // compressed or written is bounded, whatever the number of files.
    ZipParallelCompressor(ZipTaskSource source, int level, int threads, const std::atomic_bool &abort);
    // A list of files known beforehand.
    ZipParallelCompressor(QVector<ZipCompressionTask> tasks, int level, int threads, const std::atomic_bool &abort);
    ~ZipParallelCompressor();
    ZipParallelCompressor(const ZipParallelCompressor &) = delete;
    ZipParallelCompressor &operator=(const ZipParallelCompressor &) = delete;

    // The next piece in order, skipping what follows a file's early end. False when the
    // operation was aborted or every piece was handed out. The buffers of the piece
    // passed in (written by now) serve later pieces.
    bool next(ZipCompressedPiece &piece);
    bool aborted() const { return m_abort; }

private:
    struct Unit
    {
        int task;
        const ZipCompressionTask *file; // stays in m_tasks until the unit's piece is handed out
        qint64 offset;
        qint64 length;
        bool last; // the file's last unit
    };

    // The unit at `index` (m_nextOut or later), cutting it from the next file when it is
    // not cut yet; null when every file has been cut up. Under the lock.
    const Unit *unitAt(size_t index);
    void work();
    ZipCompressedPiece process(const Unit &unit, ZipDeflater &deflater);
    ZipCompressedPiece processWhole(const Unit &unit, ZipDeflater &deflater);
    ZipCompressedPiece processChunk(const Unit &unit, ZipDeflater &deflater);
    // A chunked file, open from the first read of it to its last piece, so that all its
    // chunks come from the one file even when it is deleted or replaced meanwhile.
    struct OpenFile
    {
        ~OpenFile();
        int fd = -1;
        struct stat opened; // as it was when opened
    };
    // Null when the file cannot be read, `replaced` set when it is no longer the one found.
    std::shared_ptr<const OpenFile> openFile(const Unit &unit, bool &replaced);
    void joinToPrevious(ZipCompressedPiece &piece);

    // Reads the whole file into `input`, up to the size it was found with, and marks the
    // piece when the file changed meanwhile or grew; false when it cannot be read.
    bool readWhole(const ZipCompressionTask &task, QByteArray &input, ZipCompressedPiece &piece);
    void recycle(ZipCompressedPiece &piece);

    ZipTaskSource m_source;
    bool m_sourceEnded = false;
    // The files from the one whose unit m_nextOut is on, and the units from m_nextOut on,
    // as far as they have been cut; a file being cut goes on at m_cutOffset.
    std::deque<ZipCompressionTask> m_tasks;
    int m_taskCount = 0;
    std::deque<Unit> m_units;
    qint64 m_cutOffset = -1;
    int m_level;
    ZipBufferPool m_buffers;
    const std::atomic_bool &m_abort;
    std::mutex m_mutex;
    std::condition_variable m_changed; // a piece is done: the writer waits for it
    std::condition_variable m_room; // the threads wait for room to work further ahead
    size_t m_nextUnit = 0;
    size_t m_nextOut = 0;
    qint64 m_inflight = 0;
    qint64 m_inflightLimit;
    size_t m_unitsAheadLimit; // small files cost little data each, but never nothing
    int m_endedTask = -1;
    // The end of the data handed out last, which the next chunk of its file follows.
    QByteArray m_previousTail;
    std::unique_ptr<ZipDeflater> m_mender;
    bool m_stopping = false;
    std::map<size_t, ZipCompressedPiece> m_done;
    std::map<int, std::shared_ptr<const OpenFile>> m_openFiles;
    std::vector<std::thread> m_threads;
};
