#include "platform/zip/zipcutarchive.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ZipFormat;

namespace {

constexpr qint64 CutInflateBlock = 1 << 20;
// The most bytes a front (a self-extractor, a stub) is searched for the archive behind it.
constexpr qint64 MostFront = 64 << 20;

// What a deflate stream gives: its CRC and size.
struct Inflated
{
    quint32 crc = 0;
    quint64 size = 0;
};

// The length of the deflate stream that starts at `from`; -1 when it does not end
// within the file.
qint64 deflateLength(QIODevice &file, qint64 from, Inflated *inflated = nullptr)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return -1;
    QByteArray in;
    std::vector<Bytef> out(static_cast<size_t>(CutInflateBlock));
    int status = Z_OK;
    qint64 consumed = 0;
    if (!file.seek(from))
        status = Z_DATA_ERROR;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            consumed += qint64(in.size());
            in = file.read(CutInflateBlock);
            if (in.isEmpty())
                break;
            stream.next_in = reinterpret_cast<Bytef *>(in.data());
            stream.avail_in = uInt(in.size());
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (inflated && (status == Z_OK || status == Z_STREAM_END)) {
            const uInt produced = uInt(out.size()) - stream.avail_out;
            inflated->crc = quint32(crc32(inflated->crc, out.data(), produced));
            inflated->size += produced;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            status = Z_OK; // more input needed
    }
    const qint64 length = status == Z_STREAM_END ? consumed + qint64(in.size()) - qint64(stream.avail_in) : -1;
    inflateEnd(&stream);
    return length;
}

// The length of the data that start at `from` and end at a data descriptor (with its
// signature) that gives that length: where the method's own stream tells no end (stored,
// encrypted, or a method inflate does not read); -1 when none is found.
qint64 lengthToDescriptor(QIODevice &file, qint64 from, bool zip64, bool stored)
{
    const QByteArray signature("PK\x07\x08", 4);
    const qsizetype descriptorSize = zip64 ? 24 : 16;
    for (qint64 block = from;; block += CutInflateBlock) {
        if (!file.seek(block))
            return -1;
        // Past the block by a descriptor, to find one that straddles its end.
        const QByteArray bytes = file.read(CutInflateBlock + descriptorSize);
        for (qsizetype at = bytes.indexOf(signature); at >= 0 && at < CutInflateBlock; at = bytes.indexOf(signature, at + 1)) {
            Reader d(bytes.constData() + at + 8, bytes.size() - at - 8);
            const quint64 compressedSize = zip64 ? d.u64() : d.u32();
            const quint64 size = zip64 ? d.u64() : d.u32();
            const quint64 length = quint64(block - from + at);
            if (d.ok() && compressedSize == length && (!stored || size == length))
                return qint64(length);
        }
        if (bytes.size() < CutInflateBlock + descriptorSize)
            break;
    }
    // The descriptor that ends the file, its signature damaged, where it gives the length.
    const qint64 length = file.size() - from - descriptorSize;
    if (length < 0 || !file.seek(from + length + 8))
        return -1;
    const QByteArray tail = file.read(descriptorSize - 8);
    Reader d(tail);
    const quint64 compressedSize = zip64 ? d.u64() : d.u32();
    const quint64 size = zip64 ? d.u64() : d.u32();
    return d.ok() && compressedSize == quint64(length) && (!stored || size == quint64(length)) ? length : -1;
}

