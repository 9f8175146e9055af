/*
 * Defines `Clock::now` and `Clock::steadyMilliseconds` over two separately replaceable sources,
 * both looked up at each call.
 */
#include "tests/testmain/testclock.h"

#include "platform/clock/clock.h"

namespace TestClock {

namespace {

std::function<QDateTime()> &installedTestClockSource()
{
    static std::function<QDateTime()> current;
    return current;
}

std::function<qint64()> &installedSteadySource()
{
    static std::function<qint64()> current;
    return current;
}

} // namespace

void setSource(std::function<QDateTime()> source)
{
    installedTestClockSource() = std::move(source);
}

void setFixed(const QDateTime &instant)
{
    // The lambda holds its own copy of the instant, so the caller's may go away.
    installedTestClockSource() = [instant] { return instant; };
}

void setSteadySource(std::function<qint64()> source)
{
    installedSteadySource() = std::move(source);
}

} // namespace TestClock

QDateTime Clock::now()
{
    const auto &source = TestClock::installedTestClockSource();
    return source ? source() : QDateTime::currentDateTime();
}

qint64 Clock::steadyMilliseconds()
{
    const auto &source = TestClock::installedSteadySource();
    // Through `Clock::now()` a fixed clock rules here too: fixed at 5000 ms after the epoch, this
    // gives 5000.
    return source ? source() : Clock::now().toMSecsSinceEpoch();
}
