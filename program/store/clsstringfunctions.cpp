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
    const QStringList levels = PathLevels(path);
    for (const QString &level : levels) {
        // A link at the name itself is there, whatever it leads to: the window that opens
        // the file refuses or follows it, and says which.
        if (!NativeName::exists(level) && !(level == levels.last() && NativeName::isLink(level)))
            return {};
    }
    return QDir::cleanPath(path);
}
