// What is gone: the record's entries of other archive paths, in folders below the one a
// run writes under on a fixed or RAM disk, whose files are no longer there (the folder
// gone, or there without a file of those bytes under the archive's names), each folder
// looked at down from the run's own, on the one file system, never through a link.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/system/driveinfo.h"
#include "program/run/archivename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace ArchiveRecord {

namespace {

// The device of the file system at `path` (not through a link); none when it cannot be read.
std::optional<quint64> archiveRecordDevice(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

// Whether the run sees the folder `folder` below the folder `within` whole: each level
// down from `within` looked up in the one above it, opened there, on the one file system
// (no other disk mounted between), never through a link. `present` says whether it is
// there; a level that cannot be opened or looked up says nothing.
bool archiveRecordSeenBelow(const QString &within, quint64 device, const QString &folder, bool &present)
{
    const QString relative = QDir(within).relativeFilePath(folder);
    if (relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(relative))
        return false;
    QString level = within;
    for (const QString &name : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (name == QStringLiteral("."))
            continue;
        const SharedFolderFile::Folder opened(level);
        if (!opened.isOpen())
            return false;
        errno = 0;
        const SharedFolderFile::Identity found = opened.identity(name);
        if (!found.exists) {
            present = false;
            return errno == ENOENT;
        }
        level = QDir(level).filePath(name);
        if (found.regular || found.device != device || QFileInfo(level).isSymLink())
            return false;
    }
    present = true;
    return SharedFolderFile::Folder(level).isOpen();
}

// The identities of one path of the record (`written`) whose files are not in the
// folder, opened there: the archive's name and its numbered copies there are looked at by
// size, and read only where fewer files than entries have a size. An entry goes only when
// no file of those names holds its bytes.
QStringList archiveRecordNotIn(const SharedFolderFile::Folder &folder, const QString &fileName,
                               const QStringList &written)
{
    QMap<qint64, QStringList> files; // size: names
    for (const QString &name : folder.names(QStringLiteral("*"))) {
        if (name != fileName && ArchiveName::copyNumber(fileName, name) < 0)
            continue;
        const SharedFolderFile::Identity found = folder.identity(name);
        if (found.regular)
            files[found.size] << name;
    }
    QMap<qint64, QStringList> listed; // size: identities
    for (const QString &identity : written)
        listed[identity.section(u':', 0, 0).toLongLong()] << identity;
    QStringList gone;
    for (auto size = listed.cbegin(); size != listed.cend(); ++size) {
        const QStringList here = files.value(size.key());
        if (here.size() >= size.value().size())
            continue;
        QStringList held;
        for (const QString &name : here)
            held << identify(folder, name);
        for (const QString &identity : size.value()) {
            if (!held.removeOne(identity))
                gone << identity;
        }
    }
    return gone;
}

} // namespace

namespace Internal {

// Entries of other folders, of other disks (removable, network or optical, or mounted
// below `within`, and every entry of a removable disk) and of folders that cannot be looked
// at stay: a disk taken out says nothing of what is gone.
QMap<QString, QStringList> goneBelow(const Entries &entries, const QString &archive, const QString &within)
{
    QMap<QString, QStringList> gone;
    if (within.isEmpty())
        return gone;
    const QString base = QDir::cleanPath(QFileInfo(within).absoluteFilePath());
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(base);
    const std::optional<quint64> device = archiveRecordDevice(base);
    if (drive.removable || (drive.kind != DriveInfo::Fixed && drive.kind != DriveInfo::RamDisk) || !device)
        return gone;
    for (const auto &[path, written, disk] : entries) {
        const QFileInfo entry(QDir::cleanPath(path));
        bool present = false;
        if (path == archive || written.isEmpty() || !disk.isNone() || !archiveRecordSeenBelow(base, *device, entry.absolutePath(), present))
            continue;
        const QStringList missing = present
            ? archiveRecordNotIn(SharedFolderFile::Folder(entry.absolutePath()), entry.fileName(), written)
            : written;
        if (!missing.isEmpty())
            gone[path] << missing;
    }
    return gone;
}

} // namespace Internal

} // namespace ArchiveRecord
