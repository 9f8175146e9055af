#include "platform/zip/zipupdatesource.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/system/processpriority.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitset.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An archive of one file read through a window of its bytes: what an update reads of it
// (its local headers, then each record's header, data and descriptor, mostly one after the
// other) comes from the window where it lies, read from the file a large block at a time,
// and what is larger than the window is read straight into place.
class UpdateSourceWindow : public QIODevice
{
public:
    explicit UpdateSourceWindow(int descriptor)
        : m_descriptor(descriptor)
    {
        struct stat state;
        m_size = ::fstat(descriptor, &state) == 0 ? qint64(state.st_size) : 0;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    static constexpr qint64 WindowSize = qint64(1) << 20;

    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        maxSize = std::min(maxSize, m_size - at);
        if (maxSize <= 0)
            return 0;
        if (maxSize >= WindowSize)
            return qint64(::pread(m_descriptor, data, size_t(maxSize), at));
        if (at < m_start || at + maxSize > m_start + m_window.size()) {
            m_window.resize(WindowSize);
            const ssize_t got = ::pread(m_descriptor, m_window.data(), size_t(WindowSize), at);
            m_window.resize(got > 0 ? qsizetype(got) : 0);
            m_start = at;
            if (got < 0)
                return -1;
        }
        const qint64 taken = std::min(maxSize, m_start + m_window.size() - at);
        std::copy_n(m_window.constData() + (at - m_start), taken, data);
        return taken;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_descriptor;
    qint64 m_size = 0;
    QByteArray m_window;
    qint64 m_start = 0;
};

} // namespace

ZipUpdateSource::ZipUpdateSource() = default;

ZipUpdateSource::~ZipUpdateSource()
{
    m_stopChecking = true;
    checkedWhole();
}

bool ZipUpdateSource::open(const QString &path, const FileDigest::Seal &seal)
{
    m_stopChecking = true;
    checkedWhole();
    m_pieces.clear();
    m_file = {};
    m_sealed = false;
    m_seal = seal;
    m_device.reset();
    m_opened = std::make_unique<QFile>();
    // A file not opened reads as no archive.
    if (SharedFolderFile::openForReading(*m_opened, path)) {
        const SharedFolderFile::Identity identity = SharedFolderFile::identity(*m_opened);
        m_file = {path, identity.device, identity.inode};
        m_sealed = seal.valid() && FileDigest::bears(*m_opened, seal);
        m_device = std::make_unique<UpdateSourceWindow>(m_opened->handle());
    } else {
        m_device = std::make_unique<QFile>();
    }
    if (m_directory.read(*m_device, m_sealed ? ZipDirectory::LocalRecords::Later : ZipDirectory::LocalRecords::Read))
        return true;
    m_sealed = false;
    m_file = {};
    return m_directory.splitSet() && openSet(path);
}

bool ZipUpdateSource::openSet(const QString &last)
{
    ZipFormat::EndRecords end;
    if (!m_device->seek(0) || !ZipFormat::readEndRecords(*m_device, end) || end.disk == 0
        || ZipSplitSet::piecesBeforeLast(last).isEmpty())
        return false;
    m_device.reset();
    m_opened.reset();
    // Every piece lies beside the last: none is asked for.
    const auto noDisk = [](qint32, const QString &, const QStringList &, bool) {
        return ZipSplitSet::DiskAnswer::Stopped;
    };
    ZipSplitSet set;
    if (set.gather(last, last, end, noDisk) != ZipResult::Success || !set.damages().isEmpty())
        return false;
    for (const QString &piece : set.pieceFiles()) {
        QFile file;
        if (!SharedFolderFile::openForReading(file, piece))
            return false;
        const SharedFolderFile::Identity identity = SharedFolderFile::identity(file);
        m_pieces.append({piece, identity.device, identity.inode});
    }
    m_device = set.device();
    return m_directory.read(*m_device);
}

bool ZipUpdateSource::localEntry(int index, ZipDirectory::Entry &entry)
{
    entry = m_directory.entries()[index];
    return m_directory.localRecord(*m_device, entry);
}

void ZipUpdateSource::startCheckingWhole()
{
    const QFile *file = m_opened.get();
    if (!m_sealed || !file || m_checker.joinable())
        return;
    m_stopChecking = false;
    m_heldSealed = false;
    // Read by its own offsets: the update reads the same descriptor meanwhile.
    m_checker = std::thread([this, descriptor = file->handle()] {
        ProcessPriority::applyToCurrentThread();
        FileDigest::Stream digest;
        QByteArray block(1 << 20, Qt::Uninitialized);
        qint64 at = 0;
        for (ssize_t got; !m_stopChecking && (got = ::pread(descriptor, block.data(), size_t(block.size()), at)) > 0; at += got)
            digest.add(QByteArrayView(block.constData(), got));
        m_heldSealed = !m_stopChecking && at == m_seal.size && digest.take().sha256 == m_seal.sha256;
    });
}

bool ZipUpdateSource::checkedWhole()
{
    if (m_checker.joinable())
        m_checker.join();
    return m_heldSealed;
}

QStringList ZipUpdateSource::pieceFiles() const
{
    QStringList files;
    for (const Piece &piece : m_pieces)
        files << piece.path;
    return files;
}

bool ZipUpdateSource::removeSet(bool inPieces)
{
    QVector<Piece> files = m_pieces;
    if (files.isEmpty() && inPieces && !m_file.path.isEmpty())
        files.append(m_file);
    if (files.isEmpty())
        return true;
    m_stopChecking = true;
    checkedWhole();
    m_device.reset();
    m_opened.reset();
    bool removed = true;
    for (const Piece &piece : std::as_const(files)) {
        const SharedFolderFile::Folder folder(QFileInfo(piece.path).absolutePath());
        const QString name = QFileInfo(piece.path).fileName();
        const SharedFolderFile::Identity now = folder.identity(name);
        if (!now.exists)
            continue;
        if (now.device != piece.device || now.inode != piece.inode || !folder.removeFile(name))
            removed = false;
    }
    m_pieces.clear();
    m_file = {};
    return removed;
}
