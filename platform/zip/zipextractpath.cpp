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

bool throughLink(const QByteArray &folder, const QByteArray &path)
{
    const QByteArray parent = folder.endsWith('/') ? folder : folder + '/';
    if (!path.startsWith(parent))
        return false; // elsewhere by the program's own choice
    for (qsizetype at = parent.size(); at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        struct stat st;
        if (::lstat(path.left(at).constData(), &st) != 0)
            return false; // what does not exist yet is created as a folder or file
        if (S_ISLNK(st.st_mode))
            return true;
    }
    return false;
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
