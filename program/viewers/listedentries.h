#pragma once

#include "platform/system/bytearena.h"
#include "platform/zip/ziplinkplaces.h"
#include "platform/zip/ziplistedbatch.h"

#include <QHash>
#include <QString>

#include <limits>
#include <vector>

// What the archive viewer keeps of each listed entry, compactly: names as bytes (UTF-8, or
// a name's own bytes where they are not: shown escaped) in large shared blocks, each
// folder once, numbers as numbers, comments only where there are any. The texts of a row's
// cells are made when they are asked for (a row shown, a column sorted by its text), so
// that a row costs its entry's bytes, not twelve stored texts.
class ListedEntries
{
public:
    // The columns, by their creation index in the viewer's list.
    enum Column {
        NameColumn = 0,
        CommentColumn = 1,
        SizeColumn = 2,
        PackedColumn = 3,
        AttributesColumn = 4,
        CrcColumn = 5,
        ModifiedColumn = 6,
        AccessedColumn = 7,
        CreatedColumn = 8,
        FolderColumn = 9,
        MethodColumn = 10,
        EncryptedColumn = 11,
        ColumnCount = 12
    };
    // Where the archive keeps no time: sorts first, as its empty cell does.
    static constexpr qint64 NoTime = ZipListedBatch::NoTime;

    // What an entry's name shows besides the name: what Restore makes of it. A restore
    // of every entry with their stored paths refuses those of the first five marks.
    enum Mark : quint8 {
        Absolute = 1, // from the root or a drive
        Climbing = 2, // above the folder, or nothing left
        NulInName = 4,
        TooLong = 8, // for the file system
        ThroughLink = 16, // at or below a link an earlier entry makes
        Link = 32,
    };

    void clear();
    // Keeps the entries of a batch the listing reported, folders aside; each takes the
    // next number here (from 0, in the order added). Batches come in the archive's
    // order: an entry is marked for the links of the entries before it.
    void add(const ZipListedBatch &batch);
    qsizetype count() const { return qsizetype(m_entries.size()); }
    // Room for that many entries at once, rather than as they come.
    void reserve(qsizetype entries);
    bool anyEncrypted() const;

    // The entry's name (its folder aside), without the marks its cell shows.
    QString name(quint32 entry) const;
    // The text of a cell, as the list shows it.
    QString text(quint32 entry, int column) const;
    // From now on a 0 in that column of sizes shows as an empty cell (as a typed sort of
    // numbers leaves it), until the next clear.
    void showZerosEmpty(int column) { m_zerosEmpty |= quint16(1u << column); }
    // The number a column of sizes, times or CRCs sorts by (milliseconds since 1970 for a
    // time, NoTime where there is none); 0 for the other columns.
    qint64 number(quint32 entry, int column) const;
    quint64 index(quint32 entry) const { return m_entries[entry].index; }
    // Entries whose texts in the column are all the texts it shows: one entry for each
    // size, time, folder or flag (a backup's entries share them), every entry where texts
    // seldom repeat (names, CRCs).
    std::vector<quint32> entriesOfEachText(int column) const;

private:
    struct Entry
    {
        quint64 index;
        qint64 size;
        qint64 packed;
        qint64 modified;
        qint64 accessed;
        qint64 created;
        const char *name; // in m_names
        quint32 nameBytes;
        quint32 folder; // in m_folders
        quint32 crc;
        qint32 attributes;
        qint16 method;
        bool encrypted;
        quint8 marks; // Mark bits
        quint16 unixMode;
    };
    // The marks of the next entry, whose name (with its folders) is `name`.
    quint8 restoreMarks(QByteArrayView name, bool link);
    QString name(const Entry &entry) const;
    // The name with what Restore makes of the entry, as the list shows it.
    QString markedName(const Entry &entry) const;
    QString folder(const Entry &entry) const;
    static qint64 number(const Entry &entry, int column);

    // The number of the folder, kept once for all the entries in it.
    quint32 folderNumber(QByteArrayView folder);

    std::vector<Entry> m_entries;
    ByteArena m_names;
    std::vector<QByteArrayView> m_folders; // in m_names
    QHash<QByteArrayView, quint32> m_folderNumbers;
    QHash<quint32, QString> m_comments;
    // What a restore of the entries listed so far makes links of, and the room where a
    // name is cleaned for the judgement.
    ZipLinkPlaces m_links;
    QByteArray m_cleaned;
    quint16 m_zerosEmpty = 0; // a bit for each column
};
