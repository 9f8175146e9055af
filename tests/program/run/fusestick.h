#pragma once

#include "tests/testmain/testenvironment.h"

#include <QString>

// A stick formatted FAT32 (at least 64 MiB) or exFAT as sticks come, served by its FUSE driver (fusefat,
// exfat-fuse) where the kernel has neither: an image file of `bytes` (sparse) on a loop
// device the system says is removable (its flag held at 1 while the stick is there, as a USB
// stick's is), mounted over `folder` for the test's time, every file on it the child's user's
// (as a desktop mounts FAT for the user who plugged it in). udev's record of the device says
// what the stick holds ("vfat", version "FAT32"; "exfat"), as udev says it of a real stick:
// exfat-fuse shows the system only "fuseblk". Made only where the tests may mount (they run
// as root), in mounts of the test's own (see ChildDisk::ownMounts()), which nothing outside
// it sees and which go with it however it ends; the driver and the loop device go with the
// mount.
class FuseStick
{
public:
    enum class Format { Fat32, ExFat };

    FuseStick(const QString &folder, qint64 bytes, Format format, unsigned user = TestEnvironment::OrdinaryUserId);
    ~FuseStick();
    FuseStick(const FuseStick &) = delete;
    FuseStick &operator=(const FuseStick &) = delete;

    // Why the stick cannot be had here; empty when it is mounted.
    QString unusable() const { return m_unusable; }
    const QString path;

private:
    bool mount(Format format, unsigned user);
    void recordInUdev(Format format);

    QString m_device;
    QString m_flag;
    QString m_record;
    bool m_flagHeld = false;
    bool m_mounted = false;
    QString m_unusable;
};
