#include "platform/zip/ziparchivewriter.h"

#include "platform/system/fileattributes.h"
#include "platform/zip/zipdeflate.h"
#include "platform/zip/zipoutput.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"

#include <zlib.h>

using namespace ZipFormat;

namespace {

// Streamed entries whose size comes near 4 GiB announce 64-bit sizes up front.
constexpr quint64 Zip64StreamLimit = 0xf0000000u;
constexpr qint64 CopyBlock = qint64(4) << 20;

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (quint8(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

ZipArchiveWriter::ZipArchiveWriter(ZipOutputSink &sink, const ZipSettings &settings, ZipWriterObserver &observer)
    : m_sink(sink)
    , m_settings(settings)
    , m_observer(observer)
    , m_cipher(settings.password, settings.encryptionMethod)
{
}

EntryRecord ZipArchiveWriter::baseRecord(const ZipSourceFile &file) const
{
    EntryRecord record;
    record.name = file.entryName.toUtf8();
    record.comment = file.comment.toUtf8();
    if (!isAscii(record.name) || !isAscii(record.comment))
        record.flags |= FlagUtf8;
    record.dosTime = dosDateTime(file.modified);
    int dosAttributes = 0;
    if (file.attributes & FileAttributes::ReadOnly)
        dosAttributes |= 0x01;
    if (file.attributes & FileAttributes::Hidden)
        dosAttributes |= 0x02;
    if (file.directory)
        dosAttributes |= 0x10;
    record.externalAttributes = (file.mode << 16) | quint32(dosAttributes);
    record.diskStart = m_sink.currentDisk();
    record.localHeaderOffset = m_sink.position();
    return record;
}

QByteArray ZipArchiveWriter::timeAndNameExtras(const ZipSourceFile &file, const QByteArray &name, bool local) const
{
    QByteArray extras;
    const int flags = m_settings.extraHeaderFlags;
    if (flags & ZipSettings::ExtraExtendedTimeStamp) {
        QByteArray data;
        Writer w(data);
        // Modification and access times; the central header repeats only the first.
        w.u8(0x03).u32(quint32(qint32(file.modified.toSecsSinceEpoch())));
        if (local)
            w.u32(quint32(qint32(file.accessed.toSecsSinceEpoch())));
        extras += extraField(TagExtendedTimestamp, data);
    }
    if (flags & ZipSettings::ExtraFileTimes) {
        QByteArray data;
        Writer(data).u32(0).u16(1).u16(24).u64(fileTime(file.modified)).u64(fileTime(file.accessed)).u64(fileTime(file.created));
        extras += extraField(TagNtfsTimes, data);
    }
    if ((flags & ZipSettings::ExtraUnicode) && !isAscii(name)) {
        QByteArray data;
        Writer(data).u8(1).u32(quint32(crc32(0, reinterpret_cast<const Bytef *>(name.constData()), uInt(name.size())))).bytes(name);
        extras += extraField(TagUnicodePath, data);
    }
    return extras;
}

bool ZipArchiveWriter::copyEntry(QFile &archive, const ZipDirectory::Entry &entry)
{
    EntryRecord record = entry.record;
    record.localHeaderOffset = m_sink.position();
    record.diskStart = m_sink.currentDisk();
    if (!copyBytes(archive, entry.record.localHeaderOffset, entry.recordLength))
        return false;
    m_records.append(record);
    return true;
}

bool ZipArchiveWriter::copyBytes(QFile &source, quint64 offset, quint64 length)
{
    if (!source.seek(qint64(offset)))
        return false;
    for (quint64 left = length; left > 0;) {
        const QByteArray block = source.read(qint64(std::min<quint64>(left, CopyBlock)));
        if (block.isEmpty() || !m_sink.write(block))
            return false;
        left -= quint64(block.size());
    }
    return true;
}

bool ZipArchiveWriter::writeDirectory(const ZipSourceFile &folder)
{
    EntryRecord record = baseRecord(folder);
    const QByteArray extras = timeAndNameExtras(folder, record.name, true);
    record.extra = timeAndNameExtras(folder, record.name, false);
    if (!m_sink.write(localHeader(record, extras, false)))
        return false;
    m_records.append(record);
    m_observer.fileProgress(folder, 0, 0, true);
    return true;
}

bool ZipArchiveWriter::writeFile(const ZipSourceFile &file, ZipParallelCompressor &compressor)
{
    ZipCompressedPiece piece;
    if (!compressor.next(piece))
        return false;
    if (piece.readFailed && piece.rawLength == 0) {
        m_observer.fileWarning(file, ZipResult::WarnCannotRead, true);
        return true;
    }
    EntryRecord record = baseRecord(file);
    if (ZipParallelCompressor::isChunked(file.size))
        return writeStreamed(file, record, compressor, piece);

    record.crc = piece.crc;
    record.size = quint64(piece.rawLength);
    record.compressedSize = quint64(piece.data.size());
    record.method = piece.method;
    QByteArray cipherExtra;
    if (m_cipher.enabled())
        cipherExtra = m_cipher.describe(record, piece.method, piece.rawLength, false);
    record.extra = timeAndNameExtras(file, record.name, false) + cipherExtra;
    if (!m_sink.write(localHeader(record, timeAndNameExtras(file, record.name, true) + cipherExtra, false))
        || !m_sink.write(piece.data))
        return false;
    m_records.append(record);
    m_observer.fileProgress(file, record.size, record.compressedSize, true);
    return true;
}

bool ZipArchiveWriter::writeStreamed(const ZipSourceFile &file, EntryRecord record, ZipParallelCompressor &compressor,
                                     ZipCompressedPiece &piece)
{
    record.flags |= FlagDataDescriptor;
    record.method = piece.method;
    record.zip64Sizes = quint64(file.size) >= Zip64StreamLimit;
    QByteArray cipherExtra;
    std::unique_ptr<ZipEncryptor> encryptor;
    if (m_cipher.enabled()) {
        cipherExtra = m_cipher.describe(record, piece.method, file.size, true);
        encryptor = m_cipher.encryptor(0, record.dosTime, true);
    }
    record.extra = timeAndNameExtras(file, record.name, false) + cipherExtra;
    if (!m_sink.write(localHeader(record, timeAndNameExtras(file, record.name, true) + cipherExtra, record.zip64Sizes)))
        return false;
    quint64 written = 0;
    auto put = [&](QByteArray bytes) {
        if (encryptor)
            encryptor->encrypt(bytes.data(), bytes.size());
        written += quint64(bytes.size());
        return m_sink.write(bytes);
    };
    if (encryptor) {
        const QByteArray header = encryptor->header();
        written += quint64(header.size());
        if (!m_sink.write(header))
            return false;
    }
    quint32 crc = 0;
    quint64 size = 0;
    for (;;) {
        crc = quint32(crc32_combine(crc, piece.crc, z_off_t(piece.rawLength)));
        size += quint64(piece.rawLength);
        if (!put(piece.data))
            return false;
        if (piece.readFailed) {
            // The file could not be read to its end: close the stream on what was read.
            if (record.method == MethodDeflated && !put(ZipDeflater::emptyFinalBlock()))
                return false;
            m_observer.fileWarning(file, ZipResult::WarnCannotRead, false);
        }
        if (piece.last)
            break;
        m_observer.fileProgress(file, size, written, false);
        if (!compressor.next(piece))
            return false;
    }
    if (encryptor) {
        const QByteArray trailer = encryptor->trailer();
        written += quint64(trailer.size());
        if (!m_sink.write(trailer))
            return false;
    }
    record.crc = crc;
    record.size = size;
    record.compressedSize = written;
    if (!m_sink.write(dataDescriptor(record.crc, record.compressedSize, record.size, record.zip64Sizes)))
        return false;
    m_records.append(record);
    m_observer.fileProgress(file, size, written, true);
    return true;
}

bool ZipArchiveWriter::finish(const QByteArray &comment)
{
    const quint64 directoryOffset = m_sink.position();
    const quint32 disk = m_sink.currentDisk();
    QByteArray directory;
    for (const EntryRecord &record : m_records) {
        directory += centralHeader(record);
        if (directory.size() >= CopyBlock) {
            if (!m_sink.write(directory))
                return false;
            directory.clear();
        }
    }
    if (!m_sink.write(directory))
        return false;
    const quint64 directorySize = m_sink.position() - directoryOffset;
    return m_sink.write(endOfCentralDirectory(quint64(m_records.size()), directoryOffset, directorySize, comment, disk));
}
