/*
 * Checks the geometry and visibility rules of the main window by driving a real window and
 * comparing its widgets with formulas written in twips. The fixture builds a fresh window for each
 * test and puts back the global run and layout state, which the window and the free layout
 * functions share. A test usually sets those globals or flags, causes a layout by resizing,
 * switching between collapsed and expanded or choosing a tab, then reads the widgets back.
 * Expected values are worked out in twips and turned into pixels last, because the layout rules
 * are in twips while Qt places widgets on whole pixels.
 */
#include "listbox/mllistbox.h"
#include "platform/profile/inifile.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/backcolour.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"
#include "program/ui/twips.h"
#include "shortcutbar/control/cbutton.h"
#include "shortcutbar/control/ctxbrenlow.h"
#include "tests/program/mainwindow/absentpages.h"
#include "tests/testmain/testscheduleshare.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace modMainDisplayFunctions;

// Used on sizes read back from widgets, so that a formula starts from the whole pixels a widget
// really has and not from the twips asked for.
int tw(int pixels)
{
    return Twips::fromPixels(pixels);
}

// Converts the four numbers one by one, so the width is rounded on its own and not as the
// difference of two rounded edges. An expected rectangle has to be rounded in the same way as the
// widget's or it can be a pixel out.
QRect px(int left, int top, int width, int height)
{
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

// Owns the window under test and isolates the tests from each other. The layout state lives in
// globals outside the window, so deleting the window alone would not reset it.
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        ProgramWindows::setLoader("frmAppOptions", [] { return new QDialog; });
        // These hold the panel sizes that the next rescaling is measured against. A value left by
        // another test would make the first resize here scale from the wrong base.
        PrevResizeToX = PrevResizeToY = PrevResizeX = PrevResizeY = 0;
        window = new frmMain;
        window->Form_Load(QString());
        addAbsentPages(window->TabPage(frmMain::TabOptions));
        modCommon::SetTipTags(window);
    }
    void TearDown() override
    {
        // The run flags go back to idle, not editing and collapsed, the state in which the tests
        // expect a new window to start. Several tests end expanded or with a run marked as going
        // on.
        RunState::bBakNow = false;
        RunState::EditingBackup = false;
        RunState::IsCollapsed = true;
        // Set only while the windows are being destroyed, and cleared again below so that the next
        // test does not start with leave to exit.
        RunState::OKToExit = true;
        delete window;
        // What the window loaded (its options dialog) goes with it, as when the program ends.
        for (QWidget *loaded : ProgramWindows::loaded())
            delete loaded;
        RunState::OKToExit = false;
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::setLoader("frmAppOptions", {});
        PrevResizeToX = PrevResizeToY = PrevResizeX = PrevResizeY = 0;
    }

    // The window expanded at a fixed size with all editing tabs shown.
    void expand(int heightTwips = 9000)
    {
        window->ShowEditingTabs();
        window->cmdCollapse->show();
        m_ExpSize = heightTwips;
        if (RunState::IsCollapsed)
            DoCollapse();
    }

    // The width is fixed at 9000 twips, so a test that changes the height sees no sideways
    // effects.
    void setHeight(int twips) { window->resize(Twips::toPixels(9000), Twips::toPixels(twips)); }

    QWidget *named(const char *name) const { return NamedControls::find(window, QLatin1String(name)); }

    // Created in SetUp and deleted in TearDown, so no pointer to one of its widgets may outlive a
    // test.
    frmMain *window = nullptr;
};

