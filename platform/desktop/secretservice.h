#pragma once

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// The desktop's Secret Service (org.freedesktop.secrets on the session bus), asked
// directly for what the keyring library does not tell: whether the items of an entry are
// locked (asked without raising a prompt), and an unlock whose prompt is waited on for a
// bounded time while the windows go on answering the user.
namespace SecretService {

enum class Lock { Unlocked, Locked, Unknown };

// Whether the session bus has the service: running, or one the bus starts when asked.
bool present();

// The lock of the items stored under the attributes: Locked (their paths in `locked`)
// when any is; Unknown when no service answers or none is stored.
Lock lockOf(const QMap<QString, QString> &attributes, QList<QDBusObjectPath> &locked);
// The lock of the collection new items go to (the alias "default"); Unknown when no
// service answers or it has none.
Lock defaultCollectionLock();
// Unlocks the items through the service's prompt, waiting for its answer at most
// `milliseconds`; false when the prompt was dismissed, the service refused, or the time
// ran out (the prompt is then dismissed).
bool unlock(const QList<QDBusObjectPath> &items, int milliseconds);

} // namespace SecretService

// The answer of one prompt of the service (its Completed signal).
class SecretServicePrompt : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool answered = false;
    bool dismissed = true;

signals:
    void finished();

public slots:
    void Completed(bool wasDismissed, const QDBusVariant &result);
};
