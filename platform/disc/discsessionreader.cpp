/*
 * Imports one session's file tree with libisofs and answers questions about it. The constructor
 * does the whole import and leaves m_image null when a step fails; the other methods test that
 * pointer and give an empty or null result without it. Names and paths come from the imported
 * nodes, while open wraps a file node's stream in a SessionFile that fetches the data as it is
 * read.
 */
#include "platform/disc/discsessionreader.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/discimagepath.h"
#include "platform/disc/disclibraries.h"

#include <QFile>

namespace {

// One file of a session, read through libisofs's stream of the file's extents.
class SessionFile : public QIODevice
{
public:
    SessionFile(IsoImage *image, IsoStream *stream)
        : m_image(image)
        , m_stream(stream)
    {
        // Own references let the device outlive the DiscSessionReader that opened it.
        iso_image_ref(m_image);
        iso_stream_ref(m_stream);
    }

    ~SessionFile() override
    {
        // The stream must be closed before its reference is given back.
        SessionFile::close();
        iso_stream_unref(m_stream);
        iso_image_unref(m_image);
    }

    bool open(OpenMode mode) override
    {
        // ReadWrite contains the WriteOnly bit, so it is refused too.
        if ((mode & WriteOnly) || iso_stream_open(m_stream) < 0)
            return false;
        // Set before the base class opens, so that close still ends the stream if QIODevice::open
        // fails.
        m_open = true;
        return QIODevice::open(mode | Unbuffered);
    }

    void close() override
    {
        if (m_open)
            iso_stream_close(m_stream);
        m_open = false;
        QIODevice::close();
    }

    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(iso_stream_get_size(m_stream)); }
    // With 2000 of 5000 bytes read this gives 3000, plus what QIODevice itself holds, such as
    // bytes put back after a peek.
    qint64 bytesAvailable() const override { return size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A sequential device reports its end with -1; 0 would mean that no data is there yet.
        if (m_read >= size())
            return -1;
        qint64 total = 0;
        while (total < maxSize) {
            // iso_stream_read returns an int, so a request is split into pieces of at most 1 MiB:
            // 2.5 MiB is read as 1, 1 and 0.5.
            const size_t chunk = size_t(std::min<qint64>(maxSize - total, 1 << 20));
            const int got = iso_stream_read(m_stream, data + total, chunk);
            if (got < 0)
                return total > 0 ? total : -1;
            if (got == 0)
                break;
            total += got;
        }
        m_read += total;
        return total;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    IsoImage *m_image;
    IsoStream *m_stream;
    bool m_open = false;
    qint64 m_read = 0;
};

} // namespace

DiscSessionReader::DiscSessionReader(const QString &medium, qint64 startBlock)
{
    // libisofs takes the start block as a uint32_t; a larger value would be cut to another block
    // by the cast below.
    if (!DiscLibraries::ensureInitialised() || startBlock < 0 || startBlock > 0xffffffffLL)
        return;
    IsoDataSource *source = nullptr;
    if (iso_data_source_new_from_file(QFile::encodeName(medium).constData(), &source) < 0)
        return;
    IsoReadOpts *opts = nullptr;
    IsoImage *image = nullptr;
    if (iso_read_opts_new(&opts, 0) >= 0 && iso_image_new("", &image) >= 0) {
        iso_read_opts_set_start_block(opts, uint32_t(startBlock));
        iso_read_opts_set_no_iso1999(opts, 1);
        IsoReadImageFeatures *features = nullptr;
        if (iso_image_import(image, source, opts, &features) >= 0) {
            // The reference passes to the member; clearing the local keeps the release below for
            // an image whose import failed.
            m_image = image;
            image = nullptr;
        }
        if (features)
            iso_read_image_features_destroy(features);
    }
    if (image)
        iso_image_unref(image);
    if (opts)
        iso_read_opts_free(opts);
    iso_data_source_unref(source);
    // Empties the shared queue, so that messages of this import do not turn up in the next
    // operation's result.
    DiscLibraries::takeMessages();
}

DiscSessionReader::~DiscSessionReader()
{
    if (m_image)
        iso_image_unref(m_image);
}

QString DiscSessionReader::volumeId() const
{
    const char *id = m_image ? iso_image_get_volume_id(m_image) : nullptr;
    return id ? QString::fromUtf8(id).trimmed() : QString();
}

QStringList DiscSessionReader::rootNames() const
{
    QStringList names;
    if (m_image)
        for (IsoNode *node : childNodes(iso_image_get_root(m_image)))
            names.append(QString::fromUtf8(iso_node_get_name(node)));
    return names;
}

QStringList DiscSessionReader::filePaths() const
{
    QStringList paths;
    if (!m_image)
        return paths;
    // A queue instead of recursion: the files of a folder come before those of its subfolders. A
    // root holding a.txt, Data/b.txt and c.txt gives /a.txt, /c.txt, /Data/b.txt.
    QList<std::pair<IsoDir *, QString>> folders{{iso_image_get_root(m_image), QString()}};
    while (!folders.isEmpty()) {
        const auto [folder, path] = folders.takeFirst();
        for (IsoNode *node : childNodes(folder)) {
            const QString child = path + u'/' + QString::fromUtf8(iso_node_get_name(node));
            if (ISO_NODE_IS_DIR(node))
                folders.append({reinterpret_cast<IsoDir *>(node), child});
            else
                paths.append(child);
        }
    }
    return paths;
}

std::unique_ptr<QIODevice> DiscSessionReader::open(const QString &imagePath) const
{
    const std::optional<QStringList> parts = DiscImagePath::parts(imagePath);
    if (!m_image || !parts || parts->isEmpty())
        return nullptr;
    IsoNode *node = nullptr;
    const QByteArray path = DiscImagePath::join(*parts).toUtf8();
    // The result 1 means found; 0 (no such path) and negative errors leave no node to test, so the
    // type check comes second.
    if (iso_image_path_to_node(m_image, path.constData(), &node) != 1 || !ISO_NODE_IS_FILE(node))
        return nullptr;
    auto file = std::make_unique<SessionFile>(m_image, iso_file_get_stream(reinterpret_cast<IsoFile *>(node)));
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}
