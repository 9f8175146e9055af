#include "program/ui/desktopscreen.h"

#include "program/store/programwindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace DesktopScreen {

namespace {

// The screen that holds the most of the rectangle; none that holds any of it: null.
QScreen *screenHoldingMostOf(const QRect &place)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(place);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

Areas areas()
{
    return areasOn(QGuiApplication::primaryScreen());
}

QScreen *screenOf(const QWidget *widget)
{
    if (!widget)
        return QGuiApplication::primaryScreen();
    const QWidget *window = widget->window();
    if (window->isVisible()) {
        if (QScreen *screen = screenHoldingMostOf(window->frameGeometry()))
            return screen;
        return window->screen();
    }
    // A window not yet shown has the screen it was placed on; an unplaced one goes where
    // the window it belongs to stands.
    if (window->testAttribute(Qt::WA_Moved))
        if (QScreen *screen = screenHoldingMostOf(window->geometry()))
            return screen;
    return ownerScreenOf(window);
}

QScreen *ownerScreenOf(const QWidget *widget)
{
    if (!widget)
        return QGuiApplication::primaryScreen();
    const QWidget *window = widget->window();
    if (const QWidget *owner = window->parentWidget())
        return screenOf(owner);
    const QWidget *main = ProgramWindows::mainWindow();
    if (main && main != window && main->isVisible())
        return screenOf(main);
    return QGuiApplication::primaryScreen();
}

Areas areasOf(const QWidget *widget)
{
    return areasOn(screenOf(widget));
}

QRect workAreaOf(const QWidget *widget)
{
    return areasOf(widget).workArea;
}

} // namespace DesktopScreen
