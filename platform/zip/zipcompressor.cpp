#include "platform/zip/zipcompressor.h"

#include "platform/system/processpriority.h"
#include "platform/zip/zipdeflate.h"
#include "platform/zip/zipformat.h"

#include <QFile>

#include <chrono>

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The abort flag is set without the lock, so a change of it may wake nobody: waits
// look at it again this often.
constexpr std::chrono::milliseconds AbortPoll(50);

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on failure.
qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Whether a file still is what it was when it was opened: the same file at its path,
// of the same size and modification time. A file written to while it is read no longer
// is, and what was read of it may mix two versions.
bool unchangedSince(const struct stat &opened, const QByteArray &path)
{
    struct stat now;
    return ::stat(path.constData(), &now) == 0 && now.st_dev == opened.st_dev
        && now.st_ino == opened.st_ino && now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec;
}

} // namespace

ZipParallelCompressor::ZipParallelCompressor(QVector<ZipCompressionTask> tasks, int level, int threads,
                                             const std::atomic_bool &abort)
    : m_tasks(std::move(tasks))
    , m_level(level)
    , m_abort(abort)
{
    for (int t = 0; t < m_tasks.size(); ++t) {
        const qint64 size = m_tasks[t].size;
        if (!isChunked(size)) {
            m_units.push_back({t, 0, size, true});
            continue;
        }
        for (qint64 offset = 0; offset < size; offset += ChunkSize)
            m_units.push_back({t, offset, std::min(ChunkSize, size - offset), offset + ChunkSize >= size});
    }
    threads = std::max(1, threads);
    m_inflightLimit = qint64(threads) * 2 * WholeLimit;
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

ZipParallelCompressor::~ZipParallelCompressor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ZipParallelCompressor::work()
{
    ProcessPriority::applyToCurrentThread();
    ZipDeflater deflater;
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [&] {
                if (m_stopping || m_abort || m_nextUnit >= m_units.size())
                    return true;
                return m_inflight == 0 || m_inflight + m_units[m_nextUnit].length <= m_inflightLimit;
            };
            while (!m_changed.wait_for(lock, AbortPoll, ready)) {
            }
            if (m_stopping || m_abort || m_nextUnit >= m_units.size())
                return;
            index = m_nextUnit++;
            m_inflight += m_units[index].length;
        }
        ZipCompressedPiece piece = process(m_units[index], deflater);
        {
            std::lock_guard lock(m_mutex);
            m_done.emplace(index, std::move(piece));
        }
        m_changed.notify_all();
    }
}

bool ZipParallelCompressor::next(ZipCompressedPiece &piece)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [&] { return m_abort || m_nextOut >= m_units.size() || m_done.count(m_nextOut); };
        while (!m_changed.wait_for(lock, AbortPoll, ready)) {
        }
        if (m_abort || m_nextOut >= m_units.size())
            return false;
        auto found = m_done.find(m_nextOut);
        piece = std::move(found->second);
        m_done.erase(found);
        m_inflight -= m_units[m_nextOut].length;
        ++m_nextOut;
        m_changed.notify_all();
        if (piece.task == m_endedTask)
            continue; // beyond the early end of a file that shrank
        if (piece.last) {
            // Every chunk of the file has been read by now.
            m_endedTask = piece.task;
            const auto opened = m_openFiles.find(piece.task);
            if (opened != m_openFiles.end()) {
                piece.changedWhileRead = piece.changedWhileRead || !unchangedSince(opened->second->opened, m_tasks[piece.task].nativePath);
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
        piece.data = m_mender->deflateChunk(m_previousTail, data, length, m_level, piece.last);
        piece.changedWhileRead = true;
    }
    if (piece.last)
        m_previousTail.clear();
    else if (length >= ZipDeflater::WindowSize)
        m_previousTail = QByteArray(data + length - ZipDeflater::WindowSize, ZipDeflater::WindowSize);
    else
        m_previousTail = (m_previousTail + QByteArray(data, length)).right(ZipDeflater::WindowSize);
    piece.source.clear();
}

ZipCompressedPiece ZipParallelCompressor::process(const Unit &unit, ZipDeflater &deflater)
{
    ZipCompressedPiece piece = isChunked(m_tasks[unit.task].size) ? processChunk(unit, deflater) : processWhole(unit, deflater);
    piece.task = unit.task;
    return piece;
}

ZipCompressedPiece ZipParallelCompressor::processWhole(const Unit &unit, ZipDeflater &deflater) const
{
    const ZipCompressionTask &task = m_tasks[unit.task];
    ZipCompressedPiece piece;
    piece.last = true;
    QByteArray input;
    if (task.link) {
        input = task.linkTarget;
    } else {
        QFile file;
        if (!ZipFormat::openNative(file, task.nativePath)) {
            piece.readFailed = true;
            return piece;
        }
        struct stat opened;
        const bool known = fstat(file.handle(), &opened) == 0;
        input = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            piece.readFailed = true;
            return piece;
        }
        piece.changedWhileRead = !known || !unchangedSince(opened, task.nativePath);
    }
    piece.rawLength = input.size();
    piece.crc = quint32(libdeflate_crc32(0, input.constData(), size_t(input.size())));
    if (m_level > 0)
        piece.data = deflater.deflateWhole(input.constData(), input.size(), m_level);
    if (piece.data.isEmpty()) {
        piece.data = input;
        piece.method = ZipFormat::MethodStored;
    } else {
        piece.method = ZipFormat::MethodDeflated;
    }
    if (task.encryptor) {
        const std::unique_ptr<ZipEncryptor> encryptor = task.encryptor(piece.crc);
        const QByteArray header = encryptor->header(); // the header goes through the cipher first
        encryptor->encrypt(piece.data.data(), piece.data.size());
        piece.data = header + piece.data + encryptor->trailer();
    }
    return piece;
}

std::shared_ptr<const ZipParallelCompressor::OpenFile> ZipParallelCompressor::openFile(int task)
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const OpenFile> &file = m_openFiles[task];
    if (!file) {
        auto opened = std::make_shared<OpenFile>();
        opened->fd = ::open(m_tasks[task].nativePath.constData(), O_RDONLY | O_CLOEXEC);
        if (opened->fd < 0 || fstat(opened->fd, &opened->opened) != 0) {
            m_openFiles.erase(task);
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
    const std::shared_ptr<const OpenFile> file = openFile(unit.task);
    if (!file) {
        piece.readFailed = true;
        piece.last = true;
        return piece;
    }
    const qint64 windowLength = m_level > 0 ? std::min<qint64>(unit.offset, ZipDeflater::WindowSize) : 0;
    QByteArray buffer(windowLength + unit.length, Qt::Uninitialized);
    const qint64 got = readAt(file->fd, buffer.data(), buffer.size(), unit.offset - windowLength);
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
        piece.data = QByteArray(data, length);
        return piece;
    }
    piece.windowLength = std::min(windowLength, got);
    piece.data = deflater.deflateChunk(buffer.left(piece.windowLength), data, length, m_level, piece.last);
    buffer.truncate(piece.windowLength + length);
    piece.source = buffer;
    return piece;
}
