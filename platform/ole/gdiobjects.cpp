/*
 * Holds the table of objects behind the handles and the calls that create, select, query and
 * delete them. The create functions put an object into the table and hand out its handle;
 * selectObject swaps a handle into a slot of the device context and keeps a selection count on
 * both objects involved. deleteObject relies on that count, and deleteDC gives the counts back
 * before the context goes. Drawing code reaches a context's state through lookup, pixelsOf,
 * drawableRegion and qFontOf, which read the same table.
 */
#include "platform/ole/gdiobjects_p.h"

#include "platform/ole/fontmapper.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace Gdi {
namespace Detail {
namespace {

// The selection count matters for ordinary objects. New contexts take stock objects without
// counting them, yet releasing them still subtracts one, so a stock count may fall below zero;
// deleteObject therefore answers for stock objects before it looks at the count.
struct Entry
{
    Object object;
    bool stock = false;
    int selections = 0; // device contexts that have the object selected
};

// The height of the stock font: 8.25 points at 96 pixels per inch.
constexpr int StockFontHeight = -11;

// Owns the objects. Entries live behind unique_ptr, so an Entry pointer stays valid while other
// handles come and go, until its own handle is removed. Handles count upwards and a removed number
// is not put back for reuse.
class Table
{
public:
    // Runs on the first use of the table. The stock font takes the application's font family at
    // that moment, so a later change of the application font does not reach it.
    Table()
    {
        addStock(WhiteBrush, Brush{Brush::Style::Solid, 0xFFFFFF, {}});
        addStock(LightGrayBrush, Brush{Brush::Style::Solid, 0xC0C0C0, {}});
        addStock(GrayBrush, Brush{Brush::Style::Solid, 0x808080, {}});
        addStock(DarkGrayBrush, Brush{Brush::Style::Solid, 0x404040, {}});
        addStock(BlackBrush, Brush{Brush::Style::Solid, 0x000000, {}});
        addStock(NullBrush, Brush{Brush::Style::Null, 0, {}});
        addStock(WhitePen, Pen{PenSolid, 1, 0xFFFFFF});
        addStock(BlackPen, Pen{PenSolid, 1, 0x000000});
        addStock(NullPen, Pen{PenNull, 1, 0});
        LogFont systemFont;
        systemFont.height = StockFontHeight;
        systemFont.weight = 400;
        systemFont.faceName = QGuiApplication::font().family();
        addStock(SystemFont, Font{systemFont});
        // Index 1 is white, so the pixel starts white. The image is one bit deep, which makes
        // pixelsOf return null: a new memory context has nothing to draw on until a 32-bit bitmap
        // is selected.
        QImage single(1, 1, QImage::Format_Mono);
        single.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        single.fill(1);
        addStock(DefaultBitmap, Bitmap{single, 0});
    }

    Handle add(Object object)
    {
        const Handle handle = m_next++;
        m_entries.emplace(handle, std::make_unique<Entry>(Entry{std::move(object), false, 0}));
        return handle;
    }

    // Null for an unknown handle. Handle 0 ends here too, because numbering starts at 0x100, and
    // callers use it as "no object".
    Entry *find(Handle handle)
    {
        const auto it = m_entries.find(handle);
        return it == m_entries.end() ? nullptr : it->second.get();
    }

    void remove(Handle handle) { m_entries.erase(handle); }

    // The index is not checked, so it must lie from 0 to DefaultBitmap. Numbers between the named
    // stock objects, such as 9 or 14, give 0.
    Handle stock(StockObject which) const { return m_stock[which]; }

private:
    void addStock(StockObject which, Object object)
    {
        const Handle handle = add(std::move(object));
        find(handle)->stock = true;
        m_stock[which] = handle;
    }

