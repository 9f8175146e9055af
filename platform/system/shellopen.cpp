#include "platform/system/shellopen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace ShellOpen {

namespace {
Opener &installedOpener()
{
    static Opener opener;
    return opener;
}
} // namespace

QUrl urlFor(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

bool open(const QString &path, const QString &startFolder)
{
    if (installedOpener())
        return installedOpener()(path, startFolder);
    return QDesktopServices::openUrl(urlFor(path));
}

void setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace ShellOpen
