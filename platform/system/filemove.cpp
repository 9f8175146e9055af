#include "platform/system/filemove.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileMove {

bool withoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag (some network shares): a second name is made only
    // when the name is free, then the first goes.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        // Nor second names (FAT, some shares): the name is looked at just before.
        struct stat st;
        if (::lstat(target.constData(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return ::rename(source.constData(), target.constData()) == 0;
    }
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        errno = error;
        return false;
    }
    return true;
}

} // namespace FileMove
