#include "platform/zip/zipsplitsink.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/destinationfilesystem.h"
#include "platform/system/driveinfo.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipformat.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
}

} // namespace

ZipSplitSink::ZipSplitSink(const QString &archive, qint64 pieceSize, Layout layout, ZipDiskChanger &changer)
    : m_archive(QFileInfo(archive).absoluteFilePath())
    , m_pieceSize(pieceSize > 0 ? std::max(pieceSize, MinimumPieceSize) : 0)
    , m_layout(layout)
    , m_changer(changer)
{
}

ZipSplitSink::~ZipSplitSink()
{
    discard();
}

std::optional<ZipSplitSink::Layout> ZipSplitSink::layoutFor(qint64 pieceSize, int spanningMode,
                                                             const QString &archive)
{
    if (const auto spanned = spannedLayout(spanningMode, archive))
        return spanned;
    if (pieceSize > 0)
        return Split;
    return std::nullopt;
}

std::optional<ZipSplitSink::Layout> ZipSplitSink::spannedLayout(int spanningMode, const QString &archive)
{
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(QFileInfo(archive).absolutePath());
    const bool removable = drive.kind == DriveInfo::Removable || drive.removable;
    if (spanningMode == 1 || (spanningMode == 2 && removable))
        return removable ? SpannedRemovable : SpannedFixed;
    return std::nullopt;
}

QString ZipSplitSink::splitPieceName(const QString &archive, int number)
{
    const QString suffix = QFileInfo(archive).suffix();
    const QString base = suffix.isEmpty() ? archive : archive.left(archive.size() - suffix.size() - 1);
    return base + QStringLiteral(".z") + twoDigits(number);
}

QString ZipSplitSink::fixedPartName(const QString &archive, int number)
{
    return number <= 1 ? archive : archive.left(archive.size() - 2) + twoDigits(number);
}

QString ZipSplitSink::partName(const QString &archive, int number, bool removable)
{
    return removable ? archive : fixedPartName(archive, number);
}

bool ZipSplitSink::open()
{
    ignoreFileSizeLimitSignal();
    QByteArray signature;
    ZipFormat::Writer(signature).u32(ZipFormat::SpanningSignature);
    QByteArray single;
    ZipFormat::Writer(single).u32(ZipFormat::SingleSegmentSignature);
    m_onlyPieceDigest.add(single);
    return startPiece() && write(signature);
}

quint64 ZipSplitSink::position() const
{
    return full() ? 0 : quint64(m_used);
}

quint32 ZipSplitSink::currentDisk() const
{
    return quint32(m_index + (full() ? 1 : 0));
}

quint64 ZipSplitSink::spaceLeft() const
{
    if (full())
        return quint64(m_pieceSize > 0 ? m_pieceSize : m_limit);
    return quint64(m_limit - m_used);
}

bool ZipSplitSink::write(const char *data, qint64 size)
{
    while (size > 0 && !m_failed) {
        if ((!m_out || full()) && !startPiece())
            break;
        const qint64 n = std::min(size, m_limit - m_used);
        if (m_out->write(data, n) != n) {
            m_failed = true;
            failedWith(errno);
            break;
        }
        const QByteArrayView bytes(data, n);
        m_partDigest.add(bytes);
        if (m_tail >= 0)
            m_tailDigest.add(bytes);
        // Past the mark, which the first piece's other digest has as the mark of one piece.
        if (m_index == 0 && m_used + n > 4)
            m_onlyPieceDigest.add(bytes.sliced(std::max<qint64>(0, 4 - m_used)));
        m_used += n;
        m_written += quint64(n);
        data += n;
        size -= n;
    }
    return !m_failed;
}

bool ZipSplitSink::keepTogether(quint64 size)
{
    if (m_failed || full() || size <= spaceLeft() || size > quint64(m_pieceSize > 0 ? m_pieceSize : m_limit))
        return !m_failed;
    // The piece ends short here, as other archivers end theirs: never padded.
    m_limit = m_used;
    return endPiece();
}

