#pragma once

#include <QDateTime>
#include <functional>

// The one clock of the scheduler, the runs and the logs. Tests replace it.
namespace Clock {

QDateTime now();

// Replaces the source of the current time; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// A clock fixed at the given instant until set again (tests).
void setFixed(const QDateTime &instant);

// When the application has the property "clockAheadMilliseconds" now, the clock runs that
// far ahead of the system's from here on, the property read at each reading: a test put
// into the program moves it on as the program runs, so that a time of day need not be
// waited for. Without the property nothing changes.
void followApplicationProperty();

} // namespace Clock
