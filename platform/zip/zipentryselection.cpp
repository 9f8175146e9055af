/*
 * Sorts entry patterns once, on construction, into exact names, case-folded names and masks, then
 * tests entries against those groups. Patterns and entry names get the same slash clean-up,
 * without which the set lookups would miss. Set lookups come before masks, and the first hit
 * decides.
 */
#include "platform/zip/zipentryselection.h"

#include "platform/zip/zipmask.h"

ZipEntrySelection::ZipEntrySelection(const QStringList &specs, bool recurseSubfolders, const QSet<QString> &entryNames,
                                     const QList<quint64> &indexes)
    : m_recurse(recurseSubfolders)
    , m_indexes(indexes.cbegin(), indexes.cend())
{
    if (!m_indexes.isEmpty()) {
        // The patterns are not parsed in this case, so matches() has the index set alone to go by.
        m_everything = false;
        return;
    }
    for (QString pattern : specs) {
        pattern.replace(u'\\', u'/');
        pattern.remove(u'\r');
        pattern.remove(u'\n');
        // Read before the leading slashes go: "/a.txt" is kept as "a.txt" among the paths, so it
        // does not take "b/a.txt".
        const bool fromRoot = pattern.startsWith(u'/');
        pattern = withoutFolderMark(pattern);
        while (pattern.startsWith(u'/'))
            pattern.remove(0, 1);
        // A pattern such as "/" ends up empty and leaves m_everything as it was.
        if (pattern.isEmpty())
            continue;
        m_everything = false;
        const bool byPath = fromRoot || pattern.contains(u'/');
        if (entryNames.contains(pattern)) {
            (byPath ? m_exact.paths : m_exact.names).insert(pattern);
            continue;
        }
        const QString folded = pattern.toCaseFolded();
        if (ZipMaskList::hasWildcards(folded))
            (byPath ? m_pathMasks : m_nameMasks).append(folded);
        else
            (byPath ? m_folded.paths : m_folded.names).insert(folded);
    }
}

QString ZipEntrySelection::withoutFolderMark(QString entryName)
{
    while (entryName.endsWith(u'/'))
        entryName.chop(1);
    return entryName;
}

bool ZipEntrySelection::matchesPlain(const Plain &plain, const QString &path) const
{
    if (plain.paths.contains(path))
        return true;
    // For "a/b/c.txt" this looks up "a", then "a/b".
    for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
        if (plain.paths.contains(path.left(slash)))
            return true; // inside a folder named by its path
    }
    const qsizetype last = path.lastIndexOf(u'/');
    // Without a slash, last is -1 and mid(0) gives the whole path.
    return (last < 0 || m_recurse) && plain.names.contains(path.mid(last + 1));
}

bool ZipEntrySelection::matches(quint64 index, const QString &entryName) const
{
    if (m_everything)
        return true;
    return byIndex() ? m_indexes.contains(index) : matchesName(entryName);
}

bool ZipEntrySelection::matchesName(const QString &entryName) const
{
    QString path = entryName;
    path.replace(u'\\', u'/');
    path = withoutFolderMark(path);
    if (matchesPlain(m_exact, path))
        return true;
    // The exact set keeps its case, so it has to be searched before path is overwritten here.
    path = path.toCaseFolded();
    if (matchesPlain(m_folded, path))
        return true;
    const qsizetype last = path.lastIndexOf(u'/');
    if (last < 0 || m_recurse) {
        const QString name = path.mid(last + 1);
        for (const QString &mask : m_nameMasks) {
            if (ZipMaskList::match(mask, name))
                return true;
        }
    }
    // Masks with a folder are tried whatever m_recurse says.
    for (const QString &mask : m_pathMasks) {
        if (ZipMaskList::match(mask, path))
            return true;
    }
    return false;
}
