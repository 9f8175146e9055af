#pragma once

#include "program/ui/desktopscreen.h"

#include <functional>

// The desktop of the test binaries that link it (LIBS pendrel_test_desktopscreen) in place
// of the program's measures: `DesktopScreen::areasOn` answers what a test sets here, for
// every screen. With nothing set, a screen's own geometry and work area, and no
// notification area (an offscreen session never has one).
namespace TestDesktopScreen {

// Replaces the desktop's areas; an empty function restores the screens'.
void setAreas(std::function<DesktopScreen::Areas()> areas);

} // namespace TestDesktopScreen
