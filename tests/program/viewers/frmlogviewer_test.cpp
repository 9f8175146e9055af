#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modregistry.h"
#include "program/store/programwindows.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/statusbar.h"
#include "program/ui/twips.h"
#include "program/viewers/drawingbox.h"
#include "program/viewers/frmlogviewer.h"
#include "tests/program/viewers/settingskey.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString PlaceValue = QStringLiteral("LogWindowPos");

bool tick(QTimer *timer)
{
    if (!timer->isActive())
        return false;
    QMetaObject::invokeMethod(timer, "timeout");
    return true;
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

class LogViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        frmLogViewer::install();
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                return answer;
            }
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        LogViewerWindow::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    frmLogViewer *load() { return static_cast<frmLogViewer *>(LogViewerWindow::load()); }

    // Rows: "E" an error row (red, tag "True"), anything else a black row.
    frmLogViewer *withRows(const QString &kinds)
    {
        frmLogViewer *viewer = load();
        for (int k = 0; k < kinds.size(); ++k) {
            const bool error = kinds.at(k) == u'E';
            viewer->addRow(QStringLiteral("line %1").arg(k), error ? QColor(Qt::red) : QColor(Qt::black), error);
        }
        return viewer;
    }

    int answer = QMessageBox::Yes;
    QStringList messages;
};

TEST_F(LogViewerTest, OneInstanceLoadedUntilReleasedAndNothingWithoutALoader)
{
    frmLogViewer *viewer = load();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(LogViewerWindow::load(), viewer);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Dialog Caption"));
    EXPECT_EQ(viewer->lvLog->columnText(0), QStringLiteral("Details"));
    EXPECT_EQ(viewer->StatusBar1->panelText(1), QStringLiteral("Ready..."));
    EXPECT_TRUE(viewer->chkShowStats->isHidden());
    EXPECT_FALSE(viewer->chkShowStats->isChecked());
    EXPECT_EQ(viewer->minimumHeight(), 200) << "3000 twips";
    EXPECT_GE(viewer->minimumWidth(), 333) << "5000 twips, or the button bar's width";
    QPointer<LogViewerWindow> first = viewer;
    LogViewerWindow::release();
    EXPECT_EQ(LogViewerWindow::loaded(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
    EXPECT_EQ(LogViewerWindow::load(), nullptr);
}

TEST_F(LogViewerTest, ErrorStepsForwardThroughErrorRowsAndStopsAtTheLast)
{
    struct Case
    {
        const char *rows;
        int selected;
        QList<int> steps;
    };
    const Case cases[] = {
        {"nEnnEn", -1, {1, 4, 4}},  // no selection: from the first row
        {"EnnEn", -1, {0, 3, 3}},   // the first row itself counts
        {"nEnnEn", 1, {4, 4}},      // from an error row to the next
        {"EnnEn", 4, {4}},          // the last row: nothing, earlier errors or not
        {"nnn", 0, {0}},            // no error row after it: nothing
        {"", -1, {-1}},             // empty list: nothing
    };
    for (const Case &c : cases) {
        frmLogViewer *viewer = withRows(QString::fromLatin1(c.rows));
        viewer->lvLog->setCurrentItem(c.selected < 0 ? nullptr : viewer->lvLog->topLevelItem(c.selected));
        if (c.selected < 0)
            viewer->lvLog->clearSelection();
        QList<int> visited;
        for (qsizetype k = 0; k < c.steps.size(); ++k) {
            viewer->cmdNextErr->click();
            visited << viewer->lvLog->selectedRow();
        }
        EXPECT_EQ(visited, c.steps) << c.rows << " from " << c.selected;
        LogViewerWindow::release();
    }
}

// The Details column fitted to its lines is as wide as the widest, whichever its length:
// a line of a megabyte makes it wide, never narrower than its caption or a short line.
// A run's line with the program's own line break (a disc too small gives its sizes on a
// second line) shows it as a line break; a control character of a name stays escaped.
TEST_F(LogViewerTest, ARowKeepsTheProgramsLineBreaksAndEscapesTheRest)
{
    frmLogViewer *viewer = load();
    viewer->addRow(QStringLiteral("Disc Write could not be started.\r\nThe disc is too small"), QColor(Qt::red), true);
    viewer->addRow(QStringLiteral("Adding bad\x1b[31mname"), QColor(Qt::black), false);
    ListView &list = *viewer->lvLog;
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("Disc Write could not be started.\r\nThe disc is too small"));
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("Adding bad\\u001B[31mname"));
    // As the list draws them: the program's break as a line break, every other control
    // character escaped (also in a text put into the list directly: a line break that is
    // not the program's), the row as tall as its lines.
    list.addItem(QStringLiteral("a lone\nbreak\x1b"));
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto drawn = [&](int row) { return delegate->displayText(list.topLevelItem(row)->text(0), list.locale()); };
    EXPECT_EQ(drawn(0), QStringLiteral("Disc Write could not be started.") + QChar::LineSeparator +
                            QStringLiteral("The disc is too small"));
    EXPECT_EQ(drawn(1), QStringLiteral("Adding bad\\u001B[31mname"));
    EXPECT_EQ(drawn(2), QStringLiteral("a lone\\u000Abreak\\u001B"));
    viewer->show();
    QCoreApplication::processEvents();
    const int line = QFontMetrics(list.font()).lineSpacing();
    EXPECT_GE(list.visualItemRect(list.topLevelItem(0)).height(), 2 * line);
    EXPECT_LT(list.visualItemRect(list.topLevelItem(1)).height(), 2 * line);
}

