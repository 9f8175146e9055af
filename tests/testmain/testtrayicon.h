#pragma once

#include <optional>

// Whether the desktop has a notification area, in the test binaries that link this answer
// (LIBS pendrel_test_trayicon) in place of the program's: `TrayIcon::IsAvailable()` says
// what a test sets here; with nothing set, what Qt finds (offscreen: none).
namespace TestTrayIcon {

// An empty value asks Qt again.
void setAvailable(std::optional<bool> available);

} // namespace TestTrayIcon
