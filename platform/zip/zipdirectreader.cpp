#include "platform/zip/zipdirectreader.h"

#include "platform/profile/regularfile.h"
#include "platform/zip/zipbulkmemory.h"
#include "platform/zip/zipinflater.h"
#include "platform/zip/zipoverlap.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipstreamdecoder.h"
#include "platform/zip/ziptraditionalkeys.h"

#include <QFile>

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipFormat;

namespace {

// Read at once: a local header with the data that follow it, or a block of large data.
constexpr quint64 Block = 1 << 20;
// Room for a local header's extra fields read with it (a longer one is read again).
constexpr quint64 ExtraRoom = 256;
// Read at least this much with a local header: the headers of the small entries that
// follow come with it (a reader takes entries in archive order; where several readers
// take turns, a little is read in vain).
constexpr quint64 ReadAhead = 16 << 10;
// Deflated entries up to this size (and their data up to a block) are inflated at once.
constexpr quint64 WholeInflate = 4 << 20;
// A central directory larger than this is left to libzip alone.
constexpr quint64 MaxDirectory = quint64(1) << 30;

quint16 u16At(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 u32At(const char *p)
{
    return quint32(u16At(p)) | quint32(u16At(p + 2)) << 16;
}

// Whether the entry's data are decoded here by a stream decoder of their method (not
// encrypted, neither stored nor deflated: those are read by their own paths).
bool decodedHere(const ZipDirectReader::Place &place)
{
    return !(place.flags & FlagEncrypted) && place.method != MethodStored && place.method != MethodDeflated
        && ZipStreamDecoder::supports(place.method);
}

// All `size` bytes at `offset` of the file.
bool readAt(int fd, char *out, quint64 size, quint64 offset)
{
    for (quint64 done = 0; done < size;) {
        const ssize_t n = ::pread(fd, out + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += quint64(n);
    }
    return true;
}

// How many records the directory's bytes hold by their lengths alone (a record cut
// short at the end counted too): no more are read from them.
quint64 recordsHeld(const QByteArray &directory)
{
    quint64 count = 0;
    for (qsizetype at = 0; at + CentralHeaderSize <= directory.size(); ++count) {
        const char *header = directory.constData() + at;
        at += CentralHeaderSize + u16At(header + 28) + u16At(header + 30) + u16At(header + 32);
    }
    return count;
}

// The record's figures that its local header repeats.
DataPlace recordedPlace(const ZipDirectReader::Place &place)
{
    DataPlace recorded;
    recorded.method = place.method;
    recorded.flags = place.flags;
    recorded.dosTime = place.dosTime;
    recorded.crc = place.crc;
    recorded.compressedSize = place.compressedSize;
    recorded.size = place.size;
    return recorded;
}

// Marks the entries whose data overlap those of an entry before them (never read), and
// those whose place shows them damaged (read only by sizes their data check by).
void markOverlaps(ZipDirectReader::Directory &directory)
{
    const int fd = directory.fd;
    const QByteArray &records = directory.bytes;
    const std::span<ZipDirectReader::Place> places = directory.places;
    // Nearly every archive lists its entries in the order of their data, one after the
    // other: that is seen in one pass, without sorting (nor reading a local header).
    const auto recordedEnd = [](const ZipDirectReader::Place &place) {
        return place.header + LocalHeaderSize + place.nameLength + place.compressedSize;
    };
    bool apart = true;
    for (size_t i = 1; i < places.size() && apart; ++i)
        apart = places[i].header >= recordedEnd(places[i - 1]);
    if (apart)
        return;
    // Otherwise each entry reaches from its own local header as far as its name and
    // extra fields there and its data go: a header that holds another name than the
    // record (a damaged entry, refused when read) does not cost its neighbour, and a
    // whole header that agrees with its record is not lost to a size that runs over it.
    std::vector<ZipOverlap::Extent> extents;
    extents.reserve(places.size());
    QByteArray header;
    for (size_t i = 0; i < places.size(); ++i) {
        const ZipDirectReader::Place &place = places[i];
        ZipOverlap::Extent extent{place.header, place.header + LocalHeaderSize + place.compressedSize, i};
        header.resize(LocalHeaderSize);
        if (readAt(fd, header.data(), LocalHeaderSize, place.header) && u32At(header.constData()) == LocalHeaderSignature) {
            const quint64 fields = quint64(u16At(header.constData() + 26)) + u16At(header.constData() + 28);
            extent.leastEnd += fields;
            header.resize(qsizetype(LocalHeaderSize + fields));
            extent.whole = readAt(fd, header.data() + LocalHeaderSize, fields, place.header + LocalHeaderSize)
                && localHeaderAgrees(header, recordedPlace(place), QByteArray::fromRawData(records.constData() + place.nameAt, place.nameLength));
        }
        extents.push_back(extent);
    }
    directory.headersInOrder.reserve(places.size());
    for (const ZipOverlap::Extent &extent : extents)
        directory.headersInOrder.push_back(extent.start);
    std::sort(directory.headersInOrder.begin(), directory.headersInOrder.end());
    const ZipOverlap::Verdict verdict = ZipOverlap::judge(std::move(extents));
    for (const quint64 index : verdict.overlapping) {
        places[index].overlaps = true;
        places[index].direct = false;
    }
    for (const quint64 index : verdict.damaged)
        places[index].damaged = true;
}

} // namespace

ZipDirectReader::Directory::~Directory()
{
    if (fd >= 0)
        ::close(fd);
}

void ZipDirectReader::Directory::giveBackBefore(quint64 index) const
{
    if (index == 0)
        return;
    const bool all = index >= places.size();
    room->giveBack(all ? size_t(bytes.size()) : size_t(places[size_t(index)].nameAt - CentralHeaderSize));
    placesRoom->giveBack(size_t(std::min<quint64>(index, places.size())) * sizeof(Place));
}

quint64 ZipDirectReader::Directory::nextHeader(quint64 index) const
{
    const quint64 header = places[size_t(index)].header;
    if (headersInOrder.empty())
        return index + 1 < places.size() ? places[size_t(index) + 1].header : ~quint64(0);
    const auto next = std::upper_bound(headersInOrder.begin(), headersInOrder.end(), header);
    return next == headersInOrder.end() ? ~quint64(0) : *next;
}

std::shared_ptr<const ZipDirectReader::Directory> ZipDirectReader::readDirectory(const QString &path, const EndRecords &end)
{
    if (end.disk != 0 || end.directorySize > MaxDirectory)
        return nullptr;
    auto directory = std::make_shared<Directory>();
    directory->fd = RegularFile::openForReading(QFile::encodeName(path).constData());
    struct stat st;
    if (directory->fd < 0 || ::fstat(directory->fd, &st) != 0 || end.directoryOffset > quint64(st.st_size)
        || end.directorySize > quint64(st.st_size) - end.directoryOffset)
        return nullptr;
    // The directory's bytes, then the places of the records they hold, each in memory
    // made ready at once.
    directory->room = std::make_unique<ZipBulkMemory>(size_t(end.directorySize));
    if (end.directorySize > 0 && !directory->room->data())
        return nullptr;
    if (!readAt(directory->fd, directory->room->data(), end.directorySize, end.directoryOffset))
        return nullptr;
    directory->bytes = QByteArray::fromRawData(directory->room->data(), qsizetype(end.directorySize));
    const quint64 most = recordsHeld(directory->bytes);
    directory->placesRoom = std::make_unique<ZipBulkMemory>(size_t(most) * sizeof(Place));
    if (most > 0 && !directory->placesRoom->data())
        return nullptr;
    Place *const places = reinterpret_cast<Place *>(directory->placesRoom->data());
    // Every record the directory's size holds, however many the end record counts (as
    // other readers do): a count that disagrees is told apart by the caller.
    Reader r(directory->bytes);
    quint64 count = 0;
    for (; !r.atEnd(); ++count) {
        const qsizetype at = r.here() - directory->bytes.constData();
        DataPlace record;
        if (count == most || !readCentralPlace(r, record))
            return nullptr;
        Place &place = *new (places + count) Place;
        place.header = end.shift + record.localHeaderOffset;
        place.compressedSize = record.compressedSize;
        place.size = record.size;
        place.crc = record.crc;
        place.dosTime = record.dosTime;
        place.method = record.method;
        place.flags = record.flags;
        place.nameLength = record.nameLength;
        place.nameAt = at + CentralHeaderSize;
        place.direct = !(record.flags & FlagEncrypted) && (record.method == MethodStored || record.method == MethodDeflated)
            && record.diskStart == 0 && place.header >= end.shift && place.header < end.directoryOffset;
    }
    directory->places = std::span<Place>(places, size_t(count));
    markOverlaps(*directory);
    return directory;
}

ZipDirectReader::ZipDirectReader(std::shared_ptr<const Directory> directory, quint64 dataEnd, bool checkHeaders)
    : m_directory(std::move(directory))
    , m_dataEnd(dataEnd)
    , m_checkHeaders(checkHeaders)
{
}

ZipDirectReader::~ZipDirectReader()
{
    if (m_decompressor)
        libdeflate_free_decompressor(m_decompressor);
}

bool ZipDirectReader::takes(quint64 index) const
{
    return index < m_directory->places.size() && m_directory->places[size_t(index)].direct;
}

const char *ZipDirectReader::bytes(quint64 from, quint64 size, quint64 ahead)
{
    if (from < m_dataEnd && size <= m_dataEnd - from && from >= m_bufferFrom && from + size <= m_bufferFrom + m_bufferSize)
        return m_buffer.data() + (from - m_bufferFrom);
    if (from >= m_dataEnd || size > m_dataEnd - from)
        return nullptr;
    const quint64 read = std::min(std::max(size, ahead), m_dataEnd - from);
    if (m_buffer.size() < read)
        m_buffer.resize(size_t(read));
    m_bufferFrom = from;
    m_bufferSize = 0;
    if (!readAt(m_directory->fd, m_buffer.data(), read, from))
        return nullptr;
    m_bufferSize = read;
    return m_buffer.data();
}

bool ZipDirectReader::loadHeader(quint64 index)
{
    if (m_loaded == index)
        return m_headerSound;
    m_loaded = index;
    m_headerSound = false;
    const Place &place = m_directory->places[size_t(index)];
    // The header with the data after it, as far as a block and the data reach.
    const quint64 reach = std::min(LocalHeaderSize + place.nameLength + ExtraRoom + place.compressedSize, Block);
    const quint64 size = std::min(reach, m_dataEnd - place.header);
    const char *read = bytes(place.header, size, ReadAhead);
    if (!read || size < quint64(LocalHeaderSize) || u32At(read) != LocalHeaderSignature)
        return false;
    char header[LocalHeaderSize];
    std::memcpy(header, read, sizeof header);
    const quint16 nameLength = u16At(header + 26);
    m_extraLength = u16At(header + 28);
    m_extraStart = place.header + LocalHeaderSize + nameLength;
    m_dataStart = m_extraStart + m_extraLength;
    m_headerSound = m_dataStart <= m_dataEnd && (!m_checkHeaders || headerHoldsName(place, header));
    return m_headerSound;
}

bool ZipDirectReader::headerHoldsName(const Place &place, const char *header)
{
    const quint64 length = LocalHeaderSize + quint64(u16At(header + 26)) + u16At(header + 28);
    const char *local = bytes(place.header, length);
    if (!local)
        return false;
    return localHeaderHoldsName(QByteArray::fromRawData(local, qsizetype(length)),
                                QByteArray::fromRawData(m_directory->bytes.constData() + place.nameAt, place.nameLength));
}

bool ZipDirectReader::headerSound(quint64 index)
{
    return index < m_directory->places.size() && loadHeader(index)
        && fitsBefore(m_directory->places[size_t(index)].compressedSize, m_dataEnd);
}

bool ZipDirectReader::headerAgrees(quint64 index)
{
    if (index >= m_directory->places.size() || !loadHeader(index))
        return false;
    const Place &place = m_directory->places[size_t(index)];
    const quint64 headerLength = m_dataStart - place.header;
    const char *header = bytes(place.header, headerLength);
    return header
        && localHeaderReadsAlike(QByteArray::fromRawData(header, qsizetype(headerLength)), recordedPlace(place),
                                 QByteArray::fromRawData(m_directory->bytes.constData() + place.nameAt, place.nameLength));
}

bool ZipDirectReader::recordWrongBesideHeader(quint64 index, quint64 produced)
{
    if (index >= m_directory->places.size() || !loadHeader(index))
        return false;
    const Place &place = m_directory->places[size_t(index)];
    const quint64 headerLength = m_dataStart - place.header;
    const char *header = bytes(place.header, headerLength);
    DataPlace local;
    if (!header || !localHeaderPlace(QByteArray::fromRawData(header, qsizetype(headerLength)), local))
        return false;
    if (local.size != place.size)
        return local.size == produced;
    const quint64 next = std::min(m_directory->nextHeader(index), m_dataEnd);
    return local.compressedSize != place.compressedSize && m_dataStart + local.compressedSize == next;
}

QByteArray ZipDirectReader::localExtra(quint64 index, quint16 tag)
{
    if (!loadHeader(index))
        return {};
    const char *extra = bytes(m_extraStart, m_extraLength);
    return extra ? extraView(QByteArray::fromRawData(extra, m_extraLength), tag) : QByteArray();
}

int ZipDirectReader::read(quint64 index, const Sink &sink)
{
    const Place &place = m_directory->places[size_t(index)];
    if (!loadHeader(index))
        return ZipResult::WarnDataError;
    if (!place.damaged && fitsBefore(place.compressedSize, m_dataEnd) && figuresAgree(place))
        return readBy(place, sink);
    return readInDoubt(index, sink);
}

int ZipDirectReader::readBy(const Place &place, const Sink &sink)
{
    if (place.method == MethodStored)
        return readStored(place, sink);
    if (place.method != MethodDeflated)
        return readDecoded(place, sink);
    if (place.size <= WholeInflate && place.compressedSize <= Block)
        return inflateWhole(place, sink);
    return inflateStream(place, sink);
}

bool ZipDirectReader::fitsBefore(quint64 compressedSize, quint64 limit) const
{
    const quint64 end = std::min(limit, m_dataEnd);
    return m_dataStart <= end && compressedSize <= end - m_dataStart;
}

bool ZipDirectReader::figuresAgree(const Place &place)
{
    const quint64 headerLength = m_dataStart - place.header;
    const char *header = bytes(place.header, headerLength);
    if (!header)
        return false;
    DataPlace local;
    if (localHeaderPlace(QByteArray::fromRawData(header, qsizetype(headerLength)), local))
        return local.method == place.method && local.crc == place.crc && local.compressedSize == place.compressedSize
            && local.size == place.size;
    if (!(place.flags & FlagDataDescriptor))
        return true; // nothing else tells them
    // The descriptor, with its signature or without, its sizes in four bytes or in eight.
    const quint64 at = m_dataStart + place.compressedSize;
    const quint64 length = std::min<quint64>(24, m_dataEnd - at);
    const char *after = bytes(at, length);
    if (!after)
        return false;
    const auto holds = [&place](const char *d, quint64 left) {
        return (left >= 12 && u32At(d) == place.crc && u32At(d + 4) == place.compressedSize && u32At(d + 8) == place.size)
            || (left >= 20 && u32At(d) == place.crc && (u32At(d + 4) | quint64(u32At(d + 8)) << 32) == place.compressedSize
                && (u32At(d + 12) | quint64(u32At(d + 16)) << 32) == place.size);
    };
    return holds(after, length) || (length >= 4 && u32At(after) == DataDescriptorSignature && holds(after + 4, length - 4));
}

int ZipDirectReader::readInDoubt(quint64 index, const Sink &sink)
{
    const Place &place = m_directory->places[size_t(index)];
    if (!loadHeader(index))
        return ZipResult::WarnDataError;
    // Nothing is made of a header that holds another name, whether or not headers are
    // checked: its figures are not this entry's.
    const qsizetype headerLength = qsizetype(m_dataStart - place.header);
    const char *read = bytes(place.header, quint64(headerLength));
    const QByteArray header = read ? QByteArray(read, headerLength) : QByteArray();
    if (!localHeaderHoldsName(header, QByteArray::fromRawData(m_directory->bytes.constData() + place.nameAt, place.nameLength)))
        return ZipResult::WarnDataError;
    DataPlace local;
    const bool figures = localHeaderPlace(header, local) && !(local.flags & FlagEncrypted);
    // A header that leaves its figures to a descriptor after the data.
    const bool described = !figures && (local.flags & FlagDataDescriptor) && !(local.flags & FlagEncrypted);
    const Sink check = [](const char *, qint64) { return true; };
    const bool decodable = place.direct || decodedHere(place);
    const int byRecord = decodable && !place.damaged && fitsBefore(place.compressedSize, m_dataEnd) ? readBy(place, check)
                         : decodable                                                               ? int(ZipResult::WarnDataError)
                                                                                                   : int(ZipResult::WarnUnsupported);
    if (byRecord == 0)
        return readBy(place, sink);
    // No further than the next entry's header: no byte is read for two entries.
    const quint64 limit = m_directory->nextHeader(index);
    Place own = place;
    if (figures) {
        own.method = local.method;
        own.crc = local.crc;
        own.compressedSize = local.compressedSize;
        own.size = local.size;
    } else if (described) {
        own.method = local.method;
        if (!descriptorFigures(limit, own))
            own = place;
    }
    const bool readable = own.method == MethodStored || own.method == MethodDeflated || decodedHere(own);
    const bool differ = own.method != place.method || own.crc != place.crc || own.compressedSize != place.compressedSize
        || own.size != place.size;
    if (readable && differ && fitsBefore(own.compressedSize, limit) && readBy(own, check) == 0) {
        const int warning = readBy(own, sink);
        return warning ? warning : int(ZipResult::WarnRecordWrong);
    }
    // Records that differ in the CRC alone, and data that decode whole to the recorded
    // size yet match neither CRC: whether the data or the records are damaged cannot be
    // told. The data are given as they are, under a warning of their own.
    if (byRecord == ZipResult::WarnCrcError && own.crc != place.crc && own.method == place.method
        && own.compressedSize == place.compressedSize && own.size == place.size
        && (place.method != MethodStored || place.compressedSize == place.size)) {
        quint64 given = 0;
        const int warning = readBy(place, [&](const char *data, qint64 size) {
            given += quint64(size);
            return sink(data, size);
        });
        return warning == ZipResult::WarnCrcError && given == place.size ? int(ZipResult::WarnCrcDisputed) : warning;
    }
    const quint64 most = figures ? std::max(place.size, local.size) : place.size;
    if (own.method == MethodDeflated && streamEnd(own, limit, most, own)) {
        const int warning = readBy(own, sink);
        return warning ? warning : int(ZipResult::WarnRecordWrong);
    }
    return byRecord;
}

int ZipDirectReader::readByHeader(quint64 index, const Sink &sink)
{
    return index < m_directory->places.size() && !m_directory->places[size_t(index)].overlaps ? readInDoubt(index, sink)
                                                                                              : int(ZipResult::WarnUnsupported);
}

bool ZipDirectReader::recordInDoubt(quint64 index)
{
    if (index >= m_directory->places.size())
        return false;
    const Place &place = m_directory->places[size_t(index)];
    if (place.direct || place.overlaps || !decodedHere(place) || !loadHeader(index))
        return false;
    return place.damaged || !fitsBefore(place.compressedSize, m_dataEnd) || !figuresAgree(place);
}

bool ZipDirectReader::localFigures(quint64 index, quint32 &crc, quint64 &size)
{
    if (index >= m_directory->places.size() || !loadHeader(index))
        return false;
    const Place &place = m_directory->places[size_t(index)];
    const quint64 headerLength = m_dataStart - place.header;
    const char *header = bytes(place.header, headerLength);
    if (!header)
        return false;
    DataPlace local;
    if (localHeaderPlace(QByteArray::fromRawData(header, qsizetype(headerLength)), local)) {
        crc = local.crc;
        size = local.size;
        return true;
    }
    // Some writers fill the fields of a header that leaves its figures to a descriptor.
    if (u32At(header + 14) != 0 && u32At(header + 22) != Max32) {
        crc = u32At(header + 14);
        size = u32At(header + 22);
        return true;
    }
    const quint64 at = m_dataStart + place.compressedSize;
    const char *after = at < m_dataEnd && m_dataEnd - at >= 16 ? bytes(at, 16) : nullptr;
    if (!after)
        return false;
    const char *d = u32At(after) == DataDescriptorSignature ? after + 4 : after;
    if (u32At(d + 4) != place.compressedSize)
        return false;
    crc = u32At(d);
    size = u32At(d + 8);
    return true;
}

bool ZipDirectReader::traditionalCheckPasses(quint64 index, const QByteArray &password)
{
    constexpr quint64 HeaderSize = 12;
    if (index >= m_directory->places.size() || !loadHeader(index))
        return false;
    const Place &place = m_directory->places[size_t(index)];
    const char *header = fitsBefore(HeaderSize, m_dataEnd) ? bytes(m_dataStart, HeaderSize) : nullptr;
    if (!header || !(place.flags & FlagEncrypted) || place.method == MethodAes)
        return false;
    ZipTraditionalKeys keys(std::string_view(password.constData(), size_t(password.size())));
    quint8 last = 0;
    for (quint64 i = 0; i < HeaderSize; ++i)
        last = keys.decrypt(quint8(header[i]));
    return last == quint8(place.crc >> 24) || last == quint8(place.dosTime >> 8);
}

bool ZipDirectReader::streamEnd(const Place &place, quint64 limit, quint64 most, Place &found)
{
    Place ended = place;
    if (!streamFigures(limit, most, ended) || ended.crc != place.crc)
        return false;
    found = ended;
    return true;
}

bool ZipDirectReader::streamFigures(quint64 limit, quint64 most, Place &found)
{
    const quint64 end = std::min(limit, m_dataEnd);
    if (m_dataStart > end)
        return false;
    ZipInflater inflater;
    quint32 crc = 0;
    quint64 produced = 0;
    bool stopped = false;
    const auto out = [&](const char *data, qint64 size) {
        produced += quint64(size);
        crc = quint32(libdeflate_crc32(crc, data, size_t(size)));
        return produced <= most;
    };
    quint64 done = 0;
    while (m_dataStart + done < end && !inflater.ended()) {
        const quint64 size = std::min(end - m_dataStart - done, Block);
        const char *data = bytes(m_dataStart + done, size);
        if (!data || !inflater.feed(data, qint64(size), out, stopped))
            return false;
        done += size;
    }
    if (!inflater.ended() || produced > most)
        return false;
    found.crc = crc;
    found.compressedSize = done - quint64(inflater.unused());
    found.size = produced;
    return true;
}

const char *ZipDirectReader::descriptorAt(quint64 at, const Place &found)
{
    // With its signature or without, its sizes in four bytes or in eight.
    const quint64 length = at < m_dataEnd ? std::min<quint64>(24, m_dataEnd - at) : 0;
    const char *after = length > 0 ? bytes(at, length) : nullptr;
    if (!after)
        return nullptr;
    const auto holds = [&found](const char *d, quint64 left) {
        return (left >= 12 && u32At(d) == found.crc && u32At(d + 4) == found.compressedSize && u32At(d + 8) == found.size)
            || (left >= 20 && u32At(d) == found.crc && (u32At(d + 4) | quint64(u32At(d + 8)) << 32) == found.compressedSize
                && (u32At(d + 12) | quint64(u32At(d + 16)) << 32) == found.size);
    };
    if (length >= 4 && u32At(after) == DataDescriptorSignature && holds(after + 4, length - 4))
        return after + 4;
    return holds(after, length) ? after : nullptr;
}

bool ZipDirectReader::descriptorFigures(quint64 limit, Place &own)
{
    const quint64 end = std::min(limit, m_dataEnd);
    if (own.method == MethodDeflated) {
        // The stream ends by itself; the descriptor after it must tell its figures. It
        // gives no more than the record or a descriptor where the record puts one says.
        quint64 most = own.size;
        if (fitsBefore(own.compressedSize, end)) {
            const quint64 at = m_dataStart + own.compressedSize;
            const quint64 length = std::min<quint64>(24, end - at);
            if (const char *after = length >= 16 ? bytes(at, length) : nullptr) {
                const char *d = u32At(after) == DataDescriptorSignature ? after + 4 : after;
                most = std::max<quint64>(most, u32At(d + 8));
                if (d + 20 <= after + length)
                    most = std::max(most, u32At(d + 12) | quint64(u32At(d + 16)) << 32);
            }
        }
        Place stream = own;
        if (!streamFigures(end, most, stream) || !descriptorAt(m_dataStart + stream.compressedSize, stream))
            return false;
        own = stream;
        return true;
    }
    if (own.method != MethodStored)
        return false;
    // Stored data end where a descriptor that gives their length, with its signature, begins.
    const QByteArray signature("PK\x07\x08", 4);
    for (quint64 from = m_dataStart; from < end; from += Block) {
        // Past the block by a signature, to find one that straddles its end.
        const quint64 size = std::min<quint64>(end - from, Block + 3);
        const char *data = bytes(from, size);
        if (!data)
            return false;
        const QByteArray block(data, qsizetype(size));
        for (qsizetype at = block.indexOf(signature); at >= 0 && quint64(at) < Block; at = block.indexOf(signature, at + 1)) {
            const quint64 place = from + quint64(at);
            const char *d = place + 8 <= end ? bytes(place + 4, 4) : nullptr;
            if (!d)
                continue;
            Place stored = own;
            stored.crc = u32At(d);
            stored.compressedSize = stored.size = place - m_dataStart;
            if (descriptorAt(place, stored)) {
                own = stored;
                return true;
            }
        }
    }
    return false;
}

int ZipDirectReader::readStored(const Place &place, const Sink &sink)
{
    // Never more than the recorded size is handed on.
    const quint64 length = std::min(place.compressedSize, place.size);
    quint32 crc = 0;
    for (quint64 done = 0; done < length;) {
        const quint64 size = std::min(length - done, Block);
        const char *data = bytes(m_dataStart + done, size);
        if (!data)
            return ZipResult::WarnDataError;
        crc = quint32(libdeflate_crc32(crc, data, size_t(size)));
        done += size;
        if (!sink(data, qint64(size)))
            return 0;
    }
    if (crc != place.crc)
        return ZipResult::WarnCrcError;
    return place.compressedSize == place.size ? 0 : int(ZipResult::WarnDataError);
}

int ZipDirectReader::inflateWhole(const Place &place, const Sink &sink)
{
    const char *in = bytes(m_dataStart, place.compressedSize);
    if (!in)
        return ZipResult::WarnDataError;
    if (!m_decompressor && !(m_decompressor = libdeflate_alloc_decompressor()))
        return ZipResult::WarnDataError;
    if (m_out.size() < std::max<quint64>(place.size, 1))
        m_out.resize(size_t(std::max<quint64>(place.size, 1)));
    size_t produced = 0;
    // Output beyond the recorded size fails as too little room: it is never inflated.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(m_decompressor, in, size_t(place.compressedSize),
                                                                      m_out.data(), size_t(place.size), nullptr, &produced);
    if (result != LIBDEFLATE_SUCCESS)
        return ZipResult::WarnDataError;
    if (produced > 0 && !sink(m_out.data(), qint64(produced)))
        return 0;
    if (quint32(libdeflate_crc32(0, m_out.data(), produced)) != place.crc)
        return ZipResult::WarnCrcError;
    return produced == place.size ? 0 : int(ZipResult::WarnDataError);
}

int ZipDirectReader::inflateStream(const Place &place, const Sink &sink)
{
    ZipInflater inflater;
    quint32 crc = 0;
    quint64 produced = 0;
    bool beyond = false;
    bool stopped = false;
    const auto out = [&](const char *data, qint64 size) {
        produced += quint64(size);
        if (produced > place.size) {
            beyond = true;
            return false;
        }
        crc = quint32(libdeflate_crc32(crc, data, size_t(size)));
        return sink(data, size);
    };
    for (quint64 done = 0; done < place.compressedSize && !inflater.ended();) {
        const quint64 size = std::min(place.compressedSize - done, Block);
        const char *data = bytes(m_dataStart + done, size);
        if (!data)
            return ZipResult::WarnDataError;
        done += size;
        if (!inflater.feed(data, qint64(size), out, stopped)) {
            if (beyond || !stopped)
                return ZipResult::WarnDataError;
            return 0;
        }
    }
    if (!inflater.ended())
        return ZipResult::WarnDataError;
    if (crc != place.crc)
        return ZipResult::WarnCrcError;
    return produced == place.size ? 0 : int(ZipResult::WarnDataError);
}

int ZipDirectReader::readDecoded(const Place &place, const Sink &sink)
{
    const std::unique_ptr<ZipStreamDecoder> decoder = ZipStreamDecoder::create(place.method, place.size);
    if (!decoder)
        return ZipResult::WarnUnsupported;
    ZipEntryOutput out(place.size, sink);
    bool stopped = false;
    for (quint64 done = 0; done < place.compressedSize && !decoder->ended();) {
        const quint64 size = std::min(place.compressedSize - done, Block);
        const char *data = bytes(m_dataStart + done, size);
        if (!data)
            return ZipResult::WarnDataError;
        done += size;
        const bool fed = decoder->feed(data, qint64(size), out.sink(), stopped);
        if (out.overlong())
            return ZipResult::WarnDataError;
        if (!fed)
            return stopped ? 0 : int(ZipResult::WarnDataError);
    }
    if (!out.whole() || !decoder->ended())
        return ZipResult::WarnDataError;
    return out.crc() == place.crc ? 0 : int(ZipResult::WarnCrcError);
}
