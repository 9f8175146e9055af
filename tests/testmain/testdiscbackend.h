#pragma once

#include "platform/disc/discdrive.h"

// The drives of the test binaries that link them (LIBS pendrel_test_discbackend) in place
// of the program's: `DiscDevices::backend()` answers with the backend a test installs here
// (ScriptedBackend, tests/platform/disc/scripteddrive.h); with none, the disc libraries'.
// A backend scans once, on its first use.
namespace TestDiscBackend {

// Installs the backend (the test keeps it); null restores the disc libraries.
void install(DiscBackend *backend);

} // namespace TestDiscBackend
