#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace modCommon {

// The process's command line: its arguments after the program's path, joined by
// blanks. A relative name is made absolute from the current folder, so that the text
// names the same files in the instance it may be handed to, and a name holding a blank
// stands in double quotes; an argument that holds double quotes stands as written.
QString CommandLine();
QString CommandLine(const QStringList &arguments);

// True when the process's command line holds "/autostart" (case matters) at the start of
// a word, not as part of a path: the program was started with the desktop session.
bool AutoStarted();

} // namespace modCommon

namespace modFunctions {

// The names found in the last processed command text; the wizard timer takes every
// non-empty one as a source.
extern QStringList FileString;
// Set when command processing selected a configuration: the main window's next
// activation opens it and clears the flag.
extern bool LoadConfig;

// Acts on a command text (the command line at start-up, or one handed over by a second
// start) for the main window frmMain, which carries the configuration list lvConfig and
// the one-shot timers tmrViewLog, tmrZipViewer and tmrWizard (a timer's "Tag" property
// names its file). The "/autostart" switch, found as AutoStarted finds it, minimises the
// window; otherwise the window is shown and the names are acted on: one configuration
// is selected (and opened at the next activation), one template opened in the template
// editor, one log or archive handed to its viewer's timer; several names, or one of
// another kind, start the wizard.
void ProcessCommandString(QWidget *frmMain, const QString &sCommand);

} // namespace modFunctions
