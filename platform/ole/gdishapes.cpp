/*
 * Draws lines, ellipse outlines, 3D edges and scroll buttons pixel by pixel into a device context.
 * Lines and ellipses go through PenPlotter, which combines the selected pen with what is already
 * there; edges and buttons go through fillSolid, which simply overwrites. moveTo and lineTo share
 * the position kept in the context, so a polyline is one moveTo followed by lineTo calls. A handle
 * that is not a device context makes the public functions return false, while having nothing to
 * paint still counts as success.
 */
#include "platform/ole/gdiobjects_p.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace Gdi {
namespace Detail {
namespace {

// Paints pixels with the selected pen through the binary raster operation.
class PenPlotter
{
public:
    // Copies the pen's width and colour and the raster operation, so a plotter does not notice a
    // pen selected after it was built. Without a context or a pen, or with a null pen, it stays
    // invisible, and callers must ask visible() before they plot.
    explicit PenPlotter(Handle dc)
        : m_dc(dc)
    {
        const DeviceContext *context = lookup<DeviceContext>(dc);
        const Pen *pen = context ? lookup<Pen>(context->pen) : nullptr;
        if (!pen || pen->style == PenNull)
            return;
        m_visible = true;
        m_width = pen->width;
        m_pen = pixelOf(pen->color);
        m_rop = rop2ToRop3(context->rop2);
    }

    bool visible() const { return m_visible; }
    // How far a plotted point paints beyond itself.
    int reach() const { return m_width / 2; }

    void plot(int x, int y) const
    {
        // Integer halving makes even widths lean up and left: width 3 covers x-1 to x+1, width 2
        // covers x-1 and x.
        forEachPixel(m_dc, QRect(x - reach(), y - reach(), m_width, m_width), [this](int, int, quint32 &pixel) {
            // The raster operation works on all the bits, so the alpha byte is forced back to
            // opaque afterwards.
            pixel = 0xFF000000u | applyRop3(m_rop, m_pen, 0, pixel);
        });
    }

private:
    Handle m_dc;
    bool m_visible = false;
    int m_width = 1;
    quint32 m_pen = 0;
    quint32 m_rop = 0;
};

// Ignores the context's pen and raster operation.
void fillSolid(Handle dc, const QRect &rect, ColorRef color)
{
    forEachPixel(dc, rect, [pixel = pixelOf(color)](int, int, quint32 &target) { target = pixel; });
}

// One ring of an edge: the top and left sides, then the bottom and right ones, which
// therefore own the top-right and bottom-left corners.
void drawRing(Handle dc, const QRect &rect, int sides, ColorRef topLeft, ColorRef bottomRight)
{
    if (sides & SideTop)
        fillSolid(dc, QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    if (sides & SideLeft)
        fillSolid(dc, QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    // QRect's bottom() and right() are the last row and column inside the rectangle, so these
    // strips do not spill out of it.
    if (sides & SideBottom)
        fillSolid(dc, QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    if (sides & SideRight)
        fillSolid(dc, QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

} // namespace
} // namespace Detail

using namespace Detail;

bool moveTo(Handle dc, int x, int y)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return false;
    context->position = QPoint(x, y);
    return true;
}

// Steps from the current position to (x, y) with Bresenham's algorithm and makes (x, y) the new
// position, even when the pen is invisible. The end point itself is not plotted, so joined lines
// do not plot their joint twice, which matters for operations such as XOR.
bool lineTo(Handle dc, int x, int y)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return false;
    const PenPlotter plotter(dc);
    if (plotter.visible()) {
        int cx = context->position.x();
        int cy = context->position.y();
        const int dx = std::abs(x - cx);
        const int dy = -std::abs(y - cy);
        const int stepX = cx < x ? 1 : -1;
        const int stepY = cy < y ? 1 : -1;
        // dy is kept negative, so one error term serves every slope. From (0, 0) to (3, 1), dx is
        // 3, dy is -1 and error starts at 2; the points plotted are (0, 0), (1, 0) and (2, 1).
        int error = dx + dy;
        while (cx != x || cy != y) {
            plotter.plot(cx, cy);
            // Taken once before both tests, since the first changes error; when both pass, the
            // step is diagonal.
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                cx += stepX;
            }
            if (doubled <= dx) {
                error += dx;
                cy += stepY;
            }
        }
    }
    context->position = QPoint(x, y);
    return true;
}

// Lets QPainter draw a thin outline into a mask, then plots each marked pixel with the real pen,
// because the raster operation and pen width are applied by the plotter.
bool ellipseOutline(Handle dc, const QRect &box)
{
    if (!lookup<DeviceContext>(dc))
        return false;
    const PenPlotter plotter(dc);
    const QRect area = box.normalized();
    if (!plotter.visible() || area.isEmpty())
        return true;
    // The outline is laid out only where the pen can reach the surface, however large
    // the box.
    const int reach = plotter.reach();
    // Grown by the reach because a point just outside the surface can still paint into it: with
    // width 5, a point two pixels left of the edge touches the first column.
    const QRect window = area & drawableRegion(dc).boundingRect().adjusted(-reach, -reach, reach, reach);
    if (window.isEmpty())
        return true;
    QImage mask(window.size(), QImage::Format_Grayscale8);
    // A new QImage has uninitialised pixels, which would otherwise be plotted as outline.
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.translate(-window.topLeft());
        painter.setPen(QPen(Qt::white, 0));
        // QPainter's one-pixel outline covers one column and row more than the size given, so a
        // box 10 wide is drawn as 9 to fill exactly 10 columns.
        painter.drawEllipse(QRect(area.topLeft(), area.size() - QSize(1, 1)));
    }
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            if (line[x] != 0)
                plotter.plot(window.left() + x, window.top() + y);
        }
    }
    return true;
}

