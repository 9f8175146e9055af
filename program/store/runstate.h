#pragma once

#include "program/run/runtimer.h"

#include <QDateTime>
#include <QString>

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

// Marks every edit made while the program fills the controls itself as no change, also
// when the filling ends with an unexpected error.
class OverrideChangedScope
{
public:
    OverrideChangedScope() { OverrideChanged = true; }
    ~OverrideChangedScope() { OverrideChanged = false; }
    OverrideChangedScope(const OverrideChangedScope &) = delete;
    OverrideChangedScope &operator=(const OverrideChangedScope &) = delete;
};

// The row of the configuration list last shown or opened, counted from 1; below 1 for none.
inline qint16 LastConfig = 0;
// The main window shows its collapsed layout.
inline bool IsCollapsed = false;
// A collapse or expand of the main window is under way.
inline bool InCollapse = false;
// The exit command was confirmed: closing the main window ends the program.
inline bool OKToExit = false;
// The main window is setting the information-tips box itself.
inline bool InSetchkInfo = false;
// The user cancelled the erase dialog.
inline bool EraseCancelled = false;

// The archive test of this run has started.
inline bool InTestingFile = false;
// For the length of a run: the engine's first per-file progress has come.
inline bool FirstStatus = false;
// The current disk or disc of a run, counted up from 0.
inline int CurDisk = 0;
// The disc write under way was started for one part of a spanned archive.
inline bool InSpanning = false;
// The run's result text for the notices that follow the zip (the test's, the disc's).
inline QString BackupResult;
// When the run started by the wall clock, and the date it started on: what its lines show.
inline QDateTime TimeBak;
inline QDate DateBak;
// How long the run has lasted, from the same start: the time that passed, whatever the
// wall clock did meanwhile.
inline RunTimer RunTime;

} // namespace RunState
