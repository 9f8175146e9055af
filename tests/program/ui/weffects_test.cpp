#include "program/ui/weffects.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/ole/componenterror.h"
#include "program/ui/animatedrects.h"
#include "program/ui/controlframe.h"
#include "program/ui/desktopscreen.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdesktopscreen.h"
#include "tests/testmain/testdialogrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QFrame>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

struct Animation
{
    QWidget *window;
    QRect from;
    QRect to;
};

// A 1024 x 768 screen with a 30-pixel taskbar at the bottom and the notification area
// at its right end; every animation recorded instead of run.
class wEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDesktopScreen::setAreas([this] { return areas; });
        TestAnimatedRects::setHandler([this](QWidget *window, const QRect &from, const QRect &to) {
            animations.push_back({window, from, to});
        });
    }

    void TearDown() override
    {
        TestDesktopScreen::setAreas({});
        TestAnimatedRects::setHandler({});
        TestDialogRunner::setHandler({});
    }

    DesktopScreen::Areas areas{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 738), QRect(900, 740, 100, 26)};
    std::vector<Animation> animations;
};

TEST_F(wEffectsTest, ShowModalOutsideZeroAndOneOpensNothing)
{
    QWidget window;
    try {
        wEffects::ShowWindow(nullptr, &window, 2, nullptr, false);
        FAIL() << "no error raised";
    } catch (const ComponentError &error) {
        EXPECT_EQ(error.number(), 15448);
        EXPECT_EQ(error.source(), QStringLiteral("ShowWindowAnimation"));
        EXPECT_EQ(error.description(),
                  QStringLiteral("Animated Window Show: ShowModal must be a value of 0 or 1. Requested value "
                                 "was 2. Window will Not be opened."));
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(animations.empty());
}

TEST_F(wEffectsTest, ShowsCentredOverTheOwnerAfterAnimatingFromTheCaller)
{
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    auto *window = new QWidget;
    window->resize(200, 100);
    wEffects::ShowWindow(&owner, window, 0, &owner, true);

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(150, 150));
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].window, window);
    EXPECT_EQ(animations[0].from, QRect(100, 100, 300, 200));
    EXPECT_EQ(animations[0].to, QRect(150, 150, 200, 100));
}

TEST_F(wEffectsTest, CentredWindowStaysInsideTheWorkAreaOfTheOwnersScreen)
{
    // The taskbar along the top: the work area begins 30 pixels down.
    areas.workArea = QRect(0, 30, 1024, 738);
    struct Case
    {
        const char *what;
        QRect owner;
        QSize window;
        QPoint shown;
    } cases[] = {
        {"centred, inside", {300, 300, 300, 200}, {200, 100}, {350, 350}},
        {"past the left edge", {10, 300, 200, 150}, {400, 300}, {0, 225}},
        {"past the right edge", {900, 300, 100, 100}, {300, 200}, {724, 250}},
        {"above the work area", {400, 40, 200, 60}, {200, 200}, {400, 30}},
        {"below the work area", {400, 650, 200, 80}, {200, 200}, {400, 568}},
        {"taller than the work area", {100, 100, 300, 200}, {600, 800}, {0, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        owner.setGeometry(c.owner);
        auto *window = new QWidget;
        window->resize(c.window);
        wEffects::ShowWindow(&owner, window, 0, &owner, true);
        EXPECT_EQ(window->frameGeometry().topLeft(), c.shown);
        EXPECT_EQ(animations.back().to, QRect(c.shown, c.window));
    }
}

TEST_F(wEffectsTest, MinimisedOwnerLeavesTheWindowWhereItStands)
{
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.showMinimized();
    QWidget window;
    window.move(20, 30);
    window.resize(200, 100);
    wEffects::ShowWindow(&owner, &window, 0, nullptr, true);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(20, 30));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(animations.size(), 1u);
}

// A window that showed itself while it loaded (it asked something first) and is then shown
// for its owner keeps its place: taking the owner hides it, and shown again it is framed
// where it stood, not a frame lower.
TEST_F(wEffectsTest, AWindowOnShowKeepsItsPlaceWhenItTakesItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    auto *window = new QWidget;
    window->move(200, 150);
    window->resize(200, 100);
    window->show();
    QCoreApplication::processEvents();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    ASSERT_NE(frame, client) << "the platform frames its windows";

    wEffects::ShowWindow(&owner, window, 0, &owner, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), client);
    EXPECT_EQ(window->frameGeometry(), frame);
}

TEST_F(wEffectsTest, KeepsTheWindowInsideTheRightAndTopEdges)
{
    struct Case
    {
        QPoint placed;
        QPoint shown;
    } cases[] = {
        {{864, 100}, {824, 100}}, // 40 pixels past the right edge
        {{824, 100}, {824, 100}}, // right edge exactly at the screen width
        {{100, -10}, {100, 0}},   // above the top
        {{900, -10}, {824, 0}},   // both
        {{-50, 100}, {-50, 100}}, // past the left edge: stays
        {{100, 700}, {100, 700}}, // below the bottom: stays
    };
    for (const Case &c : cases) {
        QWidget window;
        window.move(c.placed);
        window.resize(200, 100);
        wEffects::ShowWindow(nullptr, &window, 0, nullptr, false);
        EXPECT_EQ(window.frameGeometry().topLeft(), c.shown) << c.placed.x() << "," << c.placed.y();
        // The animation ran to the uncorrected place, from the zero rectangle of no caller.
        EXPECT_EQ(animations.back().from, QRect());
        EXPECT_EQ(animations.back().to, QRect(c.placed, QSize(200, 100)));
    }
}

