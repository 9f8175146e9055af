#include "platform/zip/zipextractpath.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ZipExtractPath {

namespace {

bool isDrivePrefix(const QString &part)
{
    return part.size() >= 2 && part[1] == u':' && part[0].isLetter();
}

// The folder with one separator after it (also for the root folder).
QString asParent(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A relative name of parts that are neither empty, "." nor "..", without a NUL and
// without a drive prefix (a last "/" aside): it needs no cleaning.
bool isPlain(const QString &name)
{
    const qsizetype end = name.endsWith(u'/') ? name.size() - 1 : name.size();
    qsizetype start = 0;
    for (qsizetype at = 0; at <= end; ++at) {
        if (at < end && name[at] != u'/') {
            if (name[at] == QChar() || (name[at] == u':' && start == 0))
                return false;
            continue;
        }
        const qsizetype length = at - start;
        if (length == 0 || (name[start] == u'.' && (length == 1 || (length == 2 && name[start + 1] == u'.'))))
            return false;
        start = at + 1;
    }
    return true;
}

// Partial files are named ".NAME" + this + the writing process's number, "-" and a count.
constexpr char PartialMark[] = ".pendrel-part-";
// ... and carry this extended attribute, whose value is the writing process's number: a
// file of that name made by anything else (the user, an archive restored) does not.
constexpr char PartialAttribute[] = "user.pendrel.partial";

// The process that named the file as its partial file; 0 when it is not one.
pid_t partialWriter(const char *fileName)
{
    const QByteArray name = QByteArray::fromRawData(fileName, qsizetype(std::strlen(fileName)));
    const qsizetype mark = name.lastIndexOf(PartialMark);
    if (!name.startsWith('.') || mark < 2)
        return 0;
    const QList<QByteArray> numbers = name.mid(mark + qsizetype(sizeof PartialMark) - 1).split('-');
    bool pidOk = false;
    bool countOk = false;
    const long long pid = numbers.size() == 2 ? numbers[0].toLongLong(&pidOk) : 0;
    if (numbers.size() == 2)
        numbers[1].toUInt(&countOk);
    return pidOk && countOk && pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

// Whether the file `name` in the folder open as `folderFd` is a partial file that
// `writer` made: a regular file that carries its mark.
bool markedByPartialWriter(int folderFd, const char *name, pid_t writer)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    char value[16] = {};
    const ssize_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fgetxattr(fd, PartialAttribute, value, sizeof value - 1) : -1;
    ::close(fd);
    return size > 0 && QByteArray(value, size) == QByteArray::number(writer);
}

// The path with its last part cut to at most `room` bytes, never inside a character.
QByteArray shortenedLeaf(const QByteArray &path, qsizetype room)
{
    const qsizetype leafStart = path.lastIndexOf('/') + 1;
    if (path.size() - leafStart <= room)
        return path;
    qsizetype cut = leafStart + room;
    while (cut > leafStart && (quint8(path[cut]) & 0xc0) == 0x80)
        --cut;
    return path.left(cut);
}

} // namespace

QString destination(const QString &folder, const QString &entryName, bool storedPaths)
{
    if (storedPaths && isPlain(entryName))
        return asParent(folder) + (entryName.endsWith(u'/') ? entryName.chopped(1) : entryName);
    if (entryName.startsWith(u'/') || entryName.contains(QChar()))
        return {};
    // ".." takes back the part before it: only a name that would climb above the
    // folder has no destination.
    QStringList parts;
    for (const QString &part : entryName.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else if (part != QStringLiteral(".")) {
            parts.append(part);
        }
    }
    if (parts.isEmpty() || isDrivePrefix(parts.first()))
        return {};
    if (!storedPaths)
        parts = QStringList{parts.last()};
    return asParent(folder) + parts.join(u'/');
}

QByteArray nativeDestination(const QString &folder, const QByteArray &entryName, bool storedPaths)
{
    // Read as Latin-1 each byte is one character, so the rules, which look only at
    // ASCII, apply to the bytes as they are.
    return destination(QString::fromLatin1(QFile::encodeName(folder)), QString::fromLatin1(entryName), storedPaths).toLatin1();
}

QByteArray destinationBytes(const QString &folder, const QString &entryName, const QByteArray &nativeName,
                            bool storedPaths)
{
    // A name that is not UTF-8 is restored as its bytes.
    if (!nativeName.isEmpty())
        return nativeDestination(folder, nativeName, storedPaths);
    const QString path = destination(folder, entryName, storedPaths);
    return path.isEmpty() ? QByteArray() : QFile::encodeName(path);
}

bool namesTheFolder(const QString &entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(u'/'))
        return false;
    const QStringList parts = entryName.split(u'/', Qt::SkipEmptyParts);
    return !parts.isEmpty() && std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part == u'.'; });
}

bool makeFolders(const QByteArray &path)
{
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray folder = path.left(at);
        struct stat st;
        if (::mkdir(folder.constData(), 0777) != 0 && (errno != EEXIST || ::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return false;
    }
    return true;
}

int createBeside(int folderFd, const QByteArray &name, unsigned mode, QByteArray &partial)
{
    const qsizetype leafStart = name.lastIndexOf('/') + 1;
    const QByteArray hidden = name.left(leafStart) + '.' + name.mid(leafStart);
    const QByteArray stem = PartialMark + QByteArray::number(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = stem + QByteArray::number(attempt);
        partial = shortenedLeaf(hidden, NAME_MAX - suffix.size()) + suffix;
        const int fd = ::openat(folderFd, partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Where the file system keeps no such mark, a partial file a killed restore
            // leaves stays (hidden) rather than be taken for another's.
            const QByteArray writer = QByteArray::number(::getpid());
            ::fsetxattr(fd, PartialAttribute, writer.constData(), size_t(writer.size()), 0);
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
    return -1;
}

void removeLeftPartials(int folderFd)
{
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *const folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent *found = ::readdir(folder)) {
        const pid_t writer = partialWriter(found->d_name);
        // A process that still runs may be writing it (one that took a finished
        // process's number keeps it too: nothing is removed on a guess).
        if (writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH
            && markedByPartialWriter(folderFd, found->d_name, writer))
            ::unlinkat(folderFd, found->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace ZipExtractPath
