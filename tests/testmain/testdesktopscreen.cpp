/*
 * Defines `DesktopScreen::areasOn` over a replaceable function, with the QScreen's own measures as
 * the fallback.
 */
#include "tests/testmain/testdesktopscreen.h"

#include <QScreen>

namespace TestDesktopScreen {

namespace {

std::function<DesktopScreen::Areas()> &installedTestAreas()
{
    static std::function<DesktopScreen::Areas()> current;
    return current;
}

} // namespace

void setAreas(std::function<DesktopScreen::Areas()> areas)
{
    installedTestAreas() = std::move(areas);
}

} // namespace TestDesktopScreen

DesktopScreen::Areas DesktopScreen::areasOn(const QScreen *screen)
{
    // Asked before the null check, so a set function answers for a null screen too, and is not
    // told which screen was meant.
    if (const auto &installed = TestDesktopScreen::installedTestAreas())
        return installed();
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry(), QRect()};
}
