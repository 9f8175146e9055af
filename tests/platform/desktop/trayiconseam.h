#pragma once

#include "platform/desktop/trayicon.h"

#include <optional>

// Says in the desktop's place whether it has a notification area; an empty value asks
// the desktop again.
class TrayIconSeam
{
public:
    static void setAvailable(std::optional<bool> available) { TrayIcon::s_availableOverride = available; }
};
