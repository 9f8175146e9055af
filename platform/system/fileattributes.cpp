#include "platform/system/fileattributes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

bool changedSinceArchived(const QByteArray &native, const timespec &modified)
{
    char buffer[64];
    const ssize_t length = getxattr(native.constData(), kArchivedAttribute, buffer, sizeof buffer - 1);
    if (length < 0)
        return true;
    return QByteArray(buffer, length) != modificationMark(modified);
}

// Runs change, which alters the file's extended attributes. The system lets only a
// writer change them, so a read-only file is made writable for its owner meanwhile.
template<typename Change>
bool withOwnerWrite(const QByteArray &native, const struct stat &st, Change change)
{
    const mode_t mode = st.st_mode & 07777;
    const bool lend = (mode & S_IWUSR) == 0 && geteuid() == st.st_uid;
    if (lend && chmod(native.constData(), mode | S_IWUSR) != 0)
        return false;
    const bool done = change();
    if (lend && chmod(native.constData(), mode) != 0)
        return false;
    return done;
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
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (stat(native.constData(), &st) != 0)
        return false;
    if (changed) {
        return withOwnerWrite(native, st, [&native] {
            return removexattr(native.constData(), kArchivedAttribute) == 0 || errno == ENODATA || errno == ENOTSUP;
        });
    }
    const QByteArray mark = modificationMark(st.st_mtim);
    return withOwnerWrite(native, st, [&native, &mark] {
        return setxattr(native.constData(), kArchivedAttribute, mark.constData(), mark.size(), 0) == 0;
    });
}

bool set(const QString &path, int attributes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (stat(native.constData(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(native.constData(), mode) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return true;
    return setArchive(path, (attributes & Archive) != 0);
}

} // namespace FileAttributes
