#include "platform/zip/zipcompressor.h"

#include "platform/system/processpriority.h"
#include "platform/zip/zipdeflate.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsourceread.h"

#include <chrono>

#include <libdeflate.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The abort flag is set without the lock, so a change of it may wake nobody: waits
// look at it again this often.
constexpr std::chrono::milliseconds CompressorAbortPoll(50);

// How many pieces each thread may have cut, compressed or waiting to be handed out
// ahead of the writer (beside the bound on their bytes).
constexpr size_t UnitsAheadPerThread = 256;

// Pieces up to this size are taken by a thread in runs of up to UnitsPerTake: for many
// small files, each look at the shared state would cost more than a piece.
constexpr qint64 SmallUnit = 64 << 10;
constexpr size_t UnitsPerTake = 16;

// Buffers smaller than this come as cheaply from the allocator; the pool keeps no more
// room than PooledRoom.
constexpr qsizetype PooledBuffer = 64 << 10;
constexpr qsizetype PooledRoom = 64 << 20;

} // namespace

QByteArray ZipBufferPool::take(qsizetype size)
{
    if (size >= PooledBuffer) {
        std::lock_guard lock(m_mutex);
        // The smallest that holds it.
        auto best = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if (it->capacity() >= size && (best == m_free.end() || it->capacity() < best->capacity()))
                best = it;
        }
        if (best != m_free.end()) {
            QByteArray buffer = std::move(*best);
            m_free.erase(best);
            m_bytes -= buffer.capacity();
            buffer.resize(0);
            return buffer;
        }
    }
    QByteArray buffer;
    buffer.reserve(size);
    return buffer;
}

void ZipBufferPool::give(QByteArray &&buffer)
{
    const qsizetype room = buffer.capacity();
    if (room < PooledBuffer || !buffer.isDetached())
        return;
    std::lock_guard lock(m_mutex);
    if (m_bytes + room > PooledRoom)
        return;
    m_bytes += room;
    m_free.push_back(std::move(buffer));
}

