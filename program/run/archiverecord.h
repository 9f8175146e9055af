#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a configuration knows it made of its archive: the numbered copies it kept of its
// earlier archives. It deletes and renames only those; a file that merely bears a
// copy's name (the user's own Data2024.zip, another configuration's Data2.zip) is never
// touched. The record is kept in the configuration's file beside its result.
namespace ArchiveRecord {

// The key of the configuration's [Backup] section: the archive's path, "|", and the
// numbers of its copies the configuration made, in order ("/backups/Data.zip|3,4").
inline constexpr char CopiesKey[] = "Copies";

struct Copies
{
    // Whether the configuration holds a record at all (one written before this record
    // existed holds none).
    bool recorded = false;
    QString archive;
    QList<int> numbers;
};

Copies read(const QString &configuration);
// Records the copies of `archive` the configuration made; false when the file cannot take it.
bool write(const QString &configuration, const QString &archive, const QList<int> &numbers);

// Copies made before the configuration kept its record, among `candidates` (copy number
// to path) of the archive at `archive`: an archive is taken for one of them only when
// it is an older generation of the configuration's archive (not changed after it) and
// an archive of the configuration's own files (every entry lies below one of the
// `sourceEntries`, the entry names its sources are stored under). Anything else, or an
// archive that cannot be read, is left for the user's.
QList<int> earlierCopies(const QString &archive, const QMap<int, QString> &candidates, const QStringList &sourceEntries);

} // namespace ArchiveRecord
