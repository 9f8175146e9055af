#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Windows within their screen: a window's smallest or only size is never larger than the
// room the work area of its screen leaves it (the frame the window manager draws
// included), and a window whose design asks for more shows its content in a scrolling
// area of the room it has. A window placed or sized here before its frame is known is
// fitted again, by its frame, as soon as the window manager has framed it. A window given
// a size here also keeps its controls as tall as their text when it is polished
// (TextHeights), and its option buttons taking Tab to the checked one (OptionGroups).
namespace ScreenFit {

// The frame around a window: its own once it is shown, else the main window's (the best
// guess for a window not yet framed), else none.
QMargins frameMargins(const QWidget &window);

// The largest client area the window can have on its screen's work area.
QSize room(const QWidget &window);

// The client area of that size placed wholly, frame included, inside the work area of
// the window's screen: moved in as little as it takes, made smaller where it is larger.
QRect fitted(const QWidget &window, const QRect &client);

// Gives the window a smallest size, no larger than its room (again once it is framed).
void setMinimumSize(QWidget &window, const QSize &size);

// Gives the window one size: the design size while it is built, then, when it is
// polished or shown, no more than its room. Where the room is smaller its content (its
// controls, or a main window's central widget) moves into a scrolling area of the design
// size. A window manager that shows the window full screen unasked is asked for its
// normal state, framed with its title bar.
void setFixedSize(QWidget &window, const QSize &size);

// Keeps a dialog's buttons in view where its design scrolls: they stay outside the
// scrolling area, at the edge of the window they stand at in the design (a row across its
// bottom, or a column down its right). A row in a window narrower than its design keeps
// its buttons' widths and narrows the gaps between them (a line or panel as wide as the
// row narrows with it).
void keepInView(QWidget &window, const QList<QWidget *> &buttons);

// Fits the window once more when the window manager has drawn its frame, if its frame
// then reaches outside the work area (windows given a size here are fitted so too).
void fitWhenFramed(QWidget &window);

} // namespace ScreenFit
