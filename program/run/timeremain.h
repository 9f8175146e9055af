#pragma once

#include <QtGlobal>
#include <QString>

// The elapsed and remaining time of a long operation (a zip, a test, a disc write).
namespace TimeRemain {

// Marks the start of a run at the present time: until EndRun, the elapsed time counts from
// here, across the file list and every operation of the run.
void BeginRun();
void EndRun();

// Marks the start of a timed operation at the present time: the estimate of the time
// remaining is made from the time since then, and starts anew.
void BeginProgress();

// "Elapsed Time: hh:mm:ss" (from the run's start, else the operation's, in the time that
// passed whatever the wall clock did) and, when CurrentPercentage (a decimal number) is
// above 0, "  Time Remaining: " with a linear estimate refreshed at most every two
// seconds: "estimating..." until the operation has run two seconds, "finishing..." once
// under two seconds are left, else hh:mm:ss (hours take more than two digits when needed);
// 00:00:00 at 100 %. Empty before BeginProgress.
QString TimeRemaining(const QString &CurrentPercentage);

// The monotonic millisecond count that paces the estimate. It stands alone
// (timeremaintick.cpp, see pendrel_stand_alone) so that a test binary can link a count of
// its own in its place.
qint64 tick();

} // namespace TimeRemain
