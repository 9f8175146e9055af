#pragma once

#include "platform/system/powermanager.h"

#include <memory>

// The manager that shuts the machine down in the test binaries that link it (LIBS
// pendrel_test_powermanager) in place of the program's: `PowerManager::instance()`
// answers with the manager a test installs here, one that only records. With none
// installed, every request is refused: no test shuts the machine down.
namespace TestPowerManager {

// Installs the manager; null takes it out again.
void install(std::unique_ptr<PowerManager> manager);

} // namespace TestPowerManager
