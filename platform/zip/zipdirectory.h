#pragma once

#include "platform/zip/zipformat.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVector>

// The central directory of an existing archive, read so that an update can keep its
// entries (copied without recompression) and compare them with the files on disk.
class ZipDirectory
{
public:
    struct Entry
    {
        ZipFormat::EntryRecord record;
        QString name;
        // Its time of change (its extended time stamp's, else its MS-DOS time), made when asked
        // for: a local time costs a look at the time zone.
        QDateTime modified() const;
        // Known once its local header is read (see LocalRecords); its zip64Sizes too.
        quint64 headerLength = 0; // the local header
        quint64 recordLength = 0; // local header, data and data descriptor
        bool localRead = false;
    };

    // Whether read() reads every entry's local header (and data descriptor) to know where
    // its local record ends, which finds a damaged one before any is copied; or leaves them
    // until an entry is copied (localRecord()), for an archive known to be as it was
    // written, whose every local header would otherwise be read for nothing.
    enum class LocalRecords { Read, Later };

    // False when the file cannot be read or is not a zip archive we can update.
    bool read(const QString &path);
    // The same for an archive open on `device` (a split set joined as one archive).
    bool read(QIODevice &device, LocalRecords local = LocalRecords::Read);
    // Fills in the lengths of the entry's local record, where read() left them: false when
    // its local header cannot be read or the record runs into the directory.
    bool localRecord(QIODevice &file, Entry &entry) const;
    // The last read found a piece of a split or spanned set, which is no archive of one file.
    bool splitSet() const { return m_splitSet; }
    // Whether the file at `path` is one piece of a split or spanned set of several, which
    // an update cannot read as one file: the first part of a spanned set (it opens with the
    // spanning mark) or a piece whose end records count pieces before it.
    static bool isPieceOfSet(const QString &path);

    const QVector<Entry> &entries() const { return m_entries; }
    const QByteArray &comment() const { return m_comment; }
    // The bytes in front of the first entry (a self-extractor); entries' offsets
    // count them.
    quint64 frontSize() const { return m_frontSize; }
    // The index of the entry with that name, or -1.
    int indexOf(const QString &name) const { return m_index.value(name, -1); }

private:
    // Whether the file opens with the mark of a split or spanned set's first piece.
    static bool startsSet(QIODevice &file);
    bool readRecords(QIODevice &file, LocalRecords local);
    // The entries of the directory these end records describe, in this file.
    bool readRecords(QIODevice &file, const ZipFormat::EndRecords &end, LocalRecords local);
    QVector<Entry> m_entries;
    QHash<QString, int> m_index;
    QByteArray m_comment;
    quint64 m_frontSize = 0;
    quint64 m_directoryOffset = 0; // where local records must end
    bool m_splitSet = false;
};
// Entries move with their memory: a directory of millions is read without copying them.
Q_DECLARE_TYPEINFO(ZipDirectory::Entry, Q_RELOCATABLE_TYPE);