ZipParallelCompressor::ZipParallelCompressor(ZipTaskSource source, int level, int threads, const std::atomic_bool &abort)
    : m_source(std::move(source))
    , m_level(level)
    , m_abort(abort)
{
    threads = std::max(1, threads);
    m_inflightLimit = qint64(threads) * 2 * WholeLimit;
    m_unitsAheadLimit = size_t(threads) * UnitsAheadPerThread;
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

ZipParallelCompressor::ZipParallelCompressor(QVector<ZipCompressionTask> tasks, int level, int threads,
                                             const std::atomic_bool &abort)
    : ZipParallelCompressor(
          [tasks = std::move(tasks), next = qsizetype(0)](ZipCompressionTask &task) mutable {
              if (next >= tasks.size())
                  return false;
              task = std::as_const(tasks)[next++];
              return true;
          },
          level, threads, abort)
{
}

const ZipParallelCompressor::Unit *ZipParallelCompressor::unitAt(size_t index)
{
    while (index - m_nextOut >= m_units.size()) {
        if (m_cutOffset < 0) {
            if (m_sourceEnded)
                return nullptr;
            ZipCompressionTask task;
            if (!m_source(task)) {
                m_sourceEnded = true;
                m_source = nullptr;
                return nullptr;
            }
            m_tasks.push_back(std::move(task));
            ++m_taskCount;
            m_cutOffset = 0;
        }
        const ZipCompressionTask &file = m_tasks.back();
        const qint64 length = isChunked(file.size) ? std::min(ChunkSize, file.size - m_cutOffset) : file.size;
        const bool last = m_cutOffset + length >= file.size;
        m_units.push_back({m_taskCount - 1, &file, m_cutOffset, length, last});
        m_cutOffset = last ? -1 : m_cutOffset + length;
    }
    return &m_units[index - m_nextOut];
}

ZipParallelCompressor::~ZipParallelCompressor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_room.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ZipParallelCompressor::work()
{
    ProcessPriority::applyToCurrentThread();
    ZipDeflater deflater;
    std::vector<std::pair<size_t, Unit>> taken;
    std::vector<ZipCompressedPiece> pieces;
    for (;;) {
        taken.clear();
        pieces.clear();
        {
            std::unique_lock lock(m_mutex);
            const Unit *next = nullptr;
            const auto roomFor = [&](const Unit *unit) {
                return m_inflight == 0 || m_inflight + unit->length <= m_inflightLimit;
            };
            const auto ready = [&] {
                next = nullptr;
                if (m_stopping || m_abort)
                    return true;
                if (m_nextUnit - m_nextOut >= m_unitsAheadLimit)
                    return false;
                next = unitAt(m_nextUnit);
                return !next || roomFor(next);
            };
            while (!m_room.wait_for(lock, CompressorAbortPoll, ready)) {
            }
            if (m_stopping || m_abort || !next)
                return;
            for (;;) {
                taken.emplace_back(m_nextUnit++, *next);
                m_inflight += next->length;
                if (next->length > SmallUnit || taken.size() >= UnitsPerTake
                    || m_nextUnit - m_nextOut >= m_unitsAheadLimit)
                    break;
                next = unitAt(m_nextUnit);
                if (!next || next->length > SmallUnit || !roomFor(next))
                    break;
            }
            // Room is left for more: another thread that waits for it takes it.
            if (m_nextUnit - m_nextOut < m_unitsAheadLimit)
                m_room.notify_one();
        }
        for (const auto &[index, unit] : taken)
            pieces.push_back(process(unit, deflater));
        {
            std::lock_guard lock(m_mutex);
            for (size_t i = 0; i < taken.size(); ++i)
                m_done.emplace(taken[i].first, std::move(pieces[i]));
        }
        m_changed.notify_one();
    }
}

void ZipParallelCompressor::recycle(ZipCompressedPiece &piece)
{
    m_buffers.give(std::move(piece.data));
    m_buffers.give(std::move(piece.source));
    piece.data = QByteArray();
    piece.source = QByteArray();
}

bool ZipParallelCompressor::next(ZipCompressedPiece &piece)
{
    recycle(piece);
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [&] { return m_abort || m_done.count(m_nextOut) || !unitAt(m_nextOut); };
        while (!m_changed.wait_for(lock, CompressorAbortPoll, ready)) {
        }
        auto found = m_done.find(m_nextOut);
        if (m_abort || found == m_done.end())
            return false;
        piece = std::move(found->second);
        m_done.erase(found);
        const Unit handed = m_units.front();
        m_units.pop_front();
        m_inflight -= handed.length;
        ++m_nextOut;
        if (handed.last)
            m_tasks.pop_front(); // every unit of the file has been handed out
        // The threads are woken once there is room for a run of small pieces, or for a
        // large one, not for every piece (each wake costs more than a small piece).
        if (m_nextUnit - m_nextOut <= m_unitsAheadLimit / 2 || m_inflight <= m_inflightLimit / 2)
            m_room.notify_one();
        if (piece.task == m_endedTask)
            continue; // beyond the early end of a file that shrank
        if (piece.last) {
            // Every chunk of the file has been read by now.
            m_endedTask = piece.task;
            const auto opened = m_openFiles.find(piece.task);
            if (opened != m_openFiles.end()) {
                piece.changedWhileRead = piece.changedWhileRead || !ZipSourceRead::unchangedSince(opened->second->fd, opened->second->opened);
                m_openFiles.erase(opened);
            }
        }
        lock.unlock();
        joinToPrevious(piece);
        return true;
    }
}

void ZipParallelCompressor::joinToPrevious(ZipCompressedPiece &piece)
{
    const char *data = piece.source.constData() + piece.windowLength;
    const qint64 length = piece.source.size() - piece.windowLength;
    if (piece.windowLength > 0 && piece.source.left(piece.windowLength) != m_previousTail) {
        // The file changed between the reads of two chunks: this chunk was deflated
        // against a window that is not the data before it, so it is deflated again
        // against what is really there.
        if (!m_mender)
            m_mender = std::make_unique<ZipDeflater>();
        m_mender->deflateChunk(m_previousTail, data, length, m_level, piece.last, piece.data);
        piece.changedWhileRead = true;
    }
    if (piece.last)
        m_previousTail.clear();
    else if (length >= ZipDeflater::WindowSize)
        m_previousTail = QByteArray(data + length - ZipDeflater::WindowSize, ZipDeflater::WindowSize);
    else
        m_previousTail = (m_previousTail + QByteArray(data, length)).right(ZipDeflater::WindowSize);
    m_buffers.give(std::move(piece.source));
    piece.source = QByteArray();
}

ZipCompressedPiece ZipParallelCompressor::process(const Unit &unit, ZipDeflater &deflater)
{
    ZipCompressedPiece piece = isChunked(unit.file->size) ? processChunk(unit, deflater) : processWhole(unit, deflater);
    piece.task = unit.task;
    return piece;
}

