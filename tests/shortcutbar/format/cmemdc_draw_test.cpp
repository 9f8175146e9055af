/*
 * Draws gradients, edges, frames, lines and ellipses on small cMemDC surfaces and checks the
 * resulting pixels. A Sheet starts out filled with Paper, and its picture() turns the surface into
 * rows of characters, so expected drawings can be read directly in the tests. Rectangles leave out
 * their right and bottom edges, and lines leave out their end pixel. The line and ellipse tests
 * also follow the pens: the surface owns its current pen and deletes it when a later drawing
 * replaces it.
 */
#include "shortcutbar/format/cmemdc.h"

#include "tests/shortcutbar/format/imageoracle.h"
#include "tests/shortcutbar/format/surfacetools.h"
#include "tests/testmain/qtprinters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Gdi::ObjectType;
using OleColors::systemColor;

// A surface filled with one colour, to see what a drawing leaves alone.
struct Sheet
{
    cMemDC surface;
    Sheet(int width, int height)
    {
        surface.Init(width, height);
        surface.Cls(Paper);
    }
    ColorRef at(int x, int y) const { return surface.GetPixel(x, y); }
    // Every pixel, as a row of characters per line: the key's character for its colour,
    // '.' for the paper and '?' for anything else.
    QStringList picture(const QList<QPair<ColorRef, char>> &key) const
    {
        QStringList rows;
        for (int y = 0; y < surface.Height(); ++y) {
            QString row;
            for (int x = 0; x < surface.Width(); ++x) {
                QChar symbol = at(x, y) == Paper ? u'.' : u'?';
                // The loop does not stop at a match, so the later entry wins when two share a
                // colour.
                for (const auto &[color, character] : key) {
                    if (at(x, y) == color)
                        symbol = QLatin1Char(character);
                }
                row += symbol;
            }
            rows << row;
        }
        return rows;
    }
};

// Takes one byte out of a colour; the shift binds tighter than the mask. Shifts 0, 8 and 16 give
// red, green and blue.
int channel(ColorRef color, int shift)
{
    return int(color >> shift & 0xFF);
}

