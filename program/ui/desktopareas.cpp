// The desktop's measures of a screen. This file stands alone (compiled on its own, see
// pendrel_stand_alone): a test binary links a desktop of its own in its place.
#include "program/ui/desktopscreen.h"

#include "platform/desktop/trayicon.h"
#include "program/store/programwindows.h"

#include <QScreen>
#include <QWidget>

namespace DesktopScreen {

namespace {

// Desktops give no program the place of their notification area; where one shows the
// program's icon there, the icon's place stands for it on the screen that holds it.
QRect notificationAreaOn(const QScreen &screen)
{
    const QWidget *main = ProgramWindows::mainWindow();
    const TrayIcon *icon = main ? main->findChild<const TrayIcon *>() : nullptr;
    const QRect place = icon ? icon->shownPlace() : QRect();
    return screen.geometry().intersects(place) ? place : QRect();
}

} // namespace

Areas areasOn(const QScreen *screen)
{
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry(), notificationAreaOn(*screen)};
}

} // namespace DesktopScreen
