/*
 * Checks a switch that disables and re-enables closing a top-level window, looking at both the
 * window flags and the actual response to close requests. Each test turns the switch off, tries to
 * close, then turns it on and expects the original behaviour back.
 */
#include "program/ui/modclosebtn.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(modCloseBtn, SwitchedOffWindowStaysOpenUntilSwitchedOnAgain)
{
    QWidget window;
    window.show();
    const Qt::WindowFlags flags = window.windowFlags();
    // Without the hint at the start, the checks below would pass without proving anything.
    ASSERT_TRUE(flags & Qt::WindowCloseButtonHint);

    modCloseBtn::EnableCloseButton(&window, false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    // The native window handle must agree with the widget's own flags.
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.close());
    // Changing flags through QWidget::setWindowFlags hides a widget, so staying visible is checked
    // after each switch.
    EXPECT_TRUE(window.isVisible());

    modCloseBtn::EnableCloseButton(&window, true);
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(modCloseBtn, CallsInTheStateTheyProduceChangeNothing)
{
    QWidget window;
    window.show();
    const Qt::WindowFlags flags = window.windowFlags();
    modCloseBtn::EnableCloseButton(&window, true); // never off
    EXPECT_EQ(window.windowFlags(), flags);
    // A call that changes nothing must not leave a helper object parented to the window.
    EXPECT_TRUE(window.children().isEmpty());

    modCloseBtn::EnableCloseButton(&window, false);
    modCloseBtn::EnableCloseButton(&window, false);
    modCloseBtn::EnableCloseButton(&window, true); // off twice, on once: on
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_TRUE(window.close());

    // No window: nothing happens.
    modCloseBtn::EnableCloseButton(nullptr, false);
    // A widget with a parent is not a window by default, so the call must leave it alone.
    QWidget child(&window);
    modCloseBtn::EnableCloseButton(&child, false);
    EXPECT_TRUE(child.children().isEmpty());
}

TEST(modCloseBtn, SwitchedOffDialogIgnoresEscape)
{
    QDialog dialog;
    dialog.show();
    modCloseBtn::EnableCloseButton(&dialog, false);
    // QDialog treats Escape as a rejection, a route that does not depend on the close button.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    modCloseBtn::EnableCloseButton(&dialog, true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
