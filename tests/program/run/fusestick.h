#pragma once

#include <QMap>
#include <QProcess>
#include <QString>

#include <memory>

// Sticks with the file systems USB sticks come with, for the child program's folders.
namespace ChildDisk {

// What udev tells programs of a block device (its record in /run/udev/data: the file
// system's UUID and label, the disk's serial number), written by the test where no udev
// runs: in a /run of the test's own mounts (see ownMounts()), which nothing outside sees.
// The record goes with this object (a loop device's number is given to the next stick).
class UdevRecord
{
public:
    UdevRecord() = default;
    ~UdevRecord();
    UdevRecord(const UdevRecord &) = delete;
    UdevRecord &operator=(const UdevRecord &) = delete;
    // Writes the record of the block device `device` ("/dev/loop3") with `properties` as
    // udev names them ("ID_FS_UUID"); false where it cannot be written.
    bool write(const QString &device, const QMap<QString, QString> &properties);

private:
    QString m_file;
};

// A USB stick as it comes: a FAT32 or exFAT file system with a label in an image file of the
// child's world, on a loop device the system says is removable (its flag held at 1 while the
// stick is there), mounted over a folder through its FUSE driver (fusefat, exfat-fuse: the
// kernel here has neither) with the device as its source (fusefat's mount typed
// "fuse.fusefat", as fstab mounts it; exfat-fuse's "fuseblk"), its files the child's user's, and
// known to udev by its UUID, label and file system ("vfat", version "FAT32"; "exfat"), as udev
// knows a real stick. Made only where the tests may mount (they run as
// root), in mounts of the test's own, which go with it however it ends.
class FuseStick
{
public:
    enum Kind { Fat32, ExFat };
    // `label` empty: a file system without a label.
    FuseStick(const QString &folder, qint64 bytes, Kind kind, const QString &label = QString());
    ~FuseStick();
    FuseStick(const FuseStick &) = delete;
    FuseStick &operator=(const FuseStick &) = delete;
    // Why the stick cannot be had here; empty when it is mounted.
    QString unusable() const { return m_unusable; }
    // Its file system's UUID, as udev tells it ("E002-0115").
    QString uuid() const { return m_uuid; }
    // A FAT32 stick pulled out while it is written: its driver ends at once, as the device
    // goes (every call on its files fails from then on), and its folder is unmounted as a
    // desktop unmounts it then. What was written before stays in the image.
    void pull();
    // The stick put back: mounted over its folder again; false when it could not be.
    bool giveBack();
    const QString path;

private:
    bool mount();
    void unmount();

    Kind m_kind;
    // The FAT32 driver, run in the foreground so that the stick can be pulled.
    std::unique_ptr<QProcess> m_driver;
    QString m_device;
    QString m_flag;
    bool m_flagHeld = false;
    bool m_mounted = false;
    QString m_uuid;
    UdevRecord m_record;
    QString m_unusable;
};

} // namespace ChildDisk
