#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/gdi.h"
#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"
#include "platform/ole/olepicture.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The library's drawing surface: a device context prepared for drawing, either a
// memory surface (a memory device context with an off-screen bitmap of its own) or a
// wrapping surface (a device context handed in, for instance one over a window's
// surface, which it dresses with its font, colours, pen and brush and undresses again
// but never deletes). The surface records every object it makes or replaces, so its
// end puts the device context back as it found it and deletes exactly what it made.
//
// A pen or brush handed to the surface becomes the surface's to delete; the handles it
// hands out (hdc, DotBrush) stay its own. Until Init, reads give 0 or nothing and
// writes do nothing.
class BRENLOW_EXPORT cMemDC
{
public:
    using Handle = Gdi::Handle;

    // An OLE colour that stands for no colour; never translated.
    static constexpr OleColor NoColor = 0xFFFFFFFFu;

    enum UcsBackStyles : qint32 { BS_TRANSPARENT = 1, BS_OPAQUE = 2, BS_NEWTRANSPARENT = 3 };

    enum UcsBorderStyles : qint32 {
        BDR_RAISEDOUTER = 1,
        BDR_SUNKENOUTER = 2,
        BDR_RAISEDINNER = 4,
        BDR_SUNKENINNER = 8,
        BDR_OUTER = 3,
        BDR_INNER = 12,
        EDGE_RAISED = 5,
        EDGE_SUNKEN = 10,
        EDGE_ETCHED = 6,
        EDGE_BUMP = 9,
    };

    enum UcsBorderFlags : qint32 {
        BF_LEFT = 1,
        BF_TOP = 2,
        BF_RIGHT = 4,
        BF_BOTTOM = 8,
        BF_TOPLEFT = 3,
        BF_TOPRIGHT = 6,
        BF_BOTTOMLEFT = 9,
        BF_BOTTOMRIGHT = 12,
        BF_RECT = 15,
        BF_DIAGONAL = 16,
    };

    cMemDC() = default;
    // Destroys the surface; an error on its way to a caller passes unchanged.
    ~cMemDC();
    cMemDC(const cMemDC &) = delete;
    cMemDC &operator=(const cMemDC &) = delete;

    // The device context, and the size given to Init (kept by Destroy).
    Handle hdc() const { return m_MemoryDC; }
    qint32 Width() const { return m_MemoryWidth; }
    qint32 Height() const { return m_MemoryHeight; }
    // The cell height of the selected font, internal leading included.
    qint32 FontHeight() const;

    // A new font object describing the selected font (its size from the cell height),
    // never the one written. The write selects a font made from the object's values;
    // the object itself is not kept.
    OleFontPtr Font() const;
    void setFont(const OleFontPtr &NewFont);

    // Text and background colours; writes take OLE colours (system colours resolved).
    ColorRef ForeColor() const;
    void setForeColor(OleColor NewValue);
    ColorRef BackColor() const;
    void setBackColor(OleColor NewValue);
    qint32 BackStyle() const;
    void setBackStyle(qint32 NewValue);
    // The binary raster operation of lines and outlines, 1 (black) to 16 (white).
    qint32 DrawMode() const;
    void setDrawMode(qint32 dwValue);

    // A brush of single pixels alternating between the text and background colours,
    // made once and kept by the surface.
    Handle DotBrush();

    // The pen and brush handed over; 0 puts back the one the device context had.
    Handle Brush() const { return m_MemoryBrush; }
    void setBrush(Handle lValue);
    Handle Pen() const { return m_MemoryPen; }
    void setPen(Handle lValue);

    // A new picture holding a copy of the surface's pixels.
    OlePicture Image() const;

    bool IsMemoryDC() const { return m_MemoryBitmap != 0; }
    bool IsCreated() const { return m_MemoryDC != 0; }

    // Makes the surface: wraps hMemoryDC when given, else a memory surface of the size,
    // compatible with hParentDC (the screen when 0). It takes the reference's colours,
    // background mode and font. Returns the device context.
    Handle Init(qint32 PixelWidth = 0, qint32 PixelHeight = 0, Handle hParentDC = 0, Handle hMemoryDC = 0);
    void Destroy();

    // Fills. A right edge below the left one means the surface's width, a bottom edge
    // above the top one its height. A colour wins over a brush, which stays the caller's.
    void Cls(OleColor clrFill = NoColor, Handle hbrFill = 0);
    void FillRect(qint32 LeftX = 0, qint32 TopY = 0, qint32 RightX = -1, qint32 BottomY = -1,
                  OleColor clrFill = NoColor, Handle hbrFill = 0);

