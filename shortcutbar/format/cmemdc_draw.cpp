/*
 * Draws fills, gradients, edges, frames, lines and ellipses on the surface's device context.
 * Brushes and pens are treated differently: a brush made from a colour lasts for one call, while a
 * pen is selected and stays as the surface's own until it is replaced. Most shapes pass through
 * pvSurfaceRect, which fills in omitted right and bottom edges.
 */
#include "shortcutbar/format/cmemdc.h"

void cMemDC::Cls(OleColor clrFill, Handle hbrFill)
{
    FillRect(0, 0, m_MemoryWidth, m_MemoryHeight, clrFill, hbrFill);
}

void cMemDC::FillRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrFill, Handle hbrFill)
{
    if (!IsCreated())
        return;
    pvWithBrush(clrFill, hbrFill, [&](Handle brush) {
        Gdi::fillRect(m_MemoryDC, pvSurfaceRect(LeftX, TopY, RightX, BottomY), brush);
    });
}

void cMemDC::FillGradient(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrFirst,
                          OleColor clrSecond, bool bVertical)
{
    // The channels arrive signed and the casts restore their 16 bits: -256 becomes 0xFF00 again.
    auto vertex = [](qint32 x, qint32 y, ColorRef clr) {
        return Gdi::TriVertex{x, y, quint16(pvRed(clr)), quint16(pvGreen(clr)), quint16(pvBlue(clr)), 0};
    };
    Gdi::gradientFill(m_MemoryDC, vertex(LeftX, TopY, TranslateColor(clrFirst)),
                      vertex(RightX, BottomY, TranslateColor(clrSecond)),
                      bVertical ? Gdi::GradientVertical : Gdi::GradientHorizontal);
}

void cMemDC::DrawEdge(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, UcsBorderStyles Edge,
                      UcsBorderFlags Flags)
{
    Gdi::drawEdge(m_MemoryDC, pvSurfaceRect(LeftX, TopY, RightX, BottomY), Edge, Flags);
}

void cMemDC::FrameRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrFill, Handle hbrFill)
{
    if (!IsCreated())
        return;
    pvWithBrush(clrFill, hbrFill, [&](Handle brush) {
        // The edges are taken literally here: a right edge below the left one does not stand for
        // the surface's width.
        Gdi::frameRect(m_MemoryDC, Gdi::rectFromEdges(LeftX, TopY, RightX, BottomY), brush);
    });
}

void cMemDC::DrawLine(qint32 X1, qint32 Y1, qint32 X2, qint32 Y2, OleColor clrLine, Handle hpnLine)
{
    if (!IsCreated())
        return;
    // With neither a colour nor a pen this hands over 0, so the line is drawn with the device
    // context's original pen.
    pvUsePen(clrLine, hpnLine);
    if (X1 >= 0)
        Gdi::moveTo(m_MemoryDC, X1, Y1);
    Gdi::lineTo(m_MemoryDC, X2, Y2);
}

void cMemDC::DrawEllipse(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrEllipse,
                         Handle hpnEllipse)
{
    if (!IsCreated())
        return;
    pvUsePen(clrEllipse, hpnEllipse);
    Gdi::ellipseOutline(m_MemoryDC, pvSurfaceRect(LeftX, TopY, RightX, BottomY));
}

// On a surface 200 pixels wide, LeftX 10 with RightX -1 reaches to 200, while RightX 10 stays 10
// and gives an empty width.
QRect cMemDC::pvSurfaceRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY) const
{
    return Gdi::rectFromEdges(LeftX, TopY, RightX < LeftX ? m_MemoryWidth : RightX,
                              BottomY < TopY ? m_MemoryHeight : BottomY);
}

void cMemDC::pvUsePen(OleColor clr, Handle hpn)
{
    // When a colour is given, hpn is not taken over and remains the caller's. Otherwise the
    // surface owns it from here and deletes it when the next pen arrives.
    if (clr != NoColor)
        hpn = Gdi::createPen(Gdi::PenSolid, 1, TranslateColor(clr));
    setPen(hpn);
}

void cMemDC::pvWithBrush(OleColor clr, Handle hbr, const std::function<void(Handle brush)> &paint) const
{
    if (clr == NoColor) {
        paint(hbr);
        return;
    }
    const Handle solid = Gdi::createSolidBrush(TranslateColor(clr));
    // The brush is passed to the painting call and not handed to setBrush, so it can be deleted
    // right afterwards and the surface's own brush is unchanged.
    paint(solid);
    Gdi::deleteObject(solid);
}

namespace {

// A colour byte as the high byte of a 16-bit channel, in a signed 16-bit value.
qint32 channelOf(ColorRef clr, int shift)
{
    // Byte 0x7F gives 32512 and stays; byte 0xFF gives 65280, which is beyond the signed range and
    // becomes -256.
    const qint32 value = qint32(clr >> shift & 0xFF) * 0x100;
    return value >= 0x8000 ? value - 0x10000 : value;
}

} // namespace

qint32 cMemDC::pvRed(ColorRef clr)
{
    return channelOf(clr, 0);
}

qint32 cMemDC::pvGreen(ColorRef clr)
{
    return channelOf(clr, 8);
}

qint32 cMemDC::pvBlue(ColorRef clr)
{
    return channelOf(clr, 16);
}
