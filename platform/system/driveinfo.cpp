/*
 * Builds DriveInfo records from the volumes Qt reports as mounted. Both lookups of the system's
 * provider end in fromStorage(), which adds the removable flag from /sys, derives the kind from
 * that flag and the file-system type, and takes the identity from udev's record. The base class
 * finds a path's drive by comparing the roots in drives(), while the system's provider asks Qt
 * about the path itself. No drive information is kept between calls, so each call reads the system
 * anew.
 */
#include "platform/system/driveinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The first bytes of one of the system's own small files (a device's flag, the device
// manager's record of it); empty when it cannot be read.
QByteArray systemFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

// Who and what the file system on the block device is, from the record udev keeps of the
// device (its properties, a line each: "E:ID_FS_UUID=E002-0115").
void readIdentity(DriveInfo &info)
{
    // A source not under /dev/, such as a network share, keeps its identity fields empty. stat()
    // follows links, so a link to a device node reaches the node itself.
    struct stat st;
    if (!info.device.startsWith(QStringLiteral("/dev/")) || ::stat(QFile::encodeName(info.device).constData(), &st) != 0 ||
        !S_ISBLK(st.st_mode))
        return;
    // st_rdev is the number of the device the node stands for, while st_dev would be that of the
    // file system holding the node. A node with numbers 8 and 17 has its record in
    // /run/udev/data/b8:17.
    const QByteArray record =
        systemFile(QStringLiteral("/run/udev/data/b%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
    for (const QByteArray &line : record.split('\n')) {
        // Cut at the first "=", so a value that contains "=" itself stays whole.
        const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
        if (line.startsWith("E:ID_FS_UUID="))
            info.uuid = value;
        else if (line.startsWith("E:ID_SERIAL="))
            info.serial = value;
        else if (line.startsWith("E:ID_FS_LABEL="))
            info.label = value;
        else if (line.startsWith("E:ID_FS_TYPE="))
            info.deviceFileSystem = value;
        else if (line.startsWith("E:ID_FS_VERSION="))
            info.deviceFileSystemVersion = value;
    }
}

bool pathIsBelow(const QString &path, const QString &root)
{
    // The general test below would look for "//" here, which no cleaned path starts with.
    if (root == QStringLiteral("/"))
        return path.startsWith(u'/');
    // The added slash keeps /media/usb2 from counting as below /media/usb.
    return path == root || path.startsWith(root + u'/');
}

DriveInfo fromStorage(const QStorageInfo &storage)
{
    DriveInfo info;
    info.rootPath = storage.rootPath();
    info.device = QString::fromLocal8Bit(storage.device());
    info.fileSystemType = QString::fromLatin1(storage.fileSystemType());
    info.bytesTotal = storage.bytesTotal();
    info.bytesAvailable = storage.bytesAvailable();
    info.bytesFree = storage.bytesFree();
    info.ready = storage.isReady();
    info.removable = SystemDriveInfoProvider::isRemovableDevice(info.device);
    // Needs the type and the removable flag, so both are set before it.
    info.kind = classifyDrive(info.fileSystemType, info.removable);
    readIdentity(info);
    return info;
}

} // namespace

// The type decides before the flag: iso9660 on a removable device is CdRom, and an empty type is
// Unknown whatever the flag says. Only types not named here, such as ext4 or fuseblk, are split
// into Removable and Fixed.
DriveInfo::Kind classifyDrive(const QString &fileSystemType, bool removable)
{
    const QString type = fileSystemType.toLower();
    if (type.isEmpty())
        return DriveInfo::Unknown;
    static const QStringList remote = {QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb"), QStringLiteral("smb3"),
                                       QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("sshfs"), QStringLiteral("9p"),
                                       QStringLiteral("afs"), QStringLiteral("ncpfs"), QStringLiteral("fuse.rclone"), QStringLiteral("davfs")};
    if (remote.contains(type))
        return DriveInfo::Remote;
    if (type == QStringLiteral("iso9660") || type == QStringLiteral("udf"))
        return DriveInfo::CdRom;
    if (type == QStringLiteral("tmpfs") || type == QStringLiteral("ramfs"))
        return DriveInfo::RamDisk;
    return removable ? DriveInfo::Removable : DriveInfo::Fixed;
}

DriveInfo DriveInfoProvider::driveFor(const QString &path) const
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    DriveInfo best;
    best.kind = DriveInfo::NoRootDir;
    for (const DriveInfo &drive : drives()) {
        // For /media/usb/a.txt, "/" (1 character) gives way to "/media/usb" (10), in whichever
        // order they are listed. Of equally long roots the first stays.
        if (pathIsBelow(absolute, drive.rootPath) && drive.rootPath.size() > best.rootPath.size())
            best = drive;
    }
    return best;
}

QList<DriveInfo> SystemDriveInfoProvider::drives() const
{
    QList<DriveInfo> result;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes())
        result.append(fromStorage(storage));
    return result;
}

DriveInfo SystemDriveInfoProvider::driveFor(const QString &path) const
{
    // Walk up to the nearest existing folder so a path still to be created finds its drive.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // The root is its own parent, so the isRoot() test makes sure that the walk ends.
    while (!info.exists() && !info.isRoot())
        info = QFileInfo(info.absolutePath());
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid()) {
        DriveInfo none;
        none.kind = DriveInfo::NoRootDir;
        return none;
    }
    return fromStorage(storage);
}

bool SystemDriveInfoProvider::isRemovableDevice(const QString &device)
{
    if (!device.startsWith(QStringLiteral("/dev/")))
        return false;
    // /sys/class/block/<name> links to the partition or the disk; a partition's parent
    // folder is its disk, which carries the "removable" flag.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    // The canonical path is empty when the node does not exist; going on would look up
    // /sys/class/block itself.
    if (name.isEmpty())
        return false;
    QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // For sdb1 the first pass finds no flag in the partition's folder and the second reads that of
    // sdb; a whole disk answers in the first pass. A flag of "0" ends the search too.
    for (int level = 0; level < 2 && !folder.isEmpty(); ++level) {
        if (const QByteArray flag = systemFile(folder + QStringLiteral("/removable")); !flag.isEmpty())
            return flag.trimmed() == "1";
        folder = QFileInfo(folder).absolutePath();
    }
    return false;
}
