/*
 * Paints pictures of several kinds onto small surfaces and compares the result as text. imageOf
 * builds the source picture from rows of letters, a PictureSheet supplies a paper-coloured target,
 * and rowsOf reads the painted pixels back into letters, so a failure shows the picture itself.
 * The later tests let painting create the surface, emboss pictures as disabled, and go the other
 * way by extracting an icon from a surface.
 */
#include "shortcutbar/format/cmemdc.h"

#include "tests/shortcutbar/format/imageoracle.h"
#include "tests/shortcutbar/format/surfacetools.h"
#include "tests/testmain/qtprinters.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The first row sets the width, so there must be at least one row and no later row may be shorter.
// A letter missing from the key gives the value 0, a fully transparent pixel.
QImage imageOf(const QStringList &rows, const QHash<QChar, QRgb> &key)
{
    // The format has to carry alpha, or the blanks would turn into opaque black.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, key.value(rows[y][x]));
    }
    return image;
}

const QHash<QChar, QRgb> PixelKey = {
    {u'r', qRgb(255, 0, 0)}, {u'k', qRgb(0, 0, 0)}, {u'm', qRgb(255, 0, 255)}, {u' ', qRgba(0, 0, 0, 0)}};

// The reverse of imageOf for a painted surface. A colour outside the key shows as '?', so a
// blended or wrong pixel fails the comparison at its own place.
QStringList rowsOf(const cMemDC &surface, const QHash<ColorRef, QChar> &key)
{
    QStringList rows;
    for (int y = 0; y < surface.Height(); ++y) {
        QString row;
        for (int x = 0; x < surface.Width(); ++x)
            row += key.value(surface.GetPixel(x, y), u'?');
        rows << row;
    }
    return rows;
}

const QHash<ColorRef, QChar> SeenKey = {{Paper, u'.'}, {Red, u'r'}, {Black, u'k'}, {Magenta, u'm'}};

struct PictureSheet : cMemDC
{
    PictureSheet(int width, int height)
    {
        // Init has to come first, because a surface that is not created ignores drawing. After Cls
        // each pixel that painting leaves alone reads as '.'.
        Init(width, height);
        Cls(Paper);
    }
};

