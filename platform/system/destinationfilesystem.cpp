/*
 * Sorts a drive into a family once, in the constructor, and answers from that family and the drive
 * record stored with it, so the free space is as old as the record. The process's file size limit
 * is instead read at each call, so largestFile() and largestFileSetBy() follow a change of it. The
 * texts for the user are built on refusedIn() and the stored name and mount point.
 */
#include "platform/system/destinationfilesystem.h"

#include "platform/system/shownname.h"

#include <QFile>
#include <QStringList>

#include <sys/resource.h>

namespace {

// The system's limit on the size of the files this process writes; -1 when there is none.
qint64 processFileSizeLimit()
{
    struct rlimit limit;
    // The soft limit is the one the system enforces. A failed query counts as no limit.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

QString quoted(QChar c)
{
    return u'"' + QString(c) + u'"';
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList &items)
{
    // Nothing gives an empty string and one item gives itself; last() below needs a list that is
    // not empty.
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

} // namespace

DestinationFileSystem DestinationFileSystem::of(const QString &path)
{
    return DestinationFileSystem(DriveInfoProvider::instance().driveFor(path));
}

DestinationFileSystem::DestinationFileSystem(const DriveInfo &drive)
    : m_drive(drive)
{
    QString type = drive.fileSystemType.toLower();
    // A FUSE driver of a block device shows the system only "fuseblk": the device manager's
    // record of the device tells which file system it serves.
    if (type == u"fuseblk")
        type = drive.deviceFileSystem.toLower();
    if (type == u"vfat" || type == u"msdos" || type == u"fuse.fusefat") {
        m_family = Family::Fat;
        const QString version = drive.deviceFileSystemVersion;
        // A recorded version serves as the name only if it begins with "FAT", as "FAT32" does.
        m_name = version.startsWith(QStringLiteral("FAT")) ? version : QStringLiteral("FAT");
    } else if (type == u"exfat" || type == u"fuse.exfat") {
        m_family = Family::ExFat;
        m_name = QStringLiteral("exFAT");
    } else {
        m_name = drive.fileSystemType;
    }
}

qint64 DestinationFileSystem::bytesFree() const
{
    // A negative count, which stands for an unreadable drive, becomes 0.
    return std::max<qint64>(0, m_drive.bytesAvailable);
}

qint64 DestinationFileSystem::largestFile() const
{
    const qint64 own = m_family == Family::Fat ? FatLargestFile : -1;
    const qint64 process = processFileSizeLimit();
    // With -1 for "no limit", the larger value is the one limit that exists: -1 and 1000 give
    // 1000, and -1 twice stays -1.
    if (own < 0 || process < 0)
        return std::max(own, process);
    return std::min(own, process);
}

QString DestinationFileSystem::largestFileSetBy() const
{
    const qint64 process = processFileSizeLimit();
    // On FAT, a process limit equal to FatLargestFile leaves the file system named. It is also
    // named when nothing limits the size, so the phrase has meaning only if largestFile() is not
    // -1.
    if (process >= 0 && (m_family != Family::Fat || process < FatLargestFile))
        return QStringLiteral("the system's limit on the size of the files this program writes (ulimit -f)");
    return QStringLiteral("the %1 file system of %2").arg(m_name, ShownName::escaped(m_drive.rootPath));
}

QString DestinationFileSystem::refusedIn(const QString &name) const
{
    if (m_family == Family::Other)
        return {};
    QStringList refused;
    bool control = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            control = true;
        else if (QStringLiteral("\"*:<>?\\|").contains(c) && !refused.contains(quoted(c)))
            refused << quoted(c);
    }
    // Added after the loop, so that several control characters are told of once, behind the quoted
    // ones. The name "a:b?." gives "":", "?" and a trailing dot".
    if (control)
        refused << QStringLiteral("control characters");
    if (name.endsWith(u'.'))
        refused << QStringLiteral("a trailing dot");
    else if (name.endsWith(u' '))
        refused << QStringLiteral("a trailing blank");
    return listed(refused);
}

QString DestinationFileSystem::refusedNameText(const QString &what, const QString &name) const
{
    const QString refused = refusedIn(name);
    if (refused.isEmpty())
        return {};
    // One arg() call fills all the places in a single pass, so a "%1" inside a name is not taken
    // for a place.
    return QStringLiteral("%1 \"%2\" holds %3, which the %4 file system of %5 does not take in a name (it takes no \" "
                          "* : < > ? \\ |, no control characters, and no dot or blank at a name's end): choose "
                          "another name.")
        .arg(what, ShownName::escaped(name), refused, m_name, ShownName::escaped(m_drive.rootPath));
}

// Compares nothing itself: the caller has already found that the two names clash.
QString DestinationFileSystem::caseClash(const QString &name, const QString &other) const
{
    return QStringLiteral("The archive's name \"%1\" differs only in case from %2, which its folder already holds: "
                          "the %3 file system of %4 does not tell names apart by case, so both would be one file. "
                          "Give this backup's archive another name or folder.")
        .arg(ShownName::escaped(name), ShownName::escaped(other), m_name, ShownName::escaped(m_drive.rootPath));
}
