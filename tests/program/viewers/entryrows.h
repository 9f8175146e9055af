#pragma once

#include "program/viewers/listedentriesview.h"

#include <QItemSelectionModel>
#include <QRect>
#include <QString>

// The rows of the archive viewer's list, as the tests pick and read them (rows from 0).
namespace EntryRows {

inline QModelIndex at(const ListedEntriesView &list, int row)
{
    return list.model()->index(row, 0);
}

// Adds the row to the selection; `current` also makes it the current row.
inline void select(ListedEntriesView &list, int row, bool current = false)
{
    if (current)
        list.selectionModel()->setCurrentIndex(at(list, row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    else
        list.selectionModel()->select(at(list, row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The entry a row shows: its folder, "/" and its name, or its name alone.
inline QString entry(const ListedEntriesView &list, int row)
{
    const QString folder = list.cellText(row, 9);
    return folder.isEmpty() ? list.cellText(row, 0) : folder + '/' + list.cellText(row, 0);
}

// The row of that entry, or -1.
inline int find(const ListedEntriesView &list, const QString &wanted)
{
    for (int row = 0; row < list.rowCount(); ++row)
        if (entry(list, row) == wanted)
            return row;
    return -1;
}

// Where the row stands in the list's viewport, scrolled into view.
inline QRect shown(ListedEntriesView &list, int row)
{
    list.scrollTo(at(list, row));
    return list.visualRect(at(list, row));
}

} // namespace EntryRows
