/*
 * Checks how the list box draws, both by the heights and rectangles it gives its items and by
 * pixels read from a rendered image. Properties that affect the height are set before AddItem,
 * because an item is measured when it is added and a later font change leaves it alone. Many
 * numbers rest on one layout: a list 200 pixels wide whose rows end in 10 pixels for the separator
 * while the bar is shown. inkColumns finds the text, and the areas passed to it leave out those 10
 * pixels and any picture.
 */
#include "listboxfixture.h"

#include "platform/ole/olecolor.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/listrows.h"

namespace {

using Drawing = ListBoxTest;

const QColor White(255, 255, 255);
const QColor Highlight(10, 36, 106);
const QColor Shadow(128, 128, 128);

// The columns that hold text pixels (darker than the background) in the rows of an item.
std::pair<int, int> inkColumns(const QImage &image, const QRect &area)
{
    // Stays -1 when no pixel is dark enough, so a blank area returns {-1, -1}. Darkness is judged
    // by grey value, so pure red, grey 87, counts as ink, while the separator's 128 does not.
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles a column, so the scan moves on to the next.
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(Drawing, AnItemIsItsTextPlusTheBarAndTwiceThePadding)
{
    struct Case
    {
        bool showBar;
        int padding;
        int extra;
    };
    // The extra height is 10 for the bar plus twice the padding: with the bar and padding 4 it is
    // 10 + 8 = 18, without the bar and padding 3 it is 6.
    for (const Case c : {Case{true, 0, 10}, Case{false, 0, 0}, Case{true, 4, 18}, Case{false, 3, 6}}) {
        SCOPED_TRACE(testing::Message() << "bar " << c.showBar << " padding " << c.padding);
        MLListBox &lst = makeList(MLListBox::Mode::Design);
        lst.setShowBar(c.showBar);
        lst.setPadding(c.padding);
        lst.ClearList();
        lst.AddItem("One line");
        EXPECT_EQ(lst.ItemHeight(0), lineHeight() + c.extra);
    }
}

TEST_F(Drawing, LineBreaksStartNewLinesAlsoWithoutWordWrap)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    lst.setWordWrap(false);
    lst.ClearList();
    lst.AddItem("One");
    lst.AddItem("One\r\nTwo");
    // A lone line feed and a lone carriage return must each start a line, which makes three lines
    // against the two of the item before.
    lst.AddItem("One\nTwo\rThree");
    // Far wider than the list, so only the switched-off word wrap keeps it on one line.
    lst.AddItem(QString(60, u'w') + QStringLiteral(" end"));
    EXPECT_GE(lst.ItemHeight(1) - lst.ItemHeight(0), lineHeight());
    EXPECT_GE(lst.ItemHeight(2) - lst.ItemHeight(1), lineHeight());
    EXPECT_EQ(lst.ItemHeight(3), lst.ItemHeight(0)) << "a long line stays one line";
}

TEST_F(Drawing, WordWrapBreaksLongTextsIntoLines)
{
    MLListBox &lst = makeList();
    lst.AddItem("Short");
    lst.AddItem(QStringLiteral("words ").repeated(20));
    EXPECT_GE(lst.ItemHeight(1), lst.ItemHeight(0) + 2 * lineHeight());
}

TEST_F(Drawing, APictureTallerThanTheTextSetsTheHeight)
{
    MLListBox &lst = makeList();
    const OlePicture tall = OlePicture::fromIcon(solid(40, 40, Qt::red));
    lst.AddItem("text", QVariant(), tall);
    // The fourth argument is the picture shown while the item is selected.
    lst.AddItem("selected only", QVariant(), OlePicture(), tall);
    // The 40 pixels of the picture replace the smaller text height, and the bar's 10 are added.
    EXPECT_EQ(lst.ItemHeight(0), 40 + 10);
    EXPECT_EQ(lst.ItemHeight(1), lineHeight() + 10) << "the selected picture is never counted";
    // Setting an empty picture measures the item again, so the row shrinks back to its text.
    lst.setPicture(0, OlePicture());
    EXPECT_EQ(lst.ItemHeight(0), lineHeight() + 10);
}

// A text that would fit on one line across the whole list wraps beside its picture: the
// row is as high as the two lines it draws.
TEST_F(Drawing, ARowTakesTheHeightOfItsTextWrappedBesideThePicture)
{
    MLListBox &lst = makeList();
    const QFontMetrics metrics(lst.Font()->toQFont());
    QString text = QStringLiteral("word");
    // The text must be at least 165 pixels wide: that fits into 200, but not into the 160 left
    // beside a picture 40 wide. The picture is only 8 high, so the row's height has to come from
    // the two lines.
    while (metrics.horizontalAdvance(text) < 165)
        text += QStringLiteral(" a");
    ASSERT_LT(metrics.horizontalAdvance(text), 180);
    lst.AddItem(text, QVariant(), OlePicture::fromIcon(solid(40, 8, Qt::red)));
    host.show();
    EXPECT_GE(lst.ItemHeight(0), 2 * lineHeight() + 10);
    EXPECT_EQ(rowsShorterThanTheirText(lst), QStringList());
}

TEST_F(Drawing, ItemHeightSetByTheCallerHoldsUntilAPictureIsSet)
{
    MLListBox &lst = makeList();
    lst.AddItem("a");
    lst.AddItem("b");
    lst.setItemHeight(0, 50);
    EXPECT_EQ(lst.ItemHeight(0), 50);
    // The next row starts directly below, so the height that was set moves the layout and is not
    // merely reported back.
    EXPECT_EQ(itemRect(1).top(), 50);
    // A negative height is refused with the InvalidIndex number, and the 50 set before stays.
    EXPECT_EQ(errorNumberOf([&] { lst.setItemHeight(0, -1); }), MLListBox::InvalidIndex);
    EXPECT_EQ(lst.ItemHeight(0), 50);
    // Even an empty picture makes the list measure the row anew, which drops the caller's 50.
    lst.setPicture(0, OlePicture());
    EXPECT_EQ(lst.ItemHeight(0), lineHeight() + 10);
}

TEST_F(Drawing, TheSelectedItemIsHighlightedAboveTheEtchedSeparator)
{
    MLListBox &lst = makeList();
    // A background other than white lets the separator's white line be told from what surrounds
    // it.
    lst.setBackColor(OleColors::system(OleColors::ButtonFace));
    // The button face is the palette's window colour on the desktop.
    const QColor ButtonFace = lst.palette().color(QPalette::Window);
    lst.AddItem("A");
    lst.AddItem("B");
    lst.setListIndex(0);
    const QImage image = shot();
    const QRect item = itemRect(0);
    // QRect's bottom is the last row inside, so this is the first row after the item. Counted back
    // from it, the highlight runs through bottom - 9, the dark line lies at bottom - 5 and the
    // light one at bottom - 4.
    const int bottom = item.bottom() + 1;
    // Far to the right of the one-letter texts, so no glyph pixel gets in the way.
    const int x = 150;
    EXPECT_EQ(QColor(image.pixel(x, item.top())), Highlight);
    EXPECT_EQ(QColor(image.pixel(x, bottom - 9)), Highlight);
    EXPECT_EQ(QColor(image.pixel(x, bottom - 8)), ButtonFace);
    EXPECT_EQ(QColor(image.pixel(x, bottom - 5)), Shadow);
    EXPECT_EQ(QColor(image.pixel(x, bottom - 4)), White);
    EXPECT_EQ(QColor(image.pixel(x, bottom - 1)), ButtonFace);
    EXPECT_EQ(QColor(image.pixel(7, bottom - 5)), ButtonFace) << "the line is indented by 8";
    EXPECT_EQ(QColor(image.pixel(8, bottom - 5)), Shadow);
    // The right edge is 199 for a width of 200, so the line runs from column 8 to 191 and leaves 8
    // free on both sides.
    EXPECT_EQ(QColor(image.pixel(item.right() - 8, bottom - 5)), Shadow);
    EXPECT_EQ(QColor(image.pixel(item.right() - 7, bottom - 5)), ButtonFace);
    EXPECT_EQ(item.width(), 200);
    const QRect second = itemRect(1);
    EXPECT_EQ(second.top(), bottom);
    EXPECT_EQ(QColor(image.pixel(x, second.top() + 1)), ButtonFace);
    // The same row as bottom - 5 in the first item, counted here from the last row inside: an
    // unselected item has the separator too.
    EXPECT_EQ(QColor(image.pixel(x, second.bottom() - 4)), Shadow);
    EXPECT_EQ(QColor(image.pixel(x, 230)), ButtonFace) << "below the last item";
}

// The system colours of ordinary text and backgrounds are the desktop palette's: under a
// dark scheme the text reads on the list's base and on the window colour alike. A colour
// of the list's own stays.
TEST_F(Drawing, SystemColoursFollowTheDesktopsPalette)
{
    struct Case
    {
        OleColor back;
        QColor background; // under the dark scheme
    };
    // An OleColor keeps red in its lowest byte, so 0x00C0FFFF is red FF, green FF, blue C0, which
    // QColor writes as 0xFFFFC0.
    const Case cases[] = {{OleColors::system(OleColors::Window), QColor(0x3D3D3D)},
                          {OleColors::system(OleColors::ButtonFace), QColor(0x222020)},
                          {0x00C0FFFF, QColor(0xFFFFC0)}};
    const DarkPalette dark;
    for (const Case &c : cases) {
        // A window made under the scheme.
        QWidget window;
        window.resize(240, 300);
        // Declared after its parent window, so it is destroyed first; the other way round the
        // window would delete a child that lives on the stack.
        MLListBox lst(&window);
        lst.InitProperties();
        lst.setGeometry(10, 10, 200, 240);
        lst.setBackColor(c.back);
        // The list's own pale background gets black text of its own, since the scheme's light text
        // would hardly show on it.
        lst.setForeColor(c.back == 0x00C0FFFF ? 0u : OleColors::system(OleColors::WindowText));
        lst.AddItem("Every line of the summary reads");
        const QImage image = lst.grab().toImage();
        const auto *items = qobject_cast<QListWidget *>(lst.hwnd());
        const DarkPalette::Drawn drawn = DarkPalette::drawn(image, items->visualItemRect(items->item(0)));
        EXPECT_EQ(drawn.background, c.background) << c.back;
        EXPECT_GE(drawn.contrast(), 4.5) << c.back;
        EXPECT_EQ(QColor(image.pixel(100, 230)), c.background) << "below the last item";
    }
}

TEST_F(Drawing, WithoutTheBarTheHighlightFillsTheWholeItem)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    lst.setShowBar(false);
    lst.ClearList();
    lst.AddItem("A");
    lst.setListIndex(0);
    const QImage image = shot();
    const QRect item = itemRect(0);
    EXPECT_EQ(QColor(image.pixel(150, item.bottom())), Highlight);
    // The first row below the item is already background, so the highlight ends exactly with the
    // item.
    EXPECT_EQ(QColor(image.pixel(150, item.bottom() + 1)), White);
}

