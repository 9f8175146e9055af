/*
 * Copies the surface's pixels to another device context, plainly, with a transparent colour, or in
 * the disabled look. The public methods do nothing before Init and replace zero arguments with the
 * parent device context and the surface's size. The two workers take the source as an argument and
 * use the values as they come.
 */
#include "shortcutbar/format/cmemdc.h"

void cMemDC::BitBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, qint32 xSrc,
                    qint32 ySrc, quint32 dwRop)
{
    if (!IsCreated())
        return;
    // Init without a parent leaves m_ParentDC at 0, so such a surface needs an explicit hdcDest. A
    // size of 0 counts as not given: on a surface 200 pixels wide, nWidth 0 copies 200 columns.
    Gdi::bitBlt(hdcDest != 0 ? hdcDest : m_ParentDC, xDest, yDest, nWidth != 0 ? nWidth : m_MemoryWidth,
                nHeight != 0 ? nHeight : m_MemoryHeight, m_MemoryDC, xSrc, ySrc, dwRop);
}

void cMemDC::TransBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, qint32 xSrc,
                      qint32 ySrc, OleColor clrMask)
{
    if (!IsCreated())
        return;
    pvTransBlt(hdcDest != 0 ? hdcDest : m_ParentDC, xDest, yDest, nWidth != 0 ? nWidth : m_MemoryWidth,
               nHeight != 0 ? nHeight : m_MemoryHeight, m_MemoryDC, xSrc, ySrc, TranslateColor(clrMask));
}

void cMemDC::DisabledBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, qint32 xSrc,
                         qint32 ySrc, OleColor clrMask, OleColor clrHighlight, OleColor clrShadow)
{
    if (!IsCreated())
        return;
    pvDisabledBlt(hdcDest != 0 ? hdcDest : m_ParentDC, xDest, yDest, nWidth != 0 ? nWidth : m_MemoryWidth,
                  nHeight != 0 ? nHeight : m_MemoryHeight, m_MemoryDC, xSrc, ySrc, clrMask, clrHighlight, clrShadow);
}

// A width or height of 0 is not replaced here; the caller has to settle the size first.
void cMemDC::pvTransBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight, Handle hdcSrc,
                        qint32 xSrc, qint32 ySrc, OleColor clrMask) const
{
    Gdi::transparentBlt(hdcDest, xDest, yDest, nWidth, nHeight, hdcSrc, xSrc, ySrc, OleColors::toColorRef(clrMask));
}

void cMemDC::pvDisabledBlt(Handle hdcDest, qint32 xDest, qint32 yDest, qint32 nWidth, qint32 nHeight,
                           Handle hdcSrc, qint32 xSrc, qint32 ySrc, OleColor clrMask, OleColor clrHighlight,
                           OleColor clrShadow) const
{
    constexpr ColorRef White = 0xFFFFFF;
    // Translating before the comparison lets a system colour that resolves to white count as white
    // too.
    const ColorRef lMaskColor = OleColors::toColorRef(clrMask);
    // A white mask is the background already; any other is turned white first.
    const std::optional<ColorRef> masked = lMaskColor == White ? std::nullopt : std::optional(lMaskColor);
    Gdi::disabledBlt(hdcDest, xDest, yDest, nWidth, nHeight, hdcSrc, xSrc, ySrc, masked,
                     OleColors::toColorRef(clrHighlight), OleColors::toColorRef(clrShadow));
}
