/*
 * Questions to the Secret Service go out as blocking D-Bus calls with a time limit, and a failed
 * or oddly shaped reply ends as Unknown or false instead of an error. The locked paths that
 * lockOf() collects are what unlock() takes as its items. Where the service wants the user's
 * consent, unlock() subscribes to the prompt's Completed signal, shows the prompt and waits in a
 * local event loop until SecretServicePrompt records the answer or the timer ends the wait.
 */
#include "platform/desktop/secretservice.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

namespace {

const QString SecretServiceName = QStringLiteral("org.freedesktop.secrets");
const QString SecretServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString SecretServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString SecretPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// A question to the service itself (not its prompt) gets this long to be answered.
constexpr int SecretServiceCallLimit = 5000;

// A failed or timed-out call comes back as an error message, so callers check the reply's type and
// argument count before they read it.
QDBusMessage secretServiceCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(SecretServiceName, SecretServicePath, SecretServiceInterface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, SecretServiceCallLimit);
}

} // namespace

namespace SecretService {

bool present()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *const daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(SecretServiceName))
        return true;
    // Not running yet still counts when the bus can start the service on demand.
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    return startable.isValid() && startable.value().contains(SecretServiceName);
}

Lock lockOf(const QMap<QString, QString> &attributes, QList<QDBusObjectPath> &locked)
{
    locked.clear();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Stricter than present(): a service that could be started but is not running gives Unknown,
    // so this lookup does not start it.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(SecretServiceName))
        return Lock::Unknown;
    // QtDBus can marshal the attribute map only once its type is registered; repeating the
    // registration is harmless.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QDBusMessage reply = secretServiceCall(QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return Lock::Unknown;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // One locked item decides: two unlocked and one locked give Locked, with one path in the list.
    if (!locked.isEmpty())
        return Lock::Locked;
    return unlocked.isEmpty() ? Lock::Unknown : Lock::Unlocked;
}

Lock defaultCollectionLock()
{
    if (!present())
        return Lock::Unknown;
    const QDBusMessage alias = secretServiceCall(QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().size() != 1)
        return Lock::Unknown;
    const QString collection = qdbus_cast<QDBusObjectPath>(alias.arguments().at(0)).path();
    // The path "/" is how the service says that no collection has the alias.
    if (collection.isEmpty() || collection == QLatin1String("/"))
        return Lock::Unknown;
    QDBusMessage get = QDBusMessage::createMethodCall(SecretServiceName, collection,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = QDBusConnection::sessionBus().call(get, QDBus::Block, SecretServiceCallLimit);
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().size() != 1)
        return Lock::Unknown;
    // Properties.Get wraps the value in a D-Bus variant, hence the two steps down to the bool.
    return qdbus_cast<QDBusVariant>(locked.arguments().at(0)).variant().toBool() ? Lock::Locked : Lock::Unlocked;
}

bool unlock(const QList<QDBusObjectPath> &items, int milliseconds)
{
    const QDBusMessage reply = secretServiceCall(QStringLiteral("Unlock"), {QVariant::fromValue(items)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    const QString prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1)).path();
    // No prompt is needed, so the reply is final: with three items asked for and two unlocked, the
    // result is false.
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)).size() == items.size();

    QDBusConnection bus = QDBusConnection::sessionBus();
    SecretServicePrompt answer;
    // Subscribed before the prompt is shown, so that a quick answer is not missed.
    if (!bus.connect(SecretServiceName, prompt, SecretPromptInterface, QStringLiteral("Completed"), &answer,
                     SLOT(Completed(bool, QDBusVariant))))
        return false;
    QEventLoop loop;
    QObject::connect(&answer, &SecretServicePrompt::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The prompt shows in a window of the service's own; the program's windows answer
    // meanwhile.
    QDBusMessage show = QDBusMessage::createMethodCall(SecretServiceName, prompt, SecretPromptInterface, QStringLiteral("Prompt"));
    show << QString();
    bus.call(show, QDBus::Block, SecretServiceCallLimit);
    limit.start(milliseconds);
    // A quit() sent before exec() has no effect, so entering the loop with the answer already in
    // would wait out the whole limit.
    if (!answer.answered)
        loop.exec();
    bus.disconnect(SecretServiceName, prompt, SecretPromptInterface, QStringLiteral("Completed"), &answer,
                   SLOT(Completed(bool, QDBusVariant)));
    if (!answer.answered) {
        bus.call(QDBusMessage::createMethodCall(SecretServiceName, prompt, SecretPromptInterface, QStringLiteral("Dismiss")),
                 QDBus::Block, SecretServiceCallLimit);
        return false;
    }
    return !answer.dismissed;
}

} // namespace SecretService

// unlock() connects to this slot by its name and signature as text, so a change here must be made
// there too. The flags are set before finished() wakes the loop, since unlock() reads them right
// after.
void SecretServicePrompt::Completed(bool wasDismissed, const QDBusVariant &)
{
    answered = true;
    dismissed = wasDismissed;
    emit finished();
}
