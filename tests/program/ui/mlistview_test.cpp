/*
 * Exercises the MListView helpers on a list view in a host window: sorting by number, date or
 * text, finding rows, column order and widths, selection and header style. Fixtures fill the list,
 * call a helper and read the list back. Columns passed to SortColumn and LVSetColWidth, and rows
 * returned by LVFind, count from 1, with 0 for nothing found, whereas the list's own columns and
 * rows count from 0. Sorting reads numbers and dates in the default locale, which the whole
 * process shares, so the base fixture sets it before a test and resets it afterwards.
 */
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/ui/mlistview.h"

#include "platform/ole/componenterror.h"

#include <QLocale>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window holding one list view, the way the program's windows hold theirs.
class ListHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests without a locale of their own then read numbers and dates alike on machines with
        // other settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        host.setObjectName(QStringLiteral("frmHost"));
        list = new ListView(&host);
        list->setObjectName(QStringLiteral("lvEntries"));
        // Needed for the tests that select several rows at once.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        host.resize(600, 400);
        // isVisible() is true only for a widget whose window is shown too, and the sorting tests
        // ask for it.
        host.show();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Rows named by their first cell, the tested values in column 2.
    void fill(const QStringList &values)
    {
        list->addColumn(QStringLiteral("Name"));
        list->addColumn(QStringLiteral("Value"));
        // The name keeps a row's original position readable after sorting: row3 was the fourth
        // row.
        for (int i = 0; i < values.size(); ++i)
            list->addItem(QStringLiteral("row%1").arg(i), {values[i]});
    }
    // Takes a column index from 0, so column(1) is the Value column that SortColumn calls 2.
    QStringList column(int column) const
    {
        QStringList cells;
        for (int row = 0; row < list->rowCount(); ++row)
            cells << list->cellText(row, column);
        return cells;
    }
    QStringList names() const { return column(0); }
    QStringList values() const { return column(1); }

    QWidget host;
    ListView *list = nullptr;
};

struct SortCase
{
    // Becomes part of the test's name, so it holds letters only and no two cases of a table share
    // it.
    const char *name;
    QLocale locale;
    QStringList cells;
    int order;
    QStringList rowsAfter;  // the rows by their original position
    QStringList cellsAfter; // the sorted column's texts afterwards

    // Lets a failure show the case's name instead of its raw contents.
    friend std::ostream &operator<<(std::ostream &os, const SortCase &c) { return os << c.name; }
};

class SortColumnTable : public ListHost, public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(SortColumnTable, NumbersStandInOrderAndReadPlainly)
{
    const SortCase &c = GetParam();
    // Replaces the locale set by SetUp and has to be in place before the sort reads the cells.
    QLocale::setDefault(c.locale);
    fill(c.cells);
    // Hidden on purpose, since a sort by number ends by showing the list; a text sort leaves a
    // hidden list hidden.
    list->setVisible(false);
    EXPECT_TRUE(MListView::SortColumn(*list, 2, MListView::SortNumbers, c.order));
    EXPECT_EQ(names(), c.rowsAfter);
    EXPECT_EQ(values(), c.cellsAfter);
    EXPECT_TRUE(list->isVisible()) << "hidden before, shown after";
    EXPECT_TRUE(list->isSorted());
    EXPECT_EQ(list->sortKey(), 1);
    EXPECT_EQ(int(list->sortOrder()), c.order);
}

// The locales differ in what the cases need: decimal separator, date form and digits.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale arabic(QLocale::Arabic, QLocale::Egypt);

