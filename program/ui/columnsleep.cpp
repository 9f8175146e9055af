// The pause after each column of the about box's logo. This file stands alone (compiled
// on its own, see pendrel_stand_alone): a test binary links a pause of its own in its place.
#include "program/ui/modcredits.h"

#include <QThread>

void modCredits::ColumnSleep::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(ulong(milliseconds));
}
