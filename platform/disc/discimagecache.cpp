/*
 * Copies the data of an image's watched files into one temporary file and then points their
 * streams at it. The constructor totals the sizes and starts a thread; fill() checks the folder
 * and its free space, then copies file after file, noting each start offset. The offsets reach the
 * shared DiscFileReads only when the whole copy succeeded, so a failed or cancelled copy leaves
 * the streams on their sources.
 */
#include "platform/disc/discimagecache.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/discisowriter.h"

#include <QDir>
#include <QStorageInfo>

#include <utility>

namespace {

// Rounds up: with 2048-byte blocks, 0 bytes take 0 blocks, 2048 take 1 and 2049 take 2.
qint64 blocksOf(qint64 bytes)
{
    return (bytes + DiscIsoWriter::BlockBytes - 1) / DiscIsoWriter::BlockBytes;
}

} // namespace

DiscImageCache::DiscImageCache(IsoImage *image, const std::shared_ptr<DiscFileReads> &reads)
    : m_reads(reads)
    , m_files(DiscFileStream::sources(image))
{
    for (const DiscFileStream::Data &data : m_files) {
        m_blocks += blocksOf(data.size);
        m_bytes += data.size;
    }
    m_thread = std::thread([this] { fill(); });
}

DiscImageCache::~DiscImageCache()
{
    m_cancelled = true;
    // The thread may still call useCache(), so it must end before the offsets are dropped.
    if (m_thread.joinable())
        m_thread.join();
    m_reads->dropCache();
}

void DiscImageCache::fill()
{
    const QString folder = QDir::tempPath();
    m_file.setFileTemplate(folder + QStringLiteral("/pendrel-image-XXXXXX"));
    if (folder.isEmpty()) {
        m_error = QStringLiteral("The temporary folder for the image cache is missing");
    } else if (!m_file.open()) {
        m_error = QStringLiteral("Cannot create the image cache in %1: %2").arg(folder, m_file.errorString());
    } else if (QStorageInfo(folder).bytesAvailable() < m_bytes) {
        m_error = QStringLiteral("Not enough free space in %1 to cache the image (%2 bytes)").arg(folder).arg(m_bytes);
    } else {
        QHash<const void *, qint64> offsets;
        qint64 blocksBefore = 0;
        bool whole = true;
        for (const DiscFileStream::Data &data : std::as_const(m_files)) {
            offsets.insert(data.key, m_file.pos());
            if (!(whole = copy(data, blocksBefore)))
                break;
            blocksBefore += blocksOf(data.size);
            m_cached = blocksBefore;
        }
        // The streams open the copy by name with a descriptor of their own, so data still in Qt's
        // buffer would be missing for them.
        if (whole && !m_file.flush())
            m_error = QStringLiteral("Cannot write the image cache in %1: %2").arg(folder, m_file.errorString());
        else if (whole)
            m_reads->useCache(m_file.fileName(), offsets);
    }
    // Set last: m_error has no lock and may be read once this is true.
    m_done = true;
}

bool DiscImageCache::copy(const DiscFileStream::Data &data, qint64 blocksBefore)
{
    // The stream counts the file opened and reports what fails.
    if (iso_stream_open(data.stream) < 0)
        return false;
    QByteArray buffer(1 << 20, '\0');
    qint64 left = data.size;
    bool ok = true;
    while (left > 0 && ok && !m_cancelled) {
        const int got = iso_stream_read(data.stream, buffer.data(), size_t(qMin<qint64>(left, buffer.size())));
        if (got < 0) {
            ok = false;
            break;
        }
        // A file that shrank since it was added is made up to its size with zeros, as
        // the image writer does.
        if (got == 0)
            buffer.fill('\0');
        const qint64 part = got > 0 ? got : qMin<qint64>(left, buffer.size());
        ok = m_file.write(buffer.constData(), part) == part;
        if (!ok)
            m_error = QStringLiteral("Cannot write the image cache %1: %2")
                          .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
        left -= part;
        // Counts full blocks only, so a 5000-byte file ends at 2 here; fill() then raises it to 3.
        m_cached = blocksBefore + (data.size - left) / DiscIsoWriter::BlockBytes;
    }
    iso_stream_close(data.stream);
    return ok && !m_cancelled;
}
