#pragma once

#include <QRect>

class QWidget;

// The animated frame that moves from one screen rectangle to another when a window
// opens, closes or goes to the notification area. Returns when the animation is over.
namespace AnimatedRects {

void draw(QWidget *window, const QRect &from, const QRect &to);

// True while an animation runs (its event loop may be running nested in another).
bool running();

// The move of the frame for the window, which draw runs. It stands alone
// (animatedframe.cpp, see pendrel_stand_alone) so that a test binary can link a move of
// its own in its place, one that records the rectangles instead.
void moveFrame(QWidget *window, const QRect &from, const QRect &to);

// What moveFrame does in the program: a frameless band moves and resizes from one
// rectangle to the other.
void animate(const QRect &from, const QRect &to);

} // namespace AnimatedRects
