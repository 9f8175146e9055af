#pragma once

#include "platform/ole/olecolor.h"

#include <QByteArrayView>
#include <QImage>
#include <QPicture>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

// A small graphics device interface over QImage: device contexts, bitmaps, pens,
// brushes, fonts and clipping regions are objects behind 32-bit handles, with the
// selection and ownership rules that drawing code written against handles relies on.
// Everything runs on the user-interface thread.
//
// Rectangles passed as left, top, right, bottom leave the right and bottom edges out.
// Colours are ColorRef values (0x00BBGGRR); surfaces are 32-bit RGB images.
namespace Gdi {

using Handle = quint32;

enum class ObjectType { None, DeviceContext, Bitmap, Pen, Brush, Font, Region };

// Stock objects: they need no deleting and ignore it.
enum StockObject : int {
    WhiteBrush = 0,
    LightGrayBrush = 1,
    GrayBrush = 2,
    DarkGrayBrush = 3,
    BlackBrush = 4,
    NullBrush = 5,
    WhitePen = 6,
    BlackPen = 7,
    NullPen = 8,
    SystemFont = 13,
    DefaultBitmap = 21,
};

enum PenStyle : int { PenSolid = 0, PenNull = 5 };

// Background modes and the sixteen binary raster operations (pen with destination).
enum BackgroundMode : int { Transparent = 1, Opaque = 2 };
enum BinaryRasterOp : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Ternary raster operations (pattern, source, destination): bits 16 to 23 hold the
// truth table, indexed by pattern * 4 + source * 2 + destination.
enum TernaryRasterOp : quint32 {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// The rectangle from its edges, the right and bottom ones left out (empty unless
// right > left and bottom > top).
constexpr QRect rectFromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A colour that the pixel queries return for a point they cannot read.
constexpr ColorRef InvalidColor = 0xFFFFFFFFu;

// The resolution every device reports, in pixels per inch, both ways.
constexpr int PixelsPerInch = 96;

// A font request. A height below 0 asks for that character height in pixels, above 0
// for that cell height, 0 for the default; weight 0 is the regular weight; an empty
// face is the default face. Face names keep at most FaceSize - 1 characters.
struct LogFont
{
    static constexpr int FaceSize = 32;
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charSet = 0;
    QString faceName;
};

// The measures of a device context's selected font.
struct TextMetric
{
    int height = 0; // the cell: ascent plus descent, internal leading included
    int weight = 0;
    bool italic = false;
    bool underlined = false;
    bool struckOut = false;
    quint8 charSet = 0;
    int digitizedAspectY = PixelsPerInch;
};

// A corner of a two-colour gradient: position and 16-bit channels (the 8-bit value in
// the high byte).
struct TriVertex
{
    qint32 x = 0;
    qint32 y = 0;
    quint16 red = 0;
    quint16 green = 0;
    quint16 blue = 0;
    quint16 alpha = 0;
};
enum GradientMode : int { GradientHorizontal = 0, GradientVertical = 1 };

// Layout flags of drawText.
enum DrawTextFlag : int {
    DtCenter = 1,
    DtRight = 2,
    DtVCenter = 4,
    DtBottom = 8,
    DtWordBreak = 16,
    DtSingleLine = 32,
    DtNoClip = 256,
    DtCalcRect = 1024,
    DtNoPrefix = 2048,
    DtEndEllipsis = 0x8000,
    DtWordEllipsis = 0x40000,
};

// Options of extTextOut.
enum ExtTextOutOption : int { EtoOpaque = 2, EtoClipped = 4 };

// Edge kinds and sides of drawEdge.
enum EdgeKind : int { RaisedOuter = 1, SunkenOuter = 2, RaisedInner = 4, SunkenInner = 8 };
enum EdgeSide : int { SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8, SideDiagonal = 16 };

// Objects.
ObjectType objectType(Handle object);
Handle stockObject(StockObject which);
// Deletes an object that is not selected into a device context. Deleting a stock
// object succeeds and does nothing; a selected object is refused and stays.
bool deleteObject(Handle object);
// Selects a bitmap, pen, brush or font; returns the one it replaced, 0 on failure. A
// bitmap is selected into one memory device context at a time.
Handle selectObject(Handle dc, Handle object);

Handle createSolidBrush(ColorRef color);
// A brush repeating a monochrome bitmap, aligned to the device's origin: drawn, its 0
// pixels take the text colour and its 1 pixels the background colour.
Handle createPatternBrush(Handle bitmap);
Handle createPen(int style, int width, ColorRef color);
Handle createFontIndirect(const LogFont &font);
Handle createRectRgn(int left, int top, int right, int bottom);
// A bitmap of the device's format, white; 0 by 0 gives a monochrome 1 by 1 bitmap.
Handle createCompatibleBitmap(Handle dc, int width, int height);
// A monochrome bitmap from packed rows (each row padded to 16 bits, the leftmost
// pixel in the high bit); other depths are refused.
Handle createBitmap(int width, int height, int planes, int bitsPerPixel, QByteArrayView bits);
// The pixels of a bitmap (null for other handles).
QImage bitmapImage(Handle bitmap);
// A new bitmap holding the image.
Handle createBitmapFromImage(const QImage &image);

// Device contexts.
// The screen's device context: it has no pixels of its own. Pair with releaseDC.
Handle getDC();
bool releaseDC(Handle dc);
// A memory device context with a stock 1 by 1 bitmap selected.
Handle createCompatibleDC(Handle dc);
// A device context that draws on the caller's image (a window's surface), converted
// to 32-bit RGB if needed. The image must outlive the device context.
Handle createSurfaceDC(QImage *surface);
bool deleteDC(Handle dc);
// The selected object of a type (the bitmap, pen, brush or font).
Handle currentObject(Handle dc, ObjectType type);

ColorRef textColor(Handle dc);
ColorRef setTextColor(Handle dc, ColorRef color);
ColorRef bkColor(Handle dc);
ColorRef setBkColor(Handle dc, ColorRef color);
int bkMode(Handle dc);
int setBkMode(Handle dc, int mode);
int rop2(Handle dc);
// Refuses a mode outside R2_BLACK .. R2_WHITE (returns 0, the mode stays).
int setROP2(Handle dc, int mode);

// Clipping: a copy of the region becomes the device's clipping region; 0 removes it.
bool selectClipRgn(Handle dc, Handle region);

// Text.
bool textMetrics(Handle dc, TextMetric *metric);
QString textFace(Handle dc);
QSize textExtent(Handle dc, const QString &text);
// Lays the text out in the rectangle with the selected font and draws it in the text
// colour (on the background colour in opaque mode): horizontal alignment (centre before
// right), vertical alignment of a single line (middle before bottom), lines broken at
// line breaks and, with DtWordBreak, between words; a line too wide for the rectangle
// cut with "..." under either ellipsis flag; "&" before a character underlines it ("&&" shows one) unless
// DtNoPrefix; clipped to the rectangle unless DtNoClip. With DtCalcRect nothing is
// drawn and the rectangle's right and bottom become those of the text. Returns the
// height of the text.
int drawText(Handle dc, const QString &text, QRect *rect, int flags);
// Draws the text with its top left corner at (x, y); EtoOpaque fills the rectangle
// with the background colour first, EtoClipped clips the text to it.
bool extTextOut(Handle dc, int x, int y, int options, const QRect &rect, const QString &text);

// Drawing. Fills and transfers ignore the binary raster operation; lines and arcs
// combine the pen with it. Everything is clipped to the surface and the clipping region.
// A brush of 1 to 31 stands for the system colour of that index less 1.
bool fillRect(Handle dc, const QRect &rect, Handle brush);
bool frameRect(Handle dc, const QRect &rect, Handle brush);
bool gradientFill(Handle dc, const TriVertex &first, const TriVertex &second, int mode);
// The classic three-dimensional edge: an outer and an inner ring, each raised or
// sunken, on the sides asked for (a diagonal is not drawn).
bool drawEdge(Handle dc, const QRect &rect, int edge, int sides);
// Frame controls: only the scroll-bar arrow buttons are drawn. Unpushed, a raised 3D
// button in the button face with a black arrow; pushed (flat or not), a flat button
// framed in the button shadow with the arrow one pixel right and down. The look is
// fixed, whatever the desktop's style.
enum FrameControlType : int { DfcScroll = 3 };
enum FrameControlState : int { DfcsScrollUp = 0, DfcsScrollDown = 1, DfcsPushed = 0x200, DfcsFlat = 0x4000 };
// False (nothing drawn) for another type or kind of scroll button.
bool drawFrameControl(Handle dc, const QRect &rect, int type, int state);
bool moveTo(Handle dc, int x, int y);
// A line from the current position to (x, y), which is not painted and becomes the
// current position.
bool lineTo(Handle dc, int x, int y);
// The whole outline of the ellipse inside the rectangle, with the selected pen.
bool ellipseOutline(Handle dc, const QRect &box);
ColorRef setPixel(Handle dc, int x, int y, ColorRef color);
ColorRef getPixel(Handle dc, int x, int y);
bool bitBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource, int ySource,
            quint32 rop);

// Copies a block like bitBlt, leaving the destination as it was under every source
// pixel of the transparent colour.
bool transparentBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource,
                    int ySource, ColorRef transparent);
