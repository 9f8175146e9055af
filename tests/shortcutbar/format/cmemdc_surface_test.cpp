/*
 * Checks how a surface is created, attached and destroyed, which drawing objects it frees, and
 * what its attributes, fonts and fills do. Handles are taken from the device context before a step
 * and tested with alive afterwards, which shows who owns what. Init has to precede the setters,
 * because values written earlier are dropped. Drawn results are compared with bit arithmetic, with
 * expected rectangles, or with a pattern read through ImageOracle.
 */
#include "shortcutbar/format/cmemdc.h"

#include "platform/ole/componenterror.h"
#include "tests/shortcutbar/format/imageoracle.h"
#include "tests/shortcutbar/format/surfacetools.h"

#include <gtest/gtest.h>

namespace {

using Gdi::ObjectType;

// The size is in points, which the surface turns into pixels at 96 to the inch. Style and
// character set stay as OleFont::create leaves them.
OleFontPtr fontOf(const QString &name, double points, short weight = 400)
{
    auto font = OleFont::create();
    font->setName(name);
    font->setSize(points);
    font->setWeight(weight);
    return font;
}

TEST(cMemDCLifeCycle, ANewSurfaceIsNotCreatedAndIgnoresEverything)
{
    cMemDC surface;
    EXPECT_FALSE(surface.IsCreated());
    EXPECT_FALSE(surface.IsMemoryDC());
    EXPECT_EQ(surface.hdc(), 0u);
    // The writes come before the reads, so a value stored in spite of the missing context would
    // show up below.
    surface.setForeColor(Red);
    surface.setBackStyle(cMemDC::BS_TRANSPARENT);
    surface.setDrawMode(Gdi::R2_XORPEN);
    surface.setFont(fontOf("DejaVu Sans", 12));
    surface.setBrush(Gdi::stockObject(Gdi::BlackBrush));
    surface.FillRect(0, 0, 10, 10, Red);
    // This 0 is also the value of black, so a caller has to ask IsCreated to tell a missing
    // surface from a black text colour.
    EXPECT_EQ(surface.ForeColor(), 0u);
    EXPECT_EQ(surface.BackColor(), 0u);
    EXPECT_EQ(surface.BackStyle(), 0);
    EXPECT_EQ(surface.DrawMode(), 0);
    EXPECT_EQ(surface.FontHeight(), 0);
    EXPECT_EQ(surface.Font(), nullptr);
    EXPECT_EQ(surface.DotBrush(), 0u);
    EXPECT_EQ(surface.Brush(), 0u);
    EXPECT_TRUE(surface.Image().isNull());
    EXPECT_EQ(surface.TextWidth("ABCH"), 0);
    EXPECT_EQ(surface.TextHeight("ABCH"), 0);
    // A failed read gives a value of its own instead of 0, which would pass for a black pixel.
    EXPECT_EQ(surface.GetPixel(0, 0), Gdi::InvalidColor);
}

TEST(cMemDCLifeCycle, InitWithoutArgumentsMeasuresTextOnAnEmptyScreenSurface)
{
    cMemDC surface;
    // The surface has no pixels, yet it has a context with a font selected, and that is enough for
    // measuring text.
    const Gdi::Handle dc = surface.Init();
    EXPECT_NE(dc, 0u);
    EXPECT_EQ(surface.hdc(), dc);
    EXPECT_TRUE(surface.IsCreated());
    EXPECT_TRUE(surface.IsMemoryDC());
    EXPECT_EQ(surface.Width(), 0);
    EXPECT_EQ(surface.Height(), 0);
    EXPECT_GT(surface.TextHeight("ABCH"), 0);
    // A text of one line is as high as the font's cell, whatever its letters.
    EXPECT_EQ(surface.TextHeight("ABCH"), surface.FontHeight());
    // The screen's colours and mode.
    EXPECT_EQ(surface.ForeColor(), 0x000000u);
    EXPECT_EQ(surface.BackColor(), 0xFFFFFFu);
    EXPECT_EQ(surface.BackStyle(), cMemDC::BS_OPAQUE);
    EXPECT_EQ(surface.DrawMode(), Gdi::R2_COPYPEN);
}

TEST(cMemDCLifeCycle, InitAgainAndDestroyFreeTheMemorySurface)
{
    cMemDC surface;
    const Gdi::Handle first = surface.Init(8, 4);
    // The bitmap and font must be asked for now, because after the second Init the first context
    // no longer exists to name them.
    const Gdi::Handle firstBitmap = Gdi::currentObject(first, ObjectType::Bitmap);
    const Gdi::Handle firstFont = Gdi::currentObject(first, ObjectType::Font);
    ASSERT_EQ(Gdi::objectType(firstBitmap), ObjectType::Bitmap);
    EXPECT_EQ(Gdi::bitmapImage(firstBitmap).size(), QSize(8, 4));

    const Gdi::Handle second = surface.Init(8, 4);
    // The same size does not bring the old context back: Init makes a new one, so a handle kept by
    // a caller is stale after it.
    EXPECT_NE(second, first);
    // The context goes together with the bitmap and the font that were selected into it.
    for (const Gdi::Handle gone : {first, firstBitmap, firstFont})
        EXPECT_FALSE(alive(gone));

    const Gdi::Handle secondBitmap = Gdi::currentObject(second, ObjectType::Bitmap);
    surface.Destroy();
    EXPECT_FALSE(surface.IsCreated());
    EXPECT_EQ(surface.hdc(), 0u);
    // The size of the last Init outlives the surface. A width above 0 therefore does not mean that
    // there is something to draw on; IsCreated tells that.
    EXPECT_EQ(surface.Width(), 8);
    EXPECT_EQ(surface.Height(), 4);
    EXPECT_FALSE(alive(second));
    EXPECT_FALSE(alive(secondBitmap));
    surface.Destroy(); // nothing left to do
}

TEST(cMemDCLifeCycle, InitTakesAParentsColoursAndModeAndRefusesABadParent)
{
    const Gdi::Handle parent = Gdi::createCompatibleDC(0);
    // Three values that differ from the defaults of black on opaque white, so the checks show that
    // they came from the parent.
    Gdi::setTextColor(parent, Red);
    Gdi::setBkColor(parent, Green);
    Gdi::setBkMode(parent, Gdi::Transparent);
    cMemDC surface;
    surface.Init(4, 4, parent);
    EXPECT_EQ(surface.ForeColor(), Red);
    EXPECT_EQ(surface.BackColor(), Green);
    EXPECT_EQ(surface.BackStyle(), cMemDC::BS_TRANSPARENT);
    surface.Destroy();
    // The parent is a model for the settings and stays the caller's, who deletes it.
    EXPECT_TRUE(alive(parent));
    Gdi::deleteDC(parent);

    // A handle that names no context and a negative size both end in a return value of 0 and an
    // uncreated surface, with nothing thrown.
    EXPECT_EQ(surface.Init(4, 4, 0xDEAD), 0u);
    EXPECT_FALSE(surface.IsCreated());
    EXPECT_EQ(surface.Init(-1, 4), 0u);
    EXPECT_FALSE(surface.IsCreated());
}

TEST(cMemDCLifeCycle, AWrappingSurfaceDressesTheWindowSurfaceAndUndressesIt)
{
    // The context draws straight into this image, so the image must outlive it; the context is
    // deleted at the end of the test.
    QImage window(20, 10, QImage::Format_RGB32);
    window.fill(Qt::black);
    const Gdi::Handle dc = Gdi::createSurfaceDC(&window);
    // The context's own objects are noted before Init, as they are what Destroy has to put back.
    const Gdi::Handle ownFont = Gdi::currentObject(dc, ObjectType::Font);
    const Gdi::Handle ownPen = Gdi::currentObject(dc, ObjectType::Pen);
    const Gdi::Handle ownBrush = Gdi::currentObject(dc, ObjectType::Brush);
    Gdi::Handle pen = 0;
    Gdi::Handle brush = 0;
    {
        cMemDC surface;
        // With a context as the fourth argument Init makes none of its own and returns the one it
        // was given.
        EXPECT_EQ(surface.Init(20, 10, 0, dc), dc);
        EXPECT_FALSE(surface.IsMemoryDC());
        EXPECT_NE(Gdi::currentObject(dc, ObjectType::Font), ownFont);
        surface.FillRect(0, 0, 5, 5, Red);
        // Right and bottom lie outside the filled area: a fill to 5 ends at pixel 4, and pixel (5,
        // 5) stays black.
        EXPECT_EQ(window.pixel(4, 4), qRgb(255, 0, 0));
        EXPECT_EQ(window.pixel(5, 5), qRgb(0, 0, 0));

        pen = Gdi::createPen(Gdi::PenSolid, 1, Blue);
        brush = Gdi::createSolidBrush(Blue);
        // From here on the surface owns both objects, and the test must not delete them itself.
        surface.setPen(pen);
        surface.setBrush(brush);
        // For a wrapped context Destroy selects the original font, pen and brush again and deletes
        // those handed over, but stays attached. That differs from a memory surface, whose handle
        // becomes 0.
        surface.Destroy();
        EXPECT_TRUE(surface.IsCreated());
        EXPECT_EQ(surface.hdc(), dc);
        EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Font), ownFont);
        EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Pen), ownPen);
        EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Brush), ownBrush);
        EXPECT_FALSE(alive(pen));
        EXPECT_FALSE(alive(brush));

        // Still attached: it draws on, and letting it go leaves the context alone.
        surface.setFont(fontOf("DejaVu Sans", 20));
        surface.FillRect(10, 0, 11, 1, Green);
        EXPECT_EQ(window.pixel(10, 0), qRgb(0, 255, 0));
    }
    // The surface went out of scope with a font set after Destroy. Its end must select the
    // original font once more, and must not delete a context it did not create.
    EXPECT_EQ(Gdi::objectType(dc), ObjectType::DeviceContext);
    EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Font), ownFont);
    Gdi::deleteDC(dc);
}

