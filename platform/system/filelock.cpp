#include "platform/system/filelock.h"

#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Never through a link at the name, never waiting on a named pipe or a device put there.
constexpr int OpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// A new file under the name, already locked when the name appears: made under a
// temporary name beside it, locked, then linked to the name. -1 when it cannot be made,
// with errno EEXIST when another file took the name first. On a file system without hard
// links it is made under its name and locked after, as the only way left.
int createLocked(const QByteArray &name)
{
    QByteArray temporary = name + FileLock::TemporarySuffix;
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool linked = locked && ::link(temporary.constData(), name.constData()) == 0;
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked)
        return fd;
    ::close(fd);
    if (locked && error != EEXIST)
        return ::open(name.constData(), OpenFlags | O_CREAT, 0600);
    errno = error;
    return -1;
}

} // namespace

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock(const QString &path, bool create)
{
    unlock();
    m_error = 0;
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), OpenFlags);
    if (fd < 0 && errno == ENOENT && create) {
        fd = createLocked(name);
        // Made by another process meanwhile: that file is the one to lock.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(name.constData(), OpenFlags);
    }
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    const auto refuse = [&](int error) {
        m_error = error;
        ::close(fd);
        return false;
    };
    // A pipe or a device put at the name is neither locked nor written.
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        return refuse(errno);
    if (!S_ISREG(opened.st_mode))
        return refuse(EINVAL);
    // The name must still lead to the file locked: a holder that finished with the file
    // removes it before it lets go.
    struct stat named;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::stat(name.constData(), &named) != 0)
        return refuse(errno);
    // Another holder removed or replaced it meanwhile: in use.
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return refuse(EWOULDBLOCK);
    m_fd = fd;
    m_path = path;
    return true;
}

bool FileLock::heldElsewhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared lock is refused exactly while another has it locked exclusively.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

QByteArray FileLock::contents() const
{
    QByteArray bytes;
    if (m_fd < 0)
        return bytes;
    char block[4096];
    for (ssize_t n; (n = ::pread(m_fd, block, sizeof block, off_t(bytes.size()))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        bytes.append(block, n);
    }
    return bytes;
}

bool FileLock::removeFile() const
{
    struct stat locked;
    if (m_fd < 0 || ::fstat(m_fd, &locked) != 0)
        return false;
    const QFileInfo file(QDir::cleanPath(QFileInfo(m_path).absoluteFilePath()));
    const SharedFolderFile::Folder folder(file.path());
    const SharedFolderFile::Identity named = folder.identity(file.fileName());
    if (named.exists && (named.device != quint64(locked.st_dev) || named.inode != quint64(locked.st_ino))) {
        errno = ESTALE;
        return false;
    }
    return named.exists && folder.removeFile(file.fileName());
}

bool FileLock::replaceContents(const QByteArray &bytes)
{
    if (m_fd < 0)
        return false;
    struct stat now;
    if (::fstat(m_fd, &now) != 0)
        return false;
    if (bytes.size() > now.st_size) {
        if (const int error = ::posix_fallocate(m_fd, 0, off_t(bytes.size())); error != 0) {
            errno = error;
            return false;
        }
    }
    // Written over the old contents, then cut to length: the file is never empty between.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n <= 0)
            return false;
        done += n;
    }
    return ::ftruncate(m_fd, off_t(bytes.size())) == 0 && ::fdatasync(m_fd) == 0;
}

void FileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
