#pragma once

#include "platform/system/driveinfo.h"
#include "tests/testmain/testdriveinfo.h"

#include <QList>

// Drives with the mounts a test names, installed in place of the system's with
// TestDriveInfo::install.
class FakeDrives : public DriveInfoProvider
{
public:
    FakeDrives() = default;
    explicit FakeDrives(QList<DriveInfo> drives) : list(std::move(drives)) {}
    QList<DriveInfo> drives() const override { return list; }

    QList<DriveInfo> list;
};

// A ready drive of 700 MiB mounted at root from device.
inline DriveInfo mountedDrive(const QString &root, const QString &device, DriveInfo::Kind kind)
{
    DriveInfo drive;
    drive.rootPath = root;
    drive.device = device;
    drive.kind = kind;
    drive.bytesTotal = drive.bytesAvailable = drive.bytesFree = 700 * 1024 * 1024;
    return drive;
}
