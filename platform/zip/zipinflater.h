#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Raw inflate (deflate data without a zlib or gzip wrapper) of data that comes in
// pieces, handed on block by block.
class ZipInflater
{
public:
    using Sink = std::function<bool(const char *data, qint64 size)>;

    ZipInflater();
    ~ZipInflater();
    ZipInflater(const ZipInflater &) = delete;
    ZipInflater &operator=(const ZipInflater &) = delete;

    // The next piece of deflate data; false on damaged data or when the sink stops
    // (`stopped` set).
    bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped);
    // The deflate stream has come to its end.
    bool ended() const { return m_ended; }
    // Of the piece fed last, the bytes after the stream's end.
    qint64 unused() const;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_ok = false;
    bool m_ended = false;
};
