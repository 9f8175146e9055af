#pragma once

#include <QString>

// Where the program keeps its data and finds its read-only resources.
namespace AppPath {

// The program folder: PENDREL_HOME when set; else the executable's folder when it is
// writable (a portable copy or the build tree); else $XDG_DATA_HOME/Pendrel.
// Never ends with a separator.
QString programFolder();

// The folder the program's read-only resources (Tips.txt, help, Bin/) stand in:
// the executable's folder.
QString resourceFolder();

// A path below the program folder: programFolder() + "/" + relative.
QString inProgramFolder(const QString &relative);

} // namespace AppPath
