/*
 * Checks who keeps buttons and collections alive. The first test builds a three-level tree,
 * records weak pointers to all of it, destroys the control and then drops the few strong
 * references a host kept; a weak pointer that has not expired by then means something still holds
 * the object, such as a reference cycle. The second test shows the same for a parent and child
 * without a control.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Walks the tree depth first, each button before its children. It stores weak pointers because
// strong ones would themselves keep the tree alive.
void collect(const cButtonsPtr &items, std::vector<std::weak_ptr<cButton>> &buttons,
             std::vector<std::weak_ptr<cButtons>> &collections)
{
    collections.push_back(items);
    for (const cButtonPtr &button : *items) {
        buttons.push_back(button);
        collect(button->GroupItems(), buttons, collections);
    }
}

TEST(Lifetime, EveryButtonGoesWithTheControlAndTheHostsReferences)
{
    std::vector<std::weak_ptr<cButton>> buttons;
    std::vector<std::weak_ptr<cButtons>> collections;
    cButtonPtr keptItem;
    cButtonsPtr keptGroups;
    cButtonPtr removed;
    {
        auto bar = std::make_unique<CountingBar>();
        QSignalSpy groupChanges(bar.get(), &ctxBrenlow::SelGroupChange);
        const cButtonsPtr groups = bar->Groups();
        for (int g = 1; g <= 3; ++g) {
            const cButtonPtr group = groups->Add(QStringLiteral("G%1").arg(g));
            for (int i = 1; i <= 3; ++i)
                group->GroupItems()->Add(QStringLiteral("I%1").arg(i))->GroupItems()->Add("sub");
        }
        groups->Item(2)->GroupItems()->Item(2)->setSelected(true);
        collect(groups, buttons, collections);
        buttons.push_back(groups->Item(1)->Parent()); // the root
        keptItem = groups->Item(3)->GroupItems()->Item(1);
        keptGroups = groups;
        // Fetched before Remove(1), while index 1 still means G1; the tree was also collected
        // before the removal, so G1's branch is checked too.
        removed = groups->Item(1);
        groups->Remove(1);
        // Each group gives 1 + 3 items + 3 subitems = 7 buttons; three groups and the root make
        // 22.
        EXPECT_EQ(buttons.size(), 3u * 7u + 1u);

        const int changesBefore = groupChanges.count();
        bar.reset();
        EXPECT_EQ(groupChanges.count(), changesBefore) << "the end of the control raises no selection event";
    }
    // What the host kept is detached from the dead control.
    EXPECT_EQ(keptItem->Control(), nullptr);
    EXPECT_EQ(keptItem->Parent(), nullptr);
    // The collection object survives through keptGroups but has been emptied. If it still held G3,
    // that group would live on as the parent of keptItem.
    EXPECT_EQ(keptGroups->Count(), 0);
    EXPECT_EQ(removed->Control(), nullptr);

    keptItem.reset();
    keptGroups.reset();
    removed.reset();
    for (const auto &button : buttons)
        EXPECT_TRUE(button.expired());
    for (const auto &collection : collections)
        EXPECT_TRUE(collection.expired());
}

TEST(Lifetime, AButtonDoesNotKeepItsParentAlive)
{
    cButtonPtr orphan;
    std::weak_ptr<cButton> weakOwner;
    {
        const cButtonPtr owner = cButton::create();
        weakOwner = owner;
        // Only the child is kept beyond the block; its link to owner must not count as ownership.
        orphan = owner->GroupItems()->Add("orphan");
        EXPECT_EQ(orphan->Parent(), owner);
    }
    EXPECT_TRUE(weakOwner.expired());
    EXPECT_EQ(orphan->Parent(), nullptr);
    EXPECT_EQ(orphan->Index(), 0);
}

} // namespace
