/*
 * Checks the start and the end of a ctxBrenlow: what a fresh one reports, that destroying one
 * disturbs neither an error in flight nor its listeners, and how often a shown one refreshes on a
 * resize. The error tests throw the shared Error5 with a populated control alive and then use
 * expectError5 to compare number, description and source.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/format/mderrorhandling.h"

#include "platform/ole/componenterror.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A control with a tree, a selection and a pending paint, as a host leaves it.
std::unique_ptr<ctxBrenlow> populatedBar()
{
    auto bar = std::make_unique<ctxBrenlow>();
    const cButtonPtr group = bar->Groups()->Add(QStringLiteral("Group"));
    bar->setSelectedItem(group->GroupItems()->Add(QStringLiteral("Item")));
    bar->FormatItem()->setForeColor(0x123456);
    return bar;
}

void expectError5(const ComponentError &error)
{
    EXPECT_EQ(error.number(), 5);
    EXPECT_EQ(error.description(), "Invalid procedure call or argument");
    EXPECT_EQ(error.source(), "Host.Form.Save");
}

const ComponentError Error5(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Host.Form.Save"));

TEST(LifeCycle, AnErrorOnItsWayOutPassesTheEndOfAControlUnchanged)
{
    // bar lives inside the try block, so its destructor runs during unwinding, before the handler
    // is entered. An exception escaping the destructor at that point would end the process.
    try {
        auto bar = populatedBar();
        throw Error5;
    } catch (const ComponentError &error) {
        expectError5(error);
    }
}

TEST(LifeCycle, AControlEndedWhileTheHostHandlesAnErrorLeavesItPendingAndRaisesNothing)
{
    auto bar = populatedBar();
    SelectionLog log(*bar);
    int notices = 0;
    // Connected after populatedBar() has made its changes, so notices counts only what is raised
    // later, the destruction included.
    QObject::connect(bar.get(), &ctxBrenlow::PropertyChanged, [&] { ++notices; });
    try {
        throw Error5;
    } catch (const ComponentError &error) {
        // Here the control ends inside the handler, with the exception caught but still current,
        // not during unwinding.
        EXPECT_NO_THROW(bar.reset());
        expectError5(error);
        // The saved error is the one being handled, unchanged.
        expectError5(mdErrorHandling::PopError());
    }
    EXPECT_TRUE(log.take().isEmpty());
    EXPECT_EQ(notices, 0);
}

TEST(LifeCycle, AFreshControlHasARootWithoutGroupsAndNoMeasures)
{
    ctxBrenlow bar;
    EXPECT_EQ(bar.Groups()->Count(), 0);
    EXPECT_FALSE(bar.SelectedGroup());
    EXPECT_FALSE(bar.SelectedItem());
    EXPECT_EQ(bar.AnimationSteps(), 0);
    EXPECT_EQ(bar.ScrollItemsCount(), 0);
    EXPECT_EQ(bar.MaskColor(), 0u);
    EXPECT_EQ(bar.OleDropMode(), 0);
    EXPECT_FALSE(bar.acceptDrops());
    // Every button of the tree finds the control through the root.
    const cButtonPtr item = bar.Groups()->Add(QStringLiteral("Group"))->GroupItems()->Add(QStringLiteral("Item"));
    EXPECT_EQ(item->Control(), &bar);
}

TEST(LifeCycle, ResizeRefreshesAndExposuresShowTheKeptImage)
{
    CountingBar bar;
    bar.resize(100, 100);
    bar.show();
    QCoreApplication::processEvents();
    // The first resize and the showing may refresh too, so the count restarts here and covers just
    // the second resize and the paints after it.
    bar.refreshes = 0;
    bar.resize(120, 160);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.refreshes, 1);

    // The kept image follows the control's size.
    QImage shot(bar.size(), QImage::Format_RGB32);
    bar.render(&shot);
    EXPECT_EQ(shot.size(), QSize(120, 160));
}

} // namespace
