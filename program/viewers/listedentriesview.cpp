/*
 * Shows the model's rows as a flat list under its own header, and leaves cell texts, selection and
 * column order to the shared ListRows helpers. Column widths are measured from the listing's
 * distinct texts, and go through the model only where the delegate has to size a cell. Sorting is
 * passed to the model, while the key, direction and sorted flag kept here only record what was
 * last asked for.
 */
#include "program/viewers/listedentriesview.h"

#include "program/ui/listrows.h"
#include "program/ui/listviewheader.h"
#include "program/ui/wholetextdelegate.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/listedentriesmodel.h"
#include "program/viewers/viewercolumns.h"

#include <QFontMetrics>
#include <QStyle>

namespace {

// Eight of the widest hexadecimal figure in the font: as wide as any CRC can be.
QString listedEntriesWidestCrc(const QFontMetrics &metrics)
{
    // A later figure replaces the widest only if it is strictly wider, so a font whose figures are
    // all equally wide gives eight zeros.
    QChar widest = u'0';
    for (const QChar figure : QStringLiteral("0123456789ABCDEF"))
        if (metrics.horizontalAdvance(figure) > metrics.horizontalAdvance(widest))
            widest = figure;
    return QString(8, widest);
}

} // namespace

ListedEntriesView::ListedEntriesView(const ListedEntries &entries, QWidget *parent)
    : QTreeView(parent)
    , m_entries(entries)
    , m_model(new ListedEntriesModel(entries, this))
{
    // Set before anything below configures the header: the settings would otherwise go to the
    // default one, for which headerControl() returns null.
    setHeader(new ListViewHeader(this));
    setModel(m_model);
    setItemDelegate(new WholeTextDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view can then take one row's height for all of them instead of measuring each row of a
    // long list.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // Each caption aligned as its column's cells, until the viewer aligns them itself.
    const QList<ViewerColumns::Column> &columns = ViewerColumns::columns();
    for (int column = 0; column < columns.size(); ++column)
        headerControl()->setItemFormat(column, ListViewHeader::HDF_STRING | int(columns[column].cells));
}

ListViewHeader *ListedEntriesView::headerControl() const
{
    return qobject_cast<ListViewHeader *>(header());
}

void ListedEntriesView::showEntries()
{
    m_model->showAll();
}

void ListedEntriesView::clear()
{
    m_model->clear();
}

int ListedEntriesView::rowCount() const
{
    return m_model->rowCount();
}

quint32 ListedEntriesView::entry(int row) const
{
    return m_model->entry(row);
}

QString ListedEntriesView::cellText(int row, int column) const
{
    return ListRows::cellText(*this, row, column);
}

int ListedEntriesView::selectedCount() const
{
    return ListRows::selectedCount(*this);
}

QList<int> ListedEntriesView::selectedRows() const
{
    return ListRows::selectedRows(*this);
}

bool ListedEntriesView::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

void ListedEntriesView::setAllSelected(bool selected)
{
    ListRows::setAllSelected(*this, selected);
}

int ListedEntriesView::columnCount() const
{
    return m_model->columnCount();
}

QString ListedEntriesView::columnText(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

QList<int> ListedEntriesView::columnOrder() const
{
    return ListRows::columnOrder(*this);
}

void ListedEntriesView::fitColumns()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The row of each entry, found when a cell is first measured whole.
    std::vector<int> rowOf;
    // Turns an entry number into its row. If the rows show entries 2, 0, 1, the table holds 1, 2,
    // 0; an entry without a row would keep -1. It is built once and serves all the columns, as no
    // row moves during the fit.
    const auto row = [&](quint32 entry) {
        if (rowOf.empty()) {
            rowOf.resize(size_t(m_entries.count()), -1);
            for (int shown = 0; shown < rowCount(); ++shown)
                rowOf[m_model->entry(shown)] = shown;
        }
        return rowOf[entry];
    };
    for (int column = 0; column < columnCount(); ++column) {
        // Each text measured once, not once per row showing it. The texts are made from
        // the listing, which does not change meanwhile.
        const std::vector<quint32> texts = m_entries.entriesOfEachText(column);
        const int cells = ListRows::widestText(
            font(), texts.size(), [&](size_t k) { return m_entries.text(texts[k], column); },
            [](size_t, const QString &text) { return text.contains(u'\n'); },
            [&](size_t k) {
                // The listing is read by entry number, but the delegate needs a model index, and
                // so the row that shows the entry now.
                const QModelIndex index = m_model->index(row(texts[k]), column);
                return itemDelegateForIndex(index)->sizeHint(option, index).width();
            },
            ListRows::ModelReads::AnyThread);
        // The largest of the four wins: cells of 40, a fixed width of 62, a caption of 55 and a
        // minimum of 20 give 62. A fixed width of 0 leaves the choice to the others.
        setColumnWidth(column, std::max({cells, fixedCellWidth(column, option), header()->sectionSizeHint(column),
                                         header()->minimumSectionSize()}));
    }
}

int ListedEntriesView::fixedCellWidth(int column, const QStyleOptionViewItem &option) const
{
    // A CRC has eight figures at most, whichever CRCs this archive holds: its column
    // shows any of them whole, in the list's font.
    if (column != ListedEntries::CrcColumn)
        return 0;
    QStyleOptionViewItem cell = option;
    // The style counts the text only when this flag is set. The width it returns includes its own
    // margins around the eight figures.
    cell.features |= QStyleOptionViewItem::HasDisplay;
    cell.text = listedEntriesWidestCrc(QFontMetrics(cell.font));
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this).width();
}

void ListedEntriesView::setUnsorted(ListView::SortOrder order)
{
    // Key 0 is also the first column's, so only isSorted() tells an unsorted list from one sorted
    // by that column.
    m_sortKey = 0;
    m_sortOrder = order;
    m_sorted = false;
}

void ListedEntriesView::sortRowsBy(int column, ListView::SortOrder order)
{
    m_model->sortByNumber(column, order == ListView::lvwDescending);
    sorted(column, order);
}

void ListedEntriesView::sortRowsByText(int column, ListView::SortOrder order, bool waited)
{
    // In a background sort the key and direction below are recorded before the rows move, so until
    // the model emits its signal they describe an order still to come. Otherwise the rows have
    // already moved when they are recorded.
    m_model->sortByText(column, order == ListView::lvwDescending, waited);
    sorted(column, order);
}

void ListedEntriesView::sorted(int column, ListView::SortOrder order)
{
    m_sortKey = column;
    m_sortOrder = order;
    m_sorted = true;
}

void ListedEntriesView::keyboardSearch(const QString &search)
{
    // The base class searches from the current index and in its column, so that index has to be
    // put right before the call.
    ListRows::searchFromFirstColumn(*this);
    QTreeView::keyboardSearch(search);
}
