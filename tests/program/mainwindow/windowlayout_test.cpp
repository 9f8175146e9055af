// Every window of the program laid out as it shows: no caption cut or covered, no control
// outside its window, no window larger than its screen's work area or with its frame off
// it, no control lower than its text. The checks run at this process's resolution, and
// again in child processes with other screens and larger text, and with a larger desktop
// font.
#include "platform/controls/commandframe.h"
#include "platform/controls/plaintip.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/disc/frmdiscinfo.h"
#include "program/disc/frmerase.h"
#include "program/disc/frmwritedisc.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/datetext.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/frmsplash.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/settings/frmsfx.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/elidedlabel.h"
#include "program/ui/pb.h"
#include "program/ui/screenfit.h"
#include "program/ui/statusbar.h"
#include "program/viewers/drawingbox.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmlogviewer.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"
#include "program/wizard/frmabout.h"
#include "program/ui/listview.h"
#include "program/wizard/applicationoptions.h"
#include "program/wizard/backupoptions.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtemplatelist.h"
#include "program/wizard/frmtipofday.h"
#include "program/wizard/frmwizard.h"
#include "tests/program/mainwindow/layoutcheck.h"
#include "tests/program/mainwindow/screenchild.h"
#include "tests/program/mainwindow/windowstest.h"
#include "tests/testmain/drawntext.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowLayoutTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        // A child run with the desktop's font at another size (ALargerDesktopFont).
        if (const double points = qEnvironmentVariable("PENDREL_LAYOUT_POINTS").toDouble(); points > 0) {
            QFont desktop = QApplication::font();
            desktop.setPointSizeF(points);
            QApplication::setFont(desktop);
        }
        // A child run on a right-to-left desktop (the program started with -reverse).
        if (qEnvironmentVariableIsSet("PENDREL_LAYOUT_MIRRORED"))
            QApplication::setLayoutDirection(Qt::RightToLeft);
        WindowsTest::SetUp();
    }

    // Shows the window in each view and gathers what is wrong in it.
    void look(QWidget &window, const QList<View> &views = {{QString(), [] {}}})
    {
        window.show();
        for (const View &view : views) {
            view.show();
            QApplication::processEvents();
            const QString name = window.objectName() + (view.name.isEmpty() ? QString() : ' ' + view.name);
            for (const QString &fault : LayoutCheck::faults(window) + LayoutCheck::screenFaults(window) +
                                         LayoutCheck::flattenedControls(window))
                faults << name + ": " + fault;
            shot(window, name);
        }
        window.hide();
    }

    // Backup Results (filled below) as it opens and as short as the user may make it.
    void lookAtBackupResults(frmLogViewer &results)
    {
        look(results, {{"Backup Results", [] {}},
                       {"Backup Results short", [&results] { results.resize(results.minimumSize()); }}});
    }

    // The run's lines with the chart and the statistics beside them.
    static void fillBackupResults(frmLogViewer &results)
    {
        results.setWindowTitle("Backup Results");
        for (int line = 0; line < 40; ++line)
            results.addRow(QStringLiteral("Adding folder/file %1.txt").arg(line), QColor(), false);
        results.DoChart(2500000, 1000000, 60);
        for (const char *line :
             {"Backup Duration: 1 Minute 5 Seconds ", "1200 Files Processed", "3 Files Skipped", "1203 Files Total"})
            results.PrintStats(QString::fromLatin1(line) + "\r\n");
        results.setShowStats(1, true);
    }

    // With PENDREL_SHOTS naming a folder, a picture of the window for a person to look at.
    static void shot(QWidget &window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("PENDREL_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window.grab().save(folder + '/' + QString(name).replace(' ', '-') + ".png");
    }

    // The main window as a run shows it: expanded as the user expands it, once the window
    // has shown (with no configuration chosen, it collapses as it shows), on its Progress
    // page with the run's status area and bars.
    static void showRun(frmMain &window)
    {
        window.Form_Load(QString());
        window.tmrSchedule->stop();
        // Expanded as the user expands it, once the window has shown (with no configuration
        // chosen, it collapses as it shows).
        window.showNormal();
        QApplication::processEvents();
        // Its activation is handled once delivered.
        QApplication::processEvents();
        if (RunState::IsCollapsed) {
            modMainDisplayFunctions::m_ExpSize = 9000;
            modMainDisplayFunctions::DoCollapse();
        }
        window.SSTab1->show();
        window.SSTab1->setTabVisible(frmMain::TabProgress, true);
        window.SSTab1->setCurrentIndex(frmMain::TabProgress);
        window.picStatus->show();
        window.MinorStatus->show();
        window.MajorStatus->show();
    }

    QStringList faults;
};

