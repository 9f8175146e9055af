#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the program is run through here. Tests install a handler that
// inspects the dialog and answers it (clicks a button, waits for a timer, returns a
// code) without entering a blocking modal loop.
namespace DialogRunner {

using Handler = std::function<int(QDialog &dialog)>;

// Runs the dialog: the installed handler when there is one, else dialog.exec(), after
// which the window that owns the dialog (else the one active before) is activated again.
int exec(QDialog &dialog);

// Installs a handler; an empty one restores dialog.exec().
void setHandler(Handler handler);

} // namespace DialogRunner