TEST(cMemDCLifeCycle, AnErrorOnItsWayOutPassesTheEndOfASurface)
{
    try {
        cMemDC surface;
        surface.Init(4, 4);
        // A pen is selected so that the destructor has an object to restore and free while the
        // error is passing.
        surface.setPen(Gdi::createPen(Gdi::PenSolid, 1, Red));
        // The destructor runs while the stack unwinds. An exception leaving it there would end the
        // program, and the error must arrive with its number and texts unchanged.
        throw ComponentError(91, QStringLiteral("Object variable not set"), QStringLiteral("Caller"));
    } catch (const ComponentError &error) {
        EXPECT_EQ(error.number(), 91);
        EXPECT_EQ(error.description(), "Object variable not set");
        EXPECT_EQ(error.source(), "Caller");
    }
}

TEST(cMemDCFont, TheWrittenFontIsSelectedWithItsPixelHeightCutTowardZero)
{
    cMemDC surface;
    surface.setFont(fontOf("DejaVu Sans", 30)); // before Init: forgotten
    surface.Init();
    const qint32 initial = surface.FontHeight();
    EXPECT_LT(initial, surface.Font()->size() * 2);

    // Each call selects a new font and returns the height of its cell, which is larger than the
    // requested letter height but grows with it.
    auto heightAt = [&](double points) {
        surface.setFont(fontOf("DejaVu Sans", points));
        return surface.FontHeight();
    };
    // 8 points are 10.67 pixels and 7.9 points 10.53: both 10. 8.25 and 8.3 are 11.
    EXPECT_EQ(heightAt(8), heightAt(7.9));
    // At 96 pixels and 72 points to the inch, 8.25 points are exactly 11 pixels and 8.3 are 11.07,
    // cut to 11.
    EXPECT_EQ(heightAt(8.25), heightAt(8.3));
    // Rounding would turn the 10.67 pixels of 8 points into 11 as well, and the two heights would
    // be equal.
    EXPECT_LT(heightAt(8), heightAt(8.25));

    const Gdi::Handle before = Gdi::currentObject(surface.hdc(), ObjectType::Font);
    surface.setFont(fontOf("DejaVu Sans", 10));
    // Writing a font frees the one selected before it, so a font handle read from the context is
    // valid until the next write.
    EXPECT_FALSE(alive(before));

    surface.setFont(nullptr); // the font mapper's default face and height
    EXPECT_GT(surface.FontHeight(), 0);

    // A size whose pixel height no font request holds leaves the height to the mapper, as
    // a size of 0 does: the face's cell at the mapper's default height (faces differ in
    // their cells, so this is not the default face's cell).
    const qint32 mapperHeight = heightAt(0);
    EXPECT_GT(mapperHeight, 0);
    // 2e9 points are about 2.67e9 pixels, beyond the largest 32-bit number, 2147483647, and -2e9
    // is as far off below zero. The larger values would leave arbitrary low bits if they were
    // simply cut to 32 bits.
    for (const double points : {2e9, -2e9, 1e13, 9e14}) {
        SCOPED_TRACE(points);
        EXPECT_EQ(heightAt(points), mapperHeight);
    }
}

