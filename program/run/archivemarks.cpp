/*
 * A table whose keys point into an arena gathers paths through note() and drop() until commit()
 * works through them and empties both.
 */
#include "program/run/archivemarks.h"

#include "platform/system/fileattributes.h"

#include <QFileInfo>

void ArchiveMarks::clear()
{
    // The keys view bytes in m_paths, so they go first.
    m_Files.clear();
    m_paths.clear();
}

void ArchiveMarks::note(const QString &sourcePath, const QDateTime &modified)
{
    const QByteArray path = sourcePath.toUtf8();
    const qint64 time = modified.toMSecsSinceEpoch();
    const auto noted = m_Files.find(path);
    // A path noted again takes the new time and adds no bytes to m_paths.
    if (noted != m_Files.end())
        *noted = time;
    else
        m_Files.insert(m_paths.keep(path), time);
}

void ArchiveMarks::drop(const QString &sourcePath)
{
    m_Files.remove(sourcePath.toUtf8());
}

int ArchiveMarks::commit()
{
    int cleared = 0;
    for (auto it = m_Files.cbegin(); it != m_Files.cend(); ++it) {
        const QString path = QString::fromUtf8(it.key());
        const QFileInfo file(path);
        // A file gone by now is passed over, uncounted.
        if (file.exists() && file.lastModified().toMSecsSinceEpoch() == it.value() && FileAttributes::setArchive(path, false))
            ++cleared;
    }
    clear();
    return cleared;
}
