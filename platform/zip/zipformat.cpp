/*
 * Turns zip structures into bytes and back: MS-DOS, Unix and Windows times, extra fields, entry
 * headers, data descriptors and end records. Writer appends little-endian values to an array its
 * caller owns, and Reader walks a buffer and remembers failure, so parsers read a whole run of
 * fields and then test ok() once. ZIP64 values are folded into the plain record fields on reading,
 * their extra field is removed from what is kept, and the header writers build it anew. Finding
 * the end records is left to ZipArchiveStart, which reaches the device through readAtOf().
 */
#include "platform/zip/zipformat.h"

#include "platform/profile/regularfile.h"
#include "platform/system/fileattributes.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZipFormat {

// The bytes go into the array given to the Writer, which has to outlive it; callers look at that
// array while the Writer still exists. Returning the Writer lets a record be written as one chain
// in the order of its fields.
Writer &Writer::u8(quint8 v)
{
    m_out.append(char(v));
    return *this;
}

Writer &Writer::u16(quint16 v)
{
    char b[2];
    // The conversion fixes the byte order, so the output is the same on a big-endian host: 0x0102
    // is stored as 02 01.
    qToLittleEndian(v, b);
    m_out.append(b, 2);
    return *this;
}

Writer &Writer::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_out.append(b, 4);
    return *this;
}

Writer &Writer::u64(quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_out.append(b, 8);
    return *this;
}

Writer &Writer::bytes(const QByteArray &b)
{
    m_out.append(b);
    return *this;
}

QByteArray Reader::bytes(qsizetype n)
{
    // The position moves only when all `n` bytes are there. A refused read gives an empty array,
    // which looks just like a field of length zero, so callers have to ask ok() to tell the two
    // apart.
    if (!take(n))
        return {};
    QByteArray b(m_data + m_pos, n);
    m_pos += n;
    return b;
}

// Packs the local time into 32 bits, the date in the high half and the time in the low half. 15
// March 2024, 10:30:45 gives the date (44 << 9) | (3 << 5) | 15 = 22639 and the time (10 << 11) |
// (30 << 5) | 22 = 21462. Seconds are kept in steps of two, so it reads back as 10:30:44.
quint32 dosDateTime(const QDateTime &time)
{
    QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    if (!local.isValid() || date.year() < 1980)
        return (1u << 21) | (1u << 16); // 1 January 1980, 00:00
    // The year has seven bits, 1980 + 127 = 2107 at most. Later times are held at the last moment
    // the format can store, 31 December 2107, 23:59:58, since a larger year would spill out of its
    // bits.
    if (date.year() > 2107)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    const QTime t = local.time();
    const quint32 d = (quint32(date.year() - 1980) << 9) | (quint32(date.month()) << 5) | quint32(date.day());
    const quint32 h = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return (d << 16) | h;
}

// The 32 stored bits can be read as signed or unsigned seconds, and `known`, another time of the
// same entry, decides. 0xffffffff is -1, the last second of 1969, when `known` lies before 2038;
// it is a moment in February 2106 when `known` is later or not valid.
QDateTime fromExtendedTime(quint32 stored, const QDateTime &known)
{
    const bool signedTime = known.isValid() && known.date().year() < 2038;
    return QDateTime::fromSecsSinceEpoch(signedTime ? qint64(qint32(stored)) : qint64(stored), Qt::UTC);
}

// The result is in local time, as dosDateTime() packs it. Bits that make no date, such as month 0
// in an all-zero value, give an invalid QDateTime, so callers should test isValid().
QDateTime fromDosDateTime(quint32 dosTime)
{
    const quint32 d = dosTime >> 16;
    const quint32 t = dosTime & 0xffff;
    const QDate date(int((d >> 9) & 0x7f) + 1980, int((d >> 5) & 0x0f), int(d & 0x1f));
    const QTime time(int((t >> 11) & 0x1f), int((t >> 5) & 0x3f), int((t & 0x1f) * 2));
    return QDateTime(date, time);
}

