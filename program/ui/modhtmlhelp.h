#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's help: HTML pages in the folder "help" beside the program, opened in the
// desktop's browser on the contents, the index, the search page or the topic that fits
// the window the user is at. A missing page or a failing browser is not reported.
namespace modHTMLHelp {

// The page the help opens on when no topic fits.
inline const QString DefaultTopic = QStringLiteral("Contents.html");

// The help folder, found afresh at every call.
QString HelpFolder();

// lhWnd owns the help; the desktop's browser has no owner window, so it goes unused.
void HHShowContents(QWidget *lhWnd);
void HHShowIndex(QWidget *lhWnd);
void HHShowSearch(QWidget *lhWnd);

// Opens the topic for pForm (by its objectName "frmMain", "frmWizard" or "frmTemplate"):
// the main window's collapsed layout first, else its tab CurPage and, on the options tab,
// its option page on show (the window's property "CurOption"); the wizard's step; the
// template editor's option page. Every other case opens DefaultTopic.
void HHShowContext(QWidget *pForm, bool IsCollapsed, short CurPage);

// The topic for a window's name, collapsed state, page and option page on show; empty
// when none fits.
QString Topic(const QString &sFormName, bool IsCollapsed, int CurPage, int CurOption);

// Every topic Topic can give.
QStringList Topics();

} // namespace modHTMLHelp
