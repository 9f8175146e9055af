#include "program/store/archiveviewerlink.h"

#include "program/store/programwindows.h"
#include "program/ui/weffects.h"

#include <QWidget>

const QString ArchiveViewerLink::WindowName = QStringLiteral("frmList");

void ArchiveViewerLink::Open(QWidget *owner, const QString &archive, bool centred)
{
    QWidget *window = ProgramWindows::load(WindowName);
    auto *viewer = dynamic_cast<ArchiveViewerLink *>(window);
    if (!viewer)
        return;
    viewer->setArchivePath(archive);
    wEffects::ShowWindow(owner, window, 0, owner, centred);
    viewer->UpdateZipContentsList();
}
