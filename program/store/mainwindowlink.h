#pragma once

#include <QString>

class CDlg;
class QWidget;

// What the store and the run log need of the main window beyond the controls they reach
// by name (lvConfig, txTrace, lblMinorStatus and the pages). The main window ("frmMain")
// implements it; the store finds it on the loaded main window.
class MainWindowLink
{
public:
    virtual ~MainWindowLink() = default;

    // Puts the text into the first panel of the status bar.
    virtual void setStatusText(const QString &text) = 0;
    // Refreshes the configuration list: with true only its selected row, from its file;
    // with false the whole list, from the configuration files.
    virtual void ZVBFileList(bool RefreshCurrentItem) = 0;
    // Sets the window's commands for a selected configuration.
    virtual void SetWithIni() = 0;
    // Sets the caption from the selected configuration.
    virtual void SetCaption() = 0;

    // The main window's common dialog, shared by the windows and pages that use one.
    virtual CDlg &CommonDialog() = 0;

    // The loaded main window's link, or nullptr.
    static MainWindowLink *find();
};