    std::unordered_map<Handle, std::unique_ptr<Entry>> m_entries;
    std::array<Handle, DefaultBitmap + 1> m_stock{};
    // Past the numbers that stand for system colour brushes.
    Handle m_next = 0x100;
};

// Built on the first call. The constructor must use its own add and not the public create
// functions, which would call back into this function while the static is still being initialised.
Table &table()
{
    static Table instance;
    return instance;
}

// Gives the address of the field, so one function serves both reading and replacing. Null for
// device contexts and regions, which is why selectObject refuses them.
Handle *slotFor(DeviceContext &dc, ObjectType type)
{
    switch (type) {
    case ObjectType::Bitmap:
        return &dc.bitmap;
    case ObjectType::Pen:
        return &dc.pen;
    case ObjectType::Brush:
        return &dc.brush;
    case ObjectType::Font:
        return &dc.font;
    default:
        return nullptr;
    }
}

// A device context lets go of an object it had selected.
void releaseSelection(Handle object)
{
    // Screen and surface contexts hold 0 as their bitmap; it finds no entry and is passed over.
    if (Entry *entry = table().find(object)) {
        --entry->selections;
        // The stock bitmap may sit in many contexts at once, so no single owner is recorded for
        // it.
        if (Bitmap *bitmap = std::get_if<Bitmap>(&entry->object); bitmap && !entry->stock)
            bitmap->selectedIn = 0;
    }
}

// The bitmap stays 0 except for a memory context. The surface pointer is stored as it is; the
// image remains the caller's.
Handle newDeviceContext(DeviceContext::Kind kind, QImage *surface)
{
    DeviceContext dc;
    dc.kind = kind;
    dc.surface = surface;
    dc.pen = stockObject(BlackPen);
    dc.brush = stockObject(WhiteBrush);
    dc.font = stockObject(SystemFont);
    if (kind == DeviceContext::Kind::Memory)
        dc.bitmap = stockObject(DefaultBitmap);
    return table().add(dc);
}

// The pixel size that gives a font of that face the cell height asked for.
int pixelSizeForCell(QFont font, int cellHeight)
{
    // Measures the face at 100 pixels and scales in proportion: if the cell is 120 pixels high
    // there, a request for 24 gives 24 * 100 / 120 = 20. The two lower bounds of 1 prevent a
    // division by zero and a pixel size of 0, which QFont does not accept.
    constexpr int Reference = 100;
    font.setPixelSize(Reference);
    const int referenceCell = QFontMetrics(font).height();
    return std::max(1, int(std::lround(double(cellHeight) * Reference / std::max(1, referenceCell))));
}

} // namespace

// The pointer leads into the table and dangles once the handle is deleted, so look it up again
// rather than keep it.
Object *objectOf(Handle handle)
{
    Entry *entry = table().find(handle);
    return entry ? &entry->object : nullptr;
}

QImage *pixelsOf(Handle dc)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return nullptr;
    if (context->kind == DeviceContext::Kind::Surface)
        return context->surface;
    Bitmap *bitmap = lookup<Bitmap>(context->bitmap);
    // Drawing code reads rows as arrays of 32-bit values, so a monochrome bitmap counts as having
    // no pixels.
    return bitmap && bitmap->image.depth() == 32 ? &bitmap->image : nullptr;
}

QRegion drawableRegion(Handle dc)
{
    const QImage *pixels = pixelsOf(dc);
    if (!pixels)
        return {};
    QRegion region(pixels->rect());
    // The lookup cannot fail here: pixelsOf has just found pixels for this handle, so it is a
    // device context.
    if (const DeviceContext *context = lookup<DeviceContext>(dc); context->clip)
        region &= *context->clip;
    return region;
}

QFont qFontOf(Handle dc)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    const Font *font = context ? lookup<Font>(context->font) : nullptr;
    const LogFont log = font ? font->log : LogFont{};
    QFont result(log.faceName.isEmpty() ? QGuiApplication::font().family() : FontMapper::family(log.faceName));
    // QFont weights run from 1 to 1000, hence the clamp.
    result.setWeight(log.weight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(log.weight, 1, 1000)));
    result.setItalic(log.italic);
    result.setUnderline(log.underline);
    result.setStrikeOut(log.strikeOut);
    const int height = log.height == 0 ? StockFontHeight : log.height;
    // A negative height is the pixel size itself, so -11 gives 11 pixels. A positive one is a cell
    // height and is converted with the face, weight and slant already set, since these can change
    // the measured cell.
    result.setPixelSize(height < 0 ? -height : pixelSizeForCell(result, height));
    return result;
}

} // namespace Detail

using namespace Detail;

ObjectType objectType(Handle object)
{
    const Object *found = objectOf(object);
    if (!found)
        return ObjectType::None;
    // Must list the types in the order of the alternatives in Object, because the variant's index
    // picks the entry.
    constexpr ObjectType types[] = {ObjectType::DeviceContext, ObjectType::Bitmap, ObjectType::Pen,
                                    ObjectType::Brush,         ObjectType::Font,   ObjectType::Region};
    return types[found->index()];
}

Handle stockObject(StockObject which)
{
    return table().stock(which);
}

// A device context is refused here because deleteDC has to release its selections first.
bool deleteObject(Handle object)
{
    Entry *entry = table().find(object);
    if (!entry || std::holds_alternative<DeviceContext>(entry->object))
        return false;
    if (entry->stock)
        return true;
    if (entry->selections > 0)
        return false;
    table().remove(object);
    return true;
}