// Plain text order of the first case's cells would be 123, 42.5, 5; by value it is 5, 42.5, 123.
// Descending reverses the full order, the two rows that end up empty included. The large case ends
// with 4294967296, one more than an unsigned 32-bit number can hold.
INSTANTIATE_TEST_SUITE_P(
    MListView, SortColumnTable,
    ::testing::Values(
        // Empty cells and zeros both end up empty; the empty one sorts first.
        SortCase{"padded", us, {"5", "", "123", "0", "42.5"}, 0,
                 {"row1", "row3", "row0", "row4", "row2"}, {"", "", "5", "42.5", "123"}},
        SortCase{"paddedDescending", us, {"5", "", "123", "0", "42.5"}, 1,
                 {"row2", "row4", "row0", "row3", "row1"}, {"123", "42.5", "5", "", ""}},
        // Numbers of one width need no zeros; as text 10 and 100 would precede 9.
        SortCase{"sameWidth", us, {"10", "9", "100", "11"}, 0,
                 {"row1", "row0", "row3", "row2"}, {"9", "10", "11", "100"}},
        // Zeros the caller wrote disappear; a cell that is no number keeps its text.
        SortCase{"mixed", us, {"007", "n/a", "12", "3.50"}, 0,
                 {"row3", "row0", "row2", "row1"}, {"3.5", "7", "12", "n/a"}},
        // The user's decimal separator, read and written.
        SortCase{"germanDecimals", german, {"10", "1,5", "2"}, 0,
                 {"row1", "row2", "row0"}, {"1,5", "2", "10"}},
        // A negative number stays a number: its zeros go behind the minus sign.
        SortCase{"negative", us, {"7", "-5", "120"}, 0,
                 {"row1", "row0", "row2"}, {"-5", "7", "120"}},
        // Numbers written with blanks, a plus sign or an exponent read back plainly.
        SortCase{"unusualForms", us, {" 5", "+12", "1e2", "007"}, 0,
                 {"row0", "row3", "row1", "row2"}, {"5", "7", "12", "100"}},
        // The user's own digits.
        SortCase{"arabicDigits", arabic, {arabic.toString(5), "", arabic.toString(123), arabic.toString(42.5)}, 0,
                 {"row1", "row0", "row3", "row2"}, {"", arabic.toString(5), arabic.toString(42.5), arabic.toString(123)}},
        SortCase{"large", us, {"1048576", "4096", "4294967296"}, 0,
                 {"row1", "row0", "row2"}, {"4096", "1048576", "4294967296"}}),
    [](const auto &info) { return std::string(info.param.name); });

// As SortCase, but cellsAfter has the same texts as cells, in another order: dates are not
// rewritten.
struct DateCase
{
    const char *name;
    QLocale locale;
    QStringList cells;
    int order;
    QStringList rowsAfter;
    QStringList cellsAfter;

    friend std::ostream &operator<<(std::ostream &os, const DateCase &c) { return os << c.name; }
};

class DateSortTable : public ListHost, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateSortTable, DatesSortByTimeAndKeepTheirTexts)
{
    const DateCase &c = GetParam();
    QLocale::setDefault(c.locale);
    fill(c.cells);
    list->setVisible(false);
    EXPECT_TRUE(MListView::SortColumn(*list, 2, MListView::SortDates, c.order));
    EXPECT_EQ(names(), c.rowsAfter);
    EXPECT_EQ(values(), c.cellsAfter);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->sortKey(), 1);
}

