#include "platform/profile/regularfile.h"

#include "platform/profile/usersgroup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The access ACL as the system keeps it in an extended attribute: a header (the format's
// version) and entries of a tag, the permissions and a user's or group's number, each
// field little-endian.
constexpr const char *AccessAclAttribute = "system.posix_acl_access";
constexpr std::uint32_t AccessAclVersion = 2;
constexpr std::size_t AccessAclHeaderSize = 4;
constexpr std::size_t AccessAclEntrySize = 8;
enum AccessAclTag : std::uint16_t { AclNamedUser = 0x02, AclOwningGroup = 0x04, AclNamedGroup = 0x08 };
constexpr std::uint16_t AclWrite = 0x02;

// The field of `size` bytes at `bytes` of an ACL entry.
std::uint32_t aclField(const unsigned char *bytes, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes of the access ACL of the file open at `fd` into `acl` (none where it has
// none, or its file system keeps none); false when they cannot be read.
bool readAccessAcl(int fd, std::string &acl)
{
    // A descriptor opened only to reach the file gives its attributes through its link in
    // /proc, which leads to that file whatever has its name now.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    bool throughProc = false;
    const auto get = [&](void *bytes, std::size_t size) {
        if (!throughProc) {
            const ssize_t got = ::fgetxattr(fd, AccessAclAttribute, bytes, size);
            if (got >= 0 || errno != EBADF)
                return got;
            throughProc = true;
        }
        return ::getxattr(opened.c_str(), AccessAclAttribute, bytes, size);
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            acl.clear();
            return errno == ENODATA || errno == EOPNOTSUPP;
        }
        acl.assign(std::size_t(size), '\0');
        const ssize_t read = get(acl.data(), acl.size());
        if (read >= 0) {
            acl.resize(std::size_t(read));
            return true;
        }
        // Changed between the two looks: looked at again.
        if (errno != ERANGE)
            return false;
    }
    return false;
}

} // namespace

Writers othersCanWrite(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & S_IWOTH) != 0)
        return {Writers::OwnerOrMode};
    // Where the file has an access ACL, the group's write bit is its mask: without it, no
    // one the ACL names may write either.
    if ((st.st_mode & S_IWGRP) == 0)
        return {};
    std::string acl;
    if (!readAccessAcl(fd, acl))
        return {Writers::OwnerOrMode};
    if (acl.empty())
        return UsersGroup::isPrivate(st.st_gid) ? Writers{} : Writers{Writers::OwnerOrMode};
    const auto *bytes = reinterpret_cast<const unsigned char *>(acl.data());
    if (acl.size() < AccessAclHeaderSize || (acl.size() - AccessAclHeaderSize) % AccessAclEntrySize != 0
        || aclField(bytes, 4) != AccessAclVersion)
        return {Writers::OwnerOrMode};
    for (std::size_t at = AccessAclHeaderSize; at < acl.size(); at += AccessAclEntrySize) {
        const auto tag = std::uint16_t(aclField(bytes + at, 2));
        const auto permissions = std::uint16_t(aclField(bytes + at + 2, 2));
        const auto id = aclField(bytes + at + 4, 4);
        if ((permissions & AclWrite) == 0)
            continue;
        if (tag == AclNamedUser && id != ::geteuid() && id != 0)
            return {Writers::AclUser, id};
        if (tag == AclNamedGroup && !UsersGroup::isPrivate(gid_t(id)))
            return {Writers::AclGroup, id};
        if (tag == AclOwningGroup && !UsersGroup::isPrivate(st.st_gid))
            return {Writers::OwnerOrMode};
    }
    return {};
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
            const bool own = found.status.st_uid == ::geteuid() || found.status.st_uid == 0 || !othersCanWrite(folder.fd);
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
    if (folder.fd < 0)
        return -1;
    const bool shared = bool(othersCanWrite(folder.fd));
    struct stat st;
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