namespace {

constexpr qint64 FileTimeEpochMs = 11644473600000LL; // 1601 to 1970

} // namespace

quint64 fileTime(const QDateTime &time)
{
    // A tick is 100 nanoseconds, so a millisecond holds 10000. The shift to 1601 is added before
    // the cast to unsigned: a time before 1601 has no value here and would wrap round.
    return quint64(time.toMSecsSinceEpoch() + FileTimeEpochMs) * 10000u;
}

QDateTime fromFileTime(quint64 fileTime)
{
    // Zero stands for no time at all and not for the first moment of 1601, hence the null result.
    // For other values the division drops what is finer than a millisecond.
    if (fileTime == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(fileTime / 10000) - FileTimeEpochMs, Qt::UTC);
}

// The low byte of `external` holds MS-DOS attributes; for an entry made on Unix the high 16 bits
// hold its mode. With `external` 0x81240000 the mode is 0100444, a regular file its owner may not
// write, so the result is ReadOnly. The steps depend on their order: the mode settles the type
// first, and the size can then overrule it.
int entryAttributes(quint8 system, quint32 external, quint64 size, quint32 &unixMode)
{
    constexpr quint8 SystemUnix = 3;
    int attributes = int(external & 0xff);
    unixMode = system == SystemUnix ? external >> 16 : 0;
    // A mode that tells the type types the entry, whatever the MS-DOS byte beside it says.
    if (unixMode & S_IFMT)
        attributes &= ~FileAttributes::Directory;
    if (S_ISDIR(unixMode))
        attributes |= FileAttributes::Directory;
    // An entry that holds data is a file, whatever its attributes say: it never becomes
    // a folder that loses them.
    if (size > 0 && (attributes & FileAttributes::Directory)) {
        attributes &= ~FileAttributes::Directory;
        // The mode has to change with the attributes, or the two would disagree on the type:
        // 040755 on an entry with data becomes 0100755, its permissions kept.
        if (S_ISDIR(unixMode))
            unixMode = (unixMode & ~quint32(S_IFMT)) | S_IFREG;
    }
    // A mode of 0 means none was stored, which says nothing about permissions; without that test
    // every entry from a system other than Unix would turn read-only.
    if (unixMode != 0 && !(unixMode & S_IWUSR))
        attributes |= FileAttributes::ReadOnly;
    return attributes;
}

namespace {

// Calls visit(tag, data, start, end) for every well-formed field of an extra list.
template<typename Visit>
void forEachExtra(const QByteArray &extra, Visit visit)
{
    qsizetype pos = 0;
    // A field starts with four bytes, its tag and the length of its data. The walk ends at the
    // first field that claims more than is left, so broken trailing bytes are passed over and the
    // fields before them still count.
    while (extra.size() - pos >= 4) {
        const quint16 tag = qFromLittleEndian<quint16>(extra.constData() + pos);
        const quint16 size = qFromLittleEndian<quint16>(extra.constData() + pos + 2);
        if (extra.size() - pos - 4 < size)
            return;
        // The field's data as a view of the list's bytes (a list of many fields is
        // searched without a copy of each).
        if (!visit(tag, QByteArray::fromRawData(extra.constData() + pos + 4, size), pos, pos + 4 + size))
            return;
        pos += 4 + size;
    }
}

} // namespace

// The result points into `extra` and is valid only while that array lives unchanged. The first
// field with the tag wins. A missing field and one without data both come back empty.
QByteArray extraView(const QByteArray &extra, quint16 tag)
{
    QByteArray found;
    forEachExtra(extra, [&](quint16 t, const QByteArray &data, qsizetype, qsizetype) {
        if (t != tag)
            return true;
        found = data;
        return false;
    });
    return found;
}

QByteArray findExtra(const QByteArray &extra, quint16 tag)
{
    const QByteArray found = extraView(extra, tag);
    return QByteArray(found.constData(), found.size()); // a copy of its own, which outlives the list
}

