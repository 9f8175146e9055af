#include "platform/zip/ziparchivereader.h"

#include <QStringDecoder>

#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/fileattributes.h"
#include "platform/zip/zipaesentry.h"
#include "platform/zip/zipcutarchive.h"
#include "platform/zip/zipentrynames.h"
#include "platform/zip/zipentryselection.h"
#include "platform/zip/ziplzmaentry.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsplitset.h"
#include "platform/zip/zipresult.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipFormat;

namespace {

constexpr zip_uint64_t ReadBlock = 1 << 20;
constexpr zip_uint64_t SmallBlock = 16 << 10;
constexpr quint8 TimeModified = 1;
constexpr quint8 TimeAccessed = 2;
constexpr quint8 TimeCreated = 4;

QByteArray extraOf(zip_t *archive, zip_uint64_t index, zip_uint16_t tag, zip_flags_t where)
{
    zip_uint16_t length = 0;
    const zip_uint8_t *data = zip_file_extra_field_get_by_id(archive, index, tag, 0, &length, where);
    return data ? QByteArray(reinterpret_cast<const char *>(data), length) : QByteArray();
}

// The NTFS times: modification, access and creation, in 100-nanosecond steps since 1601.
bool readNtfsTimes(const QByteArray &field, ZipEntryInfo &info)
{
    Reader r(field);
    r.skip(4);
    while (r.ok()) {
        const quint16 tag = r.u16();
        const quint16 size = r.u16();
        if (!r.ok())
            break;
        if (tag == 1 && size >= 24) {
            const QDateTime modified = fromFileTime(r.u64());
            info.accessed = fromFileTime(r.u64());
            info.created = fromFileTime(r.u64());
            if (modified.isValid())
                info.modified = modified;
            return r.ok();
        }
        r.skip(size);
    }
    return false;
}

// The extended time stamp: flags, then the times they announce (the central directory
// keeps only the first), in seconds since 1970; the time the entry has so far (its MS-DOS
// time) tells how to read them.
quint8 readExtendedTimes(const QByteArray &field, ZipEntryInfo &info)
{
    Reader r(field);
    const quint8 flags = r.u8();
    const QDateTime known = info.modified;
    quint8 found = 0;
    for (const quint8 bit : {TimeModified, TimeAccessed, TimeCreated}) {
        if (!(flags & bit))
            continue;
        const quint32 stored = r.u32();
        if (!r.ok())
            break;
        QDateTime &time = bit == TimeModified ? info.modified : bit == TimeAccessed ? info.accessed : info.created;
        time = fromExtendedTime(stored, known);
        found |= bit;
    }
    return quint8(flags & ~found); // announced, but kept elsewhere
}

// The times the central directory keeps in these fields; true when the local header
// keeps more.
bool readCentralTimes(const QByteArray &ntfs, const QByteArray &stamp, ZipEntryInfo &info)
{
    if (readNtfsTimes(ntfs, info))
        return false;
    return !stamp.isEmpty() && readExtendedTimes(stamp, info) != 0;
}

void readAttributes(zip_t *archive, zip_uint64_t index, ZipEntryInfo &info)
{
    zip_uint8_t system = 0;
    zip_uint32_t external = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &external) == 0)
        info.attributes = entryAttributes(system, external, info.size, info.unixMode);
}

int warningFor(int libzipError)
{
    switch (libzipError) {
    case ZIP_ER_CRC:
        return ZipResult::WarnCrcError;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return ZipResult::WarnWrongPassword;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return ZipResult::WarnUnsupported;
    default:
        return ZipResult::WarnDataError;
    }
}

// The first piece of a spanned set starts with this signature and has no end records.
bool startsSpannedSet(QFile &file)
{
    if (!file.isOpen() || !file.seek(0))
        return false;
    const QByteArray head = file.read(4);
    return head.size() == 4 && qFromLittleEndian<quint32>(head.constData()) == SpanningSignature;
}

// Whether the end records `one`, read as those of an archive of one file, describe this
// file whole: a directory of records that all start on this disk, the first of them
// at a local header of its name. Such an archive is read whatever disk numbers its
// end records claim (a damaged one); the last piece of a set is not.
bool holdsItsEntries(QFile &file, const EndRecords &one)
{
    if (one.directorySize == 0 || one.directorySize > quint64(file.size()) || !file.seek(qint64(one.directoryOffset)))
        return false;
    const QByteArray directory = file.read(qint64(one.directorySize));
    Reader r(directory);
    EntryRecord first;
    for (EntryRecord record; !r.atEnd(); record = {}) {
        if (!readCentralHeader(r, record) || record.diskStart != 0)
            return false;
        if (first.name.isEmpty())
            first = std::move(record);
    }
    const QByteArray header = localHeaderBytes(file, first.localHeaderOffset + one.shift);
    Reader local(header);
    EntryRecord found;
    return readLocalHeader(local, found) && found.name == first.name;
}

