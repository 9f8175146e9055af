#include "platform/zip/zipdeflate.h"

#include "platform/ole/componenterror.h"
#include "platform/zip/zipformat.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

namespace {

int clampLevel(int level)
{
    return std::clamp(level, 1, 9);
}

// libdeflate's level for a whole file: the strongest strength takes its near-optimal
// parsing for files of up to NearOptimalLimit bytes. Measured on source and
// documentation trees, it shortens such files by about 1% at four times the time of the
// lazy matcher; on larger files it gains a few tenths of a percent at that price, and
// libdeflate's stronger near-optimal levels gain under 0.1% more at twice the time.
int wholeLevel(int level, qsizetype size)
{
    constexpr int NearOptimal = 10;
    constexpr qsizetype NearOptimalLimit = 16 << 10;
    return level >= 9 && size <= NearOptimalLimit ? NearOptimal : clampLevel(level);
}

// libdeflate's fastest level, which tells data that no level can shorten.
constexpr int ProbeLevel = 1;

} // namespace

ZipDeflater::ZipDeflater() = default;

ZipDeflater::~ZipDeflater()
{
    for (libdeflate_compressor *compressor : m_compressors)
        libdeflate_free_compressor(compressor);
}

libdeflate_compressor *ZipDeflater::compressorFor(int level)
{
    libdeflate_compressor *&compressor = m_compressors.at(size_t(level));
    if (!compressor) {
        compressor = libdeflate_alloc_compressor(level);
        if (!compressor)
            throw ComponentError(7, QStringLiteral("Out of memory"), QStringLiteral("ZipEngine"));
    }
    return compressor;
}

bool ZipDeflater::deflateWhole(const char *data, qsizetype size, int level, QByteArray &out)
{
    out.resize(0);
    if (size == 0)
        return false;
    out.resize(size);
    const size_t produced = libdeflate_deflate_compress(compressorFor(wholeLevel(level, size)), data, size_t(size), out.data(), size_t(out.size()));
    if (produced == 0 || qsizetype(produced) >= size) {
        out.resize(0);
        return false;
    }
    out.resize(qsizetype(produced));
    return true;
}

bool ZipDeflater::shortens(const char *data, qsizetype size)
{
    if (m_probe.size() < size)
        m_probe.resize(size);
    return libdeflate_deflate_compress(compressorFor(ProbeLevel), data, size_t(size), m_probe.data(), size_t(size - 1)) != 0;
}

void ZipDeflater::deflateChunk(const QByteArray &window, const char *data, qsizetype size, int level, bool last,
                               QByteArray &out)
{
    // Data the fastest level cannot shorten at all (random or already compressed) are
    // stored at once: zlib's stronger levels take up to ten times as long to find no more.
    if (size < 2 || !shortens(data, size))
        return storedBlocks(data, size, last, out);
    z_stream stream{};
    if (deflateInit2(&stream, clampLevel(level), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ComponentError(7, QStringLiteral("Out of memory"), QStringLiteral("ZipEngine"));
    if (!window.isEmpty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(window.constData()), uInt(window.size()));
    out.resize(qsizetype(deflateBound(&stream, uLong(size))) + 16);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const qsizetype produced = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if ((last ? status != Z_STREAM_END : status != Z_OK) || produced >= size)
        return storedBlocks(data, size, last, out);
    out.resize(produced);
}

void ZipDeflater::storedBlocks(const char *data, qsizetype size, bool last, QByteArray &out)
{
    out.resize(0);
    out.reserve(size + (size / ZipFormat::Max16 + 1) * 5);
    ZipFormat::Writer w(out);
    qsizetype pos = 0;
    do {
        const quint16 length = quint16(std::min<qsizetype>(size - pos, ZipFormat::Max16));
        const bool final = last && pos + length == size;
        // Block header (final flag, type 00) padded to a byte: the stream is byte-aligned here.
        w.u8(final ? 1 : 0).u16(length).u16(quint16(~length));
        out.append(data + pos, length);
        pos += length;
    } while (pos < size);
}

QByteArray ZipDeflater::emptyFinalBlock()
{
    // A final block with fixed codes holding only the end-of-block code.
    return QByteArray("\x03\x00", 2);
}
