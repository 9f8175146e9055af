#pragma once

#include <QStringList>

// The program's start.
namespace modStartup {

// Hands the command line (the program's arguments, names as NativeName reads them) to a
// running instance and returns false (the program ends); otherwise shows the splash
// window unless started with the desktop session, loads the main window and returns
// true. The program then runs until the main window has unloaded.
bool Main(const QStringList &arguments);

} // namespace modStartup
