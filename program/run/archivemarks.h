#pragma once

#include "platform/system/bytearena.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>

// The files a run takes into its archive, so that "Reset archived" clears the archive
// mark of exactly those once the run has succeeded: a file left out, skipped or reported
// with a warning keeps its mark, and so does one changed after it was read. A run may
// take millions of files: each costs its path's bytes and a time, nothing more.
class ArchiveMarks
{
public:
    // Forgets every file (a new run).
    void clear();
    // A file the run keeps, with the modification time the engine saw.
    void note(const QString &sourcePath, const QDateTime &modified);
    // A file the engine skipped or warned about.
    void drop(const QString &sourcePath);
    // Clears the mark of every noted file whose modification time is still the noted
    // one, then forgets them all. The number of marks cleared.
    int commit();

private:
    // Each noted path as UTF-8, kept in m_paths, with its time in milliseconds.
    QHash<QByteArrayView, qint64> m_Files;
    ByteArena m_paths;
};
