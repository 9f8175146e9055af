/*
 * Paints on the 32-bit pixels of a device context. Most calls run through forEachPixel, which cuts
 * a rectangle to the drawable region and passes each remaining pixel by reference to a callback.
 * Block copies add a source image through sourceFor and forEachSourcePixel; bitBlt and setDIBits24
 * share transfer, which merges brush, source and destination with applyRop3. drawImage and
 * playPicture use QPainter instead, clipped to the same region.
 */
#include "platform/ole/gdiobjects_p.h"

#include <QPainter>
#include <QtNumeric>

namespace Gdi {
namespace Detail {

// Swaps red and blue and makes the pixel opaque: the ColorRef 0x000000FF, pure red, becomes
// 0xFFFF0000. The colour's high byte is ignored.
quint32 pixelOf(ColorRef color)
{
    return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Drops the alpha, so the result can be compared directly with a 24-bit ColorRef.
ColorRef colorOfPixel(quint32 pixel)
{
    return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}

void forEachPixel(Handle dc, const QRect &rect, const std::function<void(int x, int y, quint32 &pixel)> &paint)
{
    QImage *pixels = pixelsOf(dc);
    if (!pixels || rect.isEmpty())
        return;
    // The rectangles of a QRegion do not overlap, so a pixel is painted once. Operations that
    // invert or combine with the destination depend on this.
    for (const QRect &part : drawableRegion(dc) & rect) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            // The non-const scanLine detaches an image that shares its pixels, so images handed
            // out by bitmapImage keep their old contents.
            auto *line = reinterpret_cast<quint32 *>(pixels->scanLine(y));
            for (int x = part.left(); x <= part.right(); ++x)
                paint(x, y, line[x]);
        }
    }
}

std::optional<ColorRef> brushColorAt(const DeviceContext &dc, Handle brush, int x, int y)
{
    constexpr Handle LastSystemColorBrush = 31;
    // Handles 1 to 31 are system colours, 16 meaning index 15. Table handles start at 0x100 and do
    // not collide with them.
    if (brush >= 1 && brush <= LastSystemColorBrush)
        return OleColors::systemColor(int(brush) - 1);
    const Brush *found = lookup<Brush>(brush);
    if (!found)
        return std::nullopt;
    switch (found->style) {
    case Brush::Style::Solid:
        return found->color;
    case Brush::Style::Pattern: {
        const int width = found->pattern.width();
        const int height = found->pattern.height();
        // The second remainder handles negative coordinates: with x = -3 and width 8, -3 % 8 is
        // -3, plus 8 is 5. The pattern is anchored at the device origin, so neighbouring fills
        // join without a seam.
        const int px = (x % width + width) % width;
        const int py = (y % height + height) % height;
        // The context's colours are read at drawing time, so the same brush changes its look when
        // they are set anew.
        return found->pattern.pixelIndex(px, py) == 0 ? dc.textColor : dc.bkColor;
    }
    case Brush::Style::Null:
        break;
    }
    return std::nullopt;
}

namespace {

// The source image of a block transfer, copied when it is the destination's own image
// so that the block reads the pixels as they were before it.
const QImage *sourceFor(Handle destination, const QImage *source, QImage *copy)
{
    // Without the copy, moving a block one pixel to the right would read columns it had just
    // overwritten and smear the first one across. The returned pointer may lead to the caller's
    // copy, which has to live as long as the pointer is used.
    if (source && source == pixelsOf(destination))
        return &(*copy = source->copy());
    return source;
}

// Calls paint(x, y, destination pixel, source pixel) for every pixel of the block that
// both images hold and drawing may reach.
void forEachSourcePixel(Handle destination, const QRect &target, const QImage &source, const QPoint &sourceOrigin,
                        const std::function<void(int x, int y, quint32 &pixel, quint32 sourcePixel)> &paint)
{
    // Added to a destination point, this gives the source point: for a target at (10, 10) and a
    // source origin of (2, 3) it is (-8, -7), so (10, 10) reads (2, 3).
    const QPoint shift = sourceOrigin - target.topLeft();
    // Keeps the reads below inside the source; destination pixels with no source counterpart stay
    // unchanged.
    const QRect reach = target & source.rect().translated(-shift);
    forEachPixel(destination, reach, [&](int x, int y, quint32 &pixel) {
        paint(x, y, pixel, source.pixel(x + shift.x(), y + shift.y()));
    });
}

// Source pixels meet the destination through a ternary raster operation, with the
// destination's selected brush as pattern.
bool transfer(Handle destination, const QRect &target, const QImage *source, const QPoint &sourceOrigin,
              quint32 rop)
{
    const DeviceContext *context = lookup<DeviceContext>(destination);
    if (!context)
        return false;
    const quint32 code = rop >> 16 & 0xFF;
    // The source matters if two truth table entries that differ only in the source bit, 2 apart,
    // are unequal. SRCCOPY: 0xCC >> 2 ^ 0xCC = 0xFF, and with 0x33 not zero. PATCOPY: 0xF0 >> 2 ^
    // 0xF0 = 0xCC, and with 0x33 zero. The pattern test does the same for entries 4 apart.
    const bool usesSource = ((code >> 2 ^ code) & 0x33) != 0;
    const bool usesPattern = ((code >> 4 ^ code) & 0x0F) != 0;
    auto combine = [&](int x, int y, quint32 &pixel, quint32 sourcePixel) {
        // A null brush counts as black. The brush is looked up per pixel, hence the shortcut when
        // the operation ignores it.
        const quint32 p = usesPattern ? pixelOf(brushColorAt(*context, context->brush, x, y).value_or(0)) : 0;
        // The operation also works on the alpha bits, so the pixel is made opaque again.
        pixel = 0xFF000000u | applyRop3(rop, p, sourcePixel, pixel);
    };
    // Operations such as PATCOPY or DSTINVERT succeed with no source at all, so this comes before
    // the source is checked.
    if (!usesSource) {
        forEachPixel(destination, target, [&](int x, int y, quint32 &pixel) { combine(x, y, pixel, 0); });
        return true;
    }
    QImage copy;
    source = sourceFor(destination, source, &copy);
    if (!source || source->depth() != 32)
        return false;
    forEachSourcePixel(destination, target, *source, sourceOrigin, combine);
    return true;
}

} // namespace
} // namespace Detail

