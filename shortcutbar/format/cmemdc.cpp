/*
 * Prepares a device context for drawing, exchanges the font, pen and brush selected in it, and
 * takes the arrangement apart again. Init creates or wraps the context and copies the reference's
 * colours, background mode and font. The setters remember the object that was selected before
 * their own, and Destroy selects those back before it deletes anything, because GDI does not
 * delete an object properly while it is selected. Image copies the pixels through a second,
 * temporary device context.
 */
#include "shortcutbar/format/cmemdc.h"

#include <array>
#include <limits>

namespace {

// The font object describing a device context's selected font, its size in points
// taken from the cell height.
OleFontPtr fontFromMetrics(Gdi::Handle dc)
{
    Gdi::TextMetric metric;
    if (!Gdi::textMetrics(dc, &metric))
        return {};
    auto font = OleFont::create();
    font->setBold(metric.weight > 400);
    font->setCharset(metric.charSet);
    font->setItalic(metric.italic);
    font->setName(Gdi::textFace(dc));
    font->setStrikethrough(metric.struckOut);
    font->setUnderline(metric.underlined);
    font->setWeight(short(metric.weight));
    // The size is that of the whole cell: 16 pixels at 96 per inch give 16 * 72 / 96 = 12 points.
    font->setSize(double(metric.height * 72) / metric.digitizedAspectY);
    return font;
}

// The font request for a font object: its character height in pixels, cut toward zero;
// nothing set for a missing object. A height that no font request holds stays 0.
Gdi::LogFont logFontOf(const OleFont *font)
{
    Gdi::LogFont log;
    if (!font)
        return log;
    constexpr qint64 TenThousandthsPerPoint = 10000;
    constexpr qint64 PointsPerInch = 72;
    static_assert(PointsPerInch * TenThousandthsPerPoint % Gdi::PixelsPerInch == 0);
    constexpr qint64 TenThousandthsPerPixel = PointsPerInch * TenThousandthsPerPoint / Gdi::PixelsPerInch;
    // At 96 pixels per inch a pixel is 7500 ten-thousandths of a point, so 8 points (80000) give
    // 10 pixels, not 10.67.
    const qint64 pixels = font->sizeTenThousandths() / TenThousandthsPerPixel;
    // The range is checked in 64 bits before narrowing, and the lowest int is excluded because its
    // negation would overflow. A negative height asks GDI for a character height instead of a cell
    // height.
    if (pixels >= -std::numeric_limits<int>::max() && pixels <= std::numeric_limits<int>::max())
        log.height = -int(pixels);
    log.weight = font->weight();
    log.italic = font->italic();
    log.underline = font->underline();
    log.strikeOut = font->strikethrough();
    log.charSet = quint8(font->charset());
    log.faceName = font->name();
    return log;
}

} // namespace

cMemDC::~cMemDC()
{
    Destroy();
}

cMemDC::Handle cMemDC::Init(qint32 PixelWidth, qint32 PixelHeight, Handle hParentDC, Handle hMemoryDC)
{
    // This has to come before the fields are overwritten, or the handles of the previous surface's
    // objects would be lost.
    if (IsCreated())
        Destroy();
    m_MemoryWidth = PixelWidth;
    m_MemoryHeight = PixelHeight;
    m_ParentDC = hParentDC != 0 ? hParentDC : Gdi::getDC();
    if (hMemoryDC != 0) {
        m_MemoryDC = hMemoryDC;
    } else {
        m_MemoryDC = Gdi::createCompatibleDC(m_ParentDC);
        // The bitmap is made compatible with the parent, since a fresh memory device context holds
        // only a monochrome bitmap and would yield a monochrome surface.
        m_MemoryBitmap = Gdi::createCompatibleBitmap(m_ParentDC, m_MemoryWidth, m_MemoryHeight);
        if (m_MemoryBitmap != 0) {
            m_OrginalBitmap = Gdi::selectObject(m_MemoryDC, m_MemoryBitmap);
        } else {
            // Without its bitmap the surface could never delete its device context.
            Gdi::deleteDC(m_MemoryDC);
            m_MemoryDC = 0;
        }
    }
    if (m_MemoryDC != 0) {
        Gdi::setBkColor(m_MemoryDC, Gdi::bkColor(m_ParentDC));
        Gdi::setTextColor(m_MemoryDC, Gdi::textColor(m_ParentDC));
        Gdi::setBkMode(m_MemoryDC, Gdi::bkMode(m_ParentDC));
        setFont(fontFromMetrics(m_ParentDC));
    }
    // A borrowed screen device context goes back only after its colours and font have been read.
    // m_ParentDC is then 0, so later transfers have no default destination.
    if (hParentDC == 0) {
        Gdi::releaseDC(m_ParentDC);
        m_ParentDC = 0;
    }
    return m_MemoryDC;
}

