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

} // namespace TestClock
