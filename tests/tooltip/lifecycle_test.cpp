#include "tests/tooltip/tooltipfixture.h"

#include <QThread>

namespace {

int tipWindowsOnScreen()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<TipWindow *>(widget) != nullptr;
    return count;
}

} // namespace

TEST_F(TooltipTest, AllObjectsOfTheThreadShareOneWindowAndHookUntilTheLastEnds)
{
    TipWindow *first = Tooltip::sharedWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Tooltip::hookInstalled());
    EXPECT_EQ(first->maxTipWidth(), 32767);

    auto second = std::make_unique<Tooltip>();
    auto third = std::make_unique<Tooltip>();
    EXPECT_EQ(Tooltip::sharedWindow(), first);
    EXPECT_EQ(Tooltip::objectCount(), 3);
    EXPECT_EQ(tipWindowsOnScreen(), 1);

    // The second object's tools go to the one window.
    EXPECT_TRUE(second->AddTool(cmdOK, QStringLiteral("Confirm")));
    EXPECT_EQ(first->toolCount(), 1);
    EXPECT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("Confirm"));

    tips.reset();
    second.reset();
    EXPECT_EQ(Tooltip::sharedWindow(), first);
    EXPECT_EQ(Tooltip::objectCount(), 1);
    third.reset();
    EXPECT_EQ(Tooltip::sharedWindow(), nullptr);
    EXPECT_FALSE(Tooltip::hookInstalled());
    EXPECT_EQ(Tooltip::objectCount(), 0);
    EXPECT_EQ(tipWindowsOnScreen(), 0);
    // Without a hook no one takes the help event any more.
    EXPECT_FALSE(hover(cmdOK));

    // A new object starts over with a new window and hook.
    tips = std::make_unique<Tooltip>();
    ASSERT_NE(Tooltip::sharedWindow(), nullptr);
    EXPECT_TRUE(Tooltip::hookInstalled());
    EXPECT_EQ(window().toolCount(), 0);
    EXPECT_TRUE(tips->AddTool(cmdOK, QStringLiteral("Again")));
    EXPECT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("Again"));
}

TEST_F(TooltipTest, ObjectsOnAnotherThreadCannotMakeATipWindow)
{
    long number = 0;
    int countThere = -1;
    QThread *worker = QThread::create([&] {
        number = errorNumberOf([] { Tooltip refused; });
        countThere = Tooltip::objectCount();
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(number, Tooltip::CannotCreate);
    EXPECT_EQ(countThere, 0);
    // This thread's window is untouched.
    EXPECT_EQ(Tooltip::objectCount(), 1);
    EXPECT_NE(Tooltip::sharedWindow(), nullptr);
}

TEST_F(TooltipTest, NotificationsReachTheOldestLiveObjectOnly)
{
    auto second = std::make_unique<Tooltip>();
    ASSERT_TRUE(second->AddTool(cmdOK, QVariant(), QVariant(), 0x0000FF, false, QStringLiteral("Second")));

    QList<QObject *> firstAsked;
    int secondAsked = 0;
    QObject::connect(tips.get(), &Tooltip::NeedText, [&](QObject *tool, QString &text) {
        firstAsked << tool;
        text = QStringLiteral("from the first");
    });
    QObject::connect(second.get(), &Tooltip::NeedText, [&](QObject *, QString &) { ++secondAsked; });

    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("from the first"));
    // The first object holds no record of the tool: it is asked without one, and the
    // tip takes the plain look instead of the second object's settings.
    EXPECT_EQ(firstAsked, QList<QObject *>{nullptr});
    EXPECT_EQ(secondAsked, 0);
    EXPECT_EQ(window().title(), QString());
    EXPECT_EQ(window().tipBkColor(), OleColors::systemColor(OleColors::InfoBackground));

    // Once the first object has ended, the second one receives the notifications and
    // applies its own record.
    send(cmdOK, QEvent::Leave);
    tips.reset();
    QObject::connect(second.get(), &Tooltip::NeedText, [](QObject *, QString &text) { text = QStringLiteral("own"); });
    QTest::qWait(window().delayTime(TipWindow::ReShow) + 20);
    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(secondAsked, 1);
    EXPECT_EQ(shownText(), QStringLiteral("own"));
    EXPECT_EQ(window().title(), QStringLiteral("Second"));
    EXPECT_EQ(window().tipBkColor(), 0x0000FFu);
}
