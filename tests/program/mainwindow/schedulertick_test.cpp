#include "program/schedule/schedulertick.h"
#include "program/ui/mlistview.h"
#include "program/store/runlog.h"
#include "program/ui/statusbar.h"
#include "tests/program/mainwindow/schedulehost.h"
#include "tests/testmain/testdialogrunner.h"

#include <QFile>
#include <QFont>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using namespace ConfigurationList;

class SchedulerTickTest : public ScheduleHostTest
{
protected:
    // The list as the main window's loading fills it at 09:00, from nothing.
    void fill()
    {
        setNow("2026-03-10 09:00:00");
        window->lvConfig->clear();
        window->ZVBFileList(false);
    }
    void tickAt(const char *now)
    {
        setNow(now);
        modSchedule::CheckTime();
    }
};

TEST_F(SchedulerTickTest, DueFromTheRunTimeToOneMinuteAfterMissedMinutesRecalculated)
{
    // Next runs at 10:00: a daily run not required, and a required daily run that has
    // never run (the cell shows 10:00 as if the tick had been away since).
    write("Daily", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    write("Required", daily("10:00:00", true));
    setOption("RequiredDelay", "0");
    struct Case
    {
        const char *now;
        const char *name;
        bool dateSorted; // the list sorted by Next Run first (its cells keep their form)
        bool announced;
        QString nextRun; // afterwards
        bool dropped;    // the missed run is not caught up: the application log says so
    };
    const std::vector<Case> cases = {
        {"2026-03-10 09:59:59", "Daily", false, false, "10-Mar-2026 10:00:00", false},
        {"2026-03-10 10:00:00", "Daily", false, true, "10-Mar-2026 10:00:00", false},
        {"2026-03-10 10:01:00", "Daily", false, true, "10-Mar-2026 10:00:00", false},
        {"2026-03-10 10:00:30", "Daily", true, true, "10-Mar-2026 10:00:00", false},
        {"2026-03-10 10:01:01", "Daily", false, false, "11-Mar-2026 10:00:00", true},
        {"2026-03-10 10:01:01", "Required", false, true, "10-Mar-2026 10:01:01", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.now) + " " + test.name);
        fill();
        // Only the row under test is scheduled.
        for (const QString &name : {QStringLiteral("Daily"), QStringLiteral("Required")})
            row(name)->setText(NextRun, name == test.name ? "10-Mar-2026 10:00:00" : "Manual");
        if (test.dateSorted)
            MListView::SortColumn(*window->lvConfig, NextRun + 1, MListView::SortDates, 0);
        window->announced.clear();
        RunState::InScheduled = false;
        QFile::remove(RunLog::applicationLogPath());

        tickAt(test.now);
        EXPECT_EQ(row(test.name)->text(NextRun), test.nextRun);
        QFile log(RunLog::applicationLogPath());
        const bool told = log.open(QIODevice::ReadOnly) &&
                          log.readAll().contains("The scheduled backup " + QByteArray(test.name) +
                                                 " (10-Mar-2026 10:00:00) was not started");
        EXPECT_EQ(told, test.dropped);
        // Compared as vectors: Qt 6.4's QList == hands memcmp a null pointer when one empty
        // list has storage and the other has none.
        const std::vector<qint16> announced(window->announced.cbegin(), window->announced.cend());
        EXPECT_EQ(announced, test.announced ? std::vector<qint16>{qint16(position(test.name))} : std::vector<qint16>{});
        EXPECT_EQ(RunState::InScheduled, test.announced);
    }
}

// A required run caught up at a tick is due at that very tick, also when the clock passes
// into the next second right after the tick has read it: the catch-up is reckoned from the
// tick's moment, not from a later one that would put it after the tick.
TEST_F(SchedulerTickTest, ARunCaughtUpAtATickIsDueAtThatTickWhileTheClockMovesOn)
{
    write("Required", daily("10:00:00", true, "OK", "9-Mar-2026 10:00:05"));
    setOption("RequiredDelay", "0");
    struct Case
    {
        const char *name;
        const char *filled; // when the list was read
    };
    const std::vector<Case> cases = {
        // The list showed 10:00; the computer slept through it: the missed run is caught up.
        {"missed", "2026-03-10 09:00:00"},
        // The list showed a catch-up at 10:30; the clock was then set back to 10:05: the
        // next run is reckoned again.
        {"clock set back", "2026-03-10 10:30:00"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        setNow(test.filled);
        window->lvConfig->clear();
        window->ZVBFileList(false);
        window->announced.clear();
        RunState::InScheduled = false;
        QFile::remove(RunLog::applicationLogPath());

        TestClock::setSource([tick = at("2026-03-10 10:05:00"), reads = 0]() mutable {
            return reads++ == 0 ? tick : tick.addSecs(1);
        });
        modSchedule::CheckTime();
        EXPECT_EQ(row("Required")->text(NextRun), "10-Mar-2026 10:05:00");
        EXPECT_EQ(window->announced, QList<qint16>{qint16(position("Required"))});
        QFile log(RunLog::applicationLogPath());
        EXPECT_FALSE(log.open(QIODevice::ReadOnly) && log.readAll().contains("was not started"));
    }
}

TEST_F(SchedulerTickTest, NextRunsColouredByNearnessAndTheEarliestInTheStatusBar)
{
    for (const char *name : {"Past", "Twenty", "FortyFive", "TwoHours", "Exact"})
        write(name, daily("23:00:00", false));
    fill();
    struct Case
    {
        const char *name;
        const char *nextRun;
        QColor colour;
    };
    const std::vector<Case> cases = {
        // Five minutes past on a row whose own run is under way: left as it is, red.
        {"Past", "10-Mar-2026 09:55:00", QColor(255, 0, 0)},
        {"Twenty", "10-Mar-2026 10:20:00", QColor(255, 128, 0)},
        {"FortyFive", "10-Mar-2026 10:45:00", QColor(0, 64, 0)},
        {"TwoHours", "10-Mar-2026 12:00:00", QColor(0, 0, 0)},
        // The comparisons are strict: 15 minutes ahead is no longer red.
        {"Exact", "10-Mar-2026 10:15:00", QColor(255, 128, 0)},
    };
    row("Past")->setText(LastSuccessful, Running);
    for (const Case &test : cases) {
        row(test.name)->setText(NextRun, test.nextRun);
        // A bold cell stays bold unless it turns black.
        QFont bold = row(test.name)->font(NextRun);
        bold.setBold(true);
        row(test.name)->setFont(NextRun, bold);
        row(test.name)->setForeground(NextRun, QColor(1, 2, 3));
    }
    window->StatusBar1->setPanelText(2, "kept");

    tickAt("2026-03-10 10:00:00");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(row(test.name)->foreground(NextRun).color(), test.colour);
        EXPECT_EQ(row(test.name)->font(NextRun).bold(), test.colour != Qt::black);
        EXPECT_EQ(row(test.name)->text(NextRun), test.nextRun);
    }
    EXPECT_TRUE(window->announced.isEmpty());
    EXPECT_EQ(window->StatusBar1->panelText(2), "Next backup - Past (10-Mar-2026 09:55:00)");

    // While a backup runs the panel is left alone.
    row("Past")->setText(NextRun, "10-Mar-2026 12:30:00");
    RunState::bBakNow = true;
    tickAt("2026-03-10 10:00:00");
    EXPECT_EQ(window->StatusBar1->panelText(2), "Next backup - Past (10-Mar-2026 09:55:00)");
}

