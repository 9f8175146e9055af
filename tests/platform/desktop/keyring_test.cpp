// The keyring of the session when it is locked: a Secret Service of the test's own on a
// private bus (its own dbus-daemon) holds the entry's item locked and answers an unlock
// with a prompt. Where prompts are not allowed (a process started with the session) the
// read fails at once, no prompt raised; otherwise the prompt is raised and the windows go
// on taking the user's keys while it is open; a dismissed prompt fails the read.
#include "platform/desktop/keyring.h"

#include "tests/platform/desktop/lockedkeyring.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class LockedKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_bus.unusable().isEmpty())
            GTEST_SKIP() << m_bus.unusable().toStdString();
        // The program's own bus is the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        if (QDBusConnection::sessionBus().isConnected())
            ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.DBus"));
        else
            GTEST_SKIP() << "the session bus was reached before this test";
        m_service = &m_bus.service();
    }

    void TearDown() override { SystemKeyring::allowPrompts(true); }

    LockedKeyring::Bus m_bus;
    LockedKeyring::LockedSecretService *m_service = nullptr;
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
