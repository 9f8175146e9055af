// The desktop's opener of files. This file stands alone (compiled on its own, see
// pendrel_stand_alone): a test binary links an opener of its own in its place, so that
// no test launches a program.
#include "platform/system/shellopen.h"

#include <QDesktopServices>

namespace ShellOpen {

bool open(const QString &path, const QString &)
{
    return QDesktopServices::openUrl(urlFor(path));
}

} // namespace ShellOpen
