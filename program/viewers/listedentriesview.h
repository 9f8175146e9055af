#pragma once

#include "program/ui/listview.h"

#include <QList>
#include <QTreeView>

class ListedEntries;
class ListedEntriesModel;
class ListViewHeader;

// The archive viewer's list: a report of the listed entries in the viewer's twelve
// columns, over a model that reads them from the compact listing. Rows and columns count
// from 0, rows in the order shown, columns by their creation index. The list sorts
// only when told to, by one column's numbers or texts.
class ListedEntriesView : public QTreeView
{
    Q_OBJECT

public:
    // `entries` outlives the list.
    explicit ListedEntriesView(const ListedEntries &entries, QWidget *parent = nullptr);

    ListViewHeader *headerControl() const;

    // Rows --------------------------------------------------------------------
    // One row for every entry kept, in the archive's order; or none (before the
    // entries are cleared).
    void showEntries();
    void clear();
    int rowCount() const;
    // The entry (its number in the listing) a row shows.
    quint32 entry(int row) const;
    QString cellText(int row, int column) const;
    int selectedCount() const;
    // The selected rows, in the order shown.
    QList<int> selectedRows() const;
    bool isRowSelected(int row) const;
    void setAllSelected(bool selected);

    // Columns -----------------------------------------------------------------
    int columnCount() const;
    QString columnText(int column) const;
    QList<int> columnOrder() const;
    // Fits every column to its cells and its caption (every entry shown).
    void fitColumns();

    // Sorting -----------------------------------------------------------------
    int sortKey() const { return m_sortKey; }
    ListView::SortOrder sortOrder() const { return m_sortOrder; }
    bool isSorted() const { return m_sorted; }
    // Leaves the rows as they are: the list is in the archive's order, in that
    // direction once sorted.
    void setUnsorted(ListView::SortOrder order);
    // Orders the rows by their entries' numbers in the column (sizes, times), or by the
    // column's texts; rows that tie keep their order. The list is sorted so after.
    void sortRowsBy(int column, ListView::SortOrder order);
    // A long list sorts by text in the background (the window answers meanwhile)
    // unless `waited`.
    void sortRowsByText(int column, ListView::SortOrder order, bool waited = false);

    // Type-ahead finds a row by its own text, whichever of its cells was clicked.
    void keyboardSearch(const QString &search) override;

private:
    void sorted(int column, ListView::SortOrder order);
    // The width a column of values of one width needs for any of them (0 for others).
    int fixedCellWidth(int column, const QStyleOptionViewItem &option) const;

    const ListedEntries &m_entries;
    ListedEntriesModel *m_model;
    int m_sortKey = 0;
    ListView::SortOrder m_sortOrder = ListView::lvwAscending;
    bool m_sorted = false;
};
