#include "program/store/clsstringfunctions.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "program/store/cstringbuilder.h"
#include "program/store/pathlevels.h"

#include <QDir>
#include <QFileInfo>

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
        if (!QFileInfo::exists(level)) {
            // No error is pending here: number, description and source read 0 and empty.
            SystemMessageBox::show(nullptr,
                                   QStringLiteral("Error 0  modGeneral Error LongFileName() function  >")
                                       + sShortName + u'/',
                                   MsgBoxStyle::OKOnly);
            return {};
        }
    }
    return QDir::cleanPath(path);
}
