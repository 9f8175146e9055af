#pragma once

#include <functional>

class QDialog;

// The runner of modal dialogs in the test binaries that link it (LIBS
// pendrel_test_dialogrunner) in place of the program's: `DialogRunner::exec` hands the
// dialog to the handler a test sets here, which inspects and answers it (clicks a button,
// waits for a timer, returns a code) without a blocking modal loop. With none set, the
// program's own run.
namespace TestDialogRunner {

using Handler = std::function<int(QDialog &dialog)>;

// An empty handler restores the program's run.
void setHandler(Handler handler);

} // namespace TestDialogRunner
