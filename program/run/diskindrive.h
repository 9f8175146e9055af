#pragma once

#include <QString>

class QWidget;

// Before a run writes on a removable disk: the disk its configuration's last run wrote on
// (or another) is in the drive. The folder that disk was mounted at, left empty on the disk
// above it while the disk is out (or gone), takes nothing: a run by hand asks for the disk
// as a spanned set's disk request does (OK looks again, Cancel stops), an unattended run
// fails saying the disk is not in the drive, and the next run goes on once it is.
namespace DiskInDrive {

// Whether a disk is in the drive of the run's destination folder `destination`, asked for
// over `owner` while none is; false, the run's failure said, when the run is not to go on.
bool awaited(QWidget *owner, const QString &destination);

} // namespace DiskInDrive