// The entry whose local header starts at `at`, and where it ends; false when it is
// not whole.
bool readEntry(QIODevice &file, quint64 at, EntryRecord &entry, quint64 &end)
{
    const QByteArray header = localHeaderBytes(file, at);
    Reader r(header);
    if (!readLocalHeader(r, entry))
        return false;
    entry.localHeaderOffset = at;
    const quint64 dataStart = at + quint64(header.size());
    const bool descriptor = entry.flags & FlagDataDescriptor;
    const bool inflated = descriptor && entry.compressedSize == 0 && entry.method == MethodDeflated && !(entry.flags & FlagEncrypted);
    Inflated stream;
    if (descriptor && entry.compressedSize == 0) {
        const qint64 length = inflated ? deflateLength(file, qint64(dataStart), &stream)
                                       : lengthToDescriptor(file, qint64(dataStart), entry.zip64Sizes,
                                                            entry.method == MethodStored && !(entry.flags & FlagEncrypted));
        if (length < 0)
            return false;
        entry.compressedSize = quint64(length);
    }
    // Compared without adding: a crafted size must not wrap around to an end before the
    // header (the scan would then read this header for ever).
    const quint64 fileSize = quint64(file.size());
    if (dataStart > fileSize || entry.compressedSize > fileSize - dataStart)
        return false;
    end = dataStart + entry.compressedSize;
    if (!descriptor)
        return true;
    // CRC and sizes follow the data, after a signature or without one.
    if (!file.seek(qint64(end)))
        return false;
    const QByteArray after = file.read(24);
    // Its signature may be missing, or damaged where the descriptor ends the file.
    const bool signature = Reader(after).u32() == DataDescriptorSignature;
    for (const qsizetype skip : {signature ? 4 : 0, 4}) {
        Reader d(after.constData() + skip, after.size() - skip);
        const quint32 crc = d.u32();
        const quint64 compressedSize = entry.zip64Sizes ? d.u64() : d.u32();
        const quint64 size = entry.zip64Sizes ? d.u64() : d.u32();
        const quint64 length = quint64(skip) + (entry.zip64Sizes ? 20 : 12);
        if (d.ok() && compressedSize == entry.compressedSize && (skip == 0 || signature || end + length == fileSize)) {
            entry.crc = crc;
            entry.size = size;
            end += length;
            return true;
        }
    }
    // A descriptor the end of the file cuts short ends its entry at the cut: whole where
    // its data tell their size (stored, or a deflate stream that ends) and what the
    // descriptor keeps of its CRC and compressed size agrees.
    const qsizetype skip = signature ? 4 : 0;
    if (end + quint64(skip) + (entry.zip64Sizes ? 20 : 12) > fileSize) {
        Reader d(after.constData() + skip, after.size() - skip);
        const quint32 crc = d.u32();
        const bool keepsCrc = d.ok();
        const quint64 compressedSize = entry.zip64Sizes ? d.u64() : d.u32();
        const bool keepsSize = d.ok();
        if (inflated && (!keepsCrc || crc == stream.crc) && (!keepsSize || compressedSize == entry.compressedSize)) {
            entry.crc = stream.crc;
            entry.size = stream.size;
        } else if (entry.method == MethodStored && !(entry.flags & FlagEncrypted) && keepsSize && compressedSize == entry.compressedSize) {
            entry.crc = crc;
            entry.size = entry.compressedSize;
        } else {
            return false;
        }
        end = fileSize;
        return true;
    }
    // A descriptor damaged after a deflate stream that ends: the entry is whole where the
    // CRC the descriptor holds (after its signature or in its place) is its data's.
    const auto crcAt = [&after](qsizetype at) { return Reader(after.constData() + at, after.size() - at).u32(); };
    if (!inflated || after.size() < 12 || (crcAt(0) != stream.crc && crcAt(4) != stream.crc))
        return false;
    entry.crc = stream.crc;
    entry.size = stream.size;
    end += quint64(crcAt(4) == stream.crc ? 4 : 0) + (entry.zip64Sizes ? 20 : 12);
    return true;
}

