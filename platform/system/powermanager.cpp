#include "platform/system/powermanager.h"

#include <QDBusConnection>
#include <QDBusInterface>

bool LogindPowerManager::exitSession(int flags)
{
    if (!(flags & Shutdown))
        return false;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QDBusConnection::systemBus());
    if (!manager.isValid())
        return false;
    // logind closes running programs without asking them. A forced request is made
    // interactive, so that where a program holds the shutdown up the user may be asked
    // to override it rather than the request failing.
    const QDBusMessage reply = manager.call(QStringLiteral("PowerOff"), bool(flags & Force));
    return reply.type() != QDBusMessage::ErrorMessage;
}
