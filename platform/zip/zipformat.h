#pragma once

#include "platform/zip/ziparchivestart.h"

#include <QByteArray>
#include <QDateTime>
#include <QtEndian>
#include <QtGlobal>

class QFile;
class QIODevice;

// The records of the zip format (little-endian), as our writer produces them and as
// the update of an existing archive reads them back.
namespace ZipFormat {

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 DataDescriptorSignature = 0x08074b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
// The first four bytes of the first piece of a split or spanned set.
constexpr quint32 SpanningSignature = 0x08074b50;
// In its place when the set took one piece only.
constexpr quint32 SingleSegmentSignature = 0x30304b50;

constexpr int LocalHeaderSize = 30;
constexpr int CentralHeaderSize = 46;
constexpr int EndSize = 22;
constexpr int Zip64EndSize = 56;
constexpr int Zip64LocatorSize = 20;

constexpr quint32 Max32 = 0xffffffffu;
constexpr quint16 Max16 = 0xffffu;

// General purpose flags.
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
constexpr quint16 FlagUtf8 = 0x0800;

// Compression methods.
constexpr quint16 MethodStored = 0;
constexpr quint16 MethodDeflated = 8;
constexpr quint16 MethodAes = 99;

// Extra field tags.
constexpr quint16 TagZip64 = 0x0001;
constexpr quint16 TagNtfsTimes = 0x000a;
constexpr quint16 TagExtendedTimestamp = 0x5455;
constexpr quint16 TagUnicodePath = 0x7075;
constexpr quint16 TagAes = 0x9901;

// Made by Unix, format version 6.3: external attributes carry the mode.
constexpr quint16 VersionMadeBy = (3 << 8) | 63;
constexpr quint16 VersionDefault = 20;
constexpr quint16 VersionZip64 = 45;
constexpr quint16 VersionAes = 51;

// Appends little-endian numbers to a byte array.
class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) {}
    Writer &u8(quint8 v);
    Writer &u16(quint16 v);
    Writer &u32(quint32 v);
    Writer &u64(quint64 v);
    Writer &bytes(const QByteArray &b);

private:
    QByteArray &m_out;
};