TEST_F(Drawing, ThePictureIsCentredBesideTheTextAndSwapsWhenSelected)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    lst.setPadding(3);
    lst.ClearList();
    const OlePicture red = OlePicture::fromBitmap(solid(16, 16, Qt::red));
    const OlePicture green = OlePicture::fromBitmap(solid(16, 16, Qt::green));
    lst.AddItem("Picture", QVariant(), red, green);
    lst.AddItem("Second", QVariant(), red, green);
    lst.setListIndex(1);
    const QImage image = shot();

    // 16 pixels are 423 HIMETRIC, drawn 16 pixels wide at the left padding.
    const QRect item = itemRect(0);
    const int height = item.height();
    // The taller of picture and line, plus 10 for the bar and twice the padding of 3.
    EXPECT_EQ(height, std::max(16, lineHeight()) + 10 + 6);
    // The picture is centred in the row without its bar, then moved down by 2. With a row 32 high
    // at the top of the list, (22 - 15.99) / 2 + 2 is 5.004, so it starts at row 5.
    const int top = int(std::nearbyint(((height - 10) - 423 / 26.45) / 2 + item.top() + 2));
    EXPECT_EQ(QColor(image.pixel(3, top)), QColor(Qt::red));
    // The last column and row of the 16: columns 3 to 18, with 2 and 19 already background.
    EXPECT_EQ(QColor(image.pixel(18, top + 15)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(2, top)), White);
    EXPECT_EQ(QColor(image.pixel(19, top)), White);
    EXPECT_EQ(QColor(image.pixel(3, top - 1)), White);
    EXPECT_EQ(QColor(image.pixel(3, top + 16)), White);
    // The scan starts at column 20, past the picture, because inkColumns would take its red for
    // text.
    const auto [first, last] = inkColumns(image, QRect(0, item.top(), 200, height - 10).adjusted(20, 0, 0, 0));
    EXPECT_GE(first, 16 + 2 * 3) << "the text starts past the picture and the padding";

    const QRect selected = itemRect(1);
    // Both rows are equally high, so the picture has the same offset in each; 8 rows further down
    // is its middle.
    EXPECT_EQ(QColor(image.pixel(10, selected.top() + (top - item.top()) + 8)), QColor(Qt::green));
}

