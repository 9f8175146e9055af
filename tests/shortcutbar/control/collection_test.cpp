/*
 * Checks how a button collection adds, finds and removes buttons, and which error a failed call
 * reports. The fixture's collection hangs under a button without a control, and its order is read
 * back through the captions; the removal test uses a real control instead, to watch selection and
 * repaints. A lookup takes a position counted from 1 or a key compared without regard to case.
 */
#include "tests/shortcutbar/control/barhost.h"
#include "tests/shortcutbar/format/reportedfixture.h"

#include "shortcutbar/control/cbuttons.h"

#include <gtest/gtest.h>

namespace {

struct CollectionTest : ReportedFixture
{
    // Members are initialised in the order they are declared and items is read from owner, so
    // owner has to come first.
    cButtonPtr owner = cButton::create();
    cButtonsPtr items = owner->GroupItems();

    QStringList captions() const
    {
        QStringList result;
        for (const cButtonPtr &button : *items)
            result << button->Caption();
        return result;
    }
};

TEST_F(CollectionTest, AddSetsTheTooltipToTheCaptionAndShowsUnlessAsked)
{
    const OlePicture large = bitmap(32, qRgb(0, 128, 0));
    const cButtonPtr shown = items->Add("Shown", large);
    EXPECT_EQ(shown->TooltipText(), "Shown");
    EXPECT_TRUE(shown->Visible());
    EXPECT_EQ(shown->LargeIcon(), large);
    EXPECT_TRUE(shown->SmallIcon().isNull());
    EXPECT_EQ(shown->Key(), "");
    // The arguments run caption, large icon, small icon, key, before, after, visible; an empty {}
    // leaves one out.
    const cButtonPtr hidden = items->Add("Hidden", {}, {}, {}, {}, {}, false);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_EQ(items->Item(2), hidden);
}

TEST_F(CollectionTest, BeforeAndAfterNameAPositionOrAKey)
{
    items->Add("b", {}, {}, "kb");
    items->Add("d", {}, {}, "kd");
    // Starting from b, d the steps give a, b, d, then a, b, c, d, then e after position 4, and
    // last c2 directly after b. Positions count the buttons present at that moment.
    items->Add("a", {}, {}, {}, 1);
    items->Add("c", {}, {}, {}, "KD");
    items->Add("e", {}, {}, {}, {}, 4);
    items->Add("c2", {}, {}, {}, {}, "kb");
    EXPECT_EQ(captions(), QStringList({"a", "b", "c2", "c", "d", "e"}));
}

TEST_F(CollectionTest, LookupFailuresAreTheCollectionErrorsReportedOnce)
{
    items->Add("one", {}, {}, "Key");
    items->Add("two");
    // With two buttons only positions 1 and 2 exist, so other numbers give 9. An unknown key or an
    // empty value gives 5, and a value that can be neither position nor key gives 13.
    const struct
    {
        QVariant idxOrKey;
        long number;
    } misses[] = {
        {0, 9},
        {3, 9},
        {-1, 9},
        {QStringLiteral("absent"), 5},
        {QVariant(), 5},
        {QVariant::fromValue(QStringList{"x"}), 13},
    };
    for (const auto &miss : misses) {
        SCOPED_TRACE(miss.idxOrKey.toString().toStdString());
        expectReported(miss.number, "Item", [&] { items->Item(miss.idxOrKey); });
        // A failed Remove is reported under the name Item, just like a direct lookup.
        expectReported(miss.number, "Item", [&] { items->Remove(miss.idxOrKey); });
        EXPECT_EQ(items->Count(), 2) << "a failed Remove changes nothing";
    }
    // Three refusals: KEY equals the existing Key when case is ignored, before and after may not
    // both be given, and position 5 lies beyond the two buttons.
    expectReported(cButtons::KeyAlreadyPresent, "Add", [&] { items->Add("again", {}, {}, "KEY"); });
    expectReported(5, "Add", [&] { items->Add("both", {}, {}, {}, 1, 1); });
    expectReported(9, "Add", [&] { items->Add("far", {}, {}, {}, 5); });
    EXPECT_EQ(captions(), QStringList({"one", "two"}));
    EXPECT_EQ(items->Item(1.5)->Caption(), "two") << "a position rounds half to even";
}

TEST_F(CollectionTest, ExistsAnswersWithoutFailing)
{
    const cButtonPtr keyed = items->Add("one", {}, {}, "Key");
    const cButtonPtr other = cButton::create()->GroupItems()->Add("other");
    EXPECT_TRUE(items->Exists(QVariant::fromValue(keyed)));
    // A button can be passed as its smart pointer or as a plain QObject pointer.
    EXPECT_TRUE(items->Exists(QVariant::fromValue(static_cast<QObject *>(keyed.get()))));
    EXPECT_FALSE(items->Exists(QVariant::fromValue(other)));
    EXPECT_TRUE(items->Exists(QStringLiteral("kEY")));
    EXPECT_TRUE(items->Exists(1));
    EXPECT_FALSE(items->Exists(0));
    EXPECT_FALSE(items->Exists(QStringLiteral("absent")));
    // The empty value that makes Item fail with 5 simply counts as not found here.
    EXPECT_FALSE(items->Exists(QVariant()));
}

TEST_F(CollectionTest, KeysAreFixedAtInsertion)
{
    const cButtonPtr button = items->Add("one", {}, {}, "old");
    // setKey changes the button's own text but not the name it is filed under, so "old" still
    // finds it and "new" is free for the next Add.
    button->setKey("new");
    EXPECT_EQ(button->Key(), "new");
    EXPECT_EQ(items->Item("OLD"), button);
    EXPECT_FALSE(items->Exists(QStringLiteral("new")));
    items->Add("two", {}, {}, "new");
    items->Remove("old");
    EXPECT_EQ(captions(), QStringList({"two"}));
}

TEST_F(CollectionTest, KeyThatIsNotTextIsFiledUnderItsText)
{
    const cButtonPtr twelve = items->Add("twelve", {}, {}, 12);
    EXPECT_EQ(twelve->Key(), "12");
    // The lookup has to pass text, because the number 12 would be taken as a position.
    EXPECT_EQ(items->Item(QStringLiteral("12")), twelve);
    const cButtonPtr truth = items->Add("truth", {}, {}, true);
    EXPECT_EQ(items->Item(QStringLiteral("true")), truth);
    const cButtonPtr unkeyed = items->Add("list", {}, {}, QVariant::fromValue(QStringList{"x"}));
    EXPECT_EQ(unkeyed->Key(), "") << "a value without text adds the button without key";
}

TEST_F(CollectionTest, RemoveDetachesTheButtonAndEverythingBelow)
{
    CountingBar bar;
    const cButtonPtr group = bar.Groups()->Add("Group");
    const cButtonPtr item = group->GroupItems()->Add("Item");
    // Fetched before the removal, so that the check for emptiness looks at the same collection
    // that was in the tree.
    const cButtonsPtr subItems = item->GroupItems();
    const cButtonPtr sub = subItems->Add("Sub");
    bar.Groups()->Add("Other");

    bar.Groups()->Remove(1);
    for (const cButtonPtr &gone : {group, item, sub}) {
        EXPECT_EQ(gone->Control(), nullptr) << gone->Caption().toStdString();
        EXPECT_EQ(gone->Parent(), nullptr) << gone->Caption().toStdString();
    }
    EXPECT_EQ(subItems->Count(), 0);
    EXPECT_EQ(group->GroupItems()->Count(), 0) << "the removed group's items were released";

    bar.refreshes = 0;
    for (const cButtonPtr &gone : {group, item, sub}) {
        gone->setCaption("changed");
        gone->setVisible(false);
        gone->setSelected(true);
        EXPECT_FALSE(gone->Selected());
    }
    EXPECT_EQ(bar.refreshes, 0);
    EXPECT_EQ(bar.SelectedItem(), nullptr);
    // Other has moved up to position 1 and is now the selected group.
    EXPECT_EQ(bar.SelectedGroup(), bar.Groups()->Item(1));
}

} // namespace
