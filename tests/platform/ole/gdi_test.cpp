/*
 * Checks a handle-based drawing layer: the lifetime of pens, bitmaps and contexts, raster
 * operations, bitmap sizes, text measuring and scroll buttons. Contexts and objects depend on each
 * other, so the order of calls matters: an object can be deleted only once no context has it
 * selected. Selecting returns the object that was selected before, which the tests use to put
 * things back. Pixel and text checks work on images in memory, so no window is needed.
 */
#include "platform/ole/gdi.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Gdi::ObjectType;

TEST(Gdi, SelectedObjectsCannotBeDeletedAndStockOnesIgnoreIt)
{
    const Gdi::Handle dc = Gdi::createCompatibleDC(0);
    const Gdi::Handle pen = Gdi::createPen(Gdi::PenSolid, 1, 0x0000FF);
    const Gdi::Handle stockPen = Gdi::selectObject(dc, pen);
    EXPECT_EQ(stockPen, Gdi::stockObject(Gdi::BlackPen));
    // A selected pen refuses deletion and stays a valid pen; selecting the stock pen back, two
    // lines on, is what frees it.
    EXPECT_FALSE(Gdi::deleteObject(pen));
    EXPECT_EQ(Gdi::objectType(pen), ObjectType::Pen);
    EXPECT_EQ(Gdi::selectObject(dc, stockPen), pen);
    EXPECT_TRUE(Gdi::deleteObject(pen));
    EXPECT_EQ(Gdi::objectType(pen), ObjectType::None);
    // The handle is dead after the first deletion, so a second one reports failure.
    EXPECT_FALSE(Gdi::deleteObject(pen));

    // Deleting a stock object reports success yet leaves it usable, so code may delete whatever it
    // was handed back.
    EXPECT_TRUE(Gdi::deleteObject(stockPen));
    EXPECT_EQ(Gdi::objectType(stockPen), ObjectType::Pen);
    EXPECT_FALSE(Gdi::deleteObject(dc)); // contexts go with deleteDC
    EXPECT_TRUE(Gdi::deleteDC(dc));
}

TEST(Gdi, ABitmapLivesInOneMemoryContextAtATime)
{
    const Gdi::Handle first = Gdi::createCompatibleDC(0);
    const Gdi::Handle second = Gdi::createCompatibleDC(0);
    const Gdi::Handle bitmap = Gdi::createCompatibleBitmap(first, 3, 2);
    const Gdi::Handle original = Gdi::selectObject(first, bitmap);
    EXPECT_EQ(original, Gdi::stockObject(Gdi::DefaultBitmap));
    // The first context still holds the bitmap, so the second gets 0 and keeps its own default
    // bitmap.
    EXPECT_EQ(Gdi::selectObject(second, bitmap), 0u);
    QImage window(2, 2, QImage::Format_RGB32);
    const Gdi::Handle surface = Gdi::createSurfaceDC(&window);
    // A context that draws on a surface takes no bitmap at all, whoever holds it.
    EXPECT_EQ(Gdi::selectObject(surface, bitmap), 0u);

    // Deleting the context lets go of its bitmap.
    Gdi::deleteDC(first);
    // The returned default bitmap also shows that the refused selection above changed nothing in
    // the second context.
    EXPECT_EQ(Gdi::selectObject(second, bitmap), Gdi::stockObject(Gdi::DefaultBitmap));
    Gdi::deleteDC(second);
    // Works only after the second context is gone, since that one held the bitmap last.
    EXPECT_TRUE(Gdi::deleteObject(bitmap));
    Gdi::deleteDC(surface);
}