TEST(cMemDCFont, TheFontReadDescribesTheSelectedFontFromItsCell)
{
    cMemDC surface;
    surface.Init();
    // The values differ from those of a plain font, so a field that was not carried over would be
    // noticed.
    auto written = fontOf("DejaVu Sans", 8.25, 600);
    written->setItalic(true);
    written->setUnderline(true);
    written->setStrikethrough(true);
    written->setCharset(2);
    surface.setFont(written);

    const OleFontPtr read = surface.Font();
    ASSERT_NE(read, nullptr);
    // The read font is built from what is selected in the context, so changing it does not change
    // the object that was written.
    EXPECT_NE(read, written);
    EXPECT_NE(surface.Font(), read); // a new object every time
    EXPECT_EQ(read->name(), "DejaVu Sans");
    EXPECT_EQ(read->weight(), 600);
    // A weight of 600 already counts as bold, though it is below the usual 700.
    EXPECT_TRUE(read->bold());
    EXPECT_TRUE(read->italic());
    EXPECT_TRUE(read->underline());
    EXPECT_TRUE(read->strikethrough());
    EXPECT_EQ(read->charset(), 2);
    // The size comes from the cell and not from the size written. A cell of 13 pixels would read
    // as 9.75 points although 8.25 were asked for.
    EXPECT_DOUBLE_EQ(read->size(), surface.FontHeight() * 72 / 96.0);

    // The cell includes the internal leading, so writing the read font back grows it.
    const qint32 height = surface.FontHeight();
    // With such a cell, 9.75 points would ask for letters of 13 pixels where 8.25 asked for 11,
    // and the new cell is higher again. Copying a font from surface to surface this way enlarges
    // it at each step.
    surface.setFont(read);
    EXPECT_GT(surface.FontHeight(), height);
}

