#pragma once

#include "platform/profile/sharedfolderfile.h"

#include <QString>

// What the program leaves out because it may not use it (a configuration, a template, a
// run's journal, a folder of its own, its very folder: mostly for not being the user's
// own), said where the user looks, once each: in the application log; on the standard
// error when the session started the program (nobody may watch it) or the log cannot take
// it; in the main window's status; and, when the user started the program, in a box, one
// for all that is said at one moment, with what to do.
namespace RefusalNotice {

// Whether the user started the program (a box may be shown), or the session did.
void setAttended(bool attended);

// Where a refusal is said: everywhere, or everywhere but in a box (the caller shows its
// own, or nothing is left out that the user would miss).
enum class Box { Shown, NotShown };

// Says `line` (what was left out, and why; a refusal's text) once, with `remedy` (what
// to do) in the box. `refused` is the file or folder left out: what lies in a folder whose
// refusal was said already (Pendrel's very folder) is said in the log and on the standard
// error, never in another box.
void say(const QString &line, const QString &remedy, const QString &refused, Box box = Box::Shown);

// What the user can do about a refusal of a file or folder of the program's own.
QString remedy(const SharedFolderFile::Refusal &refused);

// Looks at the program folder as the program starts, before anything is read from it:
// says when the folder beside the program was passed over for the user's own data folder,
// or when the folder PENDREL_HOME names may not be used (nothing in it is then, and each
// file refused in it is not said in a box of its own).
void checkProgramFolder();

// The main window's status once its list is loaded: "Ready...", or how much was left out
// and where that is said.
QString statusAfterLoading();

} // namespace RefusalNotice
