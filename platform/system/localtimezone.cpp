#include "platform/system/localtimezone.h"

#include <cstdlib>
#include <ctime>

void LocalTimeZone::readOnce()
{
    // The leading colon names a zone file, the form the C library reads without a rule.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
