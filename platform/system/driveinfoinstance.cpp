// The source of drive information in use. This file stands alone (compiled on its own,
// see pendrel_stand_alone): a test binary links one with mounts of its own in its place.
#include "platform/system/driveinfo.h"

const DriveInfoProvider &DriveInfoProvider::instance()
{
    static SystemDriveInfoProvider system;
    return system;
}
