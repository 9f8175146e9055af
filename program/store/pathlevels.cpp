#include "program/store/pathlevels.h"

#include "platform/system/nativename.h"


QStringList PathLevels(const QString &path)
{
    QStringList levels;
    for (qsizetype i = 1; i <= path.size(); ++i) {
        const bool endOfName = i == path.size() || path.at(i) == u'/';
        if (endOfName && path.at(i - 1) != u'/')
            levels << path.left(i);
    }
    return levels;
}

QString PathFrom(const QString &folder, const QString &path)
{
    return path.startsWith(u'/') ? path : folder + u'/' + path;
}

QString FromCurrentFolder(const QString &path)
{
    return PathFrom(NativeName::currentFolder(), path);
}
