#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The C library's local time zone (TZ) set while it lives, then the zone before put back,
// so that no later test of the binary runs in it.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ"))
        , m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    const bool m_wasSet;
    const QByteArray m_before;
};
