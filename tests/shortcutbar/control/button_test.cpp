/*
 * Checks what a button holds by itself and what it gets from the collection and control above it.
 * Values are set through the button's setters and read back, while Control, Parent and Index are
 * checked on trees built with Add and GroupItems. CountingBar serves as the control, so a setter
 * that reaches it shows up as a higher refreshes count.
 */
#include "tests/shortcutbar/control/barhost.h"
#include "tests/shortcutbar/format/reportedfixture.h"

#include "shortcutbar/control/cbuttons.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(cButtonTest, ButtonMadeDirectlyHasNoControlAndStoresWithoutEffect)
{
    const cButtonPtr button = cButton::create();
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(button->Class(), ucsBtnClassItem);
    EXPECT_EQ(button->IconsType(), ucsIcsSmallIcons);
    EXPECT_EQ(button->Index(), 0);
    EXPECT_EQ(button->Control(), nullptr);
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_FALSE(button->Selected());
    // Caption and visibility are kept in the button, but a selection needs a control, so this call
    // leaves Selected false.
    button->setSelected(true);
    EXPECT_FALSE(button->Selected());
    button->setCaption("Made");
    button->setVisible(true);
    EXPECT_EQ(button->Caption(), "Made");
    EXPECT_TRUE(button->Visible());

    // A host answering GetControl gives the button a control.
    CountingBar bar;
    // The slot answers by writing to the reference it is given. A connection to a lambda without a
    // context object runs directly, so the answer is there before Control() returns.
    QObject::connect(button.get(), &cButton::GetControl, [&bar](ctxBrenlow *&oValue) { oValue = &bar; });
    EXPECT_EQ(button->Control(), &bar);
    button->setCaption("Answered");
    // Only this caption reaches the bar; the caption and visibility set earlier had no control to
    // ask for a repaint.
    EXPECT_EQ(bar.refreshes, 1);
}

TEST(cButtonTest, GroupItemsTakesTheClassBelowItsOwnerOnceAndKeepsIt)
{
    const struct
    {
        UcsButtonClassType owner;
        UcsButtonClassType items;
    } cases[] = {
        {ucsBtnClassControl, ucsBtnClassGroup},
        {ucsBtnClassGroup, ucsBtnClassItem},
        {ucsBtnClassItem, ucsBtnClassItem},
    };
    for (const auto &c : cases) {
        const cButtonPtr button = cButton::create();
        button->setClass(c.owner);
        const cButtonsPtr items = button->GroupItems();
        EXPECT_EQ(items->Class(), c.items) << c.owner;
        EXPECT_EQ(items->Count(), 0);
        // In the second and third rows a collection made now would be of class group, so an
        // unchanged item class shows that the first one was kept.
        button->setClass(ucsBtnClassControl);
        EXPECT_EQ(button->GroupItems(), items) << "the same collection at every read";
        EXPECT_EQ(items->Class(), c.items) << "a collection keeps the class it was made with";
        EXPECT_EQ(items->Add("x")->Parent(), button);
    }
}

TEST(cButtonTest, RepaintRequestsComeFromTheDrawnValuesOnlyAlsoWhenUnchanged)
{
    CountingBar bar;
    const cButtonPtr group = bar.Groups()->Add("Group");
    const cButtonPtr item = group->GroupItems()->Add("Item");
    const OlePicture picture = bitmap(16, qRgb(255, 0, 0));

    const struct
    {
        const char *setter;
        std::function<void()> call;
        int requests;
    } cases[] = {
        {"Caption", [&] { item->setCaption("Item"); }, 1},
        {"Visible", [&] { item->setVisible(true); }, 1},
        {"SmallIcon", [&] { item->setSmallIcon(picture); }, 1},
        {"LargeIcon", [&] { item->setLargeIcon(OlePicture()); }, 1},
        {"IconsType", [&] { item->setIconsType(ucsIcsSmallIcons); }, 1},
        {"Key", [&] { item->setKey("k"); }, 0},
        {"Tag", [&] { item->setTag(5); }, 0},
        {"TooltipText", [&] { item->setTooltipText("tip"); }, 0},
        {"Class", [&] { item->setClass(ucsBtnClassItem); }, 0},
    };
    for (const auto &c : cases) {
        // The second pass sets a value that the button already holds, so a setter that skipped
        // equal values would fail with 0 requests instead of 1.
        for (int repeat = 0; repeat < 2; ++repeat) {
            bar.refreshes = 0;
            c.call();
            EXPECT_EQ(bar.refreshes, c.requests) << c.setter << " call " << repeat + 1;
        }
    }
}

TEST(cButtonTest, TagKeepsValuesAndObjectReferences)
{
    const cButtonPtr button = cButton::create();
    EXPECT_FALSE(button->Tag().isValid());
    button->setTag(7);
    EXPECT_EQ(button->Tag(), QVariant(7));
    button->setTag(QStringLiteral("page"));
    EXPECT_EQ(button->Tag(), QVariant(QStringLiteral("page")));
    QObject target;
    // The variant holds just the pointer, so the same address must come back and the object stays
    // owned by the test.
    button->setTag(QVariant::fromValue(&target));
    EXPECT_EQ(button->Tag().value<QObject *>(), &target);
}

TEST(cButtonTest, IndexFollowsThePositionAsTheCollectionClosesUp)
{
    const cButtonPtr owner = cButton::create();
    const cButtonsPtr items = owner->GroupItems();
    const cButtonPtr a = items->Add("a");
    const cButtonPtr b = items->Add("b");
    const cButtonPtr c = items->Add("c");
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(c->Index(), 3);
    items->Remove(1);
    EXPECT_EQ(a->Index(), 0) << "a removed button has no parent";
    // Removing the first of three moves b from 2 to 1 and c from 3 to 2.
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(c->Index(), 2);
}

TEST(cButtonTest, ItemsReachTheControlThroughGroupAndRoot)
{
    CountingBar bar;
    const cButtonPtr group = bar.Groups()->Add("Group");
    const cButtonPtr item = group->GroupItems()->Add("Item");
    const cButtonPtr sub = item->GroupItems()->Add("Sub");
    EXPECT_EQ(group->Control(), &bar);
    EXPECT_EQ(sub->Control(), &bar);
    // The groups are nested like any lower level: their parent is a root button of class control,
    // and its GroupItems is the very collection that Groups() returns.
    const cButtonPtr root = group->Parent();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Class(), ucsBtnClassControl);
    EXPECT_EQ(root->GroupItems(), bar.Groups());
    EXPECT_TRUE(root->Selected());
}

} // namespace
