/*
 * Paints the icons in code, so that no image files are needed and a picture can be made at the
 * size asked for. The small shape helpers draw in a 16 by 16 unit space that drawn sets up, and
 * the menu, status and sort pictures are put together from them or from shapes of their own. The
 * helpers leave their pen and brush behind, so each sets what it needs before drawing. The tray
 * frame and the logo work in real pixels instead, the tray frame on top of a finished application
 * icon.
 */
#include "program/mainwindow/mainwindowpictures.h"

#include "platform/ole/fontmapper.h"

#include <QPainter>
#include <QPainterPath>

namespace MainWindowPictures {
namespace {

// Draws on a transparent square of the size, in a 16-unit coordinate system.
template <typename Draw>
QPixmap drawn(int size, Draw draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 24 one unit is 1.5 pixels; the division is done in floating point so that such sizes
    // fill the whole pixmap.
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    return pixmap;
}

void folder(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 0.8));
    p.setBrush(colour);
    QPainterPath path;
    path.moveTo(1, 4);
    path.lineTo(6, 4);
    path.lineTo(7, 5.5);
    path.lineTo(15, 5.5);
    path.lineTo(15, 14);
    path.lineTo(1, 14);
    path.closeSubpath();
    p.drawPath(path);
}

// The arrow fills a box 8 wide and 7 high at the painter's origin, so callers translate first to
// place it.
void arrow(QPainter &p, const QColor &colour, bool right)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF shape{{0, 2}, {4, 2}, {4, 0}, {8, 3.5}, {4, 7}, {4, 5}, {0, 5}};
    if (!right)
        shape = QTransform(-1, 0, 0, 1, 8, 0).map(shape);
    p.drawPolygon(shape);
}

void clock(QPainter &p, const QColor &face)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(face);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(40, 40, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void tick(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{3, 8.5}, {6.5, 12}, {13, 4}});
}

void cross(QPainter &p)
{
    p.setPen(QPen(QColor(220, 0, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
}

void disc(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(170), 0.8));
    // The highlight's centre lies up and left of the disc's own centre (8, 8), which makes the
    // disc look lit from that corner.
    QRadialGradient shine(QPointF(6, 6), 9);
    shine.setColorAt(0, Qt::white);
    shine.setColorAt(1, colour);
    p.setBrush(shine);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

void page(QPainter &p)
{
    p.setPen(QPen(QColor(90, 90, 90), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 1, 10, 14));
    p.setPen(QPen(QColor(70, 110, 190), 0.9));
    // Gives four lines, at 4, 6.5, 9 and 11.5; the next, 14, is past the limit.
    for (double y = 4; y < 13; y += 2.5)
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void box(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(170), 0.8));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 3, 13, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // Five marks, at 3.5 to 11.5 in steps of 2; the last ends at 12.5, inside the box's lower edge
    // of 14.
    for (double y = 3.5; y < 13.5; y += 2)
        p.drawRect(QRectF(7.2, y, 1.6, 1));
}

void letter(QPainter &p, const QColor &colour, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = p.font();
    font.setBold(true);
    // In units of the scaled space, not screen pixels: at size 32 the letter's font is 22 pixels
    // high. A point size would vary with the screen's resolution.
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, text);
}

