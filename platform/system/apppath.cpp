#include "platform/system/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPath {

namespace {

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QString programFolder()
{
    const QString home = qEnvironmentVariable("PENDREL_HOME");
    if (!home.isEmpty())
        return withoutTrailingSeparator(QDir::cleanPath(QDir(home).absolutePath()));
    const QString exeFolder = resourceFolder();
    if (QFileInfo(exeFolder).isWritable())
        return exeFolder;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return withoutTrailingSeparator(QDir::cleanPath(data + QStringLiteral("/Pendrel")));
}

QString resourceFolder()
{
    return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString inProgramFolder(const QString &relative)
{
    return programFolder() + u'/' + relative;
}

} // namespace AppPath
