#include "program/run/timeremain.h"

#include "platform/clock/clock.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testtimeremain.h"

#include <gtest/gtest.h>

namespace {

// The clock moved to `elapsed` seconds after the start, the tick on by its step: the text
// asked for at the percentage.
struct TimeRemainRow
{
    qint64 elapsed;
    const char *percent;
    qint64 tickStep;
    const char *text;
};

// On a fixed clock and a tick count of the test's own: each row moves the clock to its
// elapsed time and the tick on by its step, then asks for the text.
TEST(TimeRemain, TextsOnAFixedClock)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(10, 0, 0));
    qint64 ticks = 1'000'000;
    TestTimeRemain::setTickSource([&ticks] { return ticks; });
    TestClock::setFixed(start);
    TimeRemain::BeginProgress();
    TimeRemain::TimeRemaining("0"); // the first call only notes the tick

    const TimeRemainRow rows[] = {
        {95, "25", 2001, "Elapsed Time: 00:01:35  Time Remaining: 00:04:45"},
        {97, "25", 1000, "Elapsed Time: 00:01:37  Time Remaining: 00:04:45"}, // within 2 s: kept
        {99, "25", 1001, "Elapsed Time: 00:01:39  Time Remaining: 00:04:57"},
        {95, "0", 5000, "Elapsed Time: 00:01:35"},
        {2, "80", 2001, "Elapsed Time: 00:00:02  Time Remaining: finishing..."}, // 0.5 to even
        {6, "80", 2001, "Elapsed Time: 00:00:06  Time Remaining: 00:00:02"}, // 1.5 to even
        {100 * 3600 + 3 * 60 + 9, "50", 2001, "Elapsed Time: 100:03:09  Time Remaining: 100:03:09"},
        {30, "100", 2001, "Elapsed Time: 00:00:30  Time Remaining: 00:00:00"}, // the end: nothing left
    };
    for (const TimeRemainRow &row : rows) {
        SCOPED_TRACE(row.text);
        TestClock::setFixed(start.addSecs(row.elapsed));
        ticks += row.tickStep;
        EXPECT_EQ(TimeRemain::TimeRemaining(row.percent).toStdString(), row.text);
    }
    // A tick count near the 32-bit limit and past it is no wrap: the monotonic count goes on.
    ticks = (qint64(1) << 32) - 500;
    TestClock::setFixed(start.addSecs(40));
    TimeRemain::TimeRemaining("50");
    ticks += 2001;
    EXPECT_EQ(TimeRemain::TimeRemaining("50").toStdString(), "Elapsed Time: 00:00:40  Time Remaining: 00:00:40");
    TestTimeRemain::setTickSource({});
    TestClock::setSource({});
}

// A run whose file list took five seconds: the elapsed time counts them, the estimate does
// not, and says "estimating..." until the work has run two seconds (never 00:00:00 at 20 %);
// the next run starts without the last run's estimate.
TEST(TimeRemain, EstimatingUntilTheEstimateMeansSomethingAndElapsedFromTheRunsStart)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(10, 0, 0));
    qint64 ticks = 5'000'000;
    TestTimeRemain::setTickSource([&ticks] { return ticks; });
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TestClock::setFixed(start);
        TimeRemain::BeginRun();
        EXPECT_EQ(TimeRemain::TimeRemaining("0").toStdString(), "Elapsed Time: 00:00:00");
        ticks += 5000;
        TestClock::setFixed(start.addSecs(5));
        TimeRemain::BeginProgress();
        const TimeRemainRow rows[] = {
            {5, "4", 500, "Elapsed Time: 00:00:05  Time Remaining: estimating..."},
            {6, "20", 1000, "Elapsed Time: 00:00:06  Time Remaining: estimating..."},
            {7, "32", 1001, "Elapsed Time: 00:00:07  Time Remaining: 00:00:04"}, // 2 s of work at 32 %
            {9, "50", 2001, "Elapsed Time: 00:00:09  Time Remaining: 00:00:04"},
            {13, "99", 2001, "Elapsed Time: 00:00:13  Time Remaining: finishing..."},
            {13, "100", 0, "Elapsed Time: 00:00:13  Time Remaining: 00:00:00"}, // at once, unrefreshed
        };
        for (const TimeRemainRow &row : rows) {
            SCOPED_TRACE(row.text);
            TestClock::setFixed(start.addSecs(row.elapsed));
            ticks += row.tickStep;
            EXPECT_EQ(TimeRemain::TimeRemaining(row.percent).toStdString(), row.text);
        }
        TimeRemain::EndRun();
    }
    TestTimeRemain::setTickSource({});
    TestClock::setSource({});
}

// The wall clock set back an hour, and later put on a day, while an operation runs: the
// elapsed time and the estimate count the time that passed, never a day less an hour.
TEST(TimeRemain, TheWallClockMovedDuringTheRunChangesNoTime)
{
    const QDateTime wall(QDate(2030, 10, 27), QTime(2, 30, 0), Qt::UTC);
    qint64 steady = 7'000'000;
    qint64 ticks = 1'000'000;
    TestClock::setFixed(wall);
    TestClock::setSteadySource([&steady] { return steady; });
    TestTimeRemain::setTickSource([&ticks] { return ticks; });
    TimeRemain::BeginRun();
    steady += 5000;
    ticks += 5000;
    TestClock::setFixed(wall.addSecs(5 - 3600));
    TimeRemain::BeginProgress();
    steady += 10000;
    ticks += 10000;
    TestClock::setFixed(wall.addSecs(15 - 3600 + 86400));
    EXPECT_EQ(TimeRemain::TimeRemaining("50").toStdString(), "Elapsed Time: 00:00:15  Time Remaining: 00:00:10");
    TimeRemain::EndRun();
    TestTimeRemain::setTickSource({});
    TestClock::setSteadySource({});
    TestClock::setSource({});
}

} // namespace