// Draws a block in the disabled look: every dark pixel of the source (one that differs
// from the source's background colour, and from the transparent colour when one is
// given) in the shadow colour, over a copy in the highlight colour one pixel to the
// right and down, cut at the block's edges. Other pixels leave the destination alone.
bool disabledBlt(Handle destination, int x, int y, int width, int height, Handle source, int xSource,
                 int ySource, std::optional<ColorRef> transparent, ColorRef highlight, ColorRef shadow);
// Draws the image (its alpha respected) stretched over the target rectangle.
bool drawImage(Handle dc, const QRect &target, const QImage &image);
// Plays a recorded drawing whose frame (its own size, from its origin) is scaled onto
// the target's width and height at (x, y); a negative width or height mirrors it.
bool playPicture(Handle dc, int x, int y, int width, int height, const QPicture &recording, const QSizeF &frame);
// A copy of the pixels a device context draws on (null for the screen).
QImage surfaceImage(Handle dc);

// Bytes that a bottom-up 24-bit pixel array of that size takes (rows padded to 4
// bytes); -1 for a negative size or one whose byte count no array holds.
qsizetype dibSize(int width, int height);
// Draws such an array unscaled at (x, y); refuses an array shorter than dibSize.
bool setDIBits24(Handle dc, int x, int y, int width, int height, QByteArrayView bits, quint32 rop);

// The result of a ternary raster operation on 32-bit pixels.
quint32 applyRop3(quint32 rop, quint32 pattern, quint32 source, quint32 destination);
// The ternary operation that combines a pen like the binary one does.
quint32 rop2ToRop3(int rop2);

} // namespace Gdi
