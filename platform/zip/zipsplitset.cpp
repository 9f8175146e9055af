#include "platform/zip/zipsplitset.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/driveinfo.h"
#include "platform/zip/zipaesentry.h"
#include "platform/zip/zipcutarchive.h"
#include "platform/zip/zipoverlap.h"
#include "platform/zip/zipsplitsink.h"
#include "platform/zip/zipresult.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <limits>
#include <map>

using namespace ZipFormat;

namespace {

constexpr qint64 SetCopyBlock = qint64(4) << 20;
// The most parts looked for beside the first one of a set spanned on one disk.
constexpr int MaxParts = 999;
// The most disks a set is read from (the classic end record counts them in 16 bits).
constexpr quint32 MaxDisks = 0xffff;

// The state of the libzip source: the joined stream read piece by piece.
struct JoinedStream
{
    QVector<ZipSplitSet::Piece> segments; // in order, then the tail
    QVector<quint64> starts;
    quint64 joinedLength = 0;
    QByteArray tail;
    quint64 position = 0;
    std::map<QString, std::unique_ptr<QFile>> files;
    zip_error_t error;

    quint64 size() const { return joinedLength + quint64(tail.size()); }

    zip_int64_t read(char *data, quint64 length)
    {
        quint64 done = 0;
        while (done < length && position < size()) {
            quint64 n = 0;
            if (position >= joinedLength) {
                n = std::min<quint64>(length - done, size() - position);
                memcpy(data + done, tail.constData() + (position - joinedLength), n);
            } else {
                const qsizetype s = qsizetype(std::upper_bound(starts.cbegin(), starts.cend(), position) - starts.cbegin()) - 1;
                if (s < 0) {
                    zip_error_set(&error, ZIP_ER_READ, EIO);
                    return -1;
                }
                const ZipSplitSet::Piece &piece = segments[s];
                const quint64 within = position - starts[s];
                if (within >= quint64(piece.length)) { // past the pieces' bytes
                    zip_error_set(&error, ZIP_ER_READ, EIO);
                    return -1;
                }
                n = std::min<quint64>(length - done, quint64(piece.length) - within);
                if (piece.file.isEmpty()) { // a piece that is missing reads as zeros
                    memset(data + done, 0, n);
                    done += n;
                    position += n;
                    continue;
                }
                std::unique_ptr<QFile> &file = files[piece.file];
                if (!file) {
                    file = std::make_unique<QFile>();
                    SharedFolderFile::openForReading(*file, piece.file);
                }
                if (!file->seek(piece.offset + qint64(within)) || file->read(data + done, qint64(n)) != qint64(n)) {
                    zip_error_set(&error, ZIP_ER_READ, EIO);
                    return -1;
                }
            }
            done += n;
            position += n;
        }
        return zip_int64_t(done);
    }
};

zip_int64_t joinedCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *stream = static_cast<JoinedStream *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        stream->position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return stream->read(static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = stream->size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&stream->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&stream->error);
        delete stream;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(stream->position, stream->size(), data, length, &stream->error);
        if (to < 0)
            return -1;
        stream->position = quint64(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(stream->position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&stream->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The joined stream as a device, for reading its end records.
class JoinedDevice : public QIODevice
{
public:
    explicit JoinedDevice(JoinedStream &stream) : m_stream(stream) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(m_stream.size()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        m_stream.position = quint64(pos());
        return m_stream.read(data, quint64(maxSize));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    JoinedStream &m_stream;
};

// The stream of the pieces as far as `length` (each starting in it where `starts` says),
// then `tail`.
std::unique_ptr<JoinedStream> joinedStream(const QVector<ZipSplitSet::Piece> &pieces, const QVector<quint64> &starts,
                                           quint64 length, const QByteArray &tail)
{
    auto stream = std::make_unique<JoinedStream>();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (starts[i] >= length)
            break;
        const quint64 within = std::min<quint64>(quint64(pieces[i].length), length - starts[i]);
        stream->segments.append({pieces[i].file, pieces[i].offset, qint64(within)});
        stream->starts.append(starts[i]);
    }
    stream->joinedLength = length;
    stream->tail = tail;
    zip_error_init(&stream->error);
    return stream;
}

// The joined stream of a set as a device of its own, open for reading.
class OwnJoinedDevice : public JoinedDevice
{
public:
    explicit OwnJoinedDevice(std::unique_ptr<JoinedStream> stream)
        : JoinedDevice(*stream)
        , m_own(std::move(stream))
    {
        open(QIODevice::ReadOnly);
    }
    ~OwnJoinedDevice() override { zip_error_fini(&m_own->error); }

private:
    std::unique_ptr<JoinedStream> m_own;
};

// The stream of the pieces joined in order.
void join(JoinedStream &whole, const QVector<ZipSplitSet::Piece> &pieces)
{
    zip_error_init(&whole.error);
    for (const ZipSplitSet::Piece &piece : pieces) {
        whole.segments.append(piece);
        whole.starts.append(whole.joinedLength);
        whole.joinedLength += quint64(piece.length);
    }
}

// The file `path` names, or where it is not there one beside it whose name differs in
// case alone (pieces copied from FAT or plain ISO 9660 media show in upper case: ZS.ZIP,
// ZS.Z01); `path` itself when neither lies there.
QString splitSetFileBeside(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    for (const QString &name : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    }
    return path;
}

// The files `base` + a number of `width` digits, from 1 to the highest that lies there
// (those missing between them too), whatever the case of their names.
QStringList numberedFiles(const QString &base, qsizetype width)
{
    const QFileInfo info(base);
    const QString prefix = info.fileName();
    QHash<int, QString> present;
    int highest = 0;
    for (const QString &name : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue; // (not a name filter: the name may hold a pattern's characters)
        const QString number = name.mid(prefix.size());
        bool ok = false;
        const int value = number.toInt(&ok);
        if (!ok || number.size() != width || value < 1 || quint32(value) > MaxDisks)
            continue;
        // The name as given wins over one that differs from it in case.
        if (!present.contains(value) || name.startsWith(prefix))
            present.insert(value, info.dir().filePath(name));
        highest = std::max(highest, value);
    }
    QStringList files;
    for (int number = 1; number <= highest; ++number)
        files.append(present.value(number, base + QStringLiteral("%1").arg(number, int(width), 10, QLatin1Char('0'))));
    return files;
}

const QRegularExpression &volumeName()
{
    static const QRegularExpression name(QStringLiteral("^(.+\\.zip)\\.(\\d{3,})$"), QRegularExpression::CaseInsensitiveOption);
    return name;
}

// How an entry's local header in a part of a set agrees with its record (`place`,
// `name`), and where a data descriptor follows within the part, its CRC too.
enum class PartEntry {
    Agrees,
    Disagrees,
    Unknown, // the part ends within the header
};

PartEntry partEntryAgreement(QFile &part, const DataPlace &place, const QByteArray &name)
{
    const auto partSize = quint64(part.size());
    if (place.localHeaderOffset >= partSize)
        return PartEntry::Disagrees;
    const QByteArray local = localHeaderBytes(part, place.localHeaderOffset);
    if (local.size() < LocalHeaderSize
        || local.size() < LocalHeaderSize + qFromLittleEndian<quint16>(local.constData() + 26)
                + qFromLittleEndian<quint16>(local.constData() + 28))
        return local.size() < 4 || qFromLittleEndian<quint32>(local.constData()) == LocalHeaderSignature
            ? PartEntry::Unknown
            : PartEntry::Disagrees;
    if (!localHeaderAgrees(local, place, name))
        return PartEntry::Disagrees;
    const quint64 descriptorAt = place.localHeaderOffset + quint64(local.size()) + place.compressedSize;
    if (!(place.flags & FlagDataDescriptor) || place.compressedSize > partSize || descriptorAt + 8 > partSize)
        return PartEntry::Agrees;
    // The descriptor's CRC, after its signature where it has one.
    char descriptor[8];
    if (!part.seek(qint64(descriptorAt)) || part.read(descriptor, 8) != 8)
        return PartEntry::Agrees;
    const quint32 first = qFromLittleEndian<quint32>(descriptor);
    const quint32 second = qFromLittleEndian<quint32>(descriptor + 4);
    return first == place.crc || (first == DataDescriptorSignature && second == place.crc) ? PartEntry::Agrees
                                                                                          : PartEntry::Disagrees;
}

} // namespace

ZipSplitSet::ZipSplitSet() = default;
ZipSplitSet::~ZipSplitSet() = default;

QString ZipSplitSet::lastPartBeside(const QString &first)
{
    // A disc holds one part: look past the gaps.
    for (int number = MaxParts; number >= 2; --number) {
        const QString part = ZipSplitSink::fixedPartName(first, number);
        if (QFile::exists(part))
            return part;
    }
    return {};
}

QString ZipSplitSet::lastSplitPiece(const QString &piece)
{
    const QString suffix = QFileInfo(piece).suffix();
    static const QRegularExpression pieceSuffix(QStringLiteral("^[zZ]\\d{2,}$"));
    if (!pieceSuffix.match(suffix).hasMatch())
        return {};
    const QString last = splitSetFileBeside(piece.left(piece.size() - suffix.size()) + QStringLiteral("zip"));
    return QFileInfo(last).isFile() ? last : QString();
}

bool ZipSplitSet::onRemovableDisk(const QString &path)
{
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(QFileInfo(path).absolutePath());
    return drive.kind == DriveInfo::Removable || drive.removable;
}

bool ZipSplitSet::noDiskAt(const QString &path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    return !folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString ZipSplitSet::noDiskText()
{
    return QStringLiteral("No disk is in the drive.");
}

bool ZipSplitSet::isVolumeName(const QString &path)
{
    return volumeName().match(QFileInfo(path).fileName()).hasMatch();
}

QStringList ZipSplitSet::volumesOf(const QString &path)
{
    const QRegularExpressionMatch match = volumeName().match(path);
    if (!match.hasMatch() || !isVolumeName(path))
        return {};
    return numberedFiles(match.captured(1) + u'.', match.capturedLength(2));
}

QStringList ZipSplitSet::piecesBefore(const QString &piece)
{
    static const QRegularExpression pieceName(QStringLiteral("^(.+\\.[zZ])(\\d{2,})$"));
    const QRegularExpressionMatch match = pieceName.match(piece);
    if (!match.hasMatch() || !lastSplitPiece(piece).isEmpty())
        return {};
    return numberedFiles(match.captured(1), match.capturedLength(2));
}

QStringList ZipSplitSet::piecesBeforeLast(const QString &last)
{
    const QString suffix = QFileInfo(last).suffix();
    if (suffix.compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0)
        return {};
    const QStringList pieces = numberedFiles(last.left(last.size() - suffix.size()) + (suffix.front().isUpper() ? u'Z' : u'z'), 2);
    // A set spanned on one disk names its later parts so too, after its first NAME.zip.
    return !pieces.isEmpty() && QFileInfo(pieces.first()).isFile() ? pieces : QStringList();
}

qint64 ZipSplitSet::takeNumberedPieces(const QStringList &files)
{
    m_names = files;
    // Every piece but the last has the same size, the largest of them (one cut short is
    // shorter): one that is missing is a gap of that size.
    qint64 pieceSize = 0;
    for (qsizetype i = 0; i + 1 < files.size(); ++i)
        pieceSize = std::max(pieceSize, QFileInfo(files[i]).size());
    for (const QString &file : files) {
        const QFileInfo info(file);
        m_pieces.append({info.isFile() ? file : QString(), 0, info.isFile() ? info.size() : pieceSize});
        if (!info.isFile())
            noteDamage(int(m_pieces.size()) - 1, ZipResult::WarnPieceDamaged);
    }
    return pieceSize;
}

int ZipSplitSet::gatherVolumes(const QStringList &volumes)
{
    m_volumes = true;
    const qint64 volumeSize = takeNumberedPieces(volumes);
    // A volume before the last that is shorter than another (the last one too, which is
    // never longer than the others) is cut short: every volume after it is read out of place.
    const int last = int(volumes.size()) - 1;
    const qint64 longest = std::max(volumeSize, m_pieces[last].length);
    bool earlierCut = false;
    for (int index = 0; index < last; ++index) {
        if (!m_pieces[index].file.isEmpty() && m_pieces[index].length < longest) {
            noteDamage(index, ZipResult::WarnPieceDamaged);
            earlierCut = true;
        }
    }
    JoinedStream whole;
    join(whole, m_pieces);
    JoinedDevice device(whole);
    device.open(QIODevice::ReadOnly);
    EndRecords end;
    const bool found = readEndRecords(device, end);
    zip_error_fini(&whole.error);
    if (found && end.disk == 0)
        return rewriteDirectory(end);
    // The set ends before its end records: a volume before the last is cut short (named
    // above), or else the last one is (it is shorter than the others), or the volume
    // after it is missing.
    if (!earlierCut) {
        if (end.damaged || (last > 0 && m_pieces[last].length < volumeSize)) {
            noteDamage(last, end.damaged ? ZipResult::WarnArchiveDamaged : ZipResult::WarnPieceDamaged);
        } else {
            const QRegularExpressionMatch match = volumeName().match(volumes.last());
            m_names.append(match.captured(1) + u'.'
                           + QStringLiteral("%1").arg(volumes.size() + 1, int(match.capturedLength(2)), 10, QLatin1Char('0')));
            noteDamage(last + 1, ZipResult::WarnPieceDamaged);
        }
    }
    return gatherScanned();
}

int ZipSplitSet::gatherPieces(const QStringList &pieces)
{
    takeNumberedPieces(pieces);
    const QString first = pieces.first();
    const QString last = splitSetFileBeside(first.left(first.lastIndexOf(u'.')) + QStringLiteral(".zip"));
    m_names.append(last);
    if (const QFileInfo info(last); info.isFile())
        m_pieces.append({last, 0, info.size()});
    noteDamage(int(pieces.size()), ZipResult::WarnPieceDamaged);
    return gatherScanned();
}

int ZipSplitSet::gatherScanned(std::optional<ZipCutArchive::Found> scanned)
{
    JoinedStream whole;
    join(whole, m_pieces);
    if (!scanned) {
        JoinedDevice device(whole);
        device.open(QIODevice::ReadOnly);
        scanned = ZipCutArchive::scan(device);
    }
    const ZipCutArchive::Found &found = *scanned;
    zip_error_fini(&whole.error);
    if (found.entries.isEmpty())
        return ZipResult::ArchiveUnreadable;
    m_joinedStart = whole.starts;
    m_joinedLength = found.end;
    QVector<EntryRecord> entries = found.entries;
    for (const qsizetype endless : found.endless)
        m_placeWarnings.insert(quint64(endless), ZipResult::WarnEntryEndUnknown);
    if (found.cut) {
        // Listed under its name, and named as cut short when read.
        m_cutShort.insert(quint64(entries.size()));
        m_unreachable.insert(quint64(entries.size()));
        entries.append(*found.cut);
    }
    for (const EntryRecord &record : entries) {
        addRecord(quint64(m_entryDisks.size()), record);
        const auto disk = std::upper_bound(m_joinedStart.cbegin(), m_joinedStart.cend(), record.localHeaderOffset) - m_joinedStart.cbegin() - 1;
        m_entryDisks.append(quint32(disk));
    }
    DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = quint64(entries.size());
    place.directoryOffset = m_joinedLength;
    place.directorySize = quint64(m_tail.size());
    m_tail += endRecords(place, {}, m_joinedLength + quint64(m_tail.size()));
    return ZipResult::Success;
}

int ZipSplitSet::gather(const QString &first, const QString &last, const EndRecords &end, const DiskRequest &requestDisk)
{
    if (end.disk >= MaxDisks || end.directoryDisk > end.disk)
        return ZipResult::ArchiveUnreadable;
    const qint32 disks = qint32(end.disk) + 1;
    // A set opened by its last part named after the first (NAME.z03 of three disks; a
    // split set's last piece has the archive's own name): the first is NAME.zip.
    const QString suffix = QFileInfo(last).suffix();
    const bool lastNamedAfterFirst = first == last && disks > 1 && suffix.size() == 3 && suffix.front().toLower() == u'z'
        && suffix.mid(1).toInt() == disks;
    const QString firstPart =
        lastNamedAfterFirst ? last.chopped(2) + (suffix.front() == u'Z' ? QStringLiteral("IP") : QStringLiteral("ip")) : first;
    const PartName split = [&](int index) {
        return index + 1 < disks ? splitSetFileBeside(ZipSplitSink::splitPieceName(last, index + 1)) : last;
    };
    const PartName fixed = [&](int index) {
        return index + 1 < disks ? splitSetFileBeside(ZipSplitSink::fixedPartName(firstPart, index + 1)) : last;
    };
    const PartName same = [&](int) { return last; };
    const auto beside = [&](const PartName &name) {
        for (int index = 0; index + 1 < disks; ++index) {
            if (!QFile::exists(name(index)))
                return false;
        }
        return true;
    };
    const auto anyBeside = [&](const PartName &name) {
        for (int index = 0; index + 1 < disks; ++index) {
            if (QFile::exists(name(index)))
                return true;
        }
        return false;
    };
    // The later parts named after the first: the set was opened by its first part's name and its
    // last part found by the names it gives them, or by that last part. Otherwise split pieces lie beside the
    // last one when any of them does, and always on a disk that is never exchanged: one
    // that is missing is then lost (read as an empty piece), not on another disk.
    const bool namedAfterFirst = last != firstPart;
    const bool removable = onRemovableDisk(last);
    const bool splitBeside = !namedAfterFirst && (disks == 1 || !removable || anyBeside(split));
    // The set lies in one folder, where on a disk that is never exchanged the parts
    // missing from it are asked for by their names. Later parts named after the first with
    // none beside the last were spanned over disks that were exchanged, whatever the
    // drive says of itself: each disk is asked for in turn.
    const bool oneFolder = splitBeside || (namedAfterFirst && (removable ? beside(fixed) : anyBeside(fixed)));
    const PartName &name = splitBeside ? split : namedAfterFirst ? fixed : same;
    if (oneFolder && !removable) {
        if (const int result = askForMissingParts(name, disks, requestDisk))
            return result;
    }
    // The parts of a set spanned over removable disks share one name: each is told by its disk.
    for (int index = 0; index < disks; ++index) {
        m_names.append(&name == &same && disks > 1 ? QStringLiteral("%1 (disk %2)").arg(last).arg(index + 1)
                                                   : name(index));
    }
    if (oneFolder) {
        for (int index = 0; index < disks; ++index)
            m_pieces.append({name(index), 0, QFileInfo(name(index)).size()});
    } else if (const int result = copyDiskByDisk(name, end, requestDisk)) {
        return result;
    }
    for (int index = 0; index + 1 < disks; ++index) {
        if (m_pieces[index].length == 0)
            noteAbsent(index);
    }
    return rewriteDirectory(end);
}

int ZipSplitSet::gatherCut(const QString &path, std::optional<ZipCutArchive::Found> scanned)
{
    m_names = QStringList{path};
    noteDamage(0, ZipResult::WarnArchiveCutShort);
    m_pieces = {{path, 0, QFileInfo(path).size()}};
    return gatherScanned(std::move(scanned));
}

int ZipSplitSet::gatherSalvaged(const QString &path, const EndRecords *end)
{
    m_names = QStringList{path};
    QFile file;
    if (!SharedFolderFile::openForReading(file, path))
        return ZipResult::ArchiveUnreadable;
    const quint64 fileSize = quint64(file.size());
    // By the place of their local headers.
    std::map<quint64, EntryRecord> entries;
    QByteArray directory;
    if (end && end->directoryOffset < fileSize) {
        file.seek(qint64(end->directoryOffset));
        directory = file.read(qint64(std::min<quint64>(end->directorySize, fileSize - end->directoryOffset)));
        // Every record whose signature is whole, also past a damaged one: each is taken
        // where its entry's local header holds its name.
        const QByteArray signature("PK\x01\x02", 4);
        for (qsizetype from = directory.indexOf(signature); from >= 0; from = directory.indexOf(signature, from + 4)) {
            Reader r(directory.constData() + from, directory.size() - from);
            EntryRecord record;
            if (!readCentralHeader(r, record) || record.diskStart != 0)
                continue;
            const quint64 at = record.localHeaderOffset + end->shift;
            const QByteArray header = localHeaderBytes(file, at);
            Reader local(header);
            EntryRecord found;
            if (!readLocalHeader(local, found) || found.name != record.name)
                continue; // the record is not what it claims
            // An AES field damaged in the record is read from the local header.
            if (record.method == MethodAes && !ZipAesEntry::fieldSound(record.extra) && ZipAesEntry::fieldSound(found.extra))
                record.extra = removeExtra(record.extra, TagAes) + extraField(TagAes, findExtra(found.extra, TagAes));
            record.localHeaderOffset = at;
            entries.emplace(at, std::move(record));
        }
    }
    ZipCutArchive::Found found = ZipCutArchive::scan(file);
    QSet<quint64> endless;
    for (const qsizetype index : found.endless)
        endless.insert(found.entries[index].localHeaderOffset);
    for (EntryRecord &local : found.entries)
        entries.emplace(local.localHeaderOffset, std::move(local));
    if (entries.empty())
        return damaged(0, ZipResult::WarnArchiveDamaged);
    noteDamage(0, ZipResult::WarnDirectoryDamaged);
    if (end)
        noteNotFound(directory, *end, entries);
    m_pieces = {{path, 0, qint64(fileSize)}};
    m_joinedStart = {0};
    m_joinedLength = fileSize;
    std::vector<ZipOverlap::Extent> reach;
    quint64 index = 0;
    for (const auto &[at, record] : entries) {
        if (endless.contains(at))
            m_placeWarnings.insert(index, ZipResult::WarnEntryEndUnknown);
        reach.push_back({at, at + LocalHeaderSize + quint64(record.name.size()) + record.compressedSize, index});
        addRecord(index++, record);
        m_entryDisks.append(0);
    }
    for (ZipOverlap::Extent &extent : reach)
        extent.whole = true; // each one's header was read and agrees with its record
    noteVerdict(ZipOverlap::judge(std::move(reach)));
    DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = quint64(entries.size());
    place.directoryOffset = m_joinedLength;
    place.directorySize = quint64(m_tail.size());
    m_tail += endRecords(place, end ? end->comment : QByteArray(), m_joinedLength + quint64(m_tail.size()));
    return ZipResult::Success;
}

void ZipSplitSet::noteNotFound(const QByteArray &directory, const EndRecords &end, const std::map<quint64, EntryRecord> &found)
{
    QSet<quint64> places;
    QSet<QByteArray> names;
    for (const auto &[at, record] : found) {
        places.insert(at);
        names.insert(record.name);
    }
    // Every record that can still be read, wherever the damage left it in the directory:
    // a file it describes is found by its place or by its name.
    quint64 described = 0;
    QSet<quint64> describedPlaces;
    QSet<QByteArray> describedNames;
    const QByteArray signature("PK\x01\x02", 4);
    for (qsizetype at = directory.indexOf(signature); at >= 0; at = directory.indexOf(signature, at + 4)) {
        Reader r(directory.constData() + at, directory.size() - at);
        EntryRecord record;
        if (!readCentralHeader(r, record) || record.name.isEmpty())
            continue;
        ++described;
        describedPlaces.insert(record.localHeaderOffset + end.shift);
        describedNames.insert(record.name);
        if (!places.contains(record.localHeaderOffset + end.shift) && !names.contains(record.name))
            m_damages.append({QString::fromUtf8(record.name), ZipResult::WarnEntryNotFound});
    }
    // The files known: those described, and those found that no record describes. More
    // counted by the end records were neither: they are counted, for nothing names them.
    quint64 known = described;
    for (const auto &[at, record] : found)
        known += !describedPlaces.contains(at) && !describedNames.contains(record.name) ? 1 : 0;
    if (end.entries > known)
        m_damages.append({m_names.value(0), ZipResult::WarnEntriesUncounted});
}

void ZipSplitSet::noteVerdict(const ZipOverlap::Verdict &verdict)
{
    for (const quint64 index : verdict.overlapping)
        m_placeWarnings.insert(index, ZipResult::WarnOverlapping);
    for (const quint64 index : verdict.damaged)
        m_placeWarnings.insert(index, ZipResult::WarnDataError);
}

QByteArray ZipSplitSet::recordName(quint64 index) const
{
    const char *record = m_tail.constData() + m_recordAt[size_t(index)];
    return QByteArray(record + CentralHeaderSize, qFromLittleEndian<quint16>(record + 28));
}

void ZipSplitSet::addRecord(quint64 index, const EntryRecord &record)
{
    if (record.name.contains('\0'))
        m_namesWithNul.insert(index, record.name);
    m_recordAt.push_back(quint32(m_tail.size()));
    if (record.method != MethodAes || ZipAesEntry::fieldSound(record.extra)) {
        m_tail += centralHeader(record);
        return;
    }
    // An AES field that cannot be read costs its entry only: listed, named when read.
    EntryRecord standIn = record;
    standIn.extra = removeExtra(record.extra, TagAes) + ZipAesEntry::standInField();
    m_tail += centralHeader(standIn);
    m_unreachable.insert(index);
}

void ZipSplitSet::noteDamage(int piece, int warning)
{
    const Damage damage{m_names.value(piece), warning};
    const bool noted = std::any_of(m_damages.cbegin(), m_damages.cend(),
                                   [&](const Damage &d) { return d.file == damage.file && d.warning == damage.warning; });
    if (!noted)
        m_damages.append(damage);
}

int ZipSplitSet::damaged(int piece, int warning)
{
    noteDamage(piece, warning);
    return ZipResult::ArchiveUnreadable;
}

int ZipSplitSet::askForMissingParts(const PartName &name, qint32 disks, const DiskRequest &requestDisk)
{
    while (requestDisk) {
        QStringList missing;
        qint32 first = 0;
        for (int index = disks - 2; index >= 0; --index) {
            if (!QFileInfo(name(index)).isFile()) {
                missing.prepend(QFileInfo(name(index)).fileName());
                first = index + 1;
            }
        }
        if (missing.isEmpty())
            break;
        const DiskAnswer answer = requestDisk(first, {}, missing, true);
        if (answer == DiskAnswer::Stopped)
            return ZipResult::DiskRefused;
        if (answer == DiskAnswer::Skipped)
            break;
    }
    return ZipResult::Success;
}

int ZipSplitSet::copyDiskByDisk(const PartName &name, const EndRecords &end, const DiskRequest &requestDisk)
{
    const qint32 disks = qint32(end.disk) + 1;
    m_copies = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("pendrel-set-XXXXXX")));
    if (!m_copies->open())
        return ZipResult::ArchiveUnreadable;
    m_pieces.resize(disks);
    m_copiedDigests = QVector<QByteArray>(disks);
    // The last disk is in place: its part first, then the others in order.
    if (!copyPart(name(disks - 1), disks - 1))
        return ZipResult::ArchiveUnreadable;
    noteDiskEntries(end);
    for (int index = 0; index + 1 < disks; ++index) {
        bool inPlace = false;
        DiskAnswer answer = DiskAnswer::Skipped;
        QString part = name(index);
        for (QString refusal; !inPlace && requestDisk
             && (answer = requestDisk(index + 1, refusal, {}, true)) == DiskAnswer::Inserted;) {
            part = name(index);
            refusal = partRefusal(part, index);
            if (const QString kept = refusal.isEmpty() || noDiskAt(part) ? QString() : keptCopyOf(part, index);
                !kept.isEmpty()) {
                part = kept;
                refusal.clear();
            }
            inPlace = refusal.isEmpty();
        }
        if (answer == DiskAnswer::Stopped)
            return ZipResult::DiskRefused;
        // A disk not at hand, the first one too, costs only what lies on it: its part
        // stays missing (named), and the directory on the last disk tells the rest.
        // Where no disk can be asked for, a set without its first disk is not read.
        if (inPlace && !copyPart(part, index))
            return ZipResult::ArchiveUnreadable;
        if (inPlace && part != name(index))
            m_names[index] = part;
        if (!inPlace && !requestDisk && index == 0)
            return ZipResult::DiskRefused;
        if (!inPlace)
            m_notInserted.insert(index);
    }
    return m_copies->flush() ? ZipResult::Success : ZipResult::ArchiveUnreadable;
}

void ZipSplitSet::noteDiskEntries(const EndRecords &end)
{
    const Piece &last = m_pieces.last();
    if (end.directoryDisk != end.disk || end.directorySize > 0x7fffffffu || end.directoryOffset > quint64(last.length)
        || end.directorySize > quint64(last.length) - end.directoryOffset)
        return;
    const qint64 writing = m_copies->pos();
    if (!m_copies->seek(last.offset + qint64(end.directoryOffset)))
        return;
    const QByteArray directory = m_copies->read(qint64(end.directorySize));
    m_copies->seek(writing);
    noteDiskEntries(directory, end.shift);
}

void ZipSplitSet::noteDiskEntries(const QByteArray &directory, quint64 shift)
{
    Reader r(directory);
    while (!r.atEnd()) {
        const char *const at = r.here();
        DataPlace place;
        if (!readCentralPlace(r, place))
            return;
        place.localHeaderOffset += shift;
        m_diskEntries[place.diskStart].append({place, QByteArray(at + CentralHeaderSize, place.nameLength)});
    }
}

bool ZipSplitSet::holdsNoneOfItsOwn(QFile &part, int index) const
{
    const auto entries = m_diskEntries.constFind(quint32(index));
    if (entries == m_diskEntries.cend())
        return false;
    bool disagrees = false;
    for (const DiskEntry &entry : *entries) {
        if (entry.place.localHeaderOffset >= quint64(part.size()))
            continue; // past a cut: the piece is short, not another
        const PartEntry agreement = partEntryAgreement(part, entry.place, entry.name);
        if (agreement == PartEntry::Agrees)
            return false;
        disagrees = disagrees || agreement == PartEntry::Disagrees;
    }
    return disagrees;
}

void ZipSplitSet::notePiecesOutOfPlace(const std::vector<Extent> &extents)
{
    for (int index = 0; index + 1 < m_pieces.size(); ++index) {
        QFile part;
        if (m_pieces[index].file.isEmpty() || m_pieces[index].length == 0
            || !SharedFolderFile::openForReading(part, m_pieces[index].file))
            continue;
        if (!holdsNoneOfItsOwn(part, index))
            continue;
        part.seek(0);
        const QByteArray head = part.read(4);
        const bool marked = head.size() == 4 && qFromLittleEndian<quint32>(head.constData()) == SpanningSignature;
        const int held = diskHeld(part, marked, index);
        noteDamage(index, held >= 0 ? ZipResult::WarnPieceOutOfPlace : ZipResult::WarnPieceForeign);
        m_outOfPlace.insert(index);
        // Whatever lies on it is not what the directory says lies there.
        const quint64 from = m_joinedStart[index];
        const quint64 to = from + quint64(m_pieces[index].length);
        for (const Extent &entry : extents) {
            if (entry.start < to && std::max(entry.leastEnd, entry.start + 1) > from)
                noteUnreachable(entry.index, index);
        }
    }
}

QString ZipSplitSet::partRefusal(const QString &path, int index) const
{
    // Whatever else is at the part's name (a named pipe) is never waited on.
    QFile part;
    if (!SharedFolderFile::openForReading(part, path))
        return noDiskAt(path) ? noDiskText() : QStringLiteral("This disk holds no part of this set.");
    const QByteArray digest = FileDigest::of(part).sha256;
    const qsizetype copied = digest.isEmpty() ? -1 : m_copiedDigests.indexOf(digest);
    if (copied >= 0)
        return QStringLiteral("This is disk %1 of this set.").arg(copied + 1);
    part.seek(0);
    const QByteArray head = part.read(4);
    const bool marked = head.size() == 4 && qFromLittleEndian<quint32>(head.constData()) == SpanningSignature;
    EndRecords end;
    part.seek(0);
    const bool ends = readEndRecords(part, end);
    const int held = diskHeld(part, marked, index);
    if (held == index && !ends)
        return {};
    if (held >= 0 && held != index)
        return QStringLiteral("This is disk %1 of this set.").arg(held + 1);
    // End records, or the mark of a first disk that is not this set's: another set's.
    if (ends || marked)
        return QStringLiteral("This disk holds another backup, not disk %1 of this set.").arg(index + 1);
    return QStringLiteral("This is not disk %1 of this set.").arg(index + 1);
}

QString ZipSplitSet::keptCopyOf(const QString &path, int index) const
{
    const QFileInfo part(path);
    const QRegularExpression copy(QStringLiteral("^%1[1-9][0-9]*\\.%2$")
                                      .arg(QRegularExpression::escape(part.completeBaseName()),
                                           QRegularExpression::escape(part.suffix())));
    const QDir folder = part.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::NoSymLinks).filter(copy)) {
        if (partRefusal(folder.filePath(name), index).isEmpty())
            return folder.filePath(name);
    }
    return {};
}