// Whether entries of the directory are read through libzip (encrypted ones, other
// methods), which then must take the directory as a whole.
bool readsThroughLibzip(const ZipDirectReader::Directory &directory)
{
    return std::any_of(directory.places.begin(), directory.places.end(),
                       [](const ZipDirectReader::Place &place) { return !place.direct && !place.overlaps && !place.damaged; });
}

std::string_view bytesOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

// Bytes as UTF-8 text, every character kept (an initial byte order mark too); bytes that
// are no UTF-8 as replacement characters.
QString utf8Text(std::string_view bytes)
{
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); // ASCII, the same in every reading
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Text that is ASCII or UTF-8; false for other bytes.
bool decodeText(const QByteArray &bytes, QString &text)
{
    if (!ZipEntryNames::isUtf8(bytesOf(bytes)))
        return false;
    text = utf8Text(bytesOf(bytes));
    return true;
}

// The entry's name from its name field `stored` and its central extra fields, as the
// self-extractor reads it too (ZipEntryNames), "/" between its folders. A name made on
// Unix that is not UTF-8 is the bytes of a local name (Info-ZIP stores them as they are):
// shown with replacement characters, its bytes kept in `native`. So is a name holding a
// NUL, which no file can have (and which would otherwise show as one name and end as
// another).
QString entryNameOf(const QByteArray &stored, const QByteArray &extra, quint8 system, QByteArray *native)
{
    bool utf8 = true;
    const std::string name = ZipEntryNames::read(bytesOf(stored), bytesOf(extra), system, utf8);
    if (native)
        *native = utf8 ? QByteArray() : QByteArray(name.data(), qsizetype(name.size()));
    QString text = utf8Text(name);
    if (!utf8)
        text.replace(QChar(), QChar::ReplacementCharacter);
    return text;
}

// The name of an entry libzip reads, from `stored`, the bytes the archive holds where
// libzip reads them otherwise (a NUL as a blank), else from libzip's own copy of the directory.
QString readName(zip_t *archive, quint64 index, QByteArray *native, const QByteArray &stored)
{
    const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    quint8 system = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, nullptr);
    return entryNameOf(stored.isEmpty() ? QByteArray(raw ? raw : "") : stored, {}, system, native);
}

// The seconds since 1970 of the start of an MS-DOS time's minute (the time without its
// seconds) in local time, as libzip reckons them.
qint64 minuteStart(quint32 minute)
{
    const quint32 dosTime = minute << 5;
    struct tm tm = {};
    tm.tm_isdst = -1;
    tm.tm_year = int((dosTime >> 25) & 127) + 80;
    tm.tm_mon = int((dosTime >> 21) & 15) - 1;
    tm.tm_mday = int((dosTime >> 16) & 31);
    tm.tm_hour = int((dosTime >> 11) & 31);
    tm.tm_min = int((dosTime >> 5) & 63);
    return qint64(mktime(&tm));
}

} // namespace

qint64 ZipArchiveReader::MinuteCache::seconds(quint32 dosTime)
{
    const quint32 minute = dosTime >> 5;
    if (minute != lastMinute) {
        lastStart = minuteStart(minute);
        lastMinute = minute;
    }
    return lastStart + qint64((dosTime << 1) & 62);
}

bool ZipEntryInfo::isDirectory() const
{
    return name.endsWith(u'/') || (attributes & FileAttributes::Directory);
}

bool ZipEntryInfo::isSymLink() const
{
    return S_ISLNK(unixMode);
}

ZipArchiveReader::ZipArchiveReader() = default;

ZipArchiveReader::~ZipArchiveReader()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_headerSource) {
        zip_source_close(m_headerSource);
        zip_source_free(m_headerSource);
    }
}

