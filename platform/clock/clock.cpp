/*
 * Reads the system's local wall-clock time and a steady millisecond count for measuring spans.
 */
#include "platform/clock/clock.h"

#include <chrono>

namespace Clock {

QDateTime now()
{
    return QDateTime::currentDateTime();
}

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Clock
