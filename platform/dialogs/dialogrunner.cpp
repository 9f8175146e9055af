#include "platform/dialogs/dialogrunner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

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
    // The window the dialog belongs to has the keyboard again when the dialog closes (the
    // window manager may give it to any window of the program).
    QPointer<QWidget> owner = dialog.parentWidget() ? dialog.parentWidget()->window() : QApplication::activeWindow();
    const int result = dialog.exec();
    if (owner && owner->isVisible() && !owner->isMinimized()) {
        owner->raise();
        owner->activateWindow();
    }
    return result;
}

void setHandler(Handler handler)
{
    installedDialogHandler() = std::move(handler);
}

} // namespace DialogRunner
