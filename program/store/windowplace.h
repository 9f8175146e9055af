#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Windows that remember their place: left, top, width and height of the window's client
// area (the window without the frame the window manager draws) in twips, joined by ",",
// in a value under HKEY_CURRENT_USER "Software\Pendrel" ("WindowPos", "LogWindowPos",
// "ListWindowPos", "TemplateWindowPos"). The same area is stored and restored, so a
// window keeps its size however often it is closed and opened again.

namespace WindowPlace {

// The window's client area in twips: its normal place when minimised or maximised.
QRect placeTwips(const QWidget &form);
// Gives the window the client area place (twips), fitted into the work area of the
// screen it lies on: no larger than that area, frame included, and wholly inside it. A
// place that lies on no screen moves to the top left corner of the screen the window
// belongs to (DesktopScreen::ownerScreenOf). A window
// not shown yet, whose frame is not known, is fitted again by its frame once framed.
void place(QWidget &form, const QRect &twips);

// Centres the window, frame included, on the work area of its screen, at its size.
void centre(QWidget &form);

// Restores the stored place; false when none is stored. An empty or missing value keeps
// the window at its place on the screen it belongs to (the design places are the primary
// screen's), fitted into the work area as place() fits it.
// A value of fewer than four parts, or whose first four parts are not all numbers, shows
// the invalid-position message (centred over the window) and moves the window to 0,0
// with its size unchanged. Otherwise a left or top more negative than minus the window's
// width or height becomes 0.
bool restore(QWidget &form, const QString &valueName);

// Stores the window's normal place, read without showing or restoring the window.
void store(const QWidget &form, const QString &valueName);

} // namespace WindowPlace
