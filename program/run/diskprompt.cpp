#include "program/run/diskprompt.h"

#include "platform/system/shownname.h"

#include <QFileInfo>

namespace DiskPrompt {

QString missingParts(const QStringList &names, const QString &archivePath)
{
    return QStringLiteral("These parts of the archive are not in its folder: ") +
           ShownName::escaped(names.join(QStringLiteral(", "))) + QStringLiteral(".\r\n\r\nCopy them into ") +
           ShownName::escaped(QFileInfo(archivePath).absolutePath()) +
           QStringLiteral(" and press OK; Cancel reads what the other parts hold.");
}

} // namespace DiskPrompt
