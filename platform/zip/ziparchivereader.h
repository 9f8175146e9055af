#pragma once

#include "platform/zip/zipcutarchive.h"
#include "platform/zip/zipdirectreader.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsplitset.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct zip;
struct zip_error;
struct zip_source;

// One entry of an archive as its central directory describes it (times it keeps only
// in the local header are read from there).
struct ZipEntryInfo
{
    // With its folders, "/" between them; folders end in "/". A "\" separates folders
    // only in entries made on MS-DOS, OS/2 or Windows (given as "/" here); elsewhere it is
    // part of a name.
    QString name;
    // The name's bytes when they are not UTF-8 (names stored by systems that write
    // another encoding) or hold a NUL, which `name` shows with replacement characters;
    // else empty.
    QByteArray nativeName;
    QString comment;
    quint64 size = 0;
    quint64 compressedSize = 0;
    quint32 crc = 0;
    // Times in UTC (toLocalTime() for showing them).
    QDateTime modified;
    QDateTime accessed; // invalid when the archive does not keep it
    QDateTime created; // likewise
    int attributes = 0; // FileAttributes bits
    quint32 unixMode = 0; // type and permission bits; 0 when not made on Unix
    int method = 0; // the compression method (also under AES encryption)
    bool encrypted = false;
    qint32 disk = 1; // the disk (piece) the entry starts on, counted from 1
    bool localTimes = false; // its local header keeps times the central directory does not
    // The archive ends within its data before anything tells its sizes (a local header
    // that leaves them to a data descriptor): `size` and `compressedSize` are unknown (0).
    bool sizeUnknown = false;

    bool isDirectory() const;
    bool isSymLink() const;
    // The name as the file system's bytes: its own where they are not UTF-8.
    QByteArray nameBytes() const { return nativeName.isEmpty() ? name.toUtf8() : nativeName; }
};

// An archive opened for reading through libzip: the one place where the engine opens
// archives to list, test and extract them. Opening takes three steps: find the end
// records (asking for the last disk when given the first piece of a spanned set; an
// archive cut short before them is read as far as its entries are whole), make
// the source of bytes libzip reads as the archive (one file, past a self-extractor in
// front whether or not the archive's offsets were adjusted to it; a set of pieces is
// not read here yet), and open libzip on that source.
class ZipArchiveReader
{
public:
    // Asks for a disk of a set (0: the last one), as ZipSplitSet::DiskRequest does.
    using DiskRequest = ZipSplitSet::DiskRequest;
    using DiskAnswer = ZipSplitSet::DiskAnswer;

