#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace burn {
struct burn_drive;
struct burn_drive_info;
}

// A writer or pseudo-drive as the device list knows it. `address` is what the disc
// libraries grab ("/dev/sr0", "stdio:/path/disc.iso"); `identity` is how the program
// names the drive: the device node with links resolved, or the pseudo-drive's file.
struct DiscDevice
{
    QString address;
    QString identity;
    QString vendor;
    QString product;
    bool pseudo = false;
};

// One scan of the writers, shared by every engine in the process: a drive can be
// grabbed only once per process, so nothing stays grabbed after the scan.
namespace DiscDevices {

// Files to offer as pseudo-drives besides the real writers (the next scan takes them).
// Only files listed here are ever written as drives.
void setPseudoDrives(const QStringList &files);
// The writers; scans on first use (on a worker thread, the caller waiting).
const QList<DiscDevice> &list();
// An operation that writes or erases holds its drive's identity; a second holder is
// refused.
bool claim(const QString &identity);
void unclaim(const QString &identity);

} // namespace DiscDevices

// What a grabbed drive reports about its medium.
struct DiscMedium
{
    bool ready = false;
    int status = 3;          // 0 blank, 1 appendable, 2 closed, 3 other
    int type = 255;          // 0 CD-DA/CD-ROM, 16 CD-I, 32 CD-ROM XA, 255 other
    bool rewritable = false;
    int sessions = 0;
    int lastSessionState = 0; // 0 none, 1 incomplete, 2 other, 3 closed
    qint64 freeBlocks = 0;
    int maxSpeed = 0;         // the medium's "x" factor; 0 unknown
    bool burnProof = false;
};

// A drive grabbed for one operation; released (never ejected) when destroyed.
class DiscDrive
{
public:
    // Blocking: call on a worker thread. Null when the drive cannot be grabbed.
    static std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error);
    ~DiscDrive();
    DiscDrive(const DiscDrive &) = delete;
    DiscDrive &operator=(const DiscDrive &) = delete;

    burn::burn_drive *handle() const;
    const DiscDevice &device() const { return m_device; }
    DiscMedium medium() const;
    QString vendor() const;
    QString product() const;
    // Whether the drive writes re-writable discs.
    bool writesRewritable() const;

private:
    DiscDrive(const DiscDevice &device, burn::burn_drive_info *infos);

    DiscDevice m_device;
    burn::burn_drive_info *m_infos;
};
