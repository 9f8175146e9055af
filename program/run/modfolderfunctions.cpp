#include "program/run/modfolderfunctions.h"

#include "platform/system/driveinfo.h"
#include "platform/profile/regularfile.h"
#include "platform/system/fileattributes.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modFolderFunctions {

namespace {

struct Entry
{
    QByteArray name;
    struct stat info;
};

bool refused(int error)
{
    return error == EACCES || error == EPERM;
}

// Opens a folder below dirfd (or the path itself) without following a link.
int openFolder(int dirfd, const char *name)
{
    return RegularFile::openFolderIn(dirfd, name);
}

// The entries of an open folder in listing order, read without following links. The
// descriptor is taken over. False with errno set when the listing fails.
bool listFolder(int fd, QList<Entry> &entries)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    errno = 0;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        Entry entry{name, {}};
        if (::fstatat(::dirfd(dir), item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.append(entry);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

void attributePass(const QByteArray &folder, dev_t device)
{
    QList<Entry> entries;
    if (!listFolder(openFolder(AT_FDCWD, folder.constData()), entries))
        return;
    for (const Entry &entry : entries) {
        if (!S_ISREG(entry.info.st_mode))
            continue;
        const QByteArray path = folder + '/' + entry.name;
        if (FileAttributes::get(path) != FileAttributes::Archive)
            FileAttributes::set(QFile::decodeName(path), FileAttributes::Archive);
    }
    for (const Entry &entry : entries)
        if (S_ISDIR(entry.info.st_mode) && entry.info.st_dev == device)
            attributePass(folder + '/' + entry.name, device);
}

// Deletes what the open folder holds; the descriptor is taken over. False when a failure
// other than a permission refusal stopped it.
bool clearFolder(int fd, dev_t device)
{
    const int keep = ::dup(fd);
    QList<Entry> entries;
    if (!listFolder(fd, entries)) {
        const int error = errno;
        ::close(keep);
        errno = error;
        return false;
    }
    bool completed = true;
    // Files (and links) first, then the folders, each in listing order.
    for (const Entry &entry : entries) {
        if (S_ISDIR(entry.info.st_mode))
            continue;
        if (::unlinkat(keep, entry.name.constData(), 0) != 0 && !refused(errno) && errno != ENOENT) {
            completed = false;
            break;
        }
    }
    for (int i = 0; completed && i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        // Another file system mounted below the folder is not part of the wipe.
        if (!S_ISDIR(entry.info.st_mode) || entry.info.st_dev != device)
            continue;
        // Deletion is forced: a folder that refuses changes to its contents is opened up.
        if ((entry.info.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmodat(keep, entry.name.constData(), entry.info.st_mode | S_IRWXU, AT_SYMLINK_NOFOLLOW);
        const int sub = openFolder(keep, entry.name.constData());
        if (sub < 0) {
            if (refused(errno) || errno == ENOENT)
                continue;
            completed = false;
            break;
        }
        if (!clearFolder(sub, device)) {
            if (refused(errno))
                continue;
            completed = false;
            break;
        }
        // A folder that still holds refused items stays.
        if (::unlinkat(keep, entry.name.constData(), AT_REMOVEDIR) != 0 && !refused(errno) && errno != ENOTEMPTY &&
            errno != EEXIST && errno != ENOENT) {
            completed = false;
            break;
        }
    }
    const int error = errno;
    ::close(keep);
    errno = error;
    return completed;
}

} // namespace

void ClearDownFolderStructure_AddSubFolder(const QString &pobjFolder)
{
    struct stat info;
    const QByteArray folder = QFile::encodeName(pobjFolder);
    if (::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        attributePass(folder, info.st_dev);
}

bool MayWipe(const QString &strPath)
{
    if (strPath.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir(strPath).absolutePath());
    return folder != u"/" && DriveInfoProvider::instance().driveFor(folder).kind == DriveInfo::Removable;
}

bool ClearDownFolderStructure(const QString &strPath)
{
    if (!MayWipe(strPath))
        return false;
    const QString folder = QDir::cleanPath(QDir(strPath).absolutePath());
    const QByteArray native = QFile::encodeName(folder);
    const int fd = openFolder(AT_FDCWD, native.constData());
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ClearDownFolderStructure_AddSubFolder(folder);
    return clearFolder(fd, info.st_dev);
}

} // namespace modFolderFunctions