// The checks of the windows (or the tests the filter names, so many of them) again in
// a child process of this binary, with more in its environment and on another screen where
// one is given; each must pass there.
void expectPassesInChild(const QProcessEnvironment &more, const QSize &screen = {}, int dpi = 0,
                         const QString &filter = QStringLiteral("WindowLayoutTest.The*"), int tests = 4)
{
    const ScreenChild::Result child = ScreenChild::run(filter, more, screen, dpi);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] %1 test").arg(tests)))
        << child.output.toStdString();
}

TEST_F(WindowLayoutTest, TheMainWindowInEveryTabAndPage)
{
    frmMain window;
    window.Form_Load(QString());
    window.tmrSchedule->stop();
    // The user's sizes on common screens, where this screen has room for them.
    const QSize room = ScreenFit::room(window);
    for (const QSize size : {QSize(), QSize(1400, 1000) - QSize(60, 80), QSize(1920, 1080) - QSize(60, 80)}) {
        if (size.isValid() && (size.width() > room.width() || size.height() > room.height()))
            continue;
        if (!RunState::IsCollapsed)
            modMainDisplayFunctions::DoCollapse();
        window.ShowEditingTabs();
        window.cmdCollapse->show();
        window.setDiscardVisible(true);
        RunState::EditingBackup = true;
        const QString at = size.isValid() ? QStringLiteral("%1 ").arg(size.width()) : QString();
        QList<View> views{{at + "collapsed", [] {}}};
        views << View{at + "expanded", [&] {
                          modMainDisplayFunctions::m_ExpSize = 9000;
                          modMainDisplayFunctions::DoCollapse();
                          // Made that size as a user makes it, within the work area.
                          if (size.isValid())
                              window.setGeometry(ScreenFit::fitted(window, QRect(window.geometry().topLeft(), size)));
                      }};
        for (int tab : {frmMain::TabSummary, frmMain::TabFrom, frmMain::TabTo, frmMain::TabWhen})
            views << View{at + QStringLiteral("tab %1").arg(tab), [&window, tab] { window.SSTab1->setCurrentIndex(tab); }};
        // The destination's drive described with its sizes, as long as it gets.
        views << View{at + "drive described", [&window] {
                          window.SSTab1->setCurrentIndex(frmMain::TabTo);
                          auto *drive = window.findChild<QLabel *>("lblDriveDescription");
                          ASSERT_NE(drive, nullptr);
                          drive->setText("(The Requested Drive is a fixed disk, Capacity 1.863,0 GB, "
                                         "Free Space 1.048,4 GB)");
                      }};
        for (int page = 0; page < 6; ++page)
            views << View{at + QStringLiteral("options page %1").arg(page), [&window, page] {
                              window.SSTab1->setCurrentIndex(frmMain::TabOptions);
                              window.ShowOptions(page);
                          }};
        look(window, views);
    }
    RunState::EditingBackup = false;
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST_F(WindowLayoutTest, TheWizardAtEveryStep)
{
    frmWizard wizard;
    QList<View> views;
    for (const int type : {frmWizard::Custom, frmWizard::Quick}) {
        for (short step = 0; step < frmWizard::StepCount; ++step) {
            views << View{QStringLiteral("type %1 step %2").arg(type).arg(step), [&wizard, type, step] {
                              wizard.optWizardType[type]->setChecked(true);
                              wizard.SetStep(int(step), int(frmWizard::Forward));
                          }};
        }
    }
    look(wizard, views);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST_F(WindowLayoutTest, TheOtherWindows)
{
    const std::function<QWidget *()> windows[] = {
        [] { return new frmLogViewer; },
        [] {
            auto *results = new frmResults(nullptr);
            for (int line = 0; line < 200; ++line)
                results->AddMessage(QStringLiteral("Testing folder/file %1.txt").arg(line));
            return results;
        },
        [] { return new frmList; },
        [] { return new frmUnzip; },
        [] { return new frmFilters; },
        [] { return new frmAbout; },
        [] { return new frmAppOptions; },
        [] { return new frmTipofDay; },
        [] { return new frmTemplateList; },
        [] { return new frmTemplate; },
        [] { return new frmSplash; },
        [] { return new frmWriteDisc; },
        [] { return new frmErase; },
        [] { return new frmDiscInfo; },
        [] { return new frmSfx; },
    };
    for (const auto &make : windows) {
        QWidget *window = make();
        look(*window);
        delete window;
    }
    frmLogViewer results;
    fillBackupResults(results);
    lookAtBackupResults(results);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// The status bar's panels show their whole text: outside a run the next backup's name and
// date (a date of Arabic digits too), during a run the time elapsed and remaining, with the
// progress over the third and fourth panels.
TEST_F(WindowLayoutTest, StatusBarPanelsShowTheirWholeText)
{
    frmMain window;
    window.Form_Load(QString());
    window.tmrSchedule->stop();
    const auto shows = [&window](const QString &first, const QString &second, bool running) {
        return [&window, first, second, running] {
            RunState::bBakNow = running;
            window.setStatusText(first);
            window.setStatusPanel(2, second);
            modMainDisplayFunctions::DoResize();
        };
    };
    look(window, {{"next backup", shows("Ready...", "Next backup - Weekly documents (10-Mar-2026 09:55:00)", false)},
                  {"next backup arabic", shows("Ready...", QStringLiteral("Next backup - Weekly documents "
                                                                          "(\u0661\u0660\u200F/\u0660\u0663\u200F/"
                                                                          "\u0662\u0660\u0662\u0666 "
                                                                          "\u0669:\u0665\u0665:\u0660\u0660 "
                                                                          "\u0635)"),
                                                 false)},
                  {"run", shows("Compression 0%", "Elapsed Time: 00:00:05  Time Remaining: 00:01:23", true)}});
    RunState::bBakNow = false;
    const QStringList found = faults.filter(QRegularExpression(QStringLiteral("StatusBar1|AltM")));
    EXPECT_TRUE(found.isEmpty()) << joined(found).toStdString();
}

// A date in the user's script (Arabic digits and month names, whose glyphs may come from
// another face than the desktop's) in the status bar: its panel is as high as the text's
// lines, so that no glyph is cut at the top or bottom. At 14 points on 1024x768 and 144 dpi
// under each face in children (ArabicDatesAt144DpiUnderEachFace).
TEST_F(WindowLayoutTest, ArabicDatesFitTheStatusBarsHeight)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    frmMain window;
    window.Form_Load(QString());
    window.tmrSchedule->stop();
    window.showNormal();
    const QString date = DateText::runTime(QDateTime(QDate(2026, 12, 15), QTime(18, 10)));
    ASSERT_TRUE(date.contains(QChar(0x0661))) << "Arabic digits";
    window.setStatusPanel(2, QStringLiteral("Next backup - Docs (") + date + u')', int(date.size()) + 2);
    QApplication::processEvents();
    const auto *panel = window.StatusBar1->findChild<const QLabel *>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    // The text's lines as a label of the panel's frame lays them out.
    QLabel lines;
    lines.setFont(panel->font());
    lines.setFrameStyle(panel->frameStyle());
    lines.setText(panel->text());
    EXPECT_GE(panel->height(), lines.sizeHint().height()) << panel->text().toStdString();
}

TEST_F(WindowLayoutTest, ArabicDatesAt144DpiUnderEachFace)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    for (const char *face : {"DejaVu Sans", "Liberation Sans", "Noto Sans"}) {
        SCOPED_TRACE(face);
        QProcessEnvironment larger;
        larger.insert("PENDREL_LAYOUT_POINTS", "14");
        larger.insert("PENDREL_TEST_SANS_SERIF", face);
        expectPassesInChild(larger, QSize(1024, 768), 144, QStringLiteral("WindowLayoutTest.ArabicDatesFit*"), 1);
    }
}

// Backup Results as it opens shows every line of its statistics whole, in sight in its
// column (scrolled to them where the window is too short for them and the chart), and its
// Close button inside the window, as far from its right edge as Print from the left one.
TEST_F(WindowLayoutTest, BackupResultsShowAllItsStatistics)
{
    frmLogViewer results;
    fillBackupResults(results);
    results.show();
    QApplication::processEvents();
    const DrawingBox &stats = *results.picStats;
    const QRect printed = stats.printedArea().translated(stats.contentsRect().topLeft());
    const QRect shown(stats.mapTo(results.ChartColumn->viewport(), printed.topLeft()), printed.size());
    const auto where = [](const QRect &r) {
        return QStringLiteral("%1,%2 to %3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()).toStdString();
    };
    EXPECT_GE(printed.height(), 7 * stats.fontMetrics().height()) << "four lines and the blank lines between them";
    EXPECT_TRUE(stats.contentsRect().contains(printed))
        << "the statistics at " << where(printed) << " in a box of " << where(stats.contentsRect());
    EXPECT_TRUE(results.ChartColumn->viewport()->rect().contains(shown))
        << "the statistics at " << where(shown) << " in a column of " << where(results.ChartColumn->viewport()->rect());
    const QRect close(results.cmdClose->mapTo(&results, QPoint()), results.cmdClose->size());
    const int printLeft = results.cmdPrintLog->mapTo(&results, QPoint()).x();
    EXPECT_GT(printLeft, 0);
    EXPECT_TRUE(results.rect().contains(close)) << "Close at " << where(close) << " in " << where(results.rect());
    EXPECT_GE(results.width() - 1 - close.right(), printLeft) << "Close at " << where(close);
    shot(results, "Backup Results statistics");
    results.hide();
    lookAtBackupResults(results);
    const QStringList found = faults.filter(QRegularExpression(QStringLiteral("picStats|StatusBar1|cmdClose")));
    EXPECT_TRUE(found.isEmpty()) << joined(found).toStdString();
}

// Backup Results, and at 14 points every window, on a small screen at a high resolution
// with the desktop's font at 9, 12 and 14 points (in children: the resolution is fixed
// when the application starts).
TEST_F(WindowLayoutTest, ASmallScreenAt144DpiWithLargerText)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    struct Case
    {
        const char *points;
        QString tests;
        int count;
    };
    const QString results = QStringLiteral("WindowLayoutTest.BackupResultsShow*");
    for (const Case &c : {Case{"9", results, 1}, Case{"12", results, 1},
                          Case{"14", results + QStringLiteral(":WindowLayoutTest.The*"), 5}}) {
        SCOPED_TRACE(c.points);
        QProcessEnvironment larger;
        larger.insert("PENDREL_LAYOUT_POINTS", c.points);
        expectPassesInChild(larger, QSize(1024, 768), 144, c.tests, c.count);
    }
}

// The Options dialog's row of tabs shows each tab's whole caption.
TEST_F(WindowLayoutTest, OptionsTabsShowTheirCaptions)
{
    frmAppOptions options;
    look(options);
    const QStringList found = faults.filter(QRegularExpression(QStringLiteral("TabOptions")));
    EXPECT_TRUE(found.isEmpty()) << joined(found).toStdString();
}

// The Options dialog made as large as its screen, as some window managers make a dialog
// (full screen) and keep it so when it asks for its normal state: each page stays together
// with the OK button, as designed, its controls clear of one another, and the OK button in
// sight and within reach.
TEST_F(WindowLayoutTest, TheOptionsDialogAtItsScreensSize)
{
    frmAppOptions options;
    // Each page's shown controls (but what screen fitting adds), placed from the OK
    // button's top left corner.
    const auto pages = [&options] {
        QStringList places;
        for (int tab = 0; tab < options.TabOptions->count(); ++tab) {
            options.TabOptions->setCurrentIndex(tab);
            QApplication::processEvents();
            const QPoint ok = options.cmdOK->mapTo(&options, QPoint());
            for (const QWidget *control : options.findChildren<QWidget *>())
                if (control->isVisibleTo(&options) && !control->objectName().isEmpty() &&
                    !control->objectName().startsWith(QStringLiteral("ScreenFit")))
                    places << QStringLiteral("%1 %2 at %3,%4")
                                  .arg(options.TabOptions->tabText(tab), control->objectName())
                                  .arg(control->mapTo(&options, QPoint()).x() - ok.x())
                                  .arg(control->mapTo(&options, QPoint()).y() - ok.y());
        }
        places.sort();
        return places;
    };
    options.show();
    QApplication::processEvents();
    const QStringList designed = pages();
    // Full screen once more after the dialog has asked for its normal state.
    for (int time = 0; time < 2; ++time) {
        options.setWindowState(Qt::WindowFullScreen);
        QApplication::processEvents();
    }
    ASSERT_TRUE(options.isFullScreen());
    ASSERT_GT(options.height(), options.minimumHeight()) << "the dialog is not larger than its design";
    EXPECT_EQ(pages().join('\n').toStdString(), designed.join('\n').toStdString());
    for (int tab = 0; tab < options.TabOptions->count(); ++tab) {
        options.TabOptions->setCurrentIndex(tab);
        QApplication::processEvents();
        const QString page = QStringLiteral("full screen ") + options.TabOptions->tabText(tab);
        for (const QString &fault : LayoutCheck::faults(options) + LayoutCheck::buttonFaults(options, {"cmdOK"}))
            faults << page + ": " + fault;
        shot(options, page);
    }
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// Every page of the Options dialog shows its texts whole, below the row of tabs and clear
// of its controls, no control reaching into another, and the Viewer page's list shows each column's whole caption.
TEST_F(WindowLayoutTest, OptionsEveryPageWhole)
{
    frmAppOptions options;
    QList<View> pages;
    for (int tab = 0; tab < options.TabOptions->count(); ++tab)
        pages << View{options.TabOptions->tabText(tab), [&options, tab] { options.TabOptions->setCurrentIndex(tab); }};
    look(options, pages);
    // A page's controls stand apart: no caption's box reaches into its neighbour's column.
    for (QWidget *page : QList<QWidget *>{options.applicationOptions, options.backupOptions, options.fraViewer}) {
        const QList<QWidget *> controls = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (qsizetype k = 0; k < controls.size(); ++k)
            for (qsizetype j = k + 1; j < controls.size(); ++j)
                if (!controls[k]->isHidden() && !controls[j]->isHidden() &&
                    controls[k]->geometry().intersects(controls[j]->geometry()))
                    faults << QStringLiteral("%1 overlaps %2 on %3")
                                  .arg(controls[k]->objectName(), controls[j]->objectName(), page->objectName());
    }
    const QHeaderView &header = *options.lstMain->header();
    for (int column = 0; column < header.count(); ++column)
        if (header.sectionSize(column) < header.sectionSizeHint(column))
            faults << QStringLiteral("lstMain cuts the caption of column \"%1\": %2 in %3")
                          .arg(options.lstMain->headerItem()->text(column))
                          .arg(header.sectionSizeHint(column))
                          .arg(header.sectionSize(column));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// The same checks in processes of their own (the resolution is fixed when the
// application starts): a larger screen with text half as large again and twice as large,
// and a small screen with text a quarter and half as large again. Every window and its
// frame stay within the screen's work area.
TEST_F(WindowLayoutTest, LargerTextOnOtherScreens)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    struct Screen
    {
        int width, height, dpi;
    };
    for (const Screen &screen : {Screen{1400, 1000, 144}, Screen{1400, 1000, 192}, Screen{1024, 768, 120},
                               Screen{1024, 768, 144}}) {
        const QString name = QStringLiteral("%1x%2 at %3 dpi").arg(screen.width).arg(screen.height).arg(screen.dpi);
        SCOPED_TRACE(name.toStdString());
        expectPassesInChild({}, QSize(screen.width, screen.height), screen.dpi);
    }
}

// Every window, the status bar, the statistics of Backup Results and the Options dialog's
// tabs and pages at the large desktop fonts people set for reading (this process has 9
// points), on a common screen with room for the wider window they need.
TEST_F(WindowLayoutTest, TextsAtTwelveAndFourteenPoints)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    for (const char *points : {"12", "14"}) {
        SCOPED_TRACE(points);
        QProcessEnvironment larger;
        larger.insert("PENDREL_LAYOUT_POINTS", points);
        expectPassesInChild(
            larger, QSize(1400, 1000), 96,
            QStringLiteral("WindowLayoutTest.The*:WindowLayoutTest.StatusBar*:WindowLayoutTest.BackupResults*:"
                           "WindowLayoutTest.Options*"),
            8);
    }
}

// Opening a scheduled configuration of a long name and discarding its edits, again and
// again, leaves the main window as wide as it was and inside its screen's work area (in a
// child at 14 points, by ALongScheduledNameAtFourteenPoints).
TEST_F(WindowLayoutTest, PropertiesAndDiscardKeepTheMainWindowsWidth)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run at 14 points by ALongScheduledNameAtFourteenPoints";
    const QString name = QStringLiteral("Weekly documents of the accounts department and the archive of letters");
    QDir().mkpath(ConfigurationList::folder());
    QFile configuration(ConfigurationList::folder() + '/' + name + ".ZVB");
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write("[Backup]\r\nStatus=OK\r\n[When]\r\nOptManual=False\r\nOptAlways=True\r\n"
                        "AlwaysAt=10:00:00\r\nDaily=1\r\nDays=0\r\n[Destination]\r\nBaseDir=/backup\r\n"
                        "FileName=a.zip\r\n");
    configuration.close();
    frmMain window;
    window.Form_Load(QString());
    window.tmrSchedule->stop();
    window.showNormal();
    window.ZVBFileList(false);
    window.tmrSchedule_Timer();
    QApplication::processEvents();
    ASSERT_TRUE(window.StatusBar1->panelText(2).contains(name)) << window.StatusBar1->panelText(2).toStdString();
    QTreeWidgetItem *row = window.lvConfig->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    QList<int> widths{window.width()};
    for (int cycle = 0; cycle < 10; ++cycle) {
        window.lvConfig->setCurrentItem(row);
        row->setSelected(true);
        window.DSXP->Commands(QStringLiteral("miFProperties"))->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(RunState::EditingBackup);
        const QRect discard = window.cmdDiscard->geometry();
        const QTabBar *tabs = window.SSTab1->tabBar();
        const QRect row(tabs->mapTo(window.picMain, QPoint()), tabs->size());
        if (discard.intersects(row))
            faults << QStringLiteral("cycle %1: Discard at %2,%3 under the tabs ending at %4,%5")
                          .arg(cycle + 1)
                          .arg(discard.x())
                          .arg(discard.y())
                          .arg(row.right())
                          .arg(row.bottom());
        QTest::mouseClick(window.cmdDiscard, Qt::LeftButton);
        window.tmrSchedule_Timer();
        QApplication::processEvents();
        ASSERT_FALSE(RunState::EditingBackup);
        widths << window.width();
        for (const QString &fault : LayoutCheck::screenFaults(window))
            faults << QStringLiteral("cycle %1: %2").arg(cycle + 1).arg(fault);
    }
    const QList<int> same(widths.size(), widths.first());
    EXPECT_EQ(widths, same);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST_F(WindowLayoutTest, ALongScheduledNameAtFourteenPoints)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    QProcessEnvironment larger;
    larger.insert("PENDREL_LAYOUT_POINTS", "14");
    for (const auto &[screen, dpi] : {std::pair(QSize(1400, 1000), 96), std::pair(QSize(1024, 768), 96),
                                      std::pair(QSize(1024, 768), 144)}) {
        SCOPED_TRACE(screen.width());
        SCOPED_TRACE(dpi);
        expectPassesInChild(larger, screen, dpi, QStringLiteral("WindowLayoutTest.PropertiesAndDiscard*"), 1);
    }
    // Mirrored, Discard stands clear of the tabs that begin at the right.
    larger.insert("PENDREL_LAYOUT_MIRRORED", "1");
    expectPassesInChild(larger, QSize(1400, 1000), 96, QStringLiteral("WindowLayoutTest.PropertiesAndDiscard*"), 1);
}

