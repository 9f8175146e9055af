#include "program/store/logviewerwindow.h"

#include "program/store/programwindows.h"
#include "program/ui/weffects.h"

const QString LogViewerWindow::WindowName = QStringLiteral("frmLogViewer");

LogViewerWindow *LogViewerWindow::load()
{
    return qobject_cast<LogViewerWindow *>(ProgramWindows::load(WindowName));
}

LogViewerWindow *LogViewerWindow::loaded()
{
    return qobject_cast<LogViewerWindow *>(ProgramWindows::find(WindowName));
}

void LogViewerWindow::release()
{
    LogViewerWindow *viewer = loaded();
    if (!viewer)
        return;
    ProgramWindows::unload(viewer);
    // Gone for the callers at once, though deleted only later: the next use loads anew.
    viewer->setObjectName(QString());
}

void LogViewerWindow::showModal(QWidget *owner, bool centred)
{
    wEffects::ShowWindow(owner, this, 1, owner, centred);
}
