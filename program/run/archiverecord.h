#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a configuration knows it made of its archive: the archive its last run put in
// place, by its size and hash, and the numbered copies it kept of its earlier archives.
// It deletes and renames only those as its own; a file that merely bears the archive's or
// a copy's name (the user's own Data2024.zip, another configuration's Data.zip or
// Data2.zip) is never taken for one. The record is kept in the configuration's file
// beside its result.
namespace ArchiveRecord {

// The key of the configuration's [Backup] section: the archive's path, "|", and the
// numbers of its copies the configuration made, in order ("/backups/Data.zip|3,4").
inline constexpr char CopiesKey[] = "Copies";
// The key of the archive its last run put in place: its size in bytes, ":", and the
// hexadecimal SHA-256 of its bytes ("20480:9f86d0…").
inline constexpr char WrittenKey[] = "Written";

struct Copies
{
    // Whether the configuration holds a record at all (one written before this record
    // existed holds none).
    bool recorded = false;
    QString archive;
    QList<int> numbers;
    // What the archive its last run put in place is ("size:hash"); empty when not known.
    QString written;
};

Copies read(const QString &configuration);
// Records the copies of `archive` the configuration made, and what its archive is now
// (`written`, see identify(); left as recorded when empty); false when the file cannot
// take it.
bool write(const QString &configuration, const QString &archive, const QList<int> &numbers,
           const QString &written = {});

// The identity of the file at `path` as the record keeps it ("size:hash"); empty when it
// cannot be read.
QString identify(const QString &path);

// Whether the archive found at `archive` is the configuration's own: the one its record
// says its last run put there (same size and hash). A record of an earlier version, which
// noted no identity, owns the archive it names; a configuration without any record owns
// only an archive of its own files (every entry below one of the `sourceEntries`).
bool ownsArchive(const QString &configuration, const QString &archive, const QStringList &sourceEntries);

// Copies made before the configuration kept its record, among `candidates` (copy number
// to path) of the archive at `archive`: an archive is taken for one of them only when
// it is an older generation of the configuration's archive (not changed after it) and
// an archive of the configuration's own files (every entry lies below one of the
// `sourceEntries`, the entry names its sources are stored under). Anything else, or an
// archive that cannot be read, is left for the user's.
QList<int> earlierCopies(const QString &archive, const QMap<int, QString> &candidates, const QStringList &sourceEntries);

} // namespace ArchiveRecord