TEST(cMemDCAttributes, ColoursTranslateAndModesPassUnchanged)
{
    cMemDC surface;
    surface.Init(1, 1);
    // The high bit marks a system colour and the low bits give its index. The translation happens
    // on writing, so reading returns the actual colour and not the value written.
    surface.setForeColor(0x8000000F);
    surface.setBackColor(0x80000010);
    EXPECT_EQ(surface.ForeColor(), OleColors::systemColor(OleColors::ButtonFace));
    EXPECT_EQ(surface.BackColor(), OleColors::systemColor(OleColors::ButtonShadow));
    for (const qint32 style : {cMemDC::BS_TRANSPARENT, cMemDC::BS_OPAQUE, cMemDC::BS_NEWTRANSPARENT}) {
        surface.setBackStyle(style);
        EXPECT_EQ(surface.BackStyle(), style);
    }
}

// Each binary raster operation of a one-pixel line, on every pair of pen and
// destination bits (through two colours whose channels hold all four pairs).
TEST(cMemDCAttributes, DrawModeCombinesThePenWithTheSurface)
{
    struct Case
    {
        int mode;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        quint32 (*expected)(quint32 pen, quint32 dst);
    };
    const Case cases[] = {
        {Gdi::R2_BLACK, [](quint32, quint32) { return 0u; }},
        {Gdi::R2_NOTMERGEPEN, [](quint32 p, quint32 d) { return ~(p | d); }},
        {Gdi::R2_MASKNOTPEN, [](quint32 p, quint32 d) { return ~p & d; }},
        {Gdi::R2_NOTCOPYPEN, [](quint32 p, quint32) { return ~p; }},
        {Gdi::R2_MASKPENNOT, [](quint32 p, quint32 d) { return p & ~d; }},
        {Gdi::R2_NOT, [](quint32, quint32 d) { return ~d; }},
        {Gdi::R2_XORPEN, [](quint32 p, quint32 d) { return p ^ d; }},
        {Gdi::R2_NOTMASKPEN, [](quint32 p, quint32 d) { return ~(p & d); }},
        {Gdi::R2_MASKPEN, [](quint32 p, quint32 d) { return p & d; }},
        {Gdi::R2_NOTXORPEN, [](quint32 p, quint32 d) { return ~(p ^ d); }},
        {Gdi::R2_NOP, [](quint32, quint32 d) { return d; }},
        {Gdi::R2_MERGENOTPEN, [](quint32 p, quint32 d) { return ~p | d; }},
        {Gdi::R2_COPYPEN, [](quint32 p, quint32) { return p; }},
        {Gdi::R2_MERGEPENNOT, [](quint32 p, quint32 d) { return p | ~d; }},
        {Gdi::R2_MERGEPEN, [](quint32 p, quint32 d) { return p | d; }},
        {Gdi::R2_WHITE, [](quint32, quint32) { return 0xFFFFFFu; }},
    };
    // In the top byte 0x3C stands over 0x5A, 00111100 over 01011010, so the bit pairs 0/0, 0/1,
    // 1/0 and 1/1 each occur twice. Two modes that differ in a single pair therefore give
    // different colours. XOR, for example, gives 0x66AAC3.
    constexpr ColorRef Pen = 0x3C0FF0;
    constexpr ColorRef Surface = 0x5AA533;
    cMemDC surface;
    surface.Init(2, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        surface.setDrawMode(c.mode);
        EXPECT_EQ(surface.DrawMode(), c.mode);
        // The previous mode has changed this pixel, so it is set anew. SetPixel writes the colour
        // as it is, whatever the draw mode.
        surface.SetPixel(0, 0, Surface);
        surface.DrawLine(0, 0, 1, 0, Pen);
        // The complement also sets the top byte, which a colour does not use: ~0x5AA533 is
        // 0xFFA55ACC, compared as 0xA55ACC.
        EXPECT_EQ(surface.GetPixel(0, 0), c.expected(Pen, Surface) & 0xFFFFFF);
    }

    // A mode outside the sixteen is refused: lines keep the last valid one.
    surface.setDrawMode(Gdi::R2_COPYPEN);
    // Valid modes run from 1 to 16, so 0 and 17 are the nearest values outside. In the last valid
    // mode, R2_COPYPEN, the line shows the plain pen colour.
    for (const qint32 invalid : {0, 17, -1}) {
        SCOPED_TRACE(invalid);
        surface.setDrawMode(invalid);
        EXPECT_EQ(surface.DrawMode(), Gdi::R2_COPYPEN);
        surface.SetPixel(0, 0, Surface);
        surface.DrawLine(0, 0, 1, 0, Pen);
        EXPECT_EQ(surface.GetPixel(0, 0), Pen);
    }
}

