#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates and times in the user's regional formats (the default QLocale), as the
// program shows them and reads them back.
namespace RegionalFormat {

// The short date format, with a four-digit year where the locale writes two, so that
// a date reads back as the same date.
QString shortDateFormat();
// The long time format without the time zone.
QString longTimeFormat();

// The "General Date" form: the short date, followed by the long time unless the time
// of day is midnight.
QString generalDate(const QDateTime &value);

// The sortable form "yyyy MM dd HH:mm:ss".
QString sortableDate(const QDateTime &value);

// Reads a text as a date and time: the general date form, the short or long date with
// or without a time, the sortable form, "d-MMM-yyyy HH:mm:ss" and ISO 8601.
// Surrounding blanks are ignored; anything else gives no value.
std::optional<QDateTime> toDateTime(const QString &text);

} // namespace RegionalFormat
