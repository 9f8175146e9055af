#pragma once

#include <QString>

class QWidget;
class ZipEngine;

// The preparation and start of a run's zip operation.
namespace modCommon {

// The destination folder of the run, ending in "/" (not set when writing natively to a
// disc), and the archive's full path.
inline QString DestinDir;
inline QString OUTFILE;
// Where the old archive was set aside for this run when it is to be replaced (overwrite,
// or the prompt answered Yes); empty when nothing was set aside.
inline QString SetAsideArchive;

// Works out the archive's folder and path, creates the missing folders, logs the start
// line, gives the source list to the main window's engine XZip, probes the destination,
// applies the existing-file action and starts the zip. True when the zip was started
// (and, as it runs inside the call, has run); false when the preparation failed or was
// refused, after saying why.
bool Backup();

// The end of the zip that replaced the set-aside archive: after success the old archive
// goes, after a failure it is put back in place of whatever the zip left.
void SettleSetAsideArchive(bool success);

// Hands the source list to the main window's engine and runs its preview, computing
// compressed sizes when asked. False, after showing the engine's text, when the preview
// did not succeed.
bool Preview(bool bCalcCompSize);

// The one rule for a zip's or a preview's result: success, or completed with warnings
// or errors.
bool SoundResult(int code);

// The main window's zip engine of that name ("XZip", "XZipPreview"); nullptr when the
// main window is not loaded.
ZipEngine *MainEngine(const QString &name);

} // namespace modCommon
