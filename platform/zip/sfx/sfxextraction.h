#pragma once

#include "platform/zip/zipdirectory.h"

#include <QFile>
#include <QString>

// Extracts the entries of an archive into one folder and never writes outside it:
// names that are absolute or climb with "..", and paths through symbolic links, are
// refused.
class SfxExtraction
{
public:
    SfxExtraction(const QString &archive, const QString &targetFolder);
    ~SfxExtraction();

    // False when the archive or the folder cannot be opened (error() says why).
    bool open();
    // Extracts one entry; false and error() on failure.
    bool extract(const ZipDirectory::Entry &entry);
    QString error() const { return m_error; }

private:
    bool fail(const QString &why);
    int openParent(const QStringList &parts);
    bool writeFile(int parent, const QByteArray &name, const ZipDirectory::Entry &entry);
    bool writeData(int fd, const ZipDirectory::Entry &entry);

    QFile m_archive;
    QString m_target;
    int m_targetFd = -1;
    QString m_error;
};
