/*
 * Turns a QTreeWidget into a flat list of text rows with its own column alignments, icons and sort
 * settings. A row's key and icon numbers are item data in column 0, so they travel with the row
 * when it is reordered. The delegate asks the list for alignment and line-break mode at each
 * paint. Both kinds of sort pass through reorderRows, which takes the rows out, orders them, and
 * restores selection and focus. Set the image lists before the view, because setView takes the
 * icon size from them.
 */
#include "program/ui/listview.h"

#include "platform/system/shownname.h"
#include "program/ui/imagelist.h"
#include "program/ui/listrows.h"
#include "program/ui/listviewheader.h"
#include "program/ui/wholetextdelegate.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Where a row keeps its key and its icons' numbers.
constexpr int KeyRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
constexpr int SmallIconRole = Qt::UserRole + 2;

// Draws every cell with its column's alignment, and its text as names are shown: a
// cell holds names the program did not choose (configurations, files, messages).
class ColumnAlignedDelegate : public WholeTextDelegate
{
public:
    explicit ColumnAlignedDelegate(ListView *list)
        : WholeTextDelegate(list)
        , m_list(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        WholeTextDelegate::initStyleOption(option, index);
        // Set after the base call, so that the column's alignment replaces whatever the base put
        // in the option.
        option->displayAlignment = ListView::qtAlignment(m_list->columnAlignment(index.column()));
    }

public:
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // Escaped before a line break would be drawn as a line separator; where the list
        // shows the program's line breaks, each stays one.
        if (value.typeId() != QMetaType::QString)
            return WholeTextDelegate::displayText(value, locale);
        const QString text = value.toString();
        return m_list->showsLineBreaks()
                   ? WholeTextDelegate::displayText(
                         ShownName::escapedLines(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), locale)
                   : WholeTextDelegate::displayText(ShownName::escaped(text), locale);
    }

private:
    ListView *m_list;
};

} // namespace

