#pragma once

#include <QList>
#include <QString>

#include <functional>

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

// Makes a new window of a name; the window installs it for itself, tests install fakes.
using Loader = std::function<QWidget *()>;

// Installs the loader of the windows of that name; an empty one removes it.
void setLoader(const QString &name, Loader loader);

// The loaded window of that name; when none is loaded, a new one from the installed
// loader, named so and not shown. Null when none is loaded and no loader is installed:
// what would open the window then does nothing.
QWidget *load(const QString &name);

// Unloads the window: closes it and deletes it once control returns to the event loop.
// Nothing for null.
void unload(QWidget *window);

} // namespace ProgramWindows
