/*
 * Defines TrayIcon::IsAvailable() for the test binaries from one static optional, with Qt's answer
 * as the fallback.
 */
#include "tests/testmain/testtrayicon.h"

#include "platform/desktop/trayicon.h"

#include <QSystemTrayIcon>

namespace TestTrayIcon {

namespace {

std::optional<bool> &installedTestAvailability()
{
    static std::optional<bool> current;
    return current;
}

} // namespace

void setAvailable(std::optional<bool> available)
{
    installedTestAvailability() = available;
}

} // namespace TestTrayIcon

bool TrayIcon::IsAvailable()
{
    const std::optional<bool> &installed = TestTrayIcon::installedTestAvailability();
    // The condition asks whether a value is set, so an installed false is answered as false.
    return installed ? *installed : QSystemTrayIcon::isSystemTrayAvailable();
}
