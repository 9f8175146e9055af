#pragma once

// The program-wide run state: flags set by the main window, the store and the run, and
// read by the scheduler, the run and the option pages.
namespace RunState {

// The open configuration has unsaved changes.
inline bool ConfigChanged = false;
// A configuration is open for editing in the main window.
inline bool EditingBackup = false;
// A backup is running.
inline bool bBakNow = false;
// The run is an unattended scheduled run.
inline bool InScheduled = false;
// The run is a quick backup from the wizard.
inline bool InQuickBackup = false;
// The run is a preview (a dry run).
inline bool InPreview = false;
// The program is filling controls itself (a configuration or template is being loaded):
// edits made meanwhile are no changes.
inline bool OverrideChanged = false;

} // namespace RunState
