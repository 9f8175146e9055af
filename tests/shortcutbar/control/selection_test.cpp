/*
 * Checks how the bar's selected group and selected item change, and which events each change
 * raises. The fixture builds a small tree and empties its event log, so each test sees just the
 * events of its own steps, in the order they were raised. Group and item are two separate
 * selections: selecting through an item also opens its group, while the bar's own item setter
 * leaves the group alone. Several tests use their own pointers to groups and items after removing
 * them from the bar.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A control with three groups of two items each.
struct SelectionTest : ::testing::Test
{
    // Declared before the log, which is bound to it, so the log is destroyed first.
    CountingBar bar;
    SelectionLog log{bar};
    cButtonPtr groups[3];
    cButtonPtr items[3][2];

    void SetUp() override
    {
        for (int g = 0; g < 3; ++g) {
            groups[g] = bar.Groups()->Add(QStringLiteral("G%1").arg(g + 1));
            for (int i = 0; i < 2; ++i)
                items[g][i] = groups[g]->GroupItems()->Add(QStringLiteral("I%1%2").arg(g + 1).arg(i + 1));
        }
        // Adding the first group already selected it and raised an event, which is discarded here.
        // Tests start with G1 selected and no item selected.
        log.take();
    }
};

TEST(SelectionEvents, FirstGroupIsSelectedByItsAddButTheFirstItemIsNot)
{
    CountingBar bar;
    // Connected before the first Add, since that call itself raises the group event.
    QSignalSpy groupChanges(&bar, &ctxBrenlow::SelGroupChange);
    QSignalSpy itemChanges(&bar, &ctxBrenlow::SelItemChange);
    const cButtonPtr group = bar.Groups()->Add("First");
    EXPECT_EQ(groupChanges.count(), 1);
    EXPECT_EQ(bar.SelectedGroup(), group);
    EXPECT_TRUE(group->Selected());
    const cButtonPtr item = group->GroupItems()->Add("Item");
    bar.Groups()->Add("Second");
    EXPECT_EQ(groupChanges.count(), 1);
    EXPECT_EQ(itemChanges.count(), 0);
    EXPECT_EQ(bar.SelectedItem(), nullptr);
    EXPECT_FALSE(item->Selected());
}

TEST_F(SelectionTest, SelectingAnItemOfAnotherGroupSelectsTheGroupFirst)
{
    items[1][1]->setSelected(true);
    EXPECT_EQ(log.take(), QStringList({"group", "item"}));
    EXPECT_EQ(bar.SelectedGroup(), groups[1]);
    EXPECT_EQ(bar.SelectedItem(), items[1][1]);
    EXPECT_TRUE(items[1][1]->Selected());
    EXPECT_TRUE(groups[1]->Selected());
    EXPECT_FALSE(groups[0]->Selected());

    // Reset because the first selection may have refreshed the bar; the repeated one must not
    // refresh it at all.
    bar.refreshes = 0;
    items[1][1]->setSelected(true);
    EXPECT_EQ(log.take(), QStringList()) << "selecting the selected item again raises nothing";
    EXPECT_EQ(bar.refreshes, 0);
}

TEST_F(SelectionTest, DeselectingMovesToTheFirstSibling)
{
    items[2][1]->setSelected(true);
    log.take();
    // On an item that is not selected as well.
    items[2][0]->setSelected(false);
    EXPECT_EQ(log.take(), QStringList({"item"}));
    EXPECT_EQ(bar.SelectedItem(), items[2][0]);
    // On the first item while it is selected: nothing happens.
    items[2][0]->setSelected(false);
    EXPECT_EQ(log.take(), QStringList());
    EXPECT_EQ(bar.SelectedItem(), items[2][0]);
    // On a group: the first group.
    groups[2]->setSelected(false);
    EXPECT_EQ(log.take(), QStringList({"group"}));
    EXPECT_EQ(bar.SelectedGroup(), groups[0]);
    EXPECT_EQ(bar.SelectedItem(), items[2][0]) << "the item selection is left alone";
}

// The local bar, log and groups hide the fixture's members of the same names, so each case starts
// from three new groups.
TEST_F(SelectionTest, RemovingTheSelectedGroupMovesTheSelection)
{
    const struct
    {
        int removed; // 0-based, of three
        int selectedAfter; // 0-based, of the three
    } cases[] = {
        {2, 1}, // the last: the new last
        {0, 1}, // the first: the one that followed
        {1, 2}, // the middle: the one that followed
    };
    for (const auto &c : cases) {
        CountingBar bar;
        SelectionLog log(bar);
        cButtonPtr groups[3];
        for (int g = 0; g < 3; ++g)
            groups[g] = bar.Groups()->Add(QStringLiteral("G%1").arg(g + 1));
        groups[c.removed]->setSelected(true);
        log.take();
        // Remove takes a position counted from 1, while the case table counts from 0.
        bar.Groups()->Remove(c.removed + 1);
        EXPECT_EQ(bar.SelectedGroup(), groups[c.selectedAfter]) << c.removed;
        EXPECT_EQ(log.take(), QStringList({"group"}));
    }

    // The only group: none.
    CountingBar single;
    SelectionLog singleLog(single);
    single.Groups()->Add("Only", {}, {}, "only");
    singleLog.take();
    // The key was added as "only", so this also shows that keys are matched without regard to
    // case.
    single.Groups()->Remove("ONLY");
    EXPECT_EQ(single.SelectedGroup(), nullptr);
    EXPECT_EQ(singleLog.take(), QStringList({"group"}));
}

TEST_F(SelectionTest, RemovingAGroupWhoseItemIsSelectedEmptiesTheItem)
{
    items[1][0]->setSelected(true);
    log.take();
    bar.Groups()->Remove(2);
    EXPECT_EQ(bar.SelectedItem(), nullptr);
    EXPECT_EQ(bar.SelectedGroup(), groups[2]);
    // The item selection is emptied before the group selection moves on, so the events come in the
    // opposite order to selecting an item.
    EXPECT_EQ(log.take(), QStringList({"item", "group"}));
    EXPECT_FALSE(items[1][0]->Selected());
    EXPECT_EQ(items[1][0]->Control(), nullptr);
}

// Three groups are removed but only two events follow, because removing G1 does not touch the
// selection.
TEST_F(SelectionTest, ClearingTheGroupsWalksTheSelectionToNone)
{
    groups[1]->setSelected(true);
    log.take();
    bar.Groups()->Clear();
    // Removing G1 leaves G2 selected; removing G2 selects G3, removing G3 none.
    EXPECT_EQ(log.take(), QStringList({"group", "group"}));
    EXPECT_EQ(bar.SelectedGroup(), nullptr);
    EXPECT_EQ(bar.Groups()->Count(), 0);
}

TEST_F(SelectionTest, SelectionSettersRaiseOnlyOnAChange)
{
    QSignalSpy itemChanges(&bar, &ctxBrenlow::SelItemChange);
    bar.setSelectedItem(items[2][0]);
    EXPECT_EQ(bar.SelectedGroup(), groups[0]) << "the group is not opened";
    bar.setSelectedItem(nullptr);
    bar.setSelectedItem(nullptr);
    // One event for setting the item and one for emptying it; the second nullptr is no change.
    EXPECT_EQ(itemChanges.count(), 2);

    // A handler that sets the same value again raises nothing more.
    QObject::connect(&bar, &ctxBrenlow::SelGroupChange, [this] { bar.setSelectedGroup(groups[1]); });
    // The handler calls the same setter from inside the event. The new group must already be
    // stored when the event is raised, or the nested call would count as another change and
    // recurse.
    bar.setSelectedGroup(groups[1]);
    EXPECT_EQ(log.take(), QStringList({"item", "item", "group"}));
}

} // namespace
