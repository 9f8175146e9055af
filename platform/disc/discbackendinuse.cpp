// The source of the drives in use. This file stands alone (compiled on its own, see
// pendrel_stand_alone): a test binary links a backend of its own in its place.
#include "platform/disc/discburndrive.h"

DiscBackend &DiscDevices::backend()
{
    return DiscBurnBackend::instance();
}
