#include "platform/dialogs/dialogrunner.h"

#include <QDialog>

namespace DialogRunner {

namespace {
Handler &installedDialogHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

int exec(QDialog &dialog)
{
    if (installedDialogHandler())
        return installedDialogHandler()(dialog);
    return dialog.exec();
}

void setHandler(Handler handler)
{
    installedDialogHandler() = std::move(handler);
}

} // namespace DialogRunner