bool ZipSplitSink::startPiece()
{
    // A full piece is finished first, so that it is in place before the next disk is
    // asked for.
    if (m_out && !endPiece())
        return false;
    ++m_index;
    m_used = 0;
    if (m_layout == Split) {
        // Every piece is written under the archive's working names until the set is whole.
        auto piece = std::make_unique<SharedFolderFile::SaveFile>(m_archive);
        if (!piece->open()) {
            m_failed = true;
            return failedWith(piece->errorNumber());
        }
        m_out = &piece->file();
        m_pieces.push_back(std::move(piece));
        m_limit = m_pieceSize;
        m_partDigest.take();
        // A piece after the one the directory starts in is all directory.
        if (m_tail >= 0) {
            m_tail = 0;
            m_tailDigest.take();
        }
        return true;
    }
    for (bool ask = m_index > 0;; ask = true) {
        if (!diskReady(m_index + 1, ask))
            return !(m_failed = true);
        int error = 0;
        if (openPart(error))
            return true;
        // A removable disk that takes no file (write-protected, read-only) can be exchanged.
        if (m_layout != SpannedRemovable) {
            m_failed = true;
            return failedWith(error);
        }
        m_changer.diskRefused(QStringLiteral("This disk cannot be written: it is write-protected or read-only."));
    }
}

bool ZipSplitSink::openPart(int &error)
{
    const QString path = partPath();
    m_part = std::make_unique<SharedFolderFile::SaveFile>(path);
    // The part's folder, made on this disk where missing, is held while the part is made in
    // it: reached through its descriptor, not its path again.
    const SharedFolderFile::Folder folder(QFileInfo(path).absolutePath(), SharedFolderFile::Within::AnyFolder);
    if (!folder.isOpen() || folder.refused().refused() || !m_part->open()) {
        error = m_part->errorNumber();
        m_part.reset();
        return false;
    }
    m_partDigest.take();
    m_out = &m_part->file();
    return true;
}

bool ZipSplitSink::endPiece()
{
    const FileDigest::Digest digest = m_partDigest.take();
    if (m_layout == Split) {
        // Sealed as its last byte left it; on the disk before it takes its name, as an
        // archive of one file is.
        QFileDevice &piece = m_pieces.back()->file();
        const FileDigest::Seal seal = piece.flush()
            ? FileDigest::sealOf(piece, m_tail >= 0 ? m_tail : m_used, m_tailDigest.take().sha256, digest.sha256)
            : FileDigest::Seal();
        if ((m_failed = !m_pieces.back()->close()))
            failedWith(m_pieces.back()->errorNumber());
        m_finishedParts.push_back({m_used, digest.sha256, seal});
    } else {
        const QString path = partPath();
        if ((m_failed = !putInPlace(*m_part)))
            failedWith(m_part->errorNumber());
        m_part.reset();
        if (!m_failed) {
            m_finishedParts.push_back({m_used, digest.sha256, {}});
            m_writtenFiles.append({path, digest});
            m_changer.partWritten(qint32(m_finishedParts.size()), m_used, digest.sha256);
        }
    }
    m_out = nullptr;
    return !m_failed;
}

