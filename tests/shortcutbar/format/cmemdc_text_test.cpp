/*
 * Draws text in opaque cells on paper and checks where the cells land. TextSheet prepares the
 * surface and measures text with the same font it draws with, so expected rectangles follow from
 * those measurements and not from fixed glyph sizes. painted gives the bounds of what was touched,
 * and inked tells whether letters are in there. The tests cover placement, breaking, shortening,
 * clipping and the mnemonic's underline.
 */
#include "shortcutbar/format/cmemdc.h"

#include "tests/shortcutbar/format/surfacetools.h"
#include "tests/testmain/qtprinters.h"

#include <gtest/gtest.h>

namespace {

constexpr ColorRef Cell = 0x00FF00; // the background colour of opaque text
// A colour keeps its red part in the lowest byte, so this is red.
constexpr ColorRef Ink = 0x0000FF;

// A surface set up for text: a known font, red ink on green cells, on paper.
struct TextSheet
{
    cMemDC surface;
    explicit TextSheet(int width = 160, int height = 60)
    {
        // Init must stay first: a surface without a context forgets the font, colours and style
        // set on it.
        surface.Init(width, height);
        auto font = OleFont::create();
        font->setName("DejaVu Sans");
        font->setSize(9);
        surface.setFont(font);
        surface.setForeColor(Ink);
        surface.setBackColor(Cell);
        // The opaque style fills the whole cell behind the letters, which makes the painted bounds
        // equal the measured size and not the shape of the glyphs.
        surface.setBackStyle(cMemDC::BS_OPAQUE);
        surface.Cls(Paper);
    }
    qint32 width(const QString &text) const { return surface.TextWidth(text); }
    qint32 line() const { return surface.TextHeight("ABCH"); }
    // The smallest rectangle holding every pixel that is not paper.
    QRect painted() const
    {
        // Starts as a null rectangle, which uniting with a first pixel replaces. It stays empty if
        // nothing was painted.
        QRect box;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                if (surface.GetPixel(x, y) != Paper)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }
    // Whether glyphs (ink, or ink blended into the cell) show in the area.
    bool inked(const QRect &area) const
    {
        // QRect's bottom and right are the last row and column inside it, hence the comparison
        // with <=.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const ColorRef pixel = surface.GetPixel(x, y);
                // A cell's background does not count, so an empty green cell is not taken for
                // text.
                if (pixel != Paper && pixel != Cell)
                    return true;
            }
        }
        return false;
    }
};

