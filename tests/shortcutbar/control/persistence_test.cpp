/*
 * Checks how the shortcut bar control saves its state to a property bag and loads it back. The
 * tests fill a bar, write it to a bag, then compare the stored names or read the bag into another
 * bar. They fix the order of the stored keys, the values that stand in for absent or out-of-range
 * ones, and the state left behind when a load fails. A bar is started by either InitProperties or
 * ReadProperties; construction alone gives it no tooltip window, and neither does a load that
 * throws.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "platform/ole/propertybag.h"

#include <gtest/gtest.h>

namespace {

// A control whose tooltip window a test can see.
class StoredBar : public ctxBrenlow
{
public:
    bool hasTooltipWindow() const { return bool(m_hWndTooltip); }
};

// The order matters as much as the names, because the tests compare whole lists with what the bag
// returns. The names are in lower case, as the bag reports them.
const QStringList FormatKeys = {
    "formatcontrol",          "formatgroup",          "formatgrouphover",        "formatgrouppressed",
    "formatgroupselected",    "formatitem",           "formatitemlargeicons",    "formatitemhover",
    "formatitempressed",      "formatitemselected",   "formatsmallicon",         "formatsmalliconhover",
    "formatsmalliconpressed", "formatsmalliconselected", "formatlargeicon",      "formatlargeiconhover",
    "formatlargeiconpressed", "formatlargeiconselected",
};

QStringList keysWith(const QStringList &numbersBeforeGroups, const QStringList &numbersAfterGroups)
{
    // The mask colour goes before the groups and the other numbers after them, hence two
    // parameters. With {"maskcolor"} and {} the result has 21 names: the font, 18 formats,
    // maskcolor and groups.
    return QStringList{"font"} + FormatKeys + numbersBeforeGroups + QStringList{"groups"} + numbersAfterGroups;
}

// Collects the errors reported while it lives.
struct ReportedErrors
{
    QList<long> numbers;
    ReportedErrors()
    {
        // The handler captures this object, so the destructor has to clear it; otherwise a later
        // report would write to a destroyed list.
        ErrorObject::setHandler([this](const ErrorReport &report) { numbers << report.number; });
    }
    ~ReportedErrors() { ErrorObject::setHandler({}); }
};

// Only the five numbers are left out while they equal their defaults. The font, the formats and
// the groups are stored even by a control nobody has changed.
TEST(Persistence, OnlyValuesOffTheirDefaultsAreStoredInTheTableOrder)
{
    {
        SCOPED_TRACE("a new control");
        StoredBar bar;
        bar.InitProperties();
        PropertyBag bag;
        bar.WriteProperties(bag);
        EXPECT_EQ(bag.names(), keysWith({}, {}));
    }
    {
        SCOPED_TRACE("MaskColor 0 and AnimationSteps 10");
        StoredBar bar;
        bar.InitProperties();
        // Zero differs from the default 0xFF00FF, so it has to be stored like any other value and
        // not be dropped as if it were empty.
        bar.setMaskColor(0);
        bar.setAnimationSteps(10);
        PropertyBag bag;
        bar.WriteProperties(bag);
        EXPECT_EQ(bag.names(), keysWith({"maskcolor"}, {"animationsteps"}));
        EXPECT_EQ(bag.readProperty("MaskColor").toInt(), 0);
        EXPECT_EQ(bag.readProperty("AnimationSteps").toInt(), 10);
    }
    {
        SCOPED_TRACE("every number off its default");
        StoredBar bar;
        bar.InitProperties();
        bar.setMaskColor(0x123456);
        bar.setAnimationSteps(7);
        bar.setOleDragMode(ucsOleDragAutomatic);
        bar.setOleDropMode(ucsOleDropNone);
        bar.setScrollItemsCount(3);
        PropertyBag bag;
        bar.WriteProperties(bag);
        EXPECT_EQ(bag.names(),
                  keysWith({"maskcolor"}, {"animationsteps", "oledragmode", "oledropmode", "scrollitemscount"}));
    }
}

TEST(Persistence, ANewControlHasOneEmptyGroupAndTheStartingValues)
{
    StoredBar bar;
    EXPECT_FALSE(bar.hasTooltipWindow());
    bar.InitProperties();
    // A fatal check, because the lines below reach into Item(1), which is the first group:
    // positions count from 1.
    ASSERT_EQ(bar.Groups()->Count(), 1);
    EXPECT_EQ(bar.Groups()->Item(1)->Caption(), "Button Group");
    EXPECT_TRUE(bar.Groups()->Item(1)->Visible());
    EXPECT_EQ(bar.Groups()->Item(1)->GroupItems()->Count(), 0);
    EXPECT_EQ(bar.MaskColor(), 0xFF00FFu);
    EXPECT_EQ(bar.AnimationSteps(), 5);
    EXPECT_EQ(bar.OleDragMode(), ucsOleDragManual);
    EXPECT_EQ(bar.OleDropMode(), ucsOleDropManual);
    EXPECT_EQ(bar.ScrollItemsCount(), 2);
    EXPECT_TRUE(bar.hasTooltipWindow());
}

TEST(Persistence, ABagHoldingOnlyGroupsLoadsTheTreeAndLeavesEverythingElseAtItsDefault)
{
    StoredBar source;
    source.InitProperties();
    const cButtonPtr group = source.Groups()->Add("Second");
    group->GroupItems()->Add("One");
    group->GroupItems()->Add("Two");
    // A changed control format, so that its bytes could not be taken for the default's.
    source.FormatControl()->setPadding(9);
    PropertyBag full;
    source.WriteProperties(full);
    PropertyBag onlyGroups;
    // Written as "Groups" but read as "groups": the bag finds a key whatever its case. The format
    // with padding 9 stays behind in the full bag.
    onlyGroups.writeProperty("Groups", full.readProperty("groups"));

    // Supplies the expected defaults from a bar that has neither been initialised nor loaded.
    StoredBar fresh;
    const QByteArray defaultControl = fresh.FormatControl()->Contents();
    const QByteArray defaultGroup = fresh.FormatGroup()->Contents();
    // If these two were equal, the later check could not tell the control format's default from
    // the group format's.
    ASSERT_NE(defaultControl, defaultGroup);
    QList<QByteArray> defaultFormats;
    for (const cFormatDefPtr &format : {fresh.FormatGroupHover(), fresh.FormatItem(), fresh.FormatLargeIconSelected()})
        defaultFormats << format->Contents();

    StoredBar bar;
    bar.ReadProperties(onlyGroups);
    // The source had the starting group plus "Second", which makes two. The loading bar never ran
    // InitProperties, so both come from the bag.
    ASSERT_EQ(bar.Groups()->Count(), 2);
    EXPECT_EQ(bar.Groups()->Item(2)->Caption(), "Second");
    ASSERT_EQ(bar.Groups()->Item(2)->GroupItems()->Count(), 2);
    EXPECT_EQ(bar.Groups()->Item(2)->GroupItems()->Item(2)->Caption(), "Two");
    EXPECT_EQ(bar.Font()->name(), "Tahoma");
    EXPECT_EQ(bar.Font()->size(), 8.0);
    EXPECT_EQ(bar.MaskColor(), 0xFF00FFu);
    EXPECT_EQ(bar.AnimationSteps(), 5);
    EXPECT_EQ(bar.OleDragMode(), ucsOleDragManual);
    EXPECT_EQ(bar.OleDropMode(), ucsOleDropManual);
    EXPECT_EQ(bar.ScrollItemsCount(), 2);
    // The control format keeps its own default: never the group format's border and background.
    EXPECT_EQ(bar.FormatControl()->Contents(), defaultControl);
    // The source's 9 was not in this bag, so the default 2 has to remain.
    EXPECT_EQ(bar.FormatControl()->Padding(), 2);
    EXPECT_EQ(bar.FormatGroupHover()->Contents(), defaultFormats[0]);
    EXPECT_EQ(bar.FormatItem()->Contents(), defaultFormats[1]);
    EXPECT_EQ(bar.FormatLargeIconSelected()->Contents(), defaultFormats[2]);
    EXPECT_TRUE(bar.hasTooltipWindow());
}

TEST(Persistence, EverythingStoredComesBackAndStoresAgainByteForByte)
{
    StoredBar source;
    source.InitProperties();
    source.Groups()->Item(1)->GroupItems()->Add("Item", icon(32, qRgb(10, 20, 30)), icon(16, qRgb(10, 20, 30)),
                                                 "key");
    // Each value set from here on differs from its default, so a key that is skipped when writing
    // or reading shows up as a wrong value below.
    source.Font()->setName("DejaVu Sans");
    source.Font()->setSize(11.25);
    source.Font()->setBold(true);
    source.FormatGroup()->setBorder(ucsFbdFixed);
    source.FormatGroup()->BackGradient().setColor(0x00FF00);
    source.FormatItemSelected()->setForeColor(0x0000FF);
    source.setMaskColor(0);
    source.setAnimationSteps(10);
    source.setOleDragMode(ucsOleDragAutomatic);
    source.setOleDropMode(ucsOleDropNone);
    source.setScrollItemsCount(4);
    PropertyBag first;
    source.WriteProperties(first);

    StoredBar bar;
    // Taken before the load so that the test can tell a format changed in place from one replaced
    // by a new object.
    const cFormatDefPtr groupFormat = bar.FormatGroup();
    bar.ReadProperties(first);
    EXPECT_EQ(bar.Font()->name(), "DejaVu Sans");
    EXPECT_EQ(bar.Font()->size(), 11.25);
    EXPECT_TRUE(bar.Font()->bold());
    EXPECT_EQ(bar.MaskColor(), 0u);
    EXPECT_EQ(bar.AnimationSteps(), 10);
    EXPECT_EQ(bar.OleDragMode(), ucsOleDragAutomatic);
    EXPECT_EQ(bar.OleDropMode(), ucsOleDropNone);
    EXPECT_FALSE(bar.acceptDrops());
    EXPECT_EQ(bar.ScrollItemsCount(), 4);
    // The group format changed in place: the hover format still inherits from it.
    EXPECT_EQ(bar.FormatGroup(), groupFormat);
    EXPECT_EQ(bar.FormatGroupHover()->ParentFmt(), groupFormat);
    EXPECT_EQ(bar.FormatGroup()->Border(), ucsFbdFixed);
    // The hover format was never given a colour of its own. Render() has to find 0x00FF00 through
    // its parent, the group format, which fails if the load breaks that link.
    EXPECT_EQ(bar.FormatGroupHover()->Render()->BackGradient().Color(), 0x00FF00u);
    EXPECT_EQ(bar.FormatItemSelected()->ForeColor(), 0x0000FFu);
    EXPECT_EQ(bar.Groups()->Item(1)->GroupItems()->Item("key")->Caption(), "Item");

    PropertyBag second;
    bar.WriteProperties(second);
    EXPECT_EQ(second.contents(), first.contents());
}

// Both counts accept 1 to 100. A value outside is replaced by the default rather than moved to the
// nearest limit: 101 animation steps load as 5, not 100.
TEST(Persistence, StoredCountsOutsideTheirRangeLoadAsTheirDefaults)
{
    struct Case
    {
        const char *key;
        qint32 stored;
        qint32 loaded;
    };
    const Case cases[] = {
        {"AnimationSteps", 0, 5},   {"AnimationSteps", 101, 5}, {"AnimationSteps", 1, 1},
        {"AnimationSteps", 100, 100}, {"ScrollItemsCount", 0, 2}, {"ScrollItemsCount", 101, 2},
        {"ScrollItemsCount", 1, 1}, {"ScrollItemsCount", 100, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.stored);
        PropertyBag bag;
        // The bag holds this single key, so the load also has to get by without a font, formats or
        // groups.
        bag.writeProperty(c.key, c.stored);
        StoredBar bar;
        bar.ReadProperties(bag);
        // Every key other than AnimationSteps is checked against ScrollItemsCount, so a case for a
        // third property needs this choice extended.
        EXPECT_EQ(QString(c.key) == "AnimationSteps" ? bar.AnimationSteps() : bar.ScrollItemsCount(), c.loaded);
    }
}

TEST(Persistence, AFailedLoadStopsAtItsKeyAndLeavesNoTooltipWindow)
{
    // Each bag has one value of the wrong kind. Here it is Groups, which is read after MaskColor
    // and before AnimationSteps; in the next bag it is Font, which is read before MaskColor.
    PropertyBag notATree;
    notATree.writeProperty("MaskColor", 0);
    notATree.writeProperty("Groups", QByteArray("not a tree"));
    notATree.writeProperty("AnimationSteps", 10);
    PropertyBag notAFont;
    notAFont.writeProperty("Font", QStringLiteral("Tahoma"));
    notAFont.writeProperty("MaskColor", 0);

    for (const PropertyBag *bag : {&notATree, &notAFont}) {
        // Created anew for each bag, so the count of reports starts at zero, and before the bar,
        // so it outlives it.
        ReportedErrors reported;
        StoredBar bar;
        bar.Groups()->Add("Kept");
        bar.setMaskColor(0x111111);
        // Neither the default 5 nor the stored 10, so both a reset and a load that went on too far
        // would be noticed.
        bar.setAnimationSteps(3);
        try {
            bar.ReadProperties(*bag);
            ADD_FAILURE() << "the load succeeded";
        } catch (const ComponentError &error) {
            // The handler has already received the error once, and the exception carries this
            // number to say so. The size check below makes sure it was not reported twice.
            EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        }
        EXPECT_EQ(reported.numbers.size(), 1);
        EXPECT_FALSE(bar.hasTooltipWindow());
        // Keys before the failing one took their values, later ones kept theirs.
        EXPECT_EQ(bar.MaskColor(), bag == &notATree ? 0u : 0x111111u);
        EXPECT_EQ(bar.AnimationSteps(), 3);
        // The group added before the load is still counted: a Groups value that cannot be read
        // does not empty the existing collection.
        EXPECT_EQ(bar.Groups()->Count(), 1);
    }
}

} // namespace
