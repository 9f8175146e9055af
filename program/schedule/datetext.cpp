#include "program/schedule/datetext.h"

#include <QLocale>

namespace DateText {

QString runTime(const QDateTime &instant)
{
    return QLocale().toString(instant.toLocalTime(), QStringLiteral("d-MMM-yyyy HH:mm:ss"));
}

} // namespace DateText
