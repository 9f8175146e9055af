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
// parsing for files of up to NearOptimalLimit bytes, where it finds streams shorter by
// a few percent than the lazy matcher's at five times the time. On larger files it
// gains well under a percent (nothing on data that does not compress) at that price.
int wholeLevel(int level, qsizetype size)
{
    constexpr int NearOptimal = 12;
    constexpr qsizetype NearOptimalLimit = 64 << 10;
    return level >= 9 && size <= NearOptimalLimit ? NearOptimal : clampLevel(level);
}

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

QByteArray ZipDeflater::deflateWhole(const char *data, qsizetype size, int level)
{
    if (size == 0)
        return {};
    QByteArray out(size, Qt::Uninitialized);
    const size_t produced = libdeflate_deflate_compress(compressorFor(wholeLevel(level, size)), data, size_t(size), out.data(), size_t(out.size()));
    if (produced == 0 || qsizetype(produced) >= size)
        return {};
    out.truncate(qsizetype(produced));
    return out;
}

QByteArray ZipDeflater::deflateChunk(const QByteArray &window, const char *data, qsizetype size, int level, bool last)
{
    z_stream stream{};
    if (deflateInit2(&stream, clampLevel(level), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ComponentError(7, QStringLiteral("Out of memory"), QStringLiteral("ZipEngine"));
    if (!window.isEmpty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(window.constData()), uInt(window.size()));
    QByteArray out(qsizetype(deflateBound(&stream, uLong(size))) + 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const qsizetype produced = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if ((last ? status != Z_STREAM_END : status != Z_OK) || produced >= size)
        return storedBlocks(data, size, last);
    out.truncate(produced);
    return out;
}

QByteArray ZipDeflater::storedBlocks(const char *data, qsizetype size, bool last)
{
    QByteArray out;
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
    return out;
}

QByteArray ZipDeflater::emptyFinalBlock()
{
    // A final block with fixed codes holding only the end-of-block code.
    return QByteArray("\x03\x00", 2);
}
