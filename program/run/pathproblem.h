#pragma once

#include <QString>

// Why a folder a run needs cannot be made or used, from the system's error of the step that
// failed: the level of its path at fault is named (a file where a folder should be, a
// symbolic link that is not followed, a folder missing, one the user may not write in), with
// what to do; any other error with the folder's path and the system's text.
QString pathProblem(const QString &folder, int error);
