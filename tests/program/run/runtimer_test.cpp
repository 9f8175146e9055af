#include "program/run/runtimer.h"

#include "tests/testmain/testclock.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A span read on a steady count of the test's own while the wall clock does what it does:
// the whole seconds are the boundaries of seconds passed on the steady count, less what
// is left out at the end; the wall clock set back or on changes nothing.
TEST(RunTimer, CountsTheTimeThatPassedWhateverTheWallClockDoes)
{
    struct Row
    {
        const char *name;
        qint64 start;
        qint64 end;
        qint64 wallShift; // what the wall clock is moved by meanwhile, in seconds
        qint64 leftOut;
        qint64 milliseconds;
        qint64 seconds;
    };
    const Row rows[] = {
        {"within a second", 100, 900, 0, 0, 800, 0},
        {"across a second's end", 900, 1100, 0, 0, 200, 1},
        {"the wall clock set back an hour", 5000, 65000, -3600, 0, 60000, 60},
        {"the wall clock set back a day", 5000, 3605000, -86400, 0, 3600000, 3600},
        {"the wall clock put on an hour", 5000, 65000, 3600, 0, 60000, 60},
        {"a notice's wait left out", 5000, 65000, 0, 20000, 60000, 40},
        {"more left out than passed", 5000, 6000, 0, 2000, 1000, 0},
    };
    const QDateTime wallStart(QDate(2030, 10, 27), QTime(2, 30, 0), Qt::UTC);
    qint64 steady = 0;
    QDateTime wall;
    TestClock::setSteadySource([&steady] { return steady; });
    TestClock::setSource([&wall] { return wall; });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        steady = row.start;
        wall = wallStart;
        RunTimer timer;
        timer.start();
        steady = row.end;
        wall = wallStart.addMSecs(row.end - row.start).addSecs(row.wallShift);
        EXPECT_EQ(timer.milliseconds(), row.milliseconds);
        EXPECT_EQ(timer.seconds(row.leftOut), row.seconds);
    }
    RunTimer idle;
    EXPECT_FALSE(idle.isStarted());
    EXPECT_EQ(idle.milliseconds(), 0);
    EXPECT_EQ(idle.seconds(), 0);
    idle.start();
    idle.reset();
    EXPECT_EQ(idle.seconds(), 0);
    TestClock::setSteadySource({});
    TestClock::setSource({});
}

} // namespace