// Runs the same layout function through three states each of the collapsed and the expanded
// window, and recomputes every rectangle from the size the main pane really got.
TEST_F(LayoutTest, PanesFollowTheFormulasInEveryLayout)
{
    struct Case
    {
        bool collapsed;
        bool editing;
        bool bar;
    };
    window->ShowEditingTabs();
    for (const Case c : {Case{true, false, true}, Case{true, false, false}, Case{true, true, true},
                         Case{false, false, true}, Case{false, false, false}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "collapsed " << c.collapsed << " editing " << c.editing << " bar " << c.bar);
        RunState::IsCollapsed = c.collapsed;
        RunState::EditingBackup = c.editing;
        window->cmdCollapse->setVisible(c.bar);
        window->cmdDiscard->setVisible(c.editing);
        window->SSTab1->setVisible(!c.collapsed);
        // An input for the expanded cases, which give the list 2200 less the 30 at its top. The
        // collapsed layout overwrites it with the list's real height, so it is set again for each
        // case.
        m_ListSize = 2200;
        setHeight(c.collapsed ? 4000 : 9000);
        // Called explicitly because neighbouring cases use the same height, and a resize to the
        // size a widget already has brings no resize event. The flags and visibility set above
        // would then go unnoticed.
        DoResize();

        const int pw = tw(window->picMain->width());
        const int ph = tw(window->picMain->height());
        // Room kept free at the bottom of the pane. Editing takes precedence over the bar, so a
        // case with both keeps 375 and not 540.
        const int reserve = c.editing ? 375 : c.bar ? 165 : 0;
        // Collapsed, the list takes all that is left: in a pane 3600 high while editing, 3600 -
        // 375 - 30 = 3195. Expanded, the list is fixed and the tabs take the rest.
        if (c.collapsed) {
            EXPECT_EQ(window->lvConfig->geometry(), px(0, 30, pw, ph - reserve - 30));
            EXPECT_EQ(m_CollSize, tw(window->height()));
            EXPECT_EQ(m_ListSize, tw(window->lvConfig->height()));
        } else {
            EXPECT_EQ(window->lvConfig->geometry(), px(0, 30, pw, 2200 - 30));
            // Read back from the widget because 2170 twips need not be a whole number of pixels,
            // and the tabs are placed from the height the list really has.
            const int listHeight = tw(window->lvConfig->height());
            // The tabs end at the pane's bottom at the lowest, though no bar holds room
            // for them.
            EXPECT_EQ(window->SSTab1->geometry(),
                      px(0, listHeight + 165 + 30, pw, qMin(ph - listHeight - reserve - 30, ph - listHeight - 165 - 30)));
            EXPECT_EQ(m_ExpSize, tw(window->height()));
        }
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the first
        // row below the list, where the bar begins.
        const int listBottom = tw(window->lvConfig->geometry().bottom() + 1);
        // The bar has a fixed width and is centred: in a pane 8985 wide its left edge is at (8985
        // - 6585) / 2 = 1200.
        EXPECT_EQ(window->cmdCollapse->geometry(), px((pw - 6585) / 2, listBottom, 6585, 165));
        EXPECT_EQ(window->cmdDiscard->geometry(), px(pw - 1185 - 120, ph - 375, 1185, 375));
    }
}

// The resize alone must bring about the layout here, with no call to DoResize. The 3000 twips
// gained go to the tabs in full, and the new height is remembered as the expanded size.
TEST_F(LayoutTest, GrowingTheExpandedWindowGrowsOnlyTheTabs)
{
    expand(9000);
    const QRect list = window->lvConfig->geometry();
    const QRect tabs = window->SSTab1->geometry();
    setHeight(12000);
    EXPECT_EQ(window->lvConfig->geometry(), list);
    EXPECT_EQ(window->SSTab1->geometry().top(), tabs.top());
    EXPECT_EQ(window->SSTab1->width(), tabs.width());
    EXPECT_EQ(window->SSTab1->height(), tabs.height() + Twips::toPixels(3000));
    EXPECT_EQ(m_ExpSize, tw(window->height()));
}

