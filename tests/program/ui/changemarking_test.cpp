/*
 * Checks how the program tracks unsaved changes and asks about them. The shared state is
 * RunState's global flags: DoChanged raises ConfigChanged and calls the installed check, while
 * ChangedFlagSetAside gives a nested window a clear flag and puts the old one back at scope end.
 * Globals outlive a test, so the tests reset what they leave raised.
 */
#include "program/ui/changemarking.h"

#include "platform/dialogs/dialogrunner.h"
#include "program/store/modprofile.h"
#include "program/store/runstate.h"
#include "tests/testmain/testdialogrunner.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(DoChanged, MarksAndRechecksSilentlyUnlessTheProgramFillsTheControls)
{
    QWidget host;
    host.setObjectName("frmTemplate");
    QList<std::tuple<QWidget *, bool, bool>> checks;
    modCommon::setConfigurationCheck([&](QWidget *form, bool message, bool focus) {
        checks.append({form, message, focus});
        return true;
    });

    RunState::ConfigChanged = false;
    // While OverrideChanged is set, DoChanged neither marks the configuration nor runs the check.
    RunState::OverrideChanged = true;
    modCommon::DoChanged(&host);
    EXPECT_FALSE(RunState::ConfigChanged);
    EXPECT_TRUE(checks.isEmpty());

    RunState::OverrideChanged = false;
    modCommon::DoChanged(&host);
    EXPECT_TRUE(RunState::ConfigChanged);
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.first(), std::make_tuple(&host, false, false));

    // An empty function removes the check, whose lambda refers to the local list; marking must
    // still work without one.
    modCommon::setConfigurationCheck({});
    RunState::ConfigChanged = false;
    modCommon::DoChanged(&host);
    EXPECT_TRUE(RunState::ConfigChanged);
    RunState::ConfigChanged = false;
}

TEST(ChangedFlagSetAside, EachWindowSeesItsOwnFlagAndNestedWindowsRestoreInTurn)
{
    RunState::ConfigChanged = true;
    {
        modCommon::ChangedFlagSetAside editor;
        EXPECT_FALSE(RunState::ConfigChanged);
        RunState::ConfigChanged = true; // an edit in the editor
        {
            modCommon::ChangedFlagSetAside wizard;
            EXPECT_FALSE(RunState::ConfigChanged);
        }
        EXPECT_TRUE(RunState::ConfigChanged);
        // Clearing the flag here affects only the inner scope: the true set before it comes back
        // afterwards.
        RunState::ConfigChanged = false; // the editor saved
    }
    EXPECT_TRUE(RunState::ConfigChanged);
    RunState::ConfigChanged = false;
}

TEST(AskSave, AsksOverTheMainWindowWithTheFullPath)
{
    QWidget main;
    main.setObjectName("frmMain");
    main.show();
    modProfile::ZVBFile = "/opt/Pendrel/Configurations/Office.ZVB";
    QString text;
    QStringList buttons;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        text = box.text();
        icon = box.icon();
        parent = box.parentWidget();
        for (QAbstractButton *button : box.buttons())
            buttons << button->text().remove(u'&');
        // Queued before exec(), the close runs once the dialog's own event loop turns; a direct
        // call would come before the box is open.
        QTimer::singleShot(0, &box, [&box] { box.close(); }); // the window's close button
        return dialog.exec();
    });
    EXPECT_EQ(modFunctions::AskSave(), 2);
    // The handler holds references to locals, so it is removed before they go.
    TestDialogRunner::setHandler({});
    EXPECT_EQ(text, "Do you wish to save changes to /opt/Pendrel/Configurations/Office.ZVB?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_EQ(parent, &main);
    modProfile::ZVBFile.clear();
}

} // namespace