// A date without a time counts as the start of its day: 3/9/2004 comes before 3/9/2004 8:00:00 AM.
// The German cases need the month names and day order of that locale, and descending order moves
// text that is no date to the top.
INSTANTIATE_TEST_SUITE_P(
    MListView, DateSortTable,
    ::testing::Values(
        // Text that is no date keeps its place after the dates; empty cells come first.
        DateCase{"us", us,
                 {"8/27/2003 9:59:56 PM", "Manual", "1/5/2004", "", "12/31/2002 11:00:00 AM"}, 0,
                 {"row3", "row4", "row0", "row2", "row1"},
                 {"", "12/31/2002 11:00:00 AM", "8/27/2003 9:59:56 PM", "1/5/2004", "Manual"}},
        DateCase{"usDescending", us, {"8/27/2003 9:59:56 PM", "Manual", "1/5/2004"}, 1,
                 {"row1", "row2", "row0"}, {"Manual", "1/5/2004", "8/27/2003 9:59:56 PM"}},
        // Days of one month in text order would put the 10th before the 9th.
        DateCase{"sameMonth", us, {"3/10/2004", "3/9/2004 8:00:00 AM", "3/9/2004"}, 0,
                 {"row2", "row1", "row0"}, {"3/9/2004", "3/9/2004 8:00:00 AM", "3/10/2004"}},
        // The schedule's own form is read and stays as it was.
        DateCase{"scheduleForm", us, {"27-Aug-2003 21:59:56", "26-Aug-2003 08:00:00"}, 0,
                 {"row1", "row0"}, {"26-Aug-2003 08:00:00", "27-Aug-2003 21:59:56"}},
        DateCase{"scheduleFormGerman", german, {"27-Aug.-2003 21:59:56", "3-März-2003 08:00:00", "Nie"}, 1,
                 {"row2", "row0", "row1"}, {"Nie", "27-Aug.-2003 21:59:56", "3-März-2003 08:00:00"}},
        // Texts of different forms keep each its own.
        DateCase{"german", german, {"27.08.2003 21:59:56", "Nie", "05.01.2004", "31.12.2002 11:00:00"}, 0,
                 {"row3", "row0", "row2", "row1"},
                 {"31.12.2002 11:00:00", "27.08.2003 21:59:56", "05.01.2004", "Nie"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListHost, TextSortIgnoresCaseKeepsCellsAndLeavesVisibilityAlone)
{
    fill({"beta", "Alpha", "gamma", "alpha2", "10", "9"});
    list->setVisible(false);
    // As text, 10 comes before 9, and no cell is rewritten.
    EXPECT_TRUE(MListView::SortColumn(*list, 2, MListView::SortText, 0));
    EXPECT_EQ(values(), (QStringList{"10", "9", "Alpha", "alpha2", "beta", "gamma"}));
    // Unlike the other two sorts, this one does not show a hidden list.
    EXPECT_FALSE(list->isVisible());
    MListView::SortColumn(*list, 1, MListView::SortText, 1);
    EXPECT_EQ(names(), (QStringList{"row5", "row4", "row3", "row2", "row1", "row0"}));
    EXPECT_EQ(list->sortKey(), 0);
    EXPECT_EQ(list->sortOrder(), ListView::lvwDescending);
}

TEST_F(ListHost, OtherSortTypesChangeNothing)
{
    fill({"5", "", "123"});
    // An unknown type is not an error: the call returns true and neither reorders the list nor
    // marks it as sorted.
    EXPECT_TRUE(MListView::SortColumn(*list, 2, 3, 0));
    EXPECT_TRUE(MListView::SortColumn(*list, 2, -1, 0));
    EXPECT_EQ(values(), (QStringList{"5", "", "123"}));
    EXPECT_FALSE(list->isSorted());
    // A column that does not exist is an error, here the third of two.
    EXPECT_THROW(MListView::SortColumn(*list, 3, MListView::SortText, 0), ComponentError);
}

TEST_F(ListHost, SelectionAndFocusStayWithTheirRowsWithoutSelectionSignals)
{
    fill({"c", "a", "b"});
    list->topLevelItem(0)->setSelected(true);
    // Select adds the row to the selection; without it setCurrentItem would deselect the row
    // chosen above.
    list->setCurrentItem(list->topLevelItem(2), 0, QItemSelectionModel::Select);
    // Attached after the selection is made, so it counts the signals of the sort alone.
    QSignalSpy selectionChanged(list, &QTreeWidget::itemSelectionChanged);
    MListView::SortColumn(*list, 2, MListView::SortText, 0);
    EXPECT_EQ(values(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(MListView::LVNumberSelected(*list), 2);
    EXPECT_TRUE(list->topLevelItem(1)->isSelected()); // "b"
    EXPECT_TRUE(list->topLevelItem(2)->isSelected()); // "c"
    // The current row was the third and is now the second: focus follows the row, not the
    // position.
    EXPECT_EQ(list->currentItem()->text(1), QStringLiteral("b"));
    EXPECT_EQ(selectionChanged.count(), 0);
}

TEST_F(ListHost, ChangingTheOrderOfASortedListSortsItAgain)
{
    fill({"b", "a", "c"});
    // The order comes before the key here: 0 is ascending, 1 is the Value column.
    MListView::DoSort(*list, 0, 1);
    EXPECT_EQ(values(), (QStringList{"a", "b", "c"}));
    // From here on the list itself sorts again when a property changes; DoSort is not called a
    // second time.
    list->setSortOrder(ListView::lvwDescending);
    EXPECT_EQ(values(), (QStringList{"c", "b", "a"}));
    // The order stays descending when the key changes, so the names run backwards.
    list->setSortKey(0);
    EXPECT_EQ(names(), (QStringList{"row2", "row1", "row0"}));
}

// ---------------------------------------------------------------------------------

class FindTest : public ListHost
{
protected:
    void SetUp() override
    {
        ListHost::SetUp();
        list->addColumn(QStringLiteral("Name"));
        list->addColumn(QStringLiteral("Folder"));
        list->addColumn(QStringLiteral("Size"));
        list->addItem(QStringLiteral("alpha"), {QStringLiteral("/home"), QStringLiteral("1")});
        list->addItem(QStringLiteral("xabcx"), {QStringLiteral("/tmp"), QStringLiteral("2")});
        list->addItem(QStringLiteral("XAbCx"), {QStringLiteral("/var/needle"), QStringLiteral("3")});
        // abc stands here in a subitem only, to tell searches that look at subitems from those
        // that do not.
        list->addItem(QStringLiteral("beta"), {QStringLiteral("/srv"), QStringLiteral("abc")});
        list->addItem(QStringLiteral("abc"), {QStringLiteral("/opt"), QStringLiteral("5")});
    }
    // Takes a row index from 0; a negative one leaves no current row.
    void select(int row) { list->setCurrentItem(row < 0 ? nullptr : list->topLevelItem(row)); }
};

TEST_F(FindTest, FindsTheNextMatchAfterTheSelectedRowWithoutWrapping)
{
    // selected counts from 0 and found from 1. With selected 0 and a result of 2, the match is the
    // row directly below the selected one.
    struct Case { const char *search; bool whole, ignoreCase, noSubItems; int selected; int found; };
    const Case cases[] = {
        {"abc", false, true, true, 0, 2},     // partial, any case: xabcx
        {"abc", false, true, true, 1, 3},     // after it: XAbCx
        {"abc", false, true, true, 2, 5},     // beta's size abc is a subitem, passed over
        {"abc", false, true, false, 2, 4},    // with subitems: beta
        {"abc", true, true, true, 0, 5},      // whole text only: abc
        {"abc", true, true, false, 0, 4},     // or a whole subitem
        {"abc", false, false, true, 0, 2},    // case-sensitive partial
        {"AbC", false, false, true, 1, 3},    // case-sensitive: only XAbCx
        {"ABC", false, false, true, 0, 0},    // no row reads ABC as written
        {"needle", false, true, true, 0, 0},  // only in a subitem
        {"needle", false, true, false, 0, 3}, // found there
        {"alpha", false, true, false, 1, 0},  // before the selection: no wrap
        {"abc", false, true, false, 4, 0},    // last row selected
        {"", false, true, true, 1, 3},        // empty text: the next row
        {"", true, true, true, 1, 0},         // empty text as a whole: no row is empty
        {"alpha", false, true, true, -1, 1},  // nothing selected: from the first row
    };
    for (const Case &c : cases) {
        select(c.selected);
        // A fresh copy for each case, since LVFind changes the text when it ignores case.
        QString search = QString::fromUtf8(c.search);
        EXPECT_EQ(MListView::LVFind(*list, search, c.whole, c.ignoreCase, c.noSubItems), c.found)
            << c.search << " whole " << c.whole << " case " << c.ignoreCase << " nosub " << c.noSubItems
            << " from " << c.selected;
    }
}

// Wrapping, the search covers the whole list: after the selected row, then from the first
// row round to the selected row itself.
TEST_F(FindTest, WrappingFindsARowAboveTheSelection)
{
    struct Case { const char *search; bool noSubItems; int selected; int found; };
    const Case cases[] = {
        {"alpha", true, 1, 1},    // above the selection
        {"alpha", true, 4, 1},    // the last row selected
        {"abc", true, 2, 5},      // below it comes first
        {"beta", true, 3, 4},     // only the selected row itself
        {"needle", false, 3, 3},  // a subitem above
        {"needle", true, 3, 0},   // nowhere in a name
        {"abc", true, -1, 2},     // nothing selected: from the first row
    };
    for (const Case &c : cases) {
        select(c.selected);
        QString search = QString::fromUtf8(c.search);
        // The last argument turns wrapping on. For beta with its own row selected, the search runs
        // through rows 5, 1, 2 and 3 before it comes back to row 4.
        EXPECT_EQ(MListView::LVFind(*list, search, false, true, c.noSubItems, true), c.found)
            << c.search << " nosub " << c.noSubItems << " from " << c.selected;
    }
    list->clear();
    QString search = QStringLiteral("x");
    // With no rows there is nothing to go round, so the search has to end by itself.
    EXPECT_EQ(MListView::LVFind(*list, search, false, true, false, true), 0) << "an empty list";
}

TEST_F(FindTest, IgnoringCaseLeavesTheSearchTextUpperCased)
{
    select(0);
    QString search = QStringLiteral("abc");
    // The caller's own string is changed, so code that shows it again gets upper case; a
    // case-sensitive search leaves it alone.
    MListView::LVFind(*list, search, false, true, true);
    EXPECT_EQ(search, QStringLiteral("ABC"));
    // Find next repeats with the stored text and moves on.
    select(1);
    // Row 2 is selected and matches as well, but the search begins after it and gives 3.
    EXPECT_EQ(MListView::LVFind(*list, search, false, true, true), 3);
    QString kept = QStringLiteral("abc");
    MListView::LVFind(*list, kept, false, false, true);
    EXPECT_EQ(kept, QStringLiteral("abc"));
}

TEST_F(ListHost, FindInAnEmptyListFindsNothing)
{
    list->addColumn(QStringLiteral("Name"));
    QString search = QStringLiteral("x");
    EXPECT_EQ(MListView::LVFind(*list, search, false, true, false), 0);
}

// ---------------------------------------------------------------------------------

TEST_F(ListHost, ColumnOrderIsTakenOnlyWhenItNamesEveryColumnOnce)
{
    for (int i = 0; i < 12; ++i)
        list->addColumn(QStringLiteral("C%1").arg(i));
    const QList<int> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(MListView::LVGetColOrder(*list), identity);

    // Refused orders: one entry short, empty, column 0 twice with 1 left out, and column 12 where
    // the last is 11. None of them may change the order.
    EXPECT_FALSE(MListView::LVSetColOrder(*list, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(MListView::LVSetColOrder(*list, {}));
    EXPECT_FALSE(MListView::LVSetColOrder(*list, {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(MListView::LVSetColOrder(*list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(MListView::LVGetColOrder(*list), identity);

    // The position in this list is the place on screen, the value is the column: column 3 comes
    // first and column 11 third.
    const QList<int> order = {3, 0, 11, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(MListView::LVSetColOrder(*list, order));
    EXPECT_EQ(MListView::LVGetColOrder(*list), order);
    EXPECT_EQ(list->header()->visualIndex(3), 0);
    EXPECT_EQ(list->header()->visualIndex(11), 2);
}

TEST_F(ListHost, SelectAllAndCount)
{
    fill({"a", "b", "c", "d"});
    EXPECT_EQ(MListView::LVNumberSelected(*list), 0);
    MListView::LVSelectAll(*list, true);
    EXPECT_EQ(MListView::LVNumberSelected(*list), 4);
    MListView::LVSelectAll(*list, false);
    EXPECT_EQ(MListView::LVNumberSelected(*list), 0);
    list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(MListView::LVNumberSelected(*list), 1);
}

// ---------------------------------------------------------------------------------

class WidthTest : public ListHost
{
protected:
    void SetUp() override
    {
        ListHost::SetUp();
        // The two columns are opposites: the first has a short header and a long cell, the second
        // a long header and short cells, so a fitted width shows which of the two decided it.
        list->addColumn(QStringLiteral("N"));
        list->addColumn(QStringLiteral("A rather long column header text"));
        list->addItem(QStringLiteral("a somewhat longer item text"), {QStringLiteral("ab")});
        list->addItem(QStringLiteral("b"), {QStringLiteral("abc")});
        for (int column = 0; column < 2; ++column)
            list->setColumnWidth(column, 300);
    }
    // The font's advance without any cell margin, so the tests ask for at least this width, not
    // for exactly this one.
    int textWidth(const QString &text) const { return list->fontMetrics().horizontalAdvance(text); }
    // The width a list of one column fitted to these lines gives it.
    static int fitted(const QStringList &lines)
    {
        // A list of its own for each call, so earlier widths have no influence; list belongs to
        // host and goes with it.
        QWidget host;
        auto *list = new ListView(&host);
        list->addColumn(QStringLiteral("Details"));
        for (const QString &line : lines)
            list->addItem(line);
        MListView::LVSetColWidth(*list, 1, MListView::LVSCW_AUTOSIZE_USEHEADER);
        return list->columnWidth(0);
    }
};

TEST_F(WidthTest, AutosizeFitsTheCellsAndWithTheHeaderTheHeaderToo)
{
    MListView::LVSetColWidth(*list, 2, MListView::LVSCW_AUTOSIZE);
    const int cellsOnly = list->columnWidth(1);
    EXPECT_GE(cellsOnly, textWidth(QStringLiteral("abc")));
    EXPECT_LT(cellsOnly, textWidth(QStringLiteral("A rather long column header text")));

    MListView::LVSetColWidth(*list, 2, MListView::LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GE(list->columnWidth(1), textWidth(QStringLiteral("A rather long column header text")));

    // Column 1 is wider by its cells than by its header.
    MListView::LVSetColWidth(*list, 1, MListView::LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GE(list->columnWidth(0), textWidth(QStringLiteral("a somewhat longer item text")));
    // Fitting can also make a column narrower: it started at 300.
    EXPECT_LT(list->columnWidth(0), 300);

    MListView::LVSetColWidth(*list, 1, 77);
    EXPECT_EQ(list->columnWidth(0), 77);
}

TEST_F(WidthTest, ManyNumberedLinesFitTheirWidestLine)
{
    // Lines that differ in their figures, in their letters and in their length: the
    // column takes the width that the widest of them alone would give it.
    QStringList lines;
    // The last figure has one to five digits: i = 3 gives d003/WWww111.txt, and i = 2703 wraps
    // round to 100011 % 100003 = 8.
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("Testing d%1/%2%3.txt")
                     .arg(i % 500, 3, 10, QLatin1Char('0'))
                     .arg(i % 7 == 3 ? QStringLiteral("WWww") : QStringLiteral("iill"))
                     .arg(i * 37 % 100003);
    // Same length, different digits: in a font whose digits vary in width, counting characters
    // would not tell which is wider.
    lines << QStringLiteral("Testing 1111111111") << QStringLiteral("Testing 4444444444");
    QString widest;
    for (const QString &line : std::as_const(lines))
        if (textWidth(line) > textWidth(widest))
            widest = line;

    // Exact equality: a column narrower than its widest line would cut it, and a guess on the
    // large side would show as well.
    EXPECT_EQ(fitted(lines), fitted({widest})) << widest.toStdString();
    EXPECT_GE(fitted(lines), textWidth(widest));
}

TEST_F(WidthTest, ManyNamesFitTheirWidestName)
{
    // Names of one to many syllables, where kerning (AV, Ty, Wa), accented letters,
    // combining marks, CJK and Arabic make a text's width other than the sum of its
    // letters': the column takes the width of the widest name measured whole.
    const QStringList syllables{QStringLiteral("AV"),      QStringLiteral("Ty"),         QStringLiteral("Wa"),
                                QStringLiteral("ka"),      QStringLiteral("ren"),        QStringLiteral("lo"),
                                QStringLiteral("mi"),      QString::fromUtf8("d\xc3\xa9"), QString::fromUtf8("\xc3\xb8r"),
                                QStringLiteral("ff"),      QStringLiteral("fi"),         QStringLiteral("ll"),
                                QStringLiteral("WW"),      QStringLiteral("i.")};
    // The literals are split because a hex escape takes in all hex digits that follow, and e is
    // one: \x81e would be read as a single number.
    const QStringList others{QString::fromUtf8("e\xcc\x81" "e\xcc\x81" "e\xcc\x81"), QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6"),
                             QString::fromUtf8("\xd9\x85\xd9\x84\xd9\x81")};
    for (const bool withOthers : {false, true}) {
        SCOPED_TRACE(withOthers ? "with other scripts" : "Latin");
        QStringList lines;
        // A fixed seed yields the same names in each run; the unsigned product wraps at 32 bits by
        // definition.
        quint32 seed = 81;
        for (int i = 0; i < 4000; ++i) {
            QString name;
            for (int count = 1 + i % 9; count > 0; --count) {
                seed = seed * 1103515245u + 12345u;
                // The index comes from bits 8 and up, because the lowest bits of such a generator
                // repeat in short cycles. In the second pass about one syllable in five comes from
                // the other scripts.
                name += withOthers && seed % 5 == 0 ? others[(seed >> 8) % others.size()]
                                                    : syllables[(seed >> 8) % syllables.size()];
            }
            lines << name;
        }
        QString widest;
        for (const QString &line : std::as_const(lines))
            if (textWidth(line) > textWidth(widest))
                widest = line;
        EXPECT_EQ(fitted(lines), fitted({widest})) << widest.toStdString();
    }
}

// The list shows its columns in every view, so every view's columns are sized.
TEST_F(WidthTest, WidthsChangeInEveryViewForExistingColumns)
{
    // Outside 1 to 2 nothing happens and nothing is thrown, unlike SortColumn with a column that
    // does not exist.
    for (int bad : {0, -1, 3})
        MListView::LVSetColWidth(*list, bad, MListView::LVSCW_AUTOSIZE);
    EXPECT_EQ(list->columnWidth(0), 300);
    EXPECT_EQ(list->columnWidth(1), 300);
    list->setView(ListView::lvwIcon);
    MListView::LVSetAllColWidths(*list, 50);
    EXPECT_EQ(list->columnWidth(0), 50);
    EXPECT_EQ(list->columnWidth(1), 50);
    list->setView(ListView::lvwReport);
    MListView::LVSetAllColWidths(*list, 40);
    EXPECT_EQ(list->columnWidth(0), 40);
    EXPECT_EQ(list->columnWidth(1), 40);
}

TEST_F(WidthTest, SetupEnablesHeaderDragKeepsTheButtonStyleAndFitsEveryColumn)
{
    auto *header = list->headerControl();
    EXPECT_FALSE(header->sectionsMovable());
    // Turned flat first, so that the checks below can tell whether SetupListView brings the
    // buttons back.
    MListView::LVSetStyleHeader(*list, MListView::HeaderFlat);
    MListView::SetupListView(*list, true, false);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_FALSE(header->hasButtons()) << "left as it was";
    // SetupListView fits by cells and header: the first column is decided by its cell, the second
    // by its header.
    EXPECT_GE(list->columnWidth(0), textWidth(QStringLiteral("a somewhat longer item text")));
    EXPECT_GE(list->columnWidth(1), textWidth(QStringLiteral("A rather long column header text")));
    EXPECT_LT(list->columnWidth(0), 300);

    MListView::SetupListView(*list, true, true);
    EXPECT_FALSE(header->hasButtons());
}

TEST_F(ListHost, ExtendedStyleAndHeaderStyle)
{
    list->addColumn(QStringLiteral("A"));
    // Returns whether the bit was set before the call: false, then true, then true again as it is
    // cleared.
    EXPECT_FALSE(MListView::LVSetStyleEx(*list, MListView::LVS_EX_HEADERDRAGDROP, true)) << "no bit before";
    EXPECT_TRUE(list->header()->sectionsMovable());
    EXPECT_TRUE(MListView::LVSetStyleEx(*list, MListView::LVS_EX_HEADERDRAGDROP, true));
    EXPECT_TRUE(MListView::LVSetStyleEx(*list, MListView::LVS_EX_HEADERDRAGDROP, false));
    EXPECT_FALSE(list->header()->sectionsMovable());
    EXPECT_EQ(list->extendedStyle(), 0);

    auto *header = list->headerControl();
    EXPECT_TRUE(header->hasButtons());
    MListView::LVSetStyleHeader(*list, MListView::HeaderFlat);
    EXPECT_FALSE(header->hasButtons());
    MListView::LVSetStyleHeader(*list, 2);
    EXPECT_FALSE(header->hasButtons());
    MListView::LVSetStyleHeader(*list, MListView::HeaderButtons);
    EXPECT_TRUE(header->hasButtons());
}

TEST_F(ListHost, HeaderJustificationSetsTheFormatAlone)
{
    list->addColumn(QStringLiteral("A"));
    list->addColumn(QStringLiteral("B"), ListView::lvwColumnRight);
    auto *header = list->headerControl();
    // The alignment given to addColumn reaches the header item as well.
    EXPECT_EQ(header->itemFormat(1), ListViewHeader::HDF_STRING | ListViewHeader::HDF_RIGHT);
    // An image bit is added to show that the next call replaces the whole format: it is gone
    // afterwards.
    header->setItemFormat(0, ListViewHeader::HDF_STRING | ListViewHeader::HDF_IMAGE);
    MListView::SetHeaderJustification(*list, 0, MListView::HDF_CENTER);
    EXPECT_EQ(header->itemFormat(0), ListViewHeader::HDF_STRING | ListViewHeader::HDF_CENTER);
    MListView::SetHeaderJustification(*list, 5, MListView::HDF_RIGHT); // no such item
    EXPECT_EQ(list->columnAlignment(0), ListView::lvwColumnLeft) << "the cells keep their alignment";
}

} // namespace
