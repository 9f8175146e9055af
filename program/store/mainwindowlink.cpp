/*
 * Cross-casts the loaded main window to its link and keeps one lazily built dialog.
 */
#include "program/store/mainwindowlink.h"

#include "program/store/programwindows.h"
#include "program/ui/cdlg.h"

#include <QWidget>

MainWindowLink *MainWindowLink::find()
{
    return dynamic_cast<MainWindowLink *>(ProgramWindows::mainWindow());
}

MainWindowLink::MainWindowLink() = default;

// Defined here because unique_ptr needs the complete CDlg to delete it.
MainWindowLink::~MainWindowLink() = default;

CDlg &MainWindowLink::CommonDialog()
{
    if (!m_CommonDialog)
        m_CommonDialog = std::make_unique<CDlg>();
    return *m_CommonDialog;
}