int ZipArchiveReader::open(const QString &given, const QString &password, HeaderCheck check, const DiskRequest &requestDisk)
{
    if (given.isEmpty())
        return ZipResult::NoArchivePath;
    // A split set opened by one of its first pieces is read from its last, beside it.
    const QString lastPiece = ZipSplitSet::lastSplitPiece(given);
    const QString path = lastPiece.isEmpty() || holdsEndRecords(given) ? given : lastPiece;
    int result = ZipResult::Success;
    EndRecords end;
    QString last = path;
    std::shared_ptr<const ZipDirectReader::Directory> directory;
    zip_source_t *source = nullptr;
    // A set read whole from its disks before, whose last disk is in the drive: the same
    // set, read again from what was copied (with another of its disks in the drive, its
    // last disk is asked for first).
    if (m_offered && m_offered->copiedLastPartAt(path)) {
        if (!acceptSet(path))
            return ZipResult::AnotherSetGiven;
        source = setSource(m_offered, ZipResult::Success, result);
        m_diskCount = qint32(m_set->pieceFiles().size());
    } else if (const QStringList volumes = ZipSplitSet::volumesOf(path); !volumes.isEmpty()) {
        // Volumes are one archive cut into byte ranges: read joined.
        source = setSource([&](ZipSplitSet &set) { return set.gatherVolumes(volumes); }, result);
    } else if (const QStringList pieces = ZipSplitSet::piecesBefore(path);
               !pieces.isEmpty() && QFileInfo(path).isFile() && !holdsEndRecords(path)) {
        // A split set whose last piece is lost: what its other pieces hold (a part not
        // there at all lies on a disk not in the drive).
        source = setSource([&](ZipSplitSet &set) { return set.gatherPieces(pieces); }, result);
    } else if (const QStringList before = ZipSplitSet::piecesBeforeLast(path);
               !before.isEmpty() && !holdsEndRecords(path, true)) {
        // Its last piece there without end records (cut short or empty): read as lost,
        // with what it still holds.
        source = setSource([&](ZipSplitSet &set) { return set.gatherPieces(before); }, result);
    } else {
        result = findEnd(path, requestDisk, end, last);
        if (result != ZipResult::Success)
            return result;
        // The last disk given tells the set: another than the one listed is not read.
        if (end.disk != 0 && !acceptSet(last))
            return ZipResult::AnotherSetGiven;
        m_comment = QString::fromUtf8(end.comment);
        // The central directory of an archive of one file, read by its size. Where the
        // end record counts its entries wrongly, libzip refuses the archive: it is then
        // read as a set of one piece, whose end records are made anew.
        if (end.disk == 0 && !m_cutShort && !m_salvaged)
            directory = ZipDirectReader::readDirectory(path, end);
        const bool miscounted = directory && (!countAgrees(directory->places.size(), end) || end.atOdds);
        source = archiveSource(path, last, end, requestDisk, miscounted, result);
        m_diskCount = qint32(end.disk) + 1; // a set of that many pieces was gathered
    }
    if (!source)
        return result;
    m_password = password.toUtf8();
    // Each local header is checked as its entry is read (an archive of one file's by the
    // direct reader, a set's here); for a test libzip checks a set's all at the opening too.
    if (m_set)
        directory.reset();
    m_checkHeaders = check != NoHeaderCheck && directory;
    // An archive of one file whose directory reads cleanly is described from that
    // directory; libzip opens it only for an entry it alone reads. Where some entries
    // need libzip, it opens now: a directory it refuses is read as a damaged one.
    QString comment;
    if (directory && m_damages.isEmpty() && decodeText(end.comment, comment) && !readsThroughLibzip(*directory)) {
        zip_source_free(source);
        m_comment = comment;
        m_directory = directory;
        m_direct = std::make_unique<ZipDirectReader>(m_directory, m_end.directoryOffset, m_checkHeaders);
        m_deferred = true;
        return ZipResult::Success;
    }
    // A set's entries are checked one by one as they are read, by a test as by a restore:
    // libzip's check of the whole refuses sound sets (zip64 ones of Info-ZIP), and a set
    // with a piece missing or cut short.
    result = openSource(source, check == HeaderCheckAll && !m_checkHeaders && !m_set && m_damages.isEmpty());
    if (result == ZipResult::Success && directory && directory->places.size() != entryCount()) {
        // libzip reads another directory: it alone reads the entries.
        directory.reset();
        if (std::exchange(m_checkHeaders, false) && check == HeaderCheckAll) {
            zip_discard(m_archive);
            m_archive = nullptr;
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t *again = fileSource(&error);
            zip_error_fini(&error);
            result = again ? openSource(again, true) : int(ZipResult::ArchiveUnreadable);
        }
    }
    // A central directory that cannot be read whole is read as far as it is sound.
    if (result == ZipResult::ArchiveUnreadable && !m_set && !m_cutShort) {
        m_salvaged = true;
        m_checkHeaders = false;
        directory.reset();
        if (zip_source_t *salvaged = setSource([&](ZipSplitSet &set) { return set.gatherSalvaged(path, &end); }, result))
            result = openSource(salvaged, false);
    }
    if (result == ZipResult::ArchiveUnreadable && m_inconsistent)
        m_damages.append({last, ZipResult::WarnArchiveDamaged});
    if (result != ZipResult::Success)
        return result;
    m_directory = directory;
    if (m_directory)
        m_direct = std::make_unique<ZipDirectReader>(m_directory, m_end.directoryOffset, m_checkHeaders);
    m_checkSetHeaders = m_set && check != NoHeaderCheck;
    int length = 0;
    if (const char *comment = zip_get_archive_comment(m_archive, &length, ZIP_FL_ENC_GUESS))
        m_comment = QString::fromUtf8(comment, length);
    return ZipResult::Success;
}

QString ZipArchiveReader::unreadableReason(const QString &path, bool damaged)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno == EACCES ? QStringLiteral("permission denied.") : QStringLiteral("the file does not exist.");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder, not a zip file.");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file.");
    const int fd = RegularFile::openForReading(native.constData());
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? QStringLiteral("permission denied.")
                                                 : QStringLiteral("the file cannot be opened.");
    ::close(fd);
    if (damaged)
        return QStringLiteral("the archive is damaged.");
    if (st.st_size == 0)
        return QStringLiteral("the file is empty.");
    return QStringLiteral("it is not a zip file.");
}

