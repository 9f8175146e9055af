#include "platform/zip/sfx/sfxextraction.h"

#include "platform/profile/regularfile.h"
#include "platform/zip/sfx/sfxcipher.h"
#include "platform/zip/zipentrynames.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::size_t Block = 1 << 20;
constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;
// How many numbered names are tried for a folder made new.
constexpr int FolderNumbers = 1000;

bool isDrivePrefix(const std::string &part)
{
    return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// The write bits for group and others that the user's mask removes.
mode_t maskedWriteBits()
{
    static const mode_t masked = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask & (S_IWGRP | S_IWOTH);
    }();
    return masked;
}

// The permission bits an entry made on a Unix system carries, or the usual ones. The
// sticky bit is kept; set-user-ID and set-group-ID are not (as unzip and the program's
// own restore give them back), nor the write bits for group and others that the user's
// mask removes from the user's own new files.
mode_t modeOf(const SfxEntry &entry, bool directory)
{
    const mode_t stored = mode_t(entry.unixMode()) & 01777;
    if (stored & 0777)
        return stored & ~maskedWriteBits();
    return directory ? 0755 : 0644;
}

bool writeAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Creates a file of its own beside `name` in the folder open as `parent`, never
// following or reusing what is there; its name (kept within the limit of a name,
// whatever the length of `name`) goes to `partial`. The descriptor, or -1.
int createBeside(int parent, const std::string &name, mode_t mode, std::string &partial)
{
    const std::string tag = ".part-" + std::to_string(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = tag + std::to_string(attempt);
        partial = name.substr(0, NAME_MAX - suffix.size()) + suffix;
        const int fd = ::openat(parent, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Why a file or folder (`what`) could not be written, from the system's error number, as
// the program's restore says it.
std::string writeFailure(const std::string &what, int error)
{
    if (error == ENAMETOOLONG)
        return what + " could not be written: its name is too long for the file system";
    return what + " could not be written: " + std::strerror(error);
}

// Why the folder at `path` cannot be had: a link not followed (`refused`), or the
// system's error.
std::string folderFailure(const std::string &path, const std::string &refused, int error = errno)
{
    if (error == ELOOP && !refused.empty())
        return "cannot create the folder " + path + ": " + refused
            + " is a symbolic link in a folder others can write; it was not followed";
    return "cannot create the folder " + path + ": " + std::strerror(error);
}

// Whether a link at the end of `parts` that points at `target` stays inside the folder.
bool linkStaysInside(const std::vector<std::string> &parts, const std::string &target)
{
    if (target.empty() || target.front() == '/')
        return false;
    std::size_t depth = parts.size() - 1;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string part = target.substr(start, end - start);
        if (part == "..") {
            if (depth == 0)
                return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

SfxExtraction::SfxExtraction(const SfxArchive &archive, const std::string &targetFolder, const std::string &password)
    : m_archive(archive)
    , m_target(targetFolder)
    , m_password(password)
{
}

SfxExtraction::~SfxExtraction()
{
    if (m_targetFd >= 0)
        ::close(m_targetFd);
}

bool SfxExtraction::fail(const std::string &why)
{
    m_error = why;
    return false;
}

std::vector<std::string> SfxExtraction::safeParts(const SfxEntry &entry)
{
    const std::string &name = entry.name;
    // No file name holds a NUL: the name would end there.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // ".." takes back the part before it; a name that climbs above the folder is refused.
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty() || isDrivePrefix(parts.front()))
        return {};
    return parts;
}

std::string SfxExtraction::freeFolder(const std::string &folder)
{
    struct stat st;
    std::string name = folder;
    for (int number = 2; ::lstat(name.c_str(), &st) == 0 && number < FolderNumbers; ++number)
        name = folder + '-' + std::to_string(number);
    return name;
}

bool SfxExtraction::open()
{
    std::string refused;
    if (!m_makeNew) {
        m_targetFd = RegularFile::openFolder(m_target, true, 0755, refused);
        return m_targetFd >= 0 || fail(folderFailure(m_target, refused));
    }
    // The folders above it made where missing; the folder itself made new in the folder
    // above, never one that was there, nor a link's target.
    const std::size_t slash = m_target.find_last_of('/');
    const std::string above = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                         : m_target.substr(0, slash);
    const int parent = RegularFile::openFolder(above, true, 0755, refused);
    if (parent < 0)
        return fail(folderFailure(above, refused));
    const std::string asked = m_target;
    const std::string name = m_target.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string made = name;
    for (int number = 2; ::mkdirat(parent, made.c_str(), 0755) != 0; ++number) {
        if (errno != EEXIST || number >= FolderNumbers) {
            const int error = errno;
            ::close(parent);
            return fail(folderFailure(m_target, {}, error));
        }
        made = name + '-' + std::to_string(number);
        m_target = asked + '-' + std::to_string(number);
    }
    // The folder made, opened in the folder above: not another put at its name meanwhile.
    m_targetFd = RegularFile::openFolderIn(parent, made.c_str());
    const int error = errno;
    ::close(parent);
    struct stat st;
    if (m_targetFd >= 0 && (::fstat(m_targetFd, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(m_targetFd);
        m_targetFd = -1;
        return fail("cannot create the folder " + m_target + ": another's folder was put at its name meanwhile");
    }
    return m_targetFd >= 0 || fail(folderFailure(m_target, error == ELOOP ? m_target : std::string(), error));
}

bool SfxExtraction::targetInPlace() const
{
    std::string refused;
    const int again = RegularFile::openFolder(m_target, false, 0, refused);
    struct stat named;
    struct stat opened;
    const bool same = again >= 0 && ::fstat(again, &named) == 0 && ::fstat(m_targetFd, &opened) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (again >= 0)
        ::close(again);
    return same;
}

std::string SfxExtraction::whereNow() const
{
    char path[PATH_MAX];
    const std::string opened = "/proc/self/fd/" + std::to_string(m_targetFd);
    const ssize_t size = ::readlink(opened.c_str(), path, sizeof path);
    struct stat st;
    // A folder removed since is nowhere.
    const bool there = ::fstat(m_targetFd, &st) == 0 && st.st_nlink > 0;
    return there && size > 0 && std::size_t(size) < sizeof path && path[0] == '/' ? std::string(path, std::size_t(size))
                                                                                   : std::string();
}

// Walks down the parent folders of the last part, creating them, and returns the
// innermost one open (or -1). A symbolic link or a file on the way stops the walk.
int SfxExtraction::openParent(const std::vector<std::string> &parts)
{
    int fd = ::dup(m_targetFd);
    std::string path;
    for (std::size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        path += '/' + parts[i];
        if (::mkdirat(fd, parts[i].c_str(), 0755) == 0)
            m_made.insert(path);
        const int next = RegularFile::openFolderIn(fd, parts[i].c_str());
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool SfxExtraction::passwordOpens(const SfxEntry &entry)
{
    std::uint64_t offset = 0;
    return m_archive.dataOffset(entry, offset) && cipherFor(entry, offset);
}

std::unique_ptr<SfxCipher> SfxExtraction::cipherFor(const SfxEntry &entry, std::uint64_t offset)
{
    auto cipher = SfxCipher::forEntry(entry, m_password);
    std::vector<unsigned char> header(cipher->headerSize());
    if (entry.compressedSize < header.size() + cipher->trailerSize() || !m_archive.read(offset, header.data(), header.size())) {
        fail("the archive is damaged");
        return nullptr;
    }
    m_wrongPassword = !cipher->accepts(header.data());
    if (m_wrongPassword) {
        fail("the password is wrong");
        return nullptr;
    }
    return cipher;
}

bool SfxExtraction::extract(const SfxEntry &entry)
{
    m_wrongPassword = false;
    const std::vector<std::string> parts = safeParts(entry);
    if (parts.empty())
        return fail("the name leads outside the folder; not extracted");
    std::string destination = m_target;
    for (const std::string &part : parts)
        destination += '/' + part;
    if (ZipEntryNames::tooLong(destination))
        return fail(writeFailure(entry.directory() ? "the folder" : "the file", ENAMETOOLONG));
    const int parent = openParent(parts);
    if (parent < 0)
        return fail(errno == ENAMETOOLONG || errno == ENOSPC || errno == EDQUOT || errno == EROFS
                        ? writeFailure("its folder", errno)
                        : std::string("its folder cannot be created, or is a link"));
    bool ok = true;
    if (entry.directory()) {
        // Filled first, it takes its own mode and time once every entry is extracted.
        std::string path;
        for (const std::string &part : parts)
            path += '/' + part;
        const bool made = ::mkdirat(parent, parts.back().c_str(), 0700) == 0 || m_made.count(path) != 0;
        const int fd = RegularFile::openFolderIn(parent, parts.back().c_str());
        ok = fd >= 0
            || fail(errno == ENAMETOOLONG ? writeFailure("the folder", errno) : "the folder cannot be created, or is a link");
        if (fd >= 0) {
            ::close(fd);
            m_folders.push_back({parts, made ? modeOf(entry, true) : mode_t(0), entry.modified});
        }
    } else if (S_ISLNK(entry.unixMode())) {
        ok = writeLink(parent, parts, entry);
    } else {
        ok = writeFile(parent, parts.back(), entry);
    }
    ::close(parent);
    return ok;
}

void SfxExtraction::finish()
{
    // Deepest first, so that a folder's time is not changed again by what goes into it
    // and a folder that may not be written to is filled before it takes its mode.
    std::stable_sort(m_folders.begin(), m_folders.end(),
                     [](const Folder &a, const Folder &b) { return a.parts.size() > b.parts.size(); });
    for (const Folder &folder : m_folders) {
        const int parent = openParent(folder.parts);
        const int fd = parent < 0 ? -1 : RegularFile::openFolderIn(parent, folder.parts.back().c_str());
        if (parent >= 0)
            ::close(parent);
        if (fd < 0)
            continue;
        const timespec times[2] = {{folder.modified, 0}, {folder.modified, 0}};
        ::futimens(fd, times);
        if (folder.mode)
            ::fchmod(fd, folder.mode);
        ::close(fd);
    }
    m_folders.clear();
}

bool SfxExtraction::writeFile(int parent, const std::string &name, const SfxEntry &entry)
{
    std::string partial;
    const int fd = createBeside(parent, name, modeOf(entry, false), partial);
    if (fd < 0)
        return fail(writeFailure("the file", errno));
    bool ok = readData(entry, [&](const unsigned char *data, std::size_t size) {
        return writeAll(fd, data, size) || fail(writeFailure("the file", errno));
    });
    const timespec times[2] = {{entry.modified, 0}, {entry.modified, 0}};
    ::futimens(fd, times);
    ok = (::close(fd) == 0 || fail(writeFailure("the file", errno))) && ok;
    if (ok && ::renameat(parent, partial.c_str(), parent, name.c_str()) != 0)
        ok = fail(errno == ENAMETOOLONG ? writeFailure("the file", errno)
                                        : std::string("the file cannot take the place of what is there"));
    if (!ok)
        ::unlinkat(parent, partial.c_str(), 0);
    return ok;
}

// A link is made under a name of its own beside the destination, which it replaces in
// one rename; one that points outside the folder is not made.
bool SfxExtraction::writeLink(int parent, const std::vector<std::string> &parts, const SfxEntry &entry)
{
    std::string target;
    const bool read = readData(entry, [&](const unsigned char *data, std::size_t size) {
        target.append(reinterpret_cast<const char *>(data), size);
        return target.size() < PATH_MAX || fail("the link is damaged");
    });
    if (!read)
        return false;
    if (target.find('\0') != std::string::npos || !linkStaysInside(parts, target))
        return fail("the link points outside the folder (" + target + "); not made");
    std::string partial;
    const int fd = createBeside(parent, parts.back(), 0600, partial);
    if (fd < 0)
        return fail(std::string("the link cannot be created: ") + std::strerror(errno));
    ::close(fd);
    ::unlinkat(parent, partial.c_str(), 0);
    if (::symlinkat(target.c_str(), parent, partial.c_str()) != 0)
        return fail(std::string("the link cannot be created: ") + std::strerror(errno));
    if (::renameat(parent, partial.c_str(), parent, parts.back().c_str()) != 0) {
        ::unlinkat(parent, partial.c_str(), 0);
        return fail("the link cannot take the place of what is there");
    }
    return true;
}

bool SfxExtraction::readData(const SfxEntry &entry, const Sink &sink)
{
    if (entry.method != MethodStored && entry.method != MethodDeflated)
        return fail("compression method " + std::to_string(entry.method) + " is not supported");
    std::uint64_t offset = 0;
    if (!m_archive.dataOffset(entry, offset))
        return fail("the archive is damaged");
    std::uint64_t left = entry.compressedSize;
    std::unique_ptr<SfxCipher> cipher;
    if (entry.encrypted()) {
        if (m_password.empty())
            return fail("the entry is protected by a password");
        cipher = cipherFor(entry, offset);
        if (!cipher)
            return false;
        offset += cipher->headerSize();
        left -= cipher->headerSize() + cipher->trailerSize();
    }

    z_stream z{};
    if (entry.method == MethodDeflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail("out of memory");
    std::vector<unsigned char> in(Block);
    std::vector<unsigned char> out(Block);
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    bool ok = true;
    bool ended = entry.method == MethodStored;
    // Hands decompressed bytes on, stopping at more than the entry's recorded size.
    const auto deliver = [&](const unsigned char *data, std::size_t size) {
        crc = std::uint32_t(crc32(crc, data, uInt(size)));
        produced += size;
        if (produced > entry.size)
            return fail("the data is damaged (longer than recorded)");
        return sink(data, size);
    };
    while (ok && left > 0) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, Block));
        if (!m_archive.read(offset, in.data(), n)) {
            ok = fail("the archive is damaged");
            break;
        }
        offset += n;
        left -= n;
        if (cipher)
            cipher->decrypt(in.data(), n);
        if (entry.method == MethodStored) {
            ok = deliver(in.data(), n);
            continue;
        }
        z.next_in = in.data();
        z.avail_in = uInt(n);
        // Until the input is used up and inflate has nothing more to give for it.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR)
                break;
            if (status != Z_OK && status != Z_STREAM_END) {
                ok = fail("the data is damaged");
                break;
            }
            ended = status == Z_STREAM_END;
            ok = deliver(out.data(), out.size() - z.avail_out);
        } while (ok && !ended && (z.avail_in > 0 || z.avail_out == 0));
    }
    if (entry.method == MethodDeflated)
        inflateEnd(&z);
    if (!ok)
        return false;
    if (cipher) {
        unsigned char trailer[SfxAesCipher::MacSize];
        if (!m_archive.read(offset, trailer, cipher->trailerSize()))
            return fail("the archive is damaged");
        if (!cipher->authentic(trailer))
            return fail("the data is damaged (authentication failed)");
    }
    // The CRC of AE-2 entries is left zero by design: their authentication code is the check.
    if (!ended || produced != entry.size || (entry.aesVersion != 2 && crc != entry.crc))
        return fail(entry.encrypted() && !entry.aesVersion ? "the data is damaged, or the password is wrong (CRC error)"
                                                           : "the data is damaged (CRC error)");
    return true;
}