using namespace Detail;

// Works on all 32 bits at once. Each set bit of the truth table adds the positions where pattern,
// source and destination match its index. For SRCCOPY, 0xCC sets entries 2, 3, 6 and 7, the ones
// with a source bit of 1, and together they yield the source.
quint32 applyRop3(quint32 rop, quint32 pattern, quint32 source, quint32 destination)
{
    const quint32 code = rop >> 16 & 0xFF;
    quint32 result = 0;
    for (int index = 0; index < 8; ++index) {
        if (code >> index & 1) {
            result |= (index & 4 ? pattern : ~pattern) & (index & 2 ? source : ~source)
                      & (index & 1 ? destination : ~destination);
        }
    }
    return result;
}

// The mode less 1 is a four-entry truth table indexed by pen * 2 + destination; it is spread over
// eight entries that ignore the source. R2_COPYPEN: 13 - 1 = 1100 in binary, set where the pen is
// 1, so entries 4 to 7 give 0xF0, the table of PATCOPY. The mode must be 1 to 16, as setROP2
// ensures.
quint32 rop2ToRop3(int rop2)
{
    const quint32 table = quint32(rop2 - 1) & 0xF;
    quint32 code = 0;
    for (int index = 0; index < 8; ++index) {
        const int pen = index >> 2 & 1;
        const int destination = index & 1;
        code |= (table >> (pen << 1 | destination) & 1) << index;
    }
    return code << 16;
}

bool fillRect(Handle dc, const QRect &rect, Handle brush)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return false;
    forEachPixel(dc, rect, [&](int x, int y, quint32 &pixel) {
        // A null brush, or a handle that is no brush, leaves the pixels alone, and the call still
        // succeeds.
        if (const auto color = brushColorAt(*context, brush, x, y))
            pixel = pixelOf(*color);
    });
    return true;
}

