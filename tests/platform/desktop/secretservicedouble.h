#pragma once

#include "tests/testmain/privatebus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

// A secret as the Secret Service hands it over: (oayays), its session, the session's
// parameters, the value and its content type.
struct SecretServiceSecret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(SecretServiceSecret)

inline QDBusArgument &operator<<(QDBusArgument &argument, const SecretServiceSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, SecretServiceSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// The keyring of a session: a Secret Service of the test's own on a private bus (its own
// dbus-daemon), holding its items in memory in one collection, the default one. It speaks
// what the keyring library calls: sessions in plain text only (an encrypted one is refused
// as not supported, and the library then asks for plain), items created, searched, read,
// replaced and deleted, their properties. Locked, it holds every item locked and answers an
// unlock with a prompt.
namespace KeyringDouble {

inline const QString ServiceName = "org.freedesktop.secrets";
inline const QString ServicePath = "/org/freedesktop/secrets";
inline const QString CollectionPath = "/org/freedesktop/secrets/collection/login";
// The default collection under its alias, where the keyring library stores.
inline const QString DefaultAliasPath = "/org/freedesktop/secrets/aliases/default";
inline const QString PromptPath = "/org/freedesktop/secrets/prompt/1";

// An item the service keeps.
struct Item
{
    QMap<QString, QString> attributes;
    QString label;
    QByteArray value;
    QString contentType;
};

class SecretServiceDouble : public QDBusVirtualObject
{
public:
    SecretServiceDouble()
    {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<SecretServiceSecret>();
        qDBusRegisterMetaType<QMap<QDBusObjectPath, SecretServiceSecret>>();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << message.member();
        QDBusMessage reply = answer(message, connection);
        lock.unlock();
        connection.send(reply);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    // The service, with every object below its path, on the bus.
    bool registerOn(QDBusConnection &bus)
    {
        return bus.registerVirtualObject(ServicePath, this, QDBusConnection::SubPath) && bus.registerService(ServiceName);
    }

    // Puts an item into the collection, as stored before.
    void hold(const QMap<QString, QString> &attributes, const QByteArray &value)
    {
        QMutexLocker lock(&m_mutex);
        m_items.insert(++m_lastItem, {attributes, QString(), value, QStringLiteral("text/plain")});
    }
    // Forgets the items and the calls that came.
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
        m_calls.clear();
    }
    // The items the service keeps now.
    QList<Item> items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items.values();
    }
    // How many calls of the method (its name: "CreateItem", "Prompt", ...) came.
    qsizetype calls(const QString &member) const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls.count(member);
    }

    // Dismisses the open prompt (from the service's own thread).
    void dismissLater()
    {
        QMetaObject::invokeMethod(this, [this] { complete(QDBusConnection(m_connection)); });
    }

    QString m_connection = "secret-service-double";
    // Every item locked, an unlock through the prompt.
    std::atomic_bool locked = false;
    // The prompt is dismissed as it is shown; else only when the test says so.
    std::atomic_bool dismissAtOnce = false;

private:
    static constexpr auto ItemInterface = "org.freedesktop.Secret.Item";
    static constexpr auto PropertiesInterface = "org.freedesktop.DBus.Properties";

    static QString itemPath(int number) { return CollectionPath + u'/' + QString::number(number); }

    // The answer to a call on one of the service's objects (with the mutex held).
    QDBusMessage answer(const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QString path = message.path();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        QDBusMessage reply = message.createReply();
        if (message.interface() == PropertiesInterface)
            return properties(message);
        if (path == PromptPath) {
            if (member == "Dismiss" || (member == "Prompt" && dismissAtOnce))
                complete(connection);
            return reply;
        }
        if (path.startsWith(ServicePath + "/session/"))
            return reply;
        if (path == ServicePath) {
            if (member == "OpenSession") {
                if (arguments.value(0).toString() != "plain")
                    return message.createErrorReply(QDBusError::NotSupported, "Only plain sessions are offered.");
                return reply << QVariant::fromValue(QDBusVariant(QString()))
                             << QVariant::fromValue(QDBusObjectPath(ServicePath + "/session/" + QString::number(++m_lastSession)));
            }
            if (member == "ReadAlias")
                return reply << QVariant::fromValue(QDBusObjectPath(arguments.value(0).toString() == "default" ? CollectionPath : "/"));
            if (member == "SearchItems")
                return search(reply, qdbus_cast<QMap<QString, QString>>(arguments.value(0)), true);
            if (member == "Unlock") {
                if (locked)
                    return reply << QVariant::fromValue(QList<QDBusObjectPath>()) << QVariant::fromValue(QDBusObjectPath(PromptPath));
                return reply << QVariant::fromValue(qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0)))
                             << QVariant::fromValue(QDBusObjectPath("/"));
            }
            if (member == "GetSecrets") {
                QMap<QDBusObjectPath, SecretServiceSecret> secrets;
                const auto session = qdbus_cast<QDBusObjectPath>(arguments.value(1));
                for (const QDBusObjectPath &item : qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0))) {
                    if (const Item *held = find(item.path()); held && !locked)
                        secrets.insert(item, {session, {}, held->value, held->contentType});
                }
                return reply << QVariant::fromValue(secrets);
            }
        }
        if (path == CollectionPath || path == DefaultAliasPath) {
            if (member == "SearchItems")
                return search(reply, qdbus_cast<QMap<QString, QString>>(arguments.value(0)), false);
            if (member == "CreateItem") {
                if (locked)
                    return message.createErrorReply("org.freedesktop.Secret.Error.IsLocked", "The collection is locked.");
                return create(reply, qdbus_cast<QVariantMap>(arguments.value(0)),
                              qdbus_cast<SecretServiceSecret>(arguments.value(1)), arguments.value(2).toBool());
            }
        }
        const int number = path.startsWith(CollectionPath + u'/') ? path.mid(CollectionPath.size() + 1).toInt() : 0;
        if (m_items.contains(number)) {
            Item &item = m_items[number];
            if (member == "Delete") {
                m_items.remove(number);
                return reply << QVariant::fromValue(QDBusObjectPath("/"));
            }
            if (locked && (member == "GetSecret" || member == "SetSecret"))
                return message.createErrorReply("org.freedesktop.Secret.Error.IsLocked", "The item is locked.");
            if (member == "GetSecret")
                return reply << QVariant::fromValue(SecretServiceSecret{qdbus_cast<QDBusObjectPath>(arguments.value(0)), {},
                                                                        item.value, item.contentType});
            if (member == "SetSecret") {
                const auto secret = qdbus_cast<SecretServiceSecret>(arguments.value(0));
                item.value = secret.value;
                item.contentType = secret.contentType;
                return reply;
            }
        }
        if (number > 0 || path.startsWith(ServicePath))
            return message.createErrorReply("org.freedesktop.Secret.Error.NoSuchObject", path);
        return message.createErrorReply(QDBusError::UnknownMethod, member);
    }

    // SearchItems: the items whose attributes hold all those asked for; the service's
    // answer is (unlocked, locked), the collection's only the items.
    QDBusMessage &search(QDBusMessage &reply, const QMap<QString, QString> &asked, bool split)
    {
        QList<QDBusObjectPath> found;
        for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
            bool matches = true;
            for (auto attribute = asked.cbegin(); matches && attribute != asked.cend(); ++attribute)
                matches = item->attributes.contains(attribute.key()) && item->attributes.value(attribute.key()) == attribute.value();
            if (matches)
                found << QDBusObjectPath(itemPath(item.key()));
        }
        if (!split)
            return reply << QVariant::fromValue(found);
        const QList<QDBusObjectPath> none;
        return reply << QVariant::fromValue(locked ? none : found) << QVariant::fromValue(locked ? found : none);
    }

    // CreateItem: a new item, or where `replace` the one with the same attributes takes
    // the secret; answered with its path, no prompt.
    QDBusMessage &create(QDBusMessage &reply, const QVariantMap &properties, const SecretServiceSecret &secret, bool replace)
    {
        Item item{qdbus_cast<QMap<QString, QString>>(properties.value(QString(ItemInterface) + ".Attributes")),
                  properties.value(QString(ItemInterface) + ".Label").toString(), secret.value, secret.contentType};
        int number = 0;
        for (auto held = m_items.cbegin(); replace && held != m_items.cend(); ++held) {
            if (held->attributes == item.attributes)
                number = held.key();
        }
        if (number == 0)
            number = ++m_lastItem;
        m_items.insert(number, item);
        return reply << QVariant::fromValue(QDBusObjectPath(itemPath(number))) << QVariant::fromValue(QDBusObjectPath("/"));
    }

    // org.freedesktop.DBus.Properties of the service, the collection and the items.
    QDBusMessage properties(const QDBusMessage &message)
    {
        const QString path = message.path();
        QVariantMap all;
        if (path == ServicePath) {
            all.insert("Collections", QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(CollectionPath)}));
        } else if (path == CollectionPath || path == DefaultAliasPath) {
            QList<QDBusObjectPath> items;
            for (int number : m_items.keys())
                items << QDBusObjectPath(itemPath(number));
            all = {{"Items", QVariant::fromValue(items)},
                   {"Label", QString("Login")},
                   {"Locked", bool(locked)},
                   {"Created", quint64(0)},
                   {"Modified", quint64(0)}};
        } else if (const Item *item = find(path)) {
            all = {{"Attributes", QVariant::fromValue(item->attributes)},
                   {"Label", item->label},
                   {"Locked", bool(locked)},
                   {"Created", quint64(0)},
                   {"Modified", quint64(0)}};
        } else {
            return message.createErrorReply("org.freedesktop.Secret.Error.NoSuchObject", path);
        }
        const QVariantList arguments = message.arguments();
        if (message.member() == "GetAll")
            return message.createReply(QVariant::fromValue(all));
        if (message.member() == "Get" && all.contains(arguments.value(1).toString()))
            return message.createReply(QVariant::fromValue(QDBusVariant(all.value(arguments.value(1).toString()))));
        return message.createErrorReply(QDBusError::InvalidArgs, arguments.value(1).toString());
    }

    const Item *find(const QString &path) const
    {
        if (!path.startsWith(CollectionPath + u'/'))
            return nullptr;
        const auto held = m_items.constFind(path.mid(CollectionPath.size() + 1).toInt());
        return held == m_items.cend() ? nullptr : &*held;
    }

    static void complete(const QDBusConnection &connection)
    {
        QDBusMessage completed = QDBusMessage::createSignal(PromptPath, "org.freedesktop.Secret.Prompt", "Completed");
        completed << true << QVariant::fromValue(QDBusVariant(QString()));
        QDBusConnection(connection).send(completed);
    }

    mutable QMutex m_mutex;
    QMap<int, Item> m_items;
    QStringList m_calls;
    int m_lastItem = 0;
    int m_lastSession = 0;
};

// The private bus with the service on it. Open to every user, the bus also takes a child
// program run as another user.
using Bus = ServedBus<SecretServiceDouble>;

} // namespace KeyringDouble
