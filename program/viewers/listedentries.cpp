#include "program/viewers/listedentries.h"

#include "platform/system/regionalformat.h"
#include "platform/ole/variantconvert.h"
#include "program/viewers/modzipmanager.h"

#include <algorithm>

void ListedEntries::clear()
{
    m_entries = {};
    m_names = {};
    m_comments = {};
    m_zerosEmpty = 0;
}

quint32 ListedEntries::add(quint64 index, const QString &name, const QString &comment, qint64 size, qint64 packed,
                           int attributes, quint32 crc, const QDateTime &modified, const QDateTime &accessed,
                           const QDateTime &created, int method, bool encrypted)
{
    const auto instant = [](const QDateTime &time) { return time.isValid() ? time.toMSecsSinceEpoch() : NoTime; };
    // The folder is what comes before the last "/", the name what follows it.
    const int cut = modZipManager::InStrRev(name, QStringLiteral("/"));
    const QByteArray folderBytes = cut > 0 ? name.left(cut - 1).toUtf8() : QByteArray();
    const QByteArray nameBytes = cut > 0 ? name.mid(cut).toUtf8() : name.toUtf8();
    const quint32 entry = quint32(m_entries.size());
    m_entries.push_back({index, size, packed, instant(modified), instant(accessed), instant(created),
                         quint64(m_names.size()), quint32(folderBytes.size()), quint32(nameBytes.size()), crc,
                         qint32(attributes), qint16(method), encrypted});
    m_names += folderBytes;
    m_names += nameBytes;
    if (!comment.isEmpty())
        m_comments.insert(entry, comment);
    return entry;
}

bool ListedEntries::anyEncrypted() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.encrypted; });
}

QString ListedEntries::folder(const Entry &entry) const
{
    return QString::fromUtf8(m_names.constData() + entry.nameAt, entry.folderBytes);
}

QString ListedEntries::name(const Entry &entry) const
{
    return QString::fromUtf8(m_names.constData() + entry.nameAt + entry.folderBytes, entry.nameBytes);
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
