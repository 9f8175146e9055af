#include "program/schedule/datetext.h"

#include <QLocale>
#include <QRegularExpression>

namespace DateText {

namespace {

const QString RunTimeFormat = QStringLiteral("d-MMM-yyyy HH:mm:ss");

// The locale's short date, its year widened to four digits.
QString wideShortDateFormat(const QLocale &locale)
{
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    return locale.dateFormat(QLocale::ShortFormat).replace(shortYear, QStringLiteral("yyyy"));
}

// The locale's time with seconds, without its time-zone field.
QString timeWithSecondsFormat(const QLocale &locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z'])t{1,4}(?![A-Za-z'])\\s*"));
    return locale.timeFormat(QLocale::LongFormat).replace(zone, QStringLiteral(" ")).trimmed();
}

QStringList dateFormats(const QLocale &locale)
{
    QStringList formats{wideShortDateFormat(locale), locale.dateFormat(QLocale::ShortFormat),
                        QStringLiteral("d-MMM-yyyy"), QStringLiteral("yyyy-MM-dd")};
    formats.removeDuplicates();
    return formats;
}

QStringList timeFormats(const QLocale &locale)
{
    QStringList formats{timeWithSecondsFormat(locale), locale.timeFormat(QLocale::ShortFormat),
                        QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")};
    formats.removeDuplicates();
    return formats;
}

// A two-digit year reads as 1930 to 2029.
QDate withCentury(const QDate &date, const QString &format)
{
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    if (date.isValid() && date.year() < 1930 && format.contains(shortYear))
        return date.addYears(100);
    return date;
}

// Reads text in format as wall-clock fields, so that a time the clocks skip still reads.
QDateTime readWallClock(const QLocale &locale, const QString &text, const QString &format)
{
    const QDateTime fields = locale.toDateTime(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
    if (!fields.isValid())
        return {};
    return localInstant(withCentury(fields.date(), format), fields.time());
}

std::optional<QDateTime> readWith(const QLocale &locale, const QString &text)
{
    const QStringList dates = dateFormats(locale);
    const QStringList times = timeFormats(locale);
    for (const QString &dateFormat : dates) {
        for (const QString &timeFormat : times) {
            const QDateTime instant = readWallClock(locale, text, dateFormat + u' ' + timeFormat);
            if (instant.isValid())
                return instant;
        }
        const QDate date = locale.toDate(text, dateFormat);
        if (date.isValid())
            return localInstant(withCentury(date, dateFormat), QTime(0, 0));
    }
    for (const QString &timeFormat : times) {
        const QTime time = locale.toTime(text, timeFormat);
        if (time.isValid())
            return localInstant(QDate(1899, 12, 30), time);
    }
    return std::nullopt;
}

std::optional<QDateTime> readIso(const QString &text)
{
    const QDateTime withZone = QDateTime::fromString(text, Qt::ISODate);
    if (withZone.isValid())
        return withZone.toLocalTime();
    // Without a zone the text is local wall-clock time, also inside a skipped hour.
    const QDateTime fields = QDateTime::fromString(text + u'Z', Qt::ISODate);
    if (fields.isValid())
        return localInstant(fields.date(), fields.time());
    return std::nullopt;
}

} // namespace

QString runTime(const QDateTime &instant)
{
    return QLocale().toString(instant.toLocalTime(), RunTimeFormat);
}

QString generalDate(const QDateTime &instant)
{
    const QLocale locale;
    const QDateTime local = instant.toLocalTime();
    const QString date = locale.toString(local.date(), wideShortDateFormat(locale));
    if (local.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(local.time(), timeWithSecondsFormat(locale));
}

std::optional<QDateTime> read(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto iso = readIso(trimmed))
        return iso;
    if (auto parsed = readWith(QLocale(), trimmed))
        return parsed;
    return readWith(QLocale::c(), trimmed);
}

QDateTime localInstant(const QDate &date, const QTime &time)
{
    const QDateTime instant(date, time);
    if (instant.isValid() || !date.isValid() || !time.isValid())
        return instant;
    // The wall-clock time was skipped: count it at the offset in force before the change.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetBefore).toLocalTime();
}

} // namespace DateText