TEST_F(LayoutTest, StatusBarProgressShowsOnlyInTheCollapsedLayoutOfARun)
{
    for (const bool running : {false, true}) {
        RunState::bBakNow = running;
        DoResize();
        // isVisibleTo asks whether the bar would show if the window did, so the result does not
        // depend on the window being on screen.
        EXPECT_EQ(window->AltMajorStatus->isVisibleTo(window), running);
        EXPECT_EQ(window->AltMinorStatus->isVisibleTo(window), running);
        expand();
        EXPECT_FALSE(window->AltMajorStatus->isVisibleTo(window));
        EXPECT_FALSE(window->AltMinorStatus->isVisibleTo(window));
        // Back to the collapsed state, which the next pass of the loop needs for its first two
        // checks.
        DoCollapse();
    }
    // The bars stand over the third and fourth panels of the status bar.
    const QRect bar = window->StatusBar1->geometry();
    // panelRect counts from the left edge of the status bar, so the bar's own x is added, then 2
    // pixels of inset.
    EXPECT_EQ(window->AltMinorStatus->x(), bar.x() + window->StatusBar1->panelRect(3).x() + 2);
    EXPECT_EQ(window->AltMajorStatus->x(), bar.x() + window->StatusBar1->panelRect(4).x() + 2);
}

// Goes through expand, collapse and expand again, to show that each state gets back its own height
// and that the progress values move to whichever pair of bars the new state uses.
TEST_F(LayoutTest, CollapseAndExpandRestoreHeightsAndCarryProgress)
{
    window->ShowEditingTabs();
    window->cmdCollapse->show();
    setHeight(5000);
    const int collapsed = window->height();
    // The list must start taller than 2200, or the cut to 2200 - 30 = 2170 on expanding would not
    // be exercised.
    ASSERT_GT(m_ListSize, 2200);
    // With no remembered height, expanding falls back to 9000 twips, as checked below.
    m_ExpSize = 0;
    window->AltMajorStatus->setValue(37);
    window->AltMinorStatus->setValue(42);

    int passes = LayoutPasses;
    DoCollapse();
    // A switch changes the height, the visibility and the list, yet must lay out just once. A
    // second pass could work from half-changed sizes and overwrite the remembered ones.
    EXPECT_EQ(LayoutPasses - passes, 1);
    EXPECT_FALSE(RunState::IsCollapsed);
    EXPECT_EQ(window->height(), Twips::toPixels(9000));
    EXPECT_EQ(window->lvConfig->height(), Twips::toPixels(2170));
    EXPECT_EQ(window->cmdCollapse->text(), QString(QChar(0x21E7)));
    EXPECT_FALSE(window->SSTab1->isHidden());
    EXPECT_EQ(window->MajorStatus->value(), 37);
    EXPECT_EQ(window->MinorStatus->value(), 42);

    // Resizing while expanded updates the remembered height, so the last expansion returns to
    // 10500 and not to the default 9000.
    setHeight(10500);
    window->MajorStatus->setValue(55);
    window->MinorStatus->setValue(7);
    passes = LayoutPasses;
    DoCollapse();
    EXPECT_EQ(LayoutPasses - passes, 1);
    EXPECT_TRUE(RunState::IsCollapsed);
    EXPECT_EQ(window->height(), collapsed);
    EXPECT_EQ(m_ExpSize, 10500);
    EXPECT_EQ(window->cmdCollapse->text(), QString(QChar(0x21E9)));
    EXPECT_TRUE(window->SSTab1->isHidden());
    EXPECT_EQ(window->AltMajorStatus->value(), 55);
    EXPECT_EQ(window->AltMinorStatus->value(), 7);

    DoCollapse();
    EXPECT_EQ(window->height(), Twips::toPixels(10500));
}

// The list height used on expanding is the smaller of the current one and 2200. A list of 1800
// therefore stays at 1800 and shows as 1770 after the 30 at its top, instead of being stretched to
// 2170.
TEST_F(LayoutTest, AShortListKeepsItsHeightWhenExpanded)
{
    window->cmdCollapse->show();
    // Below the collapsed window's smallest size, which a user's drag cannot reach.
    window->setMinimumSize(0, 0);
    setHeight(3200);
    // Copied now because later layouts write to m_ListSize.
    const int list = m_ListSize;
    ASSERT_LT(list, 2200);
    expand();
    EXPECT_EQ(window->lvConfig->height(), Twips::toPixels(list - 30));
    DoCollapse();
    EXPECT_EQ(m_ListSize, tw(window->lvConfig->height()));
}

