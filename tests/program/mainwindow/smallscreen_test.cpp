// Windows on a small screen with large text: every dialog's buttons stay in view, outside
// whatever scrolls, and what scrolls moves the way its scroll bar's thumb goes. The button
// checks hold on any screen; a child process runs them on 1024x768 at 192 and 144 dpi.
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/disc/frmdiscinfo.h"
#include "program/disc/frmerase.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/twips.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/frmlogviewer.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"
#include "program/wizard/frmabout.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtemplatelist.h"
#include "program/wizard/frmtipofday.h"
#include "program/wizard/frmwizard.h"
#include "tests/program/mainwindow/layoutcheck.h"
#include "tests/program/mainwindow/screenchild.h"
#include "tests/program/mainwindow/windowstest.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

class SmallScreenTest : public WindowsTest
{
protected:
    // The main window editing a configuration, expanded with its tabs shown.
    static void edit(frmMain &window)
    {
        window.Form_Load(QString());
        window.tmrSchedule->stop();
        window.ShowEditingTabs();
        window.cmdCollapse->show();
        window.setDiscardVisible(true);
        RunState::EditingBackup = true;
        // Not in the tray or minimised, as the options may start it.
        window.showNormal();
        // What the list's loading queued is done before the window expands.
        QApplication::processEvents();
        // Collapsed first, whatever the window came up as, then expanded.
        if (!RunState::IsCollapsed)
            modMainDisplayFunctions::DoCollapse();
        modMainDisplayFunctions::m_ExpSize = 9000;
        modMainDisplayFunctions::DoCollapse();
        QApplication::processEvents();
        EXPECT_TRUE(window.SSTab1->isVisible());
    }

    // The steps of a custom wizard, each shown in turn.
    static void eachStep(frmWizard &wizard, const std::function<void(const QString &)> &look)
    {
        wizard.optWizardType[frmWizard::Custom]->setChecked(true);
        for (short step = 0; step < frmWizard::StepCount; ++step) {
            wizard.SetStep(int(step), int(frmWizard::Forward));
            QApplication::processEvents();
            look(QStringLiteral("step %1").arg(step));
        }
    }
};

// The push buttons of a window that its design shows: the wizard's Finish and Run share a
// place, one of them shown at a time.
QStringList shownButtons(const QWidget &window, const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        if (const auto *button = window.findChild<const QPushButton *>(name); button && button->isVisibleTo(&window))
            shown << name;
    return shown;
}

// Discard stands clear of the main window's row of tabs.
void discardClearOfTheTabs(const frmMain &main, const QString &view, QStringList &faults)
{
    const QRect discard = main.cmdDiscard->geometry();
    const QTabBar *row = main.SSTab1->tabBar();
    const QRect tabs(row->mapTo(main.picMain, QPoint()), row->size());
    if (discard.intersects(tabs))
        faults << QStringLiteral("frmMain %1: cmdDiscard at %2,%3 %4x%5 overlaps the tabs at %6,%7 %8x%9")
                      .arg(view)
                      .arg(discard.x())
                      .arg(discard.y())
                      .arg(discard.width())
                      .arg(discard.height())
                      .arg(tabs.x())
                      .arg(tabs.y())
                      .arg(tabs.width())
                      .arg(tabs.height());
}

