/*
 * Wraps the streams libisofs makes for added files, so that opens, reads and failures pass through
 * one shared report. DiscFileStream::watch swaps a file node for one whose stream carries a
 * Watched record, and libisofs then calls back through the table g_watchedClass. Each open asks
 * the shared DiscFileReads whether the record has an offset in a cache file and sets either the
 * cache descriptor or the source descriptor, which later reads use until the close. The library's
 * own stream stays in the record to answer for size, identity and comparison.
 */
#include "platform/disc/discfilestream.h"

#include "platform/profile/regularfile.h"
#include "platform/disc/discburnapi.h"
#include "platform/zip/zipsourceread.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// libisofs declares its stream structure for C only ("class" is a member's name); this
// is the same layout.
struct iso_stream
{
    IsoStreamIface *iface;
    int refcount;
    void *data;
};

// Leaves the cache file and its offsets alone, so a cache already set up stays in use afterwards.
void DiscFileReads::reset()
{
    QMutexLocker lock(&m_mutex);
    m_opened = 0;
    m_failed = false;
    m_failures.clear();
}

// Hands over the list and leaves an empty one, so each failure is delivered once; failed() stays
// true until reset().
QList<DiscFileReads::Failure> DiscFileReads::takeFailures()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_failures, {});
}

void DiscFileReads::noteFailure(int code, const QString &file)
{
    QMutexLocker lock(&m_mutex);
    m_failed = true;
    m_failures.append({code, file});
}

// File and offsets change under one lock, so cached() cannot pair a new file with old offsets. A
// stream already open keeps its descriptor; the change counts from its next open.
void DiscFileReads::useCache(const QString &file, const QHash<const void *, qint64> &offsets)
{
    QMutexLocker lock(&m_mutex);
    m_cacheFile = file;
    m_cacheOffsets = offsets;
}

void DiscFileReads::dropCache()
{
    useCache(QString(), {});
}

bool DiscFileReads::cached(const void *stream, QString *file, qint64 *offset) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_cacheOffsets.constFind(stream);
    if (found == m_cacheOffsets.cend())
        return false;
    *file = m_cacheFile;
    *offset = *found;
    return true;
}

