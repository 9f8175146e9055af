/*
 * Checks the numbers the layout is built on: text line and group heights from pvGetMeasures, and
 * item height and icon size from pvGetItemInfo. MeasuringBar opens these protected parts and lets
 * a test put in a line height and rendered formats, so that most expected values are plain
 * arithmetic independent of the machine's fonts. itemInfo wraps the in/out parameters of
 * pvGetItemInfo into one ItemInfo that can be compared and printed.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/format/cmemdc.h"

#include <gtest/gtest.h>

namespace {

// A control whose layout measures a test can reach and whose rendered formats it sets.
class MeasuringBar : public ctxBrenlow
{
public:
    using ctxBrenlow::pvGetItemInfo;
    using ctxBrenlow::pvGetMeasures;
    using ctxBrenlow::pvMax;

    qint32 itemHeight() const { return m_lItemHeight; }
    qint32 groupHeight() const { return m_lGroupHeight; }
    void setItemHeight(qint32 value) { m_lItemHeight = value; }
    // The rendered control format serves as the sign of whether rendered formats are present; a
    // null pointer means there is none.
    bool rendered() const { return bool(m_oRendContrl); }
    void setRendered(const cFormatDefPtr &value) { m_oRendContrl = value; }

    // Rendered icon and item formats: the icon formats with border and padding giving
    // iconBorder, the item formats itemBorder, and the alignments given.
    void setRenderedLayout(UcsFormatHorAlignmentStyle iconHor, UcsFormatVertAlignmentStyle iconVert,
                           UcsFormatHorAlignmentStyle itemHor, UcsFormatVertAlignmentStyle itemVert)
    {
        // format() runs once per pass, so each state gets an object of its own and changing one
        // later leaves the others alone.
        for (cFormatDefPtr *icon : {&m_oRendSIcNrm, &m_oRendSIcHvr, &m_oRendSIcPrs, &m_oRendSIcSel, &m_oRendLIcNrm,
                                    &m_oRendLIcHvr, &m_oRendLIcPrs, &m_oRendLIcSel})
            *icon = format(ucsFbdFixed, 1, iconHor, iconVert); // border 1 + padding 1 = 2
        for (cFormatDefPtr *item : {&m_oRendItmNrm, &m_oRendItmHvr, &m_oRendItmPrs, &m_oRendItmSel,
                                    &m_oRendItmNrmLrg, &m_oRendItmHvrLrg, &m_oRendItmPrsLrg, &m_oRendItmSelLrg})
            *item = format(ucsFbdNone, 0, itemHor, itemVert);
        // One state wider than the others: the widest counts (double 3D 2 + padding 1 = 3).
        m_oRendItmSel = format(ucsFbdDouble3D, 1, itemHor, itemVert);
        // Replaces what the loop above assigned, so it has to come after it.
        m_oRendItmSelLrg = format(ucsFbdDouble3D, 1, itemHor, itemVert);
    }

private:
    static cFormatDefPtr format(UcsFormatBorderStyle border, qint32 padding, UcsFormatHorAlignmentStyle hor,
                                UcsFormatVertAlignmentStyle vert)
    {
        auto result = std::make_shared<cFormatDef>();
        result->setBorder(border);
        result->setPadding(padding);
        result->setHorAlignment(hor);
        result->setVertAlignment(vert);
        return result;
    }
};

struct ItemInfo
{
    qint32 itemHeight;
    qint32 iconWidth;
    qint32 iconHeight;
    bool operator==(const ItemInfo &) const = default;
};

// Lets a failed EXPECT_EQ print the three values instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const ItemInfo &info)
{
    return out << "{" << info.itemHeight << ", " << info.iconWidth << ", " << info.iconHeight << "}";
}

// The height of a line of caption text on a measuring surface in the font.
qint32 lineHeight(const OleFontPtr &font)
{
    // The expected height is measured with the same font at run time, since font metrics differ
    // between machines.
    cMemDC surface;
    surface.Init();
    surface.setFont(font);
    return surface.TextHeight(QStringLiteral("ABCH"));
}

// passed goes in by value and its copy is handed over by reference, so a field that pvGetItemInfo
// leaves alone comes back with the caller's number.
ItemInfo itemInfo(MeasuringBar &bar, const cButtonPtr &group, ItemInfo passed = {0, 0, 0})
{
    bar.pvGetItemInfo(group, passed.itemHeight, passed.iconWidth, passed.iconHeight);
    return passed;
}

TEST(Measures, TextLineAndGroupHeightComeFromTheFontInUse)
{
    MeasuringBar bar;
    EXPECT_EQ(bar.itemHeight(), 0);
    EXPECT_EQ(bar.groupHeight(), 0);
    // Put in only so that the test can see pvGetMeasures drop it again.
    bar.setRendered(std::make_shared<cFormatDef>());

    bar.pvGetMeasures();
    const qint32 line = lineHeight(bar.Font());
    EXPECT_GT(line, 0);
    EXPECT_EQ(bar.itemHeight(), line);
    // 4 and twice the group padding inherited from the control format (2).
    EXPECT_EQ(bar.groupHeight(), line + 8);
    EXPECT_FALSE(bar.rendered());

    // A larger control font and a group padding of its own are measured at once.
    bar.Font()->setSize(20);
    // No call to pvGetMeasures follows: changing the font or the format must itself bring the
    // heights up to date. The group height then has 4 + 2 × 5 = 14 on top of the line.
    bar.FormatGroup()->setPadding(5);
    const qint32 larger = lineHeight(bar.Font());
    EXPECT_GT(larger, line);
    EXPECT_EQ(bar.itemHeight(), larger);
    EXPECT_EQ(bar.groupHeight(), larger + 14);
}

TEST(Measures, ItemInfoCountsLinesIconsAndHiddenItems)
{
    MeasuringBar bar;
    // A fixed line height of 13 makes the caption part of each expected height a multiple of 13.
    bar.setItemHeight(13);
    const cButtonPtr group = bar.Groups()->Add(QStringLiteral("Group"));
    const cButtonPtr hidden = bar.Groups()->Add(QStringLiteral("Hidden"), {}, {}, {}, {}, {}, false);
    const cButtonPtr largeGroup = bar.Groups()->Add(QStringLiteral("Large"));
    largeGroup->setIconsType(ucsIcsLargeIcons);

    // Before the first paint there are no rendered formats: no borders, stacked layout.
    const struct
    {
        const char *name;
        // Runs just before its row is measured. The groups are shared and keep their items from
        // row to row, so the order of the rows matters.
        std::function<void()> fill;
        cButtonPtr group;
        // Nonzero start values such as {7, 8, 9} show that a missing or hidden group leaves all
        // three untouched.
        ItemInfo passed;
        ItemInfo expected;
    } cases[] = {
        {"no group", [] {}, nullptr, {7, 8, 9}, {7, 8, 9}},
        {"hidden group", [&] { hidden->GroupItems()->Add(QStringLiteral("a\r\nb")); }, hidden, {7, 8, 9}, {7, 8, 9}},
        {"no items", [] {}, group, {0, 0, 0}, {13, 0, 0}},
        {"three lines by CR LF", [&] { group->GroupItems()->Add(QStringLiteral("one\r\ntwo\r\nthree")); }, group,
         {0, 0, 0}, {39, 0, 0}},
        {"lone CR and LF break nothing, empty caption",
         [&] {
             // Without this the three-line item of the row before would keep the height at 39.
             group->GroupItems()->Clear();
             group->GroupItems()->Add(QStringLiteral("one\ntwo"));
             group->GroupItems()->Add(QStringLiteral("three\rfour"));
             group->GroupItems()->Add(QString());
         },
         group, {0, 0, 0}, {13, 0, 0}},
        {"hidden item counts with its icon and caption",
         [&] {
             // The two-line caption gives 26 and the icon 20, stacked to 46, although the item is
             // hidden. The one-line items added before do not lower the result.
             group->GroupItems()->Add(QStringLiteral("a\r\nb"), {}, bitmap(20, qRgb(1, 2, 3)), {}, {}, {}, false);
         },
         group, {0, 0, 0}, {20 + 26, 20, 20}},
        {"missing icon of the group's kind adds nothing",
         [&] {
             // The picture is passed as the small icon, while this group shows large ones, so its
             // 24 pixels must not count.
             largeGroup->GroupItems()->Add(QStringLiteral("small only"), {}, bitmap(24, qRgb(1, 2, 3)));
             largeGroup->GroupItems()->Add(QStringLiteral("empty picture"), OlePicture::empty());
         },
         largeGroup, {0, 0, 0}, {13, 0, 0}},
        {"largest icon on each side; 847 HIMETRIC is 32 pixels",
         [&] {
             QImage wide(32, 16, QImage::Format_ARGB32);
             wide.fill(qRgb(9, 9, 9));
             // Width and height are maximised separately: 32 comes from this 32 × 16 picture and
             // 24 from the square icon added next, a pair that neither picture has alone.
             largeGroup->GroupItems()->Add(QStringLiteral("wide"), OlePicture::fromBitmap(wide));
             largeGroup->GroupItems()->Add(QStringLiteral("tall"), icon(24, qRgb(5, 5, 5)));
         },
         largeGroup, {0, 0, 0}, {24 + 13, 32, 24}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        EXPECT_EQ(itemInfo(bar, c.group, c.passed), c.expected);
    }
    // At 96 pixels and 2540 HIMETRIC to the inch, 32 × 2540 / 96 = 846.67, rounded to 847.
    EXPECT_EQ(OlePicture::fromBitmap(squareImage(32, 0)).height(), 847);
}

TEST(Measures, BothLayoutsWithBordersOfTheRenderedFormats)
{
    MeasuringBar bar;
    bar.setItemHeight(13);
    const cButtonPtr group = bar.Groups()->Add(QStringLiteral("Group"));
    group->GroupItems()->Add(QStringLiteral("two\r\nlines"), {}, bitmap(32, qRgb(1, 2, 3)));
    const cButtonPtr largeGroup = bar.Groups()->Add(QStringLiteral("Large"));
    largeGroup->setIconsType(ucsIcsLargeIcons);
    // Same caption and picture as in the first group, but given as the large icon, so both groups
    // must measure alike.
    largeGroup->GroupItems()->Add(QStringLiteral("two\r\nlines"), bitmap(32, qRgb(1, 2, 3)));

    // icon box 32 + 2 × 2, two lines of 13, item border 3:
    // side by side max(36, 26) + 6 = 42; stacked 32 + 4 + 26 + 6 = 68.
    const struct
    {
        UcsFormatHorAlignmentStyle iconHor;
        UcsFormatVertAlignmentStyle iconVert;
        UcsFormatHorAlignmentStyle itemHor;
        UcsFormatVertAlignmentStyle itemVert;
        // The border of 3 belongs to the selected state alone. If just the normal state counted,
        // the heights would be 62 and 36 instead of 68 and 42.
        qint32 height;
    } cases[] = {
        {ucsFhaCenter, ucsFvaTop, ucsFhaLeft, ucsFvaTop, 68},
        {ucsFhaLeft, ucsFvaTop, ucsFhaLeft, ucsFvaTop, 42},
        {ucsFhaLeft, ucsFvaTop, ucsFhaLeft, ucsFvaBottom, 68},
        {ucsFhaLeft, ucsFvaTop, ucsFhaRight, ucsFvaBottom, 42},
        {ucsFhaCenter, ucsFvaTop, ucsFhaRight, ucsFvaTop, 68},
    };
    for (const auto &c : cases) {
        bar.setRenderedLayout(c.iconHor, c.iconVert, c.itemHor, c.itemVert);
        // The icon size is expected as the bare 32 × 32; its border and padding go into the height
        // only.
        for (const cButtonPtr &g : {group, largeGroup})
            EXPECT_EQ(itemInfo(bar, g), (ItemInfo{c.height, 32, 32}))
                << c.iconHor << c.iconVert << c.itemHor << c.itemVert << " large " << (g == largeGroup);
    }
}

TEST(Measures, SumsBeyond32BitsLeaveTheItemHeightAsPassed)
{
    MeasuringBar bar;
    // Half the maximum is 1073741823, so three lines need 3221225469, more than the 2147483647 a
    // qint32 can hold. The 5 passed in must come back, not a wrapped number.
    bar.setItemHeight(std::numeric_limits<qint32>::max() / 2);
    const cButtonPtr group = bar.Groups()->Add(QStringLiteral("Group"));
    group->GroupItems()->Add(QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(itemInfo(bar, group, {5, 0, 0}), (ItemInfo{5, 0, 0}));
}

TEST(Measures, MaxReturnsTheFirstOfEqualValues)
{
    EXPECT_EQ(MeasuringBar::pvMax(3, 7), 7);
    EXPECT_EQ(MeasuringBar::pvMax(7, 3), 7);
    EXPECT_EQ(MeasuringBar::pvMax(-4, -4), -4);
}

} // namespace
