// Whether the desktop has a notification area. This file stands alone (compiled on its
// own, see pendrel_stand_alone): a test binary links an answer of its own in its place.
#include "platform/desktop/trayicon.h"

#include <QSystemTrayIcon>

bool TrayIcon::IsAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