// The local header in `header`, also where the end of the file cuts its extra field
// (whose name is then whole): false when not even that can be read.
bool readLocalHeaderCut(const QByteArray &header, EntryRecord &entry)
{
    Reader r(header);
    if (readLocalHeader(r, entry))
        return true;
    Reader fixed(header);
    fixed.skip(LocalHeaderSize - 4);
    const qsizetype named = LocalHeaderSize + fixed.u16();
    if (!fixed.ok() || header.size() < named)
        return false;
    // Without the extra field.
    QByteArray whole = header.left(named);
    whole[LocalHeaderSize - 2] = whole[LocalHeaderSize - 1] = '\0';
    Reader w(whole);
    return readLocalHeader(w, entry);
}

// Whether the data of the entry whose header `lost` (of `headerLength` bytes) starts at
// `at` end within the file: a deflate stream that ends there, whatever follows it.
bool dataEndWithin(QIODevice &file, const EntryRecord &lost, quint64 at, qsizetype headerLength)
{
    return lost.method == MethodDeflated && !(lost.flags & FlagEncrypted)
        && deflateLength(file, qint64(at + quint64(headerLength))) >= 0;
}

// The place of the first local header at or after `from` (and before `before`) that
// starts a whole entry with a name (an entry without one is no archive's: a bare header
// a program keeps among its bytes); 0 when there is none.
quint64 nextWholeEntry(QIODevice &file, quint64 from, quint64 before = ~quint64(0))
{
    const QByteArray signature("PK\x03\x04", 4);
    for (quint64 block = from; block < before; block += CutInflateBlock) {
        if (!file.seek(qint64(block)))
            return 0;
        const QByteArray bytes = file.read(CutInflateBlock + 3);
        for (qsizetype at = bytes.indexOf(signature); at >= 0 && at < CutInflateBlock; at = bytes.indexOf(signature, at + 1)) {
            EntryRecord entry;
            quint64 end = 0;
            if (readEntry(file, block + quint64(at), entry, end) && !entry.name.isEmpty())
                return block + quint64(at);
        }
        if (bytes.size() < CutInflateBlock + 3)
            return 0;
    }
    return 0;
}

// Where the archive's first local header is, when its end records cannot tell: where
// the file places it (ZipArchiveStart::knownStart: at its start, after a split mark,
// behind our extractor's block), or behind any other front (a stub, another program's
// extractor) the first whole entry within the front's greatest length.
qint64 firstHeader(QIODevice &file)
{
    const ZipArchiveStart::KnownStart known = ZipArchiveStart::knownStart(readAtOf(file), quint64(std::max<qint64>(file.size(), 0)));
    if (known.header >= 0)
        return known.header;
    const quint64 found = nextWholeEntry(file, known.frontEnd, quint64(MostFront));
    return found > 0 ? qint64(found) : -1;
}

} // namespace

namespace ZipCutArchive {

bool holdsEntries(QIODevice &file)
{
    return firstHeader(file) >= 0;
}

Found scan(QIODevice &file)
{
    Found found;
    const qint64 first = firstHeader(file);
    if (first < 0)
        return found;
    quint64 at = quint64(first);
    for (;;) {
        EntryRecord entry;
        quint64 end = 0;
        if (readEntry(file, at, entry, end)) {
            found.entries.append(entry);
            found.end = at = end;
            continue;
        }
        const QByteArray header = localHeaderBytes(file, at);
        EntryRecord lost;
        if (!readLocalHeaderCut(header, lost) || lost.name.isEmpty())
            break;
        lost.localHeaderOffset = at;
        // A whole entry after it: this one's end is what cannot be found.
        const quint64 next = nextWholeEntry(file, at + 4);
        if (next == 0) {
            // Data that end within the file with what follows them damaged: the entry's
            // end is what cannot be told, not the archive's.
            if (dataEndWithin(file, lost, at, header.size())) {
                found.endless.append(found.entries.size());
                found.entries.append(lost);
            } else {
                found.cut = std::move(lost);
            }
            break;
        }
        found.endless.append(found.entries.size());
        found.entries.append(lost);
        at = next;
    }
    return found;
}

} // namespace ZipCutArchive