// Only the left button switches. The right click comes while the window is expanded, so a wrong
// toggle would show at once.
TEST_F(LayoutTest, ClickingTheBarSwitches)
{
    window->ShowEditingTabs();
    window->cmdCollapse->show();
    QTest::mouseClick(window->cmdCollapse, Qt::LeftButton);
    EXPECT_FALSE(RunState::IsCollapsed);
    QTest::mouseClick(window->cmdCollapse, Qt::RightButton);
    EXPECT_FALSE(RunState::IsCollapsed);
    QTest::mouseClick(window->cmdCollapse, Qt::LeftButton);
    EXPECT_TRUE(RunState::IsCollapsed);
}

TEST_F(LayoutTest, AMinimisedWindowIsNotSwitched)
{
    window->setWindowState(Qt::WindowMinimized);
    // Taken after minimising, so that a layout caused by the minimising itself is not counted
    // against DoCollapse.
    const int passes = LayoutPasses;
    const int height = window->height();
    DoCollapse();
    EXPECT_TRUE(RunState::IsCollapsed);
    EXPECT_EQ(window->height(), height);
    EXPECT_EQ(LayoutPasses, passes);
}

// All six pages share one rectangle to the right of the button bar, and choosing one hides the
// others. The hidden pages are checked for position too.
TEST_F(LayoutTest, EachButtonShowsOnePageInTheOneRectangle)
{
    expand();
    window->SSTab1->setCurrentIndex(frmMain::TabOptions);
    const QList<OptionPage *> pages = OptionPage::onHost(window);
    ASSERT_EQ(pages.size(), 6);
    ctxBrenlow *bar = window->ListBar;
    // Held in twips so that the page rectangle can be computed with the layout's own numbers and
    // converted once.
    const QRect b(tw(bar->x()), tw(bar->y()), tw(bar->width()), tw(bar->height()));
    EXPECT_EQ(b.width(), 1620);
    // The page starts where the bar ends and stops 60 short of the tabs' right edge. With tabs
    // 8985 wide and the bar at 60, the width is 8985 - 1620 - 60 - 60 = 7245.
    const QRect expected = px(b.left() + b.width(), b.top(), tw(window->SSTab1->width()) - 1620 - b.left() - 60,
                              b.height());
    for (short index = 0; index < 6; ++index) {
        window->ShowOptions(index);
        EXPECT_EQ(window->CurOption, index);
        EXPECT_EQ(bar->SelectedItem()->Tag().toString(), QString::number(index));
        int shown = 0;
        for (OptionPage *page : pages) {
            EXPECT_EQ(page->geometry(), expected) << page->objectName().toStdString();
            if (!page->isHidden()) {
                ++shown;
                EXPECT_EQ(page->property("Tag").toString(), QString::number(index));
            }
        }
        EXPECT_EQ(shown, 1) << index;
    }
    // The page shown already shows again.
    QWidget *filters = named("FilterOptions");
    window->ShowOptions(4);
    // The page is hidden behind the window's back while CurOption still says 4. Choosing 4 again
    // must show it, so ShowOptions cannot return early when the index is unchanged.
    filters->hide();
    window->ShowOptions(4);
    EXPECT_FALSE(filters->isHidden());
    // A page that brings itself to the front calls the window by name.
    QMetaObject::invokeMethod(window, "ShowOptions", Qt::DirectConnection, Q_ARG(int, 2));
    EXPECT_EQ(window->property("CurOption").toInt(), 2);
    EXPECT_FALSE(named("ZipOptions")->isHidden());
    // The first button is the General page.
    window->SSTab1->setCurrentIndex(frmMain::TabFrom);
    // Choosing a page also has to move the bar's selection while another tab is in front.
    window->ShowOptions(0);
    EXPECT_EQ(bar->SelectedItem()->Tag().toString(), "0");
}

