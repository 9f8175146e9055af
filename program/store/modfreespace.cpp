/*
 * Tells the size, free space and kind of the drive behind a path, and whether it belongs to a disc
 * writer. Drive facts come from DriveInfoProvider; writer membership comes from the CD options
 * page, found by object name and cast to the interface needed. Byte counts pass through
 * FormatSpace into the texts that GetDriveDescription joins to the kind. Nothing is cached here,
 * so each query looks the drive up afresh.
 */
#include "program/store/modfreespace.h"

#include "platform/system/destinationfilesystem.h"
#include "program/store/programwindows.h"

#include <QLocale>
#include <QWidget>

#include <cmath>
#include <optional>

namespace modFreeSpace {

namespace {

constexpr double Kilobyte = 1024.0;
constexpr double Megabyte = 1024.0 * 1024.0;

// The drive of a path, blanks around it ignored; nothing when it cannot be read.
std::optional<DriveInfo> readableDrive(const QString &strPath)
{
    QString path = strPath.trimmed();
    // The lookup gets a path ending in a slash: " /mnt/usb " becomes "/mnt/usb/", and a blank path
    // becomes "/", the root.
    if (!path.endsWith(u'/'))
        path += u'/';
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(path);
    if (drive.rootPath.isEmpty() || !drive.ready)
        return std::nullopt;
    return drive;
}

bool belongsToDiscWriter(const DriveInfo &drive, const QWidget *host = nullptr)
{
    // The cast of a null page is null too, so without a page no drive counts as a writer's.
    const auto *page = dynamic_cast<const CDRWDriveLetters *>(CDRWOptionsPage(host));
    return page && page->IsCDRWDriveLetter(drive.device);
}

} // namespace

QWidget *CDRWOptionsPage(const QWidget *host)
{
    // A given host is searched alone: when it has no such page, the main window is not tried
    // instead.
    const QWidget *window = host ? host : ProgramWindows::mainWindow();
    return window ? window->findChild<QWidget *>(QStringLiteral("CDRWOptions")) : nullptr;
}

CDRWNativeWrite *CDRWPage(const QWidget *host)
{
    return dynamic_cast<CDRWNativeWrite *>(CDRWOptionsPage(host));
}

// The path itself is compared first, and a match skips the drive lookup; otherwise the device of
// its drive decides, whether or not that drive is ready.
bool IsOnDiscWriter(const QString &strPath, const QWidget *host)
{
    // A blank disc is never mounted: the writer's own identity names it too.
    const auto *page = dynamic_cast<const CDRWDriveLetters *>(CDRWOptionsPage(host));
    return (page && !strPath.isEmpty() && page->IsCDRWDriveLetter(strPath))
        || belongsToDiscWriter(DriveInfoProvider::instance().driveFor(strPath), host);
}

double GetCapacity(const QString &strPath)
{
    const auto drive = readableDrive(strPath);
    return drive ? static_cast<double>(qMax<qint64>(0, drive->bytesTotal)) : 0.0;
}

double GetFreeSpace(const QString &strPath)
{
    const auto drive = readableDrive(strPath);
    // 0 can mean a full drive as well as an unreadable one.
    return drive ? static_cast<double>(DestinationFileSystem(*drive).bytesFree()) : 0.0;
}

QString FormatSpace(double dSpace)
{
    const bool inKilobytes = dSpace <= Megabyte;
    // Halves round away from zero: 1536 bytes are 1.5 and give "2 Kb". Exactly 1048576 bytes still
    // count as 1024 Kb, while one byte more gives "1 MB".
    const double quotient = std::round(dSpace / (inKilobytes ? Kilobyte : Megabyte));
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qint64>(quotient)) + (inKilobytes ? QStringLiteral(" Kb") : QStringLiteral(" MB"));
}

QString FormatCapacity(const QString &sdrive)
{
    return FormatSpace(GetCapacity(sdrive));
}

QString FormatFreeSpace(const QString &sdrive)
{
    return FormatSpace(GetFreeSpace(sdrive));
}

QString GetDriveDescription(const QString &strPath)
{
    if (strPath.size() < 2)
        return {};
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(strPath);
    const bool ready = drive.ready;
    // Each figure looks the drive up again by its root, so one that vanishes meanwhile shows "0
    // Kb".
    const auto sizes = [&drive](bool withCapacity) {
        QString text;
        if (withCapacity)
            text = QStringLiteral(", Capacity ") + FormatCapacity(drive.rootPath);
        return text + QStringLiteral(", Free Space ") + FormatFreeSpace(drive.rootPath);
    };
    switch (drive.kind) {
    case DriveInfo::Removable:
        return ready ? QStringLiteral("a removable disk") + sizes(true)
                     : QStringLiteral("a removable disk, but there is no disk inserted.");
    case DriveInfo::Fixed:
        return ready ? QStringLiteral("a fixed disk") + sizes(true) : QStringLiteral("unavailable.");
    case DriveInfo::Remote:
        return ready ? QStringLiteral("a remote disk") + sizes(true) : QStringLiteral("unavailable.");
    case DriveInfo::CdRom:
        if (belongsToDiscWriter(drive))
            return ready ? QStringLiteral("a CD-Writer") + sizes(true) : QStringLiteral("a CD-Writer.  Disk not writable");
        return ready ? QStringLiteral("a CD-ROM") + sizes(true) : QStringLiteral("a CD-ROM.  Read Only");
    case DriveInfo::RamDisk:
        return ready ? QStringLiteral("a ramdisk") + sizes(false) : QStringLiteral("unavailable.");
    default:
        return {};
    }
}

double CULong(quint8 Byte1, quint8 Byte2, quint8 Byte3, quint8 Byte4)
{
    // The double factors keep a high top byte from overflowing an int: bytes 0, 1, 0, 128 give 256
    // + 2147483648 = 2147483904.
    return Byte1 + Byte2 * 256.0 + Byte3 * 65536.0 + Byte4 * 16777216.0;
}

} // namespace modFreeSpace
