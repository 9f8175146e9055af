#include "program/viewers/listedentries.h"

#include "platform/system/fileattributes.h"
#include "platform/system/nativename.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipresult.h"
#include "platform/ole/variantconvert.h"
#include "platform/profile/modetext.h"
#include "program/viewers/modzipmanager.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include <sys/mman.h>

namespace {

// The first of the entries for each key they have.
template<typename Entries, typename KeyOf>
std::vector<quint32> firstOfEachKey(const Entries &entries, KeyOf keyOf)
{
    using Key = decltype(keyOf(entries.front()));
    QSet<Key> seen;
    std::vector<quint32> chosen;
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        const Key key = keyOf(entries[entry]);
        // Neighbours mostly share theirs: no look-up for those.
        if (entry > 0 && key == keyOf(entries[entry - 1]))
            continue;
        if (!seen.contains(key)) {
            seen.insert(key);
            chosen.push_back(quint32(entry));
        }
    }
    return chosen;
}

// The second a time (milliseconds since 1970, or none) shows.
qint64 shownSecond(qint64 time)
{
    return time == ListedEntries::NoTime ? time : time / 1000 - (time % 1000 < 0);
}

// A CRC as the list shows it: hexadecimal figures in capitals without leading zeros ("0"
// for 0). Made by hand: a list of a million entries makes a million of them to fit its column.
QString crcText(quint32 crc)
{
    qsizetype figures = 1;
    while (figures < 8 && crc >> (4 * figures) != 0)
        ++figures;
    QString text(figures, Qt::Uninitialized);
    for (qsizetype figure = 0; figure < figures; ++figure)
        text[figure] = QLatin1Char("0123456789ABCDEF"[(crc >> (4 * (figures - 1 - figure))) & 0xf]);
    return text;
}

