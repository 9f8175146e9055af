#pragma once

class QDialog;

// Every modal dialog of the program is run through here, so that a test binary can link
// a runner of its own in place of exec (dialogexec.cpp stands alone, see
// pendrel_stand_alone) and answer the dialog without entering a blocking modal loop.
namespace DialogRunner {

// Runs the dialog and returns its result.
int exec(QDialog &dialog);

// What exec does in the program: dialog.exec(), after which the window that owns the
// dialog (else the one active before) is activated again.
int execModal(QDialog &dialog);

} // namespace DialogRunner