// Keys are compared exactly, case included, and one that matches nothing gets the grey square at
// the end. Some branches move the painter's origin and do not put it back, which is left to the
// caller.
void plainPicture(QPainter &p, const QString &key)
{
    if (key == u"Application") {
        letter(p, QColor(30, 90, 170), QStringLiteral("P"));
    } else if (key == u"ViewSource") {
        page(p);
    } else if (key == u"From16") {
        folder(p, QColor(240, 200, 80));
        p.translate(7, 7);
        arrow(p, QColor(20, 140, 40), true);
    } else if (key == u"To16") {
        box(p, QColor(150, 170, 200));
        p.translate(1, 0);
        arrow(p, QColor(20, 90, 200), true);
    } else if (key == u"When16") {
        clock(p, QColor(255, 250, 220));
    } else if (key == u"Settings") {
        p.setPen(QPen(QColor(70, 70, 90), 2.2, Qt::SolidLine, Qt::RoundCap));
        // The angles 0, 45, 90 and 135 give four spokes from the centre; the second loop subtracts
        // the same offsets for the opposite four, making eight.
        for (int spoke = 0; spoke < 4; ++spoke)
            p.drawLine(QLineF(QPointF(8, 8), QPointF(8, 8) + QLineF::fromPolar(6.5, spoke * 45).p2()));
        for (int spoke = 0; spoke < 4; ++spoke)
            p.drawLine(QLineF(QPointF(8, 8), QPointF(8, 8) - QLineF::fromPolar(6.5, spoke * 45).p2()));
        p.setPen(QPen(QColor(70, 70, 90), 0.8));
        p.setBrush(QColor(200, 200, 215));
        p.drawEllipse(QPointF(8, 8), 4, 4);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
    } else if (key == u"Iomega") {
        letter(p, QColor(90, 90, 120), QStringLiteral("G"));
    } else if (key == u"Shutdown") {
        p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc runs
        // from 120 to 420 degrees, which is 60, and leaves a gap at the top for the upright line.
        p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
    } else if (key == u"BackupUPS") {
        page(p);
        p.translate(-2, 2);
        page(p);
    } else if (key == u"Zip16") {
        box(p, QColor(205, 160, 90));
    } else if (key == u"Zip disks") {
        p.setPen(QPen(QColor(40, 40, 90), 0.8));
        p.setBrush(QColor(80, 100, 170));
        p.drawRect(QRectF(4, 1, 10, 10));
        p.drawRect(QRectF(2, 5, 10, 10));
        p.setBrush(QColor(220, 220, 230));
        p.drawRect(QRectF(4, 6, 6, 3));
    } else if (key == u"Filter16") {
        p.setPen(QPen(QColor(60, 60, 60), 0.8));
        p.setBrush(QColor(120, 180, 230));
        p.drawPolygon(QPolygonF{{1.5, 2}, {14.5, 2}, {9.5, 8.5}, {9.5, 14}, {6.5, 12.5}, {6.5, 8.5}});
    } else if (key == u"CDRW") {
        disc(p, QColor(190, 190, 210));
    } else if (key == u"Tick") {
        tick(p, QColor(20, 150, 40));
    } else if (key == u"Tip") {
        // A light bulb: glass, base and a few rays.
        p.setPen(QPen(QColor(150, 120, 20), 0.7));
        QRadialGradient glow(QPointF(7, 5), 6);
        glow.setColorAt(0, QColor(255, 255, 210));
        glow.setColorAt(1, QColor(250, 210, 60));
        p.setBrush(glow);
        p.drawPath([] {
            QPainterPath glass;
            glass.moveTo(6, 11);
            glass.cubicTo(5.5, 8.5, 3.5, 8, 3.5, 5.5);
            glass.cubicTo(3.5, 3, 5.5, 1.5, 8, 1.5);
            glass.cubicTo(10.5, 1.5, 12.5, 3, 12.5, 5.5);
            glass.cubicTo(12.5, 8, 10.5, 8.5, 10, 11);
            glass.closeSubpath();
            return glass;
        }());
        p.setBrush(QColor(150, 150, 160));
        p.setPen(QPen(QColor(80, 80, 90), 0.6));
        p.drawRoundedRect(QRectF(6, 11, 4, 3.2), 0.8, 0.8);
        p.drawLine(QPointF(6, 12.6), QPointF(10, 12.6));
    } else {
        p.setPen(QPen(QColor(100, 100, 100), 0.8));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(2, 2, 12, 12));
    }
}

} // namespace

QPixmap menuPicture(const QString &key, int size)
{
    const bool crossed = key.endsWith(QLatin1String("Cross"));
    // Cuts off the five letters of "Cross", so "From16Cross" is drawn as "From16" and then crossed
    // out.
    const QString plain = crossed ? key.chopped(5) : key;
    return drawn(size, [&](QPainter &p) {
        // Without the save and restore, the origin shift of a picture such as "From16" would move
        // the cross by 7 units each way.
        p.save();
        plainPicture(p, plain);
        p.restore();
        if (crossed)
            cross(p);
    });
}

QPixmap statusPicture(int status, int size)
{
    return drawn(size, [status](QPainter &p) {
        switch (status) {
        case 1:
            disc(p, QColor(120, 160, 230));
            // Centres the 8 by 7 arrow on the disc: 4 + 4 = 8 and 4.5 + 3.5 = 8.
            p.translate(4, 4.5);
            arrow(p, QColor(20, 70, 180), true);
            break;
        case 2:
            clock(p, QColor(255, 200, 90));
            break;
        case 3:
            disc(p, QColor(150, 210, 150));
            tick(p, QColor(10, 120, 30));
            break;
        case 4:
            disc(p, QColor(240, 160, 160));
            cross(p);
            break;
        default:
            disc(p, QColor(200, 200, 200));
            break;
        }
    });
}

QPixmap sortArrow(bool up, int size)
{
    return drawn(size, [up](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        p.drawPolygon(up ? QPolygonF{{8, 4}, {13, 11}, {3, 11}} : QPolygonF{{3, 5}, {13, 5}, {8, 12}});
    });
}

QPixmap applicationPicture(int size)
{
    return menuPicture(QStringLiteral("Application"), size);
}

QPixmap trayFrame(int frame, int size)
{
    QPixmap pixmap = applicationPicture(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the mark is 8, the ring runs from 4 to 28 and the pen is 4 wide, so the stroke
    // reaches from 2 to 30 and is not cut off at the edges.
    const qreal mark = size / 4.0;
    const QRectF ring(mark / 2, mark / 2, size - mark, size - mark);
    // A bright arc, one seventh of the circle on from the last frame.
    QPen pen(QColor(255, 200, 40));
    pen.setWidthF(mark / 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Whole-number division: 5760 / 7 gives 822 sixteenths, about 51 degrees. Frame 0 starts at
    // the top, and the negative span turns clockwise, so each frame starts where the one before it
    // ended.
    const int span = 360 * 16 / TrayFrameCount;
    p.drawArc(ring, 90 * 16 - frame * span, -span);
    return pixmap;
}

QPixmap logoPicture(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(30, 90, 170));
    band.setColorAt(1, QColor(120, 170, 230));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 6, 6);
    QFont font(FontMapper::family(QStringLiteral("Verdana")));
    font.setBold(true);
    // Half the logo's height, so a logo 40 pixels high has letters of pixel size 20.
    font.setPixelSize(size.height() * 5 / 10);
    font.setLetterSpacing(QFont::PercentageSpacing, 115);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("PENDREL"));
    return pixmap;
}

} // namespace MainWindowPictures
