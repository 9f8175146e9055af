/*
 * Measures text on the memory surface behind m_MemoryDC and changes what lies on it directly: the
 * clip region, a block of DIB bits, single pixels. Colours coming in as OleColor pass through
 * TranslateColor, which keeps NoColor as it is so that callers can still test for it afterwards.
 */
#include "shortcutbar/format/cmemdc.h"

#include "shortcutbar/format/brenlowerror.h"

#include <utility>

ColorRef cMemDC::TranslateColor(OleColor clrColor) const
{
    return clrColor == NoColor ? NoColor : OleColors::toColorRef(clrColor);
}

qint32 cMemDC::TextWidth(const QString &sText) const
{
    return IsCreated() ? Gdi::textExtent(m_MemoryDC, sText).width() : 0;
}

qint32 cMemDC::TextHeight(const QString &sText) const
{
    return IsCreated() ? Gdi::textExtent(m_MemoryDC, sText).height() : 0;
}

void cMemDC::NormalizeRect(qint32 &LeftX, qint32 &TopY, qint32 &RightX, qint32 &BottomY)
{
    if (BottomY < TopY)
        std::swap(BottomY, TopY);
    if (RightX < LeftX)
        std::swap(RightX, LeftX);
}

void cMemDC::SetClipRect(qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY)
{
    if (!IsCreated())
        return;
    // A negative LeftX is the signal to remove the clip region. It is tested before the edges are
    // put in order, so 5 to -3 still clips, from -3 to 5.
    if (LeftX < 0) {
        Gdi::selectClipRgn(m_MemoryDC, 0);
        return;
    }
    NormalizeRect(LeftX, TopY, RightX, BottomY);
    const Handle hrgn = Gdi::createRectRgn(LeftX, TopY, RightX, BottomY);
    // GDI clips with a copy of the region, so the handle can be deleted right after selecting it.
    Gdi::selectClipRgn(m_MemoryDC, hrgn);
    Gdi::deleteObject(hrgn);
}

void cMemDC::SetDIBits(qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, const QByteArray &aBits,
                       quint32 dwRop)
{
    if (!IsCreated())
        return;
    // A negative size is refused like an array that is too short. The message gives the highest
    // index, so 10 bytes show as 9.
    const qsizetype needed = Gdi::dibSize(nWidth, nHeight);
    if (needed < 0 || aBits.isEmpty() || aBits.size() < needed) {
        BrenlowError::raise("cMemDC", "SetDIBits", BrenlowError::SubscriptOutOfRange,
                            QStringLiteral("Subscript out of range"),
                            {QStringLiteral("nWidth = %1").arg(nWidth), QStringLiteral("nHeight = %1").arg(nHeight),
                             QStringLiteral("UBound(aBits) = %1").arg(aBits.size() - 1)});
    }
    Gdi::setDIBits24(m_MemoryDC, xDest, yDest, nWidth, nHeight, aBits, dwRop);
}

void cMemDC::SetPixel(qint32 LeftX, qint32 TopY, OleColor clrColor)
{
    Gdi::setPixel(m_MemoryDC, LeftX, TopY, TranslateColor(clrColor));
}

ColorRef cMemDC::GetPixel(qint32 LeftX, qint32 TopY) const
{
    return Gdi::getPixel(m_MemoryDC, LeftX, TopY);
}
