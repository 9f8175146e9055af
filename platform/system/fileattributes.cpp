#include "platform/system/fileattributes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileAttributes {

namespace {

constexpr char kArchivedAttribute[] = "user.pendrel.archived";

// The modification time in nanoseconds as text, the mark kept when a file is archived.
QByteArray modificationMark(const timespec &modified)
{
    const long long ns = static_cast<long long>(modified.tv_sec) * 1000000000LL + modified.tv_nsec;
    return QByteArray::number(ns);
}

// A file opened to have its mode and mark changed: never waited on (a named pipe at the
// name), and changed as opened, whatever another puts at its name meanwhile. A link at the
// name is not opened: it is not the file its mark is read from, and another user may have
// put it there to have the change made to a file of the user's.
class OpenedFile
{
public:
    explicit OpenedFile(const QByteArray &native)
        : m_fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW))
    {
        if (m_fd >= 0 && ::fstat(m_fd, &m_status) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const struct stat &status() const { return m_status; }
    mode_t mode() const { return m_status.st_mode & 07777; }
    bool setMode(mode_t mode)
    {
        if (mode == this->mode())
            return true;
        if (::fchmod(m_fd, mode) != 0)
            return false;
        m_status.st_mode = (m_status.st_mode & ~mode_t(07777)) | mode;
        return true;
    }

private:
    int m_fd;
    struct stat m_status {};
};

// Whether the file at the name changed since it was marked as backed up: its mark is read
// from the file at the name itself, never through a link there, and without opening it (a
// named pipe is never waited on, and a walk of the sources opens no file to read marks). A
// file whose mark cannot be read counts as changed.
bool changedSinceArchived(const QByteArray &native, const timespec &modified)
{
    char buffer[64];
    const ssize_t length = ::lgetxattr(native.constData(), kArchivedAttribute, buffer, sizeof buffer - 1);
    if (length < 0)
        return true;
    return QByteArray(buffer, length) != modificationMark(modified);
}

// Runs change, which alters the file's extended attributes. The system lets only a
// writer change them, so a read-only file is made writable for its owner meanwhile.
template<typename Change>
bool withOwnerWrite(OpenedFile &file, Change change)
{
    const mode_t mode = file.mode();
    const bool lend = (mode & S_IWUSR) == 0 && geteuid() == file.status().st_uid;
    if (lend && !file.setMode(mode | S_IWUSR))
        return false;
    const bool done = change();
    if (lend && !file.setMode(mode))
        return false;
    return done;
}

// Marks the opened file as backed up, or as changed.
bool setArchiveOf(OpenedFile &file, bool changed)
{
    const int fd = file.descriptor();
    if (changed) {
        return withOwnerWrite(file, [fd] {
            return ::fremovexattr(fd, kArchivedAttribute) == 0 || errno == ENODATA || errno == ENOTSUP;
        });
    }
    const QByteArray mark = modificationMark(file.status().st_mtim);
    return withOwnerWrite(file, [fd, &mark] {
        return ::fsetxattr(fd, kArchivedAttribute, mark.constData(), mark.size(), 0) == 0;
    });
}

} // namespace

int get(const QString &path)
{
    return get(QFile::encodeName(path));
}

int get(const QByteArray &native)
{
    struct stat st {};
    if (stat(native.constData(), &st) != 0)
        return -1;
    return get(native, st.st_mode, st.st_mtim);
}

int get(const QByteArray &native, quint32 mode, const timespec &modified)
{
    int attributes = Normal;
    if ((mode & S_IWUSR) == 0)
        attributes |= ReadOnly;
    const QByteArrayView name = QByteArrayView(native).sliced(native.lastIndexOf('/') + 1);
    if (name.startsWith('.') && name != "." && name != "..")
        attributes |= Hidden;
    if (S_ISDIR(mode))
        attributes |= Directory;
    else if (changedSinceArchived(native, modified))
        attributes |= Archive;
    return attributes;
}

bool setArchive(const QString &path, bool changed)
{
    OpenedFile file(QFile::encodeName(path));
    return file.isOpen() && setArchiveOf(file, changed);
}

bool set(const QString &path, int attributes)
{
    OpenedFile file(QFile::encodeName(path));
    if (!file.isOpen())
        return false;
    mode_t mode = file.mode();
    if (attributes & ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (!file.setMode(mode))
        return false;
    if (S_ISDIR(file.status().st_mode))
        return true;
    return setArchiveOf(file, (attributes & Archive) != 0);
}

} // namespace FileAttributes
