/*
 * Finds the zip archive appended to an executable and turns its headers into entries that can be
 * extracted. Opening goes from the file's end records to the central directory; if that way fails,
 * the local headers are walked one after another from the first known one. Both ways parse bytes
 * through a bounded little-endian reader and let the extra fields correct the raw header values.
 * Entries and the directory's start are stored only once a way has succeeded, and the texts in
 * front of the archive are looked up last because their place is computed from both. The later
 * data lookups rely on the same descriptor and directory start.
 */
#include "platform/zip/sfx/sfxarchive.h"

#include "platform/profile/regularfile.h"
#include "platform/zip/ziparchivestart.h"
#include "platform/zip/zipentrynames.h"
#include "platform/zip/zipselfextractorblock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t DataDescriptorSignature = 0x08074b50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::uint16_t MethodAes = 99;
constexpr std::uint16_t DeflateMethod = 8;
// Read at once while following an entry's data to its end.
constexpr std::size_t LocalScanBlock = 1 << 20;
constexpr std::uint16_t TagZip64 = 0x0001;
constexpr std::uint16_t TagExtendedTimestamp = 0x5455;
constexpr std::uint16_t TagAes = 0x9901;

// Little-endian fields of a byte range; reading past its end sets the range's fault
// and gives zeros.
class Fields
{
public:
    // Keeps a pointer and copies nothing, so the bytes must outlive the reader.
    Fields(const unsigned char *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::uint64_t number(int bytes)
    {
        // The position moves first, so the value is then read from the bytes just behind m_at.
        if (!take(std::size_t(bytes)))
            return 0;
        std::uint64_t value = 0;
        // Goes from the last byte to the first, the last being the most significant: the bytes 50
        // 4b give 0x4b50.
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | m_data[m_at - std::size_t(bytes) + std::size_t(i)];
        return value;
    }
    std::uint16_t u16() { return std::uint16_t(number(2)); }
    std::uint32_t u32() { return std::uint32_t(number(4)); }
    std::uint64_t u64() { return number(8); }
    std::string text(std::size_t length)
    {
        return take(length) ? std::string(reinterpret_cast<const char *>(m_data + m_at - length), length) : std::string();
    }
    void skip(std::size_t length) { take(length); }
    bool ok() const { return m_ok; }
    std::size_t at() const { return m_at; }

private:
    bool take(std::size_t length)
    {
        // m_at never exceeds m_size, so the subtraction cannot wrap, while m_at + length could. A
        // fault stays: later reads also give zeros, which lets callers read a whole header and ask
        // ok() once.
        if (!m_ok || length > m_size - m_at)
            return m_ok = false;
        m_at += length;
        return true;
    }

    const unsigned char *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// The fields a local and a central header share, in the same order: from the version
// needed to extract (passed over) to the entry's sizes.
void readSharedHeaderFields(Fields &f, SfxEntry &entry)
{
    // Must be called with the reader at the "version needed" field: byte 4 of a local header, but
    // byte 6 of a central one, where the version made by comes first.
    f.skip(2);
    entry.flags = f.u16();
    entry.method = f.u16();
    entry.dosTime = f.u32();
    entry.crc = f.u32();
    // Both sizes may still be the ZIP64 marker 0xffffffff here; applyExtras replaces it.
    entry.compressedSize = f.u32();
    entry.size = f.u32();
}

// The first extra field of that tag in a list of extra fields, as (start, size) within it.
bool findExtra(const std::string &extra, std::uint16_t tag, std::size_t &start, std::size_t &size)
{
    Fields f(reinterpret_cast<const unsigned char *>(extra.data()), extra.size());
    // Each field has a 4-byte head of tag and length. One to three stray bytes at the end are
    // ignored rather than taken for a fault.
    while (f.ok() && f.at() + 4 <= extra.size()) {
        const std::uint16_t id = f.u16();
        const std::uint16_t length = f.u16();
        start = f.at();
        f.skip(length);
        // A length that runs past the list sets the fault, so a cut-off field is not returned even
        // when its tag matches, and the loop ends.
        if (f.ok() && id == tag) {
            size = length;
            return true;
        }
    }
    return false;
}

std::int64_t fromDosTime(std::uint32_t dos)
{
    // The date is in the high 16 bits and the time in the low 16, seconds counted in twos.
    // 0x586553c4 gives year 44 + 80 (2024), month 3, day 5, 10:30 and 4 * 2 = 8 seconds.
    std::tm t{};
    t.tm_year = int((dos >> 25) & 0x7f) + 80;
    t.tm_mon = int((dos >> 21) & 0x0f) - 1;
    t.tm_mday = int((dos >> 16) & 0x1f);
    t.tm_hour = int((dos >> 11) & 0x1f);
    t.tm_min = int((dos >> 5) & 0x3f);
    t.tm_sec = int(dos & 0x1f) * 2;
    // MS-DOS times are local and do not tell about daylight saving, so mktime decides. It also
    // normalizes values out of range: an all-zero date becomes 30 November 1979 instead of
    // failing.
    t.tm_isdst = -1;
    return std::int64_t(std::mktime(&t));
}

// The values of the entry's ZIP64, AES and time extra fields put in place. False when
// a field the entry needs is missing or short.
bool applyExtras(SfxEntry &entry, const std::string &extra, std::uint16_t diskStart)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(extra.data());
    std::size_t start = 0;
    std::size_t size = 0;
    constexpr std::uint32_t Max32 = 0xffffffffu;
    // A field filled with ones means that its real value is in the ZIP64 extra field.
    if (entry.size == Max32 || entry.compressedSize == Max32 || entry.localHeaderOffset == Max32 || diskStart == 0xffff) {
        if (!findExtra(extra, TagZip64, start, size))
            return false;
        Fields f(bytes + start, size);
        // The ZIP64 field holds values just for the header fields that are filled with ones,
        // always in this order. With only the offset marked, its first 8 bytes are the offset, so
        // the tests must not be reordered or made unconditional.
        if (entry.size == Max32)
            entry.size = f.u64();
        if (entry.compressedSize == Max32)
            entry.compressedSize = f.u64();
        if (entry.localHeaderOffset == Max32)
            entry.localHeaderOffset = f.u64();
        if (diskStart == 0xffff && f.u32() != 0)
            return false;
        if (!f.ok())
            return false;
    } else if (diskStart != 0) {
        // Without a ZIP64 marker, a disk number other than 0 places the entry in another part of a
        // split archive.
        return false;
    }
    // Method 99 only says "AES"; the compression method used inside comes from the extra field and
    // replaces it. From then on a nonzero aesVersion is what marks the entry as AES, and
    // SfxCipher::forEntry chooses by it.
    if (entry.method == MethodAes) {
        if (!findExtra(extra, TagAes, start, size))
            return false;
        Fields f(bytes + start, size);
        entry.aesVersion = f.u16();
        const std::string vendor = f.text(2);
        entry.aesStrength = int(f.number(1));
        entry.method = f.u16();
        // The strength has to be 1 to 3 because the cipher computes its key and salt sizes from
        // it.
        if (!f.ok() || vendor != "AE" || entry.aesVersion < 1 || entry.aesVersion > 2 || entry.aesStrength < 1
            || entry.aesStrength > 3 || !entry.encrypted())
            return false;
    }
    entry.modified = fromDosTime(entry.dosTime);
    // The time in UTC where the entry keeps one: unsigned (up to 2106) as 7-Zip and bsdtar
    // write it, signed where the MS-DOS time lies before 2038 (Info-ZIP's times before 1970).
    if (findExtra(extra, TagExtendedTimestamp, start, size) && size >= 5 && (bytes[start] & 1)) {
        const std::uint32_t stored = Fields(bytes + start + 1, 4).u32();
        // The MS-DOS year settles what the top bit means. 0x83aa7e80 with a year of 2040 stays
        // 2208988800, the start of 2040; read as signed it would fall before 1970. 0xffffffff with
        // a year of 1980 becomes -1, one second before the epoch.
        const bool signedTime = ((entry.dosTime >> 25) & 0x7f) + 1980 < 2038;
        entry.modified = signedTime ? std::int64_t(std::int32_t(stored)) : std::int64_t(stored);
    }
    return true;
}

} // namespace

