#include "program/ui/listview.h"

#include "program/ui/imagelist.h"
#include "program/ui/listviewheader.h"

#include <QFontMetrics>
#include <QSet>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// Where a row keeps its key and its icons' numbers.
constexpr int KeyRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
constexpr int SmallIconRole = Qt::UserRole + 2;

Qt::Alignment toQt(ListView::ColumnAlignment alignment)
{
    switch (alignment) {
    case ListView::lvwColumnRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ListView::lvwColumnCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Draws every cell with its column's alignment.
class ColumnAlignedDelegate : public QStyledItemDelegate
{
public:
    explicit ColumnAlignedDelegate(ListView *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = toQt(m_list->columnAlignment(index.column()));
    }

private:
    ListView *m_list;
};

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

ListView::ListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeader(new ListViewHeader(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    setItemDelegate(new ColumnAlignedDelegate(this));
    // A new list's header has button items that cannot be dragged.
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
}

ListViewHeader *ListView::headerControl() const
{
    return qobject_cast<ListViewHeader *>(header());
}

int ListView::addColumn(const QString &text, ColumnAlignment alignment)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, text);
    m_alignments.resize(column + 1);
    setColumnAlignment(column, alignment);
    return column;
}

QString ListView::columnText(int column) const
{
    return headerItem()->text(column);
}

ListView::ColumnAlignment ListView::columnAlignment(int column) const
{
    return m_alignments.value(column, lvwColumnLeft);
}

void ListView::setColumnAlignment(int column, ColumnAlignment alignment)
{
    if (column < 0 || column >= m_alignments.size())
        return;
    m_alignments[column] = alignment;
    if (auto *headerItems = headerControl()) {
        const int format = headerItems->itemFormat(column) & ~ListViewHeader::HDF_JUSTIFYMASK;
        headerItems->setItemFormat(column, format | int(alignment));
    }
    viewport()->update();
}

QList<int> ListView::columnOrder() const
{
    QList<int> order;
    for (int position = 0; position < columnCount(); ++position)
        order.append(header()->logicalIndex(position));
    return order;
}

bool ListView::setColumnOrder(const QList<int> &order)
{
    if (order.size() != columnCount())
        return false;
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int column = 0; column < sorted.size(); ++column) {
        if (sorted[column] != column)
            return false;
    }
    for (int position = 0; position < order.size(); ++position)
        header()->moveSection(header()->visualIndex(order[position]), position);
    viewport()->update();
    return true;
}

void ListView::fitColumn(int column, bool withHeader)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto cellWidth = [&](QTreeWidgetItem *item) {
        const QModelIndex index = indexFromItem(item, column);
        return itemDelegateForIndex(index)->sizeHint(option, index).width();
    };
    // Among cells of one line of text in the list's font, without a picture, the one whose
    // text is widest is the widest cell: only that one is measured whole (long lists).
    const QFontMetrics metrics(font());
    const bool figuresAlike = tabularFigures(metrics);
    QSet<QString> measured;
    int width = 0;
    int widestText = -1;
    QTreeWidgetItem *widestPlain = nullptr;
    for (int row = 0; row < rowCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        const QString text = item->text(column);
        if (item->data(column, Qt::FontRole).isValid() || item->data(column, Qt::DecorationRole).isValid() ||
            text.contains(u'\n')) {
            width = std::max(width, cellWidth(item));
        } else if (const QString pattern = figuresAlike ? figuresAsZeros(text) : text; !measured.contains(pattern)) {
            measured.insert(pattern);
            if (const int advance = metrics.horizontalAdvance(pattern); advance > widestText) {
                widestText = advance;
                widestPlain = item;
            }
        }
    }
    if (widestPlain)
        width = std::max(width, cellWidth(widestPlain));
    if (withHeader)
        width = std::max(width, header()->sectionSizeHint(column));
    setColumnWidth(column, std::max(width, header()->minimumSectionSize()));
}

QTreeWidgetItem *ListView::addItem(const QString &text, const QStringList &subItems)
{
    auto *item = new QTreeWidgetItem(QStringList{text} + subItems);
    addTopLevelItem(item);
    return item;
}

QString ListView::cellText(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void ListView::setCellText(int row, int column, const QString &text)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setText(column, text);
}

int ListView::selectedRow() const
{
    QTreeWidgetItem *focused = currentItem();
    if (focused && focused->isSelected())
        return indexOfTopLevelItem(focused);
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::min_element(rows.begin(), rows.end())->row();
}

int ListView::selectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

void ListView::setAllSelected(bool selected)
{
    if (!selected) {
        clearSelection();
        return;
    }
    if (rowCount() == 0)
        return;
    const QItemSelection all(model()->index(0, 0), model()->index(rowCount() - 1, 0));
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString ListView::itemKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

void ListView::setItemKey(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, KeyRole, key);
}

QTreeWidgetItem *ListView::itemByKey(const QString &key) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (itemKey(topLevelItem(row)) == key)
            return topLevelItem(row);
    return nullptr;
}

void ListView::setImageLists(ImageList *large, ImageList *small)
{
    m_largeImages = large;
    m_smallImages = small;
    for (int row = 0; row < rowCount(); ++row)
        showItemIcon(topLevelItem(row));
}

void ListView::setItemIcons(QTreeWidgetItem *item, int Icon, int SmallIcon)
{
    item->setData(0, IconRole, Icon);
    item->setData(0, SmallIconRole, SmallIcon);
    if (auto *list = qobject_cast<const ListView *>(item->treeWidget()))
        list->showItemIcon(item);
}