// Reads little-endian numbers from a byte range; reading past the end yields zeros
// and clears ok().
class Reader
{
public:
    Reader(const char *data, qsizetype size) : m_data(data), m_size(size) {}
    explicit Reader(const QByteArray &b) : Reader(b.constData(), b.size()) {}
    // The reader keeps no copy: bytes that are about to go are refused.
    explicit Reader(QByteArray &&) = delete;
    // Defined here, so that reading a directory of many records calls nothing per field.
    quint8 u8() { return take(1) ? quint8(m_data[m_pos++]) : 0; }
    quint16 u16() { return number<quint16>(); }
    quint32 u32() { return number<quint32>(); }
    quint64 u64() { return number<quint64>(); }
    QByteArray bytes(qsizetype n);
    void skip(qsizetype n)
    {
        if (take(n))
            m_pos += n;
    }
    // The byte to be read next.
    const char *here() const { return m_data + m_pos; }
    bool ok() const { return m_ok; }
    // Every byte read, none past the end.
    bool atEnd() const { return m_ok && m_pos == m_size; }

private:
    bool take(qsizetype n)
    {
        if (!m_ok || n < 0 || m_size - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }
    template<typename T>
    T number()
    {
        if (!take(qsizetype(sizeof(T))))
            return 0;
        const T v = qFromLittleEndian<T>(m_data + m_pos);
        m_pos += qsizetype(sizeof(T));
        return v;
    }
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Local time in the MS-DOS form (date in the high word), clamped to 1980..2107.
quint32 dosDateTime(const QDateTime &time);
QDateTime fromDosDateTime(quint32 dosTime);
// A time of the extended time stamp (seconds since 1970 in 32 bits): unsigned, as 7-Zip
// and bsdtar write the times up to 2106, unless `known` (the entry's MS-DOS time) lies
// before 2038: Info-ZIP writes the times before 1970 as negative numbers.
QDateTime fromExtendedTime(quint32 stored, const QDateTime &known);
// 100-nanosecond steps since 1601, as NTFS keeps times; 0 stands for a time not kept.
quint64 fileTime(const QDateTime &time);
QDateTime fromFileTime(quint64 fileTime);

// The attribute bits (FileAttributes) of an entry made on `system` (the high byte of
// "version made by": 3 for Unix, whose mode stands in the high half) with these
// external attributes, holding `size` bytes; `unixMode` takes the mode, 0 when not made
// on Unix. A Unix mode that tells the type decides whether the entry is a folder; an
// entry that holds data never is.
int entryAttributes(quint8 system, quint32 external, quint64 size, quint32 &unixMode);

// The extra fields of a list: tag -> data (the first of each tag).
QByteArray findExtra(const QByteArray &extra, quint16 tag);
// The same data as a view of the list's bytes, valid while they are (no copy made).
QByteArray extraView(const QByteArray &extra, quint16 tag);
// The list without the fields of the given tag.
QByteArray removeExtra(const QByteArray &extra, quint16 tag);
QByteArray extraField(quint16 tag, const QByteArray &data);

// What the central directory keeps of one entry. The ZIP64 extra field is never part
// of `extra`: the writer adds it when a size or the offset needs it.
struct EntryRecord
{
    QByteArray name; // UTF-8
    QByteArray comment;
    QByteArray extra; // central extra fields
    quint16 versionMadeBy = VersionMadeBy;
    quint16 versionNeeded = VersionDefault;
    quint16 flags = 0;
    quint16 method = MethodStored;
    quint32 dosTime = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint32 diskStart = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    quint64 localHeaderOffset = 0;
    bool zip64Sizes = false; // the local header announced 64-bit sizes
};

// The local header; `zip64` writes the sizes in a ZIP64 extra field (needed when they
// may not fit 32 bits, also when they follow in a data descriptor). When a data
// descriptor follows, the sizes and the CRC are left zero unless `sizesKnown` (stored
// data, whose end a reader must find without the central directory).
QByteArray localHeader(const EntryRecord &entry, const QByteArray &localExtra, bool zip64, bool sizesKnown = false);
QByteArray dataDescriptor(quint32 crc, quint64 compressedSize, quint64 size, bool zip64);
QByteArray centralHeader(const EntryRecord &entry);
// Reads the central header at the reader's place: the values of its ZIP64 field put in
// place and the field taken out of `extra`. False when it is damaged.
bool readCentralHeader(Reader &r, EntryRecord &entry);
// Reads the local header at the reader's place with its name and extra fields, as
// readCentralHeader() does a central one: the sizes it leaves to its ZIP64 field put in
// place, `zip64Sizes` set when it has that field (the sizes of a data descriptor are then
// 64-bit). False when it is damaged or its bytes end before it does.
bool readLocalHeader(Reader &r, EntryRecord &entry);
// The bytes of the local header at `at` of the file, its name and extra fields with it:
// as many as the file holds.
QByteArray localHeaderBytes(QIODevice &file, quint64 at);
// What a central header says of where its entry's data lie and what they hold.
struct DataPlace
{
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 dosTime = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localHeaderOffset = 0;
    quint32 diskStart = 0;
    quint16 nameLength = 0;
};
// Reads the central header at the reader's place, as readCentralHeader() does, but
// only as far as its entry's data are concerned (its name, extra fields and comment are
// not copied).
bool readCentralPlace(Reader &r, DataPlace &place);
// Whether a local header agrees with the central record of its entry, whose data place
// is `central` and name `name`: `local` holds the header with its name and extra fields.
// As other readers allow, the version needed may differ, and where a data descriptor
// follows (the header's flag), its CRC and sizes are not compared: its writer did not
// know them yet.
bool localHeaderAgrees(const QByteArray &local, const DataPlace &central, const QByteArray &name);
// The same but for its time, which no reader goes by: whether a reader that goes by the
// local header (or compares it with the record) reads the entry as its record says.
bool localHeaderReadsAlike(const QByteArray &local, const DataPlace &central, const QByteArray &name);
// The flags, method, time, CRC and sizes a whole local header holds (the sizes in its
// zip64 field where it leaves them to one); false where a data descriptor follows it
// (its writer did not know its CRC and sizes yet) or they cannot be read.
bool localHeaderPlace(const QByteArray &local, DataPlace &header);
// Whether a whole local header holds the name `name` of its entry's central record:
// `local` holds the header with its name and extra fields. What else it holds copies the
// record, which an entry is read by (as other readers read it): its data's CRC tells
// whether the entry is sound, whichever copy of a field was damaged.
bool localHeaderHoldsName(const QByteArray &local, const QByteArray &name);

// Where the central directory lies in an archive of one or more disks (pieces); offsets
// count from the start of their own disk.
struct DirectoryPlace
{
    quint64 entries = 0;
    quint64 entriesOnLastDisk = 0; // central headers that start on the last disk
    quint64 directorySize = 0;
    quint64 directoryOffset = 0;
    quint32 directoryDisk = 0;
    quint32 lastDisk = 0; // the disk of the end records
};

// The end records, written at `offset` of the last disk: the ZIP64 end record and its
// locator when the classic end record cannot hold the place, then the classic one.
QByteArray endRecords(const DirectoryPlace &place, const QByteArray &comment, quint64 offset);

// What the end records of an archive (its last piece) say, with the offsets as the
// file really has them: `shift` is added to every offset the records give. It is not
// 0 when bytes (a self-extractor) were put in front of the archive without adjusting
// its offsets; a front whose offsets were adjusted, and a plain archive, have none.
struct EndRecords
{
    quint64 entries = 0;
    quint64 directoryOffset = 0; // where the central directory really starts
    quint64 directorySize = 0;
    quint32 disk = 0; // the number of the disk that holds the end records
    quint32 directoryDisk = 0; // the disk the central directory starts on
    QByteArray comment;
    quint64 shift = 0;
    quint64 recordsOffset = 0; // where the end records start in the file
    quint64 archiveEnd = 0; // where the archive ends in the file (bytes may follow it)
    bool damaged = false; // end records found, but they disagree with the directory
    // An archive of one file whose end records give other disk numbers, or count other
    // entries on this disk than in all (read as one file, with disk numbers 0).
    bool atOdds = false;
};

// False when the file holds no consistent end records (`damaged` set when it holds
// some that disagree with the central directory found before them): those the door
// (ZipArchiveStart::endRecords) finds, which says which count and where their archive
// begins. `asOneFile` reads them as those of an archive of one file whatever disk numbers
// they give. `laterPiece`: the file is a later piece of a set (pieces lie before it),
// whose end records say so.
bool readEndRecords(QIODevice &file, EndRecords &end, bool asOneFile = false, bool laterPiece = false);
// The end records right after the whole central directory that starts at `directory`
// (where the archive's entries end): false unless they are sound and lead to it
// (ZipArchiveStart::endRecordsAfter).
bool readEndRecordsAfter(QIODevice &file, quint64 directory, EndRecords &end);
// The door's way of reading the file.
ZipArchiveStart::ReadAt readAtOf(QIODevice &file);

// Whether the end records count `found` entries (the directory's records): also where
// a classic end record counted more than it can hold, keeping the low 16 bits.
bool countAgrees(quint64 found, const EndRecords &end);

// An entry name as text: UTF-8 when flagged, or when it reads as UTF-8 (tools on Unix
// write their names as they are, without the flag); else Latin-1, which keeps every
// byte apart (names from old systems, and local names that are not UTF-8).
QString decodeName(const QByteArray &name, quint16 flags);

// Opens a file for reading by the file system's bytes of its path.
bool openNative(QFile &file, const QByteArray &nativePath);

} // namespace ZipFormat
