#pragma once

// The program's start.
namespace modStartup {

// Hands the command line to a running instance and returns false (the program ends);
// otherwise shows the splash window unless started with the desktop session, loads the
// main window and returns true. The program then runs until the main window has
// unloaded.
bool Main();

} // namespace modStartup
