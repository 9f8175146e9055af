#include "platform/profile/regularfile.h"

#include "platform/profile/usersgroup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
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
    ~Descriptor() { close(); }
    Descriptor &operator=(Descriptor &&other)
    {
        close();
        fd = std::exchange(other.fd, -1);
        return *this;
    }
    void close()
    {
        if (fd >= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
        fd = -1;
    }
};

} // namespace

bool othersCanWrite(const struct stat &st)
{
    const bool otherOwner = st.st_uid != ::geteuid() && st.st_uid != 0;
    const bool groupWrites = (st.st_mode & S_IWGRP) != 0 && !UsersGroup::isPrivate(st.st_gid);
    return otherOwner || groupWrites || (st.st_mode & S_IWOTH) != 0;
}

namespace {

// As many links as the system follows on one path.
constexpr int MostFolderLinks = 40;

// The names of a path, without empty ones and ".".
std::deque<std::string> pathNames(const std::string &path)
{
    std::deque<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (const std::string name = path.substr(start, end - start); !name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

} // namespace

int openFolderIn(int folder, const char *name, bool onTheWay, NotAFolder *found)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || (errno != EACCES && errno != ENOTDIR))
        return fd;
    // Whatever stands at the name now, held by one descriptor, so that what is said of it and
    // what is opened are the same thing.
    Descriptor seen{::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st;
    if (seen.fd < 0 || ::fstat(seen.fd, &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode)) {
        const int opened = ::openat(seen.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return opened >= 0 || errno != EACCES || !onTheWay ? opened : std::exchange(seen.fd, -1);
    }
    if (found) {
        found->status = st;
        found->linkTarget.clear();
        if (S_ISLNK(st.st_mode)) {
            std::string target(PATH_MAX, '\0');
            const ssize_t size = ::readlinkat(seen.fd, "", target.data(), target.size());
            if (size > 0 && std::size_t(size) < target.size())
                found->linkTarget = target.substr(0, std::size_t(size));
        }
    }
    errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    return -1;
}

int openFolder(const std::string &path, bool make, unsigned mode, std::string &refused)
{
    std::deque<std::string> names = pathNames(path);
    const bool absolute = !path.empty() && path.front() == '/';
    Descriptor folder{::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::string reached = absolute ? std::string() : std::string(".");
    int links = 0;
    // How many of the names ahead a link's target gave: never made, as a link to nothing
    // is no folder to make.
    std::size_t linked = 0;
    while (folder.fd >= 0 && !names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool fromLink = linked > 0;
        linked -= fromLink ? 1 : 0;
        const bool onTheWay = !names.empty();
        NotAFolder found;
        Descriptor next{openFolderIn(folder.fd, name.c_str(), onTheWay, &found)};
        if (next.fd < 0 && errno == ENOENT && make && !fromLink
            && (::mkdirat(folder.fd, name.c_str(), mode) == 0 || errno == EEXIST))
            next.fd = openFolderIn(folder.fd, name.c_str(), onTheWay, &found);
        if (next.fd < 0 && errno == ELOOP) {
            struct stat here;
            const bool own = found.status.st_uid == ::geteuid() || found.status.st_uid == 0
                || (::fstat(folder.fd, &here) == 0 && !othersCanWrite(here));
            const std::string target = own ? found.linkTarget : std::string();
            if (target.empty() || ++links > MostFolderLinks) {
                refused = reached + '/' + name;
                errno = ELOOP;
                return -1;
            }
            if (target.front() == '/') {
                folder = Descriptor{::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
                reached.clear();
            }
            const std::deque<std::string> leadsTo = pathNames(target);
            names.insert(names.begin(), leadsTo.begin(), leadsTo.end());
            linked += leadsTo.size();
            continue;
        }
        if (next.fd < 0)
            return -1;
        std::swap(folder.fd, next.fd);
        reached += '/' + name;
    }
    return std::exchange(folder.fd, -1);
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
