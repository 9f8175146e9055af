#include "program/store/clsstringfunctions.h"

#include "platform/system/nativename.h"
#include "program/store/cstringbuilder.h"
#include "program/store/pathlevels.h"

#include <QDir>

QString clsStringFunctions::StripQuotes(const QString &iString) const
{
    CStringBuilder collected;
    for (const QChar character : iString) {
        if (character != u'"')
            collected.Append(character);
    }
    return collected.ToString();
}

QString clsStringFunctions::LongFilename(const QString &sShortName) const
{
    if (sShortName.isEmpty())
        return {};
    const QString path = FromCurrentFolder(sShortName);
    for (const QString &level : PathLevels(path)) {
        if (!NativeName::exists(level))
            return {};
    }
    return QDir::cleanPath(path);
}
