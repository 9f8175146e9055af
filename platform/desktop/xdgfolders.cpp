/*
 * Looks up the user's base folders through QStandardPaths and checks single file names.
 */
#include "platform/desktop/xdgfolders.h"

#include <QStandardPaths>

namespace XdgFolders {

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool isPlainFileName(const QString &name)
{
    // Only the exact names "." and ".." are refused; ".profile" passes.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace XdgFolders
