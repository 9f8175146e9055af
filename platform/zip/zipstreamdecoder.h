#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Decodes an entry's compressed data that come in pieces, for the methods libzip 1.7
// does not read in every case: under WinZip AES (whose entries keep their method in the
// AES extra field, and often no CRC), and LZMA and XZ, which it lacks.
class ZipStreamDecoder
{
public:
    using Sink = std::function<bool(const char *data, qint64 size)>;

    static constexpr int MethodStored = 0;
    static constexpr int MethodDeflated = 8;
    static constexpr int MethodBzip2 = 12;
    static constexpr int MethodLzma = 14;
    static constexpr int MethodXz = 95;

    // A decoder of that method for data of `size` bytes; null when it is not one of the
    // above.
    static std::unique_ptr<ZipStreamDecoder> create(int method, quint64 size);
    static bool supports(int method);

    virtual ~ZipStreamDecoder() = default;
    // The next piece of compressed data; false on damaged data or when the sink stops
    // (`stopped` set).
    virtual bool feed(const char *data, qint64 size, const Sink &sink, bool &stopped) = 0;
    // The stream has come to its end (stored data ends with its bytes: the caller
    // checks their size; LZMA data without an end marker ends at `size`).
    virtual bool ended() const = 0;
};

// Where an entry's decoded bytes go on their way to the caller: never more than the size
// the entry records is handed on, and their CRC is kept to check against the recorded one.
class ZipEntryOutput
{
public:
    ZipEntryOutput(quint64 size, const ZipStreamDecoder::Sink &sink);
    ZipEntryOutput(const ZipEntryOutput &) = delete;
    ZipEntryOutput &operator=(const ZipEntryOutput &) = delete;

    // The sink to hand a decoder; it stops at the first byte past the recorded size.
    const ZipStreamDecoder::Sink &sink() const { return m_take; }
    // More bytes came than the entry records.
    bool overlong() const { return m_produced > m_size; }
    // Exactly the recorded size came.
    bool whole() const { return m_produced == m_size; }
    quint32 crc() const { return m_crc; }

private:
    const quint64 m_size;
    const ZipStreamDecoder::Sink &m_forward;
    const ZipStreamDecoder::Sink m_take;
    quint64 m_produced = 0;
    quint32 m_crc = 0;
};
