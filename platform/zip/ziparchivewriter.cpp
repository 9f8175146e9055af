#include "platform/zip/ziparchivewriter.h"

#include "platform/system/fileattributes.h"
#include "platform/zip/zipdeflate.h"
#include "platform/zip/zipentrycheck.h"
#include "platform/zip/zipoutput.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"
#include "platform/zip/zipsourceread.h"

#include <zlib.h>

#include <cstdint>
#include <optional>

#include <unistd.h>

using namespace ZipFormat;

namespace {

// Streamed entries whose size comes near 4 GiB announce 64-bit sizes up front.
constexpr quint64 Zip64StreamLimit = 0xf0000000u;
constexpr qint64 ArchiveCopyBlock = qint64(4) << 20;
// The central directory grows by blocks of this size; a header never spans two.
constexpr qsizetype DirectoryBlock = qsizetype(1) << 20;

// The CRC of a whole file up to the size it was found with, read once before its data
// is written; false when it cannot be read (or is no longer the file found) or the work
// was aborted.
bool fileCrc(const ZipSourceFile &file, const ZipParallelCompressor &compressor, quint32 &crc)
{
    int fd = -1;
    struct stat opened;
    if (ZipSourceRead::open(file.nativePath, file.device, file.inode, fd, opened) != ZipSourceRead::Opened)
        return false;
    crc = 0;
    QByteArray block(ArchiveCopyBlock, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < file.size && !compressor.aborted()) {
        const qint64 got = ZipSourceRead::readAt(fd, block.data(), std::min(ArchiveCopyBlock, file.size - offset), offset);
        if (got <= 0)
            break;
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(got)));
        offset += got;
    }
    ::close(fd);
    return offset == file.size;
}

// A time as the extended time stamp keeps it: seconds since 1970 in 32 bits, read as
// unsigned by 7-Zip and bsdtar (up to 2106) and as signed by Info-ZIP before 1970;
// none for a time neither reading holds.
std::optional<quint32> zipUnixTime(const QDateTime &time)
{
    if (!time.isValid())
        return std::nullopt;
    const qint64 seconds = time.toSecsSinceEpoch();
    if (seconds < qint64(INT32_MIN) || seconds > qint64(UINT32_MAX))
        return std::nullopt;
    return quint32(seconds);
}

// The bytes of an archive copied from at `offset`; fewer where it ends before.
QByteArray copiedBytesAt(QIODevice &archive, quint64 offset, quint64 size)
{
    if (!archive.seek(qint64(offset)))
        return {};
    return archive.read(qint64(size));
}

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
    record.name = file.entryNameBytes();
    record.comment = file.comment.toUtf8();
    // A name kept as its native bytes is not UTF-8: it goes without the flag.
    const bool nativeName = record.name != file.entryName.toUtf8();
    if ((!isAscii(record.name) && !nativeName) || !isAscii(record.comment))
        record.flags |= FlagUtf8;
    record.dosTime = dosDateTime(file.modified);
    record.externalAttributes = externalAttributes(file);
    return record;
}

quint32 ZipArchiveWriter::externalAttributes(const ZipSourceFile &file)
{
    int dosAttributes = 0;
    if (file.attributes & FileAttributes::ReadOnly)
        dosAttributes |= 0x01;
    if (file.attributes & FileAttributes::Hidden)
        dosAttributes |= 0x02;
    if (file.directory)
        dosAttributes |= 0x10;
    return (file.mode << 16) | quint32(dosAttributes);
}

