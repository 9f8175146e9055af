/*
 * Paints the icons in code instead of loading image files. Each public function gives drawn a size
 * and a painting routine; drawn prepares a transparent pixmap and an antialiased painter, runs the
 * routine and returns the result. Nothing is cached, so every call paints a new pixmap, and a
 * QGuiApplication must exist by then. Later shapes cover earlier ones, which makes the drawing
 * order part of each picture.
 */
#include "program/settings/pageicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <functional>

namespace PageIcons {

namespace {

QPixmap drawn(int size, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

// A sheet of paper with a folded corner and lines of text.
void sheet(QPainter &p, const QRectF &r)
{
    const qreal fold = r.width() / 3;
    QPolygonF outline;
    outline << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
            << r.bottomRight() << r.bottomLeft();
    p.setPen(QPen(QColor(70, 90, 120), 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(outline);
    p.setBrush(QColor(200, 210, 225));
    p.drawPolygon(QPolygonF() << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
                              << QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    // A sheet 18 wide and 24 high with its top at 1.5 has a fold of 6, so its lines fall at 10.5,
    // 14, 17.5 and 21; the next, 24.5, is past the limit of 23.5.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 3.5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void disk(QPainter &p, const QRectF &r, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(QColor(230, 230, 235));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.35));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + r.width() * 0.18, r.top() + r.height() * 0.55, r.width() * 0.64,
                      r.height() * 0.45));
}

} // namespace

QPixmap general()
{
    return drawn(32, [](QPainter &p) {
        // A cog wheel.
        p.setPen(QPen(QColor(70, 80, 100), 1.2));
        p.setBrush(QColor(150, 160, 180));
        p.translate(16, 16);
        // Eight turns of 45 degrees bring the painter back to its first direction. A tooth reaches
        // from 14 to 8 units from the centre, and the disc of radius 10 painted afterwards hides
        // its inner end.
        for (int tooth = 0; tooth < 8; ++tooth) {
            p.drawRect(QRectF(-2.5, -14, 5, 6));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 4, 4);
    });
}

QPixmap file()
{
    return drawn(32, [](QPainter &p) {
        sheet(p, QRectF(3.5, 1.5, 18, 24));
        sheet(p, QRectF(10.5, 6.5, 18, 24));
    });
}

QPixmap filter()
{
    return drawn(32, [](QPainter &p) {
        QPainterPath funnel;
        funnel.moveTo(3, 5);
        funnel.lineTo(29, 5);
        funnel.lineTo(19, 17);
        funnel.lineTo(19, 28);
        funnel.lineTo(13, 25);
        funnel.lineTo(13, 17);
        funnel.closeSubpath();
        p.setPen(QPen(QColor(40, 80, 40), 1.4));
        p.setBrush(QColor(110, 180, 90));
        p.drawPath(funnel);
    });
}

QPixmap spanning()
{
    return drawn(32, [](QPainter &p) {
        disk(p, QRectF(2.5, 2.5, 17, 17), QColor(70, 110, 190));
        disk(p, QRectF(12.5, 12.5, 17, 17), QColor(190, 110, 60));
    });
}

QPixmap zip()
{
    return drawn(32, [](QPainter &p) {
        p.setPen(QPen(QColor(90, 70, 30), 1));
        p.setBrush(QColor(230, 190, 90));
        p.drawRoundedRect(QRectF(3.5, 6.5, 25, 21), 2, 2);
        // The zipper down the middle.
        p.setPen(QPen(QColor(60, 60, 60), 2));
        // y steps by 3 and so alternates between even and odd: rows 11, 17 and 23 run from x 14 to
        // 18, while rows 8, 14 and 20 begin and end at 16.
        for (int y = 8; y < 26; y += 3)
            p.drawLine(QPointF(y % 2 ? 14 : 16, y), QPointF(y % 2 ? 18 : 16, y));
        p.setBrush(QColor(160, 160, 170));
        p.drawRect(QRectF(13.5, 18.5, 5, 6));
    });
}

QPixmap disc()
{
    return drawn(32, [](QPainter &p) {
        // A recordable disc with its shine and centre hole.
        QRadialGradient shine(QPointF(12, 12), 16);
        // The gradient is centred at 12, 12, above and left of the disc's centre at 16, 16, so the
        // highlight sits off centre. Points more than 16 units from it keep the last colour.
        shine.setColorAt(0, QColor(235, 240, 250));
        shine.setColorAt(0.6, QColor(170, 190, 225));
        shine.setColorAt(1, QColor(200, 170, 220));
        p.setPen(QPen(QColor(80, 90, 120), 1.2));
        p.setBrush(shine);
        p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
        p.setBrush(QColor(225, 225, 230));
        p.drawEllipse(QPointF(16, 16), 5, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 2, 2);
    });
}

QPixmap add()
{
    return drawn(16, [](QPainter &p) {
        // Round caps add half the pen width at each end, so the bars cover 1.5 to 14.5 and stay
        // within the 16 pixels.
        p.setPen(QPen(QColor(30, 120, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    });
}

QPixmap remove()
{
    return drawn(16, [](QPainter &p) {
        p.setPen(QPen(QColor(190, 40, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

} // namespace PageIcons
