#include "tests/testmain/testclock.h"

#include "platform/clock/clock.h"

namespace TestClock {

namespace {

std::function<QDateTime()> &installedTestClockSource()
{
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

void setSource(std::function<QDateTime()> source)
{
    installedTestClockSource() = std::move(source);
}

void setFixed(const QDateTime &instant)
{
    installedTestClockSource() = [instant] { return instant; };
}

} // namespace TestClock

QDateTime Clock::now()
{
    const auto &source = TestClock::installedTestClockSource();
    return source ? source() : QDateTime::currentDateTime();
}
