#pragma once

#include <QString>
#include <QStringList>

// Sorted listings of one folder: full paths (the folder as given, "/", the name),
// ordered by their upper-cased text. Hidden entries are left out; a missing folder
// gives an empty listing.
class clsSort
{
public:
    // The subfolders of pathName that carry no attribute but the folder's.
    QStringList DirectoryList(const QString &pathName) const;
    // The entries of pathName matching the wildcard pattern (every entry when empty),
    // except plain folders. Matching ignores case.
    QStringList FileList(const QString &pathName, const QString &pattern) const;

    // The order of two entries: upper-cased text, character code by character code,
    // a shorter text that starts a longer one first. Texts that differ only in case
    // (possible on Linux) fall back to their own codes, so the order never depends on
    // the pivots drawn.
    static bool lessThan(const QString &a, const QString &b);

private:
    QStringList List(const QString &pathName, int objType, const QString &pattern) const;
    static void QuickSort(QStringList &sortArray, int low, int high);
};
