/*
 * Runs SystemMessageBox::show without a person at the screen. A handler given to TestDialogRunner
 * plays the user: it receives the dialog, notes its buttons, then clicks one or rejects the box,
 * and the code show returns goes back to the test. The MsgBoxStyle helpers for icon, escape button
 * and default button are also called directly, with no dialog at all.
 */
#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "tests/testmain/testdialogrunner.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The two optional pointers are filled before the click, while the box still exists.
int showAnswering(int style, QMessageBox::StandardButton click, QStringList *buttons = nullptr,
                  QMessageBox::StandardButton *defaultButton = nullptr)
{
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        if (buttons) {
            for (QAbstractButton *b : box.buttons())
                *buttons << b->text().remove('&');
        }
        if (defaultButton)
            *defaultButton = box.standardButton(box.defaultButton());
        if (click != QMessageBox::NoButton) {
            // button() gives null for a button the box lacks, so a case may only name a click that
            // its style offers.
            box.button(click)->click();
            return int(click);
        }
        box.reject(); // the window's close button
        return int(QMessageBox::NoButton);
    });
    const int result = SystemMessageBox::show(nullptr, "text", style, "title");
    // The handler holds references to this call's arguments, so it must be gone before they are.
    TestDialogRunner::setHandler({});
    return result;
}

TEST(SystemMessageBox, ResultCodesFollowTheButtonClicked)
{
    using B = QMessageBox;
    struct Case { int style; B::StandardButton click; int result; };
    const Case cases[] = {
        {MsgBoxStyle::OKOnly, B::Ok, 1},          {MsgBoxStyle::OKCancel, B::Cancel, 2},
        {MsgBoxStyle::AbortRetryIgnore, B::Abort, 3}, {MsgBoxStyle::AbortRetryIgnore, B::Retry, 4},
        {MsgBoxStyle::AbortRetryIgnore, B::Ignore, 5}, {MsgBoxStyle::YesNoCancel, B::Yes, 6},
        {MsgBoxStyle::YesNo, B::No, 7},           {MsgBoxStyle::RetryCancel, B::Retry, 4},
        // Closed from the window: the escape button's answer.
        {MsgBoxStyle::OKOnly, B::NoButton, 1},    {MsgBoxStyle::OKCancel, B::NoButton, 2},
        {MsgBoxStyle::YesNoCancel, B::NoButton, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(showAnswering(c.style, c.click), c.result) << c.style << " " << c.click;
}

TEST(SystemMessageBox, StyleGivesButtonsIconAndDefault)
{
    QStringList buttons;
    QMessageBox::StandardButton chosen = QMessageBox::NoButton;
    // The second of Yes, No and Cancel is No, hence the default expected below; Yes is clicked
    // only to end the dialog.
    showAnswering(MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2,
                  QMessageBox::Yes, &buttons, &chosen);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_EQ(chosen, QMessageBox::No);
    EXPECT_EQ(MsgBoxStyle::icon(MsgBoxStyle::Critical | MsgBoxStyle::YesNo), QMessageBox::Critical);
    EXPECT_EQ(MsgBoxStyle::icon(MsgBoxStyle::Exclamation), QMessageBox::Warning);
    EXPECT_EQ(MsgBoxStyle::escapeButton(MsgBoxStyle::YesNo), QMessageBox::NoButton);
    // A lone OK button has no third one to make the default.
    EXPECT_EQ(MsgBoxStyle::defaultButton(MsgBoxStyle::OKOnly | MsgBoxStyle::DefaultButton3), QMessageBox::NoButton);
}

} // namespace