SfxArchive::~SfxArchive()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SfxArchive::fail(const std::string &why)
{
    m_error = why;
    return false;
}

// Uses pread, so the descriptor's file position plays no part and calls do not disturb each other.
// Short reads are continued and interrupted ones repeated; reaching the end of the file early is a
// failure, though part of the buffer may be filled by then.
bool SfxArchive::read(std::uint64_t offset, void *data, std::size_t size) const
{
    auto *to = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, to, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        offset += std::uint64_t(n);
        size -= std::size_t(n);
    }
    return true;
}

bool SfxArchive::open(const std::string &path)
{
    // The descriptor stays open until the destructor, since entry data is read through it after
    // opening.
    m_fd = RegularFile::openForReading(path.c_str());
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return fail("cannot read " + path + ": " + std::strerror(errno));
    m_fileSize = std::uint64_t(st.st_size);
    // Comes before readTexts, which needs the entries and the directory's start.
    if (!findDirectory())
        return false;
    readTexts();
    return true;
}

ZipArchiveStart::ReadAt SfxArchive::readAt() const
{
    // The function holds a pointer to this archive, so it must not be kept longer than the archive
    // lives.
    return [this](std::uint64_t offset, unsigned char *data, std::size_t size) -> std::size_t {
        if (offset >= m_fileSize)
            return 0;
        // A request across the end is shortened: 100 bytes asked for 30 before the end give 30. A
        // read error gives 0, as if nothing were there.
        const std::size_t length = std::size_t(std::min<std::uint64_t>(size, m_fileSize - offset));
        return read(offset, data, length) ? length : 0;
    };
}

