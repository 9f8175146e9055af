#include "platform/system/clock.h"

#include <QCoreApplication>

namespace Clock {

namespace {
constexpr const char *AheadProperty = "clockAheadMilliseconds";

std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void setSource(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

void setFixed(const QDateTime &instant)
{
    source() = [instant] { return instant; };
}

void followApplicationProperty()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || !application->property(AheadProperty).isValid())
        return;
    source() = [application] {
        return QDateTime::currentDateTime().addMSecs(application->property(AheadProperty).toLongLong());
    };
}

} // namespace Clock
