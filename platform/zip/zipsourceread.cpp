/*
 * Opens a source file by path, checks through the descriptor that it is the expected inode, and
 * reads it by offset. The status filled in by open() is the baseline unchangedSince() compares
 * with, so the caller keeps it with the descriptor, which is the caller's to close once Opened.
 */
#include "platform/zip/zipsourceread.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace ZipSourceRead {

Outcome open(const QByteArray &path, quint64 device, quint64 inode, int &fd, struct stat &opened)
{
    fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Not to be opened: a link now (ELOOP), a socket (ENXIO), or a file gone or
        // closed to us. Only what is still there in another form was replaced.
        struct stat now;
        if (::lstat(path.constData(), &now) != 0)
            return Unreadable;
        const bool same = S_ISREG(now.st_mode) && quint64(now.st_dev) == device && quint64(now.st_ino) == inode;
        return same ? Unreadable : Replaced;
    }
    // Asked of the descriptor, not the path: what is checked is the very file that will be read,
    // even if the path changes meanwhile.
    const bool same = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && quint64(opened.st_dev) == device
        && quint64(opened.st_ino) == inode;
    if (!same) {
        ::close(fd);
        fd = -1;
        return Replaced;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fd = -1;
        return Unreadable;
    }
    return Opened;
}

qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        // A short read goes on where it stopped: 3 of 10 bytes got at offset 100 leave 7 to read
        // at 103.
        const ssize_t n = pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool unchangedSince(int fd, const struct stat &opened)
{
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec;
}

} // namespace ZipSourceRead
