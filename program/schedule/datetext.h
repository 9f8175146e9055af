#pragma once

#include <QDateTime>
#include <QString>

// The schedule's own text of an instant, as lists and the When page show it; it reads back
// with RegionalFormat::toDateTime.
namespace DateText {

// "d-mmm-yyyy hh:nn:ss": the day without a leading zero, the locale's abbreviated month
// name, the four-digit year and a 24-hour time with seconds ("7-Mar-2026 22:00:05").
QString runTime(const QDateTime &instant);

// A stored date as the configuration list and the When page show it: in the run-time form
// above; a text that holds no date ("Never Run") as it is.
QString shown(const QString &stored);

// A date as shown (or in any form the program has written) in the form files keep it
// (RegionalFormat::storedForm); a text that holds no date as it is.
QString stored(const QString &text);

} // namespace DateText
