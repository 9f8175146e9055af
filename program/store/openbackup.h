#pragma once

// Opening a configuration into the main window for editing or for a run, and closing it
// back to the summary of the selected configuration.
#include <QString>

namespace modFunctions {

// The file of the configuration listed under name: the program's folder,
// "/Configurations/", the name and ".ZVB".
QString ConfigurationPath(const QString &name);

// Opens the configuration of the selected row of the configuration list (the quick
// backup's configuration while RunState::InQuickBackup is set) into the main window:
// for editing, or only loaded and checked for a scheduled run (RunState::InScheduled).
// Unsaved edits of the configuration open for editing are settled first, against that
// configuration's own file. True when the configuration was loaded; false when nothing
// was opened (no row selected, the save question cancelled, or a wanted save that
// failed its check or its writing): the open configuration then stays with its edits,
// and a quick backup is called off (RunState::InQuickBackup cleared). Callers that go on
// to run stop on false.
bool OpenBackup();

// Leaves the editing state, asking first whether to save unsaved changes, and shows the
// summary of the remembered row (RunState::LastConfig). True when the configuration
// stays open (the question cancelled, or a wanted save that failed); false when closed.
bool CloseBackup();

} // namespace modFunctions
