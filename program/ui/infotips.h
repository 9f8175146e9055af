#pragma once

#include "tooltip/tooltip.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

// Information tips: every control that explains itself carries in its "Tag" property the
// number of its text in the string table. The text's first line is the tip's title; with
// the application option "ShowInfoTips" on, tips are extended (title, information icon
// and the rest of the text as the body), otherwise simple (the first line alone).
namespace modCommon {

// The application's one tooltip object, shared by all windows: made by the first set-up
// of tips, released as the last step of the main window's unloading.
inline std::unique_ptr<Tooltip> cPellit;

// Gives each tagged control of the collection its tip: added when bUpdate is false (the
// caller's first call), updated when true. Tags without a text give no tip; a control
// that fails is passed over.
void SetupInfoTips(const QList<QWidget *> &pObj, bool bUpdate);

// Sets up the tips of the window's (or option page's) own controls with its flag, sets
// the flag, then asks every option page on it to set up its tips, passing over a page
// that fails. What every host and page does for CallSetupInfoTips.
void CallSetupInfoTips(QWidget *pForm, bool &bTipsSetUp);

// The text up to its first carriage return, or its first line feed when it has none;
// the whole text when it has neither or begins with the break.
QString GetFirstLine(const QString &sTipString);
// The text after that one break character; the whole text when it has no break.
QString GetTipText(const QString &sTipString);

// Gives the window's or page's controls the tip numbers the program assigns them, by
// the window's name (objectName). Controls it does not carry are passed over.
void SetTipTags(QWidget *pForm);

} // namespace modCommon