TEST_F(LayoutTest, EachTabShowsExactlyItsPanels)
{
    expand();
    const QStringList panels = {"SplitMain", "cmdExclude", "cmdclrSource", "cmdRefresh", "picTo",
                                "picWhen",   "txTrace",    "picStatus",    "GeneralOptions"};
    const std::vector<std::pair<int, QStringList>> cases = {
        {frmMain::TabFrom, {"SplitMain", "cmdExclude", "cmdclrSource", "cmdRefresh"}},
        {frmMain::TabTo, {"picTo"}},
        {frmMain::TabOptions, {"GeneralOptions"}},
        {frmMain::TabWhen, {"picWhen"}},
        {frmMain::TabSummary, {}},
        {frmMain::TabProgress, {"txTrace"}},
    };
    // Fixes which page the Options tab is expected to show, as that tab shows the page chosen
    // last.
    window->ShowOptions(0);
    window->SSTab1->setTabVisible(frmMain::TabProgress, true);
    for (const bool running : {false, true}) {
        RunState::bBakNow = running;
        for (const auto &[tab, shown] : cases) {
            // Setting the index a tab widget already has signals no change, so each case first
            // goes to the Summary tab to make the next line a real switch.
            window->SSTab1->setCurrentIndex(frmMain::TabSummary);
            window->SSTab1->setCurrentIndex(tab);
            for (const QString &name : panels) {
                const bool expected = shown.contains(name) || (running && tab == frmMain::TabProgress && name == "picStatus");
                // isHidden reads the widget's own flag and ignores hidden parents, so it tells
                // what was decided for the panel itself even when its page is not in front.
                EXPECT_EQ(!named(name.toLatin1())->isHidden(), expected) << tab << " " << name.toStdString();
            }
        }
    }
}