// A text that must show whole or shortened with an ellipsis and its whole in the tip, as
// a fault when it does not.
QStringList fitsOrTips(ElidedLabel &label, const QString &name)
{
    QStringList faults;
    const QString shown = label.shownText();
    if (label.height() < label.fontMetrics().height())
        faults << QStringLiteral("%1 is %2 high for a line of %3").arg(name).arg(label.height()).arg(label.fontMetrics().height());
    if (label.fontMetrics().horizontalAdvance(shown) > label.contentsRect().width())
        faults << QStringLiteral("%1 cuts \"%2\"").arg(name, shown);
    if (shown != label.text() &&
        (!shown.contains(QChar(0x2026)) || DrawnText::tipAt(label, QPoint(4, 4)) != PlainTip::of(label.text())))
        faults << QStringLiteral("%1 shortens to \"%2\" without an ellipsis or the whole in its tip").arg(name, shown);
    return faults;
}

// A bar's caption that must show whole or shortened with an ellipsis and its whole in the
// tip, as a fault when it does not.
QStringList fitsOrTips(PB &bar, const QString &name)
{
    QStringList faults;
    const QString shown = QString(bar.text()).remove(QChar(0x200E)); // as drawn, without its direction marks
    if (bar.fontMetrics().horizontalAdvance(shown) > bar.width())
        faults << QStringLiteral("%1 cuts \"%2\" (%3 wide in %4)")
                      .arg(name, shown)
                      .arg(bar.fontMetrics().horizontalAdvance(shown))
                      .arg(bar.width());
    if (shown != bar.Caption() &&
        (!shown.contains(QChar(0x2026)) || DrawnText::tipAt(bar, QPoint(4, 4)) != PlainTip::of(bar.Caption())))
        faults << QStringLiteral("%1 shortens to \"%2\" without an ellipsis or the whole in its tip").arg(name, shown);
    return faults;
}

