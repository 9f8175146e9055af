#pragma once

#include <QString>

class QWidget;

// The archive viewer ("frmList") as other windows open it: the viewer window implements
// this beside its widget base and installs its loader with ProgramWindows. While none is
// installed, opening it does nothing.
class ArchiveViewerLink
{
public:
    virtual ~ArchiveViewerLink() = default;

    static const QString WindowName;

    // Whether a file named `path` is an archive the viewer opens rather than a source to
    // back up: a zip file, a self-extracting one (`selfExtracting`: ".exe" counts), or a
    // volume of a set cut by 7-Zip (NAME.zip.001, ...).
    static bool IsArchiveName(const QString &path, bool selfExtracting);

    // Loads the viewer, puts the archive into its engine's ArchivePath, shows it modeless
    // from the owner, owned by it and centred over it or not, and lists the archive.
    static void Open(QWidget *owner, const QString &archive, bool centred);

    // The ArchivePath of the viewer's zip engine.
    virtual void setArchivePath(const QString &path) = 0;
    // Opens the archive named by ArchivePath and lists its entries.
    virtual void UpdateZipContentsList() = 0;
};
