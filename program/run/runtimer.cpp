/*
 * Measures spans from one steady-clock reading, which copies of a timer share; without a reading
 * they are 0.
 */
#include "program/run/runtimer.h"

#include "platform/clock/clock.h"

namespace {

// The second a reading of milliseconds falls in, also before the clock's start.
qint64 steadySecondOf(qint64 milliseconds)
{
    // Plain division would round negative readings towards zero; here -1 and -1000 both give -1,
    // and -1001 gives -2.
    return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

} // namespace

void RunTimer::start()
{
    m_start = Clock::steadyMilliseconds();
}

void RunTimer::reset()
{
    m_start.reset();
}

qint64 RunTimer::milliseconds() const
{
    return m_start ? qMax<qint64>(0, Clock::steadyMilliseconds() - *m_start) : 0;
}

qint64 RunTimer::seconds(qint64 leftOut) const
{
    if (!m_start)
        return 0;
    const qint64 end = Clock::steadyMilliseconds() - qMax<qint64>(0, leftOut);
    return qMax<qint64>(0, steadySecondOf(end) - steadySecondOf(*m_start));
}
