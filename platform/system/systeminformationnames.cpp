// The names of the system-information programs looked for. This file stands alone
// (compiled on its own, see pendrel_stand_alone): a test binary links names of its own
// in its place, so that no real program is ever started.
#include "platform/system/systeminformation.h"

QStringList SystemInformation::programNames()
{
    // Programs that show the computer's hardware and system, of the common desktops.
    return {QStringLiteral("kinfocenter"), QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
            QStringLiteral("cpu-x"), QStringLiteral("lshw-gtk"), QStringLiteral("xfce4-about")};
}
