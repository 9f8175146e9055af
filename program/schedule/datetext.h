#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates and times as configuration files and lists carry them: texts in the user's
// locale, read back to the same instant.
namespace DateText {

// "d-mmm-yyyy hh:nn:ss": the day without a leading zero, the locale's abbreviated month
// name, the four-digit year and a 24-hour time with seconds ("7-Mar-2026 22:00:05").
QString runTime(const QDateTime &instant);

// The locale's general date: its short date with a four-digit year, then its time with
// seconds (no time zone) unless the time of day is midnight.
QString generalDate(const QDateTime &instant);

// Reads a date and time written by runTime or generalDate, the locale's own short and
// long forms, ISO 8601, or a time alone (on the zero day, 30 December 1899). A date
// without a time is midnight; a two-digit year is 1930 to 2029. Nothing for text that
// holds no date.
std::optional<QDateTime> read(const QString &text);

// The local instant of a wall-clock date and time. A time that the clocks skip (a change
// to summer time) is taken on the far side of the gap: 01:30 on a night the clocks go
// from 01:00 to 02:00 is 02:30.
QDateTime localInstant(const QDate &date, const QTime &time);

} // namespace DateText