    ZipArchiveReader();
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader &) = delete;
    ZipArchiveReader &operator=(const ZipArchiveReader &) = delete;

    // How far open() checks the local headers against the central directory.
    enum HeaderCheck {
        NoHeaderCheck,
        // Each header as its entry is read (one that holds another name than the record
        // makes readEntry() warn of damaged data; the entry is read by its record, whose
        // CRC its data must match), at little cost of its own (for a restore).
        HeaderCheckAsRead,
        // That, and where libzip alone reads an archive of one file, all its headers at
        // the opening (one that disagrees makes it unreadable; for a test). A set's are
        // checked as they are read, as a restore does.
        HeaderCheckAll,
    };

    // A set spanned over disks that an earlier reader read whole (every part copied aside
    // from its disk): open() reads it again from what was copied, asking for no disk, when
    // the file it opens is one of its parts (by size and bytes).
    void offerReadSet(std::shared_ptr<const ZipSplitSet> set) { m_offered = std::move(set); }
    // The set open() read, when it was read whole from its disks; else none.
    std::shared_ptr<const ZipSplitSet> setReadWhole() const;
    // The set of parts (or pieces) that was listed: open() refuses a set whose last part
    // tells another (AnotherSetGiven), before it asks for any other disk. Empty: any.
    void expectSet(const QByteArray &identity) { m_expectedSet = identity; }
    // What tells the set open() read from another: the digest of its directory and end
    // records as its last part holds them. Empty for an archive of one file.
    QByteArray setIdentity() const { return m_setIdentity; }
    // Returns a ZipResult code.
    int open(const QString &path, const QString &password, HeaderCheck check, const DiskRequest &requestDisk = {});
    // Opens the archive `opened` has open once more, for another thread: the same bytes
    // (a set's pieces are not gathered again) and password; a result code. The central
    // directory is not read again until an entry needs libzip.
    int openAnother(const ZipArchiveReader &opened);

    // Why the archive `path` could not be opened, for a person: the file is missing, may
    // not be read, is a folder, is empty, is damaged (`damaged`: its reading found
    // damage), or is not a zip file.
    static QString unreadableReason(const QString &path, bool damaged);

    quint64 entryCount() const;
    ZipEntryInfo entry(quint64 index) const;
    // The entry without the times only its local header keeps (access and creation
    // times of an extended time stamp), which readLocalTimes() adds: reading the local
    // header of each entry one after the other is what listing many entries waits on.
    ZipEntryInfo centralEntry(quint64 index) const;
    void readLocalTimes(quint64 index, ZipEntryInfo &info) const;
    // The entry's size and compressed size as centralEntry() gives them, without the
    // cost of describing the rest.
    struct Sizes
    {
        quint64 size = 0;
        quint64 compressedSize = 0;
    };
    Sizes entrySizes(quint64 index) const;
    // The entry's full name, as entry() gives it.
    QString entryName(quint64 index) const;
    // The entry's name, its bytes where they are not UTF-8 (`nativeName`) and its type
    // (`attributes` and `unixMode`, as isDirectory() and isSymLink() read them), as
    // centralEntry() gives them, without the cost of describing the rest.
    ZipEntryInfo entryNaming(quint64 index) const;
    // The full names of all entries, folders without their last "/".
    QSet<QString> entryNames() const;
    // Reads the entry's data to its end, block by block, into `sink` (which stops the
    // reading by returning false); a ZipResult warning, or 0 when the data and their
    // CRC are sound (or the sink stopped). A warning that is no error (WarnRecordWrong;
    // WarnHeaderDisagrees, where local headers are checked) comes with data that are
    // whole and sound all the same.
    // A link's target is its data: one that is empty, as long as a path may be or holds a
    // NUL is damaged (WarnDataError), for every reader alike; so is an entry without a
    // name (WarnNamelessEntry), what a damaged record leaves.
    int readEntry(quint64 index, const std::function<bool(const char *data, qint64 size)> &sink) const;
    // Why the entry is refused for where it lies, as readEntry() refuses it: its data
    // overlap an earlier entry's (a zip bomb: WarnOverlapping), or its recorded size
    // runs over the whole header of another entry (WarnDataError, unless sizes its data
    // check by are found when it is read), or (an archive read
    // from its local headers) the end of its data cannot be found (WarnEntryEndUnknown);
    // 0 when it is not.
    int placeWarning(quint64 index) const;
    // Whether the entry's local header agrees with its central record in all readers go
    // by (ZipFormat::localHeaderReadsAlike()): those that go by the local header, or check
    // it against the record, lose an entry whose header disagrees, even where this one
    // reads it whole by its record. True for an archive read from its local headers, and
    // one libzip alone reads (it checks them as it opens the archive for a test).
    bool localHeaderAgrees(quint64 index) const;
    // Gives back the memory the shared central directory holds for the entries before
    // `index`, which none of the archive's readers reads again (a listing that has
    // passed them).
    void giveBackEntriesBefore(quint64 index) const;
    QString comment() const { return m_comment; }
    // The archive's disks (pieces): more than one for a split or spanned set.
    qint32 diskCount() const { return m_diskCount; }
    // Files of the archive (the archive or its pieces) found damaged, missing, empty or
    // cut short, whether or not open() succeeded: it reads as much as can be read.
    const QVector<ZipSplitSet::Damage> &damages() const { return m_damages; }