// A control whose text needs more room than it has, as a fault.
QStringList wholeIn(const QWidget &control, const QWidget &container)
{
    QStringList faults;
    const QSize hint = control.sizeHint();
    if (control.width() < hint.width() || control.height() < hint.height())
        faults << QStringLiteral("%1 is %2x%3 for its %4x%5")
                      .arg(control.objectName())
                      .arg(control.width())
                      .arg(control.height())
                      .arg(hint.width())
                      .arg(hint.height());
    if (!QRect(control.mapTo(&container, QPoint()), control.size()).intersects(container.rect()) ||
        !container.rect().contains(QRect(control.mapTo(&container, QPoint()), control.size())))
        faults << control.objectName() + " reaches outside " + container.objectName();
    return faults;
}

// Long names at the desktop's text sizes (again at 14 points by LongNamesAtFourteenPoints):
// the run's Progress page shows Post Run, its box's longest action and Cancel whole and
// the line of the run's file whole or shortened with the whole in its tip, above its whole
// row of tabs; the archive
// viewer's status strip does so for an archive's name.
TEST_F(WindowLayoutTest, LongNamesInTheProgressPageAndTheViewer)
{
    const QString folder = QStringLiteral("/home/user/Documents of the accounts department and the archive of "
                                          "letters/2026/Correspondence with the suppliers");
    frmMain window;
    showRun(window);
    ASSERT_FALSE(RunState::IsCollapsed);
    window.lblMinorStatus->setText("Adding " + folder + "/report of the year.odt");
    window.MajorStatus->setCaption("4.77 Mb of 286.10 Mb");
    modMainDisplayFunctions::DoResize();
    QApplication::processEvents();
    shot(window, "progress");
    for (const QWidget *control : std::initializer_list<const QWidget *>{window.lblPostRun, window.cmdCancel})
        faults << wholeIn(*control, *window.picStatus);
    if (window.cmbPostRun->width() < window.cmbPostRun->sizeHint().width())
        faults << QStringLiteral("cmbPostRun is %1 wide for its %2").arg(window.cmbPostRun->width()).arg(window.cmbPostRun->sizeHint().width());
    if (window.cmbPostRun->geometry().intersects(window.lblPostRun->geometry()) ||
        window.cmbPostRun->geometry().intersects(window.MinorStatus->geometry()))
        faults << "cmbPostRun overlaps Post Run or the progress";
    faults << fitsOrTips(*window.lblMinorStatus, "lblMinorStatus");
    faults << fitsOrTips(*window.MajorStatus, "MajorStatus");
    if (!window.picStatus->parentWidget()->rect().contains(window.picStatus->geometry()))
        faults << "picStatus reaches outside the Progress page";
    // The row of tabs whole above the status bar, though no configuration shows its
    // collapse bar.
    const QTabBar *tabRow = window.SSTab1->tabBar();
    const QRect row(tabRow->mapTo(window.picMain, QPoint()), tabRow->size());
    if (!window.picMain->rect().contains(row))
        faults << QStringLiteral("the row of tabs at %1,%2 %3x%4 reaches below the main panel, %5 high")
                      .arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height()).arg(window.picMain->height());

    frmList viewer;
    viewer.show();
    viewer.UpdateStatus(folder + "/docs.zip opened.");
    QApplication::processEvents();
    shot(viewer, "viewer status");
    faults << fitsOrTips(*viewer.lblStatus, "lblStatus");
    const QRect status = viewer.lblStatus->geometry();
    if (!viewer.picStatus->rect().contains(status) || status.intersects(viewer.cmdAbort->geometry()))
        faults << "lblStatus reaches outside its strip or under Stop";
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

