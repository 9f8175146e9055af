#pragma once

#include <QtGlobal>
#include <QString>

#include <functional>

// The elapsed and remaining time of a long operation (a zip, a test, a disc write).
namespace TimeRemain {

// Marks the start of a timed operation at the present time.
void BeginProgress();

// "Elapsed Time: hh:mm:ss" and, when CurrentPercentage (a decimal number) is above 0,
// "  Time Remaining: hh:mm:ss" from a linear estimate refreshed at most every two
// seconds; hours take more than two digits when needed. Empty before BeginProgress.
QString TimeRemaining(const QString &CurrentPercentage);

// The monotonic millisecond count that paces the estimate; tests install their own, an
// empty function restores the system's.
void setTickSource(std::function<qint64()> source);

} // namespace TimeRemain
