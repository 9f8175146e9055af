#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QModelIndex;
class QTreeView;

// What the program's report lists share, whether their rows are items of a tree widget
// or come from a model of their own: rows and columns counted from 0, rows in the order
// shown, columns by their creation index.
namespace ListRows {

int rowCount(const QAbstractItemView &list);
QString cellText(const QAbstractItemView &list, int row, int column);

// The selected row that has the focus, else the first selected row; -1 for none.
int selectedRow(const QAbstractItemView &list);
int selectedCount(const QAbstractItemView &list);
// The selected rows, in the order shown.
QList<int> selectedRows(const QAbstractItemView &list);
// Selects or deselects every row.
void setAllSelected(QAbstractItemView &list, bool selected);
// Makes the row current, alone selected, and shows it.
void selectOnly(QAbstractItemView &list, int row);
// Moves the current cell to the first column of its row, so that type-ahead finds a
// row by its own text whichever of its cells was clicked.
void searchFromFirstColumn(QAbstractItemView &list);

// Entry k is the creation index of the column shown at position k.
QList<int> columnOrder(const QTreeView &list);
// Takes a new display order; false (and nothing changes) unless the order names every
// column exactly once.
bool setColumnOrder(QTreeView &list, const QList<int> &order);

// The width of the widest cell of the column, `cellWidth` measuring a cell whole. Among
// cells of one line of text in the list's font, without a picture, the one whose text
// is widest is the widest: only that one is measured whole (long lists).
int widestCell(const QTreeView &list, int column, const std::function<int(const QModelIndex &)> &cellWidth);

// Orders the rows (handles of any kind) by a number each has; rows of one number keep
// their order.
template<typename Row, typename Key>
void sortByNumber(std::vector<Row> &rows, Key key, bool descending)
{
    std::vector<std::pair<qint64, Row>> keyed;
    keyed.reserve(rows.size());
    for (const Row &row : rows)
        keyed.emplace_back(key(row), row);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].second;
}

// Orders the rows by their texts without regard to case: by upper-cased text, then by
// the text itself (texts that differ only in case); rows of one text keep their order.
// Each text is made and upper-cased once, not at every comparison.
template<typename Row, typename Text>
void sortByText(std::vector<Row> &rows, Text text, bool descending)
{
    struct Keyed
    {
        QString folded;
        QString text;
        Row row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const Row &row : rows) {
        QString shown = text(row);
        keyed.push_back({shown.toUpper(), std::move(shown), row});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        const Keyed &first = descending ? b : a;
        const Keyed &second = descending ? a : b;
        const int folded = first.folded.compare(second.folded, Qt::CaseSensitive);
        return folded != 0 ? folded < 0 : first.text.compare(second.text, Qt::CaseSensitive) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
}

} // namespace ListRows