TEST_F(LayoutTest, PagesFillTheirTabs)
{
    // Set before expanding, so that the layout already keeps the 375 row for the editing buttons
    // when the tabs get their size.
    RunState::EditingBackup = true;
    expand();
    QTabWidget *tabs = window->SSTab1;
    const int tw_ = tw(tabs->width());
    const int th = tw(tabs->height());
    const int tabHeight = tw(tabs->tabBar()->height());
    tabs->setCurrentIndex(frmMain::TabFrom);
    tabs->setCurrentIndex(frmMain::TabSummary);
    const QWidget *summaryPage = window->dunmarSummary->parentWidget();
    // Limited by both the tab widget less its tab bar and the page itself, whichever is smaller,
    // then 30 off each side.
    EXPECT_EQ(window->dunmarSummary->geometry(),
              px(30, 30, qMin(tw_, tw(summaryPage->width())) - 60, qMin(th - tabHeight, tw(summaryPage->height())) - 60));
    tabs->setCurrentIndex(frmMain::TabFrom);
    QWidget *split = named("SplitMain");
    // The height leaves 375 for the button row and 210 for gaps: with tabs 6000 high and a tab bar
    // of 345, 6000 - 345 - 375 - 210 = 5070.
    EXPECT_EQ(split->geometry(), px(60, 60, tw_ - 240, th - tabHeight - 375 - 210));
    QWidget *buttons = named("frButtons");
    EXPECT_EQ(buttons->geometry().topLeft(), QPoint(Twips::toPixels(60), split->geometry().bottom() + 1 + 4));
    const QRect frame = buttons->geometry();
    // Right-aligned inside the button frame, from its width as really laid out. In a frame 8700
    // wide this button is at 8700 - 1185 - 60 = 7455 and its left neighbour at 7455 - 1245 = 6210.
    EXPECT_EQ(named("cmdclrSource")->x(), Twips::toPixels(tw(frame.width()) - 1185 - 60));
    EXPECT_EQ(named("cmdExclude")->x(), named("cmdclrSource")->x() - Twips::toPixels(1185 + 60));
    EXPECT_EQ(named("cmdRefresh")->x(), Twips::toPixels(60));
    // The To and When panels fill their tabs, never smaller than their controls need in
    // this font (the page scrolls then).
    const auto filling = [&](const char *panel) {
        const QRect fill = px(60, 60, tw_ - 180, th - tabHeight - 120);
        // Width and height are raised separately, so a panel can fill its tab one way and keep its
        // minimum the other way.
        return QRect(fill.topLeft(), fill.size().expandedTo(named(panel)->minimumSize()));
    };
    tabs->setCurrentIndex(frmMain::TabTo);
    EXPECT_EQ(named("picTo")->geometry(), filling("picTo"));
    tabs->setCurrentIndex(frmMain::TabWhen);
    EXPECT_EQ(named("picWhen")->geometry(), filling("picWhen"));
    // The Progress page fills the room of its tab (it scrolls where the window is smaller
    // than what it holds).
    tabs->setTabVisible(frmMain::TabProgress, true);
    tabs->setCurrentIndex(frmMain::TabProgress);
    const QWidget *progress = window->TabPage(frmMain::TabProgress);
    const int pw = tw(progress->width());
    const int ph = tw(progress->height());
    EXPECT_EQ(progress->size(), tabs->widget(frmMain::TabProgress)->size());
    EXPECT_EQ(window->txTrace->geometry(), px(60, 135, pw - 120, ph - 135 - 120));
    RunState::bBakNow = true;
    // Leaving the tab and coming back makes the page lay itself out again, now with the run flag
    // set.
    tabs->setCurrentIndex(frmMain::TabSummary);
    tabs->setCurrentIndex(frmMain::TabProgress);
    const QRect status = window->picStatus->geometry();
    // The status area is anchored to the bottom and the trace gives up the room. In a page 6000
    // high the status area starts at 6000 - 1950 - 120 = 3930, and the trace shrinks from 5745 to
    // 3930 - 135 - 30 = 3765.
    EXPECT_EQ(status, px(120, ph - 1950 - 120, pw - 240, 1950));
    // The two bars side by side, right of the Post Run box (its arrow uncovered) and
    // inside the status area; the overall bar, with its byte counts, no narrower than
    // the file's.
    const QRect postRun = window->cmbPostRun->geometry();
    const QRect minor = window->MinorStatus->geometry();
    const QRect major = window->MajorStatus->geometry();
    EXPECT_GT(minor.left(), postRun.right());
    EXPECT_FALSE(minor.intersects(postRun) || major.intersects(postRun));
    EXPECT_GE(major.width(), minor.width());
    EXPECT_GT(major.left(), minor.right());
    EXPECT_LE(major.right(), status.width());
    EXPECT_EQ(window->txTrace->geometry(), px(120, 135, pw - 240, tw(status.y()) - 135 - 30));
}

