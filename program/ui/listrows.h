#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QFont;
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

// Whether the cells of a list's model may be read on other threads while the list's own
// waits (the model makes them from data that do not change meanwhile), or only on the
// list's.
enum class ModelReads { ListThreadOnly, AnyThread };

// The width of the widest cell of the column, `cellWidth` measuring a cell whole. Among
// cells of one line of text in the list's font, without a picture, the one whose text
// is widest is the widest: only that one is measured whole (long lists). The texts of a
// long list are read in pieces side by side where `reads` allows.
int widestCell(const QTreeView &list, int column, const std::function<int(const QModelIndex &)> &cellWidth,
               ModelReads reads = ModelReads::ListThreadOnly);
// The same for cells given by their texts, `count` of them: `text(k)` is the text of cell
// k, `measuredWhole(k, text)` whether that cell is more than one line of text in the
// font, `cellWidth(k)` measures it whole.
int widestText(const QFont &font, size_t count, const std::function<QString(size_t)> &text,
               const std::function<bool(size_t, const QString &)> &measuredWhole,
               const std::function<int(size_t)> &cellWidth, ModelReads reads);

// Long lists are worked on in pieces, one thread a piece: how many pieces for that many
// items (1 for short lists), and runs `work` once for each piece, on its own thread.
size_t pieces(size_t count);
void inParallel(size_t count, const std::function<void(size_t piece)> &work);

// Sorts the items as std::stable_sort does, long lists in pieces sorted side by side
// and then merged.
template<typename T, typename Less>
void stableSort(std::vector<T> &items, Less less)
{
    const size_t parts = pieces(items.size());
    const auto at = [&items, parts](size_t piece) { return items.begin() + qsizetype(items.size() * piece / parts); };
    inParallel(parts, [&](size_t piece) { std::stable_sort(at(piece), at(piece + 1), less); });
    for (size_t width = 1; width < parts; width *= 2) {
        inParallel((parts + 2 * width - 1) / (2 * width), [&](size_t merge) {
            const size_t first = 2 * width * merge;
            const size_t middle = std::min(first + width, parts);
            const size_t last = std::min(first + 2 * width, parts);
            if (middle < last)
                std::inplace_merge(at(first), at(middle), at(last), less);
        });
    }
}

// Orders the rows (handles of any kind) by a number each has; rows of one number keep
// their order.
template<typename Row, typename Key>
void sortByNumber(std::vector<Row> &rows, Key key, bool descending)
{
    std::vector<std::pair<qint64, Row>> keyed;
    keyed.reserve(rows.size());
    for (const Row &row : rows)
        keyed.emplace_back(key(row), row);
    stableSort(keyed, [descending](const auto &a, const auto &b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].second;
}

// The first eight characters of an upper-cased text as one number whose order is theirs,
// as far as it goes: a character above 254 ends it (it and those after it count as
// equal), as does the end of the text. Texts of different numbers are in that order;
// texts of one number are compared whole.
quint64 textPrefix(const QString &folded);

// Orders the rows by their texts without regard to case: by upper-cased text, then by
// the text itself (texts that differ only in case); rows of one text keep their order.
// Each text is made and upper-cased once, not at every comparison; for long lists on
// several threads at once, so `text` must be safe to call so.
template<typename Row, typename Text>
void sortByText(std::vector<Row> &rows, Text text, bool descending)
{
    struct Keyed
    {
        quint64 prefix;
        QString folded;
        QString text;
        Row row;
    };
    std::vector<Keyed> keyed(rows.size());
    const size_t parts = pieces(rows.size());
    inParallel(parts, [&](size_t piece) {
        for (size_t i = rows.size() * piece / parts, end = rows.size() * (piece + 1) / parts; i < end; ++i) {
            Keyed &key = keyed[i];
            key.text = text(rows[i]);
            key.folded = key.text.toUpper();
            key.prefix = textPrefix(key.folded);
            key.row = rows[i];
        }
    });
    stableSort(keyed, [descending](const Keyed &a, const Keyed &b) {
        const Keyed &first = descending ? b : a;
        const Keyed &second = descending ? a : b;
        if (first.prefix != second.prefix)
            return first.prefix < second.prefix;
        const int folded = first.folded.compare(second.folded, Qt::CaseSensitive);
        return folded != 0 ? folded < 0 : first.text.compare(second.text, Qt::CaseSensitive) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
}

} // namespace ListRows
