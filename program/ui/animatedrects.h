#pragma once

#include <QRect>
#include <functional>

class QWidget;

// The animated frame that moves from one screen rectangle to another when a window
// opens, closes or goes to the notification area. Returns when the animation is over.
// Tests install a handler that records the rectangles instead.
namespace AnimatedRects {

using Handler = std::function<void(QWidget *window, const QRect &from, const QRect &to)>;

void draw(QWidget *window, const QRect &from, const QRect &to);

// True while an animation runs (its event loop may be running nested in another).
bool running();

// Installs a handler; an empty one restores the animation.
void setHandler(Handler handler);

} // namespace AnimatedRects