// Builds the list anew from the fields it could walk, so a broken tail is dropped along with every
// field of this tag.
QByteArray removeExtra(const QByteArray &extra, quint16 tag)
{
    QByteArray kept;
    forEachExtra(extra, [&](quint16 t, const QByteArray &, qsizetype start, qsizetype end) {
        if (t != tag)
            kept.append(extra.mid(start, end - start));
        return true;
    });
    return kept;
}

QByteArray extraField(quint16 tag, const QByteArray &data)
{
    // The length is stored in 16 bits, so `data` must stay below 65536 bytes for the field to be
    // readable.
    QByteArray out;
    Writer(out).u16(tag).u16(quint16(data.size())).bytes(data);
    return out;
}

// `zip64` is the caller's choice and has to be made before the sizes are known when data is
// streamed. `localExtra` should hold no ZIP64 field of its own, as one is put in front here. The
// lengths of the name and of the extra fields are stored in 16 bits.
QByteArray localHeader(const EntryRecord &entry, const QByteArray &localExtra, bool zip64, bool sizesKnown)
{
    QByteArray extra = localExtra;
    // With a data descriptor the CRC and sizes may not be known until the data is written, so
    // zeros stand in for them here. A caller that knows them already passes `sizesKnown` and gets
    // the real values even with the flag set.
    const bool noSizes = (entry.flags & FlagDataDescriptor) && !sizesKnown;
    const bool noCrc = noSizes;
    if (zip64) {
        QByteArray data;
        Writer(data).u64(noSizes ? 0 : entry.size).u64(noSizes ? 0 : entry.compressedSize);
        extra.prepend(extraField(TagZip64, data));
    }
    QByteArray out;
    Writer w(out);
    w.u32(LocalHeaderSignature)
        .u16(zip64 ? std::max(entry.versionNeeded, VersionZip64) : entry.versionNeeded)
        .u16(entry.flags)
        .u16(entry.method)
        .u32(entry.dosTime)
        .u32(noCrc ? 0 : entry.crc);
    // All ones send a reader to the ZIP64 field. The order differs between the two places: the
    // header has the compressed size first, the ZIP64 field the full size first.
    if (zip64)
        w.u32(Max32).u32(Max32);
    else
        w.u32(noSizes ? 0 : quint32(entry.compressedSize)).u32(noSizes ? 0 : quint32(entry.size));
    w.u16(quint16(entry.name.size())).u16(quint16(extra.size())).bytes(entry.name).bytes(extra);
    return out;
}

// Nothing in the descriptor tells how wide its sizes are, so `zip64` has to be the value that
// localHeader() was given for the same entry.
QByteArray dataDescriptor(quint32 crc, quint64 compressedSize, quint64 size, bool zip64)
{
    QByteArray out;
    Writer w(out);
    w.u32(DataDescriptorSignature).u32(crc);
    if (zip64)
        w.u64(compressedSize).u64(size);
    else
        w.u32(quint32(compressedSize)).u32(quint32(size));
    return out;
}

QByteArray centralHeader(const EntryRecord &entry)
{
    // The limit itself counts as too big, because a plain field of all ones would be taken for a
    // pointer to the ZIP64 field. Both sizes move there together even if only one is large, while
    // the offset moves by itself.
    const bool bigSizes = entry.zip64Sizes || entry.size >= Max32 || entry.compressedSize >= Max32;
    const bool bigOffset = entry.localHeaderOffset >= Max32;
    QByteArray zip64;
    Writer z(zip64);
    if (bigSizes)
        z.u64(entry.size).u64(entry.compressedSize);
    if (bigOffset)
        z.u64(entry.localHeaderOffset);
    QByteArray extra = entry.extra;
    // entry.extra must come without a ZIP64 field, as readCentralHeader() and readLocalHeader()
    // leave it; otherwise the entry would carry two.
    if (!zip64.isEmpty())
        extra.prepend(extraField(TagZip64, zip64));
    const QByteArray comment = entry.comment.left(Max16);

    QByteArray out;
    Writer w(out);
    w.u32(CentralHeaderSignature)
        .u16(entry.versionMadeBy)
        .u16(zip64.isEmpty() ? entry.versionNeeded : std::max(entry.versionNeeded, VersionZip64))
        .u16(entry.flags)
        .u16(entry.method)
        .u32(entry.dosTime)
        .u32(entry.crc)
        .u32(bigSizes ? Max32 : quint32(entry.compressedSize))
        .u32(bigSizes ? Max32 : quint32(entry.size))
        .u16(quint16(entry.name.size()))
        .u16(quint16(extra.size()))
        .u16(quint16(comment.size()))
        .u16(quint16(std::min<quint32>(entry.diskStart, Max16)))
        .u16(entry.internalAttributes)
        .u32(entry.externalAttributes)
        .u32(bigOffset ? Max32 : quint32(entry.localHeaderOffset))
        .bytes(entry.name)
        .bytes(extra)
        .bytes(comment);
    return out;
}