ListView::ListView(QWidget *parent)
    : QTreeWidget(parent)
{
    // The header comes first: the calls on header() below must reach this one, and its item
    // records follow the columns only from here on.
    setHeader(new ListViewHeader(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // A QTreeWidget starts with one column; from none, the first addColumn returns 0.
    setColumnCount(0);
    setItemDelegate(new ColumnAlignedDelegate(this));
    // A new list's header has button items that cannot be dragged.
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
}

Qt::Alignment ListView::qtAlignment(ColumnAlignment alignment)
{
    switch (alignment) {
    case lvwColumnRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case lvwColumnCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

ListViewHeader *ListView::headerControl() const
{
    return qobject_cast<ListViewHeader *>(header());
}

int ListView::addColumn(const QString &text, ColumnAlignment alignment)
{
    const int column = columnCount();
    // The column must exist before its alignment is set: the header makes its item record when the
    // count grows, and setColumnAlignment ignores a column beyond m_alignments. With two columns
    // present, the new one is 2 and the count becomes 3.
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
    headerItem()->setTextAlignment(column, qtAlignment(alignment));
    if (auto *headerItems = headerControl()) {
        // Only the two justification bits change; the picture and text bits stay. The alignment's
        // values equal the HDF ones, so 0x4801 (right) when centred becomes 0x4800 and then
        // 0x4802.
        const int format = headerItems->itemFormat(column) & ~ListViewHeader::HDF_JUSTIFYMASK;
        headerItems->setItemFormat(column, format | int(alignment));
    }
    viewport()->update();
}

QList<int> ListView::columnOrder() const
{
    return ListRows::columnOrder(*this);
}

bool ListView::setColumnOrder(const QList<int> &order)
{
    return ListRows::setColumnOrder(*this, order);
}

void ListView::fitColumn(int column, bool withHeader)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = ListRows::widestCell(*this, column, [&](const QModelIndex &index) {
        return itemDelegateForIndex(index)->sizeHint(option, index).width();
    });
    // The header's hint counts a picture beside the caption. Cells 40 wide under a header of 55
    // give 55 with the header and 40 without, the minimum section size being the floor for both.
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
    return ListRows::selectedRow(*this);
}

int ListView::selectedCount() const
{
    return ListRows::selectedCount(*this);
}

void ListView::setAllSelected(bool selected)
{
    ListRows::setAllSelected(*this, selected);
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
    // The numbers are kept even for an item that is in no list yet; its picture then appears when
    // setView or setImageLists goes through the rows.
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
    // A number of 0 or less, no image list, or a null picture from the list all end in an empty
    // icon, which clears an earlier picture.
    const QPixmap picture = images && number > 0 ? images->image(QString::number(number)) : QPixmap();
    item->setIcon(0, picture.isNull() ? QIcon() : QIcon(picture));
}

void ListView::setView(View view)
{
    // Stored first, since showItemIcon chooses the image list and the number by it.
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
    ListRows::searchFromFirstColumn(*this);
    QTreeWidget::keyboardSearch(search);
}

void ListView::setShowsLineBreaks(bool shows)
{
    m_lineBreaks = shows;
    // A row of several lines is taller than one of a single line. The list scrolls by rows,
    // so that only the rows in view are measured, not the whole list for its height.
    setUniformRowHeights(!shows);
    if (shows)
        setVerticalScrollMode(ScrollPerItem);
    viewport()->update();
}

QRect ListView::visualRect(const QModelIndex &index) const
{
    if (uniformRowHeights() || verticalScrollMode() != ScrollPerItem || !index.isValid() || index.parent().isValid() ||
        index.model() != model())
        return QTreeWidget::visualRect(index);
    // Scrolled by rows, the scroll bar's value is the top row in view.
    const int top = verticalScrollBar()->value();
    const QRect view = viewport()->rect();
    // Invalid when the rows end above the bottom edge; no row can then lie below the view.
    const QModelIndex last = indexAt(QPoint(0, view.bottom()));
    const bool above = index.row() < top;
    const bool below = last.isValid() && index.row() > last.row();
    if (!above && !below)
        return QTreeWidget::visualRect(index);
    // In a view 300 high, a row 40 high lying above gets y -40 and ends at -1; one lying below
    // gets y 300. Both are wholly out of view.
    const int height = rowHeight(index);
    return QRect(columnViewportPosition(index.column()), above ? view.top() - height : view.bottom() + 1,
                 columnWidth(index.column()), height);
}

void ListView::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        sortRows();
}

void ListView::sortRows()
{
    // For a long list the text function runs on several threads, so it must only read the items.
    // Rows of equal text keep their order in a descending sort too.
    reorderRows([this](const QList<QTreeWidgetItem *> &taken) {
        std::vector<QTreeWidgetItem *> rows(taken.cbegin(), taken.cend());
        ListRows::sortByText(rows, [this](const QTreeWidgetItem *item) { return item->text(m_sortKey); },
                             m_sortOrder == lvwDescending);
        return QList<QTreeWidgetItem *>(rows.cbegin(), rows.cend());
    });
}

void ListView::sortRowsByText(int column, SortOrder order)
{
    // The members are set directly: through the setters, a sorted list could be sorted up to three
    // times.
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
    // The key function is called while the rows are out of the tree, so it must go by an item's
    // own data, not its position. The numbers are not remembered: a later setSorted(true) orders
    // by text. Descending, 5, 9, 5 becomes 9, 5, 5 with the first 5 still ahead.
    reorderRows([&](const QList<QTreeWidgetItem *> &taken) {
        std::vector<QTreeWidgetItem *> rows(taken.cbegin(), taken.cend());
        ListRows::sortByNumber(rows, key, order == lvwDescending);
        return QList<QTreeWidgetItem *>(rows.cbegin(), rows.cend());
    });
}

void ListView::reorderRows(const std::function<QList<QTreeWidgetItem *>(const QList<QTreeWidgetItem *> &)> &order)
{
    // Read before the rows are taken out, since that loses both. The item pointers stay valid, for
    // the rows are moved, not made anew.
    const QList<QTreeWidgetItem *> selected = selectedItems();
    QTreeWidgetItem *const focused = currentItem();

    // Rows are taken out, ordered and put back; the selection and the focus go with
    // their rows, so no selection change is reported.
    const QSignalBlocker blockList(this);
    const QSignalBlocker blockSelection(selectionModel());
    // `order` must return each item it was given exactly once: one left out would belong to no
    // tree and be lost from the list.
    addTopLevelItems(order(invisibleRootItem()->takeChildren()));

    QList<int> selectedRows;
    for (QTreeWidgetItem *item : selected)
        selectedRows.append(indexOfTopLevelItem(item));
    // Sorted so that the loop can join adjacent rows into one range, which keeps a large selection
    // to few ranges: rows 2, 3, 4, 7 give 2 to 4, and 7.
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
    // NoUpdate moves the focus without touching the selection just restored.
    if (focused)
        selectionModel()->setCurrentIndex(indexFromItem(focused), QItemSelectionModel::NoUpdate);
    // With the selection model's signals blocked the view is not told of the new selection, so it
    // is repainted whole.
    viewport()->update();
}
