/*
 * Checks the parts of cMemDC that translate, measure and limit, together with its drawing of raw
 * 24-bit pixel arrays. Colours read back hold red in the low byte, while the arrays hold blue,
 * green and red in that order, with the bottom row first and rows padded to four bytes.
 * SetDIBits() is compared with what ImageMagick reads from a bitmap file built around the same
 * bytes. Arrays that do not fit their stated size must raise a reported error and leave the
 * surface as it was.
 */
#include "shortcutbar/format/cmemdc.h"

#include "shortcutbar/format/brenlowerror.h"
#include "tests/shortcutbar/format/imageoracle.h"
#include "tests/shortcutbar/format/reportedfixture.h"
#include "tests/shortcutbar/format/surfacetools.h"
#include "tests/testmain/qtprinters.h"

#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(cMemDCColour, TranslateColorResolvesSystemColoursAndKeepsNoColour)
{
    const cMemDC surface; // needs no device
    struct Case
    {
        OleColor color;
        ColorRef expected;
    };
    // The exact NoColor value comes back as 0xFFFFFFFF, whereas rejected forms give 0, which is
    // black. 0xFFFFFFFE is one below it and counts as rejected.
    const Case cases[] = {
        {cMemDC::NoColor, 0xFFFFFFFFu},
        {0x00FF00FF, 0x00FF00FF},
        {0x8000000F, OleColors::systemColor(OleColors::ButtonFace)},
        {0x80000010, OleColors::systemColor(OleColors::ButtonShadow)},
        {0x80000014, OleColors::systemColor(OleColors::ButtonHighlight)},
        {0x40123456, 0},   // a form the translation rejects
        {0x8000FF05, 0},   // junk in a system colour
        {0xFFFFFFFE, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(surface.TranslateColor(c.color), c.expected) << std::hex << c.color;
}

TEST(cMemDCText, MeasuresInTheSelectedFont)
{
    cMemDC surface;
    surface.Init();
    auto font = OleFont::create();
    font->setName("DejaVu Sans");
    font->setSize(8.25);
    surface.setFont(font);
    EXPECT_EQ(surface.TextWidth(""), 0);
    const qint32 one = surface.TextWidth("A");
    EXPECT_GT(one, 0);
    EXPECT_GT(surface.TextWidth("AAAA"), surface.TextWidth("AAA"));
    EXPECT_NEAR(surface.TextWidth("AAAA"), 4 * one, 4); // advances may be fractional
    // The height belongs to the font, not to the letters: "g" with its descender measures the same
    // as capitals.
    EXPECT_EQ(surface.TextHeight("ABCH"), surface.FontHeight());
    EXPECT_EQ(surface.TextHeight("ABCH"), surface.TextHeight("g"));

    font->setSize(16.5);
    surface.setFont(font);
    // Twice the size should give twice the width; one unit is allowed for rounding.
    EXPECT_GE(surface.TextWidth("A"), 2 * one - 1);
}

TEST(cMemDCRect, NormalizeRectOrdersEachPair)
{
    struct Case
    {
        std::array<qint32, 4> given, expected;
    };
    // Left pairs with right and top with bottom, each pair sorted separately: {10, 20, 5, 8}
    // orders 10 and 5, then 20 and 8, giving {5, 8, 10, 20}.
    const Case cases[] = {
        {{10, 20, 5, 8}, {5, 8, 10, 20}},
        {{5, 8, 10, 20}, {5, 8, 10, 20}},
        {{5, 20, 10, 8}, {5, 8, 10, 20}},
        {{10, 8, 5, 20}, {5, 8, 10, 20}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
        {{-1, 0, -5, -2}, {-5, -2, -1, 0}},
    };
    for (const Case &c : cases) {
        // A copy, because NormalizeRect() swaps the values in place.
        auto edges = c.given;
        cMemDC::NormalizeRect(edges[0], edges[1], edges[2], edges[3]);
        EXPECT_EQ(edges, c.expected);
    }
}

TEST(cMemDCRect, SetClipRectLimitsEveryDrawingUntilRemoved)
{
    cMemDC surface;
    surface.Init(40, 45);
    // The corners come in reversed order and are sorted to (10, 20) and (30, 40). The right and
    // bottom edges are outside, so (29, 39) is the last pixel within.
    surface.SetClipRect(30, 40, 10, 20);
    surface.Cls(Red);
    EXPECT_EQ(surface.GetPixel(10, 20), Red);
    EXPECT_EQ(surface.GetPixel(29, 39), Red);
    EXPECT_EQ(surface.GetPixel(9, 20), Gdi::InvalidColor); // outside the clipping
    EXPECT_EQ(surface.GetPixel(30, 39), Gdi::InvalidColor);
    // This pixel and the line below lie outside the clipping. Whether they left a trace can be
    // checked only after it is removed, as GetPixel() is clipped too.
    surface.SetPixel(0, 0, Paper);
    surface.DrawLine(0, 1, 39, 1, Paper);

    surface.SetClipRect(5); // (0, 0, 5, 0): nothing
    surface.FillRect(0, 0, -1, -1, Paper);
    // A left edge of -1 removes the clipping. The red pixel then shows that the Paper fill had no
    // effect, and the white ones that nothing was drawn outside the first rectangle.
    surface.SetClipRect(-1);
    EXPECT_EQ(surface.GetPixel(10, 20), Red);
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(surface.GetPixel(20, 1), 0xFFFFFFu);
    EXPECT_EQ(surface.GetPixel(40, 0), Gdi::InvalidColor); // outside the surface

    cMemDC none;
    none.SetClipRect(0, 0, 1, 1);
    EXPECT_EQ(none.GetPixel(0, 0), Gdi::InvalidColor);
}

TEST(cMemDCPixel, SetPixelTakesOleColoursAndDefaultsToWhite)
{
    cMemDC surface;
    surface.Init(3, 1);
    surface.Cls(Red);
    surface.SetPixel(0, 0);
    surface.SetPixel(1, 0, 0x80000010);
    surface.SetPixel(5, 0, Paper); // outside: nothing
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(surface.GetPixel(1, 0), OleColors::systemColor(OleColors::ButtonShadow));
    EXPECT_EQ(surface.GetPixel(2, 0), Red);
}

// The bytes of a bitmap file around a bottom-up 24-bit pixel array.
QByteArray bitmapFile(int width, int height, const QByteArray &bits)
{
    // Writes the 14-byte file header and the 40-byte info header, so the pixels start at byte 54.
    // The positive height marks the rows as bottom-up. The caller supplies rows already padded to
    // four bytes.
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, so this must come before the first number.
    out.setByteOrder(QDataStream::LittleEndian);
    constexpr quint32 Headers = 14 + 40;
    out.writeRawData("BM", 2);
    out << quint32(Headers + bits.size()) << quint32(0) << Headers;
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << quint32(bits.size()) << qint32(3780) << qint32(3780) << quint32(0) << quint32(0);
    out.writeRawData(bits.constData(), int(bits.size()));
    return file;
}

TEST(cMemDCDIBits, DrawsThePixelsAnOutsideReaderSeesInTheSameBytes)
{
    QTemporaryDir folder;
    QRandomGenerator random(16);
    for (int height = 1; height <= 2; ++height) {
        for (int width = 1; width <= 5; ++width) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(width).arg(height).toStdString());
            // Rounds the row up to a multiple of four: width 1 takes 4 bytes for 3, width 4
            // exactly 12, width 5 takes 16 for 15. Widths 1 to 4 cover each possible amount of
            // padding.
            const int rowBytes = (width * 3 + 3) / 4 * 4;
            QByteArray bits(rowBytes * height, '\0');
            for (int row = 0; row < height; ++row) {
                for (int i = 0; i < width * 3; ++i)
                    bits[row * rowBytes + i] = char(random.bounded(256));
            }
            const QString path = folder.filePath(QStringLiteral("dib%1x%2.bmp").arg(width).arg(height));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bitmapFile(width, height, bits));
            // Closing flushes the buffered bytes, which the outside reader needs to find in the
            // file.
            file.close();
            EXPECT_TRUE(ImageOracle::describe(path).startsWith("PC bitmap")) << ImageOracle::describe(path).toStdString();
            const QImage seen = ImageOracle::read({path});
            ASSERT_EQ(seen.size(), QSize(width, height));

            cMemDC surface;
            // The image goes to (2, 3) and fills the rest of the surface, so the two columns and
            // three rows before it have to stay Paper.
            surface.Init(width + 2, height + 3);
            surface.Cls(Paper);
            surface.SetDIBits(2, 3, width, height, bits);
            for (int y = 0; y < height + 3; ++y) {
                for (int x = 0; x < width + 2; ++x) {
                    const bool inside = x >= 2 && y >= 3;
                    EXPECT_EQ(surface.GetPixel(x, y), inside ? ImageOracle::colorAt(seen, x - 2, y - 3) : Paper)
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(cMemDCDIBits, TwoByTwoTakesSixteenBytesBottomRowFirst)
{
    const QByteArray bits = QByteArray::fromHex("0000FF" "00FF00" "0000"  // bottom: red, green
                                                "FF0000" "FFFFFF" "0000"); // top: blue, white
    cMemDC surface;
    surface.Init(2, 2);
    surface.SetDIBits(0, 0, 2, 2, bits);
    EXPECT_EQ(surface.GetPixel(0, 1), 0x0000FFu);
    EXPECT_EQ(surface.GetPixel(1, 1), 0x00FF00u);
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(surface.GetPixel(1, 0), 0xFFFFFFu);

    // The same pixels inverted: red 0x0000FF becomes 0xFFFF00 and white becomes black.
    surface.SetDIBits(0, 0, 2, 2, bits, Gdi::NOTSRCCOPY);
    EXPECT_EQ(surface.GetPixel(0, 1), 0xFFFF00u);
    EXPECT_EQ(surface.GetPixel(1, 0), 0x000000u);
}

struct cMemDCDIBitsErrors : ReportedFixture
{
};

TEST_F(cMemDCDIBitsErrors, ShortArraysAndNegativeSizesFailWithoutDrawing)
{
    struct Case
    {
        const char *name;
        qint32 width, height;
        qsizetype bytes;
    };
    // Two pixels take 6 bytes padded to 8, so two rows need 16 and 15 is too few. An empty array
    // fails even for a size of 0 by 0. In the last case the needed byte count is about 1.4e19,
    // more than a signed 64-bit number holds, and it must not wrap round to something that seems
    // to fit.
    const Case cases[] = {
        {"one byte short of two rows", 2, 2, 15},
        {"a row without its padding", 1, 1, 3},
        {"no array at all", 0, 0, 0},
        {"negative width", -1, 1, 16},
        {"negative height", 1, -1, 16},
        {"a byte count past any array", std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max(), 16},
    };
    cMemDC surface;
    surface.Init(2, 2);
    surface.Cls(Paper);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectReported(BrenlowError::SubscriptOutOfRange, "SetDIBits",
                       [&] { surface.SetDIBits(0, 0, c.width, c.height, QByteArray(c.bytes, '\0')); });
        // value(0) gives an empty entry when nothing was reported, so the comparison fails instead
        // of reading past the list.
        EXPECT_EQ(reports.value(0).module, "cMemDC");
        EXPECT_EQ(surface.GetPixel(0, 0), Paper);
        EXPECT_EQ(surface.GetPixel(1, 1), Paper);
    }

    // Drops what the cases above left behind. The array below is too short for 2 by 2, yet without
    // a surface that must not be reported.
    reports.clear();
    cMemDC none; // nothing to draw on: nothing happens, nothing is raised
    none.SetDIBits(0, 0, 2, 2, QByteArray(3, '\0'));
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
