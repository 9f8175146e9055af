/*
 * Checks how cMemDC copies its pixels to another device context: plainly with a raster operation,
 * with one colour left out, and as a disabled picture in shadow and highlight. A test paints a
 * small source, copies it onto a Window filled with Paper, and compares the result as rows of
 * characters in which '.' marks untouched pixels. The transparent copy is also compared with
 * ImageMagick's result for the same images. Further tests cover clipping, missing surfaces and the
 * state of the source after a copy.
 */
#include "shortcutbar/format/cmemdc.h"

#include "tests/shortcutbar/format/imageoracle.h"
#include "tests/shortcutbar/format/surfacetools.h"
#include "tests/testmain/qtprinters.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A window surface with a device context over it, as a destination.
struct Window
{
    // The context draws into this image through its address, so the image has to outlive it. The
    // destructor deletes the context before the members go.
    QImage image;
    Gdi::Handle dc;
    Window(int width, int height, ColorRef fill = Paper)
        : image(width, height, QImage::Format_RGB32)
    {
        image.fill(OleColors::fromColorRef(fill));
        dc = Gdi::createSurfaceDC(&image);
    }
    ~Window() { Gdi::deleteDC(dc); }
    ColorRef at(int x, int y) const { return ImageOracle::colorAt(image, x, y); }
};

// Paints the surface from rows of characters: each character's colour from the key.
void paint(cMemDC &surface, const QStringList &rows, const QHash<QChar, ColorRef> &key)
{
    // A character missing from the key paints black, because QHash::value() then returns 0.
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x)
            surface.SetPixel(x, y, key.value(rows[y][x]));
    }
}

// The window's pixels as rows of characters, from the key ('?' for other colours).
QStringList windowRows(const Window &window, const QHash<ColorRef, QChar> &key)
{
    QStringList rows;
    for (int y = 0; y < window.image.height(); ++y) {
        QString row;
        for (int x = 0; x < window.image.width(); ++x)
            row += key.value(window.at(x, y), u'?');
        rows << row;
    }
    return rows;
}

TEST(cMemDCBitBlt, CopiesToTheParentOrTheGivenContextWithTheRasterOperation)
{
    // One column and one row larger than the surface, so a copy that goes too far would overwrite
    // visible Paper.
    Window parent(4, 3);
    cMemDC surface;
    surface.Init(3, 2, parent.dc);
    surface.Cls(Red);
    // A single odd pixel in the last corner would reveal a flipped or shifted copy.
    surface.SetPixel(2, 1, White);
    surface.BitBlt(); // everything: the whole surface to the parent at (0, 0)
    EXPECT_EQ(windowRows(parent, {{Red, u'r'}, {White, u'w'}, {Paper, u'.'}}), QStringList({"rrr.", "rrw.", "...."}));

    struct Case
    {
        quint32 rop;
        // Works out the expected pixel from source and destination, in that order. Inverting also
        // sets the high byte, which the comparison masks off: ~0x5AC30F is 0xFFA53CF0, compared as
        // 0xA53CF0.
        quint32 (*expected)(quint32 source, quint32 destination);
    };
    const Case cases[] = {
        {Gdi::SRCCOPY, [](quint32 s, quint32) { return s; }},
        {Gdi::SRCINVERT, [](quint32 s, quint32 d) { return s ^ d; }},
        {Gdi::SRCAND, [](quint32 s, quint32 d) { return s & d; }},
        {Gdi::SRCPAINT, [](quint32 s, quint32 d) { return s | d; }},
        {Gdi::NOTSRCCOPY, [](quint32 s, quint32) { return ~s; }},
        {Gdi::DSTINVERT, [](quint32, quint32 d) { return ~d; }},
        {Gdi::PATCOPY, [](quint32, quint32) { return 0xFFFFFFu; }}, // the white stock brush
        {Gdi::BLACKNESS, [](quint32, quint32) { return 0u; }},
    };
    // Three different channel bytes, so swapped channels would not pass unnoticed.
    constexpr ColorRef Source = 0x5AC30F;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.rop));
        Window other(3, 3);
        surface.Cls(Source);
        // Copies one pixel to the middle of a 3 by 3 window. The two corners checked below show
        // that position and size are respected.
        surface.BitBlt(other.dc, 1, 1, 1, 1, 0, 0, c.rop);
        EXPECT_EQ(other.at(1, 1), c.expected(Source, Paper) & 0xFFFFFF);
        EXPECT_EQ(other.at(0, 0), Paper);
        EXPECT_EQ(other.at(2, 2), Paper);
    }
}

