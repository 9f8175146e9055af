#include "platform/system/shellopen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace ShellOpen {

namespace {
Opener &installed()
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
    if (installed())
        return installed()(path, startFolder);
    return QDesktopServices::openUrl(urlFor(path));
}

void setOpener(Opener opener)
{
    installed() = std::move(opener);
}

} // namespace ShellOpen
