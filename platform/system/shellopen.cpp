#include "platform/system/shellopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace ShellOpen {

namespace {
Opener &installed()
{
    static Opener opener;
    return opener;
}
} // namespace

bool open(const QString &path, const QString &startFolder)
{
    if (installed())
        return installed()(path, startFolder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(Opener opener)
{
    installed() = std::move(opener);
}

} // namespace ShellOpen
