#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Windows that remember their place: left, top, width and height of the window's frame
// in twips, joined by ",", in a value under HKEY_CURRENT_USER "Software\Pendrel"
// ("WindowPos", "LogWindowPos", "ListWindowPos", "TemplateWindowPos").

namespace WindowPlace {

// The window's frame in twips.
QRect frameTwips(const QWidget &form);
// Moves the window's frame to left, top with the frame size width x height (twips).
void placeFrame(QWidget &form, double left, double top, double width, double height);

// Restores the stored place. An empty or missing value keeps the window where it is.
// A value of fewer than four parts, or whose first four parts are not all numbers, shows
// the invalid-position message (centred over the window) and moves the window to 0,0
// with its size unchanged. Otherwise a left or top more negative than minus the window's
// width or height becomes 0. A place that lies on no screen moves to the primary screen.
void restore(QWidget &form, const QString &valueName);

// Stores the window's normal place (as it stands when neither minimised nor maximised),
// read without showing or restoring the window.
void store(const QWidget &form, const QString &valueName);

} // namespace WindowPlace