TEST(cMemDCBitBlt, StaysInsideBothImagesAndNeedsADestination)
{
    cMemDC surface;
    surface.Init(3, 3);
    surface.Cls(Red);
    Window window(4, 4);
    // Both limits apply: from (1, 1) a 3 by 3 source has 2 by 2 pixels left, and from (2, 2) the 4
    // by 4 window has room for just as many.
    surface.BitBlt(window.dc, 2, 2, 5, 5, 1, 1); // a 2 by 2 block of source reaches (2, 2)
    EXPECT_EQ(windowRows(window, {{Red, u'r'}, {Paper, u'.'}}), QStringList({"....", "....", "..rr", "..rr"}));

    surface.BitBlt(); // no parent: nothing, no error
    // Without Init() there is nothing to copy. The check is that these three calls return quietly.
    cMemDC none;
    none.BitBlt(window.dc);
    none.TransBlt(window.dc);
    none.DisabledBlt(window.dc);
}

// The transparent copy against ImageMagick: the source composed over the destination
// with its magenta made transparent.
TEST(cMemDCTransBlt, EqualsACompositeWithMagentaTransparent)
{
    // The fixed seed gives the same pixels in each run, so a failure can be repeated.
    QRandomGenerator random(17);
    // Magenta stands twice to make transparent pixels more frequent. 0xFE00FF and 0xFF00FE miss it
    // by one level and must be copied, which rules out an approximate match.
    const ColorRef palette[] = {Magenta, Magenta, Red, White, 0x000000, 0x00FF00, 0xFE00FF, 0xFF00FE, 0x123456};
    cMemDC source;
    source.Init(7, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            source.SetPixel(x, y, palette[random.bounded(int(std::size(palette)))]);
    }
    cMemDC destination;
    destination.Init(11, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 11; ++x)
            destination.SetPixel(x, y, random.generate() & 0xFFFFFF);
    }
    QTemporaryDir folder;
    const QString src = folder.filePath("src.png");
    const QString dst = folder.filePath("dst.png");
    // Both files must be written before TransBlt(), which changes the destination.
    ASSERT_TRUE(source.Image().image().save(src));
    ASSERT_TRUE(destination.Image().image().save(dst));
    const QImage expected = ImageOracle::read(
        {dst, "(", src, "-transparent", "#FF00FF", ")", "-geometry", "+3+2", "-composite"});
    ASSERT_EQ(expected.size(), QSize(11, 8));

    // The offset matches the "+3+2" given to ImageMagick, and the 7 by 5 source fits: it ends at
    // column 10 of 11 and row 7 of 8. The mask is left to its default, which has to be magenta.
    source.TransBlt(destination.hdc(), 3, 2);
    EXPECT_EQ(ImageOracle::pixelsOf(destination), expected.convertToFormat(QImage::Format_RGB32));
}

