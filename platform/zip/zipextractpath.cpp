#include "platform/zip/zipextractpath.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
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

// A relative name of parts that are neither empty, "." nor "..", without "\\" and
// without a drive prefix (a last "/" aside): it needs no cleaning.
bool isPlain(const QString &name)
{
    const qsizetype end = name.endsWith(u'/') ? name.size() - 1 : name.size();
    qsizetype start = 0;
    for (qsizetype at = 0; at <= end; ++at) {
        if (at < end && name[at] != u'/') {
            if (name[at] == u'\\' || (name[at] == u':' && start == 0))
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
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/'))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".."))
            return {};
        if (part != QStringLiteral("."))
            parts.append(part);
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
    const QByteArray stem = ".part-" + QByteArray::number(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = stem + QByteArray::number(attempt);
        partial = shortenedLeaf(name, NAME_MAX - suffix.size()) + suffix;
        const int fd = ::openat(folderFd, partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace ZipExtractPath
