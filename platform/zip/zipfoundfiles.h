#pragma once

#include "platform/system/bytearena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>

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
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    void append(const ZipSourceFile &file);
    ZipSourceFile at(qsizetype index) const;
    // Stores the file in place of the one at `index`.
    void replace(qsizetype index, const ZipSourceFile &file);
    void setReason(qsizetype index, int reason) { m_entries[size_t(index)].reason = reason; }
    bool isDirectory(qsizetype index) const { return m_entries[size_t(index)].flags & Directory; }
    // Whether the entry was taken through a folder's listing (not by the bytes of its
    // name, and not as a link).
    bool isListed(qsizetype index) const { return m_entries[size_t(index)].flags & Listed; }
    void markListed(qsizetype index) { m_entries[size_t(index)].flags |= Listed; }
    QByteArray nativePath(qsizetype index) const;
    // The entry name as UTF-8, where the list keeps it: valid as long as the list, also
    // after the entry was moved or replaced.
    QByteArrayView name(qsizetype index) const;

    // Puts the entry at `from` in the place `to` (from >= to), as a list does when the
    // entries left out are dropped in order.
    void moveTo(qsizetype from, qsizetype to) { m_entries[size_t(to)] = m_entries[size_t(from)]; }
    void truncate(qsizetype size) { m_entries.resize(size_t(size)); }

    // How the list keeps an entry (declared here only so that it may move as memory).
    // NameInPath: the entry name's bytes are the end of its path's, kept there once.
    enum Flag : quint8 { Directory = 1, Link = 2, Listed = 4, NameInPath = 8 };
    // Where an entry's texts lie, one after the other in one block (the name not, where
    // the path ends with it).
    enum Text { Path, Name, NativeName, LinkTarget, Comment, TextCount };
    struct Entry
    {
        const char *texts; // in m_texts
        quint32 lengths[TextCount];
        quint32 mode;
        qint32 attributes;
        qint32 reason;
        quint8 flags;
        qint64 size;
        // Kept as given: made again from a number, a local time costs a look at the
        // time zone each.
        QDateTime modified;
        QDateTime accessed;
        QDateTime created;
        quint64 device;
        quint64 inode;
    };

    // An entry as the list keeps it, and one of its texts: a look without making a
    // ZipSourceFile (for threads that must not wait on each other).
    const Entry &entry(qsizetype index) const { return m_entries[size_t(index)]; }
    QByteArrayView text(const Entry &entry, Text which) const;
    // The entry's path without a copy, ended by a zero byte so that it can be opened:
    // valid as long as the list.
    static QByteArray openablePath(const Entry &entry);

private:
    void store(Entry &entry, const ZipSourceFile &file);

    // In blocks that stay where they are: a list of millions grows without copying (nor
    // holding the old and the new at once).
    std::deque<Entry> m_entries;
    ByteArena m_texts;
};
