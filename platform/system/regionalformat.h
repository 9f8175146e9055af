#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates and times in the user's regional formats (the default QLocale), as the
// program shows them and reads them back.
namespace RegionalFormat {

// The user's short date format, its year widened to four digits where the locale
// writes two, so that a date reads back as the same date.
QString shortDateFormat();

// The "General Date" form of the local time: the short date, with a four-digit year
// where the locale writes two so that it reads back as the same date, followed by the
// long time without its time zone unless the time of day is midnight.
QString generalDate(const QDateTime &value);

// The long time form of a time of day, without its time zone.
QString longTime(const QTime &value);

// The sortable form "yyyy MM dd HH:mm:ss".
QString sortableDate(const QDateTime &value);

// The one form in which files keep an instant, whatever the session's language:
// "d-MMM-yyyy HH:mm:ss" with the English month abbreviations ("14-Dec-2026 02:16:46");
// a date alone ("14-Dec-2026") when no time is kept.
QString storedForm(const QDateTime &value);
QString storedForm(const QDate &value);

// Reads a text as a date and time: the general date form, the locale's short or long
// date with or without its long or short time, the sortable form, "d-MMM-yyyy
// HH:mm:ss", "yyyy-MM-dd" and ISO 8601, in the user's locale or else in the C locale;
// "d-MMM-yyyy HH:mm:ss" also with the month abbreviation of any language (as written
// under another session language); also a time alone (on the zero day, 30 December
// 1899). A date without a time is
// midnight; a two-digit year is 1930 to 2029. Surrounding blanks are ignored; text that
// holds no date gives no value.
std::optional<QDateTime> toDateTime(const QString &text);

// The local instant of a wall-clock date and time. A time that the clocks skip (a change
// to summer time) is taken on the far side of the gap: 01:30 on a night the clocks go
// from 01:00 to 02:00 is 02:30. A time the clocks show twice (a change back from summer
// time) is its first showing, always: 02:30 on a night the clocks go from 03:00 back to
// 02:00 is the 02:30 before the change.
QDateTime localInstant(const QDate &date, const QTime &time);

// The last instant whose local wall-clock date and time are those of `instant`: on a
// night the clocks go back, the second showing of a time shown twice; else `instant`.
QDateTime lastShowing(const QDateTime &instant);

} // namespace RegionalFormat
