#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sharedFolderWritableByOthers(const struct stat &folder)
{
    return folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

namespace SharedFolderFile {

bool othersCanWrite(const QString &folder)
{
    struct stat st;
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && sharedFolderWritableByOthers(st);
}

bool isForeignLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && othersCanWrite(info.absolutePath());
}

Opened openForWriting(QFile &file, const QString &path, bool append)
{
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Opened::Failed;
    // The folder as it is opened decides, so that no link can be put in between.
    struct stat st;
    const bool shared = ::fstat(folder, &st) != 0 || sharedFolderWritableByOthers(st);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC) | (shared ? O_NOFOLLOW : 0);
    const QByteArray name = QFile::encodeName(info.fileName());
    const int fd = ::openat(folder, name.constData(), flags, 0666);
    // Whatever the system answered (ELOOP, or EACCES where protected links apply), a link
    // there is named as such.
    const bool link = fd < 0 && shared && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode);
    ::close(folder);
    if (fd < 0)
        return link ? Opened::Link : Opened::Failed;
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Opened::Failed;
    }
    return Opened::Yes;
}

} // namespace SharedFolderFile