bool ZipParallelCompressor::readWhole(const ZipCompressionTask &task, QByteArray &input, ZipCompressedPiece &piece)
{
    int fd = -1;
    struct stat opened;
    const ZipSourceRead::Outcome outcome = ZipSourceRead::open(task.nativePath, task.device, task.inode, fd, opened);
    piece.replaced = outcome == ZipSourceRead::Replaced;
    if (outcome != ZipSourceRead::Opened)
        return false;
    // One byte more than the size found tells a file that grew: it is taken as it was.
    input = m_buffers.take(task.size + 1);
    input.resize(task.size + 1);
    const qint64 got = ZipSourceRead::readAt(fd, input.data(), input.size(), 0);
    const bool unchanged = got >= 0 && ZipSourceRead::unchangedSince(fd, opened);
    ::close(fd);
    if (got < 0)
        return false;
    input.resize(qsizetype(std::min(got, task.size)));
    piece.changedWhileRead = got > task.size || !unchanged;
    return true;
}

ZipCompressedPiece ZipParallelCompressor::processWhole(const Unit &unit, ZipDeflater &deflater)
{
    const ZipCompressionTask &task = *unit.file;
    ZipCompressedPiece piece;
    piece.last = true;
    QByteArray input;
    if (task.link) {
        input = task.linkTarget;
    } else if (!readWhole(task, input, piece)) {
        piece.readFailed = true;
        m_buffers.give(std::move(input));
        return piece;
    }
    piece.rawLength = input.size();
    piece.crc = quint32(libdeflate_crc32(0, input.constData(), size_t(input.size())));
    piece.data = m_buffers.take(input.size());
    if (m_level > 0 && deflater.deflateWhole(input.constData(), input.size(), m_level, piece.data)) {
        piece.method = ZipFormat::MethodDeflated;
        m_buffers.give(std::move(input));
    } else {
        m_buffers.give(std::move(piece.data));
        piece.data = std::move(input);
        piece.method = ZipFormat::MethodStored;
    }
    if (task.encryptor) {
        const std::unique_ptr<ZipEncryptor> encryptor = task.encryptor(piece.crc);
        const QByteArray header = encryptor->header(); // the header goes through the cipher first
        encryptor->encrypt(piece.data.data(), piece.data.size());
        piece.data = header + piece.data + encryptor->trailer();
    }
    return piece;
}

std::shared_ptr<const ZipParallelCompressor::OpenFile> ZipParallelCompressor::openFile(const Unit &unit, bool &replaced)
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const OpenFile> &file = m_openFiles[unit.task];
    if (!file) {
        const ZipCompressionTask &found = *unit.file;
        auto opened = std::make_shared<OpenFile>();
        const ZipSourceRead::Outcome outcome = ZipSourceRead::open(found.nativePath, found.device, found.inode, opened->fd, opened->opened);
        if (outcome != ZipSourceRead::Opened) {
            replaced = outcome == ZipSourceRead::Replaced;
            m_openFiles.erase(unit.task);
            return nullptr;
        }
        file = std::move(opened);
    }
    return file;
}

ZipParallelCompressor::OpenFile::~OpenFile()
{
    if (fd >= 0)
        ::close(fd);
}

ZipCompressedPiece ZipParallelCompressor::processChunk(const Unit &unit, ZipDeflater &deflater)
{
    ZipCompressedPiece piece;
    piece.method = m_level > 0 ? ZipFormat::MethodDeflated : ZipFormat::MethodStored;
    const std::shared_ptr<const OpenFile> file = openFile(unit, piece.replaced);
    if (!file) {
        piece.readFailed = true;
        piece.last = true;
        return piece;
    }
    const qint64 windowLength = m_level > 0 ? std::min<qint64>(unit.offset, ZipDeflater::WindowSize) : 0;
    QByteArray buffer = m_buffers.take(windowLength + unit.length);
    buffer.resize(windowLength + unit.length);
    const qint64 got = ZipSourceRead::readAt(file->fd, buffer.data(), buffer.size(), unit.offset - windowLength);
    struct stat now;
    // The file grew past the size it had when found: what is taken ends there.
    piece.changedWhileRead = unit.last && fstat(file->fd, &now) == 0 && now.st_size > unit.offset + unit.length;
    if (got < 0) {
        piece.readFailed = true;
        piece.last = true;
        return piece;
    }
    const qint64 length = std::max<qint64>(0, got - windowLength);
    piece.last = unit.last || length < unit.length; // a file that shrank ends here
    piece.rawLength = length;
    const char *data = buffer.constData() + windowLength;
    piece.crc = quint32(libdeflate_crc32(0, data, size_t(length)));
    if (m_level == 0) {
        buffer.resize(length); // read without a window
        piece.data = std::move(buffer);
        return piece;
    }
    piece.windowLength = std::min(windowLength, got);
    piece.data = m_buffers.take(length + length / 1000 + 64);
    deflater.deflateChunk(QByteArray::fromRawData(buffer.constData(), piece.windowLength), data, length, m_level, piece.last,
                          piece.data);
    buffer.resize(piece.windowLength + length);
    piece.source = std::move(buffer);
    return piece;
}
