/*
 * Builds a message box from a style number, runs it modally and turns the button that closed it
 * into a result code.
 */
#include "platform/dialogs/systemmessagebox.h"

#include "platform/dialogs/closingkey.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"

#include <QCoreApplication>

namespace SystemMessageBox {

int show(QWidget *owner, const QString &text, int style, const QString &title)
{
    QMessageBox box(owner);
    MsgBoxStyle::apply(box, text, title.isEmpty() ? QCoreApplication::applicationName() : title, style);
    return run(box, style);
}

int run(QMessageBox &box, int style)
{
    int answer;
    {
        // The inner scope ends the key watch as soon as the dialog returns, while box still
        // exists.
        const ClosingKey closingKey(box);
        answer = DialogRunner::exec(box);
    }
    if (auto *clicked = box.clickedButton())
        return MsgBoxStyle::result(box.standardButton(clicked));
    // Closed without a choice: the escape button's answer, if the box has one.
    const int code = MsgBoxStyle::result(static_cast<QMessageBox::StandardButton>(answer));
    // Without a code, OKCancel yields 2 (Cancel), but YesNo yields 0.
    return code ? code : MsgBoxStyle::result(MsgBoxStyle::escapeButton(style));
}

} // namespace SystemMessageBox