QByteArray ZipArchiveWriter::timeAndNameExtras(const ZipSourceFile &file, const QByteArray &name, bool local) const
{
    QByteArray extras;
    const int flags = m_settings.extraHeaderFlags;
    // Every entry keeps its modification time in UTC beside the MS-DOS time (which is
    // local, even-second and bound to 1980..2107), as Info-ZIP, 7-Zip and bsdtar write
    // it; "all time stamps" add the access time. The central header repeats only the first.
    if (const std::optional<quint32> modified = zipUnixTime(file.modified)) {
        const std::optional<quint32> accessed = zipUnixTime(file.accessed);
        const bool both = (flags & ZipSettings::ExtraExtendedTimeStamp) && accessed;
        QByteArray data;
        Writer w(data);
        w.u8(both ? 0x03 : 0x01).u32(*modified);
        if (both && local)
            w.u32(*accessed);
        extras += extraField(TagExtendedTimestamp, data);
    }
    // A time the extended time stamp cannot hold (after 2106) goes in the NTFS form,
    // which 7-Zip and this program read.
    const bool beyondStamp = file.modified.isValid() && !zipUnixTime(file.modified);
    if ((flags & ZipSettings::ExtraFileTimes) || beyondStamp) {
        QByteArray data;
        Writer(data).u32(0).u16(1).u16(24).u64(fileTime(file.modified)).u64(fileTime(file.accessed)).u64(fileTime(file.created));
        extras += extraField(TagNtfsTimes, data);
    }
    if ((flags & ZipSettings::ExtraUnicode) && !isAscii(name) && name == file.entryName.toUtf8()) {
        QByteArray data;
        Writer(data).u8(1).u32(quint32(crc32(0, reinterpret_cast<const Bytef *>(name.constData()), uInt(name.size())))).bytes(name);
        extras += extraField(TagUnicodePath, data);
    }
    return extras;
}

bool ZipArchiveWriter::placeHeader(EntryRecord &record, quint64 headerSize, bool dataFollows)
{
    // Info-ZIP's zip reads no data from the piece after its header: at least the first
    // byte goes with the header.
    if (!m_sink.keepTogether(headerSize + (dataFollows ? 1 : 0)))
        return false;
    record.diskStart = m_sink.currentDisk();
    record.localHeaderOffset = m_sink.position();
    return true;
}

bool ZipArchiveWriter::copyEntry(QIODevice &archive, const ZipDirectory::Entry &entry)
{
    const EntryRecord &record = entry.record;
    const quint64 data = record.localHeaderOffset + entry.headerLength;
    QByteArray header = copiedBytesAt(archive, record.localHeaderOffset, entry.headerLength);
    QByteArray descriptor = copiedBytesAt(archive, data + record.compressedSize, entry.recordLength - entry.headerLength - record.compressedSize);
    // Readers that go by the local header (streaming ones, and those that check it against
    // the record) lose an entry whose header disagrees: it gets the record's.
    if (!ZipCarryOver::headerAgrees(header, entry))
        header = localHeader(record, record.extra, record.zip64Sizes, true);
    if (!ZipCarryOver::descriptorAgrees(descriptor, record))
        descriptor = (record.flags & FlagDataDescriptor)
            ? dataDescriptor(record.crc, record.compressedSize, record.size, record.zip64Sizes)
            : QByteArray();
    ZipEntryCheck check(record);
    if (!writeCopied(archive, entry, header, descriptor, &check))
        return false;
    if (!check.sound()) {
        ZipSourceFile copied;
        copied.entryName = entry.name;
        copied.nativePath = QFile::encodeName(entry.name);
        m_observer.fileWarning(copied, ZipResult::WarnCrcError, false);
    }
    return true;
}

bool ZipArchiveWriter::carryOver(QIODevice &archive, const ZipCarryOver::Record &carried, const ZipSourceFile &file,
                                 bool &unsound)
{
    const ZipDirectory::Entry &entry = *carried.entry;
    const bool whole = ZipCarryOver::checkedWhole(entry);
    unsound = whole ? !carried.sound : !largeRecordSound(archive, entry);
    if (unsound)
        return true;
    if (!(whole ? writeRecord(entry, carried.bytes) : copyRecord(archive, entry, nullptr)))
        return false;
    m_observer.fileProgress(file, entry.record.size, entry.record.compressedSize, true);
    return true;
}