TEST(cMemDCAttributes, BrushesAndPensHandedOverBelongToTheSurface)
{
    cMemDC surface;
    const Gdi::Handle dc = surface.Init(2, 2);
    // The context's original brush, which has to come back when the surface's brush is taken away.
    const Gdi::Handle ownBrush = Gdi::currentObject(dc, ObjectType::Brush);

    const Gdi::Handle h = Gdi::createSolidBrush(Red);
    surface.setBrush(h);
    EXPECT_EQ(surface.Brush(), h);
    EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Brush), h);
    // Writing 0 selects the original brush again and frees the one handed over. A brush cannot be
    // lent: after setBrush the caller must not use it for longer than the surface does.
    surface.setBrush(0);
    EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Brush), ownBrush);
    EXPECT_FALSE(alive(h));

    const Gdi::Handle h1 = Gdi::createSolidBrush(Red);
    const Gdi::Handle h2 = Gdi::createSolidBrush(Green);
    surface.setBrush(h1);
    surface.setBrush(h2);
    EXPECT_FALSE(alive(h1));
    EXPECT_TRUE(alive(h2));

    // The dot brush belongs to the surface from the start. Unlike a brush handed over, it survives
    // being replaced, and DotBrush keeps returning the same handle until Destroy.
    const Gdi::Handle dots = surface.DotBrush();
    surface.setBrush(dots);
    EXPECT_FALSE(alive(h2));
    surface.setBrush(0);
    EXPECT_TRUE(alive(dots));
    EXPECT_EQ(surface.DotBrush(), dots);

    const Gdi::Handle p1 = Gdi::createPen(Gdi::PenSolid, 1, Red);
    const Gdi::Handle p2 = Gdi::createPen(Gdi::PenSolid, 1, Green);
    surface.setPen(p1);
    surface.setPen(p2);
    EXPECT_FALSE(alive(p1));
    EXPECT_EQ(surface.Pen(), p2);

    // Destroy frees the pen still selected and also the dot brush, although that one is no longer
    // selected.
    surface.Destroy();
    EXPECT_FALSE(alive(p2));
    EXPECT_FALSE(alive(dots));

    surface.Init(2, 2);
    // The handle of the freed dot brush is not kept across Init; a new brush is made on demand.
    EXPECT_NE(surface.DotBrush(), dots);
}

