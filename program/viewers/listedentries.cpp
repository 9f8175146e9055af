#include "program/viewers/listedentries.h"

#include "platform/system/fileattributes.h"
#include "platform/system/regionalformat.h"
#include "platform/ole/variantconvert.h"
#include "program/viewers/modzipmanager.h"

#include <algorithm>
#include <cstring>

void ListedEntries::clear()
{
    m_entries = {};
    m_names.clear();
    m_comments = {};
    m_zerosEmpty = 0;
}

void ListedEntries::add(const ZipListedBatch &batch)
{
    for (const ZipListedBatch::Entry &listed : batch.entries()) {
        const QByteArrayView name = batch.name(listed);
        if ((listed.attributes & FileAttributes::Directory) || name.endsWith('/'))
            continue;
        // The folder is what comes before the last "/", the name what follows it.
        const qsizetype cut = name.lastIndexOf('/');
        const QByteArrayView folder = name.first(std::max<qsizetype>(cut, 0));
        const QByteArrayView leaf = name.sliced(cut + 1);
        char *const kept = m_names.take(folder.size() + leaf.size());
        std::memcpy(kept, folder.data(), size_t(folder.size()));
        std::memcpy(kept + folder.size(), leaf.data(), size_t(leaf.size()));
        const quint32 entry = quint32(m_entries.size());
        m_entries.push_back({listed.index, listed.size, listed.compressedSize, listed.modified, listed.accessed,
                             listed.created, kept, quint32(folder.size()), quint32(leaf.size()), listed.crc,
                             listed.attributes, listed.method, listed.encrypted});
        if (const QByteArrayView comment = batch.comment(listed); !comment.isEmpty())
            m_comments.insert(entry, QString::fromUtf8(comment));
    }
}

bool ListedEntries::anyEncrypted() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.encrypted; });
}

QString ListedEntries::folder(const Entry &entry) const
{
    return QString::fromUtf8(entry.folderAndName, entry.folderBytes);
}

QString ListedEntries::name(const Entry &entry) const
{
    return QString::fromUtf8(entry.folderAndName + entry.folderBytes, entry.nameBytes);
}

QString ListedEntries::text(quint32 number, int column) const
{
    const Entry &entry = m_entries[number];
    const auto count = [this, column](qint64 value) {
        return value == 0 && (m_zerosEmpty & (1u << column)) ? QString() : QString::number(value);
    };
    const auto date = [](qint64 time) {
        return time == NoTime ? QString() : RegionalFormat::generalDate(QDateTime::fromMSecsSinceEpoch(time, Qt::UTC));
    };
    switch (column) {
    case NameColumn: return name(entry);
    case CommentColumn: return m_comments.value(number);
    case SizeColumn: return count(entry.size);
    case PackedColumn: return count(entry.packed);
    case AttributesColumn: return modZipManager::Attributes(entry.attributes);
    case CrcColumn: return QStringLiteral("%1").arg(entry.crc, 8, 16, QLatin1Char('0')).toUpper();
    case ModifiedColumn: return date(entry.modified);
    case AccessedColumn: return date(entry.accessed);
    case CreatedColumn: return date(entry.created);
    case FolderColumn: return folder(entry);
    case MethodColumn: return QString::number(entry.method);
    case EncryptedColumn: return VariantConvert::boolText(entry.encrypted);
    default: return QString();
    }
}

qint64 ListedEntries::number(quint32 number, int column) const
{
    const Entry &entry = m_entries[number];
    switch (column) {
    case SizeColumn: return entry.size;
    case PackedColumn: return entry.packed;
    case ModifiedColumn: return entry.modified;
    case AccessedColumn: return entry.accessed;
    case CreatedColumn: return entry.created;
    default: return 0;
    }
}