TEST(Gdi, TernaryOperationsFollowTheirTruthTables)
{
    // Read bit by bit, these patterns run through all eight combinations of pattern, source and
    // destination in every byte, so one call tests a whole truth table. For example S & D gives
    // 0x88 in each byte.
    constexpr quint32 P = 0xF0F0F0F0, S = 0xCCCCCCCC, D = 0xAAAAAAAA;
    struct Case
    {
        quint32 rop;
        quint32 expected;
    };
    const Case cases[] = {
        {Gdi::SRCCOPY, S},           {Gdi::SRCPAINT, S | D},       {Gdi::SRCAND, S & D},
        {Gdi::SRCINVERT, S ^ D},     {Gdi::SRCERASE, S & ~D},      {Gdi::NOTSRCCOPY, ~S},
        {Gdi::NOTSRCERASE, ~(S | D)}, {Gdi::MERGECOPY, P & S},     {Gdi::MERGEPAINT, ~S | D},
        {Gdi::PATCOPY, P},           {Gdi::PATPAINT, P | ~S | D},  {Gdi::PATINVERT, P ^ D},
        {Gdi::DSTINVERT, ~D},        {Gdi::BLACKNESS, 0},          {Gdi::WHITENESS, 0xFFFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Gdi::applyRop3(c.rop, P, S, D), c.expected) << std::hex << c.rop;
    // The truth table sits in the upper half of a raster operation code, so the shift leaves the
    // lower 16 bits out of the comparison.
    EXPECT_EQ(Gdi::rop2ToRop3(Gdi::R2_COPYPEN) >> 16, Gdi::PATCOPY >> 16);
    EXPECT_EQ(Gdi::rop2ToRop3(Gdi::R2_XORPEN) >> 16, Gdi::PATINVERT >> 16);
    EXPECT_EQ(Gdi::rop2ToRop3(Gdi::R2_NOT) >> 16, Gdi::DSTINVERT >> 16);
}

TEST(Gdi, DibSizePadsRowsToFourBytes)
{
    EXPECT_EQ(Gdi::dibSize(1, 1), 4);
    EXPECT_EQ(Gdi::dibSize(2, 2), 16);
    // Three bytes a pixel: 4 pixels make 12 bytes, which need no padding, times 3 rows is 36. With
    // 5 pixels the 15 bytes grow to 16, times 2 rows is 32.
    EXPECT_EQ(Gdi::dibSize(4, 3), 36);
    EXPECT_EQ(Gdi::dibSize(5, 2), 32);
    EXPECT_EQ(Gdi::dibSize(0, 7), 0);
    // Negative sizes give -1, which keeps them apart from the valid empty size 0 above.
    EXPECT_EQ(Gdi::dibSize(-1, 1), -1);
    EXPECT_EQ(Gdi::dibSize(1, -1), -1);
    constexpr int Largest = std::numeric_limits<int>::max();
    // The row is 6442450941 bytes, padded to 6442450944: past the range of int, so the arithmetic
    // has to be done in a wider type.
    EXPECT_EQ(Gdi::dibSize(Largest, 1), qsizetype(Largest / 4 + 1) * 12);
    // That row length times 2147483647 rows exceeds even a signed 64-bit number, and the overflow
    // is answered with -1.
    EXPECT_EQ(Gdi::dibSize(Largest, Largest), -1);
}

} // namespace

namespace {

// The rectangles that measuring gives, against the selected font's own measures.
TEST(GdiText, MeasuringLaysTheTextOutWithoutDrawing)
{
    QImage window(200, 100, QImage::Format_RGB32);
    window.fill(Qt::white);
    const QImage untouched = window.copy();
    const Gdi::Handle dc = Gdi::createSurfaceDC(&window);
    Gdi::LogFont request;
    // A negative height asks for the size of the characters themselves, a positive one for the
    // height of the whole cell.
    request.height = -12;
    request.faceName = QStringLiteral("DejaVu Sans");
    const Gdi::Handle font = Gdi::createFontIndirect(request);
    const Gdi::Handle previous = Gdi::selectObject(dc, font);
    // Expected widths are measured with the same context and font, so the cases do not depend on
    // exact glyph sizes.
    auto width = [dc](const char *text) { return Gdi::textExtent(dc, QString::fromUtf8(text)).width(); };
    const int line = Gdi::textExtent(dc, QStringLiteral("A")).height();

    struct Case
    {
        const char *name;
        QString text;
        int flags;
        int width; // of the rectangle given
        QRect expected;
    };
    const int twoWords = width("one two");
    // A single & disappears and && becomes one &. A carriage return with line feed counts as one
    // break, like a lone line feed, so the third text has three lines and takes the width of its
    // longest.
    const QList<Case> cases = {
        {"one line", "Hello", Gdi::DtSingleLine, 150, QRect(5, 7, width("Hello"), line)},
        {"prefixes taken out", "&Save && close", Gdi::DtSingleLine, 150, QRect(5, 7, width("Save & close"), line)},
        {"line breaks", "a\r\nlonger\nb", 0, 150, QRect(5, 7, width("longer"), 3 * line)},
        {"broken between words", "one two three", Gdi::DtWordBreak, twoWords + 1, QRect(5, 7, twoWords, 2 * line)},
        {"a long word stays whole", "unbreakable", Gdi::DtWordBreak, 10, QRect(5, 7, width("unbreakable"), line)},
        {"cut with an ellipsis", "one two three", Gdi::DtSingleLine | Gdi::DtEndEllipsis, width("one two..."),
         QRect(5, 7, width("one two..."), line)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle starts wider or narrower than the text needs. Measuring keeps the corner
        // at (5, 7) and replaces width and height: the 10 pixels given to the long word grow to
        // fit it, the 150 given to a short one shrink.
        QRect rect(5, 7, c.width, 50);
        EXPECT_EQ(Gdi::drawText(dc, c.text, &rect, c.flags | Gdi::DtCalcRect), c.expected.height());
        EXPECT_EQ(rect, c.expected);
    }
    // Measuring may not touch a single pixel of the surface.
    EXPECT_EQ(window, untouched);
    // The font must be out of the context before it can be deleted.
    Gdi::selectObject(dc, previous);
    Gdi::deleteObject(font);
    Gdi::deleteDC(dc);
}

} // namespace

namespace {

// A 16 by 16 scroll button drawn once by the constructor and then read back pixel by pixel. The
// image is declared before the context because the context is created from its address, and the
// destructor releases the context while the image still exists.
struct ScrollButton
{
    QImage image{16, 16, QImage::Format_RGB32};
    Gdi::Handle dc = Gdi::createSurfaceDC(&image);

