// The manager that shuts the machine down. This file stands alone (compiled on its own,
// see pendrel_stand_alone): a test binary links one of its own in its place, so that no
// test shuts the machine down.
#include "platform/system/powermanager.h"

PowerManager &PowerManager::instance()
{
    static LogindPowerManager system;
    return system;
}