// Asks the system for large pages (transparent huge pages of 2 MiB, on x86-64 and ARM64
// with pages of 4 KiB) for the whole large pages inside the room: a million entries
// take 80 MB, whose fresh pages, touched one by one as the entries come, cost a fault
// each, longer than keeping the entries takes otherwise.
void askForLargePages(const void *room, size_t size)
{
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(room) + LargePage - 1) & ~(LargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(room) + size) & ~(LargePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

void ListedEntries::reserve(qsizetype entries)
{
    if (size_t(entries) <= m_entries.capacity())
        return;
    m_entries.reserve(size_t(entries));
    askForLargePages(m_entries.data(), m_entries.capacity() * sizeof(Entry));
}

void ListedEntries::clear()
{
    m_entries = {};
    m_names.clear();
    m_folders = {};
    m_folderNumbers = {};
    m_comments = {};
    m_links.clear();
    m_linkEntries = {};
    m_folderPlaces = {};
    m_zerosEmpty = 0;
}

quint8 ListedEntries::restoreMarks(quint32 entry, QByteArrayView name, bool link, bool folder)
{
    // Judged as a restore of every entry with their stored paths judges it, below the
    // shortest folder ("/"): a name too long there is too long anywhere.
    const ZipExtractPath::Place place = ZipExtractPath::place(name, true, 1, m_cleaned);
    quint8 marks = link ? Link : 0;
    switch (place.refusal) {
    case 0:
        // The archive's entries are judged together: a link that a later entry reaches
        // gives way to it, as to a folder where it is below the link.
        if (const QByteArrayView reached = m_links.linkOnTheWay(place.path); !reached.isEmpty()) {
            quint8 &taken = m_entries[m_linkEntries.value(reached.toByteArray())].marks;
            const bool below = folder || reached.size() < place.path.size() || (taken & FolderInTheWay);
            taken = below ? quint8((taken & ~Repeated) | FolderInTheWay) : quint8(taken | Repeated);
        }
        if (link) {
            m_links.add(place.path);
            m_linkEntries.insert(place.path.toByteArray(), entry);
        }
        // The folders it lies in (a folder entry: and itself); a link where one is
        // already gives way at once.
        for (QByteArrayView way = folder ? place.path : place.path.first(std::max<qsizetype>(place.path.lastIndexOf('/'), 0));
             !way.isEmpty() && !m_folderPlaces.contains(way); way = way.first(std::max<qsizetype>(way.lastIndexOf('/'), 0)))
            m_folderPlaces.insert(m_names.keep(way));
        return link && m_folderPlaces.contains(place.path) ? quint8(marks | FolderInTheWay) : marks;
    case ZipResult::WarnUnsafeName: return marks | (place.fromRoot ? Absolute : Climbing);
    case ZipResult::WarnNameWithNul: return marks | NulInName;
    case ZipResult::WarnNameTooLong: return marks | TooLong;
    default: return marks;
    }
}

quint32 ListedEntries::folderNumber(QByteArrayView folder)
{
    // An archive's entries mostly come folder by folder.
    if (!m_folders.empty() && m_folders.back() == folder)
        return quint32(m_folders.size() - 1);
    if (const auto known = m_folderNumbers.constFind(folder); known != m_folderNumbers.cend())
        return *known;
    const quint32 number = quint32(m_folders.size());
    m_folders.push_back(m_names.keep(folder));
    m_folderNumbers.insert(m_folders.back(), number);
    return number;
}

void ListedEntries::add(const ZipListedBatch &batch)
{
    for (const ZipListedBatch::Entry &listed : batch.entries()) {
        const QByteArrayView name = batch.name(listed);
        const quint32 entry = quint32(m_entries.size());
        if ((listed.attributes & FileAttributes::Directory) || name.endsWith('/')) {
            restoreMarks(entry, name, false, true);
            continue;
        }
        // The folder is what comes before the last "/" as stored ("/" for a name stored
        // from the root), the name what follows it.
        const qsizetype cut = name.lastIndexOf('/');
        const quint32 folder = folderNumber(name.first(cut == 0 ? 1 : std::max<qsizetype>(cut, 0)));
        const QByteArrayView leaf = m_names.keep(name.sliced(cut + 1));
        const quint8 marks = restoreMarks(entry, name, listed.link);
        m_entries.push_back({listed.index, listed.size, listed.compressedSize, listed.modified, listed.accessed,
                             listed.created, leaf.data(), quint32(leaf.size()), folder, listed.crc, listed.attributes,
                             listed.method, listed.encrypted, marks, listed.unixMode});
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
    return NativeName::decode(m_folders[entry.folder]);
}

QString ListedEntries::name(const Entry &entry) const
{
    return NativeName::decode(QByteArrayView(entry.name, entry.nameBytes));
}

QString ListedEntries::name(quint32 entry) const
{
    return name(m_entries[entry]);
}

QString ListedEntries::markedName(const Entry &entry) const
{
    QString shown = name(entry);
    if (entry.marks & Absolute)
        shown += QStringLiteral("  (absolute path)");
    if (entry.marks & Climbing)
        shown += QStringLiteral("  (climbs out of the folder)");
    if (entry.marks & NulInName)
        shown += QStringLiteral("  (holds a NUL character)");
    if (entry.marks & TooLong)
        shown += QStringLiteral("  (too long for the file system)");
    if (entry.marks & Link)
        shown += QStringLiteral("  (symbolic link)");
    if (entry.marks & Repeated)
        shown += QStringLiteral("  (left out: a later entry has its name)");
    if (entry.marks & FolderInTheWay)
        shown += QStringLiteral("  (left out: a folder of its name)");
    return shown;
}

QString ListedEntries::text(quint32 number, int column) const
{
    const Entry &entry = m_entries[number];
    const auto count = [this, column](qint64 value) {
        if (value == ZipListedBatch::UnknownSize)
            return QStringLiteral("unknown: cut short");
        return value == 0 && (m_zerosEmpty & (1u << column)) ? QString() : QString::number(value);
    };
    const auto date = [](qint64 time) {
        return time == NoTime ? QString() : RegionalFormat::generalDate(QDateTime::fromMSecsSinceEpoch(time, Qt::UTC));
    };
    switch (column) {
    case NameColumn: return markedName(entry);
    case CommentColumn: return m_comments.value(number);
    case SizeColumn: return count(entry.size);
    case PackedColumn: return count(entry.packed);
    case AttributesColumn:
        // The entry's type and mode where it keeps them.
        return entry.unixMode ? modZipManager::Attributes(entry.attributes) + u' ' + ModeText::of(entry.unixMode)
                              : modZipManager::Attributes(entry.attributes);
    case CrcColumn: return entry.size == ZipListedBatch::UnknownSize ? QString() : crcText(entry.crc);
    case ModifiedColumn: return date(entry.modified);
    case AccessedColumn: return date(entry.accessed);
    case CreatedColumn: return date(entry.created);
    case FolderColumn: return folder(entry);
    case MethodColumn: return QString::number(entry.method);
    case EncryptedColumn: return VariantConvert::boolText(entry.encrypted);
    default: return QString();
    }
}

qint64 ListedEntries::number(quint32 entry, int column) const
{
    return number(m_entries[entry], column);
}

qint64 ListedEntries::number(const Entry &entry, int column)
{
    switch (column) {
    case SizeColumn: return entry.size;
    case PackedColumn: return entry.packed;
    case ModifiedColumn: return entry.modified;
    case AccessedColumn: return entry.accessed;
    case CreatedColumn: return entry.created;
    case CrcColumn: return entry.crc;
    default: return 0;
    }
}

std::vector<quint32> ListedEntries::entriesOfEachText(int column) const
{
    switch (column) {
    case NameColumn:
    case CrcColumn: {
        std::vector<quint32> all(m_entries.size());
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    case CommentColumn: {
        std::vector<quint32> commented(m_comments.keyBegin(), m_comments.keyEnd());
        std::sort(commented.begin(), commented.end());
        // And the empty cell of an entry without one.
        for (quint32 entry = 0; entry < m_entries.size(); ++entry) {
            if (!m_comments.contains(entry)) {
                commented.insert(std::upper_bound(commented.begin(), commented.end(), entry), entry);
                break;
            }
        }
        return commented;
    }
    case FolderColumn:
        return firstOfEachKey(m_entries, [](const Entry &entry) { return entry.folder; });
    case AttributesColumn:
        return firstOfEachKey(m_entries, [](const Entry &entry) {
            return quint64(entry.unixMode) << 32 | quint32(entry.attributes);
        });
    case MethodColumn: return firstOfEachKey(m_entries, [](const Entry &entry) { return entry.method; });
    case EncryptedColumn: return firstOfEachKey(m_entries, [](const Entry &entry) { return entry.encrypted; });
    case ModifiedColumn:
    case AccessedColumn:
    case CreatedColumn:
        // A time shows to its second: times kept finer share the texts of their seconds.
        return firstOfEachKey(m_entries, [column](const Entry &entry) { return shownSecond(number(entry, column)); });
    default: break;
    }
    return firstOfEachKey(m_entries, [column](const Entry &entry) { return number(entry, column); });
}