// Mirrored, the picture stands before the text at the right edge, and the text ends short of it.
TEST_F(Drawing, AMirroredListDrawsThePictureAtTheRightBesideItsText)
{
    host.setLayoutDirection(Qt::RightToLeft);
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    lst.setPadding(3);
    lst.ClearList();
    lst.AddItem("Picture", QVariant(), OlePicture::fromBitmap(solid(16, 16, Qt::red)), OlePicture());
    const QImage image = shot();
    const QRect item = itemRect(0);
    // Starting values outside the image, so that the first red pixel found replaces both.
    int reddest = -1;
    int leftmost = image.width();
    for (int x = 0; x < image.width(); ++x) {
        for (int y = item.top(); y < item.bottom() - 10; ++y) {
            if (QColor(image.pixel(x, y)) == QColor(Qt::red)) {
                reddest = std::max(reddest, x);
                leftmost = std::min(leftmost, x);
            }
        }
    }
    // Without a red pixel leftmost would still be the image width and the checks below would mean
    // nothing.
    ASSERT_GE(reddest, 0) << "no picture drawn";
    EXPECT_EQ(reddest, item.right() - 3) << "the picture at the right padding";
    // With the right edge at 199 and padding 3, the 16 columns are 181 to 196, so the text must
    // end between 172 and 178.
    EXPECT_EQ(leftmost, item.right() - 3 - 15);
    const auto [first, last] = inkColumns(image, QRect(0, item.top(), leftmost, item.height() - 10));
    ASSERT_GE(first, 0) << "no text drawn";
    EXPECT_LE(last, leftmost - 3) << "the text ends before the picture and the padding";
    EXPECT_GE(last, leftmost - 3 - 6) << "the text stands beside the picture, not a window away";
}

