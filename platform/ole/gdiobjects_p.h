#pragma once

#include "platform/ole/gdi.h"

#include <QPoint>
#include <QRegion>

#include <functional>
#include <optional>
#include <variant>

// The objects behind the handles, shared by the files of the device interface.
namespace Gdi::Detail {

struct DeviceContext
{
    enum class Kind { Screen, Memory, Surface };
    Kind kind = Kind::Memory;
    QImage *surface = nullptr; // the image a surface context draws on
    Handle bitmap = 0;
    Handle pen = 0;
    Handle brush = 0;
    Handle font = 0;
    ColorRef textColor = 0x000000;
    ColorRef bkColor = 0xFFFFFF;
    int bkMode = Opaque;
    int rop2 = R2_COPYPEN;
    std::optional<QRegion> clip;
    QPoint position;
};

struct Bitmap
{
    QImage image;
    Handle selectedIn = 0;
};

struct Pen
{
    int style = PenSolid;
    int width = 1;
    ColorRef color = 0;
};

struct Brush
{
    enum class Style { Solid, Pattern, Null };
    Style style = Style::Solid;
    ColorRef color = 0;
    QImage pattern; // monochrome
};

struct Font
{
    LogFont log;
};

struct Region
{
    QRegion region;
};

using Object = std::variant<DeviceContext, Bitmap, Pen, Brush, Font, Region>;

Object *objectOf(Handle handle);

// The object behind a handle of that type, or null.
template<typename T>
T *lookup(Handle handle)
{
    Object *object = objectOf(handle);
    return object ? std::get_if<T>(object) : nullptr;
}

// The pixels that a device context draws on (null for the screen), and the part of
// them that drawing may reach: the image's bounds within the clipping region.
QImage *pixelsOf(Handle dc);
QRegion drawableRegion(Handle dc);

// A 32-bit pixel (0xAARRGGBB) from a colour and back.
quint32 pixelOf(ColorRef color);
ColorRef colorOfPixel(quint32 pixel);

// Calls paint(x, y, pixel) for every pixel of the rectangle that drawing may reach.
void forEachPixel(Handle dc, const QRect &rect, const std::function<void(int x, int y, quint32 &pixel)> &paint);

// The colour of a brush at a device point (nullopt for the null brush).
std::optional<ColorRef> brushColorAt(const DeviceContext &dc, Handle brush, int x, int y);

// The font that the device's selected font asks for.
QFont qFontOf(Handle dc);

} // namespace Gdi::Detail
