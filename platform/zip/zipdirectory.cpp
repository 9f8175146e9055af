#include "platform/zip/zipdirectory.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipcutarchive.h"

#include <QFile>
#include <QtEndian>

using namespace ZipFormat;

QDateTime ZipDirectory::Entry::modified() const
{
    const QByteArray stamp = findExtra(record.extra, TagExtendedTimestamp);
    if (stamp.size() >= 5 && (quint8(stamp[0]) & 1))
        return fromExtendedTime(qFromLittleEndian<quint32>(stamp.constData() + 1), fromDosDateTime(record.dosTime)).toLocalTime();
    return fromDosDateTime(record.dosTime);
}

bool ZipDirectory::read(const QString &path)
{
    QFile file;
    SharedFolderFile::openForReading(file, path); // a file not opened reads as no archive
    return read(file);
}

bool ZipDirectory::read(QIODevice &device, LocalRecords local)
{
    m_entries.clear();
    m_index.clear();
    m_comment.clear();
    m_frontSize = 0;
    m_directoryOffset = 0;
    m_splitSet = false;
    if (!device.isOpen())
        return false;
    EndRecords end;
    if (readEndRecords(device, end) || end.damaged)
        return readRecords(device, local);
    // No end records in the file's tail: those its entries lead to (an archive that more
    // bytes follow than end records are looked for in); never a set's first piece, whose
    // entries go on in the next.
    return !startsSet(device) && readEndRecordsAfter(device, ZipCutArchive::scan(device).end, end)
        && readRecords(device, end, local);
}

bool ZipDirectory::startsSet(QIODevice &file)
{
    const QByteArray mark = file.seek(0) ? file.read(4) : QByteArray();
    return mark.size() == 4 && qFromLittleEndian<quint32>(mark.constData()) == SpanningSignature;
}

bool ZipDirectory::localRecord(QIODevice &file, Entry &entry) const
{
    if (entry.localRead)
        return true;
    EntryRecord &rec = entry.record;
    // The local record: header, data and, when flagged, the data descriptor.
    const QByteArray localBytes = localHeaderBytes(file, rec.localHeaderOffset);
    Reader localReader(localBytes);
    EntryRecord local;
    if (!readLocalHeader(localReader, local))
        return false;
    rec.zip64Sizes = local.zip64Sizes;
    entry.headerLength = quint64(localBytes.size());
    quint64 length = entry.headerLength + rec.compressedSize;
    if (rec.flags & FlagDataDescriptor) {
        file.seek(qint64(rec.localHeaderOffset + length));
        const QByteArray head = file.read(4);
        const bool signature = head.size() == 4 && qFromLittleEndian<quint32>(head.constData()) == DataDescriptorSignature;
        length += (signature ? 4 : 0) + 4 + (rec.zip64Sizes ? 16 : 8);
    }
    if (rec.localHeaderOffset + length > m_directoryOffset)
        return false;
    entry.recordLength = length;
    entry.localRead = true;
    return true;
}

bool ZipDirectory::isPieceOfSet(const QString &path)
{
    QFile file;
    if (!SharedFolderFile::openForReading(file, path))
        return false;
    if (startsSet(file))
        return true;
    ZipDirectory directory;
    return !directory.readRecords(file, LocalRecords::Read) && directory.splitSet();
}

bool ZipDirectory::readRecords(QIODevice &file, LocalRecords local)
{
    EndRecords end;
    if (!readEndRecords(file, end))
        return false;
    // End records that speak of a later disk may stand in the comment of an archive of
    // one file: the set is a set only where the file does not hold the directory itself.
    EndRecords one;
    if (end.disk != 0 && readEndRecords(file, one, true) && readRecords(file, one, local))
        return true;
    m_entries.clear();
    m_index.clear();
    m_splitSet = end.disk != 0;
    if (m_splitSet)
        return false;
    return readRecords(file, end, local);
}

bool ZipDirectory::readRecords(QIODevice &file, const EndRecords &end, LocalRecords local)
{
    const qint64 fileSize = file.size();
    m_comment = end.comment;
    const quint64 count = end.entries;
    const quint64 directoryOffset = end.directoryOffset;
    const quint64 directorySize = end.directorySize;
    if (directoryOffset + directorySize > quint64(fileSize) || directorySize > 0x7fffffffu)
        return false;
    file.seek(qint64(directoryOffset));
    const QByteArray directory = file.read(qint64(directorySize));
    if (quint64(directory.size()) != directorySize)
        return false;

    m_frontSize = directoryOffset;
    m_directoryOffset = directoryOffset;
    // As many as the directory's size can hold, whatever the end records count.
    const quint64 room = std::min<quint64>(count, directorySize / CentralHeaderSize);
    m_entries.reserve(qsizetype(room));
    m_index.reserve(qsizetype(room));
    Reader r(directory);
    for (quint64 i = 0; i < count; ++i) {
        Entry entry;
        EntryRecord &rec = entry.record;
        if (!readCentralHeader(r, rec))
            return false;
        rec.localHeaderOffset += end.shift;
        m_frontSize = std::min(m_frontSize, rec.localHeaderOffset);
        if (local == LocalRecords::Read && !localRecord(file, entry))
            return false;
        entry.name = decodeName(rec.name, rec.flags);
        m_index.insert(entry.name, int(m_entries.size()));
        m_entries.append(std::move(entry));
    }
    return r.atEnd(); // end records that count fewer entries than the directory holds are damaged
}