namespace {

// Puts in place the values a central header left to its ZIP64 field (those it holds
// as all ones); false when the field is too short for them.
bool readZip64Fields(const QByteArray &extra, quint64 &size, quint64 &compressedSize, quint64 &localHeaderOffset,
                     quint32 &diskStart)
{
    // When no value was left to the ZIP64 field, the entry is complete and a missing or odd field
    // does no harm.
    if (size != Max32 && compressedSize != Max32 && localHeaderOffset != Max32 && diskStart != Max16)
        return true;
    const QByteArray zip64Fields = findExtra(extra, TagZip64);
    Reader zip64(zip64Fields);
    // The field holds only the values that are all ones in the header, in this fixed order, so
    // each test decides what the next eight bytes mean. With a size of 500, a compressed size of
    // 480 and an offset of all ones, the first eight bytes are the offset.
    if (size == Max32)
        size = zip64.u64();
    if (compressedSize == Max32)
        compressedSize = zip64.u64();
    if (localHeaderOffset == Max32)
        localHeaderOffset = zip64.u64();
    if (diskStart == Max16)
        diskStart = zip64.u32();
    return zip64.ok();
}

// The fields a central and a local header share, in the same order.
template<typename Record>
void readSharedFields(Reader &r, Record &record)
{
    record.versionNeeded = r.u16();
    record.flags = r.u16();
    record.method = r.u16();
    record.dosTime = r.u32();
    record.crc = r.u32();
    record.compressedSize = r.u32();
    record.size = r.u32();
}

} // namespace

bool readCentralHeader(Reader &r, EntryRecord &rec)
{
    if (r.u32() != CentralHeaderSignature)
        return false;
    rec.versionMadeBy = r.u16();
    readSharedFields(r, rec);
    const quint16 nameLength = r.u16();
    const quint16 extraLength = r.u16();
    const quint16 commentLength = r.u16();
    rec.diskStart = r.u16();
    rec.internalAttributes = r.u16();
    rec.externalAttributes = r.u32();
    rec.localHeaderOffset = r.u32();
    rec.name = r.bytes(nameLength);
    const QByteArray extra = r.bytes(extraLength);
    rec.comment = r.bytes(commentLength);
    if (!r.ok())
        return false;
    // The values of the ZIP64 field go into the record itself, and the field is dropped, so that a
    // record written again by centralHeader() gets one that fits its new sizes and offset.
    rec.extra = removeExtra(extra, TagZip64);
    return readZip64Fields(extra, rec.size, rec.compressedSize, rec.localHeaderOffset, rec.diskStart);
}

// Reads the same header as readCentralHeader() but keeps only what is needed to find and check the
// data, copying neither name nor comment. The reader still ends up after the whole header, ready
// for the next.
bool readCentralPlace(Reader &r, DataPlace &place)
{
    const char *const header = r.here();
    if (r.u32() != CentralHeaderSignature)
        return false;
    r.skip(2); // version made by
    readSharedFields(r, place);
    place.nameLength = r.u16();
    const quint16 extraLength = r.u16();
    const quint16 commentLength = r.u16();
    place.diskStart = r.u16();
    r.skip(6); // attributes
    place.localHeaderOffset = r.u32();
    r.skip(place.nameLength + extraLength + commentLength);
    if (!r.ok())
        return false;
    // A view into the reader's own buffer, which starts after the fixed part and the name. It is
    // made only after ok() has shown that these bytes exist.
    const QByteArray extra = QByteArray::fromRawData(header + CentralHeaderSize + place.nameLength, extraLength);
    return readZip64Fields(extra, place.size, place.compressedSize, place.localHeaderOffset, place.diskStart);
}