// Draws up to two rings, outer then inner. A ring whose flags are both absent is skipped without
// shrinking the area, so an inner ring alone lies on the rectangle's border. Raised wins if both
// flags of a ring are set.
bool drawEdge(Handle dc, const QRect &rect, int edge, int sides)
{
    if (!lookup<DeviceContext>(dc))
        return false;
    using namespace OleColors;
    struct Ring
    {
        int raised;
        int sunken;
        SystemColorIndex raisedColors[2];
        SystemColorIndex sunkenColors[2];
    };
    // Each colour pair holds the top-left colour first, then the bottom-right one, as drawRing
    // takes them.
    constexpr Ring rings[] = {
        {RaisedOuter, SunkenOuter, {Light3D, DarkShadow3D}, {ButtonShadow, ButtonHighlight}},
        {RaisedInner, SunkenInner, {ButtonHighlight, ButtonShadow}, {DarkShadow3D, Light3D}},
    };
    QRect area = rect;
    for (const Ring &ring : rings) {
        if (area.isEmpty())
            break;
        const SystemColorIndex *colors = edge & ring.raised ? ring.raisedColors
                                         : edge & ring.sunken ? ring.sunkenColors
                                                              : nullptr;
        if (!colors)
            continue;
        drawRing(dc, area, sides, systemColor(colors[0]), systemColor(colors[1]));
        // Moves in only at the sides drawn, so the inner ring runs right up to a side that was
        // left out.
        area.adjust(sides & SideLeft ? 1 : 0, sides & SideTop ? 1 : 0, sides & SideRight ? -1 : 0,
                    sides & SideBottom ? -1 : 0);
    }
    return true;
}

// Supports only the up and down scroll buttons; other types and kinds return false before anything
// is painted.
bool drawFrameControl(Handle dc, const QRect &rect, int type, int state)
{
    constexpr int KindMask = 0xFF;
    const int kind = state & KindMask;
    if (!lookup<DeviceContext>(dc) || type != DfcScroll || (kind != DfcsScrollUp && kind != DfcsScrollDown))
        return false;
    using namespace OleColors;
    const QRect area = rect.normalized();
    if (area.isEmpty())
        return true;
    fillSolid(dc, area, systemColor(ButtonFace));
    const bool pushed = state & DfcsPushed;
    if (pushed)
        drawRing(dc, area, SideLeft | SideTop | SideRight | SideBottom, systemColor(ButtonShadow),
                 systemColor(ButtonShadow));
    else
        drawEdge(dc, area, RaisedOuter | RaisedInner, SideLeft | SideTop | SideRight | SideBottom);
    // A triangle of rows 1, 3, 5 ... pixels wide, centred in the button; the tip points
    // the way the list scrolls.
    const int rows = std::max(1, std::min(area.width(), area.height()) / 4);
    const int shift = pushed ? 1 : 0;
    const int centreX = area.left() + area.width() / 2 + shift;
    const int firstRow = area.top() + (area.height() - rows) / 2 + shift;
    for (int row = 0; row < rows; ++row) {
        // A 16 by 16 button has 4 rows starting 6 below the top, 1, 3, 5 and 7 pixels wide for up
        // and the reverse for down. A pushed button shifts the triangle one pixel right and down.
        const int halfWidth = kind == DfcsScrollUp ? row : rows - 1 - row;
        fillSolid(dc, QRect(centreX - halfWidth, firstRow + row, 2 * halfWidth + 1, 1), 0x000000);
    }
    return true;
}

} // namespace Gdi
