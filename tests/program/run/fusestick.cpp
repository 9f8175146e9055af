/*
 * Gives a test a removable USB stick made from an image file. The constructor formats the image,
 * puts it on a loop device, mounts that through a FUSE driver, holds the removable flag at 1 and
 * writes a udev record; a step that fails leaves its reason for unusable(). pull() and giveBack()
 * take the mount away and bring it back on the same loop device, which is why the device is kept
 * until the destructor. The destructor lets go of the flag, the mount and the device, in that
 * order.
 */
#include "tests/program/run/fusestick.h"

#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The /run of the test's own mounts, where its udev records are written: the system's
// /run seen through an overlay whose changes lie in a small file system of the test's own.
// Made once a process; false where it cannot be.
bool ownRun()
{
    // The static keeps the first answer, a failure included, so a second call neither stacks
    // another overlay on /run nor tries again.
    static const bool made = [] {
        if (!ChildDisk::ownMounts())
            return false;
        // Static as well, because the overlay goes on using these folders long after this function
        // has returned.
        static QTemporaryDir layers;
        const QString upper = layers.filePath(QStringLiteral("layers"));
        // An overlay wants its upper and work folders on one file system, so both are made inside
        // the tmpfs, and only once it is mounted; made earlier they would be hidden beneath it.
        if (!QDir().mkpath(upper) ||
            ::mount("tmpfs", QFile::encodeName(upper).constData(), "tmpfs", 0, "size=1m,mode=0755") != 0 ||
            !QDir().mkpath(upper + "/changes") || !QDir().mkpath(upper + "/work"))
            return false;
        const QByteArray options = "lowerdir=/run,upperdir=" + QFile::encodeName(upper) + "/changes,workdir=" +
                                   QFile::encodeName(upper) + "/work";
        // The folder is made after the overlay is in place, so it lands in the test's own layer
        // and not in the system's /run.
        return ::mount("overlay", "/run", "overlay", 0, options.constData()) == 0 &&
               QDir().mkpath(QStringLiteral("/run/udev/data"));
    }();
    return made;
}

// The output of a tool, trimmed; empty when it fails.
QString fuseStickOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started has written nothing, so it too ends as an empty string.
    process.waitForFinished(ChildProgram::GuardMilliseconds);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed()
               : QString();
}

// What udev tells of a stick's file system: its UUID, its label where it has one, its type
// and version.
QMap<QString, QString> udevProperties(ChildDisk::FuseStick::Kind kind, const QString &uuid, const QString &label)
{
    const bool fat = kind == ChildDisk::FuseStick::Fat32;
    QMap<QString, QString> properties{{"ID_FS_UUID", uuid},
                                      {"ID_FS_TYPE", fat ? "vfat" : "exfat"},
                                      {"ID_FS_VERSION", fat ? "FAT32" : "1.0"}};
    if (!label.isEmpty())
        properties.insert("ID_FS_LABEL", label);
    return properties;
}

} // namespace

