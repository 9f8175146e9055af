/*
 * Defines ShellOpen::open for the test binaries: an opener held in one static is called if set,
 * otherwise the path goes through urlFor to QDesktopServices, and the answer is passed on.
 */
#include "tests/testmain/testshellopen.h"

#include "platform/system/shellopen.h"

#include <QDesktopServices>

namespace TestShellOpen {

namespace {

Opener &installedTestOpener()
{
    static Opener current;
    return current;
}

} // namespace

void setOpener(Opener opener)
{
    installedTestOpener() = std::move(opener);
}

} // namespace TestShellOpen

bool ShellOpen::open(const QString &path, const QString &startFolder)
{
    if (const auto &installed = TestShellOpen::installedTestOpener())
        return installed(path, startFolder);
    return QDesktopServices::openUrl(urlFor(path));
}
