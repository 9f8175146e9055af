#pragma once

#include <QRect>
#include <functional>

class QWidget;

// The desktop the program's windows stand on: the primary screen, its work area (the
// screen less the taskbar) and the notification area, in screen pixels. Tests replace it.
namespace DesktopScreen {

struct Areas
{
    QRect screen;
    QRect workArea;
    // The notification area; empty when the desktop has none or does not tell.
    QRect notificationArea;
};

Areas areas();

// The work area of the screen a widget stands on (the primary screen's for none); the
// work area of the replaced source when one is installed.
QRect workAreaOf(const QWidget *widget);

// Replaces the source of the areas; an empty function restores the primary screen's.
void setSource(std::function<Areas()> source);

} // namespace DesktopScreen
