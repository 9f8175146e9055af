/*
 * Each column is drawn into the canvas, which outlives the form's repaints, and then shown by an
 * update and a run of the event loop before the pause; DrawLogo returns only after the last
 * column.
 */
#include "program/ui/modcredits.h"

#include "program/ui/benchmark.h"
#include "program/ui/twips.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace modCredits {

int ColumnPause(int benchmark)
{
    return Twips::round(benchmark / 2.0);
}

void DrawLogo(QWidget &form, QImage &canvas, QWidget &picLogo)
{
    const int s = ColumnPause(modFunctions::GetBenchmark());
    const QRect place = picLogo.geometry();
    // What the picture box shows: its picture on its background, pixel for pixel.
    const QImage logo = picLogo.grab().toImage().scaled(place.size());
    // One pixel right of the picture's last column: left 10 and width 100 give x 110, while the
    // last column is 109.
    const QPoint from(place.left() + place.width(), place.top() + Twips::round(place.height() / 2.0));
    for (int x = 0; x < place.width(); ++x) {
        {
            // The painter's scope ends before events run, so the canvas has no active painter when
            // the form paints from it.
            QPainter painter(&canvas);
            for (int y = 0; y < place.height(); ++y) {
                painter.setPen(QColor(logo.pixel(x, y)).toRgb());
                painter.drawLine(from, QPoint(place.left() + x, place.top() + y));
            }
        }
        form.update();
        QCoreApplication::processEvents();
        ColumnSleep::sleep(s);
    }
}

} // namespace modCredits