TEST_F(wEffectsTest, ModalShowReturnsWhenTheWindowHasGone)
{
    QDialog dialog;
    int runs = 0;
    TestDialogRunner::setHandler([&](QDialog &shown) {
        EXPECT_EQ(&shown, &dialog);
        ++runs;
        return int(QDialog::Accepted);
    });
    wEffects::ShowWindow(nullptr, &dialog, 1, nullptr, false);
    EXPECT_EQ(runs, 1);

    // A window that is no dialog waits in its own loop until it is hidden.
    QWidget window;
    QTimer::singleShot(0, &window, &QWidget::hide);
    wEffects::ShowWindow(nullptr, &window, 1, nullptr, false);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
}

TEST_F(wEffectsTest, HideKeepsTheWindowAndUnloadDeletesIt)
{
    QWidget target;
    target.setGeometry(10, 10, 40, 20);
    QWidget hidden;
    hidden.setGeometry(300, 200, 100, 50);
    hidden.show();
    const QRect shownFrame = hidden.frameGeometry();
    wEffects::HideWindow(&hidden, &target);
    EXPECT_FALSE(hidden.isVisible());
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].from, shownFrame); // the window's frame
    EXPECT_EQ(animations[0].to, QRect(10, 10, 40, 20));

    QWidget *unloaded = new QWidget;
    unloaded->setGeometry(300, 200, 100, 50);
    unloaded->show();
    QPointer<QWidget> watch(unloaded);
    wEffects::UnloadWindow(unloaded, &target);
    EXPECT_EQ(unloaded, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(animations.size(), 2u);
}

TEST_F(wEffectsTest, AnimationsIntoAndOutOfTheNotificationArea)
{
    QWidget window;
    window.setGeometry(50, 60, 400, 300);
    struct Case
    {
        QRect tray;
        bool reverse;
        bool centred;
        QRect from;
        QRect to;
    } cases[] = {
        // Into the tray: to a vertical line through its middle, of its full height.
        {{900, 740, 100, 26}, false, false, {50, 60, 400, 300}, {950, 740, 0, 26}},
        {{900, 740, 100, 26}, true, false, {950, 740, 0, 26}, {50, 60, 400, 300}},
        // Half a pixel goes to the even neighbour: 50.5 to 50, 51.5 to 52.
        {{900, 740, 101, 26}, false, false, {50, 60, 400, 300}, {950, 740, 0, 26}},
        {{901, 740, 103, 26}, false, false, {50, 60, 400, 300}, {953, 740, 0, 26}},
        // From where a centred window would stand.
        {{900, 740, 100, 26}, false, true, {312, 219, 400, 300}, {950, 740, 0, 26}},
        // No notification area: the zero rectangle at the top-left corner.
        {{}, false, false, {50, 60, 400, 300}, {0, 0, 0, 0}},
        {{}, true, false, {0, 0, 0, 0}, {50, 60, 400, 300}},
    };
    for (const Case &c : cases) {
        areas.notificationArea = c.tray;
        wEffects::ImplodeFormToTray(&window, c.reverse, c.centred);
        EXPECT_EQ(animations.back().window, &window);
        EXPECT_EQ(animations.back().from, c.from) << "tray x " << c.tray.x() << " reverse " << c.reverse;
        EXPECT_EQ(animations.back().to, c.to) << "tray x " << c.tray.x() << " reverse " << c.reverse;
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(50, 60, 400, 300));
}

TEST_F(wEffectsTest, TaskbarHeightAndCentredRectangle)
{
    EXPECT_EQ(wEffects::GetTaskbarHeight(), 450);
    QRect r(5, 5, 400, 300);
    wEffects::CenterRect(r);
    EXPECT_EQ(r, QRect(QPoint(312, 219), QPoint(711, 518))); // right 712, bottom 519 exclusive
    QRect odd(0, 0, 401, 301);
    wEffects::CenterRect(odd);
    EXPECT_EQ(odd.left(), 312);  // 311.5
    EXPECT_EQ(odd.width(), 400); // kept to within a pixel

    areas.workArea = QRect(0, 30, 1024, 738); // taskbar at the top
    EXPECT_EQ(wEffects::GetTaskbarHeight(), 0);
    QRect top(0, 0, 400, 300);
    wEffects::CenterRect(top);
    EXPECT_EQ(top.topLeft(), QPoint(312, 234));
}

TEST_F(wEffectsTest, ThinBorderAddsEdgesAndNeverTakesOneAway)
{
    QWidget plain;
    wEffects::ThinBorder(&plain, true);
    ControlFrame *frame = ControlFrame::find(&plain);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->exStyle(), ControlFrame::WS_EX_STATICEDGE);
    EXPECT_EQ(plain.contentsMargins(), QMargins(1, 1, 1, 1));
    wEffects::ThinBorder(&plain, false);
    EXPECT_EQ(frame->exStyle(), ControlFrame::WS_EX_STATICEDGE | ControlFrame::WS_EX_CLIENTEDGE);
    EXPECT_EQ(frame->bandWidth(), 3);

    // A sunken frame already has the client edge; the static edge is added to it.
    QFrame list;
    list.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    wEffects::ThinBorder(&list, true);
    EXPECT_EQ(ControlFrame::find(&list)->exStyle(), ControlFrame::WS_EX_STATICEDGE | ControlFrame::WS_EX_CLIENTEDGE);
    EXPECT_EQ(list.frameWidth(), 3);

    // A list keeps its rows out of the band.
    QListView view;
    view.resize(100, 80);
    view.show();
    wEffects::ThinBorder(&view, true);
    EXPECT_EQ(view.viewport()->geometry(), QRect(3, 3, 94, 74));
}

TEST(AnimatedRects, AnimationReturnsWhenItIsOver)
{
    QElapsedTimer timer;
    timer.start();
    AnimatedRects::draw(nullptr, QRect(0, 0, 100, 80), QRect(500, 400, 0, 20));
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

} // namespace
