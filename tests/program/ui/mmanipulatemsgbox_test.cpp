/*
 * Exercises a message box function end to end by putting a test handler in the place where its
 * dialog would be run. Each test installs a handler through one of two guard types, calls the
 * function, and compares what the box showed with the value returned. One guard shows the box and
 * answers it at once; the other runs a real event loop, which the timed cases need. Both write the
 * same static handler slot and empty it on destruction, so a test that needs two guards ends the
 * first one's scope before creating the second.
 */
#include "program/ui/mmanipulatemsgbox.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/componenterror.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Action = std::function<void(QMessageBox &box)>;

// Answers each box from inside the handler: the box is shown, the action runs on it.
class Acting
{
public:
    explicit Acting(Action act)
    {
        // The action is captured by copy because the handler outlives the constructor's parameter.
        TestDialogRunner::setHandler([act](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            box.show();
            act(box);
            // No event loop runs here, so the action must answer the box before it returns;
            // clicking a button sets the result synchronously.
            return box.result();
        });
    }
    // Handlers hold references to a test's locals, so the slot must be emptied before those go out
    // of scope.
    ~Acting() { TestDialogRunner::setHandler({}); }
};

// Runs each box in its own modal loop, as the program does; the action runs from the
// loop and may wait or answer.
class Looping
{
public:
    explicit Looping(Action act)
    {
        TestDialogRunner::setHandler([act](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            // The zero timer is queued before exec and fires once the loop is running. With the
            // box as context object, it is dropped if the box is destroyed first.
            QTimer::singleShot(0, &box, [&box, act] { act(box); });
            return dialog.exec();
        });
    }
    ~Looping() { TestDialogRunner::setHandler({}); }
};

// The box must contain the button asked for: QMessageBox::button returns null for one that was not
// added.
void click(QMessageBox &box, QMessageBox::StandardButton button)
{
    box.button(button)->click();
}

struct Owner
{
    Owner()
    {
        window.setObjectName("frmMain");
        window.setGeometry(120, 90, 500, 360);
        window.show();
    }
    QWidget window;
};

TEST(MManipulateMsgBox, CentresTheBoxOverItsOwner)
{
    Owner owner;
    QRect placed;
    {
        Acting acting([&](QMessageBox &box) {
            placed = box.frameGeometry();
            click(box, QMessageBox::Ok);
        });
        EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "Centred", MsgBoxStyle::Exclamation), 1);
    }
    // QRect::center rounds to whole pixels, so odd and even sizes can disagree by one; hence the
    // tolerance of 1.
    const QPoint ownerCentre = owner.window.frameGeometry().center();
    EXPECT_LE(std::abs(placed.center().x() - ownerCentre.x()), 1) << placed.x();
    EXPECT_LE(std::abs(placed.center().y() - ownerCentre.y()), 1) << placed.y();

    // An owner inside a window: the box stands over the owner, not over its window.
    QWidget panel(&owner.window);
    // Within the window, the panel's centre is (389, 269) and the window's is (249, 179). Centring
    // over the window would therefore miss by 140 and 90 pixels, far beyond the tolerance.
    panel.setGeometry(300, 200, 180, 140);
    panel.show();
    {
        Acting acting([&](QMessageBox &box) {
            placed = box.frameGeometry();
            click(box, QMessageBox::Ok);
        });
        MManipulateMsgBox::MessageBox(&panel, "Centred");
    }
    const QPoint panelCentre = panel.mapToGlobal(panel.rect().center());
    EXPECT_LE(std::abs(placed.center().x() - panelCentre.x()), 1) << placed.x();
    EXPECT_LE(std::abs(placed.center().y() - panelCentre.y()), 1) << placed.y();
}

TEST(MManipulateMsgBox, CentringHoldsTheBoxOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    struct Case
    {
        QRect owner;
        QSize box;
        QPoint expected;
    };
    // The first row is plain centring: 100 + (400 - 200) / 2 = 200. In the third, x would be 900
    // but is held to 1024 - 300 = 724. For the oversized box the right and bottom edges win over
    // the left and top: 1024 - 1200 = -176.
    const Case cases[] = {
        {{100, 100, 400, 300}, {200, 100}, {200, 200}},
        {{-300, -200, 200, 100}, {300, 150}, {0, 0}},          // owner off the top left
        {{900, 700, 300, 200}, {300, 150}, {724, 618}},        // owner off the bottom right
        {{0, 0, 1024, 768}, {1200, 900}, {-176, -132}},        // box larger than the screen
        {{101, 101, 401, 301}, {201, 101}, {201, 201}},        // halves drop their fractions
    };
    for (const Case &c : cases)
        EXPECT_EQ(MManipulateMsgBox::centredPosition(c.owner, c.box, screen), c.expected) << c.owner.x();
}