TEST_F(SchedulerTickTest, DueWhileBusyIsQueuedAndAnnouncedOnceNothingIsBusy)
{
    write("Daily", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    struct Case
    {
        const char *busy;
        std::function<void()> start;
        QString status; // after two ticks
        int messages;
    };
    std::unique_ptr<QWidget> options;
    const std::vector<Case> cases = {
        {"editing", [] { RunState::EditingBackup = true; }, Queued, 1},
        {"a window open",
         [&] {
             options = std::make_unique<QWidget>();
             options->setObjectName("frmList");
             options->show();
         },
         // Nothing is being edited: the list's "Queued" is all that is said.
         Queued, 0},
        {"another run", [] { RunState::bBakNow = true; }, Queued, 0},
        {"another announcement", [] { RunState::InScheduled = true; }, Queued, 0},
        {"its own run",
         [this] {
             RunState::bBakNow = true;
             row("Daily")->setText(LastSuccessful, Running);
             row("Daily")->setText(Status, QString());
         },
         QString(), 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.busy);
        fill();
        boxes = 0;
        window->announced.clear();
        test.start();
        tickAt("2026-03-10 10:00:00");
        tickAt("2026-03-10 10:00:01");
        EXPECT_EQ(row("Daily")->text(Status), test.status);
        EXPECT_EQ(boxes, test.messages);
        EXPECT_TRUE(window->announced.isEmpty());

        // Nothing busy any more, long after the due minute: a queued row is announced.
        options.reset();
        for (bool *flag : {&RunState::bBakNow, &RunState::InScheduled, &RunState::EditingBackup})
            *flag = false;
        tickAt("2026-03-10 10:30:00");
        EXPECT_EQ(window->announced.size(), test.status == Queued ? 1 : 0);
        RunState::InScheduled = false;
    }
}

TEST_F(SchedulerTickTest, ATickArrivingDuringTheQueuesMessageIsPassedOver)
{
    write("First", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    write("Second", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    fill();
    RunState::EditingBackup = true;
    QList<qsizetype> queuedByNestedTicks;
    TestDialogRunner::setHandler([&](QDialog &) {
        const qsizetype before = window->queued.size();
        modSchedule::CheckTime();
        queuedByNestedTicks << window->queued.size() - before;
        return 1;
    });
    tickAt("2026-03-10 10:00:00");
    EXPECT_EQ(queuedByNestedTicks, QList<qsizetype>({0, 0}));
    EXPECT_EQ(window->queued, QList<qint16>({1, 2}));
}

TEST_F(SchedulerTickTest, AnErrorIsRetriedOnlyWhenItsConfigurationSaysSo)
{
    write("Retry", daily("10:00:00", false, "Error", "9-Mar-2026 10:00:05", "RetryAfterError=1\n"));
    write("NoRetry", daily("10:00:00", false, "Error", "9-Mar-2026 10:00:05", "RetryAfterError=0\n"));
    fill();
    row("NoRetry")->setForeground(NextRun, QColor(255, 0, 0));

    tickAt("2026-03-10 10:00:00");
    EXPECT_EQ(window->announced, QList<qint16>{qint16(position("Retry"))});
    EXPECT_EQ(row("Retry")->foreground(NextRun).color(), QColor(255, 0, 0));
    EXPECT_EQ(row("NoRetry")->foreground(NextRun).color(), QColor(0, 0, 0));

    // The other is never started, also once nothing is busy.
    RunState::InScheduled = false;
    window->announced.clear();
    tickAt("2026-03-10 10:00:30");
    EXPECT_EQ(window->announced, QList<qint16>{qint16(position("Retry"))});
}

} // namespace