private:
    // The end records, and the piece that holds them (`path` unless it opens a set
    // spanned on one disk whose last part lies beside it).
    int findEnd(const QString &path, const DiskRequest &requestDisk, ZipFormat::EndRecords &end, QString &last);
    // Null, with the result code, when the archive cannot be read.
    // `miscounted`: an archive of one file whose end record counts its entries wrongly.
    struct zip_source *archiveSource(const QString &path, const QString &last, const ZipFormat::EndRecords &end,
                                     const DiskRequest &requestDisk, bool miscounted, int &result);

    // The source of a set of pieces that `gather` gathers.
    struct zip_source *setSource(const std::function<int(ZipSplitSet &)> &gather, int &result);
    // The source of `set`, whose gathering gave `gathered`.
    struct zip_source *setSource(std::shared_ptr<const ZipSplitSet> set, int gathered, int &result);
    // `laterPiece`: the file is a later piece of a set.
    static bool holdsEndRecords(const QString &path, bool laterPiece = false);
    // The source of one file's bytes (not a set of pieces).
    struct zip_source *fileSource(struct zip_error *error) const;
    // Opens libzip on the source, which it then owns; a result code.
    int openSource(struct zip_source *source, bool verify) const;
    // libzip's archive, opened now when open() or openAnother() left that for later;
    // null when it cannot be opened.
    struct zip *archive() const;
    // The entry as the shared central directory describes it; false when libzip must
    // (encrypted entries, names and comments in an MS-DOS code page).
    bool describe(quint64 index, ZipEntryInfo &info) const;
    // The entry's name from the shared central directory, as describe() gives it;
    // false when libzip must read it.
    bool directoryName(quint64 index, QString &name, QByteArray *native) const;
    // The bytes of the entry's name where libzip does not read them as stored; else empty.
    QByteArray storedName(quint64 index) const;
    // The entry as readEntry() reads it, before its local header is judged.
    int readJudged(quint64 index, const std::function<bool(const char *data, qint64 size)> &sink) const;
    // The entry's data, as readEntry() reads them without judging a link's target.
    int readData(quint64 index, const std::function<bool(const char *data, qint64 size)> &sink) const;
    // What a traditionally encrypted entry that failed with `warning` is called: damaged
    // where the password opens other entries of the archive, the password wrong where it
    // opens none it was tried on, and "damaged, or the password is wrong" where the two
    // cannot be told apart.
    int encryptedFailure(quint64 index, int warning) const;
    // Whether the password decrypts another traditionally encrypted entry of the archive whole.
    bool passwordOpensOthers(quint64 index) const;
    // Whether the entry is a symbolic link (not a folder), as ZipEntryInfo tells.
    bool isLink(quint64 index) const;
    // Whether the local header of an entry of the set holds the name its central record holds.
    bool setHeaderHoldsName(quint64 index) const;
    // The set's bytes, open for reading its local headers (null when they cannot be read).
    struct zip_source *headerSource() const;

    // Outlives the archive read through it; shared by the readers opened from this one.
    std::shared_ptr<const ZipSplitSet> m_set;
    std::shared_ptr<const ZipSplitSet> m_offered; // offerReadSet()
    QByteArray m_expectedSet; // expectSet()
    QByteArray m_setIdentity; // setIdentity()
    // Notes the identity of the set whose last part is `last`; whether it is the one expected.
    bool acceptSet(const QString &last);
    QString m_path;
    ZipFormat::EndRecords m_end;

    mutable struct zip *m_archive = nullptr;
    mutable bool m_deferred = false; // libzip's opening is left until an entry needs it
    // The central directory of an archive of one file, shared by its readers.
    std::shared_ptr<const ZipDirectReader::Directory> m_directory;
    bool m_checkHeaders = false; // the direct reader checks each local header
    bool m_checkSetHeaders = false; // each local header of a set is checked as its entry is read
    // The set's bytes, open for reading its local headers; made when first needed.
    mutable struct zip_source *m_headerSource = nullptr;
    std::unique_ptr<ZipDirectReader> m_direct;
    QString m_comment;
    QByteArray m_password;
    qint32 m_diskCount = 1;
    bool m_cutShort = false; // the archive has no end records: it is read from its local headers
    // Its entries as findEnd() found them from the first, read from there once.
    std::optional<ZipCutArchive::Found> m_scanned;
    // Its central directory cannot be read whole: read as far as it is sound, the other
    // entries from their local headers.
    bool m_salvaged = false;
    mutable bool m_inconsistent = false; // libzip found the directory and end records at odds
    QVector<ZipSplitSet::Damage> m_damages;
    // readEntry's buffer, kept from one entry to the next (a reader serves one thread).
    mutable QByteArray m_buffer;
    // The seconds since 1970 of an MS-DOS time in local time, as libzip reckons them.
    // Entries made together share their minute: its start is reckoned once (clocks
    // change only at whole minutes).
    struct MinuteCache
    {
        qint64 seconds(quint32 dosTime);
        quint32 lastMinute = ~0u;
        qint64 lastStart = 0;
    };
    mutable MinuteCache m_minutes;
    // An entry the password decrypted whole, found by passwordOpensOthers() among those
    // before m_checkedUpTo.
    mutable std::optional<quint64> m_openedWith;
    mutable quint64 m_checkedUpTo = 0;
};