int ZipArchiveReader::openAnother(const ZipArchiveReader &opened)
{
    if (!opened.m_directory && !opened.archive())
        return ZipResult::ArchiveUnreadable;
    m_set = opened.m_set;
    m_path = opened.m_path;
    m_end = opened.m_end;
    m_password = opened.m_password;
    m_comment = opened.m_comment;
    m_diskCount = opened.m_diskCount;
    m_damages = opened.m_damages;
    m_directory = opened.m_directory;
    m_checkHeaders = opened.m_checkHeaders;
    m_checkSetHeaders = opened.m_checkSetHeaders;
    if (m_directory) {
        m_direct = std::make_unique<ZipDirectReader>(m_directory, m_end.directoryOffset, m_checkHeaders);
        m_deferred = true;
        return ZipResult::Success;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = m_set ? m_set->source(&error) : fileSource(&error);
    zip_error_fini(&error);
    return source ? openSource(source, false) : int(ZipResult::ArchiveUnreadable);
}

zip_t *ZipArchiveReader::archive() const
{
    if (m_deferred) {
        m_deferred = false;
        zip_error_t error;
        zip_error_init(&error);
        if (zip_source_t *source = fileSource(&error))
            openSource(source, false);
        zip_error_fini(&error);
    }
    return m_archive;
}

int ZipArchiveReader::openSource(zip_source_t *source, bool verify) const
{
    zip_error_t error;
    zip_error_init(&error);
    m_archive = zip_open_from_source(source, ZIP_RDONLY | (verify ? ZIP_CHECKCONS : 0), &error);
    m_inconsistent = zip_error_code_zip(&error) == ZIP_ER_INCONS;
    zip_error_fini(&error);
    if (!m_archive) {
        zip_source_free(source);
        return ZipResult::ArchiveUnreadable;
    }
    if (!m_password.isEmpty())
        zip_set_default_password(m_archive, m_password.constData());
    return ZipResult::Success;
}

zip_source_t *ZipArchiveReader::fileSource(zip_error_t *error) const
{
    // One file: the archive proper starts after a front whose offsets were not
    // adjusted, and ends with its end records (padding may follow).
    const int fd = RegularFile::openForReading(QFile::encodeName(m_path).constData());
    FILE *file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        zip_error_set(error, ZIP_ER_OPEN, errno);
        return nullptr;
    }
    zip_source_t *source = zip_source_filep_create(file, m_end.shift, zip_int64_t(m_end.archiveEnd - m_end.shift), error);
    if (!source)
        std::fclose(file);
    return source;
}

int ZipArchiveReader::findEnd(const QString &path, const DiskRequest &requestDisk, EndRecords &end, QString &last)
{
    for (bool asked = false;; asked = true) {
        bool firstDisk = false;
        bool holdsEntries = false;
        bool there = false;
        bool laterPart = false;
        bool wholeArchive = false;
        {
            // Every file is closed again before a disk is asked for: the disk in the
            // drive must be free to leave it.
            last = path;
            QFile file;
            there = SharedFolderFile::openForReading(file, path);
            if (there && readEndRecords(file, end)) {
                // End records of a later disk in a file that holds its entries itself.
                EndRecords one;
                const bool holdsAll = end.disk == 0 || (readEndRecords(file, one, true) && holdsItsEntries(file, one));
                // Once the last disk of a set was asked for, an archive of one disk under
                // the set's name is another backup: the set lies on more than one.
                wholeArchive = asked && holdsAll;
                if (!wholeArchive) {
                    if (end.disk != 0 && holdsAll)
                        end = one;
                    return ZipResult::Success;
                }
            } else {
                const EndRecords own = end;
                last = ZipSplitSet::lastPartBeside(path);
                QFile lastPart;
                if (!last.isEmpty() && SharedFolderFile::openForReading(lastPart, last) && readEndRecords(lastPart, end))
                    return ZipResult::Success;
                laterPart = !last.isEmpty();
                holdsEntries = ZipCutArchive::holdsEntries(file);
                // End records whose directory is not where they say: what is sound is read.
                if (own.damaged && holdsEntries) {
                    last = path;
                    end = own;
                    m_salvaged = true;
                    return ZipResult::Success;
                }
                const bool damaged = own.damaged;
                if (damaged || end.damaged) {
                    m_damages.append({damaged ? path : last, ZipResult::WarnArchiveDamaged});
                    return ZipResult::ArchiveUnreadable;
                }
                firstDisk = startsSpannedSet(file);
            }
        }
        // A later part of a set spanned over removable disks bears no mark of its own:
        // on such a disk the last one is asked for before the file counts as cut short;
        // so it is where a later part named after the first lies without end records (of
        // a set spanned over disks, whatever the drive says of itself), and once a disk
        // was asked for, until it is in place. Without the last disk a later part can be
        // read as cut short; a first part cannot be read at all, nor can another archive.
        const bool laterDisk = !firstDisk && !wholeArchive && (asked || laterPart || ZipSplitSet::onRemovableDisk(path));
        if (firstDisk || laterDisk || wholeArchive) {
            // Why the disk put in place at the request before was not taken.
            const QString refusal =
                !asked         ? QString()
                : wholeArchive ? QStringLiteral("This disk holds an archive of one disk, not the last disk of this set.")
                : ZipSplitSet::noDiskAt(path) ? ZipSplitSet::noDiskText()
                                              : QStringLiteral("This is not the last disk of this set.");
            const bool skippable = laterDisk && there;
            const DiskAnswer answer = requestDisk ? requestDisk(0, refusal, {}, skippable) : DiskAnswer::Skipped;
            if (answer == DiskAnswer::Inserted)
                continue;
            if (!laterDisk || answer == DiskAnswer::Stopped)
                return ZipResult::DiskRefused;
        }
        // An archive cut short is read as far as its entries are whole. Where they lead to
        // their directory and its end records, it is whole, with more bytes after it than
        // end records are looked for in: read by its directory.
        last = path;
        if (holdsEntries) {
            QFile file;
            if (SharedFolderFile::openForReading(file, path)) {
                m_scanned = ZipCutArchive::scan(file);
                if (readEndRecordsAfter(file, m_scanned->end, end)) {
                    m_scanned.reset();
                    return ZipResult::Success;
                }
            }
        }
        m_cutShort = holdsEntries;
        return m_cutShort ? ZipResult::Success : ZipResult::ArchiveUnreadable;
    }
}