TEST(cMemDCGradient, FollowsTheLinearBlendWithinThreeLevels)
{
    struct Case
    {
        bool vertical;
        ColorRef first, second;
    };
    // In the third pair the low two channels fall while the high one rises, so the channels have
    // to be blended independently.
    const Case cases[] = {
        {false, Red, Blue},
        {true, Red, Blue},
        {false, 0x10E080, 0xF02008},
        {true, 0xFFFFFF, 0x000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        Sheet sheet(100, 20);
        sheet.surface.FillGradient(0, 0, 100, 20, c.first, c.second, c.vertical);
        const int length = c.vertical ? 20 : 100;
        const QList<QPoint> points = {{0, 0}, {1, 1}, {13, 7}, {25, 10}, {50, 5}, {75, 15}, {99, 19}, {60, 0}};
        for (const QPoint &point : points) {
            const int offset = c.vertical ? point.y() : point.x();
            const ColorRef got = sheet.at(point.x(), point.y());
            for (const int shift : {0, 8, 16}) {
                // Divides by the length, not by length - 1, so the last pixel stops short of the
                // second colour. From white to black over 20 rows, row 19 expects 255 - 255 * 19 /
                // 20 = 12.75, not 0.
                const double expected = channel(c.first, shift)
                                        + (channel(c.second, shift) - channel(c.first, shift)) * double(offset) / length;
                EXPECT_NEAR(channel(got, shift), expected, 3.0) << point.x() << "," << point.y() << " channel " << shift;
            }
        }
    }
}

TEST(cMemDCGradient, EqualColoursFillSolidAndHighBytesKeepTheirValue)
{
    for (const ColorRef color : {ColorRef(0x123456), ColorRef(0x0000FF), ColorRef(0xFFFFFF), ColorRef(0x808080)}) {
        Sheet sheet(4, 3);
        // The lowest bit of the colour picks the direction, so both are covered: 0x123456 runs
        // horizontally, 0x0000FF vertically. The box from (1, 1) to (3, 3) holds 2 by 2 pixels.
        sheet.surface.FillGradient(1, 1, 3, 3, color, color, color & 1);
        EXPECT_EQ(sheet.picture({{color, '#'}}), QStringList({"....", ".##.", ".##."})) << color;
    }
    Sheet sheet(4, 3);
    // A system colour has its high bit set and must be resolved before it is used as a fill.
    sheet.surface.FillGradient(0, 0, 4, 3, 0x8000000F, 0x8000000F);
    EXPECT_EQ(sheet.at(2, 2), systemColor(OleColors::ButtonFace));

    cMemDC none;
    none.FillGradient(0, 0, 10, 10, Red, Blue); // no surface: nothing, no error
}

TEST(cMemDCEdge, EachKindPaintsItsRingsInTheClassicColours)
{
    const ColorRef light = systemColor(OleColors::Light3D);
    const ColorRef dark = systemColor(OleColors::DarkShadow3D);
    const ColorRef shadow = systemColor(OleColors::ButtonShadow);
    const ColorRef highlight = systemColor(OleColors::ButtonHighlight);
    const QList<QPair<ColorRef, char>> key = {{light, 'l'}, {dark, 'd'}, {shadow, 's'}, {highlight, 'h'}};
    // Light 3D and button face share a value in the scheme; they are told apart by place.
    struct Case
    {
        cMemDC::UcsBorderStyles edge;
        QStringList expected;
    };
    // Right and bottom lines own the corners they share with top and left, as the closing 'h' in
    // "sssssh" shows. The EDGE kinds combine an outer and an inner ring: EDGE_ETCHED is the sunken
    // outer ring around the raised inner one, EDGE_BUMP the raised outer around the sunken inner.
    // The '.' pixels show that the middle is not filled.
    const Case cases[] = {
        {cMemDC::BDR_SUNKENOUTER, {"sssssh", "s....h", "s....h", "s....h", "hhhhhh"}},
        {cMemDC::BDR_RAISEDOUTER, {"llllld", "l....d", "l....d", "l....d", "dddddd"}},
        {cMemDC::BDR_RAISEDINNER, {"hhhhhs", "h....s", "h....s", "h....s", "ssssss"}},
        {cMemDC::BDR_SUNKENINNER, {"dddddl", "d....l", "d....l", "d....l", "llllll"}},
        {cMemDC::EDGE_RAISED, {"llllld", "lhhhsd", "lh..sd", "lssssd", "dddddd"}},
        {cMemDC::EDGE_SUNKEN, {"sssssh", "sdddlh", "sd..lh", "sllllh", "hhhhhh"}},
        {cMemDC::EDGE_ETCHED, {"sssssh", "shhhsh", "sh..sh", "sssssh", "hhhhhh"}},
        {cMemDC::EDGE_BUMP, {"llllld", "ldddld", "ld..ld", "llllld", "dddddd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        Sheet sheet(6, 5);
        // -1 for right and bottom stands for the surface's own edges.
        sheet.surface.DrawEdge(0, 0, -1, -1, c.edge);
        EXPECT_EQ(sheet.picture(key), c.expected);
    }
}

TEST(cMemDCEdge, SidesAndTheRectangleDefaults)
{
    const QList<QPair<ColorRef, char>> key = {{systemColor(OleColors::ButtonShadow), 's'},
                                              {systemColor(OleColors::ButtonHighlight), 'h'}};
    struct Case
    {
        const char *name;
        qint32 left, top, right, bottom;
        cMemDC::UcsBorderFlags flags;
        QStringList expected;
    };
    // A right edge smaller than the left one is replaced by the surface's width: from 3 to 1
    // becomes 3 to 6, so columns 3 to 5 are drawn. An equal right edge is kept and gives an empty
    // box.
    const Case cases[] = {
        {"left only", 0, 0, -1, -1, cMemDC::BF_LEFT, {"s.....", "s.....", "s.....", "s....."}},
        {"bottom right", 0, 0, -1, -1, cMemDC::BF_BOTTOMRIGHT, {".....h", ".....h", ".....h", "hhhhhh"}},
        {"top left", 0, 0, -1, -1, cMemDC::BF_TOPLEFT, {"ssssss", "s.....", "s.....", "s....."}},
        {"from (2, 1) to the corner", 2, 1, -1, -1, cMemDC::BF_RECT, {"......", "..sssh", "..s..h", "..hhhh"}},
        {"right before left means the width", 3, 1, 1, 3, cMemDC::BF_RECT, {"......", "...ssh", "...hhh", "......"}},
        {"right equal to left is empty", 2, 0, 2, 4, cMemDC::BF_RECT, {"......", "......", "......", "......"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(6, 4);
        sheet.surface.DrawEdge(c.left, c.top, c.right, c.bottom, cMemDC::BDR_SUNKENOUTER, c.flags);
        EXPECT_EQ(sheet.picture(key), c.expected);
    }
}

TEST(cMemDCFrame, FramesWithAColourOrTheCallersBrush)
{
    Sheet sheet(6, 5);
    // The frame is one pixel wide and covers columns 1 to 4 and rows 1 to 3.
    sheet.surface.FrameRect(1, 1, 5, 4, Red);
    EXPECT_EQ(sheet.picture({{Red, 'r'}}), QStringList({"......", ".rrrr.", ".r..r.", ".rrrr.", "......"}));

    const Gdi::Handle brush = Gdi::createSolidBrush(Blue);
    // A 2 by 2 frame has no inside, so all four pixels turn blue, including the red one at (1, 1).
    // The brush stays the caller's to delete, unlike a pen handed to DrawLine().
    sheet.surface.FrameRect(0, 0, 2, 2, cMemDC::NoColor, brush);
    EXPECT_EQ(sheet.picture({{Red, 'r'}, {Blue, 'b'}}), QStringList({"bb....", "bbrrr.", ".r..r.", ".rrrr.", "......"}));
    EXPECT_TRUE(alive(brush));
    Gdi::deleteObject(brush);

    Sheet untouched(3, 3);
    untouched.surface.FrameRect(0, 0, 3, 3); // neither colour nor brush
    untouched.surface.FrameRect(2, 2, 0, 0, Red); // edges out of order: no reordering
    EXPECT_EQ(untouched.picture({}), QStringList({"...", "...", "..."}));

    cMemDC none;
    none.FrameRect(0, 0, 3, 3, Red);
}

TEST(cMemDCLine, LeavesTheEndPixelAndContinuesFromIt)
{
    Sheet sheet(12, 7);
    sheet.surface.DrawLine(0, 0, 10, 0, Red);
    // Ends at (5, 6) without painting it, but leaves the current position there. The next line
    // starts from that point and paints it.
    sheet.surface.DrawLine(0, 2, 5, 6, Blue);
    sheet.surface.DrawLine(-1, 0, 10, 6, Green); // from (5, 6), Y1 ignored
    // Drawn upwards, the line still omits its end: rows 6, 5 and 4 are painted, row 3 is not.
    sheet.surface.DrawLine(11, 6, 11, 3, Red);
    EXPECT_EQ(sheet.picture({{Red, 'r'}, {Green, 'g'}, {Blue, 'b'}}),
              QStringList({"rrrrrrrrrr..",
                           "............",
                           "b...........",
                           ".b..........",
                           "..bb.......r",
                           "....b......r",
                           ".....ggggg.r"}));
    EXPECT_EQ(sheet.at(10, 0), Paper);
    EXPECT_EQ(sheet.at(10, 6), Paper);
}

TEST(cMemDCLine, PensComeAndGoThroughTheSurface)
{
    Sheet sheet(4, 4);
    const Gdi::Handle dc = sheet.surface.hdc();
    // Noted before the first drawing, to check later that the context gets this same pen back.
    const Gdi::Handle ownPen = Gdi::currentObject(dc, ObjectType::Pen);
    sheet.surface.DrawLine(0, 0, 3, 0, Red);
    const Gdi::Handle first = sheet.surface.Pen();
    ASSERT_EQ(Gdi::objectType(first), ObjectType::Pen);
    sheet.surface.DrawLine(0, 1, 3, 1, Green);
    const Gdi::Handle second = sheet.surface.Pen();
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(second));

    // Once passed in, the pen belongs to the surface. The next DrawLine() deletes it, so there is
    // no deleteObject() for it here.
    const Gdi::Handle given = Gdi::createPen(Gdi::PenSolid, 1, Blue);
    sheet.surface.DrawLine(0, 2, 3, 2, cMemDC::NoColor, given);
    EXPECT_FALSE(alive(second));
    EXPECT_EQ(sheet.surface.Pen(), given);

    // Neither colour nor pen: the context's own pen (black) draws, the surface's goes.
    sheet.surface.DrawLine(0, 3, 3, 3);
    EXPECT_FALSE(alive(given));
    EXPECT_EQ(Gdi::currentObject(dc, ObjectType::Pen), ownPen);
    EXPECT_EQ(sheet.picture({{Red, 'r'}, {Green, 'g'}, {Blue, 'b'}, {0x000000, 'k'}}),
              QStringList({"rrr.", "ggg.", "bbb.", "kkk."}));

    cMemDC none;
    none.DrawLine(0, 0, 3, 3, Red);
    EXPECT_EQ(none.Pen(), 0u);
}

TEST(cMemDCEllipse, DrawsTheOutlineOfTheBoxWithTheSurfacesPen)
{
    Sheet sheet(9, 7);
    // The box ends before column 9 and row 7, so the outline touches columns 0 and 8 and rows 0
    // and 6, with its middle at (4, 3).
    sheet.surface.DrawEllipse(0, 0, 9, 7, Red);
    const Gdi::Handle pen = sheet.surface.Pen();
    EXPECT_EQ(Gdi::objectType(pen), ObjectType::Pen);
    // Touches the middle of each side of the box, leaves the inside and the corners.
    EXPECT_EQ(sheet.at(4, 0), Red);
    EXPECT_EQ(sheet.at(4, 6), Red);
    EXPECT_EQ(sheet.at(0, 3), Red);
    EXPECT_EQ(sheet.at(8, 3), Red);
    EXPECT_EQ(sheet.at(4, 3), Paper);
    EXPECT_EQ(sheet.at(0, 0), Paper);
    EXPECT_EQ(sheet.at(8, 6), Paper);

    // Only the corner given: to the surface's edges, with the context's own pen.
    Sheet defaults(9, 7);
    // setPen() hands the pen over as well; the drawing below, given neither colour nor pen,
    // deletes it and draws in black instead of green.
    defaults.surface.setPen(Gdi::createPen(Gdi::PenSolid, 1, Green));
    const Gdi::Handle owned = defaults.surface.Pen();
    // The box reaches from (3, 1) to the last column 8 and last row 6. The three points checked
    // lie near the middle of its top, left and right sides.
    defaults.surface.DrawEllipse(3, 1);
    EXPECT_FALSE(alive(owned));
    EXPECT_EQ(defaults.at(6, 1), 0x000000u);
    EXPECT_EQ(defaults.at(3, 4), 0x000000u);
    EXPECT_EQ(defaults.at(8, 4), 0x000000u);
    EXPECT_EQ(defaults.at(1, 4), Paper);

    sheet.surface.DrawEllipse(0, 0, 9, 7, Blue);
    EXPECT_FALSE(alive(pen));

    // A box far larger than the surface: the part of the outline that crosses it shows.
    constexpr int Radius = 4000000;
    Sheet huge(9, 7);
    huge.surface.DrawEllipse(4 - Radius, 0, 5 + Radius, 2 * Radius, Red);
    EXPECT_EQ(huge.at(4, 0), Red);
    EXPECT_EQ(huge.at(4, 1), Paper);
}

} // namespace