TEST_F(Drawing, TextAlignmentFollowsTheHostDirection)
{
    struct Case
    {
        Qt::LayoutDirection direction;
        qint32 alignment;
        const char *side;
    };
    // Left and right swap under a right-to-left host, while the centre stays where it is.
    const Case cases[] = {
        {Qt::LeftToRight, MLListBox::LeftJustify, "left"},
        {Qt::LeftToRight, MLListBox::RightJustify, "right"},
        {Qt::LeftToRight, MLListBox::Center, "centre"},
        {Qt::RightToLeft, MLListBox::LeftJustify, "right"},
        {Qt::RightToLeft, MLListBox::RightJustify, "left"},
        {Qt::RightToLeft, MLListBox::Center, "centre"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.alignment);
        host.setLayoutDirection(c.direction);
        MLListBox &lst = makeList();
        lst.AddItem("Text");
        lst.setAlignment(c.alignment);
        const QRect item = itemRect(0);
        const auto [first, last] = inkColumns(shot(), QRect(0, item.top(), 200, item.height() - 10));
        // A blank row would return -1, which would pass the check for the left side.
        ASSERT_GE(first, 0);
        const std::string side = c.side;
        // The limits allow about 5 pixels at either edge of the 200, and 3 around the centre, for
        // the space a font leaves beside its glyphs.
        if (side == "left")
            EXPECT_LT(first, 5);
        else if (side == "right")
            EXPECT_GT(last, 194);
        else
            EXPECT_LE(std::abs((first + last) / 2 - 100), 3);
    }
}