TEST_F(LogViewerTest, DetailsFitAHugeLineWithoutShrinking)
{
    for (const qsizetype length : {qsizetype(20000), qsizetype(1) << 20}) {
        frmLogViewer *viewer = load();
        viewer->addRow(QStringLiteral("Backup started"), QColor(Qt::black), false);
        viewer->addRow(QString(length, u'x'), QColor(Qt::black), false);
        viewer->show();
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
        QCoreApplication::processEvents();
        ListView &list = *viewer->lvLog;
        const QFontMetrics metrics(list.font());
        EXPECT_GE(list.columnWidth(0), list.header()->sectionSizeHint(0)) << length;
        EXPECT_GE(list.columnWidth(0), metrics.horizontalAdvance(QString(2000, u'x'))) << length;
        LogViewerWindow::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Counts the rows the list measures, drawing and measuring them as its own delegate does.
class MeasureCounter : public QStyledItemDelegate
{
public:
    explicit MeasureCounter(QAbstractItemDelegate *measured)
        : m_measured(measured)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measures;
        return m_measured->sizeHint(option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_measured->paint(painter, option, index);
    }
    mutable int measures = 0;

private:
    QAbstractItemDelegate *m_measured;
};

// The Full log of 200,000 files: Ctrl+End reaches its last line, where the result is, and
// Ctrl+Home its first, measuring about the rows they show, not every row of the log.
TEST_F(LogViewerTest, CtrlEndReachesTheEndOfAHugeLogMeasuringOnlyTheRowsItShows)
{
    frmLogViewer *viewer = load();
    constexpr int Rows = 200000;
    for (int k = 0; k < Rows; ++k)
        viewer->addRow(QStringLiteral("Adding /home/user/Documents/report %1.odt").arg(k), QColor(), false);
    viewer->addRow(QStringLiteral("Backup Failed!\r\nThe disc is full"), QColor(Qt::red), true);
    ListView &list = *viewer->lvLog;
    MeasureCounter counter(list.itemDelegate());
    list.setItemDelegate(&counter);
    viewer->show();
    QCoreApplication::processEvents();
    list.setFocus();
    const int shown = list.viewport()->height() / QFontMetrics(list.font()).lineSpacing() + 1;
    struct Step
    {
        Qt::Key key;
        int row;
    };
    for (const Step step : {Step{Qt::Key_End, Rows}, Step{Qt::Key_Home, 0}, Step{Qt::Key_End, Rows}}) {
        SCOPED_TRACE(step.row);
        counter.measures = 0;
        QTest::keyClick(&list, step.key, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QTreeWidgetItem *current = list.currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(list.indexOfTopLevelItem(current), step.row);
        EXPECT_TRUE(list.viewport()->rect().intersects(list.visualItemRect(current))) << "in sight";
        EXPECT_LT(counter.measures, 20 * shown) << "rows measured for " << shown << " in sight";
    }
    list.setItemDelegate(nullptr);
}

TEST_F(LogViewerTest, ClearAsksAndOnlyYesClearsTheListAndSetsTheFlag)
{
    for (int reply : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        messages.clear();
        answer = reply;
        frmLogViewer *viewer = withRows(QStringLiteral("nE"));
        viewer->cmdClearLog->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Clear Log File?")});
        EXPECT_EQ(viewer->m_ClearLog, reply == QMessageBox::Yes);
        EXPECT_EQ(viewer->lvLog->rowCount(), reply == QMessageBox::Yes ? 0 : 2);
        EXPECT_EQ(viewer->lvLog->columnText(0), QStringLiteral("Details"));
        LogViewerWindow::release();
    }
}

TEST_F(LogViewerTest, CountDownFromFiveThenUnloadsAndAnyClickStopsIt)
{
    frmLogViewer *viewer = load();
    viewer->setAutoShutdown(5);
    viewer->show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(viewer, &activate);
    ASSERT_TRUE(viewer->tmrShutdown->isActive());
    EXPECT_EQ(viewer->tmrShutdown->interval(), 100);
    QStringList captions;
    while (tick(viewer->tmrShutdown))
        captions << viewer->cmdClose->text();
    EXPECT_EQ(captions, QStringList({"&Close (5)", "&Close (4)", "&Close (3)", "&Close (2)", "&Close (1)", "&Close (1)"}));
    EXPECT_FALSE(viewer->isVisible()) << "unloaded at the sixth tick";
    EXPECT_FALSE(modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, PlaceValue).isEmpty())
        << "unloading stores the place";
    LogViewerWindow::release();

    // Every place the user may click ends the count-down for good.
    const std::pair<const char *, std::function<QWidget *(frmLogViewer &)>> places[] = {
        {"lvLog", [](frmLogViewer &v) { return v.lvLog->viewport(); }},
        {"DrawArea", [](frmLogViewer &v) { return v.DrawArea; }},
        {"picStats", [](frmLogViewer &v) { return v.picStats; }},
        {"Picture1", [](frmLogViewer &v) { return v.Picture1; }},
        {"form", [](frmLogViewer &v) { return &v; }},
        {"StatusBar1", [](frmLogViewer &v) { return v.StatusBar1; }},
    };
    for (const auto &[name, place] : places) {
        viewer = load();
        viewer->setAutoShutdown(5);
        viewer->show();
        QCoreApplication::sendEvent(viewer, &activate);
        tick(viewer->tmrShutdown);
        tick(viewer->tmrShutdown);
        EXPECT_EQ(viewer->cmdClose->text(), QStringLiteral("&Close (4)")) << name;
        QWidget *target = place(*viewer);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        EXPECT_FALSE(viewer->tmrShutdown->isActive()) << name;
        EXPECT_EQ(viewer->AutoShutdown(), 0) << name;
        EXPECT_EQ(viewer->cmdClose->text(), QStringLiteral("&Close")) << name;
        QCoreApplication::sendEvent(viewer, &activate);
        EXPECT_FALSE(viewer->tmrShutdown->isActive()) << name << ": a later activation starts nothing";
        LogViewerWindow::release();
    }
}

// A keyboard user works in the window as much as one who clicks: any key on any control
// (the list's arrows and pages, Tab to the buttons, a letter, a button's shortcut) or a turn
// of the wheel ends the count-down for good. Keys and clicks in another window do not.
TEST_F(LogViewerTest, AnyKeyOrWheelInTheWindowStopsTheCountDown)
{
    struct Work
    {
        const char *name;
        std::function<void(frmLogViewer &)> act;
    };
    const auto key = [](Qt::Key pressed, Qt::KeyboardModifiers modifiers = {}) {
        return [pressed, modifiers](frmLogViewer &viewer) {
            QWidget *focus = viewer.focusWidget() ? viewer.focusWidget() : &viewer;
            QTest::keyClick(focus, pressed, modifiers);
        };
    };
    const Work works[] = {
        {"Down", key(Qt::Key_Down)},
        {"PageDown", key(Qt::Key_PageDown)},
        {"Tab", key(Qt::Key_Tab)},
        {"a letter", key(Qt::Key_L)},
        {"Alt+E", key(Qt::Key_E, Qt::AltModifier)},
        {"a key on a button", [](frmLogViewer &viewer) { QTest::keyClick(viewer.cmdPrintLog, Qt::Key_Right); }},
        {"the wheel over the list",
         [](frmLogViewer &viewer) {
             QWidget *list = viewer.lvLog->viewport();
             QWheelEvent wheel(QPointF(4, 4), list->mapToGlobal(QPointF(4, 4)), {}, QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(list, &wheel);
         }},
    };
    QWidget elsewhere;
    elsewhere.show();
    QEvent activate(QEvent::WindowActivate);
    for (const Work &work : works) {
        SCOPED_TRACE(work.name);
        frmLogViewer *viewer = withRows("NNNNNNNNNNE");
        viewer->setAutoShutdown(5);
        viewer->show();
        viewer->lvLog->setFocus();
        QCoreApplication::sendEvent(viewer, &activate);
        tick(viewer->tmrShutdown);
        QTest::keyClick(&elsewhere, Qt::Key_Down);
        EXPECT_TRUE(viewer->tmrShutdown->isActive()) << "a key in another window";
        work.act(*viewer);
        EXPECT_FALSE(viewer->tmrShutdown->isActive());
        EXPECT_EQ(viewer->AutoShutdown(), 0);
        EXPECT_EQ(viewer->cmdClose->text(), QStringLiteral("&Close"));
        LogViewerWindow::release();
    }
}

TEST_F(LogViewerTest, ShowStatsFromCodeActsOnlyOnAChangeAndMovesTheChart)
{
    frmLogViewer *viewer = load();
    viewer->resize(800, 500);
    viewer->setAutoShutdown(5);
    viewer->show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(viewer, &activate);
    // The layout works from the outer width of the classic frame: 8 pixels more.
    const int W = viewer->width() + 8;
    viewer->setShowStats(0, false);
    EXPECT_TRUE(viewer->tmrShutdown->isActive()) << "no change, no click action";
    EXPECT_EQ(viewer->lvLog->width(), W - 8);
    EXPECT_GE(viewer->ChartColumn->x(), viewer->width()) << "out of sight";

    viewer->setShowStats(1, true);
    EXPECT_FALSE(viewer->tmrShutdown->isActive()) << "the click action stops the count-down";
    EXPECT_TRUE(viewer->chkShowStats->isVisible());
    // The chart, the statistics and their shadows stand in one column beside the list.
    const auto left = [viewer](const QWidget *control) { return control->mapTo(viewer, QPoint()).x(); };
    EXPECT_EQ(viewer->lvLog->width(), W - 16 - viewer->DrawArea->width());
    EXPECT_EQ(left(viewer->DrawArea), viewer->lvLog->width() + 2);
    EXPECT_EQ(viewer->picStats->x(), viewer->DrawArea->x());
    EXPECT_EQ(viewer->ShadowBox[0]->x(), viewer->DrawArea->x() + 7);
    EXPECT_LT(left(viewer->DrawArea) + viewer->DrawArea->width(), viewer->width());
    EXPECT_FALSE(viewer->ChartColumn->verticalScrollBar()->isVisible()) << "tall enough for the column";
    // The bar's buttons follow the right edge, Close as far from it as Print from the left one.
    EXPECT_EQ(viewer->cmdClose->x() + viewer->cmdClose->width(), W - 8 - viewer->cmdPrintLog->x());
    EXPECT_EQ(viewer->cmdNextErr->x() + viewer->cmdNextErr->width(), viewer->cmdClose->x() - 4);
    EXPECT_EQ(viewer->chkShowStats->x() + viewer->chkShowStats->width(), viewer->cmdNextErr->x());

    // As small as the window goes: the column ends where the list does, above the bar, and
    // scrolls (its scroll bar taken from the list's width); the bar's controls keep apart.
    viewer->resize(viewer->minimumSize());
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->ChartColumn->geometry().bottom(), viewer->lvLog->geometry().bottom());
    EXPECT_LE(viewer->ChartColumn->geometry().bottom(), viewer->Picture1->y());
    EXPECT_TRUE(viewer->ChartColumn->verticalScrollBar()->isVisible());
    EXPECT_GE(viewer->ChartColumn->viewport()->width(), viewer->DrawArea->geometry().right() + 1)
        << "the chart whole beside the scroll bar";
    EXPECT_GE(viewer->chkShowStats->x(), viewer->cmdClearLog->geometry().right());

    viewer->setShowStats(0, true);
    EXPECT_GE(left(viewer->DrawArea), viewer->width()) << "unticked: out of sight again";
}

TEST_F(LogViewerTest, StoredPlaces)
{
    const QSize designed(732, 554);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *stored;
        QRect client; // empty: the designed size, wherever the work area lets it stand
        bool message;
    };
    const Case cases[] = {
        {"", {}, false},                                             // designed place and size
        {"1500,3000,9000,6000", QRect(100, 200, 600, 400), false},   // read back
        {"1500,3000,9000", {}, true},                                // three parts
        {"1500,x,9000,6000", {}, true},                              // not a number
        {"-9001,-6001,9000,6000", QRect(0, 0, 600, 400), false},     // far off to the left and top
        {"-900,-600,9000,6000,7", QRect(0, 0, 600, 400), false},     // partly off; a fifth part ignored
        {"1500,3000,90000,90000", QRect(area.topLeft(), area.size()), false}, // larger than the screen
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        messages.clear();
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, PlaceValue,
                                       QString::fromLatin1(c.stored));
        frmLogViewer *viewer = load();
        // Wherever it was stored, the window stands wholly in the work area.
        EXPECT_TRUE(area.contains(viewer->geometry())) << viewer->geometry().x() << "," << viewer->geometry().y();
        EXPECT_EQ(viewer->size(), c.client.isEmpty() ? designed : c.client.size());
        if (!c.client.isEmpty()) {
            EXPECT_EQ(viewer->pos(), c.client.topLeft());
        }
        EXPECT_EQ(messages.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(messages.value(0), QStringLiteral("Invalid Window Position!  This may be caused by corruption of "
                                                        "your application settings.Reverting to default positioning"));
        }
        LogViewerWindow::release();
    }

    // Moved and closed, the window's client area's place reads back; closing twice stores once.
    const auto stored = [] {
        return modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, PlaceValue);
    };
    const auto inTwips = [](const QRect &r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.x() * 15).arg(r.y() * 15).arg(r.width() * 15).arg(r.height() * 15);
    };
    frmLogViewer *viewer = load();
    viewer->setGeometry(40, 60, 500, 300);
    viewer->close();
    EXPECT_EQ(stored(), inTwips(viewer->geometry()));
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, PlaceValue, QStringLiteral("-"));
    LogViewerWindow::release();
    EXPECT_EQ(stored(), QStringLiteral("-"));
}

