/*
 * Draws into an image that outlives each repaint and shows it inside the frame, with the grid laid
 * over it only on screen. Each drawing call takes the image from canvas(), which first fits it to
 * the box, then draws and asks for a repaint. Filling, lines and texts share CurrentX and
 * CurrentY, so the order of the calls decides where a text lands.
 */
#include "program/viewers/drawingbox.h"

#include "program/ui/twips.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

DrawingBox::DrawingBox(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

void DrawingBox::setColours(const QColor &background, const QColor &text)
{
    m_background = background;
    m_text = text;
    // The fill wipes all earlier drawing, so the printed area starts anew; the drawing position
    // stays.
    canvas().fill(m_background);
    m_printed = QRect();
    update();
}

void DrawingBox::fillBox(double x1, double y1, double x2, double y2, const QColor &colour)
{
    const QPoint first(Twips::toPixels(x1), Twips::toPixels(y1));
    const QPoint second(Twips::toPixels(x2), Twips::toPixels(y2));
    // Both corners belong to the box.
    const QRect box(QPoint(qMin(first.x(), second.x()), qMin(first.y(), second.y())),
                    QPoint(qMax(first.x(), second.x()), qMax(first.y(), second.y())));
    QPainter painter(&canvas());
    painter.fillRect(box, colour);
    CurrentX = x2;
    CurrentY = y2;
    update();
}

void DrawingBox::line(double x1, double y1, double x2, double y2, const QColor &colour)
{
    QPainter painter(&canvas());
    // Width 0 is Qt's cosmetic pen: one pixel wide under any scaling.
    painter.setPen(QPen(colour, 0));
    painter.drawLine(Twips::toPixels(x1), Twips::toPixels(y1), Twips::toPixels(x2), Twips::toPixels(y2));
    CurrentX = x2;
    CurrentY = y2;
    update();
}

namespace {

QStringList printedLines(const QString &text)
{
    // The pair stands first, so "a\r\nb" splits into two lines, not three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

} // namespace

void DrawingBox::print(const QString &text)
{
    const QStringList lines = printedLines(text);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0)
            CurrentX = 0;
        printLine(lines.at(k));
    }
    update();
}

void DrawingBox::printLine(const QString &text)
{
    // An empty line draws nothing and adds nothing to the printed area, yet still moves the
    // position down.
    if (!text.isEmpty()) {
        QPainter painter(&canvas());
        painter.setFont(font());
        painter.setPen(m_text);
        const QFontMetrics metrics(font());
        const QPoint at(Twips::toPixels(CurrentX), Twips::toPixels(CurrentY));
        // drawText takes the baseline, while the position is the top of the line.
        painter.drawText(at + QPoint(0, metrics.ascent()), text);
        m_printed |= QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height()));
    }
    CurrentX = 0;
    CurrentY += textHeight(text);
}

// One line's height whatever the text holds, line breaks included.
double DrawingBox::textHeight(const QString &) const
{
    return Twips::fromPixels(QFontMetrics(font()).height());
}

double DrawingBox::textWidth(const QString &text) const
{
    return Twips::fromPixels(QFontMetrics(font()).horizontalAdvance(text));
}

void DrawingBox::setGrid(int step, int count, const QColor &colour)
{
    m_gridStep = step;
    m_gridCount = count;
    m_gridColour = colour;
    update();
}

void DrawingBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    canvas();
}

QImage &DrawingBox::canvas()
{
    // A hidden box hears of its size only when shown: the image follows the size itself.
    const QSize inner = contentsRect().size().expandedTo(QSize(1, 1));
    // The old drawing keeps its place at the top left and new room gets the background; what a
    // smaller size cuts off does not come back.
    if (m_image.size() != inner) {
        QImage grown(inner, QImage::Format_RGB32);
        grown.fill(m_background);
        QPainter(&grown).drawImage(0, 0, m_image);
        m_image = grown;
    }
    return m_image;
}

void DrawingBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect();
    // The clip keeps the grid off the border, as its lines run to the outer width and height.
    painter.setClipRect(inner);
    painter.translate(inner.topLeft());
    painter.drawImage(0, 0, canvas());
    if (m_gridCount <= 0)
        return;
    // The grid lines run across the whole box and mask what lies below them.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.setPen(QPen(m_gridColour, 0));
    for (int k = 1; k <= m_gridCount; ++k) {
        // Each place is converted from the whole distance, so rounding does not add up from line
        // to line.
        const int at = Twips::toPixels(k * m_gridStep);
        painter.drawLine(0, at, width(), at);
        painter.drawLine(at, 0, at, height());
    }
}
