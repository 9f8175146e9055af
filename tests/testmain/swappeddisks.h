#pragma once

#include "platform/zip/zipsplitsink.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/testdriveinfo.h"

#include <QDir>

// Folders stand for the disks of a drive mounted at "drive": the disk in the drive is
// the folder "drive", the others are folders under their own names. The drive says it
// is removable, or not (as many USB hard disks and SSDs do), and has room for a part of
// `diskBytes` on every disk.
class SwappedDisks
{
public:
    SwappedDisks(const QString &root, qint64 diskBytes, bool removable = true)
        : m_root(root)
    {
        QDir(root).mkpath(QStringLiteral("drive"));
        auto fake = std::make_unique<FakeDrives>();
        DriveInfo drive;
        drive.rootPath = mount();
        drive.kind = removable ? DriveInfo::Removable : DriveInfo::Fixed;
        drive.removable = removable;
        drive.bytesAvailable = diskBytes + ZipSplitSink::DiskReserve;
        fake->list.append(drive);
        TestDriveInfo::install(std::move(fake));
    }
    ~SwappedDisks() { TestDriveInfo::install(nullptr); }
    SwappedDisks(const SwappedDisks &) = delete;
    SwappedDisks &operator=(const SwappedDisks &) = delete;

    QString mount() const { return m_root + QStringLiteral("/drive"); }
    // A disk's folder, wherever it is.
    QString disk(const QString &name) const { return name == m_inDrive ? mount() : m_root + u'/' + name; }

    // Takes the disk in the drive out and puts the disk `name` in (a blank one when
    // there is no such disk yet).
    void put(const QString &name)
    {
        QDir root(m_root);
        root.rename(QStringLiteral("drive"), m_inDrive);
        root.mkpath(name);
        root.rename(name, QStringLiteral("drive"));
        m_inDrive = name;
    }

private:
    QString m_root;
    QString m_inDrive = QStringLiteral("disk1");
};