bool ZipArchiveReader::acceptSet(const QString &last)
{
    m_setIdentity.clear();
    QFile file;
    EndRecords end;
    if (SharedFolderFile::openForReading(file, last) && readEndRecords(file, end)) {
        // The directory (what of it lies on the last part) and the end records.
        const quint64 from = end.recordsOffset - std::min(end.recordsOffset, end.directorySize);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        if (file.seek(qint64(from))) {
            digest.addData(file.read(qint64(end.archiveEnd - std::min(end.archiveEnd, from))));
            m_setIdentity = digest.result();
        }
    }
    return m_expectedSet.isEmpty() || m_setIdentity == m_expectedSet;
}

zip_source_t *ZipArchiveReader::archiveSource(const QString &path, const QString &last, const EndRecords &end,
                                              const DiskRequest &requestDisk, bool miscounted, int &result)
{
    // The last disk of a set read whole before, put in at the request: the same set.
    if (end.disk != 0 && m_offered && m_offered->copiedLastPartAt(last))
        return setSource(m_offered, ZipResult::Success, result);
    if (end.disk != 0 || m_cutShort || m_salvaged || miscounted) {
        return setSource([&](ZipSplitSet &set) {
            if (m_salvaged)
                return set.gatherSalvaged(path, &end);
            if (m_cutShort)
                return set.gatherCut(path, std::exchange(m_scanned, std::nullopt));
            return set.gather(path, last, end, requestDisk);
        }, result);
    }
    m_path = path;
    m_end = end;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = fileSource(&error);
    zip_error_fini(&error);
    result = source ? ZipResult::Success : ZipResult::ArchiveUnreadable;
    return source;
}

zip_source_t *ZipArchiveReader::setSource(const std::function<int(ZipSplitSet &)> &gather, int &result)
{
    auto set = std::make_shared<ZipSplitSet>();
    const int gathered = gather(*set);
    return setSource(std::move(set), gathered, result);
}

zip_source_t *ZipArchiveReader::setSource(std::shared_ptr<const ZipSplitSet> set, int gathered, int &result)
{
    result = gathered;
    m_damages = set->damages();
    m_set = std::move(set);
    if (result != ZipResult::Success)
        return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = m_set->source(&error);
    zip_error_fini(&error);
    if (!source)
        result = ZipResult::ArchiveUnreadable;
    return source;
}

std::shared_ptr<const ZipSplitSet> ZipArchiveReader::setReadWhole() const
{
    return m_set && m_set->copiedWhole() ? m_set : nullptr;
}

bool ZipArchiveReader::holdsEndRecords(const QString &path, bool laterPiece)
{
    QFile file;
    EndRecords end;
    return SharedFolderFile::openForReading(file, path) && readEndRecords(file, end, false, laterPiece);
}

quint64 ZipArchiveReader::entryCount() const
{
    if (m_directory && m_deferred)
        return m_directory->places.size();
    zip_t *archive = this->archive();
    return archive ? quint64(std::max<zip_int64_t>(0, zip_get_num_entries(archive, 0))) : 0;
}

void ZipArchiveReader::giveBackEntriesBefore(quint64 index) const
{
    if (m_directory)
        m_directory->giveBackBefore(index);
}

ZipEntryInfo ZipArchiveReader::entry(quint64 index) const
{
    ZipEntryInfo info = centralEntry(index);
    readLocalTimes(index, info);
    // A cut entry has data, however few: sizes of 0 were never told.
    info.sizeUnknown = m_set && m_set->cutShort(index) && info.size == 0 && info.compressedSize == 0;
    return info;
}

void ZipArchiveReader::readLocalTimes(quint64 index, ZipEntryInfo &info) const
{
    if (!info.localTimes)
        return;
    if (m_direct && m_direct->takes(index))
        readExtendedTimes(m_direct->localExtra(index, TagExtendedTimestamp), info);
    else if (zip_t *archive = this->archive())
        readExtendedTimes(extraOf(archive, index, TagExtendedTimestamp, ZIP_FL_LOCAL), info);
}