    // Two colours blended across the rectangle, left to right or top to bottom.
    void FillGradient(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrFirst,
                      OleColor clrSecond, bool bVertical = false);
    // A three-dimensional edge in the classic colours.
    void DrawEdge(qint32 LeftX = 0, qint32 TopY = 0, qint32 RightX = -1, qint32 BottomY = -1,
                  UcsBorderStyles Edge = BDR_SUNKENOUTER, UcsBorderFlags Flags = BF_RECT);
    // A one-pixel border of the rectangle, with a colour or a brush.
    void FrameRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, OleColor clrFill = NoColor,
                   Handle hbrFill = 0);
    // A line to (X2, Y2), whose pixel is left out, from (X1, Y1) or, when X1 is
    // negative, from where the last line ended. The colour's pen, or hpnLine, becomes
    // the surface's pen.
    void DrawLine(qint32 X1, qint32 Y1, qint32 X2, qint32 Y2, OleColor clrLine = NoColor, Handle hpnLine = 0);

    // The RGB value of an OLE colour; NoColor stays itself, a colour that cannot be
    // translated gives black.
    ColorRef TranslateColor(OleColor clrColor) const;
    // The extent of the text in the selected font.
    qint32 TextWidth(const QString &sText) const;
    qint32 TextHeight(const QString &sText) const;
    // Puts the edges in order: top above bottom, left before right.
    static void NormalizeRect(qint32 &LeftX, qint32 &TopY, qint32 &RightX, qint32 &BottomY);
    // Clips drawing to the rectangle (put in order); a negative LeftX removes the clipping.
    void SetClipRect(qint32 LeftX, qint32 TopY = 0, qint32 RightX = 0, qint32 BottomY = 0);
    // Draws a 24-bit pixel array at (xDest, yDest): rows from the bottom up, each of
    // blue, green, red triples padded to 4 bytes. An array too short for the size, or a
    // negative size, fails with error 9 and draws nothing.
    void SetDIBits(qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, const QByteArray &aBits,
                   quint32 dwRop = Gdi::SRCCOPY);
    // The outline of the ellipse inside the rectangle, with the colour's pen or hpnEllipse.
    void DrawEllipse(qint32 LeftX = 0, qint32 TopY = 0, qint32 RightX = -1, qint32 BottomY = -1,
                     OleColor clrEllipse = NoColor, Handle hpnEllipse = 0);
    void SetPixel(qint32 LeftX, qint32 TopY, OleColor clrColor = 0xFFFFFF);
    // The pixel's colour; Gdi::InvalidColor outside the surface or its clipping.
    ColorRef GetPixel(qint32 LeftX, qint32 TopY) const;

private:
    // Selects a pen or brush that the surface then owns (see setBrush); keep is an
    // object that is never deleted on the way out.
    void pvSelectOwned(Handle lValue, Handle &memory, Handle &original, Handle keep);
    // The rectangle of the edges, a right or bottom edge before its opposite one
    // reaching the surface's side.
    QRect pvSurfaceRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY) const;
    // Hands the surface a new pen of the colour, or hpn when the colour is NoColor.
    void pvUsePen(OleColor clr, Handle hpn);
    // Runs paint with a solid brush of the colour (deleted afterwards), or with hbr.
    void pvWithBrush(OleColor clr, Handle hbr, const std::function<void(Handle brush)> &paint) const;
    // A picture that takes over the bitmap.
    static OlePicture pvBitmapToPicture(Handle hBmp);
    // The 16-bit gradient channels of a colour, as signed values.
    static qint32 pvRed(ColorRef clr);
    static qint32 pvGreen(ColorRef clr);
    static qint32 pvBlue(ColorRef clr);

    Handle m_MemoryDC = 0;
    qint32 m_MemoryWidth = 0;
    qint32 m_MemoryHeight = 0;
    Handle m_MemoryBitmap = 0;
    Handle m_OrginalBitmap = 0;
    Handle m_MemoryFont = 0;
    Handle m_OrginalFont = 0;
    Handle m_ParentDC = 0;
    Handle m_MemoryBrush = 0;
    Handle m_OriginalBrush = 0;
    Handle m_MemoryPen = 0;
    Handle m_OriginalPen = 0;
    Handle m_hDotBrush = 0;
};
