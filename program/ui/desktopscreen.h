#pragma once

#include <QRect>

class QScreen;
class QWidget;

// The desktop the program's windows stand on: a screen, its work area (the screen less the
// taskbar) and the notification area, in screen pixels.
namespace DesktopScreen {

struct Areas
{
    QRect screen;
    QRect workArea;
    // The notification area (the place of the program's icon there); empty when the
    // desktop has none, shows no icon of the program on this screen or does not tell.
    QRect notificationArea;
};

// The areas of a screen as the desktop gives them; none for no screen. The one reading of
// the desktop's measures (desktopareas.cpp, a file of its own).
Areas areasOn(const QScreen *screen);

// The primary screen's areas.
Areas areas();

// The screen a window stands on, or will stand on once shown: a shown window's is the one
// that holds the most of its frame; a hidden one placed already, the one that holds the
// most of its place; else its owner's, else the main window's, else the primary screen.
// A widget inside a window answers for its window.
QScreen *screenOf(const QWidget *widget);

// The screen of the window a window belongs to, wherever the window itself was placed:
// its owner's, else the shown main window's, else the primary screen.
QScreen *ownerScreenOf(const QWidget *widget);

// The areas of that screen.
Areas areasOf(const QWidget *widget);

// The work area of that screen.
QRect workAreaOf(const QWidget *widget);

} // namespace DesktopScreen