TEST_F(SmallScreenTest, EveryDialogKeepsItsButtonsInView)
{
    struct Dialog
    {
        std::function<QWidget *()> make;
        QStringList buttons;
    };
    const Dialog dialogs[] = {
        {[] { return new frmUnzip; }, {"cmdExtract", "cmdFilters", "cmdCancel"}},
        {[] { return new frmFilters; }, {"cmdOK", "cmdCancel"}},
        {[] { return new frmAbout; }, {"cmdSysInfo", "cmdOK"}},
        {[] { return new frmAppOptions; }, {"cmdOK"}},
        {[] { return new frmTipofDay; }, {"cmdNextTip_1", "cmdNextTip_0", "cmdOK"}},
        {[] { return new frmTemplateList; }, {"cmdNew", "cmdClone", "cmdEdit", "cmdDelete", "cmdCancel"}},
        {[] { return new frmTemplate; }, {"cmdHelp", "cmdSave", "cmdExit"}},
        {[] { return new frmErase; }, {"cmdErase", "cmdCancel"}},
        {[] { return new frmDiscInfo; }, {"cmdCloseSession", "cmdCloseDisc", "cmdOK"}},
        {[] { return new frmResults(nullptr); }, {"cmdOK"}},
        {[] { return new frmLogViewer; }, {"cmdPrintLog", "cmdClearLog", "cmdClose"}},
    };
    QStringList faults;
    const auto look = [&faults](const QWidget &window, const QStringList &buttons, const QString &view) {
        const QString name = window.objectName() + (view.isEmpty() ? QString() : ' ' + view);
        for (const QString &fault : LayoutCheck::buttonFaults(window, buttons) + LayoutCheck::screenFaults(window))
            faults << name + ": " + fault;
    };
    for (const Dialog &dialog : dialogs) {
        std::unique_ptr<QWidget> window(dialog.make());
        window->show();
        QApplication::processEvents();
        look(*window, dialog.buttons, {});
    }
    frmWizard wizard;
    wizard.show();
    eachStep(wizard, [&](const QString &step) {
        look(wizard, shownButtons(wizard, {"cmdNav_0", "cmdNav_1", "cmdNav_2", "cmdNav_3", "cmdNav_4", "cmdNav_5"}),
             step);
    });
    frmMain main;
    edit(main);
    for (int tab : {frmMain::TabFrom, frmMain::TabTo, frmMain::TabWhen}) {
        main.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
        look(main, {"cmdDiscard"}, QStringLiteral("tab %1").arg(tab));
        discardClearOfTheTabs(main, QStringLiteral("tab %1").arg(tab), faults);
    }
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// A main window narrower than its design (a small screen, large text), so narrow that its
// row of tabs reaches across to Discard: the tab control ends above Discard.
TEST_F(SmallScreenTest, DiscardStandsClearOfTheTabsInANarrowWindow)
{
    frmMain main;
    edit(main);
    main.setMinimumSize(0, 0);
    main.resize(main.SSTab1->tabBar()->sizeHint().width() + main.cmdDiscard->width() / 2, Twips::toPixels(9000));
    QApplication::processEvents();
    ASSERT_LT(main.cmdDiscard->x(), main.SSTab1->tabBar()->sizeHint().width());
    QStringList faults;
    for (int tab : {frmMain::TabFrom, frmMain::TabTo, frmMain::TabWhen}) {
        main.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
        discardClearOfTheTabs(main, QStringLiteral("tab %1").arg(tab), faults);
    }
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// Where the thumb of a scroll bar is drawn, along the bar.
int thumbAt(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    return bar.orientation() == Qt::Horizontal ? thumb.x() : thumb.y();
}

// Every scroll bar of the window's scrolling areas that has a way to go, taken from one end
// to the other: the view moves by as much as the bar's value, the way the thumb moves.
// How many bars were tried.
int scrollEachWay(const QWidget &window, const QString &name, QStringList &faults)
{
    int tried = 0;
    for (const QScrollArea *scroller : window.findChildren<const QScrollArea *>()) {
        if (!scroller->isVisibleTo(&window) || !scroller->widget())
            continue;
        for (QScrollBar *bar : {scroller->horizontalScrollBar(), scroller->verticalScrollBar()}) {
            if (!bar->isVisibleTo(&window) || bar->maximum() <= bar->minimum())
                continue;
            ++tried;
            const bool across = bar->orientation() == Qt::Horizontal;
            const auto along = [across](const QPoint &point) { return across ? point.x() : point.y(); };
            bar->setValue(bar->minimum());
            QApplication::processEvents();
            const int viewBefore = along(scroller->widget()->pos());
            const int thumbBefore = thumbAt(*bar);
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            const int viewMoved = along(scroller->widget()->pos()) - viewBefore;
            const int thumbMoved = thumbAt(*bar) - thumbBefore;
            const QString where = name + ' ' + scroller->objectName() + (across ? " across" : " down");
            if (viewMoved != -(bar->maximum() - bar->minimum()))
                faults << where + QStringLiteral(": the view moved %1 for a scroll of %2")
                                      .arg(viewMoved)
                                      .arg(bar->maximum() - bar->minimum());
            if (thumbMoved <= 0)
                faults << where + QStringLiteral(": the thumb moved %1 while the view moved %2").arg(thumbMoved).arg(viewMoved);
            bar->setValue(bar->minimum());
        }
    }
    return tried;
}

TEST_F(SmallScreenTest, ScrolledViewsMoveTheWayTheirThumbsGo)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on a small screen by OnA1024x768ScreenWithLargeText";
    QStringList faults;
    int tried = 0;
    {
        frmUnzip restore;
        restore.show();
        QApplication::processEvents();
        tried += scrollEachWay(restore, "frmUnzip", faults);
    }
    {
        frmWizard wizard;
        wizard.show();
        eachStep(wizard, [&](const QString &step) { tried += scrollEachWay(wizard, "frmWizard " + step, faults); });
    }
    frmMain main;
    edit(main);
    for (int tab : {frmMain::TabTo, frmMain::TabWhen}) {
        main.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
        tried += scrollEachWay(main, QStringLiteral("frmMain tab %1").arg(tab), faults);
    }
    EXPECT_GT(tried, 0) << "nothing scrolls on this screen";
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// Properties on a screen smaller than the window's design: the pages get the room the
// window lacks; the list gives it up, down to its header and two rows.
TEST_F(SmallScreenTest, PropertiesGivesThePagesTheRoomOfASmallScreen)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on a small screen by OnAn800x600ScreenAtOneAndAHalfTimes";
    frmMain main;
    edit(main);
    // The list as tall as it gets: collapsed, the window as tall as the screen, then expanded.
    modMainDisplayFunctions::DoCollapse();
    main.resize(main.width(), main.screen()->availableGeometry().height());
    QApplication::processEvents();
    modMainDisplayFunctions::DoCollapse();
    QApplication::processEvents();
    ASSERT_FALSE(RunState::IsCollapsed);
    ASSERT_LT(main.height(), Twips::toPixels(9000)) << "the screen holds the window's design height";
    const ListView &list = *main.lvConfig;
    const int row = list.topLevelItemCount() > 0 ? list.sizeHintForRow(0) : list.fontMetrics().height();
    const int twoRows = (list.isHeaderHidden() ? 0 : list.header()->sizeHint().height()) + 2 * row;
    EXPECT_GE(list.height(), twoRows) << "the list shows two rows";
    EXPECT_GT(main.SSTab1->height(), 2 * list.height()) << "the list " << list.height() << " high";
    // Collapsed, the list has the window again.
    modMainDisplayFunctions::DoCollapse();
    QApplication::processEvents();
    EXPECT_GT(list.height(), 2 * twoRows);
}

TEST_F(SmallScreenTest, OnAn800x600ScreenAtOneAndAHalfTimes)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    const ScreenChild::Result child =
        ScreenChild::run(QStringLiteral("SmallScreenTest.PropertiesGivesThePages*"), scaled, QSize(800, 600), 96);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

TEST_F(SmallScreenTest, OnA1024x768ScreenWithLargeText)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    // At 192 dpi the restore dialog, the wizard and the main window's pages scroll; at 144
    // they fit.
    struct Case
    {
        int dpi;
        QString tests;
        int count;
    };
    for (const Case &c : {Case{192, "SmallScreenTest.Every*:SmallScreenTest.Scrolled*", 2},
                          Case{144, "SmallScreenTest.Every*", 1}}) {
        SCOPED_TRACE(c.dpi);
        const ScreenChild::Result child = ScreenChild::run(c.tests, {}, QSize(1024, 768), c.dpi);
        ASSERT_TRUE(child.finished) << child.output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] %1 test").arg(c.count)))
            << child.output.toStdString();
    }
}

} // namespace
