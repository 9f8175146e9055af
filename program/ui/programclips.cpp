/*
 * Draws the animation clips in code. resource() looks a number up in the table of designs, draw()
 * runs that design's painter once for each frame, and the finished clip is turned into bytes.
 * Nothing is cached, so each call draws all the frames again. The painters use coordinates fixed
 * for the size in their table row, so the two must change together.
 */
#include "program/ui/programclips.h"

#include "program/ui/animationclip.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace ProgramClips {

namespace {

// Draws the frame at the clip's progress t (0 for the first frame, below 1 for the last).
using FramePainter = std::function<void(QPainter &painter, double t)>;

// The rows in designs() fill these fields by position, so their order matters.
struct ClipDesign
{
    int number;
    int frameCount;
    // How long one frame stands: 37 frames of 66700 make a clip of about 2.5 seconds.
    int frameMicroseconds;
    QSize size;
    FramePainter paint;
};

const QColor Ink(0x2f, 0x6f, 0xb5);
const QColor Accent(0xf0, 0x9a, 0x20);
const QColor Paper(Qt::white);
const QColor Outline(0x40, 0x40, 0x40);

void drawSheet(QPainter &painter, const QRectF &sheet)
{
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(Paper);
    painter.drawRect(sheet);
    painter.setPen(QPen(Ink.lighter(150), 1));
    // Lines stand a fifth of the height apart; the margin of 2 keeps a fifth line off the bottom
    // edge. A sheet 24 high gets them 4.8, 9.6, 14.4 and 19.2 below its top.
    for (double y = sheet.top() + sheet.height() / 5; y < sheet.bottom() - 2; y += sheet.height() / 5)
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
}

// A sheet drops into an archive box.
void paintZipping(QPainter &painter, double t)
{
    // The sheet starts wholly above the picture and ends with its top near 27. The box is drawn
    // after it, so the part below 34 vanishes inside.
    drawSheet(painter, QRectF(22, -24 + 52 * t, 20, 24));
    const QRectF box(8, 34, 48, 26);
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(Ink);
    painter.drawRect(box);
    painter.setPen(QPen(Accent, 2, Qt::DashLine));
    painter.drawLine(QPointF(box.center().x(), box.top() + 2), QPointF(box.center().x(), box.bottom() - 2));
}

// A magnifier circles over a page.
void paintPreviewing(QPainter &painter, double t)
{
    drawSheet(painter, QRectF(20, 10, 60, 80));
    const double angle = 2 * M_PI * t;
    const QPointF centre(50 + 18 * qCos(angle), 50 + 22 * qSin(angle));
    painter.setPen(QPen(Outline, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(10, 10), centre + QPointF(22, 22));
    painter.setPen(QPen(Outline, 3));
    painter.setBrush(QColor(Ink.red(), Ink.green(), Ink.blue(), 60));
    painter.drawEllipse(centre, 14, 14);
}

// A coloured disc is swept clean.
void paintWiping(QPainter &painter, double t)
{
    const QRectF disc(2, 2, 28, 28);
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(Ink);
    painter.drawEllipse(disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Paper);
    // Angles count in sixteenths of a degree: the sweep starts at twelve o'clock and, being
    // negative, runs clockwise. The inset leaves the outline standing.
    painter.drawPie(disc.adjusted(1, 1, -1, -1), 90 * 16, -qRound(360 * 16 * t));
}

// Rings spread out from a centre.
void paintRings(QPainter &painter, double t)
{
    const QPointF centre(42.5, 44.5);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 3; ++ring) {
        // The rings run a third of a cycle apart: at t = 0.5 their phases are 0.5, 0.83 and 0.17.
        // A ring has faded out when its phase wraps, so its jump back to the centre is not seen.
        const double phase = std::fmod(t + ring / 3.0, 1.0);
        QColor colour = Ink;
        colour.setAlphaF(1.0 - phase);
        painter.setPen(QPen(colour, 3));
        painter.drawEllipse(centre, 10 + 30 * phase, 10 + 30 * phase);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Accent);
    painter.drawEllipse(centre, 9, 9);
}

// A check mark is drawn over a page.
void paintTesting(QPainter &painter, double t)
{
    drawSheet(painter, QRectF(8, 4, 40, 52));
    QPainterPath check;
    check.moveTo(16, 32);
    check.lineTo(26, 44);
    check.lineTo(46, 16);
    // The added sixth matches the clip's 6 frames: the first shows a sixth of the mark and the
    // last, at t = 5/6, all of it. Another frame count needs another share.
    const double shown = t + 1.0 / 6;
    QPainterPath part;
    part.moveTo(check.pointAtPercent(0));
    // Short steps follow the bend of the mark, where one straight line would cut across it.
    for (double at = 0.05; at < shown; at += 0.05)
        part.lineTo(check.pointAtPercent(qMin(at, 1.0)));
    part.lineTo(check.pointAtPercent(qMin(shown, 1.0)));
    painter.setPen(QPen(QColor(0x20, 0x90, 0x30), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(part);
}

// A disc spins with a burning highlight.
void paintDiscWriting(QPainter &painter, double t)
{
    const QRectF disc(1, 1, 30, 30);
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(QColor(0xc8, 0xc8, 0xd8));
    painter.drawEllipse(disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Accent);
    // The start angle moves clockwise while the span stays at 60 degrees.
    painter.drawPie(disc.adjusted(2, 2, -2, -2), -qRound(360 * 16 * t), 60 * 16);
    painter.setPen(QPen(Outline, 1));
    painter.setBrush(Paper);
    painter.drawEllipse(disc.center(), 4, 4);
}

const QList<ClipDesign> &designs()
{
    static const QList<ClipDesign> list = {
        {101, 60, 80000, QSize(64, 64), paintZipping},
        {102, 37, 66700, QSize(100, 100), paintPreviewing},
        {103, 14, 100000, QSize(32, 32), paintWiping},
        {104, 29, 60000, QSize(85, 89), paintRings},
        {105, 6, 200000, QSize(57, 60), paintTesting},
        {106, 59, 66700, QSize(32, 32), paintDiscWriting},
    };
    return list;
}

AnimationClip draw(const ClipDesign &design)
{
    AnimationClip clip;
    clip.size = design.size;
    clip.frameMicroseconds = design.frameMicroseconds;
    for (int i = 0; i < design.frameCount; ++i) {
        QImage frame(design.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        // Progress stops one step short of 1, so a repeating clip doesn't show its starting
        // picture twice in a row.
        design.paint(painter, double(i) / design.frameCount);
        painter.end();
        clip.frames.append(frame);
    }
    return clip;
}

} // namespace

QByteArray resource(int ResourceID)
{
    for (const ClipDesign &design : designs()) {
        if (design.number == ResourceID)
            return draw(design).toBytes();
    }
    return {};
}

} // namespace ProgramClips