// Opened as the program opens it (modal, through its loader) and closed with its Close
// button five times, the window keeps its place and size: what it stores is what it
// restored. The window has a frame here, so taking the frame for the client area, or
// the client area for the frame, would show as a window that grows.
TEST_F(LogViewerTest, ReopenedFiveTimesItKeepsItsPlaceAndSize)
{
    QList<QRect> shown;
    QStringList storedPlaces;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &viewer = static_cast<frmLogViewer &>(dialog);
        viewer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        EXPECT_NE(viewer.frameGeometry().size(), viewer.size()) << "a window without a frame shows nothing";
        shown << viewer.geometry();
        QTest::mouseClick(viewer.cmdClose, Qt::LeftButton);
        EXPECT_FALSE(viewer.isVisible());
        return int(QDialog::Rejected);
    });
    for (int k = 0; k < 5; ++k) {
        load()->showModal(nullptr, false);
        LogViewerWindow::release();
        storedPlaces << modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, PlaceValue);
    }
    ASSERT_EQ(shown.size(), 5);
    const QRect first = shown.first();
    const QString firstStored = QStringLiteral("%1,%2,%3,%4")
                                    .arg(Twips::fromPixels(first.x()))
                                    .arg(Twips::fromPixels(first.y()))
                                    .arg(Twips::fromPixels(first.width()))
                                    .arg(Twips::fromPixels(first.height()));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(shown.at(k), first) << k;
        EXPECT_EQ(storedPlaces.at(k), firstStored) << k;
    }
}

