/*
 * Moves a rubber band between two rectangles and blocks the caller in a nested event loop until
 * the move ends. draw counts itself in and out around moveFrame, which leads to animate in the
 * program. running only reads that count.
 */
#include "program/ui/animatedrects.h"

#include <QEventLoop>
#include <QRubberBand>
#include <QVariantAnimation>

namespace AnimatedRects {

namespace {

constexpr int DurationMs = 200;

int &animationsRunning()
{
    static int count = 0;
    return count;
}

} // namespace

void animate(const QRect &from, const QRect &to)
{
    QRubberBand band(QRubberBand::Rectangle);
    QVariantAnimation animation;
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(DurationMs);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, &band,
                     [&band](const QVariant &value) { band.setGeometry(value.toRect()); });
    QEventLoop loop;
    // The band goes when the animation ends, even while something else holds the loop
    // from returning.
    QObject::connect(&animation, &QVariantAnimation::finished, &band, &QWidget::hide);
    QObject::connect(&animation, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    band.setGeometry(from);
    band.show();
    animation.start();
    // User input waits in the queue meanwhile; timers and paint events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void draw(QWidget *window, const QRect &from, const QRect &to)
{
    // A count rather than a flag: the nested loop can start a second draw before the first
    // returns.
    ++animationsRunning();
    moveFrame(window, from, to);
    --animationsRunning();
}

bool running()
{
    return animationsRunning() > 0;
}

} // namespace AnimatedRects
