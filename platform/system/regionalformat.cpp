#include "platform/system/regionalformat.h"

#include <QLocale>
#include <QStringList>

namespace RegionalFormat {

namespace {

// The format without its unquoted time-zone letters, blanks tidied.
QString withoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            result += c;
    }
    return result.simplified();
}

} // namespace

QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormat()
{
    return withoutTimeZone(QLocale().timeFormat(QLocale::LongFormat));
}

QString generalDate(const QDateTime &value)
{
    const QLocale locale;
    QString text = locale.toString(value.date(), shortDateFormat());
    if (value.time() != QTime(0, 0))
        text += u' ' + locale.toString(value.time(), longTimeFormat());
    return text;
}

QString sortableDate(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy MM dd HH:mm:ss"));
}

std::optional<QDateTime> toDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString shortDate = shortDateFormat();
    const QString longDate = locale.dateFormat(QLocale::LongFormat);
    const QString shortTime = withoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
    const QString longTime = longTimeFormat();
    const QStringList dateTimeFormats = {
        shortDate + u' ' + longTime, shortDate + u' ' + shortTime,
        longDate + u' ' + longTime,  longDate + u' ' + shortTime,
        QStringLiteral("yyyy MM dd HH:mm:ss"), QStringLiteral("d-MMM-yyyy HH:mm:ss"),
    };
    for (const QString &format : dateTimeFormats) {
        const QDateTime value = locale.toDateTime(trimmed, format);
        if (value.isValid())
            return value;
    }
    for (const QString &format : {shortDate, longDate}) {
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    const QDateTime english = QLocale::c().toDateTime(trimmed, QStringLiteral("d-MMM-yyyy HH:mm:ss"));
    if (english.isValid())
        return english;
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

} // namespace RegionalFormat
