/*
 * Turns byte counts and dates into display text, taking separators and AM/PM words from the locale
 * but fixing the order of the date's fields. Units are decimal, so a KB is 1000 bytes.
 */
#include "program/disc/imageformats.h"

namespace {

// The first character of a locale's format that is no field letter: its separator.
QChar separatorOf(const QString &format, QChar fallback)
{
    // "dd.MM.yy" gives a full stop. Only the first separator found is used, for both gaps.
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ImageFormats::fileSize(qint64 bytes, const QLocale &locale)
{
    QLocale grouped = locale;
    // Works on a copy and switches grouping on even where the caller's locale omits it.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(double(bytes) / 1000.0, 'f', 2) + QStringLiteral(" KB");
}

QString ImageFormats::fileDate(const QDateTime &date, const QLocale &locale)
{
    const QChar dateSeparator = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    const QDate day = date.date();
    const QTime time = date.time();
    // Hours 0 and 12 both show as 12, and 13 as 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const QString designator = time.hour() < 12 ? locale.amText() : locale.pmText();
    return twoDigits(day.month()) + dateSeparator + twoDigits(day.day()) + dateSeparator
           + QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0')) + u' ' + twoDigits(hour) + timeSeparator
           + twoDigits(time.minute()) + timeSeparator + twoDigits(time.second()) + u' ' + designator;
}

QString ImageFormats::imageSize(qint64 bytes, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // The two trailing spaces belong to the result.
    return plain.toString(double(bytes) / 1000000.0, 'f', 2) + QStringLiteral(" MB  ");
}
