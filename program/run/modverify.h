#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// The checks of a configuration held in a window's controls: whether it may be saved or
// run (VerifyErrors), and what in it looks doubtful (SanityCheck). The three hosts
// (frmMain, frmWizard, frmTemplate) are told apart by their names and their controls
// reached by name.
namespace modVerify {

// The window last given to VerifyErrors.
inline QPointer<QWidget> m_Form;

// Records the message of a rule that failed, shown or not (the option pages' rules too).
void RuleFailed(const QString &message);
// The messages of the rules that failed since the last VerifyErrors began, in order: an
// unattended run, which shows none, logs them.
const QStringList &Failures();

// Applies the From, To and When rules (not on the template editor) and asks every option
// page to validate itself: paints the faulty fields, on the main window sets the tab
// pictures and, when SetFocus, selects the tab of the last faulty group; shows a message
// per broken rule when ShowMessage. True when a rule failed.
bool VerifyErrors(QWidget *pForm, bool ShowMessage, bool SetFocus);

// The groups, each true when a rule of it failed.
bool CheckFrom(QWidget *pForm, bool ShowMessage, bool SetFocus);
bool CheckTo(QWidget *pForm, bool ShowMessage, bool SetFocus);
bool CheckWhen(QWidget *pForm, bool ShowMessage, bool SetFocus);
bool CheckOptions(QWidget *pForm, bool ShowMessage, bool SetFocus);

// The control of m_Form with that name; nullptr when there is none.
QWidget *GetControl(const QString &sName);

// The warnings for the main window's present settings, each line ending in CR LF; empty
// when none applies.
QString SanityCheck();

} // namespace modVerify
