/*
 * Looks the wizard up by its window name; the run-time cross-cast turns a null or foreign window
 * into null.
 */
#include "program/store/wizardlink.h"

#include "program/store/programwindows.h"

#include <QWidget>

const QString WizardLink::WindowName = QStringLiteral("frmWizard");

QWidget *WizardLink::load()
{
    QWidget *window = ProgramWindows::load(WindowName);
    return dynamic_cast<WizardLink *>(window) ? window : nullptr;
}
