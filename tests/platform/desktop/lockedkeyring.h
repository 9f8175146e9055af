#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

// The keyring of a session when it is locked: a Secret Service of the test's own on a
// private bus (its own dbus-daemon) holds every item locked and answers an unlock with a
// prompt.
namespace LockedKeyring {

inline const QString ServiceName = "org.freedesktop.secrets";
inline const QString PromptPath = "/org/freedesktop/secrets/prompt/1";

// The service: every item searched for is locked; an unlock needs the prompt, which is
// answered (dismissed) only when the test says so, or at once when `dismissAtOnce`.
class LockedSecretService : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        QDBusMessage reply = message.createReply();
        if (member == "SearchItems") {
            ++searches;
            reply << QVariant::fromValue(QList<QDBusObjectPath>())
                  << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login/1")});
        } else if (member == "Unlock") {
            reply << QVariant::fromValue(QList<QDBusObjectPath>()) << QVariant::fromValue(QDBusObjectPath(PromptPath));
        } else if (member == "Prompt") {
            ++prompts;
            if (dismissAtOnce)
                complete(connection);
        } else if (member == "Dismiss") {
            ++dismissals;
            complete(connection);
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection.send(reply);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    // Dismisses the open prompt (from the service's own thread).
    void dismissLater()
    {
        QMetaObject::invokeMethod(this, [this] { complete(QDBusConnection(m_connection)); });
    }

    QString m_connection = "locked-secret-service";
    std::atomic_int searches = 0;
    std::atomic_int prompts = 0;
    // Prompts the program dismissed (it gave up waiting on them).
    std::atomic_int dismissals = 0;
    std::atomic_bool dismissAtOnce = false;

private:
    static void complete(const QDBusConnection &connection)
    {
        QDBusMessage completed = QDBusMessage::createSignal(PromptPath, "org.freedesktop.Secret.Prompt", "Completed");
        completed << true << QVariant::fromValue(QDBusVariant(QString()));
        QDBusConnection(connection).send(completed);
    }
};

// The private bus with the service on it, answering on a thread of its own (the program's
// calls block the thread that makes them). Open to every user, the bus also takes a child
// program run as another user.
class Bus
{
public:
    explicit Bus(bool everyUser = false)
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            m_unusable = "no dbus-daemon";
            return;
        }
        QStringList arguments{"--session"};
        if (everyUser) {
            QFile::setPermissions(m_folder.path(), QFile::permissions(m_folder.path()) | QFile::ExeOther | QFile::ExeGroup);
            QFile config(m_folder.filePath("bus.conf"));
            config.open(QIODevice::WriteOnly);
            config.write(QString("<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>")
                             .arg(m_folder.filePath("bus"))
                             .toUtf8());
            config.close();
            arguments = {"--config-file=" + config.fileName()};
        }
        m_daemon.start("dbus-daemon", arguments + QStringList{"--nofork", "--print-address=1"});
        if (!m_daemon.waitForReadyRead(20000)) {
            m_unusable = "dbus-daemon did not start";
            return;
        }
        m_address = m_daemon.readLine().trimmed();
        m_service = std::make_unique<LockedSecretService>();
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(m_address), m_service->m_connection);
        if (!bus.registerVirtualObject("/org/freedesktop/secrets", m_service.get(), QDBusConnection::SubPath)
            || !bus.registerService(ServiceName)) {
            m_unusable = "the service could not be registered: " + bus.lastError().message();
            return;
        }
        m_thread.start();
        m_service->moveToThread(&m_thread);
    }

    ~Bus()
    {
        QDBusConnection::disconnectFromBus(m_service ? m_service->m_connection : QString());
        m_thread.quit();
        m_thread.wait();
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    // Why the bus cannot be had here; empty when it can.
    QString unusable() const { return m_unusable; }
    QByteArray address() const { return m_address; }
    LockedSecretService &service() { return *m_service; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QThread m_thread;
    QByteArray m_address;
    QString m_unusable;
    std::unique_ptr<LockedSecretService> m_service;
};

} // namespace LockedKeyring
