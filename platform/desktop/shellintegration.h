#pragma once

#include <QString>

// The program in the file managers' menus for chosen files and folders: a service-menu
// entry "$XDG_DATA_HOME/kio/servicemenus/pendrel.desktop" with one action that starts
// the program with the chosen items, and a script "$XDG_DATA_HOME/nautilus/scripts/Pendrel"
// that runs the program with its arguments.
namespace ShellIntegration {

QString serviceMenuPath();
QString sendToScriptPath();

// The text as one word for the POSIX shell: in single quotes, a quote inside written as '\''.
QString shellQuote(const QString &text);

// Writes both files for the program (each through a temporary file, marked executable);
// an existing file is overwritten. False when a file could not be written.
bool install(const QString &program);

// Removes exactly the two files; a missing file is nothing to do.
void remove();

} // namespace ShellIntegration