// Each resize scales the controls by the ratio of the panel's new size to the recorded one, then
// records the new size. The base is therefore the last layout, not the design size.
TEST_F(LayoutTest, ToPanelScalesFromItsFirstSize)
{
    QWidget *panel = named("picTo");
    const auto places = [&] {
        std::map<QString, QRect> map;
        for (QWidget *control : panel->findChildren<QWidget *>())
            if (control->parentWidget() == panel || control->parentWidget()->objectName() == "fraCustDir")
                map[control->objectName()] = control->geometry();
        return map;
    };
    const auto before = places();
    // At the panel's own size nothing may move. The call leaves that size recorded as the base for
    // the next ratio.
    DoPicToResize();
    EXPECT_EQ(places(), before);
    EXPECT_EQ(PrevResizeToX, tw(panel->width()));
    EXPECT_EQ(PrevResizeToY, tw(panel->height()));

    // Different factors for the two directions, so that a mix-up of width and height would show. A
    // control at 40, 30 has to land at 60, 60.
    panel->resize(panel->width() * 3 / 2, panel->height() * 2);
    DoPicToResize();
    const auto after = places();
    EXPECT_EQ(PrevResizeToX, tw(panel->width()));
    for (const char *name : {"txtFileName", "txtDest", "cmdBrowse", "cmdReset", "txtCusDir", "chkCustom", "lblDest"}) {
        SCOPED_TRACE(name);
        const QRect was = before.at(name);
        const QRect now = after.at(name);
        // One pixel of tolerance, since scaled positions are rounded to whole pixels.
        EXPECT_NEAR(now.x(), was.x() * 1.5, 1);
        EXPECT_NEAR(now.y(), was.y() * 2, 1);
        // The kind of control is told by its name's prefix: buttons keep both dimensions, text
        // boxes keep only their height, and the rest scale in height too.
        const bool button = QString(name).startsWith("cmd");
        const bool textBox = QString(name).startsWith("txt");
        if (button) {
            EXPECT_EQ(now.width(), was.width());
        }
        if (button || textBox) {
            EXPECT_EQ(now.height(), was.height());
        } else {
            EXPECT_NEAR(now.height(), was.height() * 2, 1);
        }
    }
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(LayoutTest, WhenPanelKeepsOnlyDatePickerHeights)
{
    QWidget *panel = named("picWhen");
    QWidget *picker = panel->findChild<QDateTimeEdit *>("dtNotBefore");
    QWidget *box = named("chkDaily");
    ASSERT_TRUE(picker && box);
    // Records the panel's present size, so the doubling below gives a ratio of exactly 2.
    DoPicWhenResize();
    const QRect pickerWas = picker->geometry();
    const QRect boxWas = box->geometry();
    panel->resize(panel->width() * 2, panel->height() * 2);
    DoPicWhenResize();
    EXPECT_EQ(picker->height(), pickerWas.height());
    EXPECT_NEAR(picker->width(), pickerWas.width() * 2, 1);
    EXPECT_NEAR(box->height(), boxWas.height() * 2, 1);
    EXPECT_NEAR(box->y(), boxWas.y() * 2, 1);
}

// Setting up the tips a second time must replace them in place. If it added to the list, the
// number of tools would grow with each call.
TEST_F(LayoutTest, TipsRenewWithoutNewToolsAndThePagesHaveNone)
{
    // The options dialog's information-tips box, off.
    QWidget *dialog = ProgramWindows::find("frmAppOptions");
    ASSERT_TRUE(dialog);
    auto *page = new QWidget(dialog);
    page->setObjectName("ApplicationOptions");
    (new QCheckBox(page))->setObjectName("chkShowInfoTipsCK");
    window->CallSetupInfoTips();
    ASSERT_TRUE(modCommon::cPellit);
    const auto tools = modCommon::cPellit->tools().size();
    window->CallSetupInfoTips();
    EXPECT_EQ(modCommon::cPellit->tools().size(), tools);
    // A page's Tag is the number of its button, so setting up tips has to leave it as it is.
    EXPECT_EQ(named("GeneralOptions")->property("Tag").toString(), "0");
    EXPECT_EQ(named("CDRWOptions")->property("Tag").toString(), "5");
    EXPECT_FALSE(window->cmdCancel->property("Tag").isValid());
}

TEST_F(LayoutTest, CustomNameIsRedOnlyWhenTickedAndEmpty)
{
    auto *custom = qobject_cast<QCheckBox *>(named("chkCustom"));
    auto *name = qobject_cast<QLineEdit *>(named("txtCusDir"));
    // All four combinations of tick and text. Only a ticked box with no name is an error; an empty
    // name is fine while the box is off.
    for (const auto &[ticked, text, red] : std::vector<std::tuple<bool, QString, bool>>{
             {true, "", true}, {true, "Weekly", false}, {false, "", false}, {false, "Weekly", false}}) {
        custom->setChecked(ticked);
        name->setText(text);
        window->SetCustCol();
        EXPECT_EQ(BackColour::of(*name), red ? QColor(255, 0, 0) : QColor(255, 255, 255)) << ticked;
    }
}

} // namespace
