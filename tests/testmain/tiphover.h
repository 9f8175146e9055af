#pragma once

#include "tooltip/tipwindow.h"
#include "tooltip/tooltip.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Rests the pointer on the control as the application sees it (the pointer leaves, the
// re-show delay passes, the tooltip event arrives); the shared tip window as it then
// stands.
inline TipWindow &hoverForTip(QWidget *control)
{
    TipWindow &tips = *Tooltip::sharedWindow();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control, &leave);
    QTest::qWait(tips.delayTime(TipWindow::ReShow) + 20);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), control->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(control, &help);
    EXPECT_TRUE(QTest::qWaitFor([&tips] { return tips.isVisible(); }, TestEnvironment::HangGuardMilliseconds));
    return tips;
}
