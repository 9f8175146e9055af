/*
 * Turns the error number of a failed step on a folder into a sentence for the user. The path is
 * split into its levels, each level is looked at on the disk as it is now, and the error decides
 * which kind of level is searched for. When no level fits, the message falls back to the path with
 * the system's text.
 */
#include "program/run/pathproblem.h"

#include "program/run/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's path and each folder above it, from the top down.
QStringList levelsOf(const QString &folder)
{
    // Made absolute and cleaned first, /srv//a/../b gives /srv and /srv/b; the root alone gives no
    // levels.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList levels;
    QString level;
    for (const QString &part : clean.split(u'/', Qt::SkipEmptyParts)) {
        level += u'/' + part;
        levels << level;
    }
    return levels;
}

enum class LevelKind { Missing, Link, NotFolder, Folder, Unknown };

// lstat() does not follow a link at the level itself, so a link to a folder counts as Link, not
// Folder. Failures other than ENOENT, such as a parent that may not be searched, give Unknown.
LevelKind kindOf(const QString &level)
{
    const QByteArray native = QFile::encodeName(level);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? LevelKind::Missing : LevelKind::Unknown;
    if (S_ISLNK(st.st_mode))
        return LevelKind::Link;
    return S_ISDIR(st.st_mode) ? LevelKind::Folder : LevelKind::NotFolder;
}

// The first level of the path, from the top, that is of the kind; empty when none is.
QString firstLevel(const QStringList &levels, LevelKind kind)
{
    for (const QString &level : levels) {
        const LevelKind found = kindOf(level);
        if (found == kind)
            return level;
        // Below a level that is missing or no folder, nothing else can be found.
        if (found == LevelKind::Missing || found == LevelKind::NotFolder)
            break;
    }
    return {};
}

} // namespace

QString pathProblem(const QString &folder, int error)
{
    const QStringList levels = levelsOf(folder);
    switch (error) {
    case ENOTDIR:
    case EEXIST:
        if (const QString file = firstLevel(levels, LevelKind::NotFolder); !file.isEmpty())
            return file + QStringLiteral(" is a file, not a folder: move or rename that file, or choose another "
                                         "folder name.");
        break;
    case ELOOP:
        if (const QString link = firstLevel(levels, LevelKind::Link); !link.isEmpty())
            return link + QStringLiteral(" is a symbolic link, which is not followed there (another user could "
                                         "change where it leads): put a folder in its place, or choose a "
                                         "destination without links.");
        break;
    case ENOENT:
        if (const QString missing = firstLevel(levels, LevelKind::Missing); !missing.isEmpty())
            return missing + QStringLiteral(" does not exist (only the last folder of the path is made): create it, "
                                            "or check that its disk is mounted.");
        break;
    case EACCES:
    case EPERM:
        // Searched from the bottom up, for the deepest level that is a real folder: with /srv/a/b
        // where b is missing, /srv/a is named. Links, files and unknown levels are passed over.
        for (auto level = levels.crbegin(); level != levels.crend(); ++level) {
            if (kindOf(*level) != LevelKind::Folder)
                continue;
            // If the folder can be written in, the refusal is put down to reading.
            const bool writable = ::access(QFile::encodeName(*level).constData(), W_OK) == 0;
            return QStringLiteral("you may not %1 ").arg(writable ? QStringLiteral("read") : QStringLiteral("write in")) +
                   *level + QStringLiteral(" (permission denied): choose a folder you may use, or ask its owner for "
                                           "access.");
        }
        break;
    default:
        break;
    }
    // Also reached when the disk no longer shows a level that explains the error.
    return QDir::cleanPath(folder) + QStringLiteral(": ") + systemError(error);
}
