/*
 * Defines `AnimatedRects::moveFrame` over a handler kept in a function-local static, looked up
 * afresh at each call.
 */
#include "tests/testmain/testanimatedrects.h"

#include "program/ui/animatedrects.h"

namespace TestAnimatedRects {

namespace {

Handler &installedTestRectsHandler()
{
    static Handler current;
    return current;
}

} // namespace

void setHandler(Handler handler)
{
    installedTestRectsHandler() = std::move(handler);
}

} // namespace TestAnimatedRects

void AnimatedRects::moveFrame(QWidget *window, const QRect &from, const QRect &to)
{
    // An empty std::function tests false, which leads to `animate`; that path does not use
    // `window`.
    if (const auto &installed = TestAnimatedRects::installedTestRectsHandler())
        installed(window, from, to);
    else
        animate(from, to);
}