void cMemDC::Destroy()
{
    if (!IsCreated())
        return;
    for (Handle *original : {&m_OriginalPen, &m_OriginalBrush, &m_OrginalBitmap, &m_OrginalFont}) {
        if (*original != 0)
            Gdi::selectObject(m_MemoryDC, *original);
        *original = 0;
    }
    // The brush in use may be the dot brush itself. Dropping one of the two references keeps the
    // loop below from deleting it twice.
    if (m_MemoryBrush == m_hDotBrush)
        m_MemoryBrush = 0;
    for (Handle *own : {&m_MemoryPen, &m_MemoryBrush, &m_hDotBrush, &m_MemoryFont}) {
        if (*own != 0)
            Gdi::deleteObject(*own);
        *own = 0;
    }
    // Only a memory surface has a bitmap. A wrapped device context is left alone and its handle
    // kept, so IsCreated still answers true for it afterwards.
    if (m_MemoryBitmap != 0) {
        Gdi::deleteObject(m_MemoryBitmap);
        m_MemoryBitmap = 0;
        Gdi::deleteDC(m_MemoryDC);
        m_MemoryDC = 0;
    }
}

qint32 cMemDC::FontHeight() const
{
    Gdi::TextMetric metric;
    return IsCreated() && Gdi::textMetrics(m_MemoryDC, &metric) ? metric.height : 0;
}

OleFontPtr cMemDC::Font() const
{
    return IsCreated() ? fontFromMetrics(m_MemoryDC) : OleFontPtr();
}

void cMemDC::setFont(const OleFontPtr &NewFont)
{
    if (!IsCreated())
        return;
    // Selecting the original back first frees the old font for deletion, and lets the selection
    // below record the same original again instead of a deleted font. A null NewFont is not
    // ignored: it selects a font made from an empty request.
    if (m_MemoryFont != 0) {
        Gdi::selectObject(m_MemoryDC, m_OrginalFont);
        Gdi::deleteObject(m_MemoryFont);
    }
    m_MemoryFont = Gdi::createFontIndirect(logFontOf(NewFont.get()));
    m_OrginalFont = Gdi::selectObject(m_MemoryDC, m_MemoryFont);
}

ColorRef cMemDC::ForeColor() const
{
    return IsCreated() ? Gdi::textColor(m_MemoryDC) : 0;
}

void cMemDC::setForeColor(OleColor NewValue)
{
    if (IsCreated())
        Gdi::setTextColor(m_MemoryDC, TranslateColor(NewValue));
}

ColorRef cMemDC::BackColor() const
{
    return IsCreated() ? Gdi::bkColor(m_MemoryDC) : 0;
}

void cMemDC::setBackColor(OleColor NewValue)
{
    if (IsCreated())
        Gdi::setBkColor(m_MemoryDC, TranslateColor(NewValue));
}

qint32 cMemDC::BackStyle() const
{
    return IsCreated() ? Gdi::bkMode(m_MemoryDC) : 0;
}

void cMemDC::setBackStyle(qint32 NewValue)
{
    if (IsCreated())
        Gdi::setBkMode(m_MemoryDC, NewValue);
}

