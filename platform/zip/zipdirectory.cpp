#include "platform/zip/zipdirectory.h"

#include <QFile>
#include <QtEndian>

using namespace ZipFormat;

namespace {

// The name as text: UTF-8 when flagged, else the classic code page 437 read as Latin-1
// for its ASCII part.
QString decodeName(const QByteArray &name, quint16 flags)
{
    if (flags & FlagUtf8)
        return QString::fromUtf8(name);
    return QString::fromLatin1(name);
}

QDateTime modifiedTime(const EntryRecord &record)
{
    const QByteArray stamp = findExtra(record.extra, TagExtendedTimestamp);
    if (stamp.size() >= 5 && (quint8(stamp[0]) & 1))
        return QDateTime::fromSecsSinceEpoch(qint64(qFromLittleEndian<qint32>(stamp.constData() + 1)));
    return fromDosDateTime(record.dosTime);
}

} // namespace

bool ZipDirectory::read(const QString &path)
{
    m_entries.clear();
    m_index.clear();
    m_comment.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return readRecords(file);
}

bool ZipDirectory::readRecords(QFile &file)
{
    const qint64 fileSize = file.size();
    if (fileSize < EndSize)
        return false;
    const qint64 tailSize = std::min<qint64>(fileSize, EndSize + Max16);
    file.seek(fileSize - tailSize);
    const QByteArray tail = file.read(tailSize);
    qsizetype endPos = -1;
    for (qsizetype i = tail.size() - EndSize; i >= 0; --i) {
        if (qFromLittleEndian<quint32>(tail.constData() + i) == EndSignature) {
            const quint16 commentLength = qFromLittleEndian<quint16>(tail.constData() + i + 20);
            if (i + EndSize + commentLength <= tail.size()) {
                endPos = i;
                break;
            }
        }
    }
    if (endPos < 0)
        return false;
    Reader end(tail.constData() + endPos, tail.size() - endPos);
    end.skip(4);
    const quint16 disk = end.u16();
    end.skip(2);
    quint64 count = end.u16();
    end.skip(2);
    quint64 directorySize = end.u32();
    quint64 directoryOffset = end.u32();
    m_comment = end.bytes(end.u16());
    if (disk != 0)
        return false; // split sets are not updated

    const qint64 endOffset = fileSize - tailSize + endPos;
    if (endOffset >= Zip64LocatorSize) {
        file.seek(endOffset - Zip64LocatorSize);
        const QByteArray locatorBytes = file.read(Zip64LocatorSize);
        Reader locator(locatorBytes);
        if (locator.u32() == Zip64LocatorSignature) {
            locator.skip(4);
            const quint64 zip64EndOffset = locator.u64();
            file.seek(qint64(zip64EndOffset));
            const QByteArray zip64Bytes = file.read(Zip64EndSize);
            Reader zip64(zip64Bytes);
            if (zip64.u32() != Zip64EndSignature)
                return false;
            zip64.skip(8 + 2 + 2 + 4 + 4 + 8);
            count = zip64.u64();
            directorySize = zip64.u64();
            directoryOffset = zip64.u64();
            if (!zip64.ok())
                return false;
        }
    }
    if (directoryOffset + directorySize > quint64(fileSize) || directorySize > 0x7fffffffu)
        return false;
    file.seek(qint64(directoryOffset));
    const QByteArray directory = file.read(qint64(directorySize));
    if (quint64(directory.size()) != directorySize)
        return false;

    Reader r(directory);
    for (quint64 i = 0; i < count; ++i) {
        if (r.u32() != CentralHeaderSignature)
            return false;
        Entry entry;
        EntryRecord &rec = entry.record;
        rec.versionMadeBy = r.u16();
        rec.versionNeeded = r.u16();
        rec.flags = r.u16();
        rec.method = r.u16();
        rec.dosTime = r.u32();
        rec.crc = r.u32();
        rec.compressedSize = r.u32();
        rec.size = r.u32();
        const quint16 nameLength = r.u16();
        const quint16 extraLength = r.u16();
        const quint16 commentLength = r.u16();
        rec.diskStart = r.u16();
        rec.internalAttributes = r.u16();
        rec.externalAttributes = r.u32();
        rec.localHeaderOffset = r.u32();
        rec.name = r.bytes(nameLength);
        const QByteArray extra = r.bytes(extraLength);
        rec.comment = r.bytes(commentLength);
        if (!r.ok())
            return false;

        Reader zip64(findExtra(extra, TagZip64));
        if (rec.size == Max32)
            rec.size = zip64.u64();
        if (rec.compressedSize == Max32)
            rec.compressedSize = zip64.u64();
        if (rec.localHeaderOffset == Max32)
            rec.localHeaderOffset = zip64.u64();
        if (!zip64.ok())
            return false;
        rec.extra = removeExtra(extra, TagZip64);

        // The local record: header, data and, when flagged, the data descriptor.
        file.seek(qint64(rec.localHeaderOffset));
        const QByteArray localBytes = file.read(LocalHeaderSize);
        Reader local(localBytes);
        if (local.u32() != LocalHeaderSignature)
            return false;
        local.skip(2 + 2 + 2 + 4 + 4 + 4 + 4);
        const quint16 localName = local.u16();
        const quint16 localExtraLength = local.u16();
        if (!local.ok())
            return false;
        const QByteArray localExtra = [&] {
            file.seek(qint64(rec.localHeaderOffset) + LocalHeaderSize + localName);
            return file.read(localExtraLength);
        }();
        rec.zip64Sizes = !findExtra(localExtra, TagZip64).isEmpty();
        quint64 length = LocalHeaderSize + localName + localExtraLength + rec.compressedSize;
        if (rec.flags & FlagDataDescriptor) {
            file.seek(qint64(rec.localHeaderOffset + length));
            const QByteArray head = file.read(4);
            const bool signature = head.size() == 4 && qFromLittleEndian<quint32>(head.constData()) == DataDescriptorSignature;
            length += (signature ? 4 : 0) + 4 + (rec.zip64Sizes ? 16 : 8);
        }
        if (rec.localHeaderOffset + length > directoryOffset)
            return false;
        entry.recordLength = length;
        entry.name = decodeName(rec.name, rec.flags);
        entry.modified = modifiedTime(rec);
        m_index.insert(entry.name, int(m_entries.size()));
        m_entries.append(entry);
    }
    return true;
}
