/*
 * Walks a source folder depth first and collects its folders and regular files with their dates
 * and sizes. The run method resets the results, resolves the source to its canonical path and
 * starts walk, which calls itself for each subfolder it enters and appends to the shared m_items.
 * A folder that cannot be listed ends the whole walk with false, and m_items then holds just what
 * was found before.
 */
#include "platform/disc/discsourcewalk.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QDateTime modifiedTime(const struct stat &info)
{
    // Nanoseconds are cut to whole milliseconds: 123456789 becomes 123.
    return QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).addMSecs(info.st_mtim.tv_nsec / 1000000);
}

} // namespace

bool DiscSourceWalk::readFile(const QString &path, QDateTime *modified, qint64 *size)
{
    struct stat info;
    // stat follows links, so a link to a folder and a dangling link both fail here, and the
    // outputs stay untouched.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *modified = modifiedTime(info);
    *size = qint64(info.st_size);
    return true;
}

bool DiscSourceWalk::isKernelFolder(const QString &canonicalPath)
{
    for (const char *root : {"/proc", "/sys", "/dev"}) {
        const QString name = QLatin1String(root);
        // The added slash keeps the match to whole names: /dev/sda matches, /devices does not.
        if (canonicalPath == name || canonicalPath.startsWith(name + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool DiscSourceWalk::run(const QString &sourceFolder)
{
    m_items.clear();
    m_skipped = 0;
    const QString canonical = QFileInfo(sourceFolder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || isKernelFolder(canonical))
        return false;
    return walk(canonical, QString());
}

bool DiscSourceWalk::walk(const QString &folder, const QString &relative)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()),
                                             ::closedir);
    if (!dir)
        return false;
    QStringList names;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    // Closed before the recursion, so a deep tree does not hold one descriptor per level.
    dir.reset();
    // readdir gives no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());

    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QString itemRelative = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat info;
        // lstat does not follow links, so a linked folder is not entered and link cycles cannot
        // trap the walk.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (isKernelFolder(path)) {
                ++m_skipped;
                continue;
            }
            m_items.push_back({itemRelative, path, true, modifiedTime(info), 0});
            if (!walk(path, itemRelative))
                return false;
            continue;
        }
        DiscSourceItem item{itemRelative, path, false, {}, 0};
        if (readFile(path, &item.modified, &item.size))
            m_items.push_back(item);
        else
            ++m_skipped;
    }
    return true;
}