TEST(cMemDCTransBlt, TheMaskColourDecidesWhatShows)
{
    cMemDC surface;
    surface.Init(3, 2);
    const QHash<QChar, ColorRef> key = {{u'm', Magenta}, {u'r', Red}, {u'f', OleColors::systemColor(OleColors::ButtonFace)}};
    const QHash<ColorRef, QChar> seen = {{Magenta, u'm'}, {Red, u'r'}, {Paper, u'.'},
                                         {OleColors::systemColor(OleColors::ButtonFace), u'f'}};
    struct Case
    {
        const char *name;
        QStringList source;
        OleColor mask;
        QStringList expected;
    };
    // In the last case the mask is the system colour for the button face. The 'f' pixels drop out
    // while magenta is copied like any other colour: "mff" becomes "m..".
    const Case cases[] = {
        {"no mask pixel: a plain copy", {"rrr", "rfr"}, Magenta, {"rrr", "rfr"}},
        {"all mask: unchanged", {"mmm", "mmm"}, Magenta, {"...", "..."}},
        {"some mask", {"mrm", "rmr"}, Magenta, {".r.", "r.r"}},
        {"a system colour as mask", {"frf", "mff"}, 0x8000000F, {".r.", "m.."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        paint(surface, c.source, key);
        Window window(3, 2);
        // Zero for width and height means the full size, as the cases expect all six pixels to be
        // handled.
        surface.TransBlt(window.dc, 0, 0, 0, 0, 0, 0, c.mask);
        EXPECT_EQ(windowRows(window, seen), c.expected);
    }
}

TEST(cMemDCDisabledBlt, DarkPixelsInShadowOverAHighlightCopy)
{
    const ColorRef shadow = OleColors::systemColor(OleColors::ButtonShadow);
    const ColorRef highlight = OleColors::systemColor(OleColors::ButtonHighlight);
    const QHash<QChar, ColorRef> key = {{u'.', White}, {u'k', 0x000000}, {u'r', Red}, {u'm', Magenta}};
    struct Case
    {
        const char *name;
        QStringList source;
        OleColor mask;
        ColorRef sourceBackground;
        QStringList expected;
    };
    // A shape pixel turns to shadow in place and gives a highlight one pixel right and down,
    // unless shadow covers it. In the first case the 'k' at (0, 0) would light (1, 1), but that is
    // shadow itself; the 'k' at (1, 1) lights (2, 2). In the last case red is the background, so
    // the white pixels form the shape although white is the mask.
    const Case cases[] = {
        {"white mask", {"k...", ".kr.", "...k"}, White, White, {"s...", ".ss.", "..hs"}},
        {"the mask is background", {"k.m.", "mkrm", "...k"}, Magenta, White, {"s...", ".ss.", "..hs"}},
        {"white stays background under a mask", {"kmm.", "m.mm", "mmmm"}, Magenta, White, {"s...", ".h..", "...."}},
        {"the source's background colour", {"rr..", "r.rr", "rrrr"}, White, Red, {"..ss", ".s.h", "..h."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cMemDC surface;
        surface.Init(4, 3);
        surface.setBackColor(c.sourceBackground);
        paint(surface, c.source, key);
        // One pixel larger each way than the source. The 'k' at (3, 2) would throw its highlight
        // to (4, 3), which has to stay Paper, hence the extra '.' column and row in the
        // expectation.
        Window window(5, 4);
        surface.DisabledBlt(window.dc, 0, 0, 0, 0, 0, 0, c.mask);
        QStringList expected = c.expected;
        for (QString &row : expected)
            row += u'.';
        expected << ".....";
        EXPECT_EQ(windowRows(window, {{shadow, u's'}, {highlight, u'h'}, {Paper, u'.'}}), expected);
    }

    // Colours of one's own.
    cMemDC surface;
    surface.Init(2, 2);
    surface.Cls(White);
    surface.SetPixel(0, 0, 0x000000);
    Window window(2, 2);
    // The highlight colour comes before the shadow colour: the black pixel turns magenta and its
    // lower right neighbour red.
    surface.DisabledBlt(window.dc, 0, 0, 0, 0, 0, 0, White, Red, Magenta);
    EXPECT_EQ(windowRows(window, {{Red, u'h'}, {Magenta, u's'}, {Paper, u'.'}}), QStringList({"s.", ".h"}));
}

TEST(cMemDCDisabledBlt, TheSourceIsOnlyRead)
{
    cMemDC surface;
    const Gdi::Handle dc = surface.Init(3, 3);
    surface.setBackColor(Red);
    surface.setForeColor(Magenta);
    surface.Cls(White);
    surface.SetPixel(1, 1, 0x000000);
    // Bitmap, pixels and both colours are noted before the copies, so anything a copy changes for
    // its own work must be put back.
    const Gdi::Handle bitmap = Gdi::currentObject(dc, Gdi::ObjectType::Bitmap);
    const QImage before = ImageOracle::pixelsOf(surface);
    Window window(3, 3);
    surface.DisabledBlt(window.dc, 0, 0, 0, 0, 0, 0, Magenta);
    surface.TransBlt(window.dc);
    EXPECT_EQ(ImageOracle::pixelsOf(surface), before);
    EXPECT_EQ(surface.BackColor(), Red);
    EXPECT_EQ(surface.ForeColor(), Magenta);
    EXPECT_EQ(Gdi::currentObject(dc, Gdi::ObjectType::Bitmap), bitmap);
}

} // namespace