int ZipSplitSet::diskHeld(QFile &part, bool marked, int index) const
{
    // Every entry that starts on the disk agrees with its record, as far as the part
    // shows it: a disk of a later set of the same files (of the same size, its first
    // entry alike) differs in one of them.
    const auto holds = [&](int disk) {
        if (marked != (disk == 0))
            return false;
        const auto entries = m_diskEntries.constFind(quint32(disk));
        if (entries == m_diskEntries.cend())
            return disk == index; // no entry starts on it to tell it by
        bool told = false;
        for (const DiskEntry &entry : *entries) {
            const PartEntry agreement = partEntryAgreement(part, entry.place, entry.name);
            if (agreement == PartEntry::Disagrees)
                return false;
            told = told || agreement == PartEntry::Agrees;
        }
        return told;
    };
    if (holds(index))
        return index;
    for (int disk = 0; disk + 1 < m_pieces.size(); ++disk) {
        if (disk != index && m_copiedDigests.value(disk).isEmpty() && m_diskEntries.contains(quint32(disk)) && holds(disk))
            return disk;
    }
    return -1;
}

bool ZipSplitSet::copiedWhole() const
{
    return m_copies && m_notInserted.isEmpty() && m_damages.isEmpty()
        && std::none_of(m_copiedDigests.cbegin(), m_copiedDigests.cend(), [](const QByteArray &digest) { return digest.isEmpty(); });
}

