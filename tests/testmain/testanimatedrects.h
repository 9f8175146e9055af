#pragma once

#include <QRect>
#include <functional>

class QWidget;

// The animated frame in the test binaries that link it (LIBS pendrel_test_animatedrects)
// in place of the program's: `AnimatedRects::draw` hands the window and the two
// rectangles to the handler a test sets here, which records them; with none set, the
// program's animation.
namespace TestAnimatedRects {

using Handler = std::function<void(QWidget *window, const QRect &from, const QRect &to)>;

// An empty handler restores the animation.
void setHandler(Handler handler);

} // namespace TestAnimatedRects
