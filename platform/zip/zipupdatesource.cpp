#include "platform/zip/zipupdatesource.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsealedread.h"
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

ZipUpdateSource::~ZipUpdateSource() = default;

void ZipUpdateSource::close()
{
    m_sealedRead.reset();
    m_device.reset();
    m_opened.reset();
}

bool ZipUpdateSource::open(const QString &path, const FileDigest::Seal &seal, const QList<FileDigest::Seal> &pieceSeals)
{
    close();
    m_pieces.clear();
    m_file = {};
    m_sealed = false;
    m_opened = std::make_unique<QFile>();
    // A file not opened reads as no archive.
    if (SharedFolderFile::openForReading(*m_opened, path)) {
        const SharedFolderFile::Identity identity = SharedFolderFile::identity(*m_opened);
        m_file = {path, identity.device, identity.inode, m_opened->size(), {}, seal};
        m_sealed = seal.valid() && FileDigest::bears(*m_opened, seal);
        m_device = std::make_unique<UpdateSourceWindow>(m_opened->handle());
    } else {
        m_device = std::make_unique<QFile>();
    }
    // A sealed file's local records are not read to find that it is the last piece of a set:
    // its end records, as the program wrote them, say so.
    ZipFormat::EndRecords end;
    const bool lastOfSealedSet = m_sealed && ZipFormat::readEndRecords(*m_device, end) && end.disk != 0;
    if (!lastOfSealedSet
        && m_directory.read(*m_device, m_sealed ? ZipDirectory::LocalRecords::Later : ZipDirectory::LocalRecords::Read))
        return true;
    m_sealed = false;
    m_file = {};
    return (lastOfSealedSet || m_directory.splitSet()) && openSet(path, seal, pieceSeals);
}

bool ZipUpdateSource::openSet(const QString &last, const FileDigest::Seal &seal, const QList<FileDigest::Seal> &pieceSeals)
{
    ZipFormat::EndRecords end;
    if (!m_device->seek(0) || !ZipFormat::readEndRecords(*m_device, end) || end.disk == 0
        || ZipSplitSet::piecesBeforeLast(last).isEmpty())
        return false;
    close();
    // Every piece lies beside the last: none is asked for.
    const auto noDisk = [](qint32, const QString &, const QStringList &, bool) {
        return ZipSplitSet::DiskAnswer::Stopped;
    };
    ZipSplitSet set;
    if (set.gather(last, last, end, noDisk) != ZipResult::Success || !set.damages().isEmpty())
        return false;
    const QStringList files = set.pieceFiles();
    bool sealed = pieceSeals.size() == files.size() - 1;
    for (qsizetype n = 0; n < files.size(); ++n) {
        auto file = std::make_shared<QFile>();
        if (!SharedFolderFile::openForReading(*file, files[n]))
            return false;
        const SharedFolderFile::Identity identity = SharedFolderFile::identity(*file);
        const FileDigest::Seal &pieceSeal = n + 1 < files.size() ? pieceSeals.value(n) : seal;
        sealed = sealed && pieceSeal.valid() && FileDigest::bears(*file, pieceSeal);
        m_pieces.append({files[n], identity.device, identity.inode, file->size(), file, pieceSeal});
    }
    m_device = set.device();
    // Each piece is known by its own seal: the directory's local records are read as
    // the entries are copied.
    m_sealed = sealed;
    if (m_directory.read(*m_device, m_sealed ? ZipDirectory::LocalRecords::Later : ZipDirectory::LocalRecords::Read))
        return true;
    m_sealed = false;
    return false;
}

bool ZipUpdateSource::localEntry(int index, ZipDirectory::Entry &entry)
{
    entry = m_directory.entries()[index];
    return m_directory.localRecord(*m_device, entry);
}

void ZipUpdateSource::startCheckingWhole()
{
    if (!m_sealed)
        return;
    QVector<ZipSealedRead::File> files;
    if (m_pieces.isEmpty()) {
        files.append({m_opened->handle(), m_file.seal});
    } else {
        for (const Piece &piece : std::as_const(m_pieces))
            files.append({piece.opened->handle(), piece.seal});
    }
    m_sealedRead = std::make_unique<ZipSealedRead>(files);
}

QIODevice &ZipUpdateSource::sealedDevice()
{
    return *m_sealedRead;
}

bool ZipUpdateSource::checkedWhole()
{
    return m_sealedRead && m_sealedRead->heldSealed();
}

QList<qint64> ZipUpdateSource::pieceSizes() const
{
    QList<qint64> sizes;
    for (const Piece &piece : m_pieces)
        sizes << piece.size;
    return sizes;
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
    close();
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