bool ZipSplitSink::diskReady(qint32 number, bool ask)
{
    const QString folder = QFileInfo(m_archive).absolutePath();
    for (;; ask = true) {
        if (ask && !m_changer.insertDisk(number)) {
            m_stopped = DiskRefused;
            return false;
        }
        // Every disk lies where the first lay, mounted there: a mount folder left empty
        // (or gone) belongs to the drive above it, which is no disk of the set.
        const DriveInfo drive = DriveInfoProvider::instance().driveFor(folder);
        if (number == 1)
            m_driveRoot = drive.rootPath;
        else if (drive.rootPath.isEmpty() || drive.rootPath != m_driveRoot) {
            m_changer.diskRefused(QStringLiteral("No disk is in the drive %1: insert disk #%2.")
                                      .arg(ShownName::escaped(m_driveRoot))
                                      .arg(number));
            continue;
        }
        // The disk was not exchanged: its part must stay.
        if (const int held = earlierPartHeld(); held > 0) {
            m_changer.diskRefused(QStringLiteral("This is disk %1 of this set.").arg(held));
            continue;
        }
        if (m_layout == SpannedRemovable && !drive.rootPath.isEmpty()) {
            QStringList held = QDir(drive.rootPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            held.removeAll(QStringLiteral("lost+found"));
            if (!held.isEmpty()) {
                const int action = m_changer.diskNotEmpty();
                if (action == ZipDiskChanger::DiskExchange)
                    continue;
                if (action != ZipDiskChanger::DiskEmptied && action != ZipDiskChanger::DiskAppend) {
                    m_stopped = Cancelled;
                    return false;
                }
            }
        }
        // The disk's free space, read again: it may just have been emptied. Read once more
        // after any room made on it: the room a removed file leaves is the part's. A part
        // is never larger than the largest file the disk's file system takes (FAT's 4 GiB − 1
        // byte): the set goes on on the next disk.
        const auto pieceLimit = [this, &folder] {
            const DestinationFileSystem disk = DestinationFileSystem::of(folder);
            qint64 limit = disk.bytesFree() - DiskReserve;
            if (const qint64 largest = disk.largestFile(); largest >= 0)
                limit = std::min(limit, largest);
            return m_pieceSize > 0 ? std::min(limit, m_pieceSize) : limit;
        };
        qint64 limit = pieceLimit();
        if (limit < MinimumPieceSize && m_changer.makeRoom(number, m_written))
            limit = pieceLimit();
        // A file this run did not write under the part's name is never written over; one
        // removed there to make room leaves its room.
        bool roomMade = false;
        if (limit >= MinimumPieceSize && nameTaken(number, roomMade)) {
            m_changer.diskRefused(m_layout == SpannedRemovable ? diskTakenText() : partNameTakenText(partPath()));
            continue;
        }
        if (roomMade)
            limit = pieceLimit();
        if (limit < MinimumPieceSize) {
            m_changer.diskRefused(diskFullText());
            continue;
        }
        m_limit = limit;
        return true;
    }
}

bool ZipSplitSink::nameTaken(qint32 number, bool &roomMade)
{
    const auto taken = [this] { return QFileInfo::exists(partPath()) || QFileInfo(partPath()).isSymLink(); };
    if (!taken())
        return false;
    roomMade = m_changer.makeRoom(number, m_written);
    return taken();
}

QString ZipSplitSink::partNameTakenText(const QString &part)
{
    return QStringLiteral("%1 has the name of this part: the run never writes over a file it did not write itself. "
                          "Move it away, or Cancel.")
        .arg(ShownName::escaped(part));
}

int ZipSplitSink::earlierPartHeld() const
{
    const QFileInfo part(partPath());
    if (!part.isFile())
        return 0;
    QByteArray held; // read once a part has the file's size
    for (size_t i = 0; i < m_finishedParts.size(); ++i) {
        if (m_finishedParts[i].size != part.size())
            continue;
        if (held.isEmpty() && (held = FileDigest::of(part.absoluteFilePath()).sha256).isEmpty())
            return 0;
        if (held == m_finishedParts[i].digest)
            return int(i) + 1;
    }
    return 0;
}

QString ZipSplitSink::partPath() const
{
    return m_layout == Split ? m_archive : partName(m_archive, m_index + 1, m_layout == SpannedRemovable);
}

bool ZipSplitSink::putInPlace(SharedFolderFile::SaveFile &file)
{
    file.setReplacing(SharedFolderFile::Replacing::OnlyIfFree);
    if (file.commit())
        return true;
    keepWhyNotCommitted(file);
    return false;
}

void ZipSplitSink::keepWhyNotCommitted(const SharedFolderFile::SaveFile &file)
{
    if (m_inTheWay.isEmpty())
        m_inTheWay = file.inTheWay();
    if (m_replaced.isEmpty() && file.replaced())
        m_replaced = file.workingPath();
}

void ZipSplitSink::startSealedTail()
{
    if (m_layout != Split)
        return;
    m_tail = full() ? m_limit : m_used;
    m_tailDigest.take();
}

bool ZipSplitSink::commit()
{
    if (m_failed || !m_out)
        return false;
    // A set of one piece is an ordinary archive: its mark says so, and so its digest does.
    if (m_index == 0) {
        char marker[4];
        qToLittleEndian(ZipFormat::SingleSegmentSignature, marker);
        if (!m_out->seek(0) || m_out->write(marker, 4) != 4)
            return failedWith(errno);
        m_partDigest = std::move(m_onlyPieceDigest);
    }
    if (!endPiece())
        return false;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const QString target = i + 1 < m_pieces.size() ? splitPieceName(m_archive, int(i) + 1) : m_archive;
        m_pieces[i]->setTarget(QFileInfo(target).fileName());
        if (!putInPlace(*m_pieces[i]))
            return failedWith(m_pieces[i]->errorNumber());
        m_writtenFiles.append({target, {m_finishedParts[i].size, m_finishedParts[i].digest}, m_finishedParts[i].seal});
    }
    m_pieces.clear();
    return true;
}

void ZipSplitSink::discard()
{
    m_pieces.clear();
    m_part.reset();
    m_out = nullptr;
}
