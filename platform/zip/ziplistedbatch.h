#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <limits>
#include <vector>

struct ZipEntryInfo;

// Entries of a listing handed over together, compactly: their names and comments as
// UTF-8 in one block (a name that is not UTF-8 as its own bytes, which
// NativeName::decode reads back), the rest as numbers, no object of its own per entry.
class ZipListedBatch
{
public:
    // Where the archive keeps no time.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();
    // The size and compressed size of an entry cut short before they are told.
    static constexpr qint64 UnknownSize = -1;

    struct Entry
    {
        quint64 index; // the entry's place in the archive's directory
        qint64 size; // or UnknownSize
        qint64 compressedSize; // or UnknownSize
        // Milliseconds since 1970 (UTC), or NoTime.
        qint64 modified;
        qint64 accessed;
        qint64 created;
        quint32 textAt; // in the batch's block: the name, then the comment
        quint32 nameBytes;
        quint32 commentBytes;
        quint32 crc;
        qint32 attributes; // FileAttributes bits
        qint32 disk;
        qint16 method;
        bool encrypted;
        bool excluded; // the entry patterns leave it out
        bool link; // a symbolic link
        quint16 unixMode; // type and permission bits; 0 when not made on Unix
    };

    void reserve(qsizetype entries) { m_entries.reserve(size_t(entries)); }
    void add(quint64 index, const ZipEntryInfo &entry, bool excluded);
    const std::vector<Entry> &entries() const { return m_entries; }
    // The entry's full name (folders end in "/"), and its comment.
    QByteArrayView name(const Entry &entry) const;
    QByteArrayView comment(const Entry &entry) const;

private:
    std::vector<Entry> m_entries;
    QByteArray m_texts;
};
