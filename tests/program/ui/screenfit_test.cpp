#include "program/ui/screenfit.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A window of one fixed design size larger than the screen's work area in one or both
// directions: it stays within the area and shows its design in a scrolling area. Where it
// scrolls one way only, it is given the scroll bar's room across, so that nothing of the
// design is hidden that way (no second scroll bar).
TEST(ScreenFit, AFixedDesignLargerThanTheScreenScrollsOnlyWhereItMust)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QSize design;
        bool down, across;
    };
    const Case cases[] = {
        {"taller", QSize(area.width() / 2, area.height() + 300), true, false},
        {"wider", QSize(area.width() + 300, area.height() / 2), false, true},
        {"both", QSize(area.width() + 300, area.height() + 300), true, true},
        {"fits", QSize(area.width() / 2, area.height() / 2), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *corner = new QLabel(QStringLiteral("Corner"), &window);
        corner->setGeometry(c.design.width() - 60, c.design.height() - 20, 60, 20);
        ScreenFit::setFixedSize(window, c.design);
        window.show();
        QApplication::processEvents();

        EXPECT_LE(window.frameGeometry().width(), area.width());
        EXPECT_LE(window.frameGeometry().height(), area.height());
        auto *scroller = window.findChild<QScrollArea *>(QStringLiteral("ScreenFitScroller"));
        if (!c.down && !c.across) {
            EXPECT_EQ(scroller, nullptr);
            EXPECT_EQ(window.size(), c.design);
            continue;
        }
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->widget()->size(), c.design);
        EXPECT_EQ(corner->parentWidget(), scroller->widget());
        EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), c.down);
        EXPECT_EQ(scroller->horizontalScrollBar()->isVisible(), c.across);
        if (!c.across) {
            EXPECT_EQ(scroller->viewport()->width(), c.design.width()) << "the design whole across";
        }
        if (!c.down) {
            EXPECT_EQ(scroller->viewport()->height(), c.design.height()) << "the design whole down";
        }
    }
}

// A window manager may show a window full screen that never asked for it: jwm does so,
// without frame or title bar, with a window of one size whose smallest size counted in
// its resize steps reaches the screen's size, and on a scaled screen every window has a
// step of two pixels or more. A window of one size asks back for its normal state, at its
// size; a window of a smallest size only, which a user may make full screen, is left so.
TEST(ScreenFit, AWindowOfOneSizeShownFullScreenUnaskedAsksForItsNormalState)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design(area.width() * 3 / 5, area.height() * 3 / 5);
    for (const bool oneSize : {true, false}) {
        SCOPED_TRACE(oneSize ? "one size" : "a smallest size");
        QWidget window;
        if (oneSize)
            ScreenFit::setFixedSize(window, design);
        else
            ScreenFit::setMinimumSize(window, design);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // What the window manager does: the window's state changes under it.
        window.windowHandle()->setWindowStates(Qt::WindowFullScreen);
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isFullScreen(); }, TestEnvironment::HangGuardMilliseconds));
        if (oneSize) {
            EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isFullScreen(); },
                                        TestEnvironment::HangGuardMilliseconds));
            QApplication::processEvents();
            EXPECT_EQ(window.windowHandle()->windowStates(), Qt::WindowNoState);
            EXPECT_EQ(window.size(), design);
        } else {
            // As many turns of the event loop as the window of one size took.
            for (int turn = 0; turn < 3; ++turn)
                QApplication::processEvents();
            EXPECT_TRUE(window.isFullScreen());
        }
    }
}

} // namespace
