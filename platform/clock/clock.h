#pragma once

#include <QDateTime>

// The one clock of the scheduler, the runs and the logs: the system's wall clock, read
// in local time.
namespace Clock {

QDateTime now();

} // namespace Clock
