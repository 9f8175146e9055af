#pragma once

#include <QDateTime>
#include <QString>

// The schedule's own text of an instant, as configuration files and lists carry it; it
// reads back with RegionalFormat::toDateTime.
namespace DateText {

// "d-mmm-yyyy hh:nn:ss": the day without a leading zero, the locale's abbreviated month
// name, the four-digit year and a 24-hour time with seconds ("7-Mar-2026 22:00:05").
QString runTime(const QDateTime &instant);

} // namespace DateText
