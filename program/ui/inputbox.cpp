/*
 * Both calls run one modal text box through askFor and differ only in echo mode and default text.
 */
#include "program/ui/inputbox.h"

#include "platform/dialogs/dialogrunner.h"

#include <QInputDialog>
#include <QLabel>

namespace InputBox {

namespace {

QString askFor(QWidget *owner, const QString &Prompt, const QString &Title, const QString &Default, QLineEdit::EchoMode echo)
{
    QInputDialog box(owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(echo);
    box.setLabelText(Prompt);
    // Prompts name files others may have named: never read as markup.
    if (auto *label = box.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.setWindowTitle(Title);
    box.setTextValue(Default);
    // Cancelling gives the same empty text as accepting an empty field, so a caller cannot tell
    // the two apart.
    if (DialogRunner::exec(box) != QDialog::Accepted)
        return {};
    return box.textValue();
}

} // namespace

QString ask(QWidget *owner, const QString &Prompt, const QString &Title, const QString &Default)
{
    return askFor(owner, Prompt, Title, Default, QLineEdit::Normal);
}

QString askPassword(QWidget *owner, const QString &Prompt, const QString &Title)
{
    // No default is passed on, so the password field opens empty.
    return askFor(owner, Prompt, Title, {}, QLineEdit::Password);
}

} // namespace InputBox
