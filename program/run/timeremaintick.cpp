// The count that paces the estimate of the time remaining. This file stands alone
// (compiled on its own, see pendrel_stand_alone): a test binary links a count of its own
// in its place.
#include "program/run/timeremain.h"

#include <QElapsedTimer>

qint64 TimeRemain::tick()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
