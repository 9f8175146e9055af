#include "program/viewers/listedentries.h"

#include "platform/system/fileattributes.h"
#include "platform/system/nativename.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipresult.h"
#include "platform/ole/variantconvert.h"
#include "program/viewers/modzipmanager.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include <sys/mman.h>
#include <sys/stat.h>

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

// The type and permission bits as `ls -l` writes them: the type ("-" for a file, and
// for an entry that keeps only permissions), then read, write and run for the owner, the
// group and others, with set-user-ID, set-group-ID and the sticky bit in the run places
// ("s", "s" and "t" where the run bit is set too, else "S", "S" and "T").
QString unixModeText(quint16 mode)
{
    char text[10];
    switch (mode & S_IFMT) {
    case 0:
    case S_IFREG: text[0] = '-'; break;
    case S_IFDIR: text[0] = 'd'; break;
    case S_IFLNK: text[0] = 'l'; break;
    case S_IFIFO: text[0] = 'p'; break;
    case S_IFCHR: text[0] = 'c'; break;
    case S_IFBLK: text[0] = 'b'; break;
    case S_IFSOCK: text[0] = 's'; break;
    default: text[0] = '?'; break;
    }
    static constexpr struct
    {
        int shift;
        mode_t special;
        char set, unset;
    } classes[] = {{6, S_ISUID, 's', 'S'}, {3, S_ISGID, 's', 'S'}, {0, S_ISVTX, 't', 'T'}};
    char *out = text + 1;
    for (const auto &c : classes) {
        const unsigned bits = (mode >> c.shift) & 7u;
        *out++ = bits & 4 ? 'r' : '-';
        *out++ = bits & 2 ? 'w' : '-';
        if (mode & c.special)
            *out++ = bits & 1 ? c.set : c.unset;
        else
            *out++ = bits & 1 ? 'x' : '-';
    }
    return QString::fromLatin1(text, sizeof text);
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
    m_zerosEmpty = 0;
}

quint8 ListedEntries::restoreMarks(QByteArrayView name, bool link)
{
    // Judged as a restore of every entry with their stored paths judges it, below the
    // shortest folder ("/"): a name too long there is too long anywhere.
    const ZipExtractPath::Place place = ZipExtractPath::place(name, true, 1, m_cleaned);
    quint8 marks = link ? Link : 0;
    switch (place.refusal) {
    case 0:
        if (m_links.reach(place.path))
            return marks | ThroughLink;
        if (link)
            m_links.add(place.path);
        return marks;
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
        if ((listed.attributes & FileAttributes::Directory) || name.endsWith('/'))
            continue;
        // The folder is what comes before the last "/" as stored ("/" for a name stored
        // from the root), the name what follows it.
        const qsizetype cut = name.lastIndexOf('/');
        const quint32 folder = folderNumber(name.first(cut == 0 ? 1 : std::max<qsizetype>(cut, 0)));
        const QByteArrayView leaf = m_names.keep(name.sliced(cut + 1));
        const quint32 entry = quint32(m_entries.size());
        m_entries.push_back({listed.index, listed.size, listed.compressedSize, listed.modified, listed.accessed,
                             listed.created, leaf.data(), quint32(leaf.size()), folder, listed.crc, listed.attributes,
                             listed.method, listed.encrypted, restoreMarks(name, listed.link), listed.unixMode});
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
    if (entry.marks & ThroughLink)
        shown += QStringLiteral("  (through a symbolic link)");
    if (entry.marks & Link)
        shown += QStringLiteral("  (symbolic link)");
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
        return entry.unixMode ? modZipManager::Attributes(entry.attributes) + u' ' + unixModeText(entry.unixMode)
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