ZipEntryInfo ZipArchiveReader::centralEntry(quint64 index) const
{
    ZipEntryInfo info;
    if (m_directory && index < m_directory->places.size() && describe(index, info))
        return info;
    zip_t *const archive = this->archive();
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive || zip_stat_index(archive, index, 0, &st) != 0)
        return info;
    // The directory's bytes keep a name whole where libzip's ends at a NUL.
    if (!directoryName(index, info.name, &info.nativeName))
        info.name = readName(archive, index, &info.nativeName, storedName(index));
    zip_uint32_t commentLength = 0;
    if (const char *comment = zip_file_get_comment(archive, index, &commentLength, ZIP_FL_ENC_GUESS))
        info.comment = QString::fromUtf8(comment, qsizetype(commentLength));
    info.size = st.size;
    info.compressedSize = st.comp_size;
    info.crc = st.crc;
    info.method = st.comp_method;
    info.encrypted = st.encryption_method != ZIP_EM_NONE;
    info.modified = QDateTime::fromSecsSinceEpoch(st.mtime, Qt::UTC);
    if (m_set)
        info.disk = qint32(m_set->entryDisks().value(qsizetype(index))) + 1;
    info.localTimes = readCentralTimes(extraOf(archive, index, TagNtfsTimes, ZIP_FL_CENTRAL),
                                       extraOf(archive, index, TagExtendedTimestamp, ZIP_FL_CENTRAL), info);
    readAttributes(archive, index, info);
    return info;
}

ZipArchiveReader::Sizes ZipArchiveReader::entrySizes(quint64 index) const
{
    // Entries read here are those describe() describes from the same figures.
    if (m_direct && m_direct->takes(index)) {
        const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
        return {place.size, place.compressedSize};
    }
    const ZipEntryInfo info = centralEntry(index);
    return {info.size, info.compressedSize};
}

bool ZipArchiveReader::describe(quint64 index, ZipEntryInfo &info) const
{
    const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
    const char *header = m_directory->bytes.constData() + place.nameAt - CentralHeaderSize;
    Reader r(header, CentralHeaderSize);
    r.skip(4);
    const quint16 madeBy = r.u16();
    r.skip(2); // version needed
    const quint16 flags = r.u16();
    r.skip(20); // method, time, CRC, sizes, name length
    const quint16 extraLength = r.u16();
    const quint16 commentLength = r.u16();
    r.skip(4); // disk, internal attributes
    const quint32 external = r.u32();
    // Encrypted entries, and names and comments in an MS-DOS code page, as libzip reads them.
    if ((flags & FlagEncrypted) || place.method == MethodAes)
        return false;
    const char *name = header + CentralHeaderSize;
    const QByteArray extra = QByteArray::fromRawData(name + place.nameLength, extraLength);
    const QByteArray stored = QByteArray::fromRawData(name, place.nameLength);
    info.name = entryNameOf(stored, extra, quint8(madeBy >> 8), &info.nativeName);
    if (!decodeText(QByteArray::fromRawData(name + place.nameLength + extraLength, commentLength), info.comment))
        return false;
    if (!info.nativeName.isEmpty())
        info.nativeName.detach(); // the directory's bytes stay with it
    info.size = place.size;
    info.compressedSize = place.compressedSize;
    info.crc = place.crc;
    info.method = place.method;
    // The fields are read where they lie; the MS-DOS time serves where they keep none.
    info.modified = QDateTime::fromSecsSinceEpoch(m_minutes.seconds(place.dosTime), Qt::UTC);
    info.localTimes = readCentralTimes(extraView(extra, TagNtfsTimes), extraView(extra, TagExtendedTimestamp), info);
    info.attributes = entryAttributes(quint8(madeBy >> 8), external, info.size, info.unixMode);
    return true;
}

bool ZipArchiveReader::directoryName(quint64 index, QString &name, QByteArray *native) const
{
    if (!m_directory || index >= m_directory->places.size())
        return false;
    const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
    const char *header = m_directory->bytes.constData() + place.nameAt - CentralHeaderSize;
    const QByteArray stored = QByteArray::fromRawData(header + CentralHeaderSize, place.nameLength);
    const QByteArray extra = QByteArray::fromRawData(header + CentralHeaderSize + place.nameLength,
                                                     qFromLittleEndian<quint16>(header + 30));
    name = entryNameOf(stored, extra, quint8(header[5]), native);
    return true;
}

QString ZipArchiveReader::entryName(quint64 index) const
{
    QString name;
    if (directoryName(index, name, nullptr))
        return name;
    zip_t *archive = this->archive();
    return archive ? readName(archive, index, nullptr, storedName(index)) : QString();
}

ZipEntryInfo ZipArchiveReader::entryNaming(quint64 index) const
{
    ZipEntryInfo info;
    if (!m_directory || index >= m_directory->places.size() || !directoryName(index, info.name, &info.nativeName))
        return centralEntry(index);
    const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
    const char *header = m_directory->bytes.constData() + place.nameAt - CentralHeaderSize;
    info.size = place.size;
    info.attributes = entryAttributes(quint8(header[5]), qFromLittleEndian<quint32>(header + 38), place.size, info.unixMode);
    return info;
}

