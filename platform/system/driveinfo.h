#pragma once

#include <QList>
#include <QString>

// What the system knows of one mounted file system ("drive": the mount point).
struct DriveInfo
{
    // The classic drive kinds, with their numbers.
    enum Kind : int {
        Unknown = 0,
        NoRootDir = 1,
        Removable = 2,
        Fixed = 3,
        Remote = 4,
        CdRom = 5,
        RamDisk = 6,
    };

    QString rootPath;     // the mount point, e.g. "/" or "/media/usb"
    QString device;       // e.g. "/dev/sdb1"
    QString fileSystemType;
    qint64 bytesTotal = 0;
    qint64 bytesAvailable = 0; // free space the user may use
    qint64 bytesFree = 0;
    bool removable = false; // the block device says it is removable
    bool ready = true;
    Kind kind = Unknown;
    // Who the file system is, as the system's device manager (udev) knows its block device:
    // its UUID, the disk's serial number and the file system's label; each empty where it
    // knows none (or no device manager runs).
    QString uuid;
    QString serial;
    QString label;
    // The file system on the device as the device manager knows it ("vfat", version "FAT32";
    // "exfat"): a FUSE driver of a block device shows the system only "fuseblk".
    QString deviceFileSystem;
    QString deviceFileSystemVersion;
};

// The kind of a drive from its file-system type and removable flag.
DriveInfo::Kind classifyDrive(const QString &fileSystemType, bool removable);

// The source of drive information: the system's provider, which reads the mounted file
// systems.
class DriveInfoProvider
{
public:
    virtual ~DriveInfoProvider() = default;

    virtual QList<DriveInfo> drives() const = 0;

    // The drive holding path: the mounted file system with the longest root that
    // contains it. An invalid DriveInfo (empty rootPath, kind NoRootDir) when none does.
    virtual DriveInfo driveFor(const QString &path) const;

    // The provider in use. It stands alone (driveinfoinstance.cpp, see
    // pendrel_stand_alone) so that a test binary can link one with mounts of its own.
    static const DriveInfoProvider &instance();
};

// The system's provider: QStorageInfo and /sys/block/<device>/removable.
class SystemDriveInfoProvider : public DriveInfoProvider
{
public:
    QList<DriveInfo> drives() const override;
    DriveInfo driveFor(const QString &path) const override;

    // Whether the block device behind a device node (e.g. /dev/sdb1) is removable.
    static bool isRemovableDevice(const QString &device);
};
