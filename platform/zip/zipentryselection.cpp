#include "platform/zip/zipentryselection.h"

#include "platform/zip/zipmask.h"

ZipEntrySelection::ZipEntrySelection(const QStringList &specs, bool recurseSubfolders, const QSet<QString> &entryNames)
    : m_recurse(recurseSubfolders)
{
    for (QString spec : specs) {
        spec.replace(u'\\', u'/');
        spec.remove(u'\r');
        spec.remove(u'\n');
        const bool fromRoot = spec.startsWith(u'/');
        while (spec.startsWith(u'/'))
            spec.remove(0, 1);
        while (spec.endsWith(u'/'))
            spec.chop(1);
        if (spec.isEmpty())
            continue;
        m_everything = false;
        const QString folded = spec.toCaseFolded();
        const bool byPath = fromRoot || folded.contains(u'/');
        if (ZipMaskList::hasWildcards(folded) && !entryNames.contains(spec))
            (byPath ? m_pathMasks : m_nameMasks).append(folded);
        else
            (byPath ? m_paths : m_names).insert(folded);
    }
}

QString ZipEntrySelection::withoutFolderMark(QString entryName)
{
    while (entryName.endsWith(u'/'))
        entryName.chop(1);
    return entryName;
}

bool ZipEntrySelection::matches(const QString &entryName) const
{
    if (m_everything)
        return true;
    QString path = entryName.toCaseFolded();
    path.replace(u'\\', u'/');
    while (path.endsWith(u'/'))
        path.chop(1);
    if (m_paths.contains(path))
        return true;
    for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
        if (m_paths.contains(path.left(slash)))
            return true; // inside a folder named by its path
    }
    const qsizetype last = path.lastIndexOf(u'/');
    if (last < 0 || m_recurse) {
        const QString name = path.mid(last + 1);
        if (m_names.contains(name))
            return true;
        for (const QString &mask : m_nameMasks) {
            if (ZipMaskList::match(mask, name))
                return true;
        }
    }
    for (const QString &mask : m_pathMasks) {
        if (ZipMaskList::match(mask, path))
            return true;
    }
    return false;
}