bool ZipArchiveWriter::copySealed(QIODevice &archive, const ZipDirectory::Entry &entry, bool &unsound,
                                  const ZipSourceFile *file)
{
    ZipDirectory::Entry local = entry;
    EntryRecord &record = local.record;
    const quint64 from = record.localHeaderOffset;
    const QByteArray header = localHeaderBytes(archive, from);
    Reader reader(header);
    EntryRecord found;
    unsound = !readLocalHeader(reader, found);
    record.zip64Sizes = found.zip64Sizes;
    local.headerLength = quint64(header.size());
    unsound = unsound || !ZipCarryOver::headerAgrees(header, local);
    if (unsound)
        return true;
    if (!placeHeader(record, quint64(header.size()), record.compressedSize > 0) || !m_sink.write(header)
        || !copyBytes(archive, from + local.headerLength, record.compressedSize))
        return false;
    QByteArray descriptor;
    if (record.flags & FlagDataDescriptor) {
        // Its signature is optional: the bytes after it are read on from where the data end.
        descriptor = archive.read(4);
        const bool signature =
            descriptor.size() == 4 && qFromLittleEndian<quint32>(descriptor.constData()) == DataDescriptorSignature;
        descriptor += archive.read((signature ? 4 : 0) + (record.zip64Sizes ? 16 : 8));
    }
    unsound = !ZipCarryOver::descriptorAgrees(descriptor, record);
    if (unsound)
        return true;
    if (!m_sink.keepTogether(quint64(descriptor.size())) || !m_sink.write(descriptor))
        return false;
    addToDirectory(record);
    if (file)
        m_observer.fileProgress(*file, record.size, record.compressedSize, true);
    return true;
}

bool ZipArchiveWriter::writeCopied(QIODevice &archive, const ZipDirectory::Entry &entry, const QByteArray &header,
                                   const QByteArray &descriptor, ZipEntryCheck *check)
{
    const quint64 data = entry.record.localHeaderOffset + entry.headerLength;
    const quint64 dataSize = entry.record.compressedSize;
    EntryRecord record = entry.record;
    if (!placeHeader(record, quint64(header.size()), dataSize > 0) || !m_sink.write(header)
        || !copyBytes(archive, data, dataSize, check) || !m_sink.keepTogether(quint64(descriptor.size()))
        || !m_sink.write(descriptor))
        return false;
    addToDirectory(record);
    return true;
}

bool ZipArchiveWriter::largeRecordSound(QIODevice &archive, const ZipDirectory::Entry &entry)
{
    const EntryRecord &record = entry.record;
    if (!archive.seek(qint64(record.localHeaderOffset))
        || !ZipCarryOver::headerAgrees(archive.read(qint64(entry.headerLength)), entry))
        return false;
    ZipEntryCheck check(record);
    for (quint64 left = record.compressedSize; left > 0;) {
        const QByteArray block = archive.read(qint64(std::min<quint64>(left, ArchiveCopyBlock)));
        if (block.isEmpty())
            return false;
        check.add(block);
        left -= quint64(block.size());
    }
    return check.sound()
        && ZipCarryOver::descriptorAgrees(archive.read(qint64(entry.recordLength - entry.headerLength - record.compressedSize)),
                                          record);
}

bool ZipArchiveWriter::writeRecord(const ZipDirectory::Entry &entry, const QByteArray &bytes)
{
    EntryRecord record = entry.record;
    const qint64 header = qint64(entry.headerLength);
    const qint64 data = qint64(record.compressedSize);
    const qint64 descriptor = bytes.size() - header - data;
    if (!placeHeader(record, quint64(header), data > 0) || !m_sink.write(bytes.constData(), header)
        || !m_sink.write(bytes.constData() + header, data) || !m_sink.keepTogether(quint64(descriptor))
        || !m_sink.write(bytes.constData() + header + data, descriptor))
        return false;
    addToDirectory(record);
    return true;
}

bool ZipArchiveWriter::copyRecord(QIODevice &archive, const ZipDirectory::Entry &entry, ZipEntryCheck *check)
{
    const quint64 from = entry.record.localHeaderOffset;
    const quint64 headerSize = entry.headerLength;
    const quint64 dataSize = entry.record.compressedSize;
    EntryRecord record = entry.record;
    if (!placeHeader(record, headerSize, dataSize > 0) || !copyBytes(archive, from, headerSize)
        || !copyBytes(archive, from + headerSize, dataSize, check)
        || !m_sink.keepTogether(entry.recordLength - headerSize - dataSize)
        || !copyBytes(archive, from + headerSize + dataSize, entry.recordLength - headerSize - dataSize))
        return false;
    addToDirectory(record);
    return true;
}

bool ZipArchiveWriter::copyBytes(QIODevice &source, quint64 offset, quint64 length, ZipEntryCheck *check)
{
    if (!source.seek(qint64(offset)))
        return false;
    for (quint64 left = length; left > 0;) {
        const QByteArray block = source.read(qint64(std::min<quint64>(left, ArchiveCopyBlock)));
        if (block.isEmpty() || !m_sink.write(block))
            return false;
        if (check)
            check->add(block);
        left -= quint64(block.size());
    }
    return true;
}