bool ZipSplitSet::copiedLastPartAt(const QString &path) const
{
    // Only the last part, which holds the directory, tells the set: the first parts of two
    // sets of the same files can be alike byte for byte.
    if (!copiedWhole() || m_pieces.isEmpty())
        return false;
    // Whatever else is at the part's name (a named pipe) is never waited on.
    QFile part;
    if (!SharedFolderFile::openForReading(part, path))
        return false;
    // Read only when it has the part's size.
    const qsizetype last = m_pieces.size() - 1;
    return part.size() == m_pieces[last].length && FileDigest::of(part).sha256 == m_copiedDigests.value(last);
}

bool ZipSplitSet::copyPart(const QString &path, int index)
{
    QFile part;
    if (!SharedFolderFile::openForReading(part, path))
        return false;
    Piece &piece = m_pieces[index];
    piece.file = m_copies->fileName();
    piece.offset = m_copies->pos();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray block;
    while (!(block = part.read(SetCopyBlock)).isEmpty()) {
        digest.addData(block);
        if (m_copies->write(block) != block.size())
            return false;
    }
    piece.length = m_copies->pos() - piece.offset;
    m_copiedDigests[index] = digest.result();
    return part.error() == QFileDevice::NoError;
}

int ZipSplitSet::rewriteDirectory(const EndRecords &end)
{
    JoinedStream whole;
    join(whole, m_pieces);
    m_joinedStart = whole.starts;
    if (end.directoryDisk >= quint32(m_pieces.size()) || end.directorySize > 0x7fffffffu)
        return ZipResult::ArchiveUnreadable;
    const int lastDisk = int(m_pieces.size()) - 1;
    // The directory starts within its piece and lies within the pieces (volumes count
    // their offsets from the start of the first).
    const quint64 recordsPiece = m_volumes ? 0 : m_joinedStart[lastDisk];
    if (!m_volumes && end.directoryOffset >= quint64(m_pieces[end.directoryDisk].length)
        && end.directoryDisk != quint32(lastDisk))
        return damaged(int(end.directoryDisk), ZipResult::WarnPieceDamaged);
    const quint64 recordsAt = recordsPiece + end.recordsOffset;
    const auto directoryAt = [&whole](quint64 at) {
        char signature[4];
        whole.position = at;
        return whole.read(signature, 4) == 4 && qFromLittleEndian<quint32>(signature) == CentralHeaderSignature;
    };
    quint64 start = m_joinedStart[end.directoryDisk] + end.directoryOffset;
    quint64 size = end.directorySize;
    const bool whereRecorded = start <= recordsAt && size == recordsAt - start && directoryAt(start);
    // On the piece of the end records the directory ends where they start: an offset
    // or size that says otherwise is damaged.
    if (!whereRecorded && (m_volumes || end.directoryDisk == quint32(lastDisk))) {
        if (size <= recordsAt && directoryAt(recordsAt - size))
            start = recordsAt - size;
        else if (start < recordsAt && directoryAt(start))
            size = recordsAt - start;
        else
            return damaged(lastDisk, ZipResult::WarnArchiveDamaged);
        noteDamage(lastDisk, ZipResult::WarnArchiveDamaged);
    }
    const quint64 after = whole.joinedLength - m_joinedStart[end.directoryDisk];
    if (start - m_joinedStart[end.directoryDisk] > after || size > after - (start - m_joinedStart[end.directoryDisk]))
        return ZipResult::ArchiveUnreadable;
    m_joinedLength = start;
    // It ends where the end records start; else a piece before them is cut short.
    if (m_joinedLength + size != recordsAt)
        return damaged(lastDisk, ZipResult::WarnArchiveDamaged);
    QByteArray directory(qsizetype(size), Qt::Uninitialized);
    whole.position = m_joinedLength;
    if (whole.read(directory.data(), size) != zip_int64_t(size))
        return ZipResult::ArchiveUnreadable;

    // Every entry of the directory's size, however many the end records count.
    Reader r(directory);
    quint64 entries = 0;
    std::vector<Extent> extents;
    // Where entries lie within their own piece: entries of one piece that overlap read
    // one block over and over (a piece cut short shifts the joined places of those after
    // it, which noteCutEntries() tells apart).
    std::vector<ZipOverlap::Extent> reach;
    std::vector<quint64> compressedSizes;
    for (; !r.atEnd(); ++entries) {
        EntryRecord record;
        if (!readCentralHeader(r, record))
            return damaged(lastDisk, ZipResult::WarnArchiveDamaged);
        if (record.diskStart >= quint32(m_pieces.size()))
            return ZipResult::ArchiveUnreadable;
        // An entry starts within its piece, or its piece is cut short.
        if (!m_volumes && record.localHeaderOffset >= quint64(m_pieces[record.diskStart].length))
            noteUnreachable(entries, int(record.diskStart));
        else if (const int missing = missingDiskReached(
                     record.diskStart, record.localHeaderOffset,
                     LocalHeaderSize + quint64(record.name.size()) + record.compressedSize);
                 missing >= 0)
            noteUnreachable(entries, missing);
        const quint64 withinPiece = (quint64(record.diskStart) << 48) + record.localHeaderOffset + end.shift;
        reach.push_back({withinPiece, withinPiece + LocalHeaderSize + quint64(record.name.size()) + record.compressedSize, entries});
        m_entryDisks.append(record.diskStart);
        // Bytes put in front of an archive of one piece without adjusting its offsets.
        record.localHeaderOffset += m_joinedStart[record.diskStart] + end.shift;
        extents.push_back({record.localHeaderOffset,
                           record.localHeaderOffset + LocalHeaderSize + quint64(record.name.size()) + record.compressedSize,
                           entries, record.diskStart});
        compressedSizes.push_back(record.compressedSize);
        record.diskStart = 0;
        addRecord(entries, record);
    }
    if (!countAgrees(entries, end) || end.atOdds)
        noteDamage(lastDisk, ZipResult::WarnArchiveDamaged);
    ZipOverlap::Verdict verdict = ZipOverlap::judge(reach);
    if (!verdict.overlapping.empty() || !verdict.damaged.empty()) {
        // Measured again, each entry from its own local header: one whose header holds
        // a shorter name than its record is damaged (refused when read), and does not
        // cost its neighbour; nor does a size that runs over a header of its record's name.
        for (size_t i = 0; i < reach.size(); ++i) {
            QByteArray header(LocalHeaderSize, Qt::Uninitialized);
            whole.position = extents[i].start;
            const bool sound = whole.read(header.data(), LocalHeaderSize) == LocalHeaderSize
                && qFromLittleEndian<quint32>(header.constData()) == LocalHeaderSignature;
            const quint16 nameLength = sound ? qFromLittleEndian<quint16>(header.constData() + 26) : 0;
            reach[i].leastEnd = reach[i].start + LocalHeaderSize + compressedSizes[i]
                + (sound ? quint64(nameLength) + qFromLittleEndian<quint16>(header.constData() + 28) : 0);
            header.resize(nameLength);
            reach[i].whole = sound && whole.read(header.data(), nameLength) == nameLength && header == recordName(i);
        }
        verdict = ZipOverlap::judge(std::move(reach));
    }
    zip_error_fini(&whole.error);
    noteVerdict(verdict);
    // Pieces read where they lie are told by what they hold (those copied from their
    // disks were told so before they were taken).
    if (!m_volumes && !m_copies) {
        noteDiskEntries(directory, end.shift);
        notePiecesOutOfPlace(extents);
    }
    noteCutEntries(std::move(extents));
    DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = entries;
    place.directoryOffset = m_joinedLength;
    place.directorySize = quint64(m_tail.size());
    m_tail += endRecords(place, end.comment, m_joinedLength + quint64(m_tail.size()));
    return ZipResult::Success;
}

