#pragma once

#include <QDateTime>
#include <functional>

// The clock of the test binaries. Every test binary links this clock in place of the
// program's (platform/clock), so that `Clock::now()` answers what a test sets here; the
// program itself has no way to be given another clock.
namespace TestClock {

// Replaces the source of the current time; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// A clock fixed at the given instant until set again.
void setFixed(const QDateTime &instant);

// Replaces the source of `Clock::steadyMilliseconds()`; an empty function restores the
// one it has without: the milliseconds since the epoch of `Clock::now()`, so that a test
// that moves the wall clock on moves time on. A test that sets the wall clock back while
// time runs on (a time sync, the end of summer time) sets the two apart here.
void setSteadySource(std::function<qint64()> source);

} // namespace TestClock