TEST_F(Drawing, ItemsStopAtTheScrollBar)
{
    MLListBox &lst = makeList();
    lst.setAlignment(MLListBox::RightJustify);
    for (int i = 0; i < 40; ++i)
        lst.AddItem(QStringLiteral("Item"));
    // Shown first, so that the scroll bar for the 40 items has taken its width from the viewport;
    // the assertion below makes sure it has.
    host.show();
    const int visible = inner().viewport()->width();
    ASSERT_LT(visible, 200);
    const QRect item = itemRect(0);
    EXPECT_EQ(item.width(), visible);
    const auto [first, last] = inkColumns(shot(), QRect(0, item.top(), visible, item.height() - 10));
    EXPECT_LT(last, visible);
    EXPECT_GT(last, visible - 6);
}

TEST_F(Drawing, PaddingMovesTheTextInAndAmpersandsStayText)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    lst.setPadding(4);
    lst.ClearList();
    // If the text were read as a label with shortcut marks, ampersands would be swallowed and
    // fewer than three drawn.
    lst.AddItem("&&&");
    const QRect item = itemRect(0);
    const QImage image = shot();
    const auto [first, last] = inkColumns(image, QRect(0, item.top(), 200, item.height() - 10));
    EXPECT_GE(first, 4);
    EXPECT_LE(first, 6);
    QFontMetrics metrics(lst.Font()->toQFont());
    // The advance includes the blank edges of the glyphs, so the ink may be a little narrower: for
    // an advance of 30 it must span at least 27 columns.
    EXPECT_GE(last - first + 2, metrics.horizontalAdvance("&&&") - 2) << "all three ampersands drawn";
}

TEST_F(Drawing, BackColorRepaintsTheWholeListAndUntranslatableColoursPaintBlack)
{
    MLListBox &lst = makeList();
    lst.AddItem("A");
    lst.setBackColor(0x0000FF00);
    EXPECT_EQ(QColor(shot().pixel(150, 200)), QColor(0, 255, 0));
    // The high byte 0x40 marks neither a plain colour nor a system one, so the list falls back to
    // black, both below the last row and within it.
    lst.setBackColor(0x40000000);
    EXPECT_EQ(QColor(shot().pixel(150, 200)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(shot().pixel(150, itemRect(0).top() + 1)), QColor(0, 0, 0));
}

TEST_F(Drawing, ForeColorPaintsTheTextOfUnselectedItems)
{
    MLListBox &lst = makeList();
    // Red is the lowest byte of an OleColor, so this is pure red, not blue as it would be in
    // QColor's order.
    lst.setForeColor(0x000000FF);
    lst.AddItem("MMMM");
    const QImage image = shot();
    const QRect item = itemRect(0);
    // One pixel of exactly this red is enough, as smoothed glyph edges are mixed with the
    // background. The search stays above the separator.
    bool red = false;
    for (int x = 0; x < 60 && !red; ++x)
        for (int y = item.top(); y < item.bottom() - 10 && !red; ++y)
            red = QColor(image.pixel(x, y)) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(Drawing, AFontChangeRepaintsButKeepsTheHeights)
{
    MLListBox &lst = makeList();
    lst.AddItem("Before");
    const int before = lst.ItemHeight(0);
    lst.Font()->setSize(20);
    // 20 points at 96 dots per inch are 20 * 96 / 72 = 26.67 pixels, rounded to 27.
    EXPECT_EQ(inner().font().pixelSize(), 27);
    EXPECT_EQ(lst.ItemHeight(0), before);
    // Only an item added after the change is measured with the larger font, so one list can hold
    // rows of both heights.
    lst.AddItem("After");
    EXPECT_GT(lst.ItemHeight(1), before);
}

} // namespace
