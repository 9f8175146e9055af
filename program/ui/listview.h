#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

class ImageList;
class ListViewHeader;

// The program's list view: rows of text cells under a header of columns, as in a
// report-mode list. Rows are top-level QTreeWidgetItems: text(0) is the row's own text,
// text(n) its subitem n. Columns are numbered from 0 in the order they were created;
// the header may show them in another order. The list sorts its rows itself, without
// regard to case, when sorting is switched on.
class ListView : public QTreeWidget
{
    Q_OBJECT

public:
    enum View { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };
    enum SortOrder { lvwAscending = 0, lvwDescending = 1 };
    enum ColumnAlignment { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };

    // Extended style bits.
    static constexpr int LVS_EX_HEADERDRAGDROP = 0x10;

    explicit ListView(QWidget *parent = nullptr);

    // How a cell of a column of that alignment places its text.
    static Qt::Alignment qtAlignment(ColumnAlignment alignment);

    ListViewHeader *headerControl() const;

    // Columns -------------------------------------------------------------------
    // Appends a column; its header item takes the alignment. Returns its index. The
    // header's model tells each column's alignment as its text alignment.
    int addColumn(const QString &text, ColumnAlignment alignment = lvwColumnLeft);
    QString columnText(int column) const;
    ColumnAlignment columnAlignment(int column) const;
    // Aligns the column's cells and its header text.
    void setColumnAlignment(int column, ColumnAlignment alignment);

    // Entry k is the creation index of the column shown at position k.
    QList<int> columnOrder() const;
    // Takes a new display order; false (and nothing changes) unless the order names
    // every column exactly once.
    bool setColumnOrder(const QList<int> &order);

    // Fits a column to its widest cell, and to its header text too when withHeader.
    void fitColumn(int column, bool withHeader);

    // Rows ----------------------------------------------------------------------
    QTreeWidgetItem *addItem(const QString &text, const QStringList &subItems = {});
    int rowCount() const { return topLevelItemCount(); }
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);

    // The selected row that has the focus, else the first selected row; -1 for none.
    int selectedRow() const;
    int selectedCount() const;
    // Selects or deselects every row.
    void setAllSelected(bool selected);

    // The key a row is known by, kept with the row wherever it moves; empty for none.
    static QString itemKey(const QTreeWidgetItem *item);
    static void setItemKey(QTreeWidgetItem *item, const QString &key);
    // The first row of that key (compared exactly), or nullptr.
    QTreeWidgetItem *itemByKey(const QString &key) const;

    // The image lists the rows' icons come from: the large one in the large-icon view,
    // the small one in the others. The list does not own them.
    void setImageLists(ImageList *large, ImageList *small);
    // A row's icons: the keys of its pictures in the large and in the small image list
    // (the pictures are keyed by their numbers); 0 for none.
    static void setItemIcons(QTreeWidgetItem *item, int Icon, int SmallIcon);
    static int itemIcon(const QTreeWidgetItem *item);
    static int itemSmallIcon(const QTreeWidgetItem *item);

    // Modes ---------------------------------------------------------------------
    // Only the report view shows the header.
    View view() const { return m_view; }
    void setView(View view);

    // Returns the style before.
    int extendedStyle() const { return m_extendedStyle; }
    int setExtendedStyle(int style);

    // Sorting: switching it on puts the rows in order by the text of the sort key's
    // column; changing the key or the order of a sorted list sorts it again.
    int sortKey() const { return m_sortKey; }
    void setSortKey(int column);
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    bool isSorted() const { return m_sorted; }
    void setSorted(bool sorted);
    // Orders the rows by a number the caller gives for each (rows of one number keep
    // their order) and leaves the list sorted by the column in that order: rows added
    // later take their places by the column's text.
    void sortRowsBy(int column, SortOrder order, const std::function<qint64(const QTreeWidgetItem *)> &key);
    // Sorts the rows by the column's text in that order, once, and leaves the list sorted
    // by it (rows of one text keep their order).
    void sortRowsByText(int column, SortOrder order);

    // Rows that hold the program's own lines (a run's trace, its results): a line break
    // they put between the lines of a message ("\r\n") shows as one, and a row is as tall
    // as its lines. Every other control character shows as an escape, as in any list.
    bool showsLineBreaks() const { return m_lineBreaks; }
    void setShowsLineBreaks(bool shows);

    // Type-ahead finds a row by its own text, whichever of its cells was clicked.
    void keyboardSearch(const QString &search) override;

    // Where a cell is drawn. A list whose rows are as tall as their lines would otherwise
    // measure every row between the rows in view and a row far off (the end of a long log,
    // reached with Ctrl+End): a row out of view is placed just beyond the edge of the view
    // it lies past, measured alone.
    QRect visualRect(const QModelIndex &index) const override;

private:
    void sortRows();
    // Puts the rows in the order that `order` gives them, keeping the selection and focus.
    void reorderRows(const std::function<QList<QTreeWidgetItem *>(const QList<QTreeWidgetItem *> &)> &order);
    // Shows the icon of the view's image list on the row.
    void showItemIcon(QTreeWidgetItem *item) const;

    QList<ColumnAlignment> m_alignments;
    View m_view = lvwReport;
    int m_extendedStyle = 0;
    int m_sortKey = 0;
    SortOrder m_sortOrder = lvwAscending;
    bool m_sorted = false;
    bool m_lineBreaks = false;
    QPointer<ImageList> m_largeImages;
    QPointer<ImageList> m_smallImages;
};