// Stricter than localHeaderReadsAlike() by the time stamp alone, which lies at byte 10, after the
// signature (4), version, flags and method (2 each).
bool localHeaderAgrees(const QByteArray &local, const DataPlace &central, const QByteArray &name)
{
    return localHeaderReadsAlike(local, central, name) && local.size() >= 14
        && qFromLittleEndian<quint32>(local.constData() + 10) == central.dosTime;
}

bool localHeaderReadsAlike(const QByteArray &local, const DataPlace &central, const QByteArray &name)
{
    Reader r(local);
    if (r.u32() != LocalHeaderSignature)
        return false;
    DataPlace header;
    readSharedFields(r, header);
    const quint16 nameLength = r.u16();
    r.skip(2); // the extra fields' length
    const char *localName = r.here();
    r.skip(nameLength);
    // (Info-ZIP's -fz writes version 4.5 in the local header of a folder and 1.0 in the
    // directory.)
    if (!r.ok() || header.method != central.method || (header.flags & FlagEncrypted) != (central.flags & FlagEncrypted)
        || QByteArrayView(localName, nameLength) != QByteArrayView(name))
        return false;
    // Where a data descriptor follows, the header's CRC and sizes are what its writer put
    // there before it knew them: zeros, or whatever it held then (Info-ZIP writing an
    // encrypted entry to a pipe leaves a CRC of its own there). Every reader takes them
    // from the record.
    if (header.flags & FlagDataDescriptor)
        return true;
    // localHeaderPlace() has to run first: it replaces sizes of all ones with those of the ZIP64
    // field, and the comparisons after it use the results.
    return localHeaderPlace(local, header) && header.crc == central.crc && header.compressedSize == central.compressedSize
        && header.size == central.size;
}

bool localHeaderPlace(const QByteArray &local, DataPlace &header)
{
    Reader r(local);
    if (r.u32() != LocalHeaderSignature)
        return false;
    readSharedFields(r, header);
    const quint16 nameLength = r.u16();
    const quint16 extraLength = r.u16();
    r.skip(nameLength);
    // With a data descriptor the sizes in this header cannot be relied on, so it gives no place
    // for the data; `header` has its plain fields filled in even so.
    if (!r.ok() || (header.flags & FlagDataDescriptor))
        return false;
    if (header.compressedSize == Max32 || header.size == Max32) {
        // A local header's field holds both sizes, the full size first.
        const QByteArray field = findExtra(r.bytes(extraLength), TagZip64);
        Reader zip64(field);
        // Read even when the header has the full size itself, to step over it: with a size of 1000
        // and a compressed size of all ones, the second eight bytes are the ones wanted.
        const quint64 fullSize = zip64.u64();
        if (header.size == Max32)
            header.size = fullSize;
        if (header.compressedSize == Max32)
            header.compressedSize = zip64.u64();
        if (!zip64.ok() || !r.ok())
            return false;
    }
    return true;
}

bool localHeaderHoldsName(const QByteArray &local, const QByteArray &name)
{
    Reader r(local);
    if (r.u32() != LocalHeaderSignature)
        return false;
    // Four bytes of signature are read already and four of lengths follow, which makes the eight
    // taken off.
    r.skip(LocalHeaderSize - 8); // as far as the lengths of its name and extra fields
    const quint16 nameLength = r.u16();
    const quint16 extraLength = r.u16();
    const char *localName = r.here();
    r.skip(qsizetype(nameLength) + extraLength);
    return r.ok() && QByteArrayView(localName, nameLength) == QByteArrayView(name);
}

