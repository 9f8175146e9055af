#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One file or folder found under the sources.
struct ZipSourceFile
{
    QByteArray nativePath; // full path on disk, as the file system's bytes
    QString entryName; // name in the archive; folders end in "/"
    // When the name's bytes are not UTF-8 (names from old systems): the entry name's
    // bytes, stored as they are; entryName is then what they read as.
    QByteArray nativeEntryName;
    QString comment;
    bool directory = false;
    // A symbolic link, stored as a link: its target is the entry's data.
    bool link = false;
    QByteArray linkTarget;
    qint64 size = 0;
    QDateTime modified;
    QDateTime accessed;
    QDateTime created;
    int attributes = 0; // FileAttributes bits
    quint32 mode = 0; // Unix type and permission bits
    int reason = 0; // ZipResult::SkipReason the engine's own filters give, 0 when taken
    // A file as the walk found it: its data are read only while it is still that file.
    quint64 device = 0;
    quint64 inode = 0;

    // The full path on disk, as text (names that do not decode show replacement
    // characters).
    QString sourcePath() const;
    // The name's bytes in the archive: the native ones unless the name was changed.
    QByteArray entryNameBytes() const;
};
Q_DECLARE_TYPEINFO(ZipSourceFile, Q_RELOCATABLE_TYPE);

// The files and folders a walk found, in order, kept small whatever their number: the
// texts of each (path, entry name, link target, …) as bytes in large shared blocks, the
// rest as plain numbers, no object of its own per entry. Each is given out whole as a
// ZipSourceFile while it is worked on.
class ZipFoundFiles
{
public:
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void append(const ZipSourceFile &file);
    ZipSourceFile at(qsizetype index) const;
    // Stores the file in place of the one at `index`.
    void replace(qsizetype index, const ZipSourceFile &file);
    void setReason(qsizetype index, int reason) { m_entries[index].reason = reason; }
    bool isDirectory(qsizetype index) const { return m_entries[index].flags & Directory; }
    // Whether the entry was taken through a folder's listing (not by the bytes of its
    // name, and not as a link).
    bool isListed(qsizetype index) const { return m_entries[index].flags & Listed; }
    void markListed(qsizetype index) { m_entries[index].flags |= Listed; }
    QByteArray nativePath(qsizetype index) const;
    // The entry name as UTF-8, where the list keeps it: valid as long as the list, also
    // after the entry was moved or replaced.
    QByteArrayView name(qsizetype index) const;

    // Puts the entry at `from` in the place `to` (from >= to), as a list does when the
    // entries left out are dropped in order.
    void moveTo(qsizetype from, qsizetype to) { m_entries[to] = m_entries[from]; }
    void truncate(qsizetype size) { m_entries.resize(size); }

private:
    enum Flag : quint8 { Directory = 1, Link = 2, Listed = 4 };
    // Where an entry's texts lie, one after the other in one block.
    enum Text { Path, Name, NativeName, LinkTarget, Comment, TextCount };
    struct Entry
    {
        quint32 block;
        quint32 offset;
        quint32 lengths[TextCount];
        quint32 mode;
        qint32 attributes;
        qint32 reason;
        quint8 flags;
        qint64 size;
        qint64 modified; // milliseconds since the epoch
        qint64 accessed;
        qint64 created;
        quint64 device;
        quint64 inode;
    };

    void store(Entry &entry, const ZipSourceFile &file);
    QByteArrayView text(const Entry &entry, Text which) const;

    QList<Entry> m_entries;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<quint32> m_blockSizes;
    quint32 m_used = 0; // of the last block
};
