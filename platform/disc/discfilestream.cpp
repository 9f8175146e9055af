#include "platform/disc/discfilestream.h"

#include "platform/profile/regularfile.h"
#include "platform/disc/discburnapi.h"

#include <QFile>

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

void DiscFileReads::reset()
{
    QMutexLocker lock(&m_mutex);
    m_opened = 0;
    m_failed = false;
    m_failures.clear();
}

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
    IsoStream *inner;
    std::shared_ptr<DiscFileReads> reads;
    QString source;
    // While the data are read from the image cache: its descriptor and the bytes left.
    int cache = -1;
    qint64 cacheLeft = 0;
};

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

int streamOpen(IsoStream *stream)
{
    Watched *data = watched(stream);
    QString cacheFile;
    qint64 offset = 0;
    if (data->reads->cached(data, &cacheFile, &offset))
        return openCached(data, cacheFile, offset);
    data->reads->noteOpened();
    const int result = iso_stream_open(data->inner);
    if (result < 0)
        data->reads->noteFailure(0, data->source);
    return result;
}

int streamClose(IsoStream *stream)
{
    Watched *data = watched(stream);
    if (data->cache < 0)
        return iso_stream_close(data->inner);
    ::close(data->cache);
    data->cache = -1;
    return ISO_SUCCESS;
}

int readCached(Watched *data, void *buffer, size_t count)
{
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
    const int result = iso_stream_read(data->inner, buffer, count);
    if (result < 0)
        data->reads->noteFailure(1, data->source);
    return result;
}

int streamRepeatable(IsoStream *stream)
{
    return iso_stream_is_repeatable(watched(stream)->inner);
}

void streamId(IsoStream *stream, unsigned int *fsId, dev_t *devId, ino_t *inoId)
{
    iso_stream_get_id(watched(stream)->inner, fsId, devId, inoId);
}

void streamFree(IsoStream *stream)
{
    Watched *data = watched(stream);
    if (data->cache >= 0)
        ::close(data->cache);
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
    const QByteArray name(iso_node_get_name(node));
    const mode_t mode = iso_node_get_permissions(node);
    const uid_t uid = iso_node_get_uid(node);
    const gid_t gid = iso_node_get_gid(node);
    const time_t atime = iso_node_get_atime(node);
    const time_t mtime = iso_node_get_mtime(node);
    const time_t ctime = iso_node_get_ctime(node);
    IsoStream *inner = iso_file_get_stream(file);
    iso_stream_ref(inner);

    auto *stream = static_cast<IsoStream *>(std::malloc(sizeof(IsoStream)));
    if (!stream) {
        iso_stream_unref(inner);
        return node;
    }
    *stream = {&g_watchedClass, 1, new Watched{inner, reads, innerPath(inner)}};
    iso_node_remove(node);
    IsoFile *replacement = nullptr;
    if (iso_image_add_new_file(image, parent, name.constData(), stream, &replacement) < 0) {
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
        Watched *data = watched(stream);
        found->append({data, data->inner, data->source, qint64(iso_stream_get_size(data->inner))});
    }
}

} // namespace

QList<DiscFileStream::Data> DiscFileStream::sources(IsoImage *image)
{
    QList<Data> found;
    collect(iso_image_get_root(image), &found);
    return found;
}