int ListView::itemIcon(const QTreeWidgetItem *item)
{
    return item->data(0, IconRole).toInt();
}

int ListView::itemSmallIcon(const QTreeWidgetItem *item)
{
    return item->data(0, SmallIconRole).toInt();
}

void ListView::showItemIcon(QTreeWidgetItem *item) const
{
    const bool large = m_view == lvwIcon;
    const ImageList *images = large ? m_largeImages.data() : m_smallImages.data();
    const int number = large ? itemIcon(item) : itemSmallIcon(item);
    const QPixmap picture = images && number > 0 ? images->image(QString::number(number)) : QPixmap();
    item->setIcon(0, picture.isNull() ? QIcon() : QIcon(picture));
}

void ListView::setView(View view)
{
    m_view = view;
    setHeaderHidden(view != lvwReport);
    if (const ImageList *images = view == lvwIcon ? m_largeImages.data() : m_smallImages.data())
        setIconSize(images->imageSize());
    for (int row = 0; row < rowCount(); ++row)
        showItemIcon(topLevelItem(row));
}

int ListView::setExtendedStyle(int style)
{
    const int previous = m_extendedStyle;
    m_extendedStyle = style;
    header()->setSectionsMovable(style & LVS_EX_HEADERDRAGDROP);
    return previous;
}

void ListView::setSortKey(int column)
{
    const bool changed = column != m_sortKey;
    m_sortKey = column;
    if (m_sorted && changed)
        sortRows();
}

void ListView::setSortOrder(SortOrder order)
{
    const bool changed = order != m_sortOrder;
    m_sortOrder = order;
    if (m_sorted && changed)
        sortRows();
}

void ListView::keyboardSearch(const QString &search)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != 0)
        selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    QTreeWidget::keyboardSearch(search);
}

void ListView::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        sortRows();
}

void ListView::sortRows()
{
    // By upper-cased text, then by the text itself (texts that differ only in case);
    // each text upper-cased once, not at every comparison.
    struct Row
    {
        QString folded;
        QString text;
        QTreeWidgetItem *item;
    };
    reorderRows([this](const QList<QTreeWidgetItem *> &taken) {
        std::vector<Row> rows;
        rows.reserve(size_t(taken.size()));
        for (QTreeWidgetItem *item : taken) {
            QString text = item->text(m_sortKey);
            rows.push_back({text.toUpper(), std::move(text), item});
        }
        const bool descending = m_sortOrder == lvwDescending;
        std::stable_sort(rows.begin(), rows.end(), [descending](const Row &a, const Row &b) {
            const Row &first = descending ? b : a;
            const Row &second = descending ? a : b;
            const int folded = first.folded.compare(second.folded, Qt::CaseSensitive);
            return folded != 0 ? folded < 0 : first.text.compare(second.text, Qt::CaseSensitive) < 0;
        });
        QList<QTreeWidgetItem *> ordered;
        ordered.reserve(qsizetype(rows.size()));
        for (const Row &row : rows)
            ordered.append(row.item);
        return ordered;
    });
}

void ListView::sortRowsByText(int column, SortOrder order)
{
    m_sortKey = column;
    m_sortOrder = order;
    m_sorted = true;
    sortRows();
}

void ListView::sortRowsBy(int column, SortOrder order, const std::function<qint64(const QTreeWidgetItem *)> &key)
{
    m_sortKey = column;
    m_sortOrder = order;
    m_sorted = true;
    reorderRows([&](const QList<QTreeWidgetItem *> &taken) {
        std::vector<std::pair<qint64, QTreeWidgetItem *>> rows;
        rows.reserve(size_t(taken.size()));
        for (QTreeWidgetItem *item : taken)
            rows.emplace_back(key(item), item);
        const bool descending = order == lvwDescending;
        std::stable_sort(rows.begin(), rows.end(), [descending](const auto &a, const auto &b) {
            return descending ? b.first < a.first : a.first < b.first;
        });
        QList<QTreeWidgetItem *> ordered;
        ordered.reserve(qsizetype(rows.size()));
        for (const auto &row : rows)
            ordered.append(row.second);
        return ordered;
    });
}

void ListView::reorderRows(const std::function<QList<QTreeWidgetItem *>(const QList<QTreeWidgetItem *> &)> &order)
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    QTreeWidgetItem *const focused = currentItem();

    // Rows are taken out, ordered and put back; the selection and the focus go with
    // their rows, so no selection change is reported.
    const QSignalBlocker blockList(this);
    const QSignalBlocker blockSelection(selectionModel());
    addTopLevelItems(order(invisibleRootItem()->takeChildren()));

    QList<int> selectedRows;
    for (QTreeWidgetItem *item : selected)
        selectedRows.append(indexOfTopLevelItem(item));
    std::sort(selectedRows.begin(), selectedRows.end());
    QItemSelection selection;
    for (qsizetype i = 0; i < selectedRows.size();) {
        qsizetype last = i;
        while (last + 1 < selectedRows.size() && selectedRows[last + 1] == selectedRows[last] + 1)
            ++last;
        selection.select(model()->index(selectedRows[i], 0), model()->index(selectedRows[last], 0));
        i = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (focused)
        selectionModel()->setCurrentIndex(indexFromItem(focused), QItemSelectionModel::NoUpdate);
    viewport()->update();
}
