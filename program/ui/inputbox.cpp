#include "program/ui/inputbox.h"

#include "platform/dialogs/dialogrunner.h"

#include <QInputDialog>

namespace InputBox {

QString ask(QWidget *owner, const QString &Prompt, const QString &Title, const QString &Default)
{
    QInputDialog box(owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(Prompt);
    box.setWindowTitle(Title);
    box.setTextValue(Default);
    if (DialogRunner::exec(box) != QDialog::Accepted)
        return {};
    return box.textValue();
}

} // namespace InputBox