// Where each flag puts the text's cells in the rectangle (10, 5)-(150, 55).
TEST(cMemDCDrawText, PlacesTheCellsByTheFlags)
{
    TextSheet sheet;
    const int w = sheet.width("Hello");
    const int h = sheet.line();
    const int wide = std::max(sheet.width("One"), sheet.width("Three"));
    const int s = cMemDC::DT_SINGLELINE;
    struct Case
    {
        const char *name;
        QString text;
        qint32 flags;
        QRect expected;
    };
    // The rectangle is 140 wide and 50 high. A text 33 wide would be centred at 10 + (140 - 33) /
    // 2 = 63, with the odd pixel going to the right. Where two placements are given, centre wins
    // over right and middle over bottom. Without DT_SINGLELINE the middle flag has no effect and
    // line breaks start a new line.
    const QList<Case> cases = {
        {"left top", "Hello", s, QRect(10, 5, w, h)},
        {"centre", "Hello", s | cMemDC::DT_CENTER, QRect(10 + (140 - w) / 2, 5, w, h)},
        {"right", "Hello", s | cMemDC::DT_RIGHT, QRect(150 - w, 5, w, h)},
        {"middle", "Hello", s | cMemDC::DT_VCENTER, QRect(10, 5 + (50 - h) / 2, w, h)},
        {"bottom", "Hello", s | cMemDC::DT_BOTTOM | cMemDC::DT_RIGHT, QRect(150 - w, 55 - h, w, h)},
        {"centre before right", "Hello", s | cMemDC::DT_CENTER | cMemDC::DT_RIGHT, QRect(10 + (140 - w) / 2, 5, w, h)},
        {"middle before bottom", "Hello", s | cMemDC::DT_VCENTER | cMemDC::DT_BOTTOM,
         QRect(10, 5 + (50 - h) / 2, w, h)},
        {"middle needs a single line", "Hello", cMemDC::DT_VCENTER, QRect(10, 5, w, h)},
        {"line breaks", "One\r\nThree", cMemDC::DT_LEFT, QRect(10, 5, wide, 2 * h)},
        {"a single line keeps them", "One\r\nThree", s, QRect(10, 5, sheet.width("One\r\nThree"), h)},
        {"prefix", "&File", s, QRect(10, 5, sheet.width("File"), h)},
        {"doubled prefix", "A&&B", s, QRect(10, 5, sheet.width("A&B"), h)},
        {"no prefix", "&File", s | cMemDC::DT_NOPREFIX, QRect(10, 5, sheet.width("&File"), h)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet.surface.Cls(Paper);
        sheet.surface.DrawText(c.text, 10, 5, 150, 55, c.flags);
        EXPECT_EQ(sheet.painted(), c.expected);
        // The bounds alone would also match cells without letters.
        EXPECT_TRUE(sheet.inked(c.expected));
    }
}

TEST(cMemDCDrawText, BreaksBetweenWordsAndCutsWithAnEllipsis)
{
    TextSheet sheet;
    const int h = sheet.line();
    // The two spare pixels are too few for another word.
    const int width = sheet.width("alpha beta") + 2; // room for two words, not three
    const qint32 breakFlags = cMemDC::DT_WORDBREAK | cMemDC::DT_WORD_ELLIPSIS;

    sheet.surface.DrawText("alpha beta gamma", 0, 0, width, 60, breakFlags);
    // Each word fits the width, so the ellipsis flag shortens nothing and "gamma" moves to a
    // second line. The bounds are as wide as the longer line.
    EXPECT_EQ(sheet.painted(), QRect(0, 0, sheet.width("alpha beta"), 2 * h));

    // The control's caption flags: one line, cut with "..." where it does not fit.
    const QString caption = "alpha beta gamma";
    sheet.surface.Cls(Paper);
    sheet.surface.DrawText(caption, 0, 0, width, 60, breakFlags | cMemDC::DT_SINGLELINE | cMemDC::DT_MODIFYSTRING);
    // Finds the longest beginning that fits together with its three dots, dropping one letter at a
    // time. The dots must be measured along, or the text kept would be too long.
    int kept = int(caption.size());
    while (sheet.width(caption.left(kept) + "...") > width)
        --kept;
    EXPECT_EQ(sheet.painted(), QRect(0, 0, sheet.width(caption.left(kept) + "..."), h));
    // The shortened text is not written back to the caller, even with DT_MODIFYSTRING.
    EXPECT_EQ(caption, "alpha beta gamma");

    // Without an ellipsis the line runs on, clipped to the rectangle unless told not to.
    sheet.surface.Cls(Paper);
    sheet.surface.DrawText(caption, 0, 0, width, 60, cMemDC::DT_SINGLELINE);
    EXPECT_EQ(sheet.painted(), QRect(0, 0, width, h));
    sheet.surface.Cls(Paper);
    sheet.surface.DrawText(caption, 0, 0, width, 60, cMemDC::DT_SINGLELINE | cMemDC::DT_NOCLIP);
    // The full caption must fit the 160 pixels of the sheet, or the surface's edge would clip it.
    EXPECT_EQ(sheet.painted(), QRect(0, 0, sheet.width(caption), h));
}

TEST(cMemDCDrawText, TheMnemonicIsUnderlined)
{
    TextSheet plain;
    plain.surface.DrawText("File", 0, 0, 100, 30, cMemDC::DT_SINGLELINE);
    TextSheet marked;
    marked.surface.DrawText("&File", 0, 0, 100, 30, cMemDC::DT_SINGLELINE);
    // Both sheets draw the same letters at the same place, so the pixels that differ are the
    // underline, and it must stay within the cell of the first letter.
    const int f = plain.width("F");
    QRect differing;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (plain.surface.GetPixel(x, y) != marked.surface.GetPixel(x, y))
                differing |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(differing.isEmpty());
    EXPECT_EQ(differing.height(), 1);
    EXPECT_EQ(differing.left(), 0);
    EXPECT_LE(differing.right(), f - 1);
    // The differing pixels could have gaps where a letter already had ink, so the whole row under
    // the letter is checked too.
    for (int x = 0; x < f; ++x)
        EXPECT_EQ(marked.surface.GetPixel(x, differing.top()), Ink) << x;
}

TEST(cMemDCDrawText, DrawsNothingWhenOnlyMeasuringOrWithNothingToDraw)
{
    TextSheet sheet;
    sheet.surface.DrawText("Hello", 0, 0, 100, 30, cMemDC::DT_CALCRECT);
    sheet.surface.DrawText("", 0, 0, 100, 30, cMemDC::DT_SINGLELINE);
    EXPECT_TRUE(sheet.painted().isEmpty());

    // Transparent: the glyphs only, inside their cell.
    sheet.surface.setBackStyle(cMemDC::BS_TRANSPARENT);
    sheet.surface.DrawText("Hello", 0, 0, 100, 30, cMemDC::DT_SINGLELINE);
    const QRect glyphs = sheet.painted();
    EXPECT_TRUE(QRect(0, 0, sheet.width("Hello"), sheet.line()).contains(glyphs));
    // Without filled cells the bounds shrink to the letters, so their area is smaller than the
    // cell's.
    EXPECT_LT(glyphs.width() * glyphs.height(), sheet.width("Hello") * sheet.line());

    // Drawing on a surface without a context has to return quietly; reaching the end of the test
    // is the check.
    cMemDC none;
    none.DrawText("Hello", 0, 0, 100, 30);
    none.ExtTextOut("Hello", 0, 0, 100, 30);
}

TEST(cMemDCExtTextOut, DrawsAtTheOffsetWithTheRectangleForFillAndClip)
{
    TextSheet sheet;
    const int w = sheet.width("Hello");
    const int h = sheet.line();
    struct Case
    {
        const char *name;
        qint32 x, y, options;
        QRect expected;
    };
    // The rectangle runs from (40, 20) to (100, 50). In the opaque case the text stays outside it,
    // and the expected value is the box around both. In the clipped case the text starts at (30,
    // 15), so its first 10 columns and 5 rows are lost: a text 33 wide and 14 high would leave 23
    // by 9.
    const Case cases[] = {
        {"offset left out: the corner", 0, 0, 0, QRect(0, 0, w, h)},
        {"at the offset, not the rectangle", 7, 9, 0, QRect(7, 9, w, h)},
        {"opaque fills the rectangle", 7, 9, cMemDC::ETO_OPAQUE, QRect(7, 9, w, h) | QRect(40, 20, 60, 30)},
        {"clipped to the rectangle", 30, 15, cMemDC::ETO_CLIPPED, QRect(40, 20, 30 + w - 40, 15 + h - 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet.surface.Cls(Paper);
        sheet.surface.ExtTextOut("Hello", 40, 20, 100, 50, c.x, c.y, c.options);
        EXPECT_EQ(sheet.painted(), c.expected);
    }
}

} // namespace
