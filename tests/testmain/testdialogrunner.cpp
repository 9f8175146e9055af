/*
 * Defines `DialogRunner::exec` so that the installed handler's return value becomes the dialog's
 * result, with `execModal` as the fallback.
 */
#include "tests/testmain/testdialogrunner.h"

#include "platform/dialogs/dialogrunner.h"

namespace TestDialogRunner {

namespace {

// Built on first use, so it is ready whenever `setHandler` is called.
Handler &installedTestDialogHandler()
{
    static Handler current;
    return current;
}

} // namespace

void setHandler(Handler handler)
{
    installedTestDialogHandler() = std::move(handler);
}

} // namespace TestDialogRunner

int DialogRunner::exec(QDialog &dialog)
{
    if (const auto &installed = TestDialogRunner::installedTestDialogHandler())
        return installed(dialog);
    return execModal(dialog);
}