bool ChildDisk::UdevRecord::write(const QString &device, const QMap<QString, QString> &properties)
{
    struct stat st;
    // stat() follows links, so a link to a block device will do; a missing path or an ordinary
    // file gives false before m_file is set, and the destructor then has nothing to remove.
    if (!ownRun() || ::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    QByteArray text;
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        text += "E:" + property.key().toUtf8() + '=' + property.value().toUtf8() + '\n';
    // The name is built from the device's numbers, not its path: /dev/loop3, with major 7 and
    // minor 3, gives "b7:3". It is kept before the file is opened, so that a record written only
    // in part is removed too.
    m_file = QStringLiteral("/run/udev/data/b%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    QFile file(m_file);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

ChildDisk::UdevRecord::~UdevRecord()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

ChildDisk::FuseStick::FuseStick(const QString &folder, qint64 bytes, Kind kind, const QString &label)
    : path(folder)
    , m_kind(kind)
{
    if (!ownMounts()) {
        m_unusable = cannotMount();
        return;
    }
    // FAT32 in clusters of 1 KiB: fusefat tells no room at all on a disk of smaller ones.
    const QString image = folder + ".img";
    // Still open while mkfs runs on the same path; it is closed below, before the image goes onto
    // a loop device.
    QFile file(image);
    // A stick without a label gets none: fusefat shows a FAT volume's label as a file.
    QStringList format = kind == Fat32 ? QStringList{"-F", "32", "-s", "2"} : QStringList();
    if (!label.isEmpty())
        format << (kind == Fat32 ? "-n" : "-L") << label;
    // resize() gives the image its full length before mkfs runs, since mkfs takes the size of the
    // file system from the file. The image's path has to be the last argument, after the options.
    const bool made = file.open(QIODevice::WriteOnly) && file.resize(bytes) &&
                      RunFiles::tool(kind == Fat32 ? "mkfs.vfat" : "mkfs.exfat", format << image) == 0;
    if (!made) {
        m_unusable = kind == Fat32 ? "no FAT32 file system can be made here (dosfstools)"
                                   : "no exFAT file system can be made here (exfatprogs)";
        return;
    }
    file.close();
    // Read from the image itself, so no loop device is needed yet. An empty answer does not stop
    // the work here; it makes the stick unusable at the udev record below.
    m_uuid = fuseStickOutput("blkid", {"-o", "value", "-s", "UUID", image});
    // losetup picks a free device and prints its name, which the mount, the flag, the record and
    // the final detach all use.
    m_device = fuseStickOutput("losetup", {"-f", "--show", image});
    if (m_device.isEmpty()) {
        m_unusable = "no loop device can be had here";
        return;
    }
    m_mounted = mount();
    if (!m_mounted) {
        m_unusable = kind == Fat32 ? "no FAT32 stick can be mounted here (fusefat)"
                                   : "no exFAT stick can be mounted here (exfat-fuse)";
        return;
    }
    // The device's removable flag, as the system tells it, held at 1.
    const QString one = folder + ".removable";
    RunFiles::write(one, "1\n");
    // The entry in /sys/class/block is a link; the path it leads to is kept, so that the mount and
    // the later umount2() name the same place.
    m_flag = QFileInfo("/sys/class/block/" + QFileInfo(m_device).fileName()).canonicalFilePath() + "/removable";
    m_flagHeld = ::mount(QFile::encodeName(one).constData(), QFile::encodeName(m_flag).constData(), nullptr, MS_BIND,
                         nullptr) == 0;
    // m_unusable stays empty only when the flag is held, the UUID is known and the record is
    // written. On a failure here the stick is mounted already, and the destructor clears it away.
    if (!m_flagHeld)
        m_unusable = "no removable loop device can be mounted here";
    else if (m_uuid.isEmpty() || !m_record.write(m_device, udevProperties(kind, m_uuid, label)))
        m_unusable = "the stick's file system cannot be made known here as udev makes it known";
}

ChildDisk::FuseStick::~FuseStick()
{
    // The record is a member, so its file is removed only after this body has run and the loop
    // device is let go.
    if (m_flagHeld)
        ::umount2(QFile::encodeName(m_flag).constData(), MNT_DETACH);
    unmount();
}

bool ChildDisk::FuseStick::mount()
{
    const QString owner = QStringLiteral("uid=%1,gid=%1,umask=022").arg(TestEnvironment::OrdinaryUserId);
    // The two drivers are run differently: the exFAT helper is waited for and must end with 0, its
    // mount living on without it, while fusefat stays in the foreground as a child process that
    // pull() can kill. m_driver is therefore null for exFAT.
    if (m_kind == ExFat) {
        if (RunFiles::tool("mount.exfat-fuse", {"-o", "allow_other," + owner, m_device, path}) != 0)
            return false;
    } else {
        m_driver = std::make_unique<QProcess>();
        m_driver->setStandardOutputFile(QProcess::nullDevice());
        m_driver->setStandardErrorFile(QProcess::nullDevice());
        m_driver->start("fusefat", {"-f", "-o", "rw+,allow_other," + owner + ",fsname=" + m_device + ",subtype=fusefat",
                                       m_device, path});
        if (!m_driver->waitForStarted(ChildProgram::GuardMilliseconds))
            return false;
    }
    // A driver that has started has not necessarily mounted yet. The folder counts as mounted once
    // the storage seen at it has the loop device as its source; before that it shows the file
    // system beneath.
    return ChildProgram::waitFor([this] { return QStorageInfo(path).device() == QFile::encodeName(m_device); },
                                 ChildProgram::GuardMilliseconds);
}

// The driver is killed before the unmount, so calls on the stick's files fail instead of being
// finished in good order. Without a driver process, as with exFAT, only the unmount is left. The
// loop device stays, which giveBack() relies on.
void ChildDisk::FuseStick::pull()
{
    if (m_driver)
        m_driver->kill();
    if (m_driver)
        m_driver->waitForFinished(ChildProgram::GuardMilliseconds);
    m_driver.reset();
    // A detaching unmount succeeds even while the child program still holds files open on the
    // stick.
    if (m_mounted)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    m_mounted = false;
}

bool ChildDisk::FuseStick::giveBack()
{
    // Meant to follow pull(), which has cleared the driver and the mount. A stick that never got a
    // device gives false without trying.
    m_mounted = !m_device.isEmpty() && mount();
    return m_mounted;
}

void ChildDisk::FuseStick::unmount()
{
    // The driver ends with its unmount; the loop device is let go after it.
    if (m_mounted)
        RunFiles::tool("umount", {path});
    m_mounted = false;
    if (m_driver)
        m_driver->waitForFinished(ChildProgram::GuardMilliseconds);
    // Also reached when the constructor gave up after losetup, so the device is let go then too.
    // Clearing the name keeps a second call from detaching a device that may by then belong to
    // another stick.
    if (!m_device.isEmpty())
        RunFiles::tool("losetup", {"-d", m_device});
    m_device.clear();
}
