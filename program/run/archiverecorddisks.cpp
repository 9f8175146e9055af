// The disks each entry lives on: a removable disk known by its file system's identity (never
// by the folder it is mounted at, which every stick of a drive shares), the entries a run
// judges on the disk in the drive (those of other disks are kept, never judged), and the
// disk the last run wrote on when it is not in its drive.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/inifile.h"
#include "platform/system/driveinfo.h"

#include <QDir>
#include <QFileInfo>

namespace ArchiveRecord {

namespace {

const QString UuidElement = QStringLiteral("uuid=");
const QString SerialElement = QStringLiteral("serial=");
const QString LabelElement = QStringLiteral("label=");
const QString AtElement = QStringLiteral("at=");

QString diskElementText(const QString &value)
{
    return QString(value)
        .replace(u'%', QStringLiteral("%25"))
        .replace(u';', QStringLiteral("%3B"))
        .replace(u'|', QStringLiteral("%7C"))
        .replace(u',', QStringLiteral("%2C"));
}

QString diskElementFrom(const QString &text)
{
    return QString(text)
        .replace(QStringLiteral("%2C"), QStringLiteral(","), Qt::CaseInsensitive)
        .replace(QStringLiteral("%7C"), QStringLiteral("|"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%3B"), QStringLiteral(";"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%25"), QStringLiteral("%"));
}

// Whether the path lies at or below the folder.
bool diskFolderHolds(const QString &folder, const QString &path)
{
    return path == folder || path.startsWith(folder == QStringLiteral("/") ? folder : folder + u'/');
}

} // namespace

namespace Internal {

bool Disk::sameAs(const Disk &other) const
{
    if (isNone() || other.isNone())
        return isNone() && other.isNone();
    if (!uuid.isEmpty() || !other.uuid.isEmpty())
        return uuid == other.uuid;
    if (!serial.isEmpty() || !label.isEmpty() || !other.serial.isEmpty() || !other.label.isEmpty())
        return serial == other.serial && label == other.label;
    return at == other.at;
}

QStringList Disk::elements() const
{
    if (isNone())
        return {};
    QStringList elements;
    for (const auto &[element, value] : {std::pair{UuidElement, uuid}, std::pair{SerialElement, serial},
                                         std::pair{LabelElement, label}, std::pair{AtElement, at}}) {
        if (!value.isEmpty())
            elements << element + diskElementText(value);
    }
    return elements;
}

Disk Disk::takenFrom(QStringList &elements)
{
    Disk disk;
    elements.removeIf([&disk](const QString &element) {
        for (auto [name, value] : {std::pair{&UuidElement, &disk.uuid}, std::pair{&SerialElement, &disk.serial},
                                   std::pair{&LabelElement, &disk.label}, std::pair{&AtElement, &disk.at}}) {
            if (element.startsWith(*name)) {
                *value = diskElementFrom(element.mid(name->size()));
                return true;
            }
        }
        return false;
    });
    return disk;
}

Disk Disk::fromText(const QString &text)
{
    QStringList elements = text.split(u',', Qt::SkipEmptyParts);
    return takenFrom(elements);
}

QString Disk::shown() const
{
    const QString known = !uuid.isEmpty() ? uuid : serial;
    if (label.isEmpty())
        return known;
    return known.isEmpty() ? label : label + QStringLiteral(" (") + known + u')';
}

Disk diskHolding(const QString &folder)
{
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(folder);
    if (drive.kind != DriveInfo::Removable || drive.rootPath.isEmpty())
        return {};
    return {drive.uuid, drive.serial, drive.label, drive.rootPath};
}

Entries entriesOn(const Entries &entries, const Disk &disk)
{
    Entries on;
    for (const Entry &entry : entries) {
        if (entry.disk.sameAs(disk) || entry.disk.isNone())
            on << entry;
    }
    return on;
}

} // namespace Internal

std::optional<AbsentDisk> wentAway(const QString &drive)
{
    const Internal::Disk disk = Internal::Disk::fromText(drive);
    if (disk.isNone() || Internal::diskHolding(disk.at).sameAs(disk))
        return std::nullopt;
    return AbsentDisk{disk.shown(), disk.at};
}

bool keepLeft(IniFile &configuration, const QString &path, const QString &drive)
{
    QList<std::pair<QString, Internal::Disk>> left = Internal::leftKept(configuration);
    const Internal::Disk disk = Internal::Disk::fromText(drive);
    if (disk.isNone() || left.contains(std::pair{path, disk}))
        return true;
    left.append({path, disk});
    return Internal::writeLeft(configuration, left);
}

QStringList leftInDrive(const QString &configuration)
{
    QStringList paths;
    for (const auto &[path, disk] : Internal::leftKept(IniFile::load(configuration))) {
        if (Internal::diskHolding(disk.at).sameAs(disk))
            paths << path;
    }
    return paths;
}

bool forgetLeft(IniFile &configuration, const QString &path)
{
    QList<std::pair<QString, Internal::Disk>> left = Internal::leftKept(configuration);
    left.removeIf([&path](const auto &file) { return file.first == path; });
    return Internal::writeLeft(configuration, left);
}

std::optional<AbsentDisk> diskNotInDrive(const QString &configuration, const QString &destination)
{
    const Internal::Disk last = Internal::driveKept(IniFile::load(configuration));
    const QString folder = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    if (last.isNone() || !diskFolderHolds(last.at, folder))
        return std::nullopt;
    // Whatever disk is mounted at that folder (or below it, on the way to the destination)
    // is the disk in the drive; a folder that lies on the disk above it holds none.
    const QString root = DriveInfoProvider::instance().driveFor(folder).rootPath;
    if (!root.isEmpty() && diskFolderHolds(last.at, root))
        return std::nullopt;
    return AbsentDisk{last.shown(), last.at};
}

} // namespace ArchiveRecord