bool readLocalHeader(Reader &r, EntryRecord &entry)
{
    if (r.u32() != LocalHeaderSignature)
        return false;
    readSharedFields(r, entry);
    const quint16 nameLength = r.u16();
    const quint16 extraLength = r.u16();
    entry.name = r.bytes(nameLength);
    const QByteArray extra = r.bytes(extraLength);
    if (!r.ok())
        return false;
    entry.extra = removeExtra(extra, TagZip64);
    // Remembered because the field itself is gone from entry.extra: centralHeader() then writes
    // ZIP64 sizes for this entry too, even small ones.
    entry.zip64Sizes = !extraView(extra, TagZip64).isEmpty();
    if (entry.size != Max32 && entry.compressedSize != Max32)
        return true;
    // A local header's field holds both sizes, whichever of them the header left to it.
    entry.size = entry.compressedSize = Max32;
    quint64 offset = 0; // only a central header has these two
    quint32 disk = 0;
    return readZip64Fields(extra, entry.size, entry.compressedSize, offset, disk);
}

namespace {

bool needsZip64End(const DirectoryPlace &place)
{
    // A value equal to the limit needs the ZIP64 records too: 65535 entries fill the plain field
    // with ones, which means "look in the ZIP64 record".
    return place.entries >= Max16 || place.directoryOffset >= Max32 || place.directorySize >= Max32
        || place.lastDisk >= Max16;
}

QByteArray zip64End(const DirectoryPlace &place)
{
    QByteArray out;
    Writer(out)
        .u32(Zip64EndSignature)
        .u64(Zip64EndSize - 12)
        .u16(VersionMadeBy)
        .u16(VersionZip64)
        .u32(place.lastDisk)
        .u32(place.directoryDisk)
        .u64(place.entriesOnLastDisk)
        .u64(place.entries)
        .u64(place.directorySize)
        .u64(place.directoryOffset);
    return out;
}

QByteArray zip64Locator(const DirectoryPlace &place, quint32 zip64EndDisk, quint64 zip64EndOffset)
{
    QByteArray out;
    // Disks are numbered from 0 but counted here, so an archive in one piece has lastDisk 0 and a
    // count of 1.
    Writer(out).u32(Zip64LocatorSignature).u32(zip64EndDisk).u64(zip64EndOffset).u32(place.lastDisk + 1);
    return out;
}

QByteArray endRecord(const DirectoryPlace &place, const QByteArray &comment)
{
    const QByteArray text = comment.left(Max16);
    QByteArray out;
    // Values too large for their field are held at all ones, which sends the reader to the ZIP64
    // record; a plain cast would store their low bits, a wrong value that looks valid.
    Writer(out)
        .u32(EndSignature)
        .u16(quint16(std::min<quint32>(place.lastDisk, Max16)))
        .u16(quint16(std::min<quint32>(place.directoryDisk, Max16)))
        .u16(quint16(std::min<quint64>(place.entriesOnLastDisk, Max16)))
        .u16(quint16(std::min<quint64>(place.entries, Max16)))
        .u32(quint32(std::min<quint64>(place.directorySize, Max32)))
        .u32(quint32(std::min<quint64>(place.directoryOffset, Max32)))
        .u16(quint16(text.size()))
        .bytes(text);
    return out;
}

} // namespace

// `offset` is where the first of these bytes will be written, on the last disk, since the locator
// has to point back at the ZIP64 record. The order is fixed: a reader finds the plain record at
// the end, the locator right before it and the ZIP64 record through that.
QByteArray endRecords(const DirectoryPlace &place, const QByteArray &comment, quint64 offset)
{
    if (!needsZip64End(place))
        return endRecord(place, comment);
    return zip64End(place) + zip64Locator(place, place.lastDisk, offset) + endRecord(place, comment);
}

