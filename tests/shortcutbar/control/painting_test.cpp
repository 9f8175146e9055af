#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QRgb rgbOf(ColorRef color)
{
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QRgb systemRgb(OleColors::SystemColorIndex index)
{
    return rgbOf(OleColors::systemColor(index));
}

const QRgb White = qRgb(255, 255, 255);
// The live control format's background (the default), and the one the tests give the
// rendered copy so that the two can be told apart.
const QRgb LiveBack = rgbOf(0xD1D8DB);
const QRgb RenderedBack = qRgb(0, 200, 0);
const QRgb IconColour = qRgb(30, 60, 200);

// A control whose layout state a test can reach, and which records every frame shown.
class PaintingBar : public ctxBrenlow
{
public:
    using ctxBrenlow::pvAnimateGroup;
    using ctxBrenlow::pvShowFrame;

    struct Frame
    {
        qint32 offset;
        QImage image;
    };
    QList<Frame> frames;

    PaintingBar(int width, int height)
    {
        resize(width, height);
        setAnimationSteps(5); // measures the control
        setScrollItemsCount(2);
    }
    qint32 groupHeight() const { return m_lGroupHeight; }
    qint32 &offset() { return m_lGroupOffset; }
    qint32 &scrollState() { return m_lScrollBtnState; }
    void setPointer(const cButtonPtr &pressed, const cButtonPtr &over)
    {
        m_oPressed = pressed;
        m_oOver = over;
        RefreshControl();
    }
    qint32 itemHeight(const cButtonPtr &group)
    {
        qint32 height = 0, iconWidth = 0, iconHeight = 0;
        pvGetItemInfo(group, height, iconWidth, iconHeight);
        return height;
    }
    const cFormatDef &renderedItem(bool small) const { return small ? *m_oRendItmNrm : *m_oRendItmNrmLrg; }
    const cFormatDef &renderedIcon(bool small) const { return small ? *m_oRendSIcNrm : *m_oRendLIcNrm; }
    // Paints, then gives the rendered control format a background of its own: the
    // separator rows keep the live format's.
    void markRenderedBackground()
    {
        picture();
        m_oRendContrl->BackGradient().setColor(0x00C800);
        RefreshControl();
    }
    QImage picture() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

protected:
    void pvFrameShown(const QImage &frame) override { frames.append({m_lGroupOffset, frame.copy()}); }
};

cButtonPtr addGroup(ctxBrenlow &bar, const QString &caption, int items, const OlePicture &picture = {})
{
    const cButtonPtr group = bar.Groups()->Add(caption);
    for (int i = 0; i < items; ++i)
        group->GroupItems()->Add(QStringLiteral("%1 item %2").arg(caption).arg(i + 1), picture, picture);
    return group;
}

// Where the control paints things, from the layout of the groups: inner rectangle
// (1, 1, W - 1, H - 1), groups 1 .. s at the top, the rest at the bottom.
struct Layout
{
    int width, height, groups, open, gh;

    int groupTop(int i) const
    {
        return i <= open ? 1 + (i - 1) * (gh + 1) : height - 1 - (groups - i) * (gh + 1) - gh;
    }
    int areaTop() const { return 1 + open * (gh + 1) - 1; }
    int areaBottom() const { return height - 1 - (groups - open) * (gh + 1); }
    // The inset list, right and bottom edges exclusive.
    int listTop() const { return areaTop() + 4; }
    int listBottom() const { return areaBottom() - 4; }
    int listLeft() const { return 5; }
    int listRight() const { return width - 5; }
};

// --- the control's picture ------------------------------------------------------------

TEST(Painting, GroupsRowsAndItemAreaStandWhereTheLayoutPutsThem)
{
    constexpr int W = 160, H = 260, N = 3;
    for (const int selected : {1, 2, 3, 0}) {
        SCOPED_TRACE(testing::Message() << "selected group " << selected);
        PaintingBar bar(W, H);
        cButtonPtr groups[N];
        for (int g = 0; g < N; ++g)
            groups[g] = addGroup(bar, QStringLiteral("G%1").arg(g + 1), 1, bitmap(16, IconColour));
        bar.setSelectedGroup(selected ? groups[selected - 1] : nullptr);
        bar.markRenderedBackground();
        const QImage img = bar.picture();
        const Layout layout{W, H, N, std::max(selected, 1), bar.groupHeight()};
        ASSERT_GT(layout.gh, 10);

        for (int i = 1; i <= N; ++i) {
            SCOPED_TRACE(testing::Message() << "group " << i);
            const int top = layout.groupTop(i);
            // A raised single 3D button: white at top and left, shadow at bottom and right.
            EXPECT_EQ(img.pixel(1, top), White);
            EXPECT_EQ(img.pixel(W - 3, top + layout.gh - 1), systemRgb(OleColors::ButtonShadow));
            EXPECT_EQ(img.pixel(3, top + 2), systemRgb(OleColors::ButtonFace));
            EXPECT_EQ(img.pixel(W - 4, top + layout.gh - 3), systemRgb(OleColors::ButtonFace));
            // The row above each button but the first takes the live control format's colour.
            if (i > 1) {
                EXPECT_EQ(img.pixel(W / 2, top - 1), LiveBack);
            }
        }
        // The item area: the rendered background, from below the open group's button
        // down to the row above the first bottom group.
        EXPECT_EQ(img.pixel(2, layout.areaTop()), RenderedBack);
        EXPECT_EQ(img.pixel(2, layout.areaBottom() - 1), RenderedBack);
        EXPECT_EQ(img.pixel(W - 3, layout.areaBottom() - 1), RenderedBack);
        // The open group's item (small icons, side by side): its icon at the left edge
        // plus border and paddings, vertically centred in the item.
        const bool small = true;
        const cFormatDef &item = bar.renderedItem(small);
        const int x = layout.listLeft() + item.BorderSize() + item.Padding() + bar.renderedIcon(small).Padding();
        const int ih = bar.itemHeight(groups[layout.open - 1]);
        const int y = (2 * layout.listTop() + ih - 16) / 2;
        EXPECT_EQ(img.pixel(x + 15, y), IconColour);
        EXPECT_EQ(img.pixel(x, y + 15), IconColour);
        EXPECT_NE(img.pixel(x - 1, y + 15), IconColour);
        EXPECT_NE(img.pixel(x + 15, y - 1), IconColour);
        EXPECT_NE(img.pixel(x + 16, y), IconColour);
    }
}

TEST(Painting, TheControlBorderIsSunkenWhateverItsFormat)
{
    PaintingBar bar(120, 90);
    EXPECT_EQ(bar.FormatControl()->BorderSunken(), ucsTriFalse);
    const QImage img = bar.picture();
    const QRgb shadow = systemRgb(OleColors::ButtonShadow);
    EXPECT_EQ(img.pixel(0, 0), shadow);
    EXPECT_EQ(img.pixel(60, 0), shadow);
    EXPECT_EQ(img.pixel(0, 45), shadow);
    EXPECT_EQ(img.pixel(119, 45), White);
    EXPECT_EQ(img.pixel(60, 89), White);
    EXPECT_EQ(img.pixel(119, 89), White);
    // No groups: only the background inside.
    EXPECT_EQ(img.pixel(60, 45), LiveBack);
}

TEST(Painting, LargeIconsStandCentredAboveTheirCaption)
{
    constexpr int W = 150;
    PaintingBar bar(W, 200);
    const cButtonPtr group = addGroup(bar, "Large", 2, icon(32, IconColour));
    group->setIconsType(ucsIcsLargeIcons);
    const QImage img = bar.picture();
    const Layout layout{W, 200, 1, 1, bar.groupHeight()};
    const cFormatDef &item = bar.renderedItem(false);
    const int x = (layout.listLeft() + layout.listRight() - 32) / 2;
    const int y = layout.listTop() + item.BorderSize() + item.Padding() + bar.renderedIcon(false).Padding();
    EXPECT_EQ(img.pixel(x, y + 31), IconColour);
    EXPECT_EQ(img.pixel(x + 30, y + 31), IconColour);
    EXPECT_NE(img.pixel(x - 1, y + 31), IconColour);
    EXPECT_NE(img.pixel(x + 30, y - 1), IconColour);
    EXPECT_NE(img.pixel(x, y + 32), IconColour);
    // The icon's own transparent corner shows what lies beneath.
    EXPECT_NE(img.pixel(x + 31, y), IconColour);
    // The second item follows one item height lower.
    const int ih = bar.itemHeight(group);
    EXPECT_EQ(img.pixel(x, y + ih + 31), IconColour);
    EXPECT_NE(img.pixel(x, y + ih - 1), IconColour);
}

TEST(Painting, BitmapsLoseTheirMaskColourIconsKeepTheirOwnColours)
{
    const QRgb magenta = qRgb(255, 0, 255);
    for (const bool isIcon : {false, true}) {
        SCOPED_TRACE(isIcon ? "icon" : "bitmap");
        PaintingBar bar(150, 120);
        bar.setMaskColor(0xFF00FF);
        addGroup(bar, "G", 1, isIcon ? icon(16, magenta) : bitmap(16, magenta));
        bar.markRenderedBackground();
        const QImage img = bar.picture();
        const Layout layout{150, 120, 1, 1, bar.groupHeight()};
        const int x = layout.listLeft() + bar.renderedItem(true).Padding() + bar.renderedIcon(true).Padding();
        const int y = (2 * layout.listTop() + bar.itemHeight(bar.Groups()->Item(1)) - 16) / 2;
        EXPECT_EQ(img.pixel(x, y), qRgb(0, 0, 0)); // the diagonal
        EXPECT_EQ(img.pixel(x + 1, y + 14), isIcon ? magenta : RenderedBack);
        EXPECT_EQ(img.pixel(x + 15, y), RenderedBack); // transparent in both
    }
}

TEST(Painting, ButtonsShowPressedOnlyWhileThePointerIsOnThem)
{
    constexpr int W = 150, H = 200;
    const QRgb hoverBox = rgbOf(0xD2BDB6), pressedBox = rgbOf(0xB59285);
    const QRgb light = systemRgb(OleColors::Light3D), shadow = systemRgb(OleColors::ButtonShadow);
    struct Case
    {
        const char *name;
        bool pressed, over;
        QRgb box;      // the item's icon box
        QRgb edgeTop;  // the second group's outer edge, on the row above it
    };
    const Case cases[] = {
        {"pressed under the pointer", true, true, pressedBox, shadow},
        {"pressed, pointer elsewhere", true, false, hoverBox, light},
        {"under the pointer", false, true, hoverBox, light},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaintingBar bar(W, H);
        const cButtonPtr first = addGroup(bar, "G1", 1, bitmap(16, IconColour));
        const cButtonPtr second = addGroup(bar, "G2", 1);
        const cButtonPtr item = first->GroupItems()->Item(1);
        const cButtonPtr elsewhere = addGroup(bar, "G3", 0);
        bar.setPointer(c.pressed ? item : nullptr, c.over ? item : elsewhere);
        QImage img = bar.picture();
        const Layout layout{W, H, 3, 1, bar.groupHeight()};
        const int iconX = layout.listLeft() + bar.renderedItem(true).Padding() + bar.renderedIcon(true).Padding();
        const int iconY = (2 * layout.listTop() + bar.itemHeight(first) - 16) / 2;
        EXPECT_EQ(img.pixel(iconX - 1, iconY + 8), c.box);

        bar.setPointer(c.pressed ? second : nullptr, c.over ? second : elsewhere);
        img = bar.picture();
        EXPECT_EQ(img.pixel(W / 2, layout.groupTop(2) - 1), c.edgeTop);
    }
}

// --- scroll arrows ------------------------------------------------------------------------

struct ArrowCase
{
    const char *name;
    int extraHeight; // beyond what the items need
    qint32 offset;
    qint32 state;
    bool up, down, pushedUp, pushedDown;
};

TEST(Painting, ScrollArrowsShowExactlyWhenTheListRunsPastTheArea)
{
    constexpr int W = 150, Items = 6;
    const ArrowCase cases[] = {
        {"ends at the bottom", 0, 0, 0, false, false, false, false},
        {"one pixel more", -1, 0, 0, false, true, false, false},
        {"scrolled to the end", -30, 30, 0, true, false, false, false},
        {"scrolled part way", -30, 10, 0, true, true, false, false},
        {"up arrow held", -30, 10, 1, true, true, true, false},
        {"down arrow held", -30, 10, 2, true, true, false, true},
    };
    for (const ArrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        PaintingBar probe(W, 100);
        const cButtonPtr group = addGroup(probe, "G", Items);
        probe.picture();
        const int gh = probe.groupHeight();
        const int ih = probe.itemHeight(group);
        const int H = Items * ih + gh + 10 + c.extraHeight;
        PaintingBar bar(W, H);
        addGroup(bar, "G", Items);
        bar.picture();
        bar.offset() = c.offset;
        bar.scrollState() = c.state;
        bar.RefreshControl();
        ASSERT_EQ(bar.offset(), c.offset);
        const QImage img = bar.picture();
        const Layout layout{W, H, 1, 1, gh};
        const int left = layout.listRight() - 16;
        const QRgb light = systemRgb(OleColors::Light3D);
        const QRgb shadow = systemRgb(OleColors::ButtonShadow);
        const auto corner = [&](int y) { return img.pixel(left, y); };
        const int upTop = layout.listTop();
        const int downTop = layout.listBottom() - 16;
        EXPECT_EQ(corner(upTop) == light || corner(upTop) == shadow, c.up);
        EXPECT_EQ(corner(downTop) == light || corner(downTop) == shadow, c.down);
        if (c.up) {
            EXPECT_EQ(corner(upTop), c.pushedUp ? shadow : light);
        }
        if (c.down) {
            EXPECT_EQ(corner(downTop), c.pushedDown ? shadow : light);
        }
    }
}

TEST(Painting, AnAreaOfEightPixelsOrLessShowsNoItemsAndNoArrows)
{
    constexpr int W = 150;
    PaintingBar probe(W, 100);
    probe.picture();
    const int gh = probe.groupHeight();
    for (const int area : {8, 9}) {
        SCOPED_TRACE(area);
        const int H = gh + 2 + area; // border rows, the button and its row
        PaintingBar bar(W, H);
        addGroup(bar, "G", 3, bitmap(16, IconColour));
        bar.offset() = 5;
        bar.markRenderedBackground();
        bar.offset() = 5; // the refresh limited it
        const QImage img = bar.picture();
        const Layout layout{W, H, 1, 1, gh};
        bool anyPainted = false;
        for (int y = layout.areaTop(); y < layout.areaBottom(); ++y)
            for (int x = 1; x < W - 1; ++x)
                anyPainted |= img.pixel(x, y) != RenderedBack;
        EXPECT_EQ(anyPainted, area > 8);
    }
}

// --- hit testing -----------------------------------------------------------------------

// Every painted button and arrow of the control, with points at its centre and just
// inside its edges, against HitTest.
void expectHitsAgreeWithPicture(PaintingBar &bar, int W, int H, int open, bool arrows)
{
    const int N = bar.Groups()->Count();
    const Layout layout{W, H, N, open, bar.groupHeight()};
    const auto hit = [&](int x, int y, cButtonPtr &button) { return bar.HitTest(x * 15, y * 15, button); };
    const auto corners = [](int l, int t, int r, int b) {
        return QList<QPoint>{{(l + r) / 2, (t + b) / 2}, {l, t}, {r - 1, t}, {l, b - 1}, {r - 1, b - 1}};
    };
    for (int i = 1; i <= N; ++i) {
        const int top = layout.groupTop(i);
        for (const QPoint &p : corners(1, top, W - 1, top + layout.gh)) {
            SCOPED_TRACE(testing::Message() << "group " << i << " at " << p.x() << "," << p.y());
            cButtonPtr button;
            EXPECT_EQ(hit(p.x(), p.y(), button), ucsHitGroupButton);
            EXPECT_EQ(button, bar.Groups()->Item(i));
        }
    }
    const cButtonPtr group = bar.Groups()->Item(open);
    const int ih = bar.itemHeight(group);
    const QRect list = Gdi::rectFromEdges(layout.listLeft(), layout.listTop(), layout.listRight(), layout.listBottom());
    const QRect upArrow(list.right() - 15, list.top(), 16, 16);
    const QRect downArrow(list.right() - 15, list.bottom() - 15, 16, 16);
    // The arrows painted: up while scrolled, down while the list runs past the bottom.
    const int items = group->GroupItems()->Count();
    QList<std::pair<QRect, UcsHitTestEnum>> painted;
    if (arrows && bar.offset() > 0)
        painted.append({upArrow, ucsHitScrollupArrow});
    if (arrows && items * ih - bar.offset() > list.height())
        painted.append({downArrow, ucsHitScrolldownArrow});
    const auto underArrow = [&](const QPoint &p) {
        return std::any_of(painted.begin(), painted.end(),
                           [&](const auto &arrow) { return arrow.first.adjusted(-1, -1, 1, 1).contains(p); });
    };
    int lastBottom = list.top();
    for (int i = 1; i <= items; ++i) {
        const QRect item = Gdi::rectFromEdges(list.left(), list.top() - bar.offset() + (i - 1) * ih, list.right() + 1,
                                              list.top() - bar.offset() + i * ih) & list;
        if (item.isEmpty())
            continue;
        lastBottom = item.bottom() + 1;
        for (const QPoint &p : corners(item.left(), item.top(), item.right() + 1, item.bottom() + 1)) {
            if (underArrow(p))
                continue;
            SCOPED_TRACE(testing::Message() << "item " << i << " at " << p.x() << "," << p.y());
            cButtonPtr button;
            EXPECT_EQ(hit(p.x(), p.y(), button), ucsHitItemButton);
            EXPECT_EQ(button, group->GroupItems()->Item(i));
        }
    }
    if (arrows) {
        EXPECT_FALSE(painted.isEmpty());
        for (const auto &[rect, expected] : painted) {
            for (const QPoint &p : corners(rect.left() + 1, rect.top() + 1, rect.right(), rect.bottom())) {
                SCOPED_TRACE(testing::Message() << "arrow at " << p.x() << "," << p.y());
                cButtonPtr button = group;
                EXPECT_EQ(hit(p.x(), p.y(), button), expected);
                EXPECT_FALSE(button);
            }
        }
    } else if (lastBottom < list.bottom()) {
        // Below the last item nothing is hit and the button passed stays.
        const cButtonPtr passed = group;
        cButtonPtr button = passed;
        EXPECT_EQ(hit(W / 2, lastBottom, button), ucsHitGroupButton);
        EXPECT_EQ(button, passed);
    }
}

TEST(HitTesting, AgreesWithThePicture)
{
    constexpr int W = 150, H = 300, N = 3;
    struct Case
    {
        const char *name;
        int selected; // 0: none
        int items;
        qint32 offset;
        bool arrows;
    };
    const Case cases[] = {
        {"first group open", 1, 3, 0, false},
        {"middle group open", 2, 3, 0, false},
        {"last group open", 3, 3, 0, false},
        {"no group selected", 0, 3, 0, false},
        {"no group selected, long list", 0, 30, 0, true},
        {"middle group scrolled", 2, 30, 37, true},
        {"last group scrolled to its end", 3, 30, 100000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaintingBar bar(W, H);
        for (int g = 1; g <= N; ++g)
            addGroup(bar, QStringLiteral("G%1").arg(g), c.items);
        bar.setSelectedGroup(c.selected ? bar.Groups()->Item(c.selected) : nullptr);
        bar.picture();
        bar.offset() = c.offset;
        bar.RefreshControl(); // limits the offset
        if (c.selected == 0)
            bar.offset() = c.offset; // nothing limits it without a selection
        bar.picture();
        expectHitsAgreeWithPicture(bar, W, H, std::max(c.selected, 1), c.arrows);
    }
}

TEST(HitTesting, EdgesOfTheStacksAndOutsideTheList)
{
    constexpr int W = 150, H = 300;
    PaintingBar bar(W, H);
    const cButtonPtr first = addGroup(bar, "G1", 2);
    const cButtonPtr second = addGroup(bar, "G2", 2);
    bar.picture();
    const int gh = bar.groupHeight();
    const auto hit = [&](int x, int y) {
        cButtonPtr button;
        const UcsHitTestEnum result = bar.HitTest(x * 15, y * 15, button);
        return std::pair{result, button};
    };
    // The separator row below an upper button belongs to it; x = W - 1 hits only up there.
    EXPECT_EQ(hit(10, gh).second, first);
    EXPECT_EQ(hit(W - 1, 5).second, first);
    EXPECT_EQ(hit(0, 5).second, nullptr);
    EXPECT_EQ(hit(W - 1, H - 5).second, nullptr);
    EXPECT_EQ(hit(W - 2, H - 5).second, second);
    // Twips are converted with the quotient truncated.
    cButtonPtr button;
    EXPECT_EQ(bar.HitTest(W / 2 * 15 + 14, (H - 5) * 15 + 14, button), ucsHitGroupButton);
    EXPECT_EQ(button, second);
}

// --- scrolling ---------------------------------------------------------------------------

struct ScrollingTest : ::testing::Test
{
    PaintingBar bar{150, 200};
    cButtonPtr group;
    cButtonPtr other;
    qint32 ih = 0;
    qint32 maxOffset = 0;

    void SetUp() override
    {
        group = addGroup(bar, "G1", 40);
        other = addGroup(bar, "G2", 40);
        bar.picture();
        ih = bar.itemHeight(group);
        bar.offset() = 1000000;
        bar.RefreshControl();
        maxOffset = bar.offset();
        bar.offset() = 0;
        bar.frames.clear();
    }
    QList<qint32> frameOffsets() const
    {
        QList<qint32> offsets;
        for (const auto &frame : bar.frames)
            offsets << frame.offset;
        return offsets;
    }
};

TEST_F(ScrollingTest, TheOffsetIsLimitedToTheList)
{
    // The last item's bottom meets the bottom of the visible list.
    const Layout layout{150, 200, 2, 1, bar.groupHeight()};
    EXPECT_EQ(maxOffset, 40 * ih - (layout.listBottom() - layout.listTop()));
    bar.offset() = -7;
    bar.RefreshControl();
    EXPECT_EQ(bar.offset(), 0);
    // Items that fit: the offset goes back to 0.
    bar.setSelectedGroup(addGroup(bar, "Short", 1));
    bar.offset() = 50;
    bar.RefreshControl();
    EXPECT_EQ(bar.offset(), 0);
}

TEST_F(ScrollingTest, AnimationPaintsEachFrameAndTakesTenMillisecondsAFrame)
{
    bar.offset() = 100;
    QElapsedTimer timer;
    timer.start();
    bar.pvAnimateGroup(40);
    EXPECT_GE(timer.elapsed(), 50);
    EXPECT_EQ(frameOffsets(), (QList<qint32>{88, 76, 64, 52, 40}));
    // Each frame's picture differs from the one before: the list moved.
    for (int i = 1; i < bar.frames.size(); ++i)
        EXPECT_NE(bar.frames[i].image, bar.frames[i - 1].image);

    // A press of the down arrow near the end stops at the end.
    bar.frames.clear();
    constexpr int Left = 30;
    bar.offset() = maxOffset - Left;
    bar.pvAnimateGroup(bar.offset() + ih * bar.ScrollItemsCount());
    const QList<qint32> offsets = frameOffsets();
    ASSERT_EQ(offsets.size(), 5);
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Frame k asks for (2 ih k) / 5 more; from the first that reaches the end, all stop there.
    const int firstAtEnd = (5 * Left + 2 * ih - 1) / (2 * ih);
    EXPECT_EQ(offsets.count(maxOffset), 5 - firstAtEnd + 1);
    EXPECT_EQ(offsets.last(), maxOffset);

    bar.frames.clear();
    bar.setAnimationSteps(1);
    bar.picture(); // the re-measure left the list unlimited until the next paint
    bar.offset() = 20;
    bar.pvAnimateGroup(5);
    EXPECT_EQ(frameOffsets(), QList<qint32>{5});
}

TEST_F(ScrollingTest, GroupSwitchFramesShareTheItemAreaBetweenTheTwoGroups)
{
    const cButtonPtr third = addGroup(bar, "G3", 3);
    const int gh = bar.groupHeight();
    const auto lowerTop = [&](const QImage &frame) {
        // The top row of the group button below the moving boundary: the first white
        // pixel in column 1 below the first group's button.
        for (int y = gh + 3; y < frame.height(); ++y)
            if (frame.pixel(1, y) == White)
                return y;
        return -1;
    };
    // From the first group to the third: the first (upper) group's items shrink away.
    bar.setSelectedGroup(third);
    bar.frames.clear();
    for (int step = 5; step >= 1; --step)
        bar.pvShowFrame(step, group);
    const int lTop = 1 + gh + 1 - 1;
    const int lBottom = 200 - 1;
    const int h = lBottom - lTop - 2 * (gh + 1);
    QList<int> expected;
    for (int step = 5; step >= 1; --step)
        expected << lTop + h * step / 6 + 1;
    QList<int> seen;
    for (const auto &frame : bar.frames)
        seen << lowerTop(frame.image);
    EXPECT_EQ(seen, expected);

    // From the third group back to the first: the first group's items grow.
    bar.setSelectedGroup(group);
    bar.frames.clear();
    for (int step = 1; step <= 5; ++step)
        bar.pvShowFrame(step, third);
    seen.clear();
    for (const auto &frame : bar.frames)
        seen << lowerTop(frame.image);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(ScrollingTest, EnsureVisibleScrollsOrOpensAsNeeded)
{
    SelectionLog log(bar);
    const cButtonPtr firstItem = group->GroupItems()->Item(1);
    bar.offset() = 3 * ih + 5;
    bar.EnsureVisible(firstItem, false);
    EXPECT_EQ(bar.offset(), 0);

    // An item wholly in view changes nothing.
    bar.offset() = 2 * ih;
    bar.EnsureVisible(group->GroupItems()->Item(4), false);
    EXPECT_EQ(bar.offset(), 2 * ih);

    // An item below the view brings its bottom edge to the bottom of the list.
    const Layout layout{150, 200, 2, 1, bar.groupHeight()};
    const int visible = layout.listBottom() - layout.listTop();
    bar.EnsureVisible(group->GroupItems()->Item(20), false);
    EXPECT_EQ(bar.offset(), 20 * ih - visible);

    // Groups, the root and nothing do nothing.
    for (const cButtonPtr &button : {group, cButtonPtr(group->Parent()), cButtonPtr()})
        bar.EnsureVisible(button, false);
    EXPECT_EQ(bar.offset(), 20 * ih - visible);
    EXPECT_TRUE(log.take().isEmpty());

    // An item of another group opens it first.
    bar.offset() = 0;
    bar.EnsureVisible(other->GroupItems()->Item(2), false);
    EXPECT_EQ(bar.SelectedGroup(), other);
    EXPECT_EQ(log.take(), QStringList{"group"});

    // Animated, the offset moves in painted frames.
    bar.frames.clear();
    bar.EnsureVisible(other->GroupItems()->Item(30), true);
    EXPECT_EQ(bar.frames.size(), 5);
    EXPECT_EQ(bar.offset(), 30 * ih - bar.height() + 2 * (bar.groupHeight() + 1) + 2 + 7);
}

TEST_F(ScrollingTest, ResizingKeepsTheSelectedItemInView)
{
    const cButtonPtr item = group->GroupItems()->Item(10);
    bar.setSelectedItem(item);
    bar.EnsureVisible(item, false);
    const qint32 before = bar.offset();
    bar.resize(150, 140);
    bar.picture();
    const Layout layout{150, 140, 2, 1, bar.groupHeight()};
    const int visible = layout.listBottom() - layout.listTop();
    EXPECT_EQ(bar.offset(), 10 * ih - visible);
    EXPECT_GT(bar.offset(), before);
}

} // namespace
