#pragma once

#include <QString>
#include <QStringList>

class QTimer;
class QWidget;

namespace modCommon {

// The process's command line: its arguments after the program's path, joined by
// blanks. A relative name is made absolute from the current folder, so that the text
// names the same files in the instance it may be handed to, and a name holding a blank
// stands in double quotes; an argument that holds double quotes stands as written when
// they enclose it, and otherwise in double quotes with each of its own doubled.
QString CommandLine(const QStringList &arguments);

// True when a command text (the command line, or one handed over by a second start)
// holds "/autostart" (case matters) at the start of a word, not as part of a path: the
// program was started with the desktop session.
bool AutoStarted(const QString &commandText);

} // namespace modCommon

namespace modFunctions {

// Set when command processing selected a configuration: the main window's next
// activation opens it and clears the flag.
extern bool LoadConfig;

// The main window's command timers (tmrViewLog, tmrZipViewer, tmrWizard) keep the names
// of every command that started them, oldest first, so that commands close together
// each open their own; the timers of one window take their turns in the order the
// commands came.
namespace CommandTimers {

// Adds a command's names to the timer's turns and starts it.
void add(QTimer *timer, const QStringList &names);
// False while another command timer of the same window holds older names.
bool hasTurn(const QTimer *timer);
// The timer's oldest names, taken off (empty when it holds none); the timer starts
// again while it holds more.
QStringList take(QTimer *timer);

} // namespace CommandTimers

// Acts on a command text (the command line at start-up, or one handed over by a second
// start) for the main window frmMain, which carries the configuration list lvConfig and
// the command timers. The "/autostart" switch, found as AutoStarted finds it, minimises
// the window; otherwise the window is shown and the names are acted on: one
// configuration is selected (and opened at the next activation), one template opened
// in the template editor, one log or archive handed to its viewer's timer; several
// names, or one of another kind, start the wizard with them. Names that lead to nothing
// are named in one message and left out; when none is left, nothing opens. Names are
// read as NativeName reads them: a name that is not text can be a source, but the
// configuration, template, log or archive it names is not opened (a message says so).
void ProcessCommandString(QWidget *frmMain, const QString &sCommand);

} // namespace modFunctions
