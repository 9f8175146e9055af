#pragma once

#include <QString>

class QWidget;

namespace InputBox {

// Asks for a line of text in a modal box over owner (run through DialogRunner) with the
// prompt, the title and the default text; returns what was typed, or the empty text
// when the box is cancelled.
QString ask(QWidget *owner, const QString &Prompt, const QString &Title, const QString &Default = {});
// The same for a password: what is typed is not shown.
QString askPassword(QWidget *owner, const QString &Prompt, const QString &Title);

} // namespace InputBox