TEST(cMemDCPaintPicture, ABitmapIsCopiedUnstretchedWithTheOperationOrTheMask)
{
    const OlePicture bitmap = OlePicture::fromBitmap(imageOf({"rmk", "mrr"}, PixelKey));
    struct Case
    {
        const char *name;
        qint32 x, y, width, height, xSrc, ySrc;
        quint32 rop;
        OleColor mask;
        QStringList expected;
    };
    // A width and height of 0 ask for the picture's own 3 by 2 pixels, and 5 by 4 still paints
    // just those. Source point (1, 1) with size 2 by 1 takes the last two letters of "mrr". With
    // Magenta as the mask, "rmk" painted at x = 2 becomes "..r.k": the paper shows through, and
    // BLACKNESS blackens nothing.
    const Case cases[] = {
        {"its own size", 1, 1, 0, 0, 0, 0, Gdi::SRCCOPY, cMemDC::NoColor, {".....", ".rmk.", ".mrr.", "....."}},
        {"never stretched", 0, 0, 5, 4, 0, 0, Gdi::SRCCOPY, cMemDC::NoColor, {"rmk..", "mrr..", ".....", "....."}},
        {"from a source point", 0, 0, 2, 1, 1, 1, Gdi::SRCCOPY, cMemDC::NoColor, {"rr...", ".....", ".....", "....."}},
        {"the raster operation", 0, 0, 1, 1, 0, 0, Gdi::BLACKNESS, cMemDC::NoColor, {"k....", ".....", ".....", "....."}},
        {"the mask left out, the operation unused", 2, 1, 0, 0, 0, 0, Gdi::BLACKNESS, Magenta,
         {".....", "..r.k", "...rr", "....."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, so that nothing painted earlier can show through.
        PictureSheet sheet(5, 4);
        sheet.PaintPicture(bitmap, c.x, c.y, c.width, c.height, c.xSrc, c.ySrc, c.rop, c.mask);
        EXPECT_EQ(rowsOf(sheet, SeenKey), c.expected);
    }
}

TEST(cMemDCPaintPicture, AnIconKeepsItsTransparencyAndIsStretched)
{
    const OlePicture icon = OlePicture::fromIcon(imageOf({"r ", " k"}, PixelKey));
    PictureSheet sheet(6, 4);
    // Had the source point counted, the red pixel at (0, 0) would be missing; had BLACKNESS
    // counted, it would be black.
    sheet.PaintPicture(icon, 1, 1, 0, 0, 1, 1, Gdi::BLACKNESS, Paper); // source point, operation, mask unused
    EXPECT_EQ(rowsOf(sheet, SeenKey), QStringList({"......", ".r....", "..k...", "......"}));

    PictureSheet stretched(6, 4);
    stretched.PaintPicture(icon, 0, 0, 6, 4);
    // Each of the 2 by 2 pixels becomes a block of 3 by 2. The edges stay sharp, since a blended
    // colour would read as '?'.
    EXPECT_EQ(rowsOf(stretched, SeenKey), QStringList({"rrr...", "rrr...", "...kkk", "...kkk"}));
}

TEST(cMemDCPaintPicture, AMissingSurfaceIsMadeAtThePicturesSize)
{
    struct Case
    {
        const char *name;
        OlePicture picture;
        QSize expected;
    };
    QImage pixels(32, 32, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    // A HIMETRIC unit is a hundredth of a millimetre, 2540 to the inch, and an inch is 96 pixels
    // here. 32 pixels are 846.67 units, kept as 847, which convert back to 32.01 and so to 32. For
    // the rounding case, 40 units are 1.51 pixels and give 2, while 33 are 1.25 and give 1.
    const Case cases[] = {
        {"an icon of 847 HIMETRIC is 32 pixels", OlePicture::fromIcon(pixels), QSize(32, 32)},
        {"2540 HIMETRIC is 96 pixels", OlePicture::fromMetafile(QPicture(), QSize(2540, 1270)), QSize(96, 48)},
        {"rounded to the nearest", OlePicture::fromMetafile(QPicture(), QSize(40, 33), OlePicture::Type::Metafile),
         QSize(2, 1)},
        {"an empty picture: 0 by 0", OlePicture::empty(), QSize(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cMemDC surface;
        surface.PaintPicture(c.picture);
        EXPECT_TRUE(surface.IsCreated());
        EXPECT_EQ(QSize(surface.Width(), surface.Height()), c.expected);
    }
    EXPECT_EQ(OlePicture::fromIcon(pixels).width(), 847);

    cMemDC surface;
    // A null picture differs from the empty one above: the empty one makes a surface of 0 by 0,
    // the null one leaves the surface uncreated.
    surface.PaintPicture(OlePicture());
    surface.PaintDisabledPicture(OlePicture());
    EXPECT_FALSE(surface.IsCreated());
}

TEST(cMemDCPaintPicture, RecordedDrawingsArePlayedScaledIntoTheTarget)
{
    // An inch square (2540 HIMETRIC, 96 pixels): red on the left, black on the right.
    QPicture recording;
    {
        // The painter lives in a block of its own, because the recording is complete once the
        // painter has ended.
        QPainter painter(&recording);
        painter.fillRect(QRect(0, 0, 48, 96), Qt::red);
        painter.fillRect(QRect(48, 0, 48, 96), Qt::black);
    }
    struct Case
    {
        const char *name;
        OlePicture::Type kind;
        qint32 x, y, width, height;
        QStringList expected;
    };
    // The 96 recorded pixels are squeezed into the target width, so at width 4 the red half fills
    // two columns. With x = 4 and width -4 the drawing runs leftwards from column 4 and covers
    // columns 3 to 0, which puts the black half on the left.
    const Case cases[] = {
        {"enhanced, over the whole sheet", OlePicture::Type::EnhancedMetafile, 0, 0, 4, 2, {"rrkk", "rrkk"}},
        {"old format, into a part", OlePicture::Type::Metafile, 1, 0, 2, 1, {".rk.", "...."}},
        {"a negative width mirrors it", OlePicture::Type::EnhancedMetafile, 4, 0, -4, 2, {"kkrr", "kkrr"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PictureSheet sheet(4, 2);
        sheet.PaintPicture(OlePicture::fromMetafile(recording, QSize(2540, 2540), c.kind), c.x, c.y, c.width,
                           c.height, 3, 3, Gdi::BLACKNESS, Paper); // source point, operation, mask unused
        EXPECT_EQ(rowsOf(sheet, SeenKey), c.expected);
    }

    // With no size given, at its own size on a surface made for it.
    cMemDC surface;
    surface.PaintPicture(OlePicture::fromMetafile(recording, QSize(2540, 2540)));
    ASSERT_EQ(surface.Width(), 96);
    // Columns 47 and 48 are the two sides of the colour edge, so a shift of one pixel would fail
    // here.
    EXPECT_EQ(surface.GetPixel(47, 95), Red);
    EXPECT_EQ(surface.GetPixel(48, 0), Black);
}

TEST(cMemDCPaintDisabledPicture, TheMaskAndTheIconsTransparencyAreBackground)
{
    const ColorRef shadow = OleColors::systemColor(OleColors::ButtonShadow);
    const ColorRef highlight = OleColors::systemColor(OleColors::ButtonHighlight);
    // The three colours must differ, or one letter would replace another in the key.
    const QHash<ColorRef, QChar> key = {{Paper, u'.'}, {shadow, u's'}, {highlight, u'h'}};

    PictureSheet sheet(5, 4);
    sheet.PaintDisabledPicture(OlePicture::fromIcon(imageOf({"k  ", " r ", "   "}, PixelKey)), 1, 0);
    // Each visible pixel is drawn in the shadow colour, with a highlight one pixel to the right
    // and below. The highlight of 'k' falls on the pixel of 'r', where the shadow wins; that of
    // 'r' shows at (3, 2).
    EXPECT_EQ(rowsOf(sheet, key), QStringList({".s...", "..s..", "...h.", "....."}));

    PictureSheet masked(5, 4);
    masked.PaintDisabledPicture(OlePicture::fromBitmap(imageOf({"kmm", "mmr"}, PixelKey)), 0, 1, 0, 0, 0, 0, Magenta);
    // The highlight of 'r' would fall at (3, 3), outside the 3 by 2 picture placed at (0, 1), and
    // is cut off.
    EXPECT_EQ(rowsOf(masked, key), QStringList({".....", "s....", ".hs..", "....."}));

    cMemDC fresh;
    fresh.PaintDisabledPicture(OlePicture::fromBitmap(imageOf({"k.", ".."}, {{u'k', qRgb(0, 0, 0)}, {u'.', qRgb(255, 255, 255)}})));
    EXPECT_EQ(QSize(fresh.Width(), fresh.Height()), QSize(2, 2));
    EXPECT_EQ(fresh.GetPixel(0, 0), shadow);
}

// The icon made of the surface, saved as PNG and read by ImageMagick: its alpha is
// clear exactly where the surface had the mask colour.
TEST(cMemDCExtractIcon, AlphaIsClearExactlyUnderTheMaskColour)
{
    cMemDC surface;
    surface.Init(6, 4);
    surface.Cls(Red);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Scatters the mask colour unevenly: columns 0 and 4 in row 0, column 3 in row 1. A
            // flipped or shifted mask would not match.
            if ((x * 7 + y * 3) % 4 == 0)
                surface.SetPixel(x, y, Magenta);
        }
    }
    // The loop has just made this pixel magenta (35 + 9 = 44, divisible by 4), so the write must
    // follow it.
    surface.SetPixel(5, 3, 0xFE00FF); // near the mask colour, but not it
    const OlePicture icon = surface.ExtractIcon(Magenta);
    ASSERT_EQ(icon.type(), OlePicture::Type::Icon);
    QTemporaryDir folder;
    const QString path = folder.filePath("icon.png");
    ASSERT_TRUE(icon.image().save(path));
    // Extracting alpha gives a grey image in which black is transparent and white is opaque. The
    // folder must still exist here, since it is removed with its object.
    const QImage alpha = ImageOracle::read({path, "-alpha", "extract"});
    ASSERT_EQ(alpha.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool masked = surface.GetPixel(x, y) == Magenta;
            EXPECT_EQ(alpha.pixel(x, y), masked ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
            // Colours are compared for opaque pixels alone; what a transparent pixel holds is left
            // open.
            if (!masked) {
                EXPECT_EQ(OleColors::fromColor(icon.image().pixelColor(x, y)), surface.GetPixel(x, y));
            }
        }
    }

    // A mask colour found nowhere: no transparent pixel.
    const QImage opaque = surface.ExtractIcon(0x00FF00).image();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(qAlpha(opaque.pixel(x, y)), 255);
    }

    // A surface that was never created has no pixels to take, and the result is a null picture.
    EXPECT_TRUE(cMemDC().ExtractIcon(Magenta).isNull());
}

} // namespace