qint32 cMemDC::DrawMode() const
{
    return IsCreated() ? Gdi::rop2(m_MemoryDC) : 0;
}

void cMemDC::setDrawMode(qint32 dwValue)
{
    if (IsCreated())
        Gdi::setROP2(m_MemoryDC, dwValue);
}

cMemDC::Handle cMemDC::DotBrush()
{
    if (!IsCreated())
        return 0;
    if (m_hDotBrush != 0)
        return m_hDotBrush;
    // Rows alternate 0xAA and 0x55, each padded to 16 bits: a checkerboard of pixels.
    static constexpr std::array<char, 16> Pattern = {'\xAA', '\xAA', '\x55', '\x55', '\xAA', '\xAA', '\x55', '\x55',
                                                     '\xAA', '\xAA', '\x55', '\x55', '\xAA', '\xAA', '\x55', '\x55'};
    if (const Handle dotBitmap = Gdi::createBitmap(8, 8, 1, 1, QByteArrayView(Pattern.data(), Pattern.size()))) {
        m_hDotBrush = Gdi::createPatternBrush(dotBitmap);
        // A pattern brush keeps its own copy of the bits, so the bitmap can go at once.
        Gdi::deleteObject(dotBitmap);
    }
    // Reached with 0 when either the bitmap or the brush could not be made.
    if (m_hDotBrush == 0)
        m_hDotBrush = Gdi::stockObject(Gdi::DarkGrayBrush);
    return m_hDotBrush;
}

void cMemDC::setBrush(Handle lValue)
{
    pvSelectOwned(lValue, m_MemoryBrush, m_OriginalBrush, m_hDotBrush);
}

void cMemDC::setPen(Handle lValue)
{
    pvSelectOwned(lValue, m_MemoryPen, m_OriginalPen, 0);
}

// Starting with pen P selected, handing over A records P as the original. Handing over B then
// deletes A and leaves the original at P. Handing over 0 selects P again, deletes B and clears the
// original, so the next pen records it afresh.
void cMemDC::pvSelectOwned(Handle lValue, Handle &memory, Handle &original, Handle keep)
{
    if (!IsCreated())
        return;
    Handle previous = 0;
    if (lValue != 0) {
        previous = Gdi::selectObject(m_MemoryDC, lValue);
        if (original == 0)
            original = previous;
    } else if (original != 0) {
        previous = Gdi::selectObject(m_MemoryDC, original);
        original = 0;
    }
    // An object is deleted only if it is the one handed over earlier; one selected into the device
    // context by other means is spared. The dot brush is spared through keep, because DotBrush
    // hands out the same handle again.
    if (previous != 0 && previous == memory && previous != keep)
        Gdi::deleteObject(previous);
    memory = lValue;
}

OlePicture cMemDC::Image() const
{
    if (!IsCreated())
        return {};
    const Handle hdcPaint = Gdi::createCompatibleDC(m_MemoryDC);
    const Handle hbmPaint = Gdi::createCompatibleBitmap(m_MemoryDC, m_MemoryWidth, m_MemoryHeight);
    const Handle hbmPaintOrig = Gdi::selectObject(hdcPaint, hbmPaint);
    Gdi::bitBlt(hdcPaint, 0, 0, m_MemoryWidth, m_MemoryHeight, m_MemoryDC, 0, 0, Gdi::SRCCOPY);
    // The bitmap must be out of the device context before its pixels are read and it is deleted.
    Gdi::selectObject(hdcPaint, hbmPaintOrig);
    Gdi::deleteDC(hdcPaint);
    return pvBitmapToPicture(hbmPaint);
}

OlePicture cMemDC::pvBitmapToPicture(Handle hBmp)
{
    const QImage pixels = Gdi::bitmapImage(hBmp);
    // The bitmap is deleted even when no image could be read from it, so callers must not use hBmp
    // again.
    Gdi::deleteObject(hBmp);
    return pixels.isNull() ? OlePicture() : OlePicture::fromBitmap(pixels);
}