namespace {

struct Watched
{
    // The library's stream of the file added: it knows its size and which file it is (as
    // it was found when added), but is never opened.
    IsoStream *inner;
    std::shared_ptr<DiscFileReads> reads;
    QString source;
    // Where the file added lies, a link at its name followed once, when it was added.
    QByteArray file;
    // While the data are read from the file: its descriptor.
    int fd = -1;
    // While the data are read from the image cache: its descriptor and the bytes left.
    int cache = -1;
    qint64 cacheLeft = 0;
};

// Casts without a check: only a stream whose iface is g_watchedClass may come here.
Watched *watched(IsoStream *stream)
{
    return static_cast<Watched *>(stream->data);
}

QString innerPath(IsoStream *stream)
{
    char *path = iso_stream_get_source_path(stream, 0);
    const QString source = path ? QFile::decodeName(path) : QString();
    std::free(path);
    return source;
}

// Opens the file's data in the image cache; the file was counted as it was cached.
int openCached(Watched *data, const QString &file, qint64 offset)
{
    data->cache = RegularFile::openForReading(QFile::encodeName(file).constData());
    // Moves to the start of this file's data. A seek that fails counts as a failed open, and the
    // descriptor goes back to -1 so that streamOpen() can be called again.
    if (data->cache < 0 || ::lseek(data->cache, offset, SEEK_SET) != offset) {
        if (data->cache >= 0)
            ::close(data->cache);
        data->cache = -1;
        data->reads->noteFailure(0, data->source);
        return ISO_FILE_ERROR;
    }
    data->cacheLeft = iso_stream_get_size(data->inner);
    return ISO_SUCCESS;
}

// Opens the file added, never waiting on a pipe, never through a link put at its name
// since, and only while it is the file added: another put in its place is not read. One
// gone or closed to us cannot be opened; one that stands in its place cannot be read.
int openSource(Watched *data)
{
    data->reads->noteOpened();
    unsigned int filesystem = 0;
    dev_t device = 0;
    ino_t inode = 0;
    iso_stream_get_id(data->inner, &filesystem, &device, &inode);
    struct stat opened;
    switch (ZipSourceRead::open(data->file, quint64(device), quint64(inode), data->fd, opened)) {
    case ZipSourceRead::Opened:
        return ISO_SUCCESS;
    case ZipSourceRead::Unreadable:
        data->reads->noteFailure(0, data->source);
        return ISO_FILE_ERROR;
    case ZipSourceRead::Replaced:
        break;
    }
    data->reads->noteFailure(1, data->source);
    return ISO_FILE_READ_ERROR;
}

int streamOpen(IsoStream *stream)
{
    Watched *data = watched(stream);
    // At most one of the two descriptors is set at a time. Opening again without a close would
    // overwrite it and leak the first.
    if (data->fd >= 0 || data->cache >= 0)
        return ISO_FILE_ALREADY_OPENED;
    QString cacheFile;
    qint64 offset = 0;
    if (data->reads->cached(data, &cacheFile, &offset))
        return openCached(data, cacheFile, offset);
    return openSource(data);
}

void closeData(Watched *data)
{
    for (int *fd : {&data->fd, &data->cache}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

int streamClose(IsoStream *stream)
{
    closeData(watched(stream));
    return ISO_SUCCESS;
}

int readCached(Watched *data, void *buffer, size_t count)
{
    // Other files' data may follow in the same cache file, so a read is cut at this file's end:
    // with 5000 bytes left and a count of 4096, full reads give 4096, then 904, then 0 for the
    // end.
    const size_t wanted = size_t(qMin<qint64>(qint64(count), data->cacheLeft));
    const ssize_t got = wanted > 0 ? ::read(data->cache, buffer, wanted) : 0;
    if (got < 0) {
        data->reads->noteFailure(1, data->source);
        return ISO_FILE_READ_ERROR;
    }
    data->cacheLeft -= got;
    return int(got);
}

off_t streamSize(IsoStream *stream)
{
    return iso_stream_get_size(watched(stream)->inner);
}

int streamRead(IsoStream *stream, void *buffer, size_t count)
{
    Watched *data = watched(stream);
    if (data->cache >= 0)
        return readCached(data, buffer, count);
    if (data->fd < 0)
        return ISO_FILE_NOT_OPENED;
    ssize_t got;
    // A signal can interrupt read() before any data arrive; that is retried, not reported as a
    // failure.
    do
        got = ::read(data->fd, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        data->reads->noteFailure(1, data->source);
        return ISO_FILE_READ_ERROR;
    }
    return int(got);
}

int streamRepeatable(IsoStream *stream)
{
    return iso_stream_is_repeatable(watched(stream)->inner);
}

void streamId(IsoStream *stream, unsigned int *fsId, dev_t *devId, ino_t *inoId)
{
    iso_stream_get_id(watched(stream)->inner, fsId, devId, inoId);
}

// Runs when the last reference goes. It gives back the reference on the inner stream that watch()
// took and deletes the record; libisofs frees the IsoStream itself.
void streamFree(IsoStream *stream)
{
    Watched *data = watched(stream);
    closeData(data);
    iso_stream_unref(data->inner);
    delete data;
}

int streamUpdateSize(IsoStream *stream)
{
    return iso_stream_update_size(watched(stream)->inner);
}

IsoStream *streamInput(IsoStream *stream, int)
{
    return watched(stream)->inner;
}

int streamCompare(IsoStream *one, IsoStream *other)
{
    return iso_stream_cmp_ino(watched(one)->inner, watched(other)->inner, 0);
}

// The table's address also marks a stream as watched: sourcePath() and collect() compare iface
// with it before they use the record.
IsoStreamIface g_watchedClass = {
    3, {'u', 's', 'e', 'r'}, streamOpen, streamClose, streamSize, streamRead, streamRepeatable,
    streamId, streamFree, streamUpdateSize, streamInput, streamCompare, nullptr,
};

} // namespace

IsoNode *DiscFileStream::watch(IsoImage *image, IsoNode *node,
                              const std::shared_ptr<DiscFileReads> &reads)
{
    if (!ISO_NODE_IS_FILE(node))
        return node;
    IsoFile *file = reinterpret_cast<IsoFile *>(node);
    IsoDir *parent = iso_node_get_parent(node);
    // The name and attributes are copied now, because iso_node_remove() below can free the node
    // together with its strings.
    const QByteArray name(iso_node_get_name(node));
    const mode_t mode = iso_node_get_permissions(node);
    const uid_t uid = iso_node_get_uid(node);
    const gid_t gid = iso_node_get_gid(node);
    const time_t atime = iso_node_get_atime(node);
    const time_t mtime = iso_node_get_mtime(node);
    const time_t ctime = iso_node_get_ctime(node);
    IsoStream *inner = iso_file_get_stream(file);
    // Keeps the library's stream alive when the node that owns it is removed; streamFree() gives
    // this reference back.
    iso_stream_ref(inner);

    // Uses malloc, not new, since libisofs releases streams with free(). The image is still
    // unchanged here, so a failure returns the original node, unwatched.
    auto *stream = static_cast<IsoStream *>(std::malloc(sizeof(IsoStream)));
    if (!stream) {
        iso_stream_unref(inner);
        return node;
    }
    const QString source = innerPath(inner);
    const QByteArray at = QFile::encodeName(QFileInfo(source).canonicalFilePath());
    *stream = {&g_watchedClass, 1, new Watched{inner, reads, source, at}};
    iso_node_remove(node);
    IsoFile *replacement = nullptr;
    if (iso_image_add_new_file(image, parent, name.constData(), stream, &replacement) < 0) {
        // The stream's one reference passes to the new node only on success. Dropping it here runs
        // streamFree(), which releases the inner stream and the record.
        iso_stream_unref(stream);
        return nullptr;
    }
    IsoNode *added = reinterpret_cast<IsoNode *>(replacement);
    iso_node_set_permissions(added, mode);
    iso_node_set_uid(added, uid);
    iso_node_set_gid(added, gid);
    iso_node_set_atime(added, atime);
    iso_node_set_mtime(added, mtime);
    iso_node_set_ctime(added, ctime);
    return added;
}

QString DiscFileStream::sourcePath(IsoFile *file)
{
    IsoStream *stream = iso_file_get_stream(file);
    if (stream && stream->iface == &g_watchedClass)
        return watched(stream)->source;
    return innerPath(stream);
}

namespace {

void collect(IsoDir *folder, QList<DiscFileStream::Data> *found)
{
    for (IsoNode *node : childNodes(folder)) {
        if (ISO_NODE_IS_DIR(node)) {
            collect(reinterpret_cast<IsoDir *>(node), found);
            continue;
        }
        if (!ISO_NODE_IS_FILE(node))
            continue;
        IsoStream *stream = iso_file_get_stream(reinterpret_cast<IsoFile *>(node));
        if (!stream || stream->iface != &g_watchedClass)
            continue;
        // The key is the address of the Watched record, the same pointer streamOpen() looks up
        // with cached().
        found->append({watched(stream), stream, qint64(iso_stream_get_size(stream))});
    }
}

} // namespace

QList<DiscFileStream::Data> DiscFileStream::sources(IsoImage *image)
{
    QList<Data> found;
    collect(iso_image_get_root(image), &found);
    return found;
}
