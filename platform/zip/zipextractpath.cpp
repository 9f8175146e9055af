#include "platform/zip/zipextractpath.h"

#include "platform/zip/zipresult.h"

#include <QFile>
#include <QStringList>
#include <QVarLengthArray>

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

// A drive of MS-DOS or Windows: a letter and a colon.
bool isDrivePrefix(QByteArrayView part)
{
    return part.size() >= 2 && part[1] == ':' && ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool isDots(QByteArrayView part)
{
    return part == "." || part == "..";
}

// The folder with one separator after it (also for the root folder).
QString asParent(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The length of the longest part of the path; -1 where a part is empty, "." or ".."
// (the path needs cleaning).
qsizetype longestPlainPart(QByteArrayView path)
{
    qsizetype longest = -1;
    for (qsizetype start = 0; start <= path.size();) {
        const qsizetype slash = path.indexOf('/', start);
        const qsizetype end = slash < 0 ? path.size() : slash;
        const QByteArrayView part = path.sliced(start, end - start);
        if (part.isEmpty() || isDots(part))
            return -1;
        longest = std::max(longest, part.size());
        start = end + 1;
    }
    return longest;
}

// The path with its empty and "." parts left out and each ".." taking back the part
// before it; false where a ".." would climb above the folder.
bool clean(QByteArrayView path, QByteArray &cleaned)
{
    cleaned.clear();
    QVarLengthArray<qsizetype, 32> starts; // of the parts kept
    for (qsizetype start = 0; start <= path.size();) {
        const qsizetype slash = path.indexOf('/', start);
        const qsizetype end = slash < 0 ? path.size() : slash;
        const QByteArrayView part = path.sliced(start, end - start);
        start = end + 1;
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (starts.isEmpty())
                return false;
            cleaned.truncate(std::max<qsizetype>(starts.last() - 1, 0));
            starts.removeLast();
            continue;
        }
        if (!starts.isEmpty())
            cleaned += '/';
        starts.append(cleaned.size());
        cleaned += part;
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

Place place(QByteArrayView name, bool storedPaths, qsizetype folderBytes, QByteArray &cleaned)
{
    Place placed;
    if (name.contains('\0')) {
        placed.refusal = ZipResult::WarnNameWithNul;
        return placed;
    }
    const auto unsafe = [&placed](bool fromRoot) {
        placed.refusal = ZipResult::WarnUnsafeName;
        placed.fromRoot = fromRoot;
        return placed;
    };
    if (name.startsWith('/'))
        return unsafe(true);
    QByteArrayView path = name.endsWith('/') ? name.chopped(1) : name;
    qsizetype longest = longestPlainPart(path);
    if (longest < 0) {
        // ".." takes back the part before it: only a name that would climb above the
        // folder, or leaves nothing, has no place.
        if (!clean(path, cleaned) || cleaned.isEmpty())
            return unsafe(false);
        path = cleaned;
        longest = longestPlainPart(path);
    }
    // A drive ends the first part ("C:" or "C:name").
    if (isDrivePrefix(path))
        return unsafe(true);
    if (!storedPaths) {
        path = path.sliced(path.lastIndexOf('/') + 1);
        longest = path.size();
    }
    placed.path = path;
    if (longest > NAME_MAX || folderBytes + path.size() >= PATH_MAX)
        placed.refusal = ZipResult::WarnNameTooLong;
    return placed;
}

QString destination(const QString &folder, const QString &entryName, bool storedPaths)
{
    QByteArray cleaned;
    const QByteArray name = entryName.toUtf8();
    const Place placed = place(name, storedPaths, 1, cleaned);
    return placed.path.isEmpty() ? QString() : asParent(folder) + QString::fromUtf8(placed.path);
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
