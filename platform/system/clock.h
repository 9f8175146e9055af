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

} // namespace Clock
