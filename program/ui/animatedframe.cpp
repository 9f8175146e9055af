// The move of the animated frame. This file stands alone (compiled on its own, see
// pendrel_stand_alone): a test binary links a move of its own in its place.
#include "program/ui/animatedrects.h"

void AnimatedRects::moveFrame(QWidget *, const QRect &from, const QRect &to)
{
    animate(from, to);
}