    explicit ScrollButton(int state, bool *drawn = nullptr)
    {
        // Magenta marks pixels that the drawing call never reached.
        image.fill(Qt::magenta);
        const bool result = Gdi::drawFrameControl(dc, QRect(0, 0, 16, 16), Gdi::DfcScroll, state);
        if (drawn)
            *drawn = result;
    }
    ~ScrollButton() { Gdi::deleteDC(dc); }
    ColorRef at(int x, int y) const { return Gdi::getPixel(dc, x, y); }
    // The rows of black pixels, from the top: their first column and width.
    QList<QPair<int, int>> arrow() const
    {
        // Rows without black are left out, so the list describes the shape of the arrow and its
        // columns but not its height in the button.
        QList<QPair<int, int>> rows;
        for (int y = 0; y < 16; ++y) {
            int first = -1, width = 0;
            for (int x = 0; x < 16; ++x)
                if (at(x, y) == 0x000000) {
                    if (first < 0)
                        first = x;
                    ++width;
                }
            if (width)
                rows.append({first, width});
        }
        return rows;
    }
};

} // namespace

TEST(Gdi, ScrollArrowButtonsHaveAFixedLook)
{
    using namespace OleColors;
    const ScrollButton up(Gdi::DfcsScrollUp);
    // Raised: light outer top-left, dark outer bottom-right, button face inside.
    EXPECT_EQ(up.at(0, 0), systemColor(Light3D));
    EXPECT_EQ(up.at(15, 15), systemColor(DarkShadow3D));
    EXPECT_EQ(up.at(1, 1), systemColor(ButtonHighlight));
    EXPECT_EQ(up.at(14, 14), systemColor(ButtonShadow));
    EXPECT_EQ(up.at(3, 3), systemColor(ButtonFace));
    // The tip is one pixel at column 8; each row below starts one column further left and is two
    // pixels wider, up to seven pixels from column 5.
    const QList<QPair<int, int>> upRows{{8, 1}, {7, 3}, {6, 5}, {5, 7}};
    EXPECT_EQ(up.arrow(), upRows);

    const ScrollButton down(Gdi::DfcsScrollDown);
    const QList<QPair<int, int>> downRows{{5, 7}, {6, 5}, {7, 3}, {8, 1}};
    EXPECT_EQ(down.arrow(), downRows);

    // Pushed: flat, framed in the button shadow, the arrow a pixel right and down.
    const ScrollButton pushed(Gdi::DfcsScrollDown | Gdi::DfcsFlat | Gdi::DfcsPushed);
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
        EXPECT_EQ(pushed.at(corner.x(), corner.y()), systemColor(ButtonShadow));
    EXPECT_EQ(pushed.at(1, 1), systemColor(ButtonFace));
    // Each row keeps its width and starts one column later, so {5, 7} becomes {6, 7}.
    QList<QPair<int, int>> moved;
    for (const auto &row : downRows)
        moved.append({row.first + 1, row.second});
    EXPECT_EQ(pushed.arrow(), moved);
    EXPECT_EQ(pushed.arrow().size(), 4);

    bool drawn = true;
    // A direction that is not supported must be answered with false and leave the image alone.
    const ScrollButton other(2 /* a left arrow */, &drawn);
    EXPECT_FALSE(drawn);
    // Still the magenta of the fill; red and blue are both full, so the value reads the same in
    // either byte order.
    EXPECT_EQ(other.at(0, 0), 0xFF00FFu);
}
