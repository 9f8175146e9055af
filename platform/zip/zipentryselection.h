#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The entries of an archive that an operation takes, by entry specifications (names or
// masks, "/" or "\" between folders; none: every entry); case is ignored. A
// specification without a folder is compared with each entry's own name: at the
// archive's root, and in every folder when subfolders are included. A specification
// with a folder, or with a leading separator (the archive's root), is compared with
// the entry's full name; one that names a folder takes everything in it. A
// specification that is the full name of an entry of the archive (`entryNames`, folders
// without their last "/") is never a mask, even when the name holds "*", "?" or "[".
class ZipEntrySelection
{
public:
    ZipEntrySelection(const QStringList &specs, bool recurseSubfolders, const QSet<QString> &entryNames = {});

    // An entry's full name as `entryNames` holds it.
    static QString withoutFolderMark(QString entryName);

    bool takesEverything() const { return m_everything; }
    bool matches(const QString &entryName) const;

private:
    bool m_everything = true;
    bool m_recurse;
    QSet<QString> m_paths;
    QSet<QString> m_names;
    QStringList m_pathMasks;
    QStringList m_nameMasks;
};
