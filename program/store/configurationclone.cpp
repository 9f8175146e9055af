#include "program/store/configurationclone.h"

#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"
#include "program/schedule/configurationlist.h"
#include "program/store/programkeys.h"

#include <QFileInfo>

namespace ConfigurationClone {

namespace {

// The text before a name's extension names the configuration.
bool madeFrom(const QString &fileName, const QString &configuration)
{
    return QFileInfo(fileName).completeBaseName().compare(configuration, Qt::CaseInsensitive) == 0;
}

// The same name with the configuration's part replaced; the folder and extension stay.
QString remade(const QString &path, const QString &configuration)
{
    const QFileInfo file(path);
    const qsizetype nameStart = path.size() - file.fileName().size();
    const QString suffix = file.suffix();
    return path.left(nameStart) + configuration + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

} // namespace

QStringList Settle(const QString &cloneFile, const QString &originalName, const QString &cloneName)
{
    // A copy has no runs of its own, and owns none of the original's archives.
    Profile::rewrite(cloneFile, Profile::Missing::Create, [](IniFile &clone) {
        ProgramKeys::drop(clone);
        return clone.setValue(QStringLiteral("Backup"), QStringLiteral("Status"), ConfigurationList::NeverRun) &&
               ArchiveRecord::startEmpty(clone);
    });

    struct Name
    {
        const char *section;
        const char *key;
        const char *what;
    };
    QStringList shared;
    for (const Name &name :
         {Name{"Destination", "FileName", "Archive: "}, Name{"GeneralOptions", "LogFileName", "Log file: "}}) {
        const QString section = QLatin1String(name.section);
        const QString key = QLatin1String(name.key);
        const QString value = Profile::readString(cloneFile, section, key);
        if (value.isEmpty())
            continue;
        if (madeFrom(value, originalName))
            Profile::writeString(cloneFile, section, key, remade(value, cloneName));
        else
            shared << QLatin1String(name.what) + value;
    }
    return shared;
}

} // namespace ConfigurationClone
