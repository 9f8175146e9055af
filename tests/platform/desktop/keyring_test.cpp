// The keyring of the session when it is locked: a Secret Service of the test's own on a
// private bus (its own dbus-daemon) holds the entry's item locked and answers an unlock
// with a prompt. Where prompts are not allowed (a process started with the session) the
// read fails at once, no prompt raised; otherwise the prompt is raised and the windows go
// on taking the user's keys while it is open; a dismissed prompt fails the read.
#include "platform/desktop/keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString ServiceName = "org.freedesktop.secrets";
const QString PromptPath = "/org/freedesktop/secrets/prompt/1";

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
    std::atomic_bool dismissAtOnce = false;

private:
    static void complete(const QDBusConnection &connection)
    {
        QDBusMessage completed = QDBusMessage::createSignal(PromptPath, "org.freedesktop.Secret.Prompt", "Completed");
        completed << true << QVariant::fromValue(QDBusVariant(QString()));
        QDBusConnection(connection).send(completed);
    }
};

class LockedKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForReadyRead(20000));
        const QByteArray address = m_daemon.readLine().trimmed();
        // The program's own bus is the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (QDBusConnection::sessionBus().isConnected())
            ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.DBus"));
        else
            GTEST_SKIP() << "the session bus was reached before this test";
        // The service answers on a thread of its own: the program's calls block this one.
        m_service = std::make_unique<LockedSecretService>();
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), m_service->m_connection);
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/secrets", m_service.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(bus.registerService(ServiceName));
        m_thread.start();
        m_service->moveToThread(&m_thread);
    }

    void TearDown() override
    {
        SystemKeyring::allowPrompts(true);
        QDBusConnection::disconnectFromBus(m_service ? m_service->m_connection : QString());
        m_thread.quit();
        m_thread.wait();
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QProcess m_daemon;
    QThread m_thread;
    std::unique_ptr<LockedSecretService> m_service;
};

TEST_F(LockedKeyringTest, ALockedKeyringFailsTheReadWithoutWaitingOnItsPrompt)
{
    SystemKeyring keyring("Pendrel");
    QString secret = "untouched";

    // Unattended: no prompt, a failure at once.
    SystemKeyring::allowPrompts(false);
    EXPECT_EQ(keyring.read("Data.ZVB", secret), Keyring::Result::Failed);
    EXPECT_EQ(m_service->searches, 1);
    EXPECT_EQ(m_service->prompts, 0);

    // With someone there: the prompt is raised; dismissed, the read fails.
    SystemKeyring::allowPrompts(true);
    m_service->dismissAtOnce = true;
    EXPECT_EQ(keyring.read("Data.ZVB", secret), Keyring::Result::Failed);
    EXPECT_EQ(m_service->prompts, 1);

    // While the prompt is open, a window takes the keys typed into it; then the user
    // dismisses the prompt.
    m_service->dismissAtOnce = false;
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QString typedWhileOpen;
    QTimer::singleShot(0, &edit, [&] {
        QTest::keyClicks(&edit, "still here");
        typedWhileOpen = edit.text();
        m_service->dismissLater();
    });
    EXPECT_EQ(keyring.read("Data.ZVB", secret), Keyring::Result::Failed);
    EXPECT_EQ(m_service->prompts, 2);
    EXPECT_EQ(typedWhileOpen, "still here");
    EXPECT_EQ(secret, "untouched");
}

} // namespace