namespace {

QByteArray readAt(QIODevice &file, qint64 offset, qint64 size)
{
    // Offsets come from unsigned values in the archive; one above the range of qint64 turns
    // negative in the cast and ends here with an empty result.
    if (offset < 0 || !file.seek(offset))
        return {};
    return file.read(size);
}

// What the door found, with the comment read.
EndRecords endRecordsOf(QIODevice &file, const ZipArchiveStart::Ends &found)
{
    EndRecords end;
    end.entries = found.entries;
    end.directoryOffset = found.directoryOffset;
    end.directorySize = found.directorySize;
    end.disk = found.disk;
    end.directoryDisk = found.directoryDisk;
    end.shift = found.shift;
    end.recordsOffset = found.recordsOffset;
    end.archiveEnd = found.archiveEnd;
    end.atOdds = found.atOdds;
    end.damaged = found.fit == ZipArchiveStart::Fit::Damaged;
    if (found.commentLength > 0)
        end.comment = readAt(file, qint64(found.commentOffset), found.commentLength);
    return end;
}

} // namespace

// The returned function keeps a reference to `file`, so it must not be used after the device is
// gone. Each call moves the device's position, and an error counts as zero bytes read.
ZipArchiveStart::ReadAt readAtOf(QIODevice &file)
{
    return [&file](std::uint64_t offset, unsigned char *data, std::size_t size) -> std::size_t {
        if (offset > std::uint64_t(std::numeric_limits<qint64>::max()) || !file.seek(qint64(offset)))
            return 0;
        return std::size_t(std::max<qint64>(file.read(reinterpret_cast<char *>(data), qint64(size)), 0));
    };
}

bool readEndRecords(QIODevice &file, EndRecords &end, bool asOneFile, bool laterPiece)
{
    const ZipArchiveStart::Ends found =
        ZipArchiveStart::endRecords(readAtOf(file), quint64(std::max<qint64>(file.size(), 0)), asOneFile, laterPiece);
    // `end` is filled in whatever the outcome, so after false the caller can still ask whether the
    // records were damaged. An archive without entries is a success.
    end = endRecordsOf(file, found);
    return found.fit == ZipArchiveStart::Fit::Sound || found.fit == ZipArchiveStart::Fit::Empty;
}

bool readEndRecordsAfter(QIODevice &file, quint64 directory, EndRecords &end)
{
    const ZipArchiveStart::Ends found =
        ZipArchiveStart::endRecordsAfter(readAtOf(file), quint64(std::max<qint64>(file.size(), 0)), directory);
    // Unlike readEndRecords(), this leaves `end` untouched when it fails and does not accept an
    // empty archive.
    if (found.fit != ZipArchiveStart::Fit::Sound)
        return false;
    end = endRecordsOf(file, found);
    return true;
}

QByteArray localHeaderBytes(QIODevice &file, quint64 at)
{
    QByteArray bytes = readAt(file, qint64(at), LocalHeaderSize);
    Reader fixed(bytes);
    fixed.skip(LocalHeaderSize - 4);
    const quint16 nameLength = fixed.u16();
    const quint16 extraLength = fixed.u16();
    // The second read goes on where the first one stopped. A file that ends early gives fewer
    // bytes than the lengths promise, and the functions that parse them notice it through ok().
    if (fixed.ok())
        bytes += file.read(qint64(nameLength) + extraLength);
    return bytes;
}

bool countAgrees(quint64 found, const EndRecords &end)
{
    // Some writers store only the low 16 bits of a larger count. 70000 entries found agree with a
    // recorded 4464, as 70000 - 65536 = 4464.
    return found == end.entries || (found > Max16 && end.entries < Max16 && (found & Max16) == end.entries);
}

QString decodeName(const QByteArray &name, quint16 flags)
{
    if (flags & FlagUtf8)
        return QString::fromUtf8(name);
    // Without the flag the encoding is unknown, so UTF-8 is tried first and Latin-1, which accepts
    // any byte, is the fallback: a lone 0xE9 becomes "é". Stateless makes a sequence cut off at
    // the end count as an error as well.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    return utf8.hasError() ? QString::fromLatin1(name) : text;
}

bool openNative(QFile &file, const QByteArray &nativePath)
{
    const int fd = RegularFile::openForReading(nativePath.constData());
    if (fd < 0)
        return false;
    // AutoCloseHandle gives the descriptor to `file` only if open() succeeds; after a failure it
    // still belongs to this function, which closes it.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace ZipFormat
