#pragma once

#include "tests/testmain/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// A desktop's notification area on a private session bus (open to every user, so that a
// child program run as another user reaches it): a StatusNotifierWatcher with a host
// registered, which is what Qt's tray icon asks for before it shows the icon there, and a
// notification server (org.freedesktop.Notifications), which shows an icon's messages. It
// keeps the items registered and the notifications sent, and answers on a thread of its
// own (the program's calls block the thread that makes them).
namespace NotificationAreaDouble {

inline const QString WatcherName = "org.kde.StatusNotifierWatcher";
inline const QString WatcherPath = "/StatusNotifierWatcher";
inline const QString NotificationsName = "org.freedesktop.Notifications";
inline const QString NotificationsPath = "/org/freedesktop/Notifications";

// A notification as sent: Notify's application name, summary (the title) and body.
struct Notification
{
    QString application;
    QString summary;
    QString body;
};

class Services : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Qt answers the introspection from introspect().
        if (message.interface() == "org.freedesktop.DBus.Introspectable")
            return false;
        QDBusConnection(connection).send(answer(message));
        return true;
    }

    QString introspect(const QString &path) const override
    {
        if (path == WatcherPath)
            return "<interface name=\"org.kde.StatusNotifierWatcher\">"
                   "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
                   "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
                   "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                   "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                   "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/></interface>";
        return "<interface name=\"org.freedesktop.Notifications\">"
               "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
               "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
               "<arg type=\"u\" direction=\"out\"/></method></interface>";
    }

    // The watcher and the notification server, on the bus.
    bool registerOn(QDBusConnection &bus)
    {
        return bus.registerVirtualObject(WatcherPath, this) && bus.registerVirtualObject(NotificationsPath, this)
               && bus.registerService(WatcherName) && bus.registerService(NotificationsName);
    }

    // The notifications sent so far.
    QList<Notification> notifications() const
    {
        QMutexLocker lock(&m_mutex);
        return m_notifications;
    }
    // The items (icons) registered with the watcher so far.
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

    const QString m_connection = "notification-area-double";

private:
    QDBusMessage answer(const QDBusMessage &message)
    {
        QMutexLocker lock(&m_mutex);
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        QDBusMessage reply = message.createReply();
        if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get" && arguments.size() == 2) {
            const QString name = arguments.at(1).toString();
            QVariant value;
            if (name == "IsStatusNotifierHostRegistered")
                value = true;
            else if (name == "ProtocolVersion")
                value = 0;
            else if (name == "RegisteredStatusNotifierItems")
                value = m_items;
            else
                return message.createErrorReply(QDBusError::UnknownProperty, name);
            reply << QVariant::fromValue(QDBusVariant(value));
        } else if (member == "RegisterStatusNotifierItem" && !arguments.isEmpty()) {
            m_items << arguments.constFirst().toString();
        } else if (member == "Notify" && arguments.size() == 8) {
            m_notifications << Notification{arguments.at(0).toString(), arguments.at(3).toString(), arguments.at(4).toString()};
            reply << uint(m_notifications.size());
        } else if (member == "GetCapabilities") {
            reply << QStringList{"body"};
        } else if (member == "GetServerInformation") {
            reply << QString("double") << QString("Pendrel tests") << QString("1") << QString("1.2");
        }
        return reply;
    }

    mutable QMutex m_mutex;
    QList<Notification> m_notifications;
    QStringList m_items;
};

// The private bus with the notification area on it, open to every user.
class Bus : public ServedBus<Services>
{
public:
    Bus()
        : ServedBus(true)
    {
    }
};

} // namespace NotificationAreaDouble
