#pragma once

#include <QtGlobal>
#include <QString>

// The elapsed and remaining time of a long operation (a zip, a test, a disc write).
namespace TimeRemain {

// Marks the start of a timed operation at the present time.
void BeginProgress();

// "Elapsed Time: hh:mm:ss" and, when CurrentPercentage (a decimal number) is above 0,
// "  Time Remaining: hh:mm:ss" from a linear estimate refreshed at most every two
// seconds; hours take more than two digits when needed. Empty before BeginProgress.
QString TimeRemaining(const QString &CurrentPercentage);

// The monotonic millisecond count that paces the estimate. It stands alone
// (timeremaintick.cpp, see pendrel_stand_alone) so that a test binary can link a count of
// its own in its place.
qint64 tick();

} // namespace TimeRemain