// The archive is the one the engine's reader finds in this file (ZipArchiveStart): that
// of the end records that count, read by its directory; where they are not sound, what
// is whole behind the extractor, read from its local headers.
bool SfxArchive::findDirectory()
{
    const ZipArchiveStart::Ends end = ZipArchiveStart::endRecords(readAt(), m_fileSize);
    if (readDirectory(end))
        return true;
    // End records damaged or cut off (a disk number among them): what is whole behind the
    // extractor is read.
    if (readLocalHeaders())
        return true;
    // Judged only after both ways have failed, because a wrong disk number may itself be the
    // damage and the entries still be readable.
    const bool split = end.fit == ZipArchiveStart::Fit::Sound && end.disk != 0;
    return fail(split ? "This program holds part of a split archive, which it cannot extract."
                      : "This program holds no archive it can extract.");
}

bool SfxArchive::readDirectory(const ZipArchiveStart::Ends &end)
{
    // A central header takes at least 46 bytes, so a directory of 460 bytes can hold 10 entries at
    // most. This bounds the count before memory is reserved for it.
    if (end.fit != ZipArchiveStart::Fit::Sound || end.disk != 0 || end.entries == 0
        || end.entries > end.directorySize / CentralHeaderSize)
        return false;
    return readDirectory(end.directoryOffset, end.directorySize, end.entries, end.shift);
}

bool SfxArchive::readDirectory(std::uint64_t offset, std::uint64_t size, std::uint64_t count, std::uint64_t shift)
{
    std::vector<unsigned char> directory(size);
    if (!read(offset, directory.data(), directory.size()))
        return false;
    Fields f(directory.data(), directory.size());
    // Collected apart from m_entries, so that a directory that proves bad halfway leaves nothing
    // behind for the attempt that follows.
    std::vector<SfxEntry> entries;
    entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        SfxEntry entry;
        if (f.u32() != CentralHeaderSignature)
            return false;
        entry.versionMadeBy = f.u16();
        readSharedHeaderFields(f, entry);
        const std::uint16_t nameLength = f.u16();
        const std::uint16_t extraLength = f.u16();
        const std::uint16_t commentLength = f.u16();
        const std::uint16_t diskStart = f.u16();
        f.skip(2);
        entry.externalAttributes = f.u32();
        entry.localHeaderOffset = f.u32();
        const std::string stored = f.text(nameLength);
        const std::string extra = f.text(extraLength);
        bool utf8 = true;
        // The high byte of the version made by names the system the entry was made on. The utf8
        // result is not needed here.
        entry.name = ZipEntryNames::read(stored, extra, entry.versionMadeBy >> 8, utf8);
        f.skip(commentLength);
        // The stored offset counts from the archive's own start, so it is compared with the
        // directory's place in those terms. With the directory at 5000 and a shift of 1000 it may
        // be at most 4000, and becomes at most 5000 when the shift is added below.
        if (!f.ok() || !applyExtras(entry, extra, diskStart) || entry.localHeaderOffset > offset - shift)
            return false;
        entry.localHeaderOffset += shift;
        entries.push_back(std::move(entry));
    }
    // Every byte of the directory belongs to the entries the end records count.
    if (f.at() != directory.size())
        return false;
    m_entries = std::move(entries);
    // Also the upper limit for entry data, as dataOffset checks it.
    m_directoryStart = offset;
    return true;
}

