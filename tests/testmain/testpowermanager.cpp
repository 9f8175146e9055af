/*
 * Defines PowerManager::instance() for the test binaries: each call looks up the installed
 * manager, which one static pointer owns, and falls back to a static one that refuses.
 */
#include "tests/testmain/testpowermanager.h"

namespace TestPowerManager {

namespace {

std::unique_ptr<PowerManager> &installedTestPowerManager()
{
    static std::unique_ptr<PowerManager> current;
    return current;
}

class RefusingPowerManager : public PowerManager
{
public:
    bool exitSession(int) override { return false; }
};

} // namespace

void install(std::unique_ptr<PowerManager> manager)
{
    // Destroys the manager installed before, and with it the object earlier references point to.
    installedTestPowerManager() = std::move(manager);
}

} // namespace TestPowerManager

PowerManager &PowerManager::instance()
{
    static TestPowerManager::RefusingPowerManager refusing;
    const auto &installed = TestPowerManager::installedTestPowerManager();
    return installed ? *installed : refusing;
}
