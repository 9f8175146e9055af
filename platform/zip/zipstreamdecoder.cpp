#include "platform/zip/zipstreamdecoder.h"

#include "platform/zip/zipinflater.h"

#include <QByteArray>

#include <bzlib.h>
#include <lzma.h>

#include <cstdlib>

namespace {

constexpr qint64 DecodeBlock = 1 << 18;

class StoredDecoder : public ZipStreamDecoder
{
public:
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        stopped = size > 0 && !sink(data, size);
        return !stopped;
    }
    bool ended() const override { return true; }
};

class DeflateDecoder : public ZipStreamDecoder
{
public:
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        return m_inflater.feed(data, size, sink, stopped);
    }
    bool ended() const override { return m_inflater.ended(); }

private:
    ZipInflater m_inflater;
};

class Bzip2Decoder : public ZipStreamDecoder
{
public:
    Bzip2Decoder() { m_ok = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&m_stream); }
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        m_stream.next_in = const_cast<char *>(data);
        m_stream.avail_in = unsigned(size);
        while (m_ok && !m_ended && (m_stream.avail_in > 0 || m_stream.avail_out == 0)) {
            m_stream.next_out = m_out.data();
            m_stream.avail_out = unsigned(m_out.size());
            const int status = BZ2_bzDecompress(&m_stream);
            m_ended = status == BZ_STREAM_END;
            m_ok = status == BZ_OK || m_ended;
            const qint64 produced = m_out.size() - qint64(m_stream.avail_out);
            if (m_ok && produced > 0 && !sink(m_out.constData(), produced)) {
                stopped = true;
                return false;
            }
            if (produced == 0 && m_stream.avail_in == 0)
                break;
        }
        return m_ok;
    }
    bool ended() const override { return m_ended; }

private:
    bz_stream m_stream{};
    QByteArray m_out = QByteArray(DecodeBlock, Qt::Uninitialized);
    bool m_ok = false;
    bool m_ended = false;
};

// XZ data (a whole .xz stream), and 7-Zip's LZMA entries: the LZMA SDK's version (2
// bytes), the size of the properties (2 bytes), the properties, then the raw stream,
// which ends with an end marker or at the entry's size.
class LzmaDecoder : public ZipStreamDecoder
{
public:
    LzmaDecoder(bool xz, quint64 size)
        : m_xz(xz)
        , m_size(size)
    {
        m_ok = !xz || lzma_stream_decoder(&m_stream, UINT64_MAX, 0) == LZMA_OK;
    }
    ~LzmaDecoder() override { lzma_end(&m_stream); }
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        if (!m_xz && m_header.size() < HeaderSize) {
            const qint64 take = std::min<qint64>(size, HeaderSize - m_header.size());
            m_header.append(data, take);
            data += take;
            size -= take;
            if (m_header.size() == HeaderSize)
                m_ok = startRaw();
            if (m_header.size() < HeaderSize)
                return true;
        }
        m_stream.next_in = reinterpret_cast<const uint8_t *>(data);
        m_stream.avail_in = size_t(size);
        while (m_ok && !m_ended && (m_stream.avail_in > 0 || m_stream.avail_out == 0)) {
            m_stream.next_out = reinterpret_cast<uint8_t *>(m_out.data());
            m_stream.avail_out = size_t(m_out.size());
            const lzma_ret status = lzma_code(&m_stream, LZMA_RUN);
            const qint64 produced = m_out.size() - qint64(m_stream.avail_out);
            m_produced += quint64(produced);
            // Raw LZMA without an end marker ends at the entry's size.
            m_ended = status == LZMA_STREAM_END || (!m_xz && m_produced == m_size);
            m_ok = status == LZMA_OK || status == LZMA_STREAM_END;
            if (m_ok && produced > 0 && !sink(m_out.constData(), produced)) {
                stopped = true;
                return false;
            }
            if (produced == 0 && m_stream.avail_in == 0)
                break;
        }
        return m_ok;
    }
    bool ended() const override { return m_ended; }

private:
    static constexpr qint64 PropertiesSize = 5;
    static constexpr qint64 HeaderSize = 4 + PropertiesSize;

    bool startRaw()
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(m_header.constData());
        if ((bytes[2] | bytes[3] << 8) != PropertiesSize)
            return false;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr, bytes + 4, PropertiesSize) != LZMA_OK)
            return false;
        const lzma_ret status = lzma_raw_decoder(&m_stream, filters);
        free(filters[0].options);
        return status == LZMA_OK;
    }

    const bool m_xz;
    const quint64 m_size;
    quint64 m_produced = 0;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    QByteArray m_header;
    QByteArray m_out = QByteArray(DecodeBlock, Qt::Uninitialized);
    bool m_ok = false;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<ZipStreamDecoder> ZipStreamDecoder::create(int method, quint64 size)
{
    switch (method) {
    case MethodStored:
        return std::make_unique<StoredDecoder>();
    case MethodDeflated:
        return std::make_unique<DeflateDecoder>();
    case MethodBzip2:
        return std::make_unique<Bzip2Decoder>();
    case MethodLzma:
        return std::make_unique<LzmaDecoder>(false, size);
    case MethodXz:
        return std::make_unique<LzmaDecoder>(true, size);
    default:
        return nullptr;
    }
}

bool ZipStreamDecoder::supports(int method)
{
    return method == MethodStored || method == MethodDeflated || method == MethodBzip2 || method == MethodLzma
        || method == MethodXz;
}
