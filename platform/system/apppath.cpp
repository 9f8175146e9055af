#include "platform/system/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppPath {

namespace {

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Whether the user chose the program folder through PENDREL_HOME.
bool homeChosen()
{
    return !qEnvironmentVariable("PENDREL_HOME").isEmpty();
}

// Why the executable's folder may not hold the program's files, which the user may write.
SharedFolderFile::Refusal judgedBesideProgram()
{
    const QString folder = resourceFolder();
    if (!QFileInfo(folder).isWritable())
        return {};
    if (const SharedFolderFile::Refusal refused = SharedFolderFile::ownFolderRefusal(folder); refused.refused())
        return refused;
    if (const RegularFile::Writers writers = SharedFolderFile::othersCanWrite(folder))
        return {SharedFolderFile::Refusal::WritableByOthers, folder, false, -1, writers};
    return {};
}

// The executable's folder as judged once: where the program keeps its files does not
// change while it runs.
const SharedFolderFile::Refusal &refusedBesideProgram()
{
    static const SharedFolderFile::Refusal refused = judgedBesideProgram();
    return refused;
}

} // namespace

QString programFolder()
{
    const QString home = qEnvironmentVariable("PENDREL_HOME");
    if (!home.isEmpty())
        return withoutTrailingSeparator(QDir::cleanPath(QDir(home).absolutePath()));
    const QString exeFolder = resourceFolder();
    if (QFileInfo(exeFolder).isWritable() && !refusedBesideProgram().refused())
        return exeFolder;
    return usersDataFolder();
}

SharedFolderFile::Refusal besideProgramRefusal()
{
    return homeChosen() ? SharedFolderFile::Refusal() : refusedBesideProgram();
}

QString usersDataFolder()
{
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