// Moved, resized and closed in any way a user closes it (its Close button, Escape, the
// title bar's close), the window opens again at its new place and size.
TEST_F(LogViewerTest, EveryWayOfClosingKeepsTheNewPlace)
{
    const std::pair<const char *, std::function<void(frmLogViewer &)>> ways[] = {
        {"Close", [](frmLogViewer &viewer) { QTest::mouseClick(viewer.cmdClose, Qt::LeftButton); }},
        {"Escape", [](frmLogViewer &viewer) { QTest::keyClick(&viewer, Qt::Key_Escape); }},
        {"title bar", [](frmLogViewer &viewer) { viewer.close(); }},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    int step = 0;
    for (const auto &[way, closeIt] : ways) {
        SCOPED_TRACE(way);
        ++step;
        const QRect moved(area.left() + 30 * step, area.top() + 20 * step, 640 + 10 * step, 420 + 10 * step);
        TestDialogRunner::setHandler([&](QDialog &dialog) {
            auto &viewer = static_cast<frmLogViewer &>(dialog);
            viewer.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
            viewer.setGeometry(moved);
            QApplication::processEvents();
            viewer.activateWindow();
            viewer.setFocus();
            closeIt(viewer);
            EXPECT_FALSE(viewer.isVisible());
            return int(QDialog::Rejected);
        });
        load()->showModal(nullptr, false);
        LogViewerWindow::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QRect reopened;
        TestDialogRunner::setHandler([&](QDialog &dialog) {
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            reopened = dialog.geometry();
            dialog.close();
            return int(QDialog::Rejected);
        });
        load()->showModal(nullptr, false);
        LogViewerWindow::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(reopened, moved);
    }
}

// Enter on the message box that ends an operation closes the box and nothing else: its
// repeats and its release reach no button of the results window that shows next. Enter
// pressed afresh there closes the window, not Print.
TEST_F(LogViewerTest, TheEnterThatClosesAMessageBoxPressesNothingBehindIt)
{
    TestDialogRunner::setHandler([](QDialog &dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter closes the box";
        return dialog.result();
    });
    MManipulateMsgBox::MessageBox(nullptr, QStringLiteral("Operation completed successfully."),
                                  MsgBoxStyle::Information);
    TestDialogRunner::setHandler({});

    frmLogViewer *viewer = load();
    viewer->setWindowTitle(QStringLiteral("Backup Results"));
    QSignalSpy printed(viewer->cmdPrintLog, &QPushButton::clicked);
    QSignalSpy closed(viewer->cmdClose, &QPushButton::clicked);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && viewer->isAncestorOf(focus));
    // The key held down: repeats, then its release.
    for (int k = 0; k < 3; ++k) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(focus, &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focus, &release);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(printed.count(), 0);
    EXPECT_EQ(closed.count(), 0);

    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(printed.count(), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(viewer->isVisible());
}

// The chart's inner image, grid included, as the screen shows it.
QImage chart(frmLogViewer &viewer)
{
    return viewer.DrawArea->grab(viewer.DrawArea->contentsRect()).toImage();
}

TEST_F(LogViewerTest, ChartBarsUnderAMaskingGrid)
{
    frmLogViewer *viewer = load();
    viewer->DoChart(2500000, 1000000, 60);
    const QImage image = chart(*viewer);
    ASSERT_EQ(image.size(), QSize(297, 297));
    const QRgb red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF, grid = 0xE0E0E0;
    // Before bar: x 300..1050 twips (20..70 px) from 515 twips (34 px) down.
    EXPECT_EQ(pixel(image, 22, 200), red);
    EXPECT_EQ(pixel(image, 22, 32), white) << "above the before bar";
    // After bar at 60 %: 1600 twips tall, from 2915 twips (194 px) down, x 120..170 px.
    EXPECT_EQ(pixel(image, 122, 250), green);
    EXPECT_EQ(pixel(image, 122, 193), white) << "above the after bar";
    EXPECT_EQ(pixel(image, 122, 194), green) << "its top row: 2915 twips";
    EXPECT_EQ(pixel(image, 121, 296), green) << "down to the bottom";
    EXPECT_EQ(pixel(image, 20, 34), red) << "the before bar's corner: 300, 515 twips";
    EXPECT_EQ(pixel(image, 19, 34), white);
    // Its shadow, 75 twips right and down.
    EXPECT_EQ(pixel(image, 173, 250), 0x808080u);
    // Grid lines every 225 twips (15 px): light grey on the background, AND on the bars.
    EXPECT_EQ(pixel(image, 150, 8), grid);
    EXPECT_EQ(pixel(image, 8, 285), grid);
    EXPECT_EQ(pixel(image, 30, 200), red & grid);
    EXPECT_EQ(pixel(image, 135, 250), green & grid);
    EXPECT_EQ(pixel(image, 8, 8), white);
    // The persistent image holds the drawing alone.
    EXPECT_EQ(pixel(viewer->DrawArea->image(), 30, 200), red);
    LogViewerWindow::release();

    // All of it compressed away: no after bar at all.
    viewer = load();
    viewer->DoChart(100, 0, 100);
    const QImage none = chart(*viewer);
    bool anyGreen = false;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            anyGreen = anyGreen || (qGreen(none.pixel(x, y)) > 200 && qRed(none.pixel(x, y)) < 50);
    EXPECT_FALSE(anyGreen);
    LogViewerWindow::release();

    // Larger than before: the after bar rises above the before bar.
    viewer = load();
    viewer->DoChart(100, 110, -10);
    const QImage larger = chart(*viewer);
    EXPECT_EQ(pixel(larger, 122, 20), green) << "4400 twips tall";
    EXPECT_EQ(pixel(larger, 22, 20), white);
}

// From a backup that did not compress at all to one that nearly vanished: no label, size
// or leader line is drawn over a bar or its shadow (when both bars are of one height the
// before label, which reaches across the after bar's column, stands above it), and the
// after label's three lines stand whole inside the box, also beside a bar that is only a
// sliver. A backup of nothing draws no bars.
TEST_F(LogViewerTest, NoTextOverABarAtAnyRatioAndNothingHasNoBars)
{
    frmLogViewer *viewer = nullptr;
    for (const int percentage : {0, 1, 50, 99}) {
        SCOPED_TRACE(percentage);
        viewer = load();
        viewer->DoChart(2441, 2441 * (100 - percentage) / 100, percentage);
        const QImage image = chart(*viewer);
        // Text and lines are black; the bars red, green or grey, the grid AND them.
        const auto ink = [&image](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return qMax(qMax(qRed(p), qGreen(p)), qBlue(p)) < 100;
        };
        // Each bar and its shadow, in twips of the drawing (H is the box's outer height).
        const double H = Twips::fromPixels(viewer->DrawArea->height());
        const double after = 4000.0 / 100 * (100 - percentage);
        const QRectF bars[] = {{300, H - 4000, 750, 4000}, {375, H - 4000 + 75, 750, 4000},
                               {1800, H - after, 750, after}, {1875, H - after + 75, 750, after}};
        for (const QRectF &bar : bars) {
            // One pixel in from every edge: a leader starts at a bar's corner.
            const QRect pixels = QRect(QPoint(Twips::toPixels(bar.left()) + 1, Twips::toPixels(bar.top()) + 1),
                                       QPoint(Twips::toPixels(bar.right()) - 1, Twips::toPixels(bar.bottom()) - 1))
                                     .intersected(image.rect());
            int covered = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    covered += ink(x, y) ? 1 : 0;
            EXPECT_EQ(covered, 0) << "over the bar at x " << bar.left() << " twips, from y " << bar.top();
        }
        // The after label right of its leader's end (3150 twips): three whole lines.
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = Twips::toPixels(3150) + 2; x < image.width(); ++x)
                if (ink(x, y)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        const int line = QFontMetrics(viewer->DrawArea->font()).height();
        EXPECT_GT(last - first + 1, 2 * line) << "rows " << first << " to " << last << " of " << image.height();
        EXPECT_LT(last, image.height() - 1) << "cut by the box's lower edge";
        LogViewerWindow::release();
    }

    viewer = load();
    viewer->DoChart(0, 1, 0);
    const QImage nothing = chart(*viewer);
    int bars = 0;
    for (int y = 0; y < nothing.height(); ++y)
        for (int x = 0; x < nothing.width(); ++x) {
            const QRgb p = pixel(nothing, x, y);
            bars += (qRed(p) > 200 && qGreen(p) < 50) || (qGreen(p) > 200 && qRed(p) < 50) ? 1 : 0;
        }
    EXPECT_EQ(bars, 0);
    LogViewerWindow::release();
}

// Which text lines of the statistics box hold ink, and the leftmost inked column.
TEST_F(LogViewerTest, StatisticsLinesStartAt75TwipsAndLineBreaksAddEmptyLines)
{
    frmLogViewer *viewer = load();
    for (const char *text : {"Backup Duration: 0:00:05\r\n", "12 Files Processed\r\n", "0 Files Skipped\r\n",
                             "12 Files Total\r\n"})
        viewer->PrintStats(QString::fromLatin1(text));
    const QImage image = viewer->picStats->image();
    const int line = viewer->picStats->fontMetrics().height();
    QList<bool> inked;
    int leftmost = image.width();
    for (int k = 0; k < 8; ++k) {
        bool ink = false;
        for (int y = k * line; y < (k + 1) * line && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixel(image, x, y) != 0xFFFFFF) {
                    ink = true;
                    leftmost = qMin(leftmost, x);
                }
        inked << ink;
    }
    EXPECT_EQ(inked, QList<bool>({true, false, true, false, true, false, true, false}));
    EXPECT_GE(leftmost, 5) << "75 twips";
    EXPECT_LE(leftmost, 7);
    EXPECT_DOUBLE_EQ(viewer->picStats->CurrentY, 8.0 * line * 15);
}

// A line wider than the statistics box goes on in the lines below it, broken between words
// or, for a word wider than the box, inside it: every line within the box's 75-twip
// margins, the box grown to hold them.
TEST_F(LogViewerTest, AStatisticsLineWiderThanItsBoxGoesOnBelowIt)
{
    const QString words = QStringLiteral("Backup Duration: 12 Hours 59 Minutes 59 Seconds of a run on a slow disk");
    for (const QString &text : {words, QString(80, u'W')}) {
        SCOPED_TRACE(text.toStdString());
        frmLogViewer *viewer = load();
        viewer->PrintStats(text + QStringLiteral("\r\n"));
        const DrawingBox &box = *viewer->picStats;
        const int line = box.fontMetrics().height();
        const int margin = Twips::toPixels(75);
        const QRect printed = box.printedArea();
        ASSERT_GT(box.fontMetrics().horizontalAdvance(text), box.contentsRect().width()) << "a line wider than the box";
        EXPECT_GE(printed.height(), 2 * line);
        EXPECT_EQ(printed.left(), margin);
        EXPECT_LE(printed.right() + 1, box.contentsRect().width() - margin);
        EXPECT_LE(printed.bottom(), box.contentsRect().height() - 1) << "the box grown to hold every line";
        EXPECT_DOUBLE_EQ(box.CurrentY, double(Twips::fromPixels(printed.height() + line)))
            << "the lines and the blank line after them";
        LogViewerWindow::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

namespace {

// Real timers and a real modal loop: the count-down's end unloads the window and the
// modal show returns to the caller, which finds the object still there.
TEST_F(LogViewerTest, TheCountDownsEndReturnsFromTheModalShow)
{
    TestDialogRunner::setHandler({});
    frmLogViewer *viewer = load();
    viewer->setAutoShutdown(1);
    QElapsedTimer clock;
    clock.start();
    viewer->showModal(nullptr, false);
    // Not before the count-down's second; the upper bound guards a modal show that never
    // returns.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), TestEnvironment::HangGuardMilliseconds);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(LogViewerWindow::loaded(), viewer) << "until the caller releases it";
    EXPECT_FALSE(viewer->m_ClearLog);
}

} // namespace
