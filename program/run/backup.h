#pragma once

#include "platform/profile/sharedfolderfile.h"

#include <QString>

#include <memory>

class QWidget;
class ZipEngine;

// The preparation and start of a run's zip operation.
namespace modCommon {

// The destination folder of the run, ending in "/" (not set when writing natively to a
// disc), and the archive's full path.
inline QString DestinDir;
inline QString OUTFILE;
// The folder of the run's own that a natively written archive is made in, when the
// temporary folder is one others can write; none otherwise.
inline std::unique_ptr<SharedFolderFile::PrivateFolder> NativeFolder;
// The destination folder as the run made or found it, held while the run works in it (see
// SharedFolderFile::Folder::hold()): the archive, its pieces and its copies are written,
// renamed and removed in that folder through its descriptor, whatever is put at its path
// meanwhile. None for a set spanned over disks, which are exchanged at that path.
inline std::unique_ptr<SharedFolderFile::Folder> DestinationFolder;
// Why the run's new archive is not to be put in place: the destination's path no longer
// leads to the folder the run wrote into. Empty when it still does (or none is held).
QString DestinationMoved();

// Logs the run's start line: a manual, scheduled or quick backup, of which configuration,
// when. Before anything of the run is examined (the disc writer too), so that every line
// the run logs follows it.
void LogStart();

// Works out the archive's folder and path, creates the missing folders, gives the source list to the main window's engine XZip, probes the destination,
// applies the existing-file action and starts the zip. The archive is written under a
// temporary name until the run commits it (PendingArchive). True when the zip was
// started (and, as it runs inside the call, has run); false when the preparation failed
// or was refused, after saying why.
bool Backup();

// Hands the source list to the main window's engine and runs its preview, computing
// compressed sizes when asked. False, after showing the engine's text, when the preview
// did not succeed.
bool Preview(bool bCalcCompSize);

// The one rule for a zip's or a preview's result: success, or completed with warnings
// or errors (the operation ran to its end).
bool SoundResult(int code);

// A zip that ran to its end but left out files it should have taken (a file or folder
// that could not be read, a file gone during the run, a file refused for a duplicate or
// invalid name in the archive): the run does not count as a success, and the archive it
// replaces is kept.
bool FilesLeftOut(int code);

// The main window's zip engine of that name ("XZip", "XZipPreview"); nullptr when the
// main window is not loaded.
ZipEngine *MainEngine(const QString &name);

} // namespace modCommon
