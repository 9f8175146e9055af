#include "platform/zip/ziplzmaentry.h"

#include "platform/zip/zipresult.h"

#include <QByteArray>

#include <libdeflate.h>
#include <lzma.h>
#include <zip.h>

#include <memory>

namespace ZipLzmaEntry {

namespace {

constexpr qint64 ReadBlock = 1 << 20;
constexpr qint64 OutBlock = 1 << 18;
// The SDK's version (2 bytes), the size of the properties (2 bytes), the properties.
constexpr qint64 PropertiesSize = 5;
constexpr qint64 HeaderSize = 4 + PropertiesSize;

struct Decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;
    ~Decoder() { lzma_end(&stream); }
};

// The raw decoder for the properties of the entry's header; false when they are not
// LZMA's.
bool start(Decoder &decoder, const QByteArray &header)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(header.constData());
    if (header.size() != HeaderSize || (bytes[2] | bytes[3] << 8) != PropertiesSize)
        return false;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, bytes + 4, PropertiesSize) != LZMA_OK)
        return false;
    const lzma_ret ret = lzma_raw_decoder(&decoder.stream, filters);
    free(filters[0].options);
    return ret == LZMA_OK;
}

} // namespace

int read(zip *archive, quint64 index, const struct zip_stat &st, const std::function<bool(const char *, qint64)> &sink)
{
    const qint64 total = qint64(st.comp_size);
    if (total < HeaderSize)
        return ZipResult::WarnDataError;
    zip_file_t *file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file)
        return ZipResult::WarnDataError;
    Decoder decoder;
    QByteArray header;
    QByteArray in(ReadBlock, Qt::Uninitialized);
    QByteArray out(OutBlock, Qt::Uninitialized);
    qint64 position = 0;
    quint64 produced = 0;
    quint32 crc = 0;
    bool ended = false;
    bool stopped = false;
    int warning = 0;
    // Never asked for more than the stored bytes: libzip would then check their CRC.
    while (position < total && !warning && !stopped && !ended) {
        const zip_int64_t n = zip_fread(file, in.data(), zip_uint64_t(std::min(ReadBlock, total - position)));
        if (n <= 0) {
            warning = ZipResult::WarnDataError;
            break;
        }
        qint64 from = 0;
        if (position < HeaderSize) {
            from = std::min<qint64>(n, HeaderSize - position);
            header.append(in.constData(), from);
            if (header.size() == HeaderSize && !start(decoder, header))
                warning = ZipResult::WarnDataError;
        }
        position += n;
        lzma_stream &z = decoder.stream;
        z.next_in = reinterpret_cast<const uint8_t *>(in.constData() + from);
        z.avail_in = size_t(n - from);
        while (!warning && !stopped && !ended && (z.avail_in > 0 || z.avail_out == 0) && header.size() == HeaderSize) {
            z.next_out = reinterpret_cast<uint8_t *>(out.data());
            // Never more than the recorded size is decoded.
            z.avail_out = size_t(std::min<quint64>(quint64(OutBlock), st.size - produced + 1));
            const lzma_ret ret = lzma_code(&z, LZMA_RUN);
            const qint64 size = qint64(reinterpret_cast<char *>(z.next_out) - out.data());
            produced += quint64(size);
            if (produced > st.size || (ret != LZMA_OK && ret != LZMA_STREAM_END)) {
                warning = ZipResult::WarnDataError;
                break;
            }
            // Without an end marker the stream ends at the entry's size.
            ended = ret == LZMA_STREAM_END || produced == st.size;
            crc = quint32(libdeflate_crc32(crc, out.constData(), size_t(size)));
            stopped = size > 0 && !sink(out.constData(), size);
            if (size == 0 && z.avail_in == 0)
                break;
        }
    }
    zip_fclose(file);
    if (warning || stopped)
        return warning;
    if (!ended || produced != st.size)
        return ZipResult::WarnDataError;
    return crc == st.crc ? 0 : int(ZipResult::WarnCrcError);
}

} // namespace ZipLzmaEntry
