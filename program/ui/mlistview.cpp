#include "program/ui/mlistview.h"

#include "platform/ole/componenterror.h"
#include "platform/system/regionalformat.h"
#include "program/ui/listrows.h"

#include <QHash>
#include <QLocale>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <cmath>
#include <optional>

namespace MListView {

namespace {

std::optional<double> numberIn(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// The text of a number's whole part: the largest whole number not above it.
QString wholePart(double value)
{
    return QString::number(std::floor(value), 'f', 0);
}

// The number written so that its text order among the column's numbers is their
// numeric order: zeros in front of its whole part (behind a minus sign), as many as it
// lacks of width characters, and no group separators.
QString zeroPadded(double value, qsizetype width)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const qsizetype missing = std::max<qsizetype>(width - wholePart(value).size(), 0);
    return (value < 0 ? locale.negativeSign() : QString()) + locale.zeroDigit().repeated(missing)
           + locale.toString(std::abs(value), 'f', QLocale::FloatingPointShortest);
}

QString plainNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// Each cell of the column, rewritten by the function.
template<typename Rewrite>
void rewriteColumn(ListView &list, int column, Rewrite rewrite)
{
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row)
        list.setCellText(row, column, rewrite(list.cellText(row, column)));
}

void sortNumbers(ListView &list, int column, int order)
{
    QString widest;
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (const auto value = numberIn(list.cellText(row, column))) {
            const QString whole = wholePart(*value);
            if (whole.size() > widest.size())
                widest = whole;
        }
    }
    list.setVisible(false);
    // Cells that do not read as numbers keep their text throughout. A number is padded
    // from its plain form, so zeros, blanks or a plus sign that it was written with
    // neither count twice nor stay in the way of reading it back.
    rewriteColumn(list, column, [&widest](const QString &cell) {
        if (cell.isEmpty())
            return QStringLiteral("0");
        const auto value = numberIn(cell);
        return value ? zeroPadded(*value, widest.size()) : cell;
    });
    DoSort(list, order, column);
    rewriteColumn(list, column, [](const QString &cell) {
        const auto value = numberIn(cell);
        if (!value)
            return cell;
        return *value == 0 ? QString() : plainNumber(*value);
    });
    list.setVisible(true);
}

void sortDates(ListView &list, int column, int order)
{
    list.setVisible(false);
    // Each cell is sorted by the sortable form of its date and then shows its own text
    // again: a list shows its dates in one form, sorted or not.
    QHash<const QTreeWidgetItem *, QString> shown;
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row)
        shown.insert(list.topLevelItem(row), list.cellText(row, column));
    rewriteColumn(list, column, [](const QString &cell) {
        const auto date = RegionalFormat::toDateTime(cell);
        return date ? RegionalFormat::sortableDate(*date) : cell;
    });
    DoSort(list, order, column);
    for (int row = 0; row < rows; ++row)
        list.setCellText(row, column, shown.value(list.topLevelItem(row)));
    list.setVisible(true);
}

bool matches(QString text, const QString &wanted, bool wholeWordOnly, bool ignoreCase)
{
    if (ignoreCase)
        text = text.toUpper();
    return wholeWordOnly ? text == wanted : text.contains(wanted);
}

} // namespace

bool SortColumn(ListView &ListViewControl, int ColumnIndex, int SortType, int SortOrder)
{
    if (SortType != SortText && SortType != SortNumbers && SortType != SortDates)
        return true;
    if (ColumnIndex < 1 || ColumnIndex > ListViewControl.columnCount())
        throw ComponentError(380, QStringLiteral("Invalid property value"), QStringLiteral("MListView"));
    const int column = ColumnIndex - 1;
    switch (SortType) {
    case SortNumbers:
        sortNumbers(ListViewControl, column, SortOrder);
        break;
    case SortDates:
        sortDates(ListViewControl, column, SortOrder);
        break;
    default:
        DoSort(ListViewControl, SortOrder, column);
        break;
    }
    return true;
}

void DoSort(ListView &ListViewControl, int SortOrder, int SortKey)
{
    // One sort, whatever the list was sorted by before.
    ListViewControl.sortRowsByText(SortKey, SortOrder == ListView::lvwDescending ? ListView::lvwDescending
                                                                                : ListView::lvwAscending);
}

