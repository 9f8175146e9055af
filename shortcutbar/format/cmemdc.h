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

    enum UcsDrawTextStyles : qint32 {
        DT_LEFT = 0,
        DT_TOP = 0,
        DT_CENTER = 1,
        DT_RIGHT = 2,
        DT_VCENTER = 4,
        DT_BOTTOM = 8,
        DT_WORDBREAK = 16,
        DT_SINGLELINE = 32,
        DT_EXPANDTABS = 64,
        DT_TABSTOP = 128,
        DT_NOCLIP = 256,
        DT_EXTERNALLEADING = 512,
        DT_CALCRECT = 1024,
        DT_NOPREFIX = 2048,
        DT_INTERNAL = 4096,
        DT_EDITCONTROL = 8192,
        DT_PATH_ELLIPSIS = 16384,
        DT_END_ELLIPSIS = 32768,
        DT_MODIFYSTRING = 65536,
        DT_RTLREADING = 131072,
        DT_WORD_ELLIPSIS = 262144,
    };

    enum UcsExtTextOutStyles : qint32 { ETO_GRAYED = 1, ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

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

    // Block transfers of the surface (from xSrc, ySrc) to hdcDest, the parent device
    // context when 0; a width or height of 0 means the surface's. BitBlt combines with
    // the raster operation; TransBlt leaves the destination as it was under the mask
    // colour; DisabledBlt draws the block in the disabled look (its dark pixels in the
    // shadow colour over a highlight copy one pixel right and down; the mask colour
    // counts as background).
    void BitBlt(Handle hdcDest = 0, qint32 xDest = 0, qint32 yDest = 0, qint32 nWidth = 0, qint32 nHeight = 0,
                qint32 xSrc = 0, qint32 ySrc = 0, quint32 dwRop = Gdi::SRCCOPY);
    void TransBlt(Handle hdcDest = 0, qint32 xDest = 0, qint32 yDest = 0, qint32 nWidth = 0, qint32 nHeight = 0,
                  qint32 xSrc = 0, qint32 ySrc = 0, OleColor clrMask = 0xFF00FF);
    void DisabledBlt(Handle hdcDest = 0, qint32 xDest = 0, qint32 yDest = 0, qint32 nWidth = 0, qint32 nHeight = 0,
                     qint32 xSrc = 0, qint32 ySrc = 0, OleColor clrMask = 0xFFFFFF, OleColor clrHighlight = 0x80000014,
                     OleColor clrShadow = 0x80000010);

    // Formatted text in the rectangle, in the selected font and colours. The text and
    // the rectangle stay the caller's: DT_CALCRECT only measures, and draws nothing.
    void DrawText(const QString &Text, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                  qint32 dtFlags = DT_LEFT);
    // Text with its top left corner at (xOffset, yOffset); ETO_OPAQUE fills the rectangle
    // with the background colour first, ETO_CLIPPED clips the text to it.
    void ExtTextOut(const QString &Text, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                    qint32 xOffset = 0, qint32 yOffset = 0, qint32 etoFlags = 0);

    // Draws a bitmap unstretched (copied with dwRop, or leaving out the mask colour), an
    // icon stretched to nWidth by nHeight (its own transparency kept), or a recorded
    // drawing (metafile) played scaled onto nWidth by nHeight. A width or height of 0
    // means the picture's. A surface not created yet is made at the picture's size
    // first. An empty picture draws nothing.
    void PaintPicture(const OlePicture &oPic, qint32 xDest = 0, qint32 yDest = 0, qint32 nWidth = 0,
                      qint32 nHeight = 0, qint32 xSrc = 0, qint32 ySrc = 0, quint32 dwRop = Gdi::SRCCOPY,
                      OleColor clrMask = NoColor);
    // The picture in the disabled look, its mask colour (and an icon's transparent
    // part) counting as background.
    void PaintDisabledPicture(const OlePicture &oPic, qint32 xDest = 0, qint32 yDest = 0, qint32 nWidth = 0,
                              qint32 nHeight = 0, qint32 xSrc = 0, qint32 ySrc = 0, OleColor clrMask = 0xFFFFFF,
                              OleColor clrHighlight = 0x80000014, OleColor clrShadow = 0x80000010);
    // The whole surface as an icon, transparent wherever it has the mask colour.
    OlePicture ExtractIcon(OleColor clrMask) const;

    // The RGB value of an OLE colour; NoColor stays itself, a colour that cannot be
    // translated gives black.
    ColorRef TranslateColor(OleColor clrColor) const;
    // The extent of the text in the selected font.
    qint32 TextWidth(const QString &sText) const;
    qint32 TextHeight(const QString &sText) const;

    // HIMETRIC units to screen pixels (15 twips a pixel), not rounded.
    static double pvHM2Pix(double Value);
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
    // The workers of TransBlt and DisabledBlt, from any source device context.
    void pvTransBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, Handle hdcSrc,
                    qint32 xSrc, qint32 ySrc, OleColor clrMask) const;
    void pvDisabledBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, Handle hdcSrc,
                       qint32 xSrc, qint32 ySrc, OleColor clrMask, OleColor clrHighlight, OleColor clrShadow) const;
    // A picture that takes over the bitmap.
    static OlePicture pvBitmapToPicture(Handle hBmp);
    // An icon picture of the image; no picture for a null image.
    static OlePicture pvIconToPicture(const QImage &hIcon);
    // Makes the surface at the picture's size when it is not created, and gives a width
    // or height of 0 the picture's.
    void pvPreparePicture(const OlePicture &oPic, qint32 &nWidth, qint32 &nHeight);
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
