/*
 * Defines `DriveInfoProvider::instance` over a replaceable provider that is owned here.
 */
#include "tests/testmain/testdriveinfo.h"

namespace TestDriveInfo {

namespace {

std::unique_ptr<DriveInfoProvider> &installedTestDrives()
{
    static std::unique_ptr<DriveInfoProvider> current;
    return current;
}

} // namespace

void install(std::unique_ptr<DriveInfoProvider> provider)
{
    // The move destroys the provider installed before, even when null comes in: references to it
    // from `instance()` end here.
    installedTestDrives() = std::move(provider);
}

} // namespace TestDriveInfo

const DriveInfoProvider &DriveInfoProvider::instance()
{
    static SystemDriveInfoProvider system;
    const auto &installed = TestDriveInfo::installedTestDrives();
    return installed ? *installed : system;
}
