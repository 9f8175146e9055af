#pragma once

#include "platform/disc/discfilestream.h"

#include <QString>
#include <QTemporaryFile>

#include <atomic>
#include <memory>
#include <thread>

struct Iso_Image;

// The image built on the local disc before it is written: the data of the image's files
// are copied one after another into a file in the temporary folder, on a thread of the
// cache's own, and the files then read from that copy, so a slow source cannot starve
// the writer. The copy is removed when the cache goes.
class DiscImageCache
{
public:
    // Starts the copy. The image must not change until it is done.
    DiscImageCache(Iso_Image *image, const std::shared_ptr<DiscFileReads> &reads);
    // Stops the copy and waits for it; the files read from their sources again.
    ~DiscImageCache();
    DiscImageCache(const DiscImageCache &) = delete;
    DiscImageCache &operator=(const DiscImageCache &) = delete;

    // 2048-byte blocks to copy, and copied so far.
    qint64 blocks() const { return m_blocks; }
    qint64 blocksCached() const { return m_cached.load(); }
    bool done() const { return m_done.load(); }
    void cancel() { m_cancelled = true; }
    // Once done, why the copy could not be made (the temporary folder); empty when it
    // was made, or stopped by a cancel or a file that failed (which `reads` tells).
    QString error() const { return m_error; }

private:
    void fill();
    // Copies one file's data to the end of the copy; false when it stops.
    bool copy(const DiscFileStream::Data &data, qint64 blocksBefore);

    std::shared_ptr<DiscFileReads> m_reads;
    QList<DiscFileStream::Data> m_files;
    QTemporaryFile m_file;
    qint64 m_blocks = 0;
    qint64 m_bytes = 0;
    std::atomic<qint64> m_cached{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_done{false};
    QString m_error;
    std::thread m_thread;
};