bool ZipArchiveWriter::writeDirectory(const ZipSourceFile &folder)
{
    EntryRecord record = baseRecord(folder);
    const QByteArray extras = timeAndNameExtras(folder, record.name, true);
    record.extra = timeAndNameExtras(folder, record.name, false);
    const QByteArray header = localHeader(record, extras, false);
    if (!placeHeader(record, quint64(header.size()), false) || !m_sink.write(header))
        return false;
    addToDirectory(record);
    m_observer.fileProgress(folder, 0, 0, true);
    return true;
}

bool ZipArchiveWriter::writeFile(const ZipSourceFile &file, ZipParallelCompressor &compressor, bool &dropped)
{
    // The same piece for every file: its buffers go back to the compressor with the next.
    ZipCompressedPiece &piece = m_piece;
    if (!compressor.next(piece))
        return false;
    dropped = piece.readFailed && piece.rawLength == 0;
    if (dropped) {
        m_observer.fileWarning(file, piece.replaced ? ZipResult::WarnReplaced : ZipResult::WarnCannotRead, true);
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
    const QByteArray header = localHeader(record, timeAndNameExtras(file, record.name, true) + cipherExtra, false);
    if (!placeHeader(record, quint64(header.size()), !piece.data.isEmpty()) || !m_sink.write(header)
        || !m_sink.write(piece.data))
        return false;
    if (piece.changedWhileRead)
        m_observer.fileWarning(file, ZipResult::WarnFileChanged, false);
    addToDirectory(record);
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
    QByteArray cipherHeader;
    std::unique_ptr<ZipEncryptor> encryptor;
    if (m_cipher.enabled()) {
        cipherExtra = m_cipher.describe(record, piece.method, file.size, true);
        encryptor = m_cipher.encryptor(0, record.dosTime, true);
        cipherHeader = encryptor->header();
    }
    // Stored data has no end mark of its own. In a set of pieces, where the writer
    // cannot go back to the header, its sizes and CRC (read ahead) go into the local
    // header; the data descriptor and the central directory repeat them, whatever is
    // read after: a file that changed since is reported, its entry then fails its CRC.
    const bool aheadInHeader = piece.method == MethodStored && m_sink.inPieces() && fileCrc(file, compressor, record.crc);
    if (aheadInHeader) {
        record.size = quint64(file.size);
        record.compressedSize = record.size + quint64(cipherHeader.size()) + (encryptor ? encryptor->trailerSize() : 0);
    }
    const quint32 crcAhead = record.crc;
    record.extra = timeAndNameExtras(file, record.name, false) + cipherExtra;
    const QByteArray header
        = localHeader(record, timeAndNameExtras(file, record.name, true) + cipherExtra, record.zip64Sizes, aheadInHeader);
    if (!placeHeader(record, quint64(header.size()), true) || !m_sink.write(header))
        return false;
    quint64 written = 0;
    quint32 crc = 0;
    quint64 size = 0;
    bool changed = false;
    auto put = [&](QByteArray bytes, const ZipCompressedPiece &raw) {
        crc = quint32(crc32_combine(crc, raw.crc, z_off_t(raw.rawLength)));
        size += quint64(raw.rawLength);
        if (encryptor)
            encryptor->encrypt(bytes.data(), bytes.size());
        written += quint64(bytes.size());
        return m_sink.write(bytes);
    };
    if (encryptor) {
        written += quint64(cipherHeader.size());
        if (!m_sink.write(cipherHeader))
            return false;
    }
    for (;;) {
        if (!put(piece.data, piece))
            return false;
        changed = changed || piece.changedWhileRead;
        if (piece.readFailed) {
            // The file could not be read to its end: close the stream on what was read.
            if (record.method == MethodDeflated && !put(ZipDeflater::emptyFinalBlock(), ZipCompressedPiece()))
                return false;
            m_observer.fileWarning(file, ZipResult::WarnCannotRead, false);
        }
        if (piece.last)
            break;
        m_observer.fileProgress(file, size, written, false);
        if (!compressor.next(piece))
            return false;
    }
    // Stored data that ended early (the file shrank or could not be read to its end) is
    // filled up to the size its header announced.
    changed = changed || (aheadInHeader && size < record.size && !piece.readFailed);
    while (aheadInHeader && size < record.size) {
        ZipCompressedPiece zeros;
        zeros.rawLength = qint64(std::min<quint64>(record.size - size, ArchiveCopyBlock));
        zeros.data = QByteArray(zeros.rawLength, '\0');
        zeros.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(zeros.data.constData()), uInt(zeros.data.size())));
        if (!put(zeros.data, zeros))
            return false;
    }
    if (encryptor) {
        const QByteArray trailer = encryptor->trailer();
        written += quint64(trailer.size());
        if (!m_sink.write(trailer))
            return false;
    }
    // Data that no longer match the CRC announced ahead are not the file: the entry is
    // left out as a file replaced after the walk is (it stays in the set, which cannot
    // take it back, but fails its CRC and the run with it).
    const bool notTheFile = aheadInHeader && crc != crcAhead;
    if (notTheFile)
        m_observer.fileWarning(file, ZipResult::WarnReplaced, true);
    else if (changed)
        m_observer.fileWarning(file, ZipResult::WarnFileChanged, false);
    record.crc = aheadInHeader ? crcAhead : crc;
    record.size = size;
    record.compressedSize = written;
    const QByteArray descriptor = dataDescriptor(record.crc, record.compressedSize, record.size, record.zip64Sizes);
    if (!m_sink.keepTogether(quint64(descriptor.size())) || !m_sink.write(descriptor))
        return false;
    addToDirectory(record);
    if (!notTheFile)
        m_observer.fileProgress(file, size, written, true);
    return true;
}

