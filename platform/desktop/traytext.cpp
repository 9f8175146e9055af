/*
 * Prepares plain text for two receivers that may read it as markup, the tooltip and the
 * notification body. Tooltips are judged by their own content, whereas a body is escaped according
 * to the flag its caller passes, which messagesReadMarkup works out by asking the session bus.
 */
#include "platform/desktop/traytext.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTextDocument>

namespace TrayText {

QString toolTip(const QString &plain)
{
    // WhiteSpacePre keeps runs of spaces and line breaks, which rich text would otherwise fold
    // together.
    return Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain, Qt::WhiteSpacePre) : plain;
}

QString message(const QString &plain, bool markup)
{
    // With markup set, "A & B" becomes "A &amp; B"; without it the entity itself would be visible.
    return markup ? plain.toHtmlEscaped() : plain;
}

bool messagesReadMarkup()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return false;
    constexpr int AnswerMilliseconds = 1000;
    QDBusMessage host = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    host << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the calling thread for up to a second, as does the capabilities call below.
    const QDBusMessage hosted = bus.call(host, QDBus::Block, AnswerMilliseconds);
    // Properties.Get wraps its value in a variant, so the bool is unwrapped from a QDBusVariant
    // first.
    if (hosted.type() != QDBusMessage::ReplyMessage || hosted.arguments().isEmpty() ||
        !hosted.arguments().constFirst().value<QDBusVariant>().variant().toBool())
        return false;
    const QDBusMessage capabilities = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities")),
        QDBus::Block, AnswerMilliseconds);
    // An error reply, a timeout or an empty answer counts as no markup.
    return capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty() &&
           capabilities.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

} // namespace TrayText