bool SfxArchive::dataOffset(const SfxEntry &entry, std::uint64_t &offset) const
{
    unsigned char header[LocalHeaderSize];
    if (!read(entry.localHeaderOffset, header, sizeof header))
        return false;
    Fields f(header, sizeof header);
    if (f.u32() != LocalHeaderSignature)
        return false;
    // Passes from byte 4 to byte 26, where the two lengths are. They are read from the local
    // header because its extra field may differ in length from the one in the central directory.
    f.skip(22);
    const std::uint16_t nameLength = f.u16();
    const std::uint16_t extraLength = f.u16();
    offset = entry.localHeaderOffset + LocalHeaderSize + nameLength + extraLength;
    // The first test keeps the subtraction from wrapping. With the directory at 5000 and data
    // starting at 4200, up to 800 compressed bytes are accepted.
    return offset <= m_directoryStart && entry.compressedSize <= m_directoryStart - offset;
}

bool SfxArchive::readLocalHeaders()
{
    const std::int64_t start = ZipArchiveStart::knownStart(readAt(), m_fileSize).header;
    if (start < 0)
        return false;
    std::vector<SfxEntry> entries;
    std::uint64_t at = std::uint64_t(start);
    for (;;) {
        SfxEntry entry;
        std::uint64_t end = 0;
        // In a whole archive the walk stops at the central directory, whose signature is not that
        // of a local header. It always ends, as an accepted entry moves it on by more than the 30
        // header bytes.
        if (!readLocalEntry(at, entry, end))
            break;
        entries.push_back(std::move(entry));
        at = end;
    }
    if (entries.empty())
        return false;
    // The entries lead to their directory, its end records after it: an archive that more
    // bytes follow than its end records are looked for in, read by its directory.
    if (const ZipArchiveStart::Ends end = ZipArchiveStart::endRecordsAfter(readAt(), m_fileSize, at); readDirectory(end))
        return true;
    m_entries = std::move(entries);
    // No directory was read here, so the end of the last whole entry takes its place as the limit
    // for entry data.
    m_directoryStart = at;
    m_fromLocalHeaders = true;
    return true;
}

bool SfxArchive::readLocalEntry(std::uint64_t at, SfxEntry &entry, std::uint64_t &end) const
{
    unsigned char header[LocalHeaderSize];
    if (!read(at, header, sizeof header))
        return false;
    Fields f(header, sizeof header);
    if (f.u32() != LocalHeaderSignature)
        return false;
    readSharedHeaderFields(f, entry);
    const std::uint16_t nameLength = f.u16();
    const std::uint16_t extraLength = f.u16();
    // Name and extra field lie next to each other and are read at once, then split at nameLength.
    std::string rest(std::size_t(nameLength) + extraLength, '\0');
    if (!rest.empty() && !read(at + LocalHeaderSize, rest.data(), rest.size()))
        return false;
    const std::string extra = rest.substr(nameLength);
    // Made on a system the local header does not tell: read as made on MS-DOS.
    bool utf8 = true;
    entry.name = ZipEntryNames::read(rest.substr(0, nameLength), extra, entry.versionMadeBy >> 8, utf8);
    entry.localHeaderOffset = at;
    std::size_t start = 0;
    std::size_t size = 0;
    const bool zip64 = findExtra(extra, TagZip64, start, size);
    // Has to run before the data is looked at: it may replace both sizes and the method, on which
    // the choice below depends.
    if (entry.name.empty() || !applyExtras(entry, extra, 0))
        return false;
    const std::uint64_t dataStart = at + LocalHeaderSize + rest.size();
    // An entry written as a stream may have no size in its header. Plain deflate data marks its
    // own end; stored or encrypted data does not, so there the descriptor behind it is searched
    // for.
    if (entry.sizesFollow() && entry.compressedSize == 0) {
        const bool found = entry.method == DeflateMethod && !entry.encrypted()
            ? inflatedLength(dataStart, entry.compressedSize)
            : lengthToDescriptor(dataStart, zip64, entry.compressedSize);
        if (!found)
            return false;
    }
    // Compared without adding: a crafted size must not wrap around.
    if (dataStart > m_fileSize || entry.compressedSize > m_fileSize - dataStart)
        return false;
    end = dataStart + entry.compressedSize;
    if (!entry.sizesFollow())
        return true;
    // CRC and sizes follow the data, after a signature or without one.
    unsigned char descriptor[24] = {};
    // The length without the signature: a 4-byte CRC and two sizes of 8 bytes with ZIP64, of 4
    // without. The buffer of 24 holds the longest form, signature included.
    const std::size_t length = zip64 ? 20 : 12;
    // Near the end of the file fewer than 24 bytes may be left; whether they were enough is seen
    // from d.ok().
    const std::size_t available = std::size_t(std::min<std::uint64_t>(sizeof descriptor, m_fileSize - end));
    if (!read(end, descriptor, available))
        return false;
    const std::size_t skip = Fields(descriptor, available).u32() == DataDescriptorSignature ? 4 : 0;
    Fields d(descriptor + skip, available - skip);
    const std::uint32_t crc = d.u32();
    const std::uint64_t compressedSize = d.number(zip64 ? 8 : 4);
    const std::uint64_t fullSize = d.number(zip64 ? 8 : 4);
    // The descriptor has to confirm the length already found, otherwise the entry does not count
    // as whole.
    if (!d.ok() || compressedSize != entry.compressedSize)
        return false;
    entry.crc = crc;
    entry.size = fullSize;
    end += skip + length;
    return true;
}

