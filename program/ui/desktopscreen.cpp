#include "program/ui/desktopscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace DesktopScreen {

namespace {

std::function<Areas()> &installedScreenSource()
{
    static std::function<Areas()> source;
    return source;
}

// Desktops give no program the place of their notification area: it stays empty.
Areas primaryScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry(), QRect()};
}

} // namespace

Areas areas()
{
    return installedScreenSource() ? installedScreenSource()() : primaryScreen();
}

QRect workAreaOf(const QWidget *widget)
{
    if (installedScreenSource())
        return installedScreenSource()().workArea;
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void setSource(std::function<Areas()> source)
{
    installedScreenSource() = std::move(source);
}

} // namespace DesktopScreen
