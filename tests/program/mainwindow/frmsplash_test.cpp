/*
 * Checks what ends the splash window: a key that types a character or the first timeout of its
 * timer, but not a click or a bare Shift. Each test holds the window in a QPointer, which turns
 * null once the object is destroyed, and flushes pending deletes before looking at it.
 */
#include "program/mainwindow/frmsplash.h"
#include "tests/testmain/testenvironment.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void flushSplashDeletes()
{
    // A deleteLater() waits for an event loop to take it up; sending the DeferredDelete events by
    // hand carries it out here. The null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Splash, SurvivesAClickAndGoesAtAKeyWithText)
{
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    EXPECT_EQ(splash->size(), QSize(382, 176));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->lblVersion->text(), "Version " PENDREL_VERSION);
    EXPECT_EQ(splash->lblTitle->text(), "Pendrel");

    QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::keyClick(splash, Qt::Key_Shift); // no character
    flushSplashDeletes();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());

    QTest::keyClick(splash, Qt::Key_A);
    flushSplashDeletes();
    EXPECT_TRUE(splash.isNull());
}

TEST(Splash, GoesAtTheFirstTickThreeSecondsAfterLoading)
{
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    EXPECT_EQ(splash->Timer1->interval(), 3000);
    EXPECT_TRUE(splash->Timer1->isActive());
    // Shown by the order of events, not by the clock: nothing but the tick ends it.
    QSignalSpy ticks(splash->Timer1, &QTimer::timeout);
    bool goneBeforeTheTick = false;
    // Runs while the splash is being destroyed; an empty spy then means no timeout came first.
    QObject::connect(splash, &QObject::destroyed, [&] { goneBeforeTheTick = ticks.isEmpty(); });
    ASSERT_TRUE(ticks.wait(TestEnvironment::HangGuardMilliseconds));
    flushSplashDeletes();
    EXPECT_TRUE(splash.isNull());
    EXPECT_FALSE(goneBeforeTheTick);
}

} // namespace
