#include "platform/dialogs/dialogrunner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace DialogRunner {

int execModal(QDialog &dialog)
{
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

} // namespace DialogRunner