void ZipSplitSet::noteCutEntries(std::vector<Extent> extents)
{
    std::sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) { return a.start < b.start; });
    for (size_t i = 0; i < extents.size(); ++i) {
        const Extent &entry = extents[i];
        const quint64 next = i + 1 < extents.size() ? extents[i + 1].start : m_joinedLength;
        if (entry.leastEnd <= next || entry.start >= m_joinedLength || m_unreachable.contains(entry.index))
            continue;
        // Its data run into the next record: a piece it spans was cut short, most
        // likely the shortest of them.
        const auto nextDisk = quint32(std::upper_bound(m_joinedStart.cbegin(), m_joinedStart.cend(), next) - m_joinedStart.cbegin() - 1);
        if (nextDisk <= entry.disk)
            continue; // within one piece: the directory is wrong, not a piece
        quint32 cut = entry.disk;
        for (quint32 disk = entry.disk + 1; disk < nextDisk; ++disk) {
            if (m_pieces[disk].length < m_pieces[cut].length)
                cut = disk;
        }
        noteUnreachable(entry.index, int(cut));
    }
}

int ZipSplitSet::missingDiskReached(quint32 disk, quint64 at, quint64 length) const
{
    if (m_notInserted.isEmpty())
        return -1;
    quint64 end = length > std::numeric_limits<quint64>::max() - at ? std::numeric_limits<quint64>::max() : at + length;
    for (int piece = int(disk); piece < m_pieces.size(); ++piece) {
        if (m_notInserted.contains(piece))
            return piece;
        const auto pieceLength = quint64(m_pieces[piece].length);
        if (end <= pieceLength)
            return -1;
        end -= pieceLength;
    }
    return -1;
}

