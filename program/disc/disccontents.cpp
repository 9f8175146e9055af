#include "program/disc/disccontents.h"

#include "platform/disc/discengine.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "program/store/modprofile.h"
#include "program/store/trustedfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace {

// Names shown before the rest is counted.
constexpr qsizetype ShownDiscNames = 10;

struct ArchiveOwner
{
    QString configuration;
    QString fileName; // the archive's name, which part 1 takes
    bool open = false;
};

// The configurations by the archive names they write, the open one (as its window holds
// it) first.
QList<ArchiveOwner> archiveOwners(const QString &openFile, const QString &openArchive)
{
    QList<ArchiveOwner> owners{{QFileInfo(openFile).completeBaseName(), openArchive, true}};
    const QDir folder(AppPath::inProgramFolder(QStringLiteral("Configurations")));
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.ZVB")}, QDir::Files)) {
        if (file.absoluteFilePath() == QFileInfo(openFile).absoluteFilePath()
            || !TrustedFiles::trusted(file.absoluteFilePath(), QStringLiteral("The configuration")))
            continue;
        const QString name = modProfile::GetProfileString(QStringLiteral("Destination"), QStringLiteral("FileName"),
                                                          file.absoluteFilePath());
        if (!name.isEmpty())
            owners << ArchiveOwner{file.completeBaseName(), name, false};
    }
    return owners;
}

// The number of the part a file of that name is of an archive of that name (1 for the
// archive's own name, n for its name ending in n in two digits); 0 for none.
int partNumber(const QString &held, const QString &archive)
{
    if (held.compare(archive, Qt::CaseInsensitive) == 0)
        return 1;
    if (held.size() != archive.size() || archive.size() < 3 ||
        held.left(held.size() - 2).compare(archive.left(archive.size() - 2), Qt::CaseInsensitive) != 0)
        return 0;
    bool number = false;
    const int part = held.right(2).toInt(&number);
    return number && part > 1 ? part : 0;
}

} // namespace

namespace DiscContents {

QString described(DiscEngine &writer, const QString &writerName, const QString &configurationFile,
                  const QString &archiveName)
{
    const QString disc = QStringLiteral("The disc in ") + ShownName::escaped(writerName);
    QStringList names;
    if (!writer.ListDiscRoot(&names))
        return disc + QStringLiteral(" holds data that cannot be read.");
    const QList<ArchiveOwner> owners = archiveOwners(configurationFile, archiveName);
    QStringList shown;
    for (const QString &name : names.mid(0, ShownDiscNames)) {
        QString item = ShownName::escaped(name);
        for (const ArchiveOwner &owner : owners) {
            if (const int part = partNumber(name, owner.fileName); part > 0) {
                item += QStringLiteral(" (part %1 of a backup of %2 %3)")
                            .arg(part)
                            .arg(owner.open ? QStringLiteral("this configuration,") : QStringLiteral("the configuration"),
                                 ShownName::escaped(owner.configuration));
                break;
            }
        }
        shown << item;
    }
    if (names.size() > ShownDiscNames)
        shown << QStringLiteral("%1 more").arg(names.size() - ShownDiscNames);
    return disc + QStringLiteral(" holds: ") + shown.join(QStringLiteral(", ")) + u'.';
}

} // namespace DiscContents
