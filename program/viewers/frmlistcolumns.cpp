// The archive viewer's columns: their order, alignment, the default sort, the header
// click and the header arrow.
#include "program/viewers/frmlist.h"

#include "platform/ole/componenterror.h"
#include "program/store/appsettings.h"
#include "program/ui/clvheadersorticons.h"
#include "program/ui/mlistview.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/viewercolumns.h"

namespace {

constexpr int ColumnCount = 12;

} // namespace

void frmList::LoadColumns()
{
    MListView::LVSetColOrder(*lstMain, modFunctions::ViewerColumnOrder());
    const modFunctions::ViewerSort sort = modFunctions::ViewerDefaultSort();
    // A damaged stored column counts as none.
    const int sortKey = sort.m_SortKey >= 1 && sort.m_SortKey <= ColumnCount ? sort.m_SortKey : 0;
    const int order = sort.Ascend ? ListView::lvwAscending : ListView::lvwDescending;
    lstMain->setUnsorted(ListView::SortOrder(order));
    if (!m_cHdrIcons)
        m_cHdrIcons = std::make_unique<cLVHeaderSortIcons>();
    m_cHdrIcons->setListView(lstMain);
    if (sortKey > 0)
        SortBy(sortKey, order);
    SetColAlign();
}

void frmList::SetColAlign()
{
    for (int index = 0; index < lstMain->columnCount(); ++index) {
        const ViewerColumns::Column *column = ViewerColumns::byCaption(lstMain->columnText(index));
        if (!column)
            continue;
        try {
            MListView::SetHeaderJustification(*lstMain, index, column->headerAlignment);
        } catch (const ComponentError &) {
            // A column that cannot be aligned keeps its alignment.
        }
    }
    lstMain->header()->viewport()->update();
}

void frmList::lstMain_ColumnClick(int index)
{
    bSortAscending = !bSortAscending;
    const int order = bSortAscending ? ListView::lvwAscending : ListView::lvwDescending;
    SortBy(index, order);
    m_cHdrIcons->SetHeaderIcons(index - 1, order);
}

void frmList::SortBy(int index, int order, bool waited)
{
    const ViewerColumns::Column *column = ViewerColumns::byCaption(lstMain->columnText(index - 1));
    if (!column)
        return;
    const int field = index - 1;
    // A CRC shows without its leading zeros: it sorts by its value, as its text with all
    // eight figures would.
    if (column->sortKind == MListView::SortText && field != ListedEntries::CrcColumn) {
        lstMain->sortRowsByText(field, ListView::SortOrder(order), waited);
        return;
    }
    // Sizes, times and CRCs by the values the listing kept, not read back from the cells:
    // the same order as the typed sort of the cells, at a fraction of its cost.
    lstMain->sortRowsBy(field, ListView::SortOrder(order));
    // As the typed sort of numbers leaves them: a size of 0 shows as an empty cell.
    if (column->sortKind == MListView::SortNumbers)
        m_entries.showZerosEmpty(field);
}

void frmList::Form_Activate()
{
    // The arrow stands on the column the list is sorted by; none while the list is in
    // the archive's order.
    m_cHdrIcons->SetHeaderIcons(lstMain->isSorted() ? lstMain->sortKey() : -1, lstMain->sortOrder());
}