TEST_F(WindowLayoutTest, LongNamesAtFourteenPoints)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    QProcessEnvironment larger;
    larger.insert("PENDREL_LAYOUT_POINTS", "14");
    for (const auto &[screen, dpi] : {std::pair(QSize(1400, 1000), 96), std::pair(QSize(1024, 768), 144)}) {
        SCOPED_TRACE(screen.width());
        expectPassesInChild(larger, screen, dpi, QStringLiteral("WindowLayoutTest.LongNamesInTheProgressPage*"), 1);
    }
    larger.insert("PENDREL_LAYOUT_MIRRORED", "1");
    expectPassesInChild(larger, QSize(1400, 1000), 96, QStringLiteral("WindowLayoutTest.LongNamesInTheProgressPage*"), 1);
}

// The bytes' caption ("4.77 Mb of 286.10 Mb") over its bar at 12 points and twice the
// common resolution, where the bar is narrower than the caption, and the row of tabs
// below the page.
TEST_F(WindowLayoutTest, LongNamesAtTwelvePointsAndTwiceTheResolution)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    QProcessEnvironment larger;
    larger.insert("PENDREL_LAYOUT_POINTS", "12");
    expectPassesInChild(larger, QSize(1400, 1000), 192, QStringLiteral("WindowLayoutTest.LongNamesInTheProgressPage*"), 1);
}