QByteArray ZipArchiveReader::storedName(quint64 index) const
{
    return m_set ? m_set->nameWithNul(index) : QByteArray();
}

zip_source_t *ZipArchiveReader::headerSource() const
{
    if (!m_headerSource) {
        zip_error_t error;
        zip_error_init(&error);
        m_headerSource = m_set->source(&error);
        zip_error_fini(&error);
        if (m_headerSource && zip_source_open(m_headerSource) != 0) {
            zip_source_free(m_headerSource);
            m_headerSource = nullptr;
        }
    }
    return m_headerSource;
}

bool ZipArchiveReader::setHeaderHoldsName(quint64 index) const
{
    zip_source_t *const source = headerSource();
    return source && m_set->headerHoldsName(index, source);
}

bool ZipArchiveReader::localHeaderAgrees(quint64 index) const
{
    if (m_cutShort || m_salvaged)
        return true;
    if (m_direct)
        return m_direct->headerAgrees(index);
    zip_source_t *const source = m_set ? headerSource() : nullptr;
    return !m_set || (source && m_set->headerAgrees(index, source));
}

QSet<QString> ZipArchiveReader::entryNames() const
{
    QSet<QString> names;
    for (quint64 i = 0, count = entryCount(); i < count; ++i)
        names.insert(ZipEntrySelection::withoutFolderMark(entryName(i)));
    return names;
}

int ZipArchiveReader::placeWarning(quint64 index) const
{
    if (m_set)
        return m_set->placeWarning(index);
    if (!m_directory || index >= m_directory->places.size())
        return 0;
    const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
    return place.overlaps ? int(ZipResult::WarnOverlapping) : place.damaged ? int(ZipResult::WarnDataError) : 0;
}

int ZipArchiveReader::readEntry(quint64 index, const std::function<bool(const char *, qint64)> &sink) const
{
    quint64 produced = 0;
    bool stopped = false;
    const int warning = readJudged(index, [&](const char *data, qint64 size) {
        produced += quint64(size);
        stopped = !sink(data, size);
        return !stopped;
    });
    if (warning != 0 || !(m_checkHeaders || m_checkSetHeaders) || localHeaderAgrees(index))
        return warning;
    // Sound by the record, its header saying otherwise: which copy is wrong, where the
    // data tell (a size the decoder did not need).
    if (!stopped && m_direct && m_direct->recordWrongBesideHeader(index, produced))
        return ZipResult::WarnRecordWrong;
    return ZipResult::WarnHeaderDisagrees;
}

int ZipArchiveReader::readJudged(quint64 index, const std::function<bool(const char *, qint64)> &sink) const
{
    if (entryName(index).isEmpty())
        return ZipResult::WarnNamelessEntry;
    if (!isLink(index))
        return readData(index, sink);
    qint64 length = 0;
    bool nul = false;
    bool stopped = false;
    const int warning = readData(index, [&](const char *data, qint64 size) {
        length += size;
        nul = nul || std::memchr(data, 0, size_t(size)) != nullptr;
        if (length >= PATH_MAX || nul)
            return false; // judged below
        stopped = !sink(data, size);
        return !stopped;
    });
    if (ZipResult::isError(warning) || stopped)
        return warning;
    return length == 0 || length >= PATH_MAX || nul ? int(ZipResult::WarnDataError) : warning;
}

bool ZipArchiveReader::isLink(quint64 index) const
{
    if (!m_directory || index >= m_directory->places.size()) {
        const ZipEntryInfo info = centralEntry(index);
        return info.isSymLink() && !info.isDirectory();
    }
    const ZipDirectReader::Place &place = m_directory->places[size_t(index)];
    const char *header = m_directory->bytes.constData() + place.nameAt - CentralHeaderSize;
    quint32 mode = 0;
    entryAttributes(quint8(header[5]), qFromLittleEndian<quint32>(header + 38), place.size, mode);
    const bool folderName = place.nameLength > 0 && header[CentralHeaderSize + place.nameLength - 1] == '/';
    return S_ISLNK(mode) && !folderName;
}

