/*
 * Turns a path, relative or absolute, into a cleaned local file URL.
 */
#include "platform/system/shellopen.h"

#include <QDir>
#include <QFileInfo>

namespace ShellOpen {

QUrl urlFor(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace ShellOpen