int LVFind(QAbstractItemView &lstListName, QString &strStringToFind, bool bWholeWordOnly, bool bIgnoreCase,
           bool bNoSubItems, bool bWrap)
{
    LVFindSearch search(lstListName, strStringToFind, bWholeWordOnly, bIgnoreCase, bNoSubItems, bWrap);
    while (!search.step(std::numeric_limits<int>::max())) {
    }
    return search.found();
}

LVFindSearch::LVFindSearch(QAbstractItemView &lstListName, QString &strStringToFind, bool bWholeWordOnly,
                           bool bIgnoreCase, bool bNoSubItems, bool bWrap)
    : m_list(lstListName)
    , m_wanted(strStringToFind)
    , m_wholeWordOnly(bWholeWordOnly)
    , m_ignoreCase(bIgnoreCase)
    , m_noSubItems(bNoSubItems)
    , m_rows(ListRows::rowCount(lstListName))
    , m_columns(lstListName.model() ? lstListName.model()->columnCount() : 0)
    , m_start(ListRows::selectedRow(lstListName) + 1)
{
    if (bIgnoreCase)
        strStringToFind = strStringToFind.toUpper();
    // Wrapping, the rows from the first to the selected one follow the last.
    m_examined = bWrap ? m_rows : m_rows - m_start;
}

bool LVFindSearch::step(int rows)
{
    for (int left = rows; left > 0 && m_found == 0 && m_step < m_examined; --left, ++m_step) {
        const int row = (m_start + m_step) % m_rows;
        if (rowMatches(row))
            m_found = row + 1;
    }
    return m_found != 0 || m_step >= m_examined;
}

bool LVFindSearch::rowMatches(int row) const
{
    if (matches(ListRows::cellText(m_list, row, 0), m_wanted, m_wholeWordOnly, m_ignoreCase))
        return true;
    for (int column = 1; !m_noSubItems && column < m_columns; ++column) {
        if (matches(ListRows::cellText(m_list, row, column), m_wanted, m_wholeWordOnly, m_ignoreCase))
            return true;
    }
    return false;
}

QList<int> LVGetColOrder(const QTreeView &lv)
{
    return ListRows::columnOrder(lv);
}

bool LVSetColOrder(QTreeView &lv, const QList<int> &Cols)
{
    return ListRows::setColumnOrder(lv, Cols);
}

int LVNumberSelected(const QAbstractItemView &lv)
{
    return ListRows::selectedCount(lv);
}

void LVSelectAll(QAbstractItemView &lv, bool bSelected)
{
    ListRows::setAllSelected(lv, bSelected);
}

void LVSetColWidth(ListView &lv, int ColumnIndex, int Style)
{
    // Every view of this list shows its columns, so each view's columns are sized.
    if (ColumnIndex < 1 || ColumnIndex > lv.columnCount())
        return;
    const int column = ColumnIndex - 1;
    if (Style == LVSCW_AUTOSIZE || Style == LVSCW_AUTOSIZE_USEHEADER)
        lv.fitColumn(column, Style == LVSCW_AUTOSIZE_USEHEADER);
    else if (Style >= 0)
        lv.setColumnWidth(column, Style);
}

void LVSetAllColWidths(ListView &lv, int Style)
{
    for (int column = 1; column <= lv.columnCount(); ++column)
        LVSetColWidth(lv, column, Style);
}

bool LVSetStyleEx(ListView &lv, int NewStyle, bool NewVal)
{
    const int style = lv.extendedStyle();
    const int previous = lv.setExtendedStyle(NewVal ? style | NewStyle : style & ~NewStyle);
    return previous != 0;
}

void LVSetStyleHeader(ListView &lv, int NewStyle)
{
    if (NewStyle != HeaderFlat && NewStyle != HeaderButtons)
        return;
    lv.headerControl()->setButtons(NewStyle == HeaderButtons);
}

void SetHeaderJustification(QTreeView &lv, int ColumnNumber, int Justification)
{
    if (auto *header = qobject_cast<ListViewHeader *>(lv.header()))
        header->setItemFormat(ColumnNumber, ListViewHeader::HDF_STRING | Justification);
}

void SetupListView(ListView &pListView, bool bHeaderDrag, bool bHeaderFlat)
{
    if (bHeaderFlat)
        LVSetStyleHeader(pListView, HeaderFlat);
    if (bHeaderDrag)
        LVSetStyleEx(pListView, LVS_EX_HEADERDRAGDROP, true);
    LVSetAllColWidths(pListView, LVSCW_AUTOSIZE_USEHEADER);
}

} // namespace MListView
