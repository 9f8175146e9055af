#pragma once

// The scheduler's tick: once a second the main window's timer has the configuration
// list coloured by how near each next run is, the earliest next run shown in the status
// bar, and a configuration whose next run has come announced, or queued while the
// program is busy.
namespace modSchedule {

// Busy apart from an announced scheduled run: a secondary window is showing, a backup
// is running or a configuration is open for editing.
bool BusyBesidesScheduled();

// Busy for the tick: the above, or a scheduled run announced or under way.
bool ProgramBusy();

// One tick over the main window's configuration list. A tick that arrives while one is
// still running (a message box of the queue) is passed over.
void CheckTime();

} // namespace modSchedule
