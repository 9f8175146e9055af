#include "platform/profile/regularfile.h"

#include "platform/profile/usersgroup.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// A descriptor closed when it goes, errno kept.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    }
};

} // namespace

bool othersCanWrite(const struct stat &st)
{
    const bool otherOwner = st.st_uid != ::geteuid() && st.st_uid != 0;
    const bool groupWrites = (st.st_mode & S_IWGRP) != 0 && !UsersGroup::isPrivate(st.st_gid);
    return otherOwner || groupWrites || (st.st_mode & S_IWOTH) != 0;
}

int openForReading(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    if (*name == '\0') {
        errno = EINVAL;
        return -1;
    }
    const std::string folderPath = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
    const Descriptor folder{::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    struct stat st;
    if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0)
        return -1;
    const bool shared = othersCanWrite(st);
    // Looked at before it is opened: opening a device may act on it.
    if (::fstatat(folder.fd, name, &st, shared ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    Descriptor file{::openat(folder.fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (shared ? O_NOFOLLOW : 0))};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (::fcntl(file.fd, F_SETFL, 0) != 0)
        return -1;
    return std::exchange(file.fd, -1);
}

} // namespace RegularFile
