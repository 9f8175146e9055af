/*
 * Reads the time through one replaceable function, held in a static that both setters assign.
 */
#include "platform/system/clock.h"

namespace Clock {

namespace {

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
    // The lambda keeps its own copy of the instant.
    source() = [instant] { return instant; };
}

} // namespace Clock
