#pragma once

#include <QString>
#include <QStringList>

class MLListBox;
class QWidget;

// The configuration summary: a plain-language description of one configuration, one
// item of the window's summary list (dunmarSummary) per line, read either from a
// configuration file or from the controls and option pages of the window it is being
// edited in.
namespace modSummary {

// The units of an every-n-units schedule, by their stored index.
inline const QStringList EveryUnits = {QStringLiteral("Months"), QStringLiteral("Weeks"), QStringLiteral("Days"),
                                       QStringLiteral("Hours"), QStringLiteral("Minutes")};

// Rebuilds the summary list of pForm: from the file FromFileName, or, when it is empty,
// from pForm's controls and pages.
void BuildSummary(QWidget *pForm, const QString &FromFileName);

// The text of a summary list's item as the summary built it: without the marks that keep
// each line's own direction in a mirrored list (OwnDirection).
QString ItemText(const MLListBox &list, int index);

// The control of the window of the last BuildSummary named sName (names compared
// without regard to case); a missing control is an unexpected error.
QWidget *GetControl(const QString &sName);

} // namespace modSummary
