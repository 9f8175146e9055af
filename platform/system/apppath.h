#pragma once

#include "platform/profile/sharedfolderfile.h"

#include <QString>

// Where the program keeps its data and finds its read-only resources.
namespace AppPath {

// The program folder: PENDREL_HOME when set; else the executable's folder when the user
// may write it and it is the user's own (see besideProgramRefusal()); else the user's own
// data folder (usersDataFolder()). Never ends with a separator.
QString programFolder();

// Why the executable's folder, which the user may write, is not the program folder: it
// is another user's, lies in one or behind another user's link, or others may write it
// (their files there would be taken for the user's). Judged once, as the program starts;
// None when it is the program folder, or the user may not write it (the data folder is
// used then, as for any installed program), or PENDREL_HOME names the program folder.
SharedFolderFile::Refusal besideProgramRefusal();

// The user's own data folder for the program: $XDG_DATA_HOME/Pendrel.
QString usersDataFolder();

// The folder the program's read-only resources (Tips.txt, help, Bin/) stand in:
// the executable's folder.
QString resourceFolder();

// A path below the program folder: programFolder() + "/" + relative.
QString inProgramFolder(const QString &relative);

} // namespace AppPath
