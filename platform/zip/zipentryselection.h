#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The entries of an archive that an operation takes, by entry patterns (names or
// masks, "/" or "\" between folders; none: every entry); case is ignored. A
// pattern without a folder is compared with each entry's own name: at the
// archive's root, and in every folder when subfolders are included. A pattern
// with a folder, or with a leading separator (the archive's root), is compared with
// the entry's full name; one that names a folder takes everything in it. A
// pattern that is the full name of an entry of the archive (`entryNames`, folders
// without their last "/") is taken as it is: never as a mask, even when the name holds
// "*", "?" or "[", and with its case (so that of two entries whose names differ only in
// case, naming one never takes the other). Entries chosen by their places in the
// central directory (`indexes`, from 0) stand in for the patterns: exactly those are
// taken, whatever their names.
class ZipEntrySelection
{
public:
    ZipEntrySelection(const QStringList &specs, bool recurseSubfolders, const QSet<QString> &entryNames = {},
                      const QList<quint64> &indexes = {});

    // An entry's full name as `entryNames` holds it.
    static QString withoutFolderMark(QString entryName);

    bool takesEverything() const { return m_everything; }
    // The entry at `index` of the central directory, named `entryName`.
    bool matches(quint64 index, const QString &entryName) const;
    bool byIndex() const { return !m_indexes.isEmpty(); }

private:
    // Patterns compared as they are: full names, and names in any folder.
    struct Plain
    {
        QSet<QString> paths;
        QSet<QString> names;
    };
    bool matchesPlain(const Plain &plain, const QString &path) const;
    bool matchesName(const QString &entryName) const;

    bool m_everything = true;
    bool m_recurse;
    Plain m_exact; // entries' own names, with their case
    Plain m_folded; // case folded
    QStringList m_pathMasks;
    QStringList m_nameMasks;
    QSet<quint64> m_indexes;
};
