/*
 * Turns the compressed pieces of an entry into decoded bytes and hands them to a sink. A factory
 * picks the decoder by method; the caller then feeds it the pieces in order, and what a piece
 * leaves unfinished is carried in the decoder to the next call. Bzip2, LZMA and XZ share one loop
 * that runs the library into a fixed block and passes on what it holds, while stored bytes go
 * straight through and deflate is left to ZipInflater. ZipEntryOutput supplies a sink that counts
 * and sums the bytes before they reach the caller's own.
 */
#include "platform/zip/zipstreamdecoder.h"

#include "platform/zip/zipinflater.h"

#include <QByteArray>

#include <libdeflate.h>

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
        // An empty piece never reaches the sink. False comes only from a sink that refuses, so
        // `stopped` is set with it.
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

// A library's decoder run block by block over each piece it is given.
class BlockDecoder : public ZipStreamDecoder
{
public:
    bool ended() const override { return m_ended; }

protected:
    // Decodes into the block as much as fits; how many bytes it produced. Sets m_ok and
    // m_ended.
    virtual qint64 step(char *block, qint64 room) = 0;
    // Input of the piece given is still unread.
    virtual bool inputLeft() const = 0;

    // Hands on everything the piece given decodes to (a full block may have more behind it).
    bool drain(const Sink &sink, bool &stopped)
    {
        // A full block may hide more output inside the library even when all input is read: if a
        // piece decodes to 262154 bytes, the first step fills 262144 and the second, run because
        // of m_full, brings the last 10. Once the stream has ended, further input is ignored and
        // the call still succeeds.
        while (m_ok && !m_ended && (inputLeft() || m_full)) {
            const qint64 produced = step(m_out.data(), m_out.size());
            m_full = produced == m_out.size();
            if (m_ok && produced > 0 && !sink(m_out.constData(), produced)) {
                stopped = true;
                return false;
            }
        }
        return m_ok;
    }

    bool m_ok = false;
    bool m_ended = false;

private:
    QByteArray m_out = QByteArray(DecodeBlock, Qt::Uninitialized);
    // Starts true so that the first call steps even without input: an LZMA entry of size 0 whose
    // first piece is just its header ends there.
    bool m_full = true;
};

class Bzip2Decoder : public BlockDecoder
{
public:
    Bzip2Decoder() { m_ok = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&m_stream); }
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        m_stream.next_in = const_cast<char *>(data);
        // The library keeps pointing into the caller's piece, which therefore has to stay valid
        // until drain() returns.
        m_stream.avail_in = unsigned(size);
        return drain(sink, stopped);
    }

private:
    qint64 step(char *block, qint64 room) override
    {
        m_stream.next_out = block;
        m_stream.avail_out = unsigned(room);
        const int status = BZ2_bzDecompress(&m_stream);
        m_ended = status == BZ_STREAM_END;
        m_ok = status == BZ_OK || m_ended;
        return room - qint64(m_stream.avail_out);
    }
    bool inputLeft() const override { return m_stream.avail_in > 0; }

    bz_stream m_stream{};
};

// XZ data (a whole .xz stream), and 7-Zip's LZMA entries: the LZMA SDK's version (2
// bytes), the size of the properties (2 bytes), the properties, then the raw stream,
// which ends with an end marker or at the entry's size.
class LzmaDecoder : public BlockDecoder
{
public:
    LzmaDecoder(bool xz, quint64 size)
        : m_xz(xz)
        , m_size(size)
    {
        // XZ can start at once, with no memory limit; raw LZMA has to wait for its properties, so
        // until then it counts as sound.
        m_ok = !xz || lzma_stream_decoder(&m_stream, UINT64_MAX, 0) == LZMA_OK;
    }
    ~LzmaDecoder() override { lzma_end(&m_stream); }
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) override
    {
        // The header may be cut across pieces. With pieces of 6 and 10 bytes, the first is only
        // kept; the second gives 3 to complete the 9, and its other 7 go to the decoder.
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
        return drain(sink, stopped);
    }

private:
    static constexpr qint64 PropertiesSize = 5;
    static constexpr qint64 HeaderSize = 4 + PropertiesSize;

    qint64 step(char *block, qint64 room) override
    {
        m_stream.next_out = reinterpret_cast<uint8_t *>(block);
        m_stream.avail_out = size_t(room);
        const lzma_ret status = lzma_code(&m_stream, LZMA_RUN);
        const qint64 produced = room - qint64(m_stream.avail_out);
        m_produced += quint64(produced);
        // Raw LZMA without an end marker ends at the entry's size.
        m_ended = status == LZMA_STREAM_END || (!m_xz && m_produced == m_size);
        m_ok = status == LZMA_OK || status == LZMA_STREAM_END;
        return produced;
    }
    bool inputLeft() const override { return m_stream.avail_in > 0; }

    bool startRaw()
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(m_header.constData());
        // The size is little-endian, so bytes 5 and 0 give 5, the only size accepted.
        if ((bytes[2] | bytes[3] << 8) != PropertiesSize)
            return false;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr, bytes + 4, PropertiesSize) != LZMA_OK)
            return false;
        const lzma_ret status = lzma_raw_decoder(&m_stream, filters);
        // The properties call allocated the options with malloc, as no allocator was given; the
        // decoder no longer needs them once it is set up.
        free(filters[0].options);
        return status == LZMA_OK;
    }

    const bool m_xz;
    const quint64 m_size;
    quint64 m_produced = 0;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    QByteArray m_header;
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

// Has to name the same methods as create(), or callers would be promised a decoder and get null.
bool ZipStreamDecoder::supports(int method)
{
    return method == MethodStored || method == MethodDeflated || method == MethodBzip2 || method == MethodLzma
        || method == MethodXz;
}

// Keeps a reference to `sink`, which must outlive this object. Bytes are counted before the check,
// so a block that crosses the recorded size is refused whole and left out of the CRC.
ZipEntryOutput::ZipEntryOutput(quint64 size, const ZipStreamDecoder::Sink &sink)
    : m_size(size)
    , m_forward(sink)
    , m_take([this](const char *data, qint64 count) {
        m_produced += quint64(count);
        if (overlong())
            return false;
        m_crc = quint32(libdeflate_crc32(m_crc, data, size_t(count)));
        return m_forward(data, count);
    })
{
}