bool SfxArchive::inflatedLength(std::uint64_t offset, std::uint64_t &length) const
{
    z_stream z{};
    // Negative window bits select raw deflate, as zip stores it, without zlib's header and
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<unsigned char> in(LocalScanBlock);
    std::vector<unsigned char> out(LocalScanBlock);
    std::uint64_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK && offset + consumed < m_fileSize) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(LocalScanBlock, m_fileSize - offset - consumed));
        if (!read(offset + consumed, in.data(), n))
            break;
        z.next_in = in.data();
        z.avail_in = uInt(n);
        do {
            // The output is overwritten each time: only the number of bytes consumed matters here.
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = inflate(&z, Z_NO_FLUSH);
        } while (status == Z_OK && z.avail_in > 0);
        if (status == Z_BUF_ERROR)
            status = Z_OK; // more input needed
        // What inflate left unread lies behind the stream. If it ends with 1000 bytes of the block
        // left over, those are not counted.
        consumed += n - z.avail_in;
    }
    inflateEnd(&z);
    length = consumed;
    // A read error or the end of the file leaves another status, so a stream that was cut off
    // gives false.
    return status == Z_STREAM_END;
}

bool SfxArchive::lengthToDescriptor(std::uint64_t offset, bool zip64, std::uint64_t &length) const
{
    const std::size_t descriptorSize = zip64 ? 24 : 16;
    // Each read goes one descriptor's length beyond the block, so a descriptor lying across the
    // border is found whole. Starts from LocalScanBlock on are left to the next round.
    std::vector<unsigned char> bytes(LocalScanBlock + descriptorSize);
    for (std::uint64_t block = offset; block < m_fileSize; block += LocalScanBlock) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), m_fileSize - block));
        if (!read(block, bytes.data(), n))
            return false;
        for (std::size_t at = 0; at < LocalScanBlock && at + descriptorSize <= n; ++at) {
            Fields d(bytes.data() + at, descriptorSize);
            if (d.u32() != DataDescriptorSignature)
                continue;
            d.skip(4);
            // The signature may also occur by chance within the data. One found 500 bytes after
            // the start counts only if the compressed size behind it says 500.
            if (d.number(zip64 ? 8 : 4) == block - offset + at) {
                length = block - offset + at;
                return true;
            }
        }
    }
    return false;
}

void SfxArchive::readTexts()
{
    // The directory need not list entries in the order they lie in the file, so the lowest local
    // header offset is taken as the archive's start.
    std::uint64_t archiveStart = m_directoryStart;
    for (const SfxEntry &entry : m_entries)
        archiveStart = std::min(archiveStart, entry.localHeaderOffset);
    using namespace ZipSelfExtractorBlock;
    unsigned char trailer[TrailerSize];
    // The trailer ends right where the archive starts: four bytes of length, then the mark.
    // Without it the texts stay empty, and opening still succeeds.
    if (archiveStart < std::uint64_t(TrailerSize) || !read(archiveStart - TrailerSize, trailer, TrailerSize)
        || std::memcmp(trailer + 4, Mark, MarkSize) != 0)
        return;
    const std::uint32_t length = Fields(trailer, 4).u32();
    // Checked before the block is allocated, and so that its start cannot fall before the file's.
    if (length > MaxFieldsSize || length > archiveStart - TrailerSize)
        return;
    std::vector<unsigned char> block(length);
    if (!read(archiveStart - TrailerSize - length, block.data(), length))
        return;
    Fields f(block.data(), block.size());
    SfxTexts texts;
    // Each text is a 4-byte length and then its bytes, so the order of this list is the order in
    // the block.
    for (std::string *text : {&texts.title, &texts.introduction, &texts.success, &texts.defaultFolder, &texts.readme})
        *text = f.text(f.u32());
    // A fault in one text drops them all, rather than showing some of them cut off.
    if (f.ok())
        m_texts = std::move(texts);
}
