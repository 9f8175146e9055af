#pragma once

#include <QList>
#include <QString>

class QWidget;

// The program's loaded windows: the top-level widgets named after the program's window
// naming rule ("frm" and a name, e.g. "frmMain"). A window is loaded from its creation to
// its destruction, shown or not; message boxes and Qt's own pop-ups are no windows of
// the program.
namespace ProgramWindows {

QList<QWidget *> loaded();

// The loaded window of that name (compared exactly), or nullptr.
QWidget *find(const QString &name);

// The main window ("frmMain") when it is loaded, else nullptr.
QWidget *mainWindow();

} // namespace ProgramWindows
