// A read error half way through a file: while PENDREL_READ_FAULT names a file suffix, a
// read of a file whose path ends in it fails with EIO once the file's first bytes have
// been read. Linked into the test binary it stands in for the C library's read(); built
// alone as a shared library it is an LD_PRELOAD shim for any program:
//   g++ -shared -fPIC -o readfault.so readfault.cpp
//   PENDREL_READ_FAULT=.ZVB LD_PRELOAD=./readfault.so program

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool faultFor(int fd)
{
    const char *suffix = std::getenv("PENDREL_READ_FAULT");
    if (!suffix || !*suffix || ::lseek(fd, 0, SEEK_CUR) <= 0)
        return false;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0)
        return false;
    const size_t length = std::strlen(suffix);
    return size_t(size) >= length && std::memcmp(target + size - length, suffix, length) == 0;
}

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (faultFor(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}
