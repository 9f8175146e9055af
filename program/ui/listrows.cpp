#include "program/ui/listrows.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QThread>
#include <QTreeView>

#include <array>
#include <memory>
#include <thread>

namespace {

// Lists shorter than this are worked on in one piece; a piece is never shorter than half of it.
constexpr size_t RowsWorthAThread = 65536;
constexpr size_t MostThreads = 8;

// A text longer than this is measured by its start: its cell is wider than any window
// either way, and the text system's measures of a text of megabytes overflow.
constexpr qsizetype ListRowsLongestMeasured = 32768;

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

// The advances of the characters from U+0020 to U+02FF (Latin, without combining marks):
// a text of these characters is as wide as its characters' advances together, but for
// what kerning takes away or adds, which is less than a character's width. Shaping a
// text to measure it exactly takes a hundred times longer.
class LatinAdvances
{
public:
    explicit LatinAdvances(const QFont &font)
        : m_font(font)
    {
        const QFontMetricsF metrics(font);
        m_average = float(metrics.averageCharWidth());
        for (char16_t c = First; c < Last; ++c)
            m_advances[c - First] = float(metrics.horizontalAdvance(QChar(c)));
    }

    // The text's width without kerning; -1 for a text with other characters.
    float estimate(QStringView text) const
    {
        float width = 0;
        for (const QChar c : text) {
            if (c.unicode() < First || c.unicode() >= Last)
                return -1;
            width += m_advances[c.unicode() - First];
        }
        return width;
    }

    // The advances of the font's characters, reckoned once for as long as the font is the
    // one asked for (a list of many columns is fitted column by column); this thread only.
    static const LatinAdvances &of(const QFont &font)
    {
        thread_local std::unique_ptr<LatinAdvances> last;
        const float average = float(QFontMetricsF(font).averageCharWidth());
        if (!last || last->m_font != font || last->m_average != average)
            last = std::make_unique<LatinAdvances>(font);
        return *last;
    }

private:
    static constexpr char16_t First = 0x20;
    static constexpr char16_t Last = 0x300;
    std::array<float, Last - First> m_advances;
    QFont m_font;
    float m_average = 0;
};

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

int widestText(const QFont &font, size_t count, const std::function<QString(size_t)> &text,
               const std::function<bool(size_t, const QString &)> &measuredWhole,
               const std::function<int(size_t)> &cellWidth, ModelReads reads)
{
    if (count == 0)
        return 0;
    const QFontMetrics metrics(font);
    const bool figuresAlike = tabularFigures(metrics);
    const LatinAdvances &latin = LatinAdvances::of(font);
    const int kerning = metrics.averageCharWidth(); // more than kerning moves a text
    // Each text estimated, or marked to be measured otherwise: whole (its cell is more
    // than one line of text in the font) or shaped (other letters).
    constexpr float Whole = -2;
    constexpr float Shaped = -1;
    std::vector<float> estimates(count);
    const size_t parts = reads == ModelReads::AnyThread ? pieces(count) : 1;
    inParallel(parts, [&](size_t piece) {
        const size_t end = count * (piece + 1) / parts;
        for (size_t k = count * piece / parts; k < end; ++k) {
            const QString cell = text(k);
            estimates[k] = measuredWhole(k, cell) ? Whole : latin.estimate(cell);
        }
    });
    int width = 0;
    int widestAdvance = -1;
    size_t widest = count;
    QSet<QString> measured;
    const auto measure = [&](size_t k) {
        const QString cell = text(k).left(ListRowsLongestMeasured);
        const QString pattern = figuresAlike ? figuresAsZeros(cell) : cell;
        if (measured.contains(pattern))
            return;
        measured.insert(pattern);
        const int advance = metrics.horizontalAdvance(pattern);
        if (advance > widestAdvance || (advance == widestAdvance && k < widest)) {
            widestAdvance = advance;
            widest = k;
        }
    };
    std::vector<size_t> estimated;
    for (size_t k = 0; k < count; ++k) {
        const float estimate = estimates[k];
        if (estimate == Whole)
            width = std::max(width, cellWidth(k));
        else if (estimate == Shaped)
            measure(k);
        else
            estimated.push_back(k);
    }
    // The widest estimates first, a few at a time (rarely more than the first few are
    // needed): once a text is narrower than the widest measured by more than kerning
    // moves a text, so are all that follow it.
    const auto wider = [&estimates](size_t a, size_t b) {
        return estimates[a] > estimates[b] || (estimates[a] == estimates[b] && a < b);
    };
    bool narrower = false;
    for (auto first = estimated.begin(), taken = first; first != estimated.end() && !narrower; first = taken) {
        taken = first + std::min<qsizetype>(std::max<qsizetype>(64, first - estimated.begin()), estimated.end() - first);
        std::partial_sort(first, taken, estimated.end(), wider);
        for (auto k = first; k != taken && !narrower; ++k) {
            narrower = estimates[*k] + float(kerning) < float(widestAdvance);
            if (!narrower)
                measure(*k);
        }
    }
    if (widest < count)
        width = std::max(width, text(widest).size() > ListRowsLongestMeasured ? widestAdvance : cellWidth(widest));
    return width;
}

int widestCell(const QTreeView &list, int column, const std::function<int(const QModelIndex &)> &cellWidth,
               ModelReads reads)
{
    const QAbstractItemModel *model = list.model();
    const auto cell = [model, column](size_t row) { return model->index(int(row), column); };
    return widestText(
        list.font(), size_t(rowCount(list)), [&](size_t row) { return cell(row).data().toString(); },
        [&](size_t row, const QString &text) {
            const QModelIndex index = cell(row);
            return index.data(Qt::FontRole).isValid() || index.data(Qt::DecorationRole).isValid() ||
                   text.contains(u'\n');
        },
        [&](size_t row) { return cellWidth(cell(row)); }, reads);
}

} // namespace ListRows
