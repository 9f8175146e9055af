#include "platform/system/regionalformat.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace RegionalFormat {

namespace {

const QString SortableFormat = QStringLiteral("yyyy MM dd HH:mm:ss");
const QString StoredDateFormat = QStringLiteral("d-MMM-yyyy");
const QString StoredTimeFormat = QStringLiteral("HH:mm:ss");

// A two-digit year field.
const QRegularExpression &twoDigitYear()
{
    static const QRegularExpression field(QStringLiteral("(?<!y)yy(?!y)"));
    return field;
}

// The format without the fields a date-time text cannot carry: its unquoted time-zone
// letters (and the brackets or comma that held them) and the day-period letter B,
// which would be written as itself. Blanks tidied.
QString withoutZoneAndDayPeriod(const QString &format)
{
    static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]"));
    static const QRegularExpression danglingComma(QStringLiteral("\\s*,\\s*$"));
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || (c != u't' && c != u'B'))
            result += c;
    }
    return result.simplified().remove(emptyBrackets).remove(danglingComma).simplified();
}

// The short date, its year widened to four digits.
QString wideShortDateFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::ShortFormat).replace(twoDigitYear(), QStringLiteral("yyyy"));
}

// The long time (with seconds), without its time zone.
QString timeWithSecondsFormat(const QLocale &locale)
{
    return withoutZoneAndDayPeriod(locale.timeFormat(QLocale::LongFormat));
}

QStringList dateFormats(const QLocale &locale)
{
    QStringList formats{wideShortDateFormat(locale),     locale.dateFormat(QLocale::ShortFormat),
                        locale.dateFormat(QLocale::LongFormat), QStringLiteral("d-MMM-yyyy"),
                        QStringLiteral("yyyy-MM-dd"),    QStringLiteral("yyyy MM dd")};
    formats.removeDuplicates();
    return formats;
}

QStringList timeFormats(const QLocale &locale)
{
    QStringList formats{timeWithSecondsFormat(locale), withoutZoneAndDayPeriod(locale.timeFormat(QLocale::ShortFormat)),
                        QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")};
    formats.removeDuplicates();
    return formats;
}

// A two-digit year reads as 1930 to 2029.
QDate withCentury(const QDate &date, const QString &format)
{
    if (date.isValid() && date.year() < 1930 && format.contains(twoDigitYear()))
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

// A month abbreviation without its case and closing full stops.
QString monthNameKey(const QString &name)
{
    QString folded = name.toCaseFolded();
    while (folded.endsWith(u'.'))
        folded.chop(1);
    return folded;
}

// The month of an abbreviated month name in any language, case and a closing full stop
// aside; names that stand for different months in different languages are left out.
int monthOfAnyLanguage(const QString &name)
{
    static const QHash<QString, int> months = [] {
        QHash<QString, int> found;
        constexpr int Ambiguous = 0;
        const QList<QLocale> all =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale &locale : all) {
            for (int month = 1; month <= 12; ++month) {
                for (const QString &text : {locale.monthName(month, QLocale::ShortFormat),
                                            locale.standaloneMonthName(month, QLocale::ShortFormat)}) {
                    const QString name = monthNameKey(text);
                    if (name.isEmpty())
                        continue;
                    const auto known = found.constFind(name);
                    if (known == found.cend())
                        found.insert(name, month);
                    else if (*known != month)
                        found[name] = Ambiguous;
                }
            }
        }
        return found;
    }();
    return months.value(monthNameKey(name), 0);
}

// "d-MMM-yyyy HH:mm:ss" whatever the language of the month's abbreviation.
std::optional<QDateTime> readAnyMonthName(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})-(\\D+)-(\\d{4}) (\\d{1,2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = monthOfAnyLanguage(match.captured(2));
    const QDate date(match.captured(3).toInt(), month, match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (month == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return localInstant(date, time);
}

std::optional<QDateTime> readIso(const QString &text)
{
    const QDateTime withZone = QDateTime::fromString(text, Qt::ISODate);
    if (withZone.isValid() && withZone.timeSpec() != Qt::LocalTime)
        return withZone.toLocalTime();
    // Without a zone the text is local wall-clock time, also inside a skipped hour.
    const QDateTime fields = QDateTime::fromString(text + u'Z', Qt::ISODate);
    if (fields.isValid())
        return localInstant(fields.date(), fields.time());
    return std::nullopt;
}

// The instants at which the local clock shows the date and time, earliest first: none
// for a time the clocks skip, two for one they show twice. The C library alone cannot
// tell: for a time shown twice its answer depends on the conversion it made before.
QList<QDateTime> showingsOf(const QDate &date, const QTime &time)
{
    QList<QDateTime> showings;
    // The offsets in force a day before and a day after, the two sides of any change.
    for (const QDate &side : {date.addDays(-1), date.addDays(1)}) {
        const QDateTime local = QDateTime(date, time, Qt::OffsetFromUTC, QDateTime(side, time).offsetFromUtc()).toLocalTime();
        if (local.date() == date && local.time() == time && !showings.contains(local))
            showings.append(local);
    }
    std::sort(showings.begin(), showings.end());
    return showings;
}

} // namespace

QString shortDateFormat()
{
    return wideShortDateFormat(QLocale());
}

QString generalDate(const QDateTime &value)
{
    // The formats are made again only when the locale changes: making them takes
    // longer than writing a date, and long lists write many.
    struct Formats
    {
        QLocale locale;
        QString date;
        QString time;
    };
    const QLocale locale;
    thread_local Formats formats{locale, wideShortDateFormat(locale), timeWithSecondsFormat(locale)};
    if (formats.locale != locale)
        formats = {locale, wideShortDateFormat(locale), timeWithSecondsFormat(locale)};
    const QDateTime local = value.toLocalTime();
    QString text = locale.toString(local.date(), formats.date);
    if (local.time() != QTime(0, 0))
        text += u' ' + locale.toString(local.time(), formats.time);
    return text;
}

QString longTime(const QTime &value)
{
    const QLocale locale;
    return locale.toString(value, timeWithSecondsFormat(locale));
}

QString storedForm(const QDateTime &value)
{
    return QLocale::c().toString(value.toLocalTime(), StoredDateFormat + u' ' + StoredTimeFormat);
}

QString storedForm(const QDate &value)
{
    return QLocale::c().toString(value, StoredDateFormat);
}

QString sortableDate(const QDateTime &value)
{
    return value.toLocalTime().toString(SortableFormat);
}

std::optional<QDateTime> toDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto iso = readIso(trimmed))
        return iso;
    if (auto parsed = readWith(QLocale(), trimmed))
        return parsed;
    if (auto parsed = readWith(QLocale::c(), trimmed))
        return parsed;
    return readAnyMonthName(trimmed);
}

QDateTime localInstant(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time);
    const QList<QDateTime> showings = showingsOf(date, time);
    if (!showings.isEmpty())
        return showings.first();
    if (const QDateTime plain(date, time); plain.isValid())
        return plain;
    // The wall-clock time was skipped: count it at the offset in force before the change.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetBefore).toLocalTime();
}

QDateTime lastShowing(const QDateTime &instant)
{
    const QDateTime local = instant.toLocalTime();
    const QList<QDateTime> showings = showingsOf(local.date(), local.time());
    return showings.isEmpty() ? instant : std::max(instant, showings.last());
}

} // namespace RegionalFormat
