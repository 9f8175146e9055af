/*
 * Decides by name whether a file is an archive for the viewer, and opens the viewer on one through
 * the interface its window implements.
 */
#include "program/store/archiveviewerlink.h"

#include "platform/zip/zipsplitset.h"

#include "program/store/programwindows.h"
#include "program/ui/weffects.h"

#include <QRegularExpression>
#include <QWidget>

const QString ArchiveViewerLink::WindowName = QStringLiteral("frmList");

bool ArchiveViewerLink::IsArchiveName(const QString &path, bool selfExtracting)
{
    // A part of a set after the first (".z02", ".z03", …): the viewer opens the set from it.
    static const QRegularExpression partName(QStringLiteral("\\.[zZ]\\d{2,}$"));
    const QString extension = path.right(4).toLower();
    return extension == QLatin1String(".zip") || (selfExtracting && extension == QLatin1String(".exe"))
        || ZipSplitSet::isVolumeName(path) || partName.match(path).hasMatch();
}

void ArchiveViewerLink::Open(QWidget *owner, const QString &archive, bool centred)
{
    QWidget *window = ProgramWindows::load(WindowName);
    // A cross-cast from the widget to its other base; it also gives null when no window was
    // loaded.
    auto *viewer = dynamic_cast<ArchiveViewerLink *>(window);
    if (!viewer)
        return;
    // The path must be set before the listing, because UpdateZipContentsList takes no argument and
    // reads ArchivePath.
    viewer->setArchivePath(archive);
    wEffects::ShowWindow(owner, window, 0, owner, centred);
    viewer->UpdateZipContentsList();
}