TEST(cMemDCFills, FillRectFindsItsRectangleAndBrush)
{
    struct Case
    {
        const char *name;
        qint32 left, top, right, bottom;
        OleColor color;
        bool useBrush;
        QRect filled; // empty: nothing
        ColorRef with;
    };
    // A right edge smaller than left means the surface's edge, and the same holds for bottom and
    // top. Left 2, top 1, right 0, bottom 3 fills columns 2 to 5 of rows 1 and 2. Equal edges are
    // an empty rectangle and do not reach out.
    const Case cases[] = {
        {"whole surface", 0, 0, -1, -1, Red, false, QRect(0, 0, 6, 4), Red},
        {"right before left reaches the edge", 2, 1, 0, 3, Red, false, QRect(2, 1, 4, 2), Red},
        {"bottom above top reaches the edge", 1, 2, 3, 0, Red, false, QRect(1, 2, 2, 2), Red},
        {"right equal to left", 2, 0, 2, 4, Red, false, QRect(), Red},
        {"neither colour nor brush", 0, 0, -1, -1, cMemDC::NoColor, false, QRect(), Red},
        {"the brush", 1, 1, 3, 3, cMemDC::NoColor, true, QRect(1, 1, 2, 2), Blue},
        {"the colour wins over the brush", 1, 1, 3, 3, Red, true, QRect(1, 1, 2, 2), Red},
        {"a system colour", 0, 0, 1, 1, 0x80000014, false, QRect(0, 0, 1, 1), 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cMemDC surface;
        surface.Init(6, 4);
        surface.Cls(Green);
        const Gdi::Handle brush = c.useBrush ? Gdi::createSolidBrush(Blue) : 0;
        surface.FillRect(c.left, c.top, c.right, c.bottom, c.color, brush);
        // Comparing the whole surface, and not just the rectangle, also catches a fill that runs
        // over its edges.
        const QImage pixels = ImageOracle::pixelsOf(surface);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(ImageOracle::colorAt(pixels, x, y), c.filled.contains(x, y) ? c.with : Green) << x << "," << y;
        }
        if (brush != 0) {
            // FillRect borrows its brush, whereas setBrush takes it over, so here the caller has
            // to delete it.
            EXPECT_TRUE(alive(brush)); // still the caller's
            Gdi::deleteObject(brush);
        }
    }
}

// The dot brush mixes the text and background colours like ImageMagick's 50% grey
// pattern mixes black and white, the checkerboard's phase aside.
TEST(cMemDCFills, TheDotBrushIsTheGray50Checkerboard)
{
    // One column more than the surface, to look at it one pixel further on.
    const QImage pattern = ImageOracle::read({"-size", "14x9", "pattern:gray50"});
    ASSERT_EQ(pattern.size(), QSize(14, 9));
    cMemDC surface;
    surface.Init(13, 9);
    surface.setForeColor(Red);
    surface.setBackColor(Blue);
    // The colour must be NoColor, as a colour would win over the brush.
    surface.FillRect(0, 0, -1, -1, cMemDC::NoColor, surface.DotBrush());
    const QImage filled = ImageOracle::pixelsOf(surface);

    // Black in the pattern must be the text colour and white the background colour; a pattern
    // pixel of another shade fails. With phase 1 and x = 12 the lookup reads column 13, the last
    // of the 14.
    auto matches = [&](int phase) {
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 13; ++x) {
                const bool black = pattern.pixel(x + phase, y) == qRgb(0, 0, 0);
                const bool white = pattern.pixel(x + phase, y) == qRgb(255, 255, 255);
                const ColorRef got = ImageOracle::colorAt(filled, x, y);
                if (!(black && got == Red) && !(white && got == Blue))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(matches(0) || matches(1));
}

TEST(cMemDCFills, ImageIsASnapshotOfTheWholeSurface)
{
    cMemDC surface;
    surface.Init(5, 3);
    surface.Cls(Green);
    // The last pixel of the last row, which would be missing from a snapshot one pixel too small.
    surface.SetPixel(4, 2, Red);
    const OlePicture picture = surface.Image();
    ASSERT_EQ(picture.type(), OlePicture::Type::Bitmap);
    const QImage pixels = picture.image();
    ASSERT_EQ(pixels.size(), QSize(5, 3));
    EXPECT_EQ(pixels.pixel(4, 2), qRgb(255, 0, 0));
    EXPECT_EQ(pixels.pixel(0, 0), qRgb(0, 255, 0));
    // The surface is painted over after the snapshot. The picture must still be green, so it holds
    // its own copy of the pixels.
    surface.Cls(Blue);
    EXPECT_EQ(picture.image().pixel(0, 0), qRgb(0, 255, 0));
    // A second call makes a new picture, so two snapshots do not compare equal.
    EXPECT_NE(surface.Image(), picture);
}

} // namespace
