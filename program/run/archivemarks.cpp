#include "program/run/archivemarks.h"

#include "platform/system/fileattributes.h"

#include <QFileInfo>

void ArchiveMarks::clear()
{
    m_Files.clear();
}

void ArchiveMarks::note(const QString &sourcePath, const QDateTime &modified)
{
    m_Files.insert(sourcePath, modified);
}

void ArchiveMarks::drop(const QString &sourcePath)
{
    m_Files.remove(sourcePath);
}

int ArchiveMarks::commit()
{
    int cleared = 0;
    for (auto it = m_Files.cbegin(); it != m_Files.cend(); ++it) {
        const QFileInfo file(it.key());
        if (file.exists() && file.lastModified() == it.value() && FileAttributes::setArchive(it.key(), false))
            ++cleared;
    }
    m_Files.clear();
    return cleared;
}