int ZipArchiveReader::readData(quint64 index, const std::function<bool(const char *, qint64)> &sink) const
{
    // An entry the direct reader takes whose place shows it damaged is read there by
    // sizes its data check by, if any.
    if (m_direct && m_direct->takes(index))
        return m_direct->read(index, sink);
    // An entry of another method whose record is in doubt: read by the figures its data
    // check by.
    if (m_direct && m_direct->recordInDoubt(index))
        return m_direct->readByHeader(index, sink);
    if (const int warning = placeWarning(index))
        return warning;
    if (m_set && !m_set->reachable(index)) // on a piece that is missing or cut short
        return m_set->cutShort(index)        ? ZipResult::WarnEntryCutShort
               : m_set->onMissingDisk(index) ? ZipResult::WarnEntryOnMissingDisk
                                             : ZipResult::WarnEntryOnLostPiece;
    if ((m_checkHeaders && m_direct && !m_direct->headerSound(index)) || (m_checkSetHeaders && !setHeaderHoldsName(index)))
        return ZipResult::WarnDataError;
    zip_t *const archive = this->archive();
    if (!archive)
        return ZipResult::WarnDataError;
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known = zip_stat_index(archive, index, 0, &st) == 0;
    if (known && ZipAesEntry::checkedByCodeOnly(st))
        return ZipAesEntry::read(archive, index, st, m_password, sink);
    if (known && ZipLzmaEntry::readsHere(st))
        return ZipLzmaEntry::read(archive, index, st, sink);
    // libzip (1.7) loses memory when it is asked to open an entry whose methods it lacks:
    // such an entry is answered here.
    // A record whose method is damaged: the local header's may be one read here.
    if (known && (st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
        return m_direct && st.encryption_method == ZIP_EM_NONE ? m_direct->readByHeader(index, sink)
                                                               : warningFor(ZIP_ER_COMPNOTSUPP);
    if (known && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && !zip_encryption_method_supported(st.encryption_method, 0))
        return warningFor(ZIP_ER_ENCRNOTSUPP);
    const bool traditional = known && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_TRAD_PKWARE;
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file) {
        const int refused = warningFor(zip_error_code_zip(zip_get_error(archive)));
        return traditional ? encryptedFailure(index, refused) : refused;
    }
    // libzip compares the size only at the end of the data: a stream that inflates
    // beyond the recorded size (without end, or a bomb) is stopped as soon as it does.
    const zip_uint64_t recorded = known && (st.valid & ZIP_STAT_SIZE) ? st.size : ~zip_uint64_t(0);
    zip_uint64_t read = 0;
    quint32 crc = 0; // of the data read, to tell a wrong record from damaged data
    int warning = 0;
    // Read in blocks of up to the entry's size, through one buffer kept for every entry
    // (allocating and touching a fresh one per entry costs more than a small entry).
    const zip_uint64_t block = std::clamp<zip_uint64_t>(st.size, SmallBlock, ReadBlock);
    if (m_buffer.size() < qsizetype(block))
        m_buffer.resize(qsizetype(block));
    char *const buffer = m_buffer.data();
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, block);
        if (n < 0) {
            warning = warningFor(zip_error_code_zip(zip_file_get_error(file)));
            break;
        }
        read += zip_uint64_t(n);
        if (read > recorded) {
            warning = ZipResult::WarnDataError;
            break;
        }
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(buffer), uInt(n)));
        if (n == 0 || !sink(buffer, qint64(n)))
            break;
    }
    zip_fclose(file);
    // Data whose CRC is the one their local header (or descriptor) holds are whole: the
    // record's CRC is what is wrong.
    quint32 localCrc = 0;
    quint64 localSize = 0;
    if (warning == ZipResult::WarnCrcError && m_direct && m_direct->localFigures(index, localCrc, localSize)
        && localCrc == crc && localSize == read && localCrc != st.crc)
        return ZipResult::WarnRecordWrong;
    if (traditional && (warning == ZipResult::WarnCrcError || warning == ZipResult::WarnDataError))
        return encryptedFailure(index, warning);
    return warning;
}

int ZipArchiveReader::encryptedFailure(quint64 index, int warning) const
{
    // The traditional encryption checks a password by one byte only: a wrong one passes
    // that check once in 256 tries, and its data then read as damaged. Where the password
    // decrypts another entry whole, it is the right one.
    const bool opensOthers = passwordOpensOthers(index);
    if (warning == ZipResult::WarnWrongPassword)
        return opensOthers ? int(ZipResult::WarnDamagedOrWrongPassword) : warning;
    return opensOthers ? warning : int(ZipResult::WarnDamagedOrWrongPassword);
}

bool ZipArchiveReader::passwordOpensOthers(quint64 index) const
{
    if (!m_direct || m_password.isEmpty())
        return false;
    if (m_openedWith && *m_openedWith != index)
        return true;
    // A wrong password passes the check of one entry in 256: it is proven right only by
    // an entry it decrypts whole (a few tried, among those whose check it passes).
    zip_t *const archive = this->archive();
    if (m_buffer.isEmpty())
        m_buffer.resize(qsizetype(SmallBlock));
    for (int tried = 0; archive && tried < 3 && m_checkedUpTo < m_directory->places.size(); ++m_checkedUpTo) {
        const quint64 other = m_checkedUpTo;
        if (other == index || !m_direct->traditionalCheckPasses(other, m_password))
            continue;
        ++tried;
        zip_file_t *file = zip_fopen_index(archive, other, 0);
        bool whole = file != nullptr;
        for (zip_int64_t n = 1; whole && n > 0;)
            whole = (n = zip_fread(file, m_buffer.data(), zip_uint64_t(m_buffer.size()))) >= 0;
        if (file)
            zip_fclose(file);
        if (whole) {
            m_openedWith = other;
            ++m_checkedUpTo;
            return true;
        }
    }
    return false;
}