// Checks everything before changing anything, so a refused call leaves the context and the counts
// as they were.
Handle selectObject(Handle dc, Handle object)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    Entry *entry = table().find(object);
    if (!context || !entry)
        return 0;
    Handle *slot = slotFor(*context, objectType(object));
    if (!slot)
        return 0;
    if (Bitmap *bitmap = std::get_if<Bitmap>(&entry->object)) {
        if (context->kind != DeviceContext::Kind::Memory)
            return 0;
        if (!entry->stock) {
            // Selecting the bitmap again into the context that already holds it is allowed;
            // another context has to let go of it first.
            if (bitmap->selectedIn != 0 && bitmap->selectedIn != dc)
                return 0;
            bitmap->selectedIn = dc;
        }
    }
    const Handle previous = *slot;
    // Without this return, selecting the same bitmap twice would end in releaseSelection clearing
    // selectedIn while the context still holds the bitmap.
    if (previous == object)
        return previous;
    *slot = object;
    ++entry->selections;
    releaseSelection(previous);
    return previous;
}

Handle createSolidBrush(ColorRef color)
{
    return table().add(Brush{Brush::Style::Solid, color & 0xFFFFFF, {}});
}

// The brush keeps an image of its own, so the bitmap can be drawn on or deleted afterwards without
// changing the brush.
Handle createPatternBrush(Handle bitmap)
{
    const Bitmap *source = lookup<Bitmap>(bitmap);
    if (!source || source->image.isNull())
        return 0;
    return table().add(Brush{Brush::Style::Pattern, 0, source->image.convertToFormat(QImage::Format_Mono)});
}

// A width of 0 or less becomes 1 pixel. The style is stored unchecked.
Handle createPen(int style, int width, ColorRef color)
{
    return table().add(Pen{style, std::max(1, width), color & 0xFFFFFF});
}

Handle createFontIndirect(const LogFont &font)
{
    LogFont stored = font;
    stored.faceName.truncate(LogFont::FaceSize - 1);
    return table().add(Font{stored});
}

// Corners may come in any order: (10, 10, 0, 0) gives the same region as (0, 0, 10, 10), where
// unsorted edges would give an empty rectangle.
Handle createRectRgn(int left, int top, int right, int bottom)
{
    return table().add(Region{QRegion(rectFromEdges(std::min(left, right), std::min(top, bottom),
                                                    std::max(left, right), std::max(top, bottom)))});
}

Handle createCompatibleBitmap(Handle dc, int width, int height)
{
    if (!lookup<DeviceContext>(dc) || width < 0 || height < 0)
        return 0;
    // One zero dimension is enough to get the monochrome bitmap.
    if (width == 0 || height == 0)
        return table().add(Bitmap{bitmapImage(stockObject(DefaultBitmap)), 0});
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    // QImage leaves new pixels uninitialised.
    image.fill(Qt::white);
    return table().add(Bitmap{image, 0});
}

Handle createBitmap(int width, int height, int planes, int bitsPerPixel, QByteArrayView bits)
{
    // Rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes, of which the
    // copy below takes (17 + 7) / 8 = 3.
    const qsizetype rowBytes = (qsizetype(width) + 15) / 16 * 2;
    if (width <= 0 || height <= 0 || planes != 1 || bitsPerPixel != 1 || bits.size() < rowBytes * height)
        return 0;
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // QImage pads its rows to 32 bits, so the array cannot be copied in one piece. The bit order
    // already agrees, as Format_Mono keeps the leftmost pixel in the high bit.
    for (int y = 0; y < height; ++y)
        std::copy_n(bits.data() + rowBytes * y, (width + 7) / 8, image.scanLine(y));
    return table().add(Bitmap{image, 0});
}

QImage bitmapImage(Handle bitmap)
{
    const Bitmap *found = lookup<Bitmap>(bitmap);
    return found ? found->image : QImage();
}

Handle createBitmapFromImage(const QImage &image)
{
    // Converted to 32 bits so that pixelsOf accepts the bitmap as a drawing target.
    return table().add(Bitmap{image.convertToFormat(QImage::Format_RGB32), 0});
}

// Makes a new table entry on each call, which stays until releaseDC.
Handle getDC()
{
    return newDeviceContext(DeviceContext::Kind::Screen, nullptr);
}

bool releaseDC(Handle dc)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    return context && context->kind == DeviceContext::Kind::Screen && deleteDC(dc);
}

