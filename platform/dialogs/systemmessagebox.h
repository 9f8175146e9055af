#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The plain system message box: a Qt message box with the classic style number,
// run through DialogRunner. Returns the classic result code (MsgBoxStyle::Result).
namespace SystemMessageBox {

// The caption when none is given: the application's name.
int show(QWidget *owner, const QString &text, int style = 0, const QString &title = {});

// Runs a box set up with MsgBoxStyle::apply for style and returns the classic result code.
int run(QMessageBox &box, int style);

} // namespace SystemMessageBox
