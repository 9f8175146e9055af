/*
 * Lists the entries of one folder as full paths in a fixed order. DirectoryList and FileList both
 * go through List, which filters by attributes and then sorts in place with a quicksort that uses
 * lessThan for every comparison.
 */
#include "program/store/clssort.h"

#include "platform/system/fileattributes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>

bool clsSort::lessThan(const QString &a, const QString &b)
{
    const int folded = a.toUpper().compare(b.toUpper(), Qt::CaseSensitive);
    return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

QStringList clsSort::DirectoryList(const QString &pathName) const
{
    return List(pathName, FileAttributes::Directory, QString());
}

QStringList clsSort::FileList(const QString &pathName, const QString &pattern) const
{
    return List(pathName, FileAttributes::Normal, pattern);
}

QStringList clsSort::List(const QString &pathName, int objType, const QString &pattern) const
{
    QStringList result;
    if (!QFileInfo(pathName).isDir())
        return result;
    QDir folder(pathName);
    folder.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // "*.*" counts as no filter, because Qt would take it literally and drop names without a dot.
    if (!pattern.isEmpty() && pattern != QStringLiteral("*.*"))
        folder.setNameFilters({pattern});
    folder.setSorting(QDir::Unsorted);
    for (const QString &name : folder.entryList()) {
        const QString fullPath = pathName + u'/' + name;
        const int attributes = FileAttributes::get(fullPath);
        if (attributes < 0 || (attributes & (FileAttributes::Hidden | FileAttributes::System)))
            continue;
        // An exact comparison: a folder with a further attribute, such as read-only, is not plain
        // and so lands in the file listing.
        const bool plainFolder = attributes == FileAttributes::Directory;
        if (plainFolder == (objType == FileAttributes::Directory))
            result.append(fullPath);
    }
    QuickSort(result, 0, int(result.size()) - 1);
    return result;
}

void clsSort::QuickSort(QStringList &sortArray, int low, int high)
{
    if (low >= high)
        return;
    if (high - low == 1) {
        if (lessThan(sortArray[high], sortArray[low]))
            sortArray.swapItemsAt(low, high);
        return;
    }
    // A random pivot keeps input that is already sorted from regularly giving lopsided splits.
    const double r = QRandomGenerator::global()->generateDouble();
    const int randIndex = int(std::lrint(low + r * (high - low)));
    sortArray.swapItemsAt(high, randIndex);
    const QString partition = sortArray[high];
    int i = low;
    int j = high;
    do {
        while (i < j && !lessThan(partition, sortArray[i]))
            ++i;
        while (j > i && !lessThan(sortArray[j], partition))
            --j;
        if (i < j)
            sortArray.swapItemsAt(i, j);
    } while (i < j);
    // Both indexes have met at the first entry greater than the pivot, or at high, so this swap
    // puts the pivot in its final place. With 3, 1, 2 and pivot 2, the loop gives 1, 3, 2 and this
    // swap 1, 2, 3.
    sortArray.swapItemsAt(i, high);
    if (i - low < high - i) {
        QuickSort(sortArray, low, i - 1);
        QuickSort(sortArray, i + 1, high);
    } else {
        QuickSort(sortArray, i + 1, high);
        QuickSort(sortArray, low, i - 1);
    }
}
