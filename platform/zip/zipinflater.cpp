/*
 * Inflates raw deflate data through zlib, handing the output to the sink in blocks of up to 256
 * KiB. The zlib state lives on between calls of feed(), so pieces must come in stream order.
 */
#include "platform/zip/zipinflater.h"

#include <zlib.h>

namespace {

constexpr int InflaterBlock = 1 << 18;

} // namespace

struct ZipInflater::Stream
{
    z_stream z{};
    char out[InflaterBlock];
};

ZipInflater::ZipInflater()
    : m_stream(new Stream) // the output block is not cleared: it is written before it is read
{
    // Negative window bits tell zlib to expect no header or checksum around the data.
    m_ok = inflateInit2(&m_stream->z, -MAX_WBITS) == Z_OK;
}

ZipInflater::~ZipInflater()
{
    inflateEnd(&m_stream->z);
}

bool ZipInflater::feed(const char *data, qint64 size, const Sink &sink, bool &stopped)
{
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    // A full output block may mean zlib holds more, even with the input used up. If it then has
    // nothing left, it returns Z_BUF_ERROR, which is no damage.
    while (m_ok && !m_ended && (z.avail_in > 0 || z.avail_out == 0)) {
        z.next_out = reinterpret_cast<Bytef *>(m_stream->out);
        z.avail_out = sizeof m_stream->out;
        const int status = inflate(&z, Z_NO_FLUSH);
        m_ended = status == Z_STREAM_END;
        m_ok = status == Z_OK || m_ended || status == Z_BUF_ERROR;
        const qint64 produced = qint64(sizeof m_stream->out - z.avail_out);
        if (m_ok && produced > 0 && !sink(m_stream->out, produced)) {
            stopped = true;
            return false;
        }
    }
    return m_ok;
}

qint64 ZipInflater::unused() const
{
    return m_ended ? qint64(m_stream->z.avail_in) : 0;
}
