#pragma once

#include <QString>

#include <memory>

class CDlg;

class QWidget;

// What the store and the run log need of the main window beyond the controls they reach
// by name (lvConfig, txTrace, lblMinorStatus and the pages). The main window ("frmMain")
// implements it; the store finds it on the loaded main window.
class MainWindowLink
{
public:
    MainWindowLink();
    virtual ~MainWindowLink();

    // Puts the text into the first panel of the status bar.
    virtual void setStatusText(const QString &text) = 0;
    // Refreshes the configuration list: with true only its selected row, from its file;
    // with false the whole list, from the configuration files.
    virtual void ZVBFileList(bool RefreshCurrentItem) = 0;
    // Sets the window's commands for a selected configuration.
    virtual void SetWithIni() = 0;
    // Sets the caption from the selected configuration.
    virtual void SetCaption() = 0;

    // Display states that opening and closing a configuration switch between.
    // The commands for the state with no configuration selected.
    virtual void SetNoIni() = 0;
    // Only the summary of the configuration in modProfile::ZVBFile.
    virtual void ShowJustSummary() = 0;
    // The tabs hidden for the summary-only layout.
    virtual void HideTabs() = 0;
    // The collapsed (summary-only) layout.
    virtual void DoCollapse() = 0;
    // Fills the summary; with an empty file name from the window's controls and pages.
    virtual void BuildSummary(const QString &FromFileName) = 0;
    // The editing tabs: every tab but "About / Info" and "Progress" shown, all enabled,
    // "From" selected.
    virtual void ShowEditingTabs() = 0;
    // The collapse arrow (cmdCollapse), the Discard button (cmdDiscard) and the Save
    // command (miFSave).
    virtual void setCollapseVisible(bool visible) = 0;
    virtual void setDiscardVisible(bool visible) = 0;
    virtual void setSaveEnabled(bool enabled) = 0;

    // What the application settings set.
    // The sort arrow of the configuration list: the picture of that key ("Up" or
    // "Down") in the header of the 0-based column, no picture in the others.
    virtual void setSortArrow(int column, const QString &key) = 0;
    // The configuration list's view by the settings' index (3 large icons, 4 small
    // icons, 5 list, 6 details; others nothing).
    virtual void DoListType(int Index) = 0;
    // Sets up the information tips of the window and its pages.
    virtual void CallSetupInfoTips() = 0;
    // Brings the window's tips switch and its command's check mark into line with the
    // options dialog's tips box.
    virtual void ToggleInfoTips() = 0;
    // The number of disc writers, and the CD-Recordable menu's state.
    virtual int DiscWriterCount() const = 0;
    virtual void setCDRecordableEnabled(bool enabled) = 0;

    // The Deferred box of the schedule panel was ticked or cleared by hand: the status
    // goes into the open configuration's file. Nothing until the run brings it.
    virtual void DoDefer() {}

    // Runs the configuration open in the main window (a scheduled run's notice ended
    // without a deferral). Nothing until the run brings it.
    virtual void DoBackup() {}

    // The main window's shared common dialog, made on first use.
    CDlg &CommonDialog();

    // The loaded main window's link, or nullptr.
    static MainWindowLink *find();

private:
    std::unique_ptr<CDlg> m_CommonDialog;
};
