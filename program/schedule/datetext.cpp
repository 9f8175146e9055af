/*
 * Converts date texts between the shown and the stored form, both by way of an instant.
 */
#include "program/schedule/datetext.h"

#include "platform/system/regionalformat.h"

#include <QLocale>

namespace DateText {

QString runTime(const QDateTime &instant)
{
    // QDateTime prints in its own time zone, so an instant held in UTC must become local time
    // first.
    return QLocale().toString(instant.toLocalTime(), QStringLiteral("d-MMM-yyyy HH:mm:ss"));
}

QString shown(const QString &stored)
{
    const std::optional<QDateTime> instant = RegionalFormat::toDateTime(stored);
    return instant ? runTime(*instant) : stored;
}

QString stored(const QString &text)
{
    const std::optional<QDateTime> instant = RegionalFormat::toDateTime(text);
    return instant ? RegionalFormat::storedForm(*instant) : text;
}

} // namespace DateText