// A run's Progress page: its log at least three rows high and in the page, the overall bar
// with byte counts up to 99,999.99 Mb of as many whole, the file's bar with its percentage
// whole, and the status area with Post Run and Cancel whole on the page, which scrolls in
// its tab where the window is too small for all that (again on small screens and with
// larger text by ProgressPageOnSmallScreensAndLargerText).
TEST_F(WindowLayoutTest, ProgressPageKeepsItsLogAndByteCountsWhole)
{
    frmMain window;
    showRun(window);
    ASSERT_FALSE(RunState::IsCollapsed);
    for (int line = 0; line < 40; ++line)
        new QTreeWidgetItem(window.txTrace, {QStringLiteral("Adding /home/user/Documents/letter %1.odt").arg(line)});
    window.lblMinorStatus->setText(QStringLiteral("Adding /home/user/Documents/letter 40.odt"));
    const QString count = QLocale().toString(99999.99, 'f', 2);
    const QString bytes = count + QStringLiteral(" Mb of ") + count + QStringLiteral(" Mb");
    window.MajorStatus->setCaption(bytes);
    window.MinorStatus->setValue(100);
    modMainDisplayFunctions::DoResize();
    QApplication::processEvents();
    shot(window, "progress page");

    const QWidget &page = *window.TabPage(frmMain::TabProgress);
    const ListView &log = *window.txTrace;
    const int lines = log.height() / log.fontMetrics().height();
    if (lines < 3)
        faults << QStringLiteral("the log is %1 high: %2 lines of its font").arg(log.height()).arg(lines);
    for (const QWidget *control : std::initializer_list<const QWidget *>{&log, window.picStatus})
        if (!page.rect().contains(control->geometry()))
            faults << control->objectName() + " reaches outside the Progress page";
    const QString percent = QLocale().toString(100) + QLatin1Char('%');
    for (const auto &[bar, whole] : {std::pair(window.MajorStatus, bytes), std::pair(window.MinorStatus, percent)}) {
        const QString shown = QString(bar->text()).remove(QChar(0x200E)); // as drawn, without its direction marks
        const int wide = bar->fontMetrics().horizontalAdvance(whole);
        if (shown != whole || wide > bar->width())
            faults << QStringLiteral("%1 shows \"%2\" of \"%3\" (%4 wide in %5)")
                          .arg(bar->objectName(), shown, whole)
                          .arg(wide)
                          .arg(bar->width());
    }
    for (const QWidget *control : std::initializer_list<const QWidget *>{window.lblPostRun, window.cmdCancel})
        faults << wholeIn(*control, *window.picStatus);
    // What the page holds beyond the room of its tab is reached by scrolling.
    const auto *scroller = qobject_cast<const QScrollArea *>(window.SSTab1->widget(frmMain::TabProgress));
    if (!scroller || scroller->widget() != &page)
        faults << "the Progress page does not scroll in its tab";
    else if (const QSize beyond = page.size() - scroller->viewport()->size();
             scroller->horizontalScrollBar()->maximum() < beyond.width() ||
             scroller->verticalScrollBar()->maximum() < beyond.height())
        faults << QStringLiteral("the page reaches %1x%2 beyond its tab's room; it scrolls %3x%4")
                      .arg(beyond.width())
                      .arg(beyond.height())
                      .arg(scroller->horizontalScrollBar()->maximum())
                      .arg(scroller->verticalScrollBar()->maximum());
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// The Progress page on small screens, at higher resolutions and scales, with the desktop's
// font at 9 and 14 points (under each face of the binary's font runs).
TEST_F(WindowLayoutTest, ProgressPageOnSmallScreensAndLargerText)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    struct Case
    {
        QSize screen;
        int dpi;
        const char *scale;
        const char *points;
    };
    const Case cases[] = {
        {{800, 600}, 96, "1.5", "14"}, {{800, 600}, 96, "1.5", "9"}, {{800, 600}, 96, "2", "9"},
        {{800, 600}, 96, "1", "14"},   {{1024, 768}, 192, "1", "14"}, {{1920, 1080}, 144, "1", "14"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3 dpi, scale %4, %5 points")
                         .arg(c.screen.width())
                         .arg(c.screen.height())
                         .arg(c.dpi)
                         .arg(QLatin1String(c.scale), QLatin1String(c.points))
                         .toStdString());
        QProcessEnvironment more;
        more.insert("PENDREL_LAYOUT_POINTS", c.points);
        more.insert("QT_SCALE_FACTOR", c.scale);
        expectPassesInChild(more, c.screen, c.dpi, QStringLiteral("WindowLayoutTest.ProgressPageKeeps*"), 1);
    }
}

// The desktop's font at the larger sizes desktops set (this process has 9 points): the
// windows that follow it give their controls the room its text needs, and those with a
// design font of their own keep it.
TEST_F(WindowLayoutTest, ALargerDesktopFont)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    for (const char *points : {"10", "11"}) {
        SCOPED_TRACE(points);
        QProcessEnvironment larger;
        larger.insert("PENDREL_LAYOUT_POINTS", points);
        expectPassesInChild(larger);
    }
}

} // namespace
