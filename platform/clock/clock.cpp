#include "platform/clock/clock.h"

namespace Clock {

QDateTime now()
{
    return QDateTime::currentDateTime();
}

} // namespace Clock