void ZipSplitSet::noteAbsent(int piece)
{
    if (m_outOfPlace.contains(piece))
        return; // named for what it holds
    noteDamage(piece, m_notInserted.contains(piece) ? ZipResult::WarnDiskNotInserted : ZipResult::WarnPieceDamaged);
}

void ZipSplitSet::noteUnreachable(quint64 index, int piece)
{
    noteAbsent(piece);
    m_unreachable.insert(index);
    if (m_notInserted.contains(piece))
        m_onMissingDisk.insert(index);
}

bool ZipSplitSet::headerHoldsName(quint64 index, zip_source *joined) const
{
    QByteArray local;
    DataPlace central;
    QByteArray name;
    return localHeaderOf(index, joined, local, central, name) && localHeaderHoldsName(local, name);
}

bool ZipSplitSet::headerAgrees(quint64 index, zip_source *joined) const
{
    QByteArray local;
    DataPlace central;
    QByteArray name;
    return localHeaderOf(index, joined, local, central, name) && localHeaderReadsAlike(local, central, name);
}

bool ZipSplitSet::localHeaderOf(quint64 index, zip_source *joined, QByteArray &local, DataPlace &central,
                                QByteArray &name) const
{
    if (index >= m_recordAt.size())
        return false;
    const qsizetype at = qsizetype(m_recordAt[size_t(index)]);
    Reader r(m_tail.constData() + at, m_tail.size() - at);
    if (!readCentralPlace(r, central))
        return false;
    name = QByteArray::fromRawData(m_tail.constData() + at + CentralHeaderSize, central.nameLength);
    // The header's fixed part, then its name and extra fields.
    local = QByteArray(LocalHeaderSize, Qt::Uninitialized);
    const auto readAt = [joined](char *data, quint64 offset, qsizetype size) {
        return zip_source_seek(joined, zip_int64_t(offset), SEEK_SET) == 0
            && zip_source_read(joined, data, zip_uint64_t(size)) == zip_int64_t(size);
    };
    if (!readAt(local.data(), central.localHeaderOffset, LocalHeaderSize))
        return false;
    const qsizetype rest = qsizetype(qFromLittleEndian<quint16>(local.constData() + 26))
        + qFromLittleEndian<quint16>(local.constData() + 28);
    local.resize(LocalHeaderSize + rest);
    return readAt(local.data() + LocalHeaderSize, central.localHeaderOffset + LocalHeaderSize, rest);
}

zip_source *ZipSplitSet::source(zip_error *error) const
{
    std::unique_ptr<JoinedStream> stream = joinedStream(m_pieces, m_joinedStart, m_joinedLength, m_tail);
    zip_source_t *source = zip_source_function_create(joinedCallback, stream.get(), error);
    if (!source) {
        zip_error_fini(&stream->error);
        return nullptr;
    }
    stream.release(); // libzip frees it
    return source;
}

std::unique_ptr<QIODevice> ZipSplitSet::device() const
{
    return std::make_unique<OwnJoinedDevice>(joinedStream(m_pieces, m_joinedStart, m_joinedLength, m_tail));
}
