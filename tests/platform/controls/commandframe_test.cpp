/*
 * Checks that a command is one shared QAction wherever it appears, so its text, checked state and
 * click are the same in menu, tool band and popup. Commands and menus are found by their key,
 * bands by theirs, and a triggered action comes back through CommandClick.
 */
#include "platform/controls/commandframe.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

TEST(CommandFrame, OneActionPerKeyInEveryPlace)
{
    QMainWindow window;
    CommandFrame frame(&window);
    QAction *run = frame.AddCommand("miBRun", "&Run", "Run configuration");
    QMenu *menu = frame.AddMenu("mnuBackup", "&Backup");
    menu->addAction(run);
    frame.AddMenuBand("bandMenu1")->addMenu(menu);
    frame.AddToolBand("bandMainTB")->addAction(run);
    QMenu *popup = frame.AddMenu("mnuSysTray", "mnuSysTray");
    popup->addAction(run);

    EXPECT_EQ(frame.Commands("miBRun"), run);
    EXPECT_EQ(frame.Commands("mibrun"), nullptr); // case counts
    // A menu's key leads to the action that opens it, so menus and commands share one lookup.
    EXPECT_EQ(frame.Commands("mnuBackup"), menu->menuAction());
    EXPECT_EQ(run->text(), "&Run");
    EXPECT_EQ(run->statusTip(), "Run configuration");
    EXPECT_EQ(frame.Tools("bandMainTB"), QList<QAction *>{run});
    EXPECT_EQ(frame.Tools("bandMenu1"), QList<QAction *>{menu->menuAction()});
    EXPECT_TRUE(frame.Tools("nothing").isEmpty());
    EXPECT_EQ(window.findChildren<QAction *>("miBRun").size(), 1);

    // The spy stores signal arguments as QVariant, so the pointer type is registered before the
    // spy is made.
    qRegisterMetaType<QAction *>();
    QSignalSpy clicks(&frame, &CommandFrame::CommandClick);
    run->trigger();
    // ASSERT stops the test here, because clicks[0] would be out of range without a signal.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<QAction *>(), run);

    EXPECT_EQ(CommandFrame::Checked(run), 0);
    CommandFrame::SetChecked(run, 1);
    EXPECT_EQ(CommandFrame::Checked(run), 1);
    CommandFrame::SetChecked(run, 0);
    EXPECT_EQ(CommandFrame::Checked(run), 0);

    window.show();
    frame.ShowPopup("mnuSysTray");
    // ShowPopup returns while the menu is still open, which lets the test look at it and hide it.
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    frame.ShowPopup("miBRun"); // a command without a menu opens nothing
}

} // namespace
