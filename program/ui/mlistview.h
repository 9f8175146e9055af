#pragma once

#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"

#include <QList>
#include <QString>

class QAbstractItemView;
class QTreeView;

// The routines the windows apply to their list views: sorting by a column as text,
// numbers or dates, finding a row, selecting, column order and widths, header styles.
// Rows and columns passed in and returned count from 1 unless a routine says otherwise.
// The routines that take a tree or item view serve lists over a model of their own as
// well as ListViews (whose header is a ListViewHeader).
namespace MListView {

// SortType
inline constexpr int SortText = 0;
inline constexpr int SortNumbers = 1;
inline constexpr int SortDates = 2;

// Style of LVSetColWidth and LVSetAllColWidths, besides a width in pixels.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

inline constexpr int LVS_EX_HEADERDRAGDROP = ListView::LVS_EX_HEADERDRAGDROP;

// NewStyle of LVSetStyleHeader
inline constexpr int HeaderFlat = 0;
inline constexpr int HeaderButtons = 1;

// Justification of SetHeaderJustification
inline constexpr int HDF_LEFT = ListViewHeader::HDF_LEFT;
inline constexpr int HDF_RIGHT = ListViewHeader::HDF_RIGHT;
inline constexpr int HDF_CENTER = ListViewHeader::HDF_CENTER;

// Sorts the rows by column ColumnIndex (1: the rows' own text, n: subitem n - 1).
// Numbers and dates are rewritten as texts whose text order is the wanted order and
// sorted; numbers are written back plainly (0 and empty cells as empty cells), dates keep
// the texts they had (a list shows its dates in one form, sorted or not). Other sort
// types do nothing. Always true.
bool SortColumn(ListView &ListViewControl, int ColumnIndex, int SortType, int SortOrder);
// Sorts the list once by the text of the key's column (0-based) in that order and leaves
// it sorted so.
void DoSort(ListView &ListViewControl, int SortOrder, int SortKey);

// The 1-based index of the first row after the selected row (after none: from the
// first row) whose text, or with subitems any of its cells, matches; 0 when none.
// With bWrap the search goes on from the first row up to the selected row itself, so it
// covers the whole list; else it ends at the last row. bIgnoreCase upper-cases
// strStringToFind in place.
int LVFind(QAbstractItemView &lstListName, QString &strStringToFind, bool bWholeWordOnly, bool bIgnoreCase,
           bool bNoSubItems, bool bWrap = false);

// LVFind's search a number of rows at a time, for a list too long to be searched in one
// go: made with LVFind's arguments (strStringToFind is upper-cased in place as LVFind
// does), then stepped until it is over.
class LVFindSearch
{
public:
    LVFindSearch(QAbstractItemView &lstListName, QString &strStringToFind, bool bWholeWordOnly, bool bIgnoreCase,
                 bool bNoSubItems, bool bWrap = false);
    // Examines up to `rows` more rows; true once the search is over.
    bool step(int rows);
    // The 1-based index of the row found; 0 while none is.
    int found() const { return m_found; }
    // How many of the rows to examine have been.
    int examined() const { return m_step; }
    int toExamine() const { return m_examined; }

private:
    bool rowMatches(int row) const;

    QAbstractItemView &m_list;
    const QString &m_wanted;
    bool m_wholeWordOnly;
    bool m_ignoreCase;
    bool m_noSubItems;
    int m_rows;
    int m_columns;
    int m_start;
    int m_examined;
    int m_step = 0;
    int m_found = 0;
};

// The display order of the columns: entry k is the 0-based creation index of the
// column shown at position k.
QList<int> LVGetColOrder(const QTreeView &lv);
// False, changing nothing, unless Cols has one entry per column.
bool LVSetColOrder(QTreeView &lv, const QList<int> &Cols);

int LVNumberSelected(const QAbstractItemView &lv);
void LVSelectAll(QAbstractItemView &lv, bool bSelected);

// Every view (all show their columns), and only for ColumnIndex 1 to the column count.
void LVSetColWidth(ListView &lv, int ColumnIndex, int Style);
void LVSetAllColWidths(ListView &lv, int Style);

// Adds (NewVal true) or removes the extended style bits; true when the list had any
// extended style bit set before.
bool LVSetStyleEx(ListView &lv, int NewStyle, bool NewVal);
// HeaderFlat or HeaderButtons; other values change nothing.
void LVSetStyleHeader(ListView &lv, int NewStyle);
// Aligns the text of header item ColumnNumber (0-based); the item loses its picture.
void SetHeaderJustification(QTreeView &lv, int ColumnNumber, int Justification);

// Optional flat header, optional header drag, then every column fitted to its cells
// and header text. Windows call it after filling a list.
void SetupListView(ListView &pListView, bool bHeaderDrag, bool bHeaderFlat);

} // namespace MListView
