#include "tests/program/run/fusestick.h"

#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The folder of udev's records of devices as this test process's mounts see it: a tmpfs of
// the process's own over /run/udev (the folder made where the machine runs no udev), mounted
// once. Empty where it cannot be had.
QString udevRecords()
{
    static const QString records = [] {
        const QString udev = QStringLiteral("/run/udev");
        if (!QDir().mkpath(udev) || ::mount("tmpfs", QFile::encodeName(udev).constData(), "tmpfs", 0, "mode=0755") != 0)
            return QString();
        return QDir().mkpath(udev + "/data") ? udev + "/data" : QString();
    }();
    return records;
}

// The loop device goes when the last that holds it (the driver) lets it go.
void freeWithItsHolder(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct loop_info64 info = {};
    if (::ioctl(fd, LOOP_GET_STATUS64, &info) == 0) {
        info.lo_flags |= LO_FLAGS_AUTOCLEAR;
        ::ioctl(fd, LOOP_SET_STATUS64, &info);
    }
    ::close(fd);
}

} // namespace

FuseStick::FuseStick(const QString &folder, qint64 bytes, Format format, unsigned user)
    : path(folder)
{
    if (m_unusable = ChildDisk::cannotMount(); !m_unusable.isEmpty())
        return;
    // FAT32 in clusters of 1 KiB: fusefat tells no room at all on a disk of smaller ones.
    const QString image = folder + ".img";
    QFile file(image);
    const bool fat = format == Format::Fat32;
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes) ||
        RunFiles::tool(fat ? "mkfs.vfat" : "mkfs.exfat", fat ? QStringList{"-F", "32", "-s", "2", image} : QStringList{image}) != 0) {
        m_unusable = fat ? "no FAT32 file system can be made here (dosfstools)"
                         : "no exFAT file system can be made here (exfatprogs)";
        return;
    }
    file.close();
    QProcess losetup;
    losetup.start("losetup", {"--find", "--show", image});
    losetup.waitForFinished(ChildProgram::GuardMilliseconds);
    m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    if (!m_device.startsWith("/dev/loop")) {
        m_unusable = "no loop device can be had here";
        m_device.clear();
        return;
    }
    if (!mount(format, user)) {
        m_unusable = fat ? "no FAT32 stick can be mounted here (fusefat)" : "no exFAT stick can be mounted here (exfat-fuse)";
        RunFiles::tool("losetup", {"--detach", m_device});
        return;
    }
    freeWithItsHolder(m_device);
    // The device's removable flag, as the system tells it, held at 1.
    const QString one = folder + ".removable";
    RunFiles::write(one, "1\n");
    m_flag = QFileInfo("/sys/class/block/" + QFileInfo(m_device).fileName()).canonicalFilePath() + "/removable";
    m_flagHeld = ::mount(QFile::encodeName(one).constData(), QFile::encodeName(m_flag).constData(), nullptr, MS_BIND,
                         nullptr) == 0;
    if (!m_flagHeld)
        m_unusable = "no removable loop device can be mounted here";
    recordInUdev(format);
}

bool FuseStick::mount(Format format, unsigned user)
{
    const QString owner = QStringLiteral("uid=%1,gid=%1,umask=022").arg(user);
    // fusefat names its mount after the device it serves only when told; its type then is
    // "fuse.fusefat", as a mount of it by fstab shows.
    const int code = format == Format::Fat32
        ? RunFiles::tool("fusefat", {"-o", "rw+,allow_other," + owner + ",fsname=" + m_device + ",subtype=fusefat",
                                     m_device, path})
        : RunFiles::tool("mount.exfat-fuse", {"-o", owner, m_device, path});
    m_mounted = code == 0 && QString::fromLocal8Bit(QStorageInfo(path).device()) == m_device;
    return m_mounted;
}

void FuseStick::recordInUdev(Format format)
{
    struct stat node;
    const QString records = udevRecords();
    if (records.isEmpty() || ::stat(QFile::encodeName(m_device).constData(), &node) != 0) {
        m_unusable = "udev's records of devices cannot be given here";
        return;
    }
    m_record = records + QStringLiteral("/b%1:%2").arg(major(node.st_rdev)).arg(minor(node.st_rdev));
    RunFiles::write(m_record, format == Format::Fat32 ? "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n"
                                                     : "E:ID_FS_TYPE=exfat\nE:ID_FS_VERSION=1.0\n");
}

FuseStick::~FuseStick()
{
    if (!m_record.isEmpty())
        QFile::remove(m_record);
    if (m_flagHeld)
        ::umount2(QFile::encodeName(m_flag).constData(), MNT_DETACH);
    if (m_mounted)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}