TEST(MManipulateMsgBox, CheckBoxStateComesBack)
{
    Owner owner;
    struct Case
    {
        const char *name;
        QWidget *owner;
        bool centred;
        QString text;
        std::function<void(QCheckBox &)> act;
        bool shown;
        bool returned;
    };
    // The check box appears only when there is an owner, centring and a text; the last three rows
    // each remove one of these.
    const Case cases[] = {
        {"ticked", &owner.window, true, "Do not show this message again", [](QCheckBox &b) { b.click(); }, true, true},
        {"ticked and unticked", &owner.window, true, "Do not show this message again",
         [](QCheckBox &b) {
             b.setFocus();
             b.click();
             b.click();
         },
         true, false},
        {"left alone", &owner.window, true, "Do not show this message again", {}, true, false},
        {"no text", &owner.window, true, "", {}, false, false},
        {"not centred", &owner.window, false, "Do not show this message again", {}, false, false},
        {"no owner", nullptr, true, "Do not show this message again", {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        Acting acting([&](QMessageBox &box) {
            shown = box.checkBox() != nullptr;
            if (shown) {
                EXPECT_EQ(box.checkBox()->text(), c.text);
                // Rows without an action hold an empty std::function, which would throw if called.
                if (c.act)
                    c.act(*box.checkBox());
            }
            click(box, QMessageBox::Yes);
        });
        // Starts as true so that a false afterwards proves the call wrote it, even when no check
        // box was shown.
        bool returned = true;
        EXPECT_EQ(MManipulateMsgBox::MessageBox(c.owner, "Overwrite?", MsgBoxStyle::YesNoCancel, {}, c.centred, c.text,
                                                &returned),
                  MsgBoxStyle::Yes);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(returned, c.returned);
    }
}

TEST(MManipulateMsgBox, AutomaticCloseAnswersLikeTheWindowsCloseButton)
{
    Owner owner;
    struct Case
    {
        int style;
        int result;
    };
    const Case cases[] = {
        {MsgBoxStyle::OKOnly | MsgBoxStyle::Information | 4096, MsgBoxStyle::OK},
        {MsgBoxStyle::OKCancel | MsgBoxStyle::Question, MsgBoxStyle::Cancel},
    };
    for (const Case &c : cases) {
        // The action does nothing, so only the automatic close can end the loop.
        Looping looping([](QMessageBox &) {});
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "Backup complete", c.style, {}, true, {}, nullptr, 1),
                  c.result);
        // Closed once its second is over; the upper bound guards a box left open.
        EXPECT_GE(elapsed.elapsed(), 900);
        EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
    }
}

TEST(MManipulateMsgBox, YesNoBoxStaysOpenUntilAnswered)
{
    Owner owner;
    bool openAfterClose = false;
    bool openAfterTimeout = false;
    Looping looping([&](QMessageBox &box) {
        // Neither a close request nor Escape may dismiss a box that offers just Yes and No, as
        // there is no cancelling answer to return.
        box.close();
        QTest::keyClick(&box, Qt::Key_Escape);
        openAfterClose = box.isVisible();
        // Keeps processing events past the one second limit, giving the automatic close its chance
        // to act.
        QTest::qWait(1300);
        openAfterTimeout = box.isVisible();
        // Ends the modal loop, which nothing else would do.
        click(box, QMessageBox::No);
    });
    EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "Continue?", MsgBoxStyle::YesNo | MsgBoxStyle::Question, {},
                                            true, {}, nullptr, 1),
              MsgBoxStyle::No);
    EXPECT_TRUE(openAfterClose);
    EXPECT_TRUE(openAfterTimeout);
}

TEST(MManipulateMsgBox, BoxAnsweredEarlyClosesNothingLater)
{
    Owner owner;
    {
        Looping looping([](QMessageBox &box) { click(box, QMessageBox::Ok); });
        EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "First", 0, "Same", true, {}, nullptr, 1), 1);
    }
    bool stillOpen = false;
    // The second box has the same caption but no time limit, and waits until the first one's
    // second is over. A leftover close would also yield 2, as Cancel does, so the visibility flag
    // is what tells the two apart.
    Looping looping([&](QMessageBox &box) {
        QTest::qWait(1300);
        stillOpen = box.isVisible();
        click(box, QMessageBox::Cancel);
    });
    EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "Second", MsgBoxStyle::OKCancel, "Same"), 2);
    EXPECT_TRUE(stillOpen);
}

TEST(MManipulateMsgBox, EmptyCaptionIsTheProgramFileName)
{
    QString caption;
    Acting acting([&](QMessageBox &box) {
        caption = box.windowTitle();
        click(box, QMessageBox::Ok);
    });
    MManipulateMsgBox::MessageBox(nullptr, "text");
    EXPECT_EQ(caption, "test_program_ui");
    MManipulateMsgBox::MessageBox(nullptr, "text", 0, "Bad Log FileName");
    EXPECT_EQ(caption, "Bad Log FileName");
}

TEST(MManipulateMsgBox, OwnerIsRestoredAndShownFirst)
{
    Acting acting([](QMessageBox &box) { click(box, QMessageBox::Ok); });
    // The unary plus turns each lambda into a function pointer, giving the list a single element
    // type.
    for (auto prepare : {+[](QWidget &w) { w.showMinimized(); }, +[](QWidget &w) { w.showMaximized(); },
                         +[](QWidget &w) { w.hide(); }}) {
        QWidget owner;
        prepare(owner);
        // Centring is off, so the owner must be restored and shown regardless of it.
        MManipulateMsgBox::MessageBox(&owner, "text", 0, {}, false);
        EXPECT_TRUE(owner.isVisible());
        EXPECT_EQ(owner.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    }
}

TEST(MManipulateMsgBox, AutomaticCloseBeyondThirtyTwoBitsIsAnError)
{
    Owner owner;
    Acting acting([](QMessageBox &box) { click(box, QMessageBox::Ok); });
    // The seconds must fit a signed 32-bit count of milliseconds: 2147484 * 1000 exceeds
    // 2147483647, while 2147483 * 1000 = 2147483000 fits. The accepted call returns at once
    // because the handler clicks OK.
    EXPECT_THROW(MManipulateMsgBox::MessageBox(&owner.window, "text", 0, {}, true, {}, nullptr, 2147484),
                 ComponentError);
    EXPECT_EQ(MManipulateMsgBox::MessageBox(&owner.window, "text", 0, {}, true, {}, nullptr, 2147483), 1);
}

} // namespace