bool frameRect(Handle dc, const QRect &rect, Handle brush)
{
    if (!lookup<DeviceContext>(dc))
        return false;
    if (rect.isEmpty())
        return true;
    // QRect's right() and bottom() are the last column and row inside, so the one-pixel strips
    // stay within the rectangle.
    const QRect sides[] = {
        QRect(rect.left(), rect.top(), rect.width(), 1),
        QRect(rect.left(), rect.bottom(), rect.width(), 1),
        QRect(rect.left(), rect.top(), 1, rect.height()),
        QRect(rect.right(), rect.top(), 1, rect.height()),
    };
    for (const QRect &side : sides)
        fillRect(dc, side, brush);
    return true;
}

bool gradientFill(Handle dc, const TriVertex &first, const TriVertex &second, int mode)
{
    if (!lookup<DeviceContext>(dc))
        return false;
    const bool vertical = mode == GradientVertical;
    const int from = vertical ? first.y : first.x;
    const int span = (vertical ? second.y : second.x) - from;
    // A QRect built from two points includes the second, hence the 1 taken off to leave the far
    // edges out.
    const QRect area = QRect(QPoint(first.x, first.y), QPoint(second.x - 1, second.y - 1)).normalized();
    // Has to come before channel, which divides by the span.
    if (span == 0)
        return true;
    auto channel = [&](quint16 start, quint16 end, int offset) {
        // Interpolates in 16 bits and keeps the high byte: from 0 to 0xFF00 over 100 pixels,
        // offset 50 gives 32640, and 32640 >> 8 = 127. The 64-bit offset keeps the product from
        // overflowing.
        return quint32((int(start) + (int(end) - int(start)) * qint64(offset) / span) >> 8 & 0xFF);
    };
    forEachPixel(dc, area, [&](int x, int y, quint32 &pixel) {
        const int offset = (vertical ? y : x) - from;
        pixel = 0xFF000000u | channel(first.red, second.red, offset) << 16
                | channel(first.green, second.green, offset) << 8 | channel(first.blue, second.blue, offset);
    });
    return true;
}

ColorRef setPixel(Handle dc, int x, int y, ColorRef color)
{
    // Stays if the callback does not run: no pixels, or a point outside the surface or the
    // clipping region.
    ColorRef result = InvalidColor;
    forEachPixel(dc, QRect(x, y, 1, 1), [&](int, int, quint32 &pixel) {
        pixel = pixelOf(color);
        result = color & 0xFFFFFF;
    });
    return result;
}

// Takes the same path as drawing, so a point outside the clipping region reads as InvalidColor
// even if the surface has it.
ColorRef getPixel(Handle dc, int x, int y)
{
    ColorRef result = InvalidColor;
    forEachPixel(dc, QRect(x, y, 1, 1), [&](int, int, quint32 &pixel) { result = colorOfPixel(pixel); });
    return result;
}

bool bitBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource, int ySource,
            quint32 rop)
{
    return transfer(destination, QRect(x, y, width, height), pixelsOf(source), QPoint(xSource, ySource), rop);
}

bool transparentBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource,
                    int ySource, ColorRef transparent)
{
    QImage copy;
    const QImage *pixels = sourceFor(destination, pixelsOf(source), &copy);
    if (!pixels || !lookup<DeviceContext>(destination))
        return false;
    // Compares 24 bits, so the alpha of a source pixel plays no part.
    const quint32 key = pixelOf(transparent) & 0xFFFFFF;
    forEachSourcePixel(destination, QRect(x, y, width, height), *pixels, QPoint(xSource, ySource),
                       [key](int, int, quint32 &pixel, quint32 sourcePixel) {
                           if ((sourcePixel & 0xFFFFFF) != key)
                               pixel = 0xFF000000u | sourcePixel;
                       });
    return true;
}

