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
        QDateTime modified;
        quint64 headerLength = 0; // the local header
        quint64 recordLength = 0; // local header, data and data descriptor
    };

    // False when the file cannot be read or is not a zip archive we can update.
    bool read(const QString &path);
    // The same for an archive open on `device` (a split set joined as one archive).
    bool read(QIODevice &device);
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
    bool readRecords(QIODevice &file);
    // The entries of the directory these end records describe, in this file.
    bool readRecords(QIODevice &file, const ZipFormat::EndRecords &end);
    QVector<Entry> m_entries;
    QHash<QString, int> m_index;
    QByteArray m_comment;
    quint64 m_frontSize = 0;
    bool m_splitSet = false;
};
