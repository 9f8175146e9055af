#pragma once

#include "platform/system/driveinfo.h"

#include <memory>

// The drives of the test binaries that link them (LIBS pendrel_test_driveinfo) in place of
// the program's: `DriveInfoProvider::instance()` answers with the provider a test installs
// here (FakeDrives, tests/testmain/fakedrives.h); with none, the system's.
namespace TestDriveInfo {

// Installs the provider; null restores the system's.
void install(std::unique_ptr<DriveInfoProvider> provider);

} // namespace TestDriveInfo
