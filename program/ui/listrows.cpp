#include "program/ui/listrows.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QThread>
#include <QTreeView>

#include <thread>

namespace {

// Lists shorter than this are worked on in one piece; a piece is never shorter than half of it.
constexpr size_t RowsWorthAThread = 65536;
constexpr size_t MostThreads = 8;

// Whether every figure of the font has one advance (tabular figures, which fonts do not
// kern): texts that differ only in their figures are then equally wide.
bool tabularFigures(const QFontMetrics &metrics)
{
    const int zero = metrics.horizontalAdvance(u'0');
    for (char16_t figure = u'1'; figure <= u'9'; ++figure)
        if (metrics.horizontalAdvance(QChar(figure)) != zero)
            return false;
    return true;
}

// The text with every figure made a zero: one text of its width for all texts that
// differ only in their figures, so that numbered lines are measured once per pattern.
QString figuresAsZeros(const QString &text)
{
    const auto isFigure = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto first = std::find_if(text.cbegin(), text.cend(), isFigure);
    if (first == text.cend())
        return text;
    QString zeros = text;
    for (auto c = zeros.begin() + (first - text.cbegin()); c != zeros.end(); ++c)
        if (isFigure(*c))
            *c = u'0';
    return zeros;
}

} // namespace

namespace ListRows {

size_t pieces(size_t count)
{
    if (count < RowsWorthAThread)
        return 1;
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    return std::max<size_t>(1, std::min({threads, MostThreads, 2 * count / RowsWorthAThread}));
}

void inParallel(size_t count, const std::function<void(size_t piece)> &work)
{
    std::vector<std::thread> others;
    for (size_t piece = 1; piece < count; ++piece)
        others.emplace_back(work, piece);
    if (count > 0)
        work(0);
    for (std::thread &thread : others)
        thread.join();
}

quint64 textPrefix(const QString &folded)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const char16_t c = i < folded.size() ? folded[i].unicode() : u'\0';
        prefix = (prefix << 8) | std::min<char16_t>(c, 255);
        if (c >= 255)
            return prefix << (8 * (7 - i));
    }
    return prefix;
}

int rowCount(const QAbstractItemView &list)
{
    return list.model() ? list.model()->rowCount() : 0;
}

QString cellText(const QAbstractItemView &list, int row, int column)
{
    return list.model() ? list.model()->index(row, column).data().toString() : QString();
}

int selectedRow(const QAbstractItemView &list)
{
    const QModelIndex focused = list.currentIndex();
    if (focused.isValid() && list.selectionModel()->isSelected(focused))
        return focused.row();
    const QModelIndexList rows = list.selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::min_element(rows.begin(), rows.end())->row();
}

int selectedCount(const QAbstractItemView &list)
{
    return int(list.selectionModel()->selectedRows().size());
}

QList<int> selectedRows(const QAbstractItemView &list)
{
    QList<int> rows;
    for (const QModelIndex &index : list.selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void setAllSelected(QAbstractItemView &list, bool selected)
{
    if (!selected) {
        list.clearSelection();
        return;
    }
    const int rows = rowCount(list);
    if (rows == 0)
        return;
    const QItemSelection all(list.model()->index(0, 0), list.model()->index(rows - 1, 0));
    list.selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void selectOnly(QAbstractItemView &list, int row)
{
    const QModelIndex index = list.model()->index(row, 0);
    list.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.scrollTo(index);
}

void searchFromFirstColumn(QAbstractItemView &list)
{
    const QModelIndex current = list.currentIndex();
    if (current.isValid() && current.column() != 0)
        list.selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
}

QList<int> columnOrder(const QTreeView &list)
{
    QList<int> order;
    for (int position = 0; position < list.header()->count(); ++position)
        order.append(list.header()->logicalIndex(position));
    return order;
}

bool setColumnOrder(QTreeView &list, const QList<int> &order)
{
    QHeaderView &header = *list.header();
    if (order.size() != header.count())
        return false;
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int column = 0; column < sorted.size(); ++column) {
        if (sorted[column] != column)
            return false;
    }
    for (int position = 0; position < order.size(); ++position)
        header.moveSection(header.visualIndex(order[position]), position);
    list.viewport()->update();
    return true;
}

int widestCell(const QTreeView &list, int column, const std::function<int(const QModelIndex &)> &cellWidth)
{
    const QFontMetrics metrics(list.font());
    const bool figuresAlike = tabularFigures(metrics);
    QSet<QString> measured;
    int width = 0;
    int widestText = -1;
    QModelIndex widestPlain;
    const int rows = rowCount(list);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = list.model()->index(row, column);
        const QString text = index.data().toString();
        if (index.data(Qt::FontRole).isValid() || index.data(Qt::DecorationRole).isValid() || text.contains(u'\n')) {
            width = std::max(width, cellWidth(index));
        } else if (const QString pattern = figuresAlike ? figuresAsZeros(text) : text; !measured.contains(pattern)) {
            measured.insert(pattern);
            if (const int advance = metrics.horizontalAdvance(pattern); advance > widestText) {
                widestText = advance;
                widestPlain = index;
            }
        }
    }
    if (widestPlain.isValid())
        width = std::max(width, cellWidth(widestPlain));
    return width;
}

} // namespace ListRows
