/*
 * Paints OLE pictures onto the memory surface, normal or disabled, and turns the surface back into
 * an icon picture. Both paint methods first go through pvPreparePicture, which settles the target
 * size and creates the surface if there is none. PaintDisabledPicture calls PaintPicture on a
 * scratch surface and hands the result to pvDisabledBlt.
 */
#include "shortcutbar/format/cmemdc.h"

#include <cmath>

namespace {

// A length in pixels as callers take it from pvHM2Pix: the nearest whole number,
// halves to the even neighbour.
qint32 wholePixels(double pixels)
{
    return qint32(std::nearbyint(pixels));
}

} // namespace

double cMemDC::pvHM2Pix(double Value)
{
    constexpr double TwipsPerInch = 1440;
    constexpr float TwipsPerPixelX = float(TwipsPerInch / Gdi::PixelsPerInch);
    // HIMETRIC goes to inches, then twips, then pixels. At 96 pixels per inch the divisor is 15,
    // so one inch gives 1440 / 15 = 96.
    return Value * TwipsPerInch / OlePicture::HimetricPerInch / TwipsPerPixelX;
}

void cMemDC::pvPreparePicture(const OlePicture &oPic, qint32 &nWidth, qint32 &nHeight)
{
    const qint32 pictureWidth = wholePixels(pvHM2Pix(oPic.width()));
    const qint32 pictureHeight = wholePixels(pvHM2Pix(oPic.height()));
    // A surface made here takes the picture's own size, even when the caller asks for another
    // target size.
    if (!IsCreated())
        Init(pictureWidth, pictureHeight);
    // Zero means the picture's own measure, for width and height separately. The references carry
    // the result back to the caller.
    if (nWidth == 0)
        nWidth = pictureWidth;
    if (nHeight == 0)
        nHeight = pictureHeight;
}

void cMemDC::PaintPicture(const OlePicture &oPic, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight,
                          qint32 xSrc, qint32 ySrc, quint32 dwRop, OleColor clrMask)
{
    if (oPic.isNull())
        return;
    pvPreparePicture(oPic, nWidth, nHeight);
    // NoColor survives the translation, which the comparison in the bitmap case relies on.
    clrMask = TranslateColor(clrMask);
    switch (oPic.type()) {
    case OlePicture::Type::Icon:
        // The source offset, dwRop and clrMask have no effect on icons.
        Gdi::drawImage(m_MemoryDC, QRect(xDest, yDest, nWidth, nHeight), oPic.image());
        break;
    case OlePicture::Type::Bitmap: {
        const Handle hdcPaint = Gdi::createCompatibleDC(m_MemoryDC);
        const Handle hBmp = Gdi::createBitmapFromImage(oPic.image());
        const Handle hbmOrig = Gdi::selectObject(hdcPaint, hBmp);
        if (clrMask == NoColor)
            Gdi::bitBlt(m_MemoryDC, xDest, yDest, nWidth, nHeight, hdcPaint, xSrc, ySrc, dwRop);
        else
            pvTransBlt(m_MemoryDC, xDest, yDest, nWidth, nHeight, hdcPaint, xSrc, ySrc, clrMask);
        // The original bitmap goes back in first, because GDI does not delete a bitmap that is
        // still selected into a DC.
        Gdi::selectObject(hdcPaint, hbmOrig);
        Gdi::deleteDC(hdcPaint);
        Gdi::deleteObject(hBmp);
        break;
    }
    case OlePicture::Type::Metafile:
    case OlePicture::Type::EnhancedMetafile:
        Gdi::playPicture(m_MemoryDC, xDest, yDest, nWidth, nHeight, oPic.metafile(),
                         QSizeF(pvHM2Pix(oPic.width()), pvHM2Pix(oPic.height())));
        break;
    case OlePicture::Type::None:
        break;
    }
}

void cMemDC::PaintDisabledPicture(const OlePicture &oPic, qint32 xDest, qint32 yDest, qint32 nWidth,
                                  qint32 nHeight, qint32 xSrc, qint32 ySrc, OleColor clrMask,
                                  OleColor clrHighlight, OleColor clrShadow)
{
    if (oPic.isNull())
        return;
    pvPreparePicture(oPic, nWidth, nHeight);
    cMemDC oMemDC;
    oMemDC.Init(nWidth, nHeight);
    // The mask colour fills whatever the picture leaves uncovered, so pvDisabledBlt receives those
    // parts in clrMask too.
    oMemDC.Cls(clrMask);
    oMemDC.PaintPicture(oPic, 0, 0, nWidth, nHeight, xSrc, ySrc, Gdi::SRCCOPY, NoColor);
    // The source offset was used up when painting the scratch surface, so this copy starts at 0,
    // 0.
    pvDisabledBlt(m_MemoryDC, xDest, yDest, nWidth, nHeight, oMemDC.hdc(), 0, 0, clrMask, clrHighlight, clrShadow);
}

OlePicture cMemDC::ExtractIcon(OleColor clrMask) const
{
    if (!IsCreated())
        return {};
    QImage hIcon = Gdi::surfaceImage(m_MemoryDC)
                       .copy(0, 0, m_MemoryWidth, m_MemoryHeight)
                       .convertToFormat(QImage::Format_ARGB32);
    // rgb() gives an opaque value, so a pixel has to match in alpha as well as in colour. Matches
    // become 0, which is fully transparent in ARGB32.
    const QRgb transparent = OleColors::fromColorRef(TranslateColor(clrMask)).rgb();
    for (int y = 0; y < hIcon.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(hIcon.scanLine(y));
        for (int x = 0; x < hIcon.width(); ++x) {
            if (line[x] == transparent)
                line[x] = 0;
        }
    }
    return pvIconToPicture(hIcon);
}

OlePicture cMemDC::pvIconToPicture(const QImage &hIcon)
{
    return hIcon.isNull() ? OlePicture() : OlePicture::fromIcon(hIcon);
}
