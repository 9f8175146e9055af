#pragma once

#include <QString>

class QWidget;

// The configuration wizard ("frmWizard") as the main window opens it: the wizard window
// implements this beside its widget base (it carries the source panel's controls
// dirSource and lstSource) and installs its loader with ProgramWindows. While none is
// installed, nothing opens.
class WizardLink
{
public:
    virtual ~WizardLink() = default;

    static const QString WindowName;

    // The loaded wizard; when none is loaded, a new one, not shown. Null while no wizard
    // is installed.
    static QWidget *load();

    // Set when the user chose to run the quick backup the wizard saved.
    bool m_DoBackup = false;
};
