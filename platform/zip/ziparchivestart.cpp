#include "platform/zip/ziparchivestart.h"

#include <algorithm>
#include <vector>

namespace ZipArchiveStart {

namespace {

constexpr std::uint32_t StartLocalSignature = 0x04034b50;
constexpr std::uint32_t StartCentralSignature = 0x02014b50;
constexpr std::uint32_t StartEndSignature = 0x06054b50;
constexpr std::uint32_t StartZip64EndSignature = 0x06064b50;
constexpr std::uint32_t StartLocatorSignature = 0x07064b50;
// After an entry's data; also the first four bytes of a split or spanned set.
constexpr std::uint32_t StartDescriptorSignature = 0x08074b50;
// In the split mark's place when the set took one piece only.
constexpr std::uint32_t StartSingleSegmentSignature = 0x30304b50;
constexpr std::uint64_t StartLocalSize = 30;
constexpr std::uint64_t StartCentralSize = 46;
constexpr std::uint64_t StartEndSize = 22;
constexpr std::uint64_t StartZip64EndSize = 56;
constexpr std::uint64_t StartLocatorSize = 20;
constexpr std::uint64_t StartMax16 = 0xffff;
constexpr std::uint64_t StartMax32 = 0xffffffffu;
constexpr std::uint16_t StartTagZip64 = 0x0001;
// The most bytes a front (a self-extractor, a stub) is searched for what it hides.
constexpr std::uint64_t MostFrontLookedBack = 64 << 20;
// Read at once while looking back through a front.
constexpr std::uint64_t BackBlock = 1 << 20;

std::uint64_t littleEndian(const unsigned char *bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes of the file at `at`: as many as it holds, up to `size`.
std::vector<unsigned char> bytesAt(const ReadAt &read, std::uint64_t at, std::uint64_t size)
{
    std::vector<unsigned char> bytes(size);
    bytes.resize(read(at, bytes.data(), bytes.size()));
    return bytes;
}

// A number of the bytes (little-endian) at `at`; 0 past their end, with `ok` cleared.
struct Numbers
{
    const std::vector<unsigned char> &bytes;
    bool ok = true;

    std::uint64_t at(std::uint64_t offset, int size)
    {
        if (offset > bytes.size() || bytes.size() - offset < std::uint64_t(size)) {
            ok = false;
            return 0;
        }
        return littleEndian(bytes.data() + offset, size);
    }
};

bool signatureAt(const ReadAt &read, std::uint64_t at, std::uint32_t signature)
{
    const std::vector<unsigned char> head = bytesAt(read, at, 4);
    return head.size() == 4 && littleEndian(head.data(), 4) == signature;
}

// Where the first local header stands at the file's start: there, or after the mark
// of a split set; -1 when it does not.
std::int64_t headerAtFileStart(const ReadAt &read)
{
    const std::vector<unsigned char> head = bytesAt(read, 0, 8);
    if (head.size() < 4)
        return -1;
    const std::uint64_t first = littleEndian(head.data(), 4);
    if (first == StartLocalSignature)
        return 0;
    const bool marked = first == StartSingleSegmentSignature || first == StartDescriptorSignature;
    return marked && head.size() == 8 && littleEndian(head.data() + 4, 4) == StartLocalSignature ? 4 : -1;
}

// Whether a central header ends right at `at`: a directory that end records saying
// "no entries" would hide.
bool centralHeaderEndsAt(const ReadAt &read, std::uint64_t at)
{
    const std::uint64_t window = std::min<std::uint64_t>(at, StartCentralSize + 3 * StartMax16);
    const std::vector<unsigned char> bytes = bytesAt(read, at - window, window);
    for (std::uint64_t i = bytes.size() >= StartCentralSize ? bytes.size() - StartCentralSize + 1 : 0; i-- > 0;) {
        if (littleEndian(bytes.data() + i, 4) != StartCentralSignature)
            continue;
        const std::uint64_t lengths = littleEndian(bytes.data() + i + 28, 2) + littleEndian(bytes.data() + i + 30, 2)
            + littleEndian(bytes.data() + i + 32, 2);
        if (i + StartCentralSize + lengths == bytes.size())
            return true;
    }
    return false;
}

// Whether the directory's offset, not the entries' offsets, makes the directory seem
// to stand after bytes put in front: its first entry's local header is where its
// offset says, not that far further.
bool directoryOffsetDamaged(const ReadAt &read, const Ends &end)
{
    const std::vector<unsigned char> record = bytesAt(read, end.directoryOffset, StartCentralSize);
    if (record.size() < StartCentralSize)
        return false;
    const std::uint64_t local = littleEndian(record.data() + 42, 4);
    return !signatureAt(read, local + end.shift, StartLocalSignature) && signatureAt(read, local, StartLocalSignature);
}

// Where the data of a stored entry lie.
struct StoredData
{
    std::uint64_t start = 0; // 0: the header is no stored entry's
    std::uint64_t end = 0; // 0: a data descriptor after them gives their length
    bool zip64 = false; // the descriptor's sizes are 8 bytes long
};

// The data of the stored entry whose local header starts at `at`.
StoredData storedDataAt(const ReadAt &read, std::uint64_t at)
{
    StoredData data;
    const std::vector<unsigned char> header = bytesAt(read, at, StartLocalSize);
    if (header.size() < StartLocalSize)
        return data;
    const std::uint64_t flags = littleEndian(header.data() + 6, 2);
    const std::uint64_t method = littleEndian(header.data() + 8, 2);
    const std::uint64_t nameLength = littleEndian(header.data() + 26, 2);
    const std::uint64_t extraLength = littleEndian(header.data() + 28, 2);
    if (method != 0 || (flags & 1))
        return data;
    std::uint64_t compressedSize = littleEndian(header.data() + 18, 4);
    const std::vector<unsigned char> extra = bytesAt(read, at + StartLocalSize + nameLength, extraLength);
    for (std::uint64_t field = 0; field + 4 <= extra.size();) {
        const std::uint64_t tag = littleEndian(extra.data() + field, 2);
        const std::uint64_t length = littleEndian(extra.data() + field + 2, 2);
        if (tag == StartTagZip64) {
            data.zip64 = true;
            if (compressedSize == StartMax32 && length >= 16 && field + 4 + 16 <= extra.size())
                compressedSize = littleEndian(extra.data() + field + 4 + 8, 8);
            break;
        }
        field += 4 + length;
    }
    data.start = at + StartLocalSize + nameLength + extraLength;
    if ((flags & 8) && compressedSize == 0)
        return data;
    if (compressedSize > ~std::uint64_t(0) - data.start)
        return {};
    data.end = data.start + compressedSize;
    return data;
}

// Whether the archive from `start` to `end` is the data of a stored entry of another
// archive: a local header before it whose data end right where it does (by the size the
// header gives, or by the data descriptor after them). Such an archive is a zip the file
// holds, found last where its own end is lost: never the file's archive. A front's bytes
// name no entry whose data end exactly there.
bool heldInAnEntry(const ReadAt &read, std::uint64_t start, std::uint64_t end)
{
    // The descriptor right after the archive, where an entry's sizes follow its data.
    const std::vector<unsigned char> after = bytesAt(read, end, 24);
    const auto descriptorGives = [&after](const StoredData &data, std::uint64_t length) {
        Numbers fields{after};
        const std::uint64_t skip = fields.at(0, 4) == StartDescriptorSignature ? 4 : 0;
        return fields.at(skip + 4, data.zip64 ? 8 : 4) == length && fields.ok;
    };
    const std::uint64_t from = start > MostFrontLookedBack ? start - MostFrontLookedBack : 0;
    for (std::uint64_t blockEnd = start; blockEnd > from;) {
        const std::uint64_t blockStart = std::max(from, blockEnd >= BackBlock ? blockEnd - BackBlock : 0);
        // Past the block by a signature, to find one that straddles its end.
        const std::vector<unsigned char> bytes = bytesAt(read, blockStart, blockEnd - blockStart + 3);
        for (std::uint64_t i = std::min<std::uint64_t>(blockEnd - blockStart, bytes.size() >= 4 ? bytes.size() - 3 : 0); i-- > 0;) {
            if (littleEndian(bytes.data() + i, 4) != StartLocalSignature)
                continue;
            const StoredData data = storedDataAt(read, blockStart + i);
            if (data.start == 0 || data.start > start)
                continue;
            if (data.end != 0 ? data.end == end : descriptorGives(data, end - data.start))
                return true;
        }
        blockEnd = blockStart;
    }
    return false;
}

// The end records whose classic record starts at `endOffset` of the file.
Fit readEndAt(const ReadAt &read, std::uint64_t endOffset, bool asOneFile, bool laterPiece, Ends &end)
{
    end = Ends();
    const std::vector<unsigned char> record = bytesAt(read, endOffset, StartEndSize);
    Numbers classic{record};
    if (classic.at(0, 4) != StartEndSignature)
        return Fit::None;
    end.disk = std::uint32_t(classic.at(4, 2));
    end.directoryDisk = std::uint32_t(classic.at(6, 2));
    std::uint64_t entriesOnDisk = classic.at(8, 2);
    end.entries = classic.at(10, 2);
    end.directorySize = classic.at(12, 4);
    std::uint64_t recordedOffset = classic.at(16, 4);
    end.commentLength = std::uint16_t(classic.at(20, 2));
    end.commentOffset = endOffset + StartEndSize;
    end.archiveEnd = end.commentOffset + end.commentLength;
    if (!classic.ok)
        return Fit::None;

    // The directory ends where the end records begin.
    std::uint64_t recordsStart = endOffset;
    if (endOffset >= StartLocatorSize && signatureAt(read, endOffset - StartLocatorSize, StartLocatorSignature)) {
        const std::vector<unsigned char> locatorBytes = bytesAt(read, endOffset - StartLocatorSize, StartLocatorSize);
        Numbers locator{locatorBytes};
        const std::uint64_t recordedZip64End = locator.at(8, 8);
        // The ZIP64 end record stands right before its locator; where the locator says it
        // is differs by the bytes put in front without adjusting the offsets.
        const std::uint64_t adjacent = StartLocatorSize + StartZip64EndSize;
        recordsStart = endOffset >= adjacent ? endOffset - adjacent : recordedZip64End;
        if (!signatureAt(read, recordsStart, StartZip64EndSignature))
            recordsStart = recordedZip64End; // a record with extensible data: taken as recorded
        const std::vector<unsigned char> zip64Bytes = bytesAt(read, recordsStart, StartZip64EndSize);
        Numbers zip64{zip64Bytes};
        if (zip64.at(0, 4) != StartZip64EndSignature)
            return Fit::None;
        end.disk = std::uint32_t(zip64.at(16, 4));
        end.directoryDisk = std::uint32_t(zip64.at(20, 4));
        entriesOnDisk = zip64.at(24, 8);
        end.entries = zip64.at(32, 8);
        end.directorySize = zip64.at(40, 8);
        recordedOffset = zip64.at(48, 8);
        if (!zip64.ok || !locator.ok)
            return Fit::None;
    }
    end.recordsOffset = recordsStart;
    if (end.disk != 0 && !asOneFile) {
        end.directoryOffset = recordedOffset; // an offset within another piece of the set
        return Fit::Sound;
    }
    end.atOdds = end.disk != 0 || end.directoryDisk != 0 || entriesOnDisk != end.entries;
    end.disk = end.directoryDisk = 0;
    if (end.directorySize > recordsStart || recordedOffset > recordsStart - end.directorySize)
        return Fit::None;
    end.shift = recordsStart - end.directorySize - recordedOffset;
    end.directoryOffset = recordedOffset + end.shift;
    if (end.shift != 0 && directoryOffsetDamaged(read, end)) {
        end.shift = 0;
        end.atOdds = true;
    }
    if (end.entries == 0) {
        // Empty, maybe behind a front; not when entries stand before the record where
        // the file places them.
        const bool hidesEntries = end.directorySize != 0 || centralHeaderEndsAt(read, recordsStart)
            || (end.shift != 0 && knownStart(read, recordsStart).header >= 0);
        return hidesEntries ? Fit::Damaged : Fit::Empty;
    }
    if (!signatureAt(read, end.directoryOffset, StartCentralSignature))
        return Fit::Damaged;
    // A later piece of a set starts within the entries of the pieces before it: records
    // there that say their archive is this piece alone are a stored zip's, unless the
    // piece is that archive from its start.
    const bool held = laterPiece ? end.shift != 0 || headerAtFileStart(read) < 0
                                 : end.shift != 0 && heldInAnEntry(read, end.shift, end.archiveEnd);
    return held ? Fit::None : Fit::Sound;
}

} // namespace

Ends endRecords(const ReadAt &read, std::uint64_t fileSize, bool asOneFile, bool laterPiece)
{
    if (fileSize < StartEndSize)
        return {};
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, StartEndSize + StartMax16);
    const std::uint64_t tailStart = fileSize - tailSize;
    const std::vector<unsigned char> tail = bytesAt(read, tailStart, tailSize);
    Ends best;
    for (std::uint64_t i = tail.size() >= StartEndSize ? tail.size() - StartEndSize + 1 : 0; i-- > 0;) {
        if (littleEndian(tail.data() + i, 4) != StartEndSignature
            || i + StartEndSize + littleEndian(tail.data() + i + 20, 2) > tail.size())
            continue;
        Ends found;
        found.fit = readEndAt(read, tailStart + i, asOneFile, laterPiece, found);
        if (found.fit == Fit::Sound)
            return found;
        if (found.fit > best.fit)
            best = found;
    }
    return best;
}

Ends endRecordsAfter(const ReadAt &read, std::uint64_t fileSize, std::uint64_t directory)
{
    std::uint64_t at = directory;
    while (at < fileSize) {
        const std::vector<unsigned char> header = bytesAt(read, at, StartCentralSize);
        if (header.size() < StartCentralSize || littleEndian(header.data(), 4) != StartCentralSignature)
            break;
        at += StartCentralSize + littleEndian(header.data() + 28, 2) + littleEndian(header.data() + 30, 2)
            + littleEndian(header.data() + 32, 2);
    }
    if (at == directory)
        return {};
    // A ZIP64 end record and its locator may stand before the classic one.
    if (signatureAt(read, at, StartZip64EndSignature)) {
        const std::vector<unsigned char> zip64 = bytesAt(read, at + 4, 8);
        if (zip64.size() < 8)
            return {};
        const std::uint64_t size = littleEndian(zip64.data(), 8);
        if (size > fileSize)
            return {};
        at += 12 + size + StartLocatorSize;
    }
    Ends found;
    found.fit = readEndAt(read, at, false, false, found);
    if (found.fit != Fit::Sound || found.disk != 0 || found.directoryOffset != directory || found.archiveEnd > fileSize)
        return {};
    return found;
}

KnownStart knownStart(const ReadAt &read, std::uint64_t fileSize)
{
    KnownStart start;
    start.header = headerAtFileStart(read);
    if (start.header >= 0)
        return start;
    const std::int64_t own = ZipSelfExtractorBlock::archiveStart(read, std::min(fileSize, MostFrontLookedBack));
    if (own < 0)
        return start;
    start.frontEnd = std::uint64_t(own);
    if (signatureAt(read, start.frontEnd, StartLocalSignature))
        start.header = own;
    return start;
}

} // namespace ZipArchiveStart
