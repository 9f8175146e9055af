#pragma once

#include <QDateTime>

// The one clock of the scheduler, the runs and the logs: the system's wall clock, read
// in local time, and beside it the steady clock that times what takes a while.
namespace Clock {

QDateTime now();

// Milliseconds on a clock that runs on at the pace of time, whatever is done to the wall
// clock (set by hand or by a time sync, the change to or from summer time): a span
// between two readings is the time that passed. Counted from an arbitrary start.
qint64 steadyMilliseconds();

} // namespace Clock
