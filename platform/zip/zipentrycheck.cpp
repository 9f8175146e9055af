/*
 * Computes a running CRC-32 and byte count over an entry's content and compares both with the
 * record once the last piece is in. Deflated pieces pass through one zlib stream that lives as
 * long as the object, so they may be cut anywhere; stored pieces are counted directly. After a
 * failure, later pieces are ignored.
 */
#include "platform/zip/zipentrycheck.h"

#include <zlib.h>

using namespace ZipFormat;

struct ZipEntryCheck::Inflater
{
    z_stream stream{};
    QByteArray out = QByteArray(256 << 10, Qt::Uninitialized);
};

// Holds a reference to the record, so the record must outlive this object: sound() still reads its
// CRC and size.
ZipEntryCheck::ZipEntryCheck(const EntryRecord &record)
    : m_record(record)
    , m_checked(!(record.flags & FlagEncrypted) && (record.method == MethodStored || record.method == MethodDeflated))
{
    if (!m_checked || record.method != MethodDeflated)
        return;
    m_inflater = std::make_unique<Inflater>();
    // Negative window bits select raw deflate data, which has no zlib header or trailer.
    m_failed = inflateInit2(&m_inflater->stream, -MAX_WBITS) != Z_OK;
}

ZipEntryCheck::~ZipEntryCheck()
{
    if (m_inflater)
        inflateEnd(&m_inflater->stream);
}

void ZipEntryCheck::take(const char *data, qsizetype size)
{
    m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(data), uInt(size)));
    m_size += quint64(size);
}

void ZipEntryCheck::add(const QByteArray &data)
{
    if (!m_checked || m_failed)
        return;
    if (!m_inflater) {
        take(data.constData(), data.size());
        return;
    }
    z_stream &z = m_inflater->stream;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    // Until the input is used up and nothing more is waiting to come out.
    do {
        z.next_out = reinterpret_cast<Bytef *>(m_inflater->out.data());
        z.avail_out = uInt(m_inflater->out.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        take(m_inflater->out.constData(), m_inflater->out.size() - qsizetype(z.avail_out));
        // Z_BUF_ERROR with no input left is no failure: the previous round filled the buffer
        // exactly, and the next piece carries on.
        if (status == Z_STREAM_END)
            m_ended = true;
        else if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
        else if (status != Z_OK)
            m_failed = true;
    } while (!m_ended && !m_failed && (z.avail_in > 0 || z.avail_out == 0));
}

bool ZipEntryCheck::sound() const
{
    if (!m_checked)
        return true;
    // A deflate stream that never reached its end is refused.
    return !m_failed && (!m_inflater || m_ended) && m_crc == m_record.crc && m_size == m_record.size;
}