// The given context is only checked, and 0 is accepted; nothing is copied from it.
Handle createCompatibleDC(Handle dc)
{
    if (dc != 0 && !lookup<DeviceContext>(dc))
        return 0;
    return newDeviceContext(DeviceContext::Kind::Memory, nullptr);
}

Handle createSurfaceDC(QImage *surface)
{
    if (!surface)
        return 0;
    // Replaces the caller's image in place, so pixel pointers taken from it earlier are no longer
    // valid. Both accepted formats store a pixel as 0xAARRGGBB.
    if (surface->format() != QImage::Format_RGB32 && surface->format() != QImage::Format_ARGB32)
        *surface = surface->convertToFormat(QImage::Format_RGB32);
    return newDeviceContext(DeviceContext::Kind::Surface, surface);
}

bool deleteDC(Handle dc)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return false;
    // Releases the selections before the entry goes, because the handles are read from the context
    // itself. Afterwards those objects can be deleted.
    for (const Handle selected : {context->bitmap, context->pen, context->brush, context->font})
        releaseSelection(selected);
    table().remove(dc);
    return true;
}

Handle currentObject(Handle dc, ObjectType type)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    Handle *slot = context ? slotFor(*context, type) : nullptr;
    return slot ? *slot : 0;
}

namespace {

// Reads or replaces one attribute of a device context; 0 when the handle is no context.
template<typename T>
T exchange(Handle dc, T DeviceContext::*member, std::optional<T> value = std::nullopt)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return T{};
    const T previous = context->*member;
    // The optional tells a read from a write, so 0 (black, for example) can be stored like other
    // values.
    if (value)
        context->*member = *value;
    return previous;
}

} // namespace

ColorRef textColor(Handle dc) { return exchange(dc, &DeviceContext::textColor); }
// The high byte is dropped, so stored colours compare equal to those from colorOfPixel;
// InvalidColor is stored as white.
ColorRef setTextColor(Handle dc, ColorRef color) { return exchange(dc, &DeviceContext::textColor, {color & 0xFFFFFF}); }
ColorRef bkColor(Handle dc) { return exchange(dc, &DeviceContext::bkColor); }
ColorRef setBkColor(Handle dc, ColorRef color) { return exchange(dc, &DeviceContext::bkColor, {color & 0xFFFFFF}); }
int bkMode(Handle dc) { return exchange(dc, &DeviceContext::bkMode); }
int setBkMode(Handle dc, int mode) { return exchange(dc, &DeviceContext::bkMode, {mode}); }
int rop2(Handle dc) { return exchange(dc, &DeviceContext::rop2); }
int setROP2(Handle dc, int mode)
{
    // rop2ToRop3 keeps four bits of the mode less 1, so 17 would wrap round to R2_BLACK if it got
    // through.
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return exchange(dc, &DeviceContext::rop2, {mode});
}

bool selectClipRgn(Handle dc, Handle region)
{
    DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context)
        return false;
    // No clip differs from an empty region, which blocks all drawing.
    if (region == 0) {
        context->clip.reset();
        return true;
    }
    const Region *found = lookup<Region>(region);
    if (!found)
        return false;
    // Copied, so the region is not counted as selected and may be deleted straight away.
    context->clip = found->region;
    return true;
}

bool textMetrics(Handle dc, TextMetric *metric)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    const Font *font = context ? lookup<Font>(context->font) : nullptr;
    if (!font || !metric)
        return false;
    // The height is measured on the font Qt is asked for, while the other fields repeat the
    // request, with weight 0 reported as 400.
    const QFontMetrics measures(qFontOf(dc));
    metric->height = measures.height();
    metric->weight = font->log.weight <= 0 ? 400 : font->log.weight;
    metric->italic = font->log.italic;
    metric->underlined = font->log.underline;
    metric->struckOut = font->log.strikeOut;
    metric->charSet = font->log.charSet;
    metric->digitizedAspectY = PixelsPerInch;
    return true;
}

QString textFace(Handle dc)
{
    if (!lookup<DeviceContext>(dc))
        return {};
    // Reports the family Qt really resolved, which can differ from the face requested.
    return QFontInfo(qFontOf(dc)).family().left(LogFont::FaceSize - 1);
}

// Measures the text as a single line, whatever line breaks it has. A bad handle gives QSize's
// invalid size, -1 by -1.
QSize textExtent(Handle dc, const QString &text)
{
    if (!lookup<DeviceContext>(dc))
        return {};
    const QFontMetrics measures(qFontOf(dc));
    return QSize(measures.horizontalAdvance(text), measures.height());
}

} // namespace Gdi
