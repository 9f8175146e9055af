/*
 * Keeps the ticks twice: a list of the texts as given, for their order, and a hash from clean path
 * to text, for look-ups. Adding, removing and clearing must change both together, and paths are
 * cleaned before they are compared.
 */
#include "platform/controls/folderticks.h"

#include <QDir>

namespace {

// The folder holding the clean path; empty for the root and for names without a folder.
QString parentOf(const QString &path)
{
    // "/a/b" gives "/a", "/a" gives "/", and "/" gives the empty text, which ends the climb in
    // coveredByFolder.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || path.size() == 1)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool isAtOrBelow(const QString &path, const QString &folder)
{
    // Below the root lies every tick, also one that names no absolute path.
    if (path == folder || folder == u"/")
        return true;
    // The slash test keeps siblings apart: "/a/bc" starts with "/a/b" but does not lie below it.
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/';
}

} // namespace

QString FolderTicks::clean(const QString &path)
{
    return QDir::cleanPath(path);
}

bool FolderTicks::add(const QString &text)
{
    const QString path = clean(text);
    if (path.isEmpty() || m_byPath.contains(path))
        return false;
    m_byPath.insert(path, text);
    m_order.append(text);
    return true;
}

bool FolderTicks::remove(const QString &path)
{
    const auto found = m_byPath.constFind(clean(path));
    if (found == m_byPath.cend())
        return false;
    // Goes before the erase, which would invalidate the iterator the text is read through.
    m_order.removeOne(*found);
    m_byPath.erase(found);
    return true;
}

void FolderTicks::clear()
{
    m_order.clear();
    m_byPath.clear();
}

bool FolderTicks::contains(const QString &path) const
{
    return m_byPath.contains(clean(path));
}

bool FolderTicks::coveredByFolder(const QString &path, bool isFile, bool subfolders) const
{
    if (m_byPath.isEmpty())
        return false;
    QString folder = parentOf(clean(path));
    if (!subfolders)
        return isFile && !folder.isEmpty() && m_byPath.contains(folder);
    // For "/a/b/c" this tries "/a/b", "/a" and "/"; the path's own tick is not looked at.
    for (; !folder.isEmpty(); folder = parentOf(folder)) {
        if (m_byPath.contains(folder))
            return true;
    }
    return false;
}

QStringList FolderTicks::atOrBelow(const QString &folder) const
{
    const QString top = clean(folder);
    QStringList found;
    for (const QString &text : m_order) {
        if (isAtOrBelow(clean(text), top))
            found.append(text);
    }
    return found;
}