bool disabledBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource,
                 int ySource, std::optional<ColorRef> transparent, ColorRef highlight, ColorRef shadow)
{
    const DeviceContext *sourceContext = lookup<DeviceContext>(source);
    QImage copy;
    const QImage *pixels = sourceFor(destination, pixelsOf(source), &copy);
    if (!pixels || !lookup<DeviceContext>(destination))
        return false;
    // With a transparent colour given, white stands in as the background instead of the source's
    // own. The source context cannot be null here, since pixelsOf found its pixels.
    const ColorRef background = transparent ? ColorRef(0xFFFFFF) : sourceContext->bkColor;
    auto dark = [&](int column, int row) {
        const QPoint at(xSource + column, ySource + row);
        // The highlight test asks for column or row -1 along the block's left and top edges;
        // source pixels just outside the block must not count.
        if (column < 0 || row < 0 || !pixels->rect().contains(at))
            return false;
        const ColorRef color = colorOfPixel(pixels->pixel(at));
        // An empty optional is unequal to any colour, so the second test passes when no
        // transparent colour is given.
        return color != background && color != transparent;
    };
    const quint32 highlightPixel = pixelOf(highlight);
    const quint32 shadowPixel = pixelOf(shadow);
    forEachPixel(destination, QRect(x, y, width, height), [&](int px, int py, quint32 &pixel) {
        // Works from the destination back: the pixel at offset (5, 5) turns shadow if source pixel
        // (5, 5) is dark, otherwise highlight if (4, 4) is. The shadow thus wins where both apply.
        if (dark(px - x, py - y))
            pixel = shadowPixel;
        else if (dark(px - x - 1, py - y - 1))
            pixel = highlightPixel;
    });
    return true;
}

bool drawImage(Handle dc, const QRect &target, const QImage &image)
{
    QImage *pixels = pixelsOf(dc);
    if (!pixels)
        return false;
    if (target.isEmpty() || image.isNull())
        return true;
    QPainter painter(pixels);
    painter.setClipRegion(drawableRegion(dc));
    painter.drawImage(target, image);
    return true;
}

bool playPicture(Handle dc, int x, int y, int width, int height, const QPicture &recording, const QSizeF &frame)
{
    QImage *pixels = pixelsOf(dc);
    if (!pixels)
        return false;
    // Also keeps the scale below from dividing by an empty frame.
    if (width == 0 || height == 0 || frame.isEmpty() || recording.isNull())
        return true;
    QPainter painter(pixels);
    // Set before the transformation, because QPainter reads the region in the coordinates current
    // at that moment, and this one is in device pixels.
    painter.setClipRegion(drawableRegion(dc));
    painter.translate(x, y);
    // A frame of 200 by 100 onto 100 by -50 scales by 0.5 and -0.5. As the translation comes
    // first, the mirrored drawing extends upwards from (x, y).
    painter.scale(width / frame.width(), height / frame.height());
    painter.drawPicture(0, 0, recording);
    return true;
}

QImage surfaceImage(Handle dc)
{
    const QImage *pixels = pixelsOf(dc);
    return pixels ? pixels->copy() : QImage();
}

qsizetype dibSize(int width, int height)
{
    qsizetype size = -1;
    // A width of 5 takes 15 bytes, padded to (15 + 3) / 4 * 4 = 16 per row.
    if (width < 0 || height < 0 || qMulOverflow((qsizetype(width) * 3 + 3) / 4 * 4, qsizetype(height), &size))
        return -1;
    return size;
}

bool setDIBits24(Handle dc, int x, int y, int width, int height, QByteArrayView bits, quint32 rop)
{
    const qsizetype size = dibSize(width, height);
    if (size < 0 || bits.size() < size || !lookup<DeviceContext>(dc))
        return false;
    // Returns before the division by the height below.
    if (width == 0 || height == 0)
        return true;
    const qsizetype rowBytes = size / height;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    for (int row = 0; row < height; ++row) {
        // The array starts with the bottom row, so image row 0 comes from the last one.
        const auto *from = reinterpret_cast<const uchar *>(bits.data()) + rowBytes * (height - 1 - row);
        auto *to = reinterpret_cast<quint32 *>(image.scanLine(row));
        // The three bytes of a pixel are stored blue, green, red.
        for (int column = 0; column < width; ++column, from += 3)
            to[column] = qRgb(from[2], from[1], from[0]);
    }
    return transfer(dc, QRect(x, y, width, height), &image, QPoint(0, 0), rop);
}

} // namespace Gdi