void ZipArchiveWriter::addToDirectory(const EntryRecord &record)
{
    const QByteArray header = centralHeader(record);
    if (m_directory.empty() || m_directory.back().size() + header.size() > m_directory.back().capacity()) {
        m_directory.emplace_back();
        m_directory.back().reserve(std::max(DirectoryBlock, header.size()));
    }
    m_directory.back() += header;
    m_headerSizes.push_back(quint32(header.size()));
    m_directorySize += quint64(header.size());
}

bool ZipArchiveWriter::finish(const QByteArray &comment)
{
    const quint64 directorySize = m_directorySize;
    // In a set of pieces no record of the directory crosses into the next piece (7-Zip
    // cannot open a set where one does): a piece ends early before a header that would,
    // as Info-ZIP's pieces do, and the end records stay together on the last piece.
    const quint64 endSize = Zip64EndSize + Zip64LocatorSize + EndSize + quint64(std::min<qsizetype>(comment.size(), Max16));
    // Nor can 7-Zip open a set whose directory starts on the first piece and runs on into
    // the next (when it is larger than a piece): a directory that does not fit in the
    // rest of the first piece starts the second.
    if (m_sink.inPieces() && m_sink.currentDisk() == 0 && directorySize + endSize > m_sink.spaceLeft()
        && !m_sink.keepTogether(m_sink.spaceLeft() + 1))
        return false;
    DirectoryPlace place;
    place.entries = quint64(m_headerSizes.size());
    place.directorySize = directorySize;
    quint32 countedDisk = 0;
    quint64 onCountedDisk = 0;
    size_t block = 0;
    qsizetype at = 0;
    m_sink.startSealedTail();
    for (size_t i = 0; i < m_headerSizes.size(); ++i) {
        const quint32 size = m_headerSizes[i];
        if (at == m_directory[block].size()) {
            ++block;
            at = 0;
        }
        if (!m_sink.keepTogether(size))
            return false;
        if (i == 0) {
            place.directoryDisk = countedDisk = m_sink.currentDisk();
            place.directoryOffset = m_sink.position();
        }
        if (m_sink.currentDisk() != countedDisk) {
            countedDisk = m_sink.currentDisk();
            onCountedDisk = 0;
        }
        ++onCountedDisk;
        if (!m_sink.write(m_directory[block].constData() + at, size))
            return false;
        at += size;
    }
    if (!m_sink.keepTogether(endSize))
        return false;
    if (m_headerSizes.empty()) {
        place.directoryDisk = countedDisk = m_sink.currentDisk();
        place.directoryOffset = m_sink.position();
    }
    place.lastDisk = m_sink.currentDisk();
    place.entriesOnLastDisk = countedDisk == place.lastDisk ? onCountedDisk : 0;
    return m_sink.write(endRecords(place, comment, m_sink.position()));
}
