#include "platform/zip/zipupdatesource.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/system/processpriority.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitset.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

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
    auto file = std::make_unique<QFile>();
    // A file not opened reads as no archive.
    if (SharedFolderFile::openForReading(*file, path)) {
        const SharedFolderFile::Identity identity = SharedFolderFile::identity(*file);
        m_file = {path, identity.device, identity.inode};
        m_sealed = seal.valid() && FileDigest::bears(*file, seal);
    }
    m_device = std::move(file);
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
    const auto *file = dynamic_cast<const QFile *>(m_device.get());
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
