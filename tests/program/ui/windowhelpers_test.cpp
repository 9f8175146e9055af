#include "program/ui/windowhelpers.h"

#include "tests/testmain/testenvironment.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<QWidget> window(const QString &name, bool visible)
{
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(name);
    widget->setVisible(visible);
    return widget;
}

TEST(InModalForm, OnlyVisibleSecondaryWindowsCount)
{
    auto main = window("frmMain", true);
    auto splash = window("frmSplash", true);
    auto notice = window("frmTip", true);
    auto options = window("frmAppOptions", false);
    QMessageBox box; // no window of the program
    box.show();
    EXPECT_FALSE(modFunctions::InModalForm());

    auto viewer = window("frmLogViewer", true);
    EXPECT_TRUE(modFunctions::InModalForm());
    viewer->hide();
    EXPECT_FALSE(modFunctions::InModalForm());

    QDialog dialog(main.get()); // a dialog owned by the main window is a window of its own
    dialog.setObjectName("frmSfx");
    dialog.show();
    EXPECT_TRUE(modFunctions::InModalForm());
}

TEST(IsLoaded, FollowsTheWindowsLife)
{
    EXPECT_FALSE(modFunctions::IsLoaded("frmWizard"));
    auto wizard = window("frmWizard", false);
    EXPECT_TRUE(modFunctions::IsLoaded("frmWizard"));
    EXPECT_FALSE(modFunctions::IsLoaded("frmwizard"));
    wizard.reset();
    EXPECT_FALSE(modFunctions::IsLoaded("frmWizard"));
}

TEST(KillFile, DeletesAndNeverFails)
{
    const QString path = TestEnvironment::root() + "/Autorun.inf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    modFunctions::KillFile(path);
    EXPECT_FALSE(QFile::exists(path));
    modFunctions::KillFile(path);
    modFunctions::KillFile(QString());
    modFunctions::KillFile(TestEnvironment::root());
}

TEST(SafeSleep, WaitsWhileTimersKeepTicking)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A timer that is due at every turn of the event loop: a wait that blocks sees one
    // tick at most, however quick or busy the machine.
    timer.start(0);
    QElapsedTimer elapsed;
    elapsed.start();
    modFunctions::SafeSleep(0.3f);
    // At least the time asked for; the upper bound guards a hang.
    EXPECT_GE(elapsed.elapsed(), 295);
    EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
    EXPECT_GE(ticks, 5);

    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    elapsed.restart();
    modFunctions::SafeSleep(0);
    EXPECT_TRUE(handled);
    modFunctions::SafeSleep(-2);
    // Guards a wait that took no time, or less than none, for one without end.
    EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
}

} // namespace
