// The keyring of the session through the keyring library, with a Secret Service of the
// test's own on a private bus (its own dbus-daemon), one for the whole suite: the
// process reaches its session bus once. Unlocked, a password is stored, read back,
// replaced and removed, each under its own key. Locked, with the entry's item locked and
// an unlock answered with a prompt: where prompts are not allowed (a process started with
// the session) the read fails at once, no prompt raised; otherwise the prompt is raised
// and the windows go on taking the user's keys while it is open; a dismissed prompt fails
// the read.
#include "platform/desktop/keyring.h"

#include "tests/platform/desktop/secretservicedouble.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SessionKeyringTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_bus = new KeyringDouble::Bus;
        if (!s_bus->unusable().isEmpty())
            return;
        // The program's own bus is the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address());
        if (!QDBusConnection::sessionBus().isConnected()
            || !QDBusConnection::sessionBus().interface()->isServiceRegistered(KeyringDouble::ServiceName))
            s_why = "the session bus was reached before this test";
    }

    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }

    void SetUp() override
    {
        const QString why = s_bus->unusable().isEmpty() ? s_why : s_bus->unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_service = &s_bus->service();
        m_service->reset();
    }

    void TearDown() override
    {
        SystemKeyring::allowPrompts(true);
        if (m_service) {
            m_service->locked = false;
            m_service->dismissAtOnce = false;
        }
    }

    // The value the service holds under the key of the keyring "Pendrel"; "(none)" when
    // no item has those attributes, "(more)" when several have.
    QByteArray heldUnder(const QString &key) const
    {
        QByteArrayList values;
        for (const KeyringDouble::Item &item : m_service->items()) {
            if (item.attributes.value("server") == "Pendrel" && item.attributes.value("user") == key)
                values << item.value;
        }
        return values.size() == 1 ? values.first() : values.isEmpty() ? "(none)" : "(more)";
    }

    static inline KeyringDouble::Bus *s_bus = nullptr;
    static inline QString s_why;
    KeyringDouble::SecretServiceDouble *m_service = nullptr;
};

TEST_F(SessionKeyringTest, APasswordIsStoredReadReplacedAndRemovedUnderItsOwnKey)
{
    SystemKeyring keyring("Pendrel");
    const QString data = "/home/user/Pendrel/Configurations/Data.ZVB";
    const QString other = "/home/user/Pendrel/Configurations/Other.ZVB";
    QString secret = "untouched";

    EXPECT_EQ(keyring.read(data, secret), Keyring::Result::NotFound);
    EXPECT_EQ(secret, "untouched");

    ASSERT_TRUE(keyring.write(data, "first-Pass"));
    EXPECT_EQ(heldUnder(data), "first-Pass");
    EXPECT_GE(m_service->calls("CreateItem"), 1) << "the keyring library never stored through the service";
    EXPECT_EQ(keyring.read(data, secret), Keyring::Result::Found);
    EXPECT_EQ(secret, "first-Pass");

    // Replaced, not added; a password beyond ASCII comes back as it was.
    const QString second = QString::fromUtf8("zweites Kennwort ÄÖÜ ß €");
    ASSERT_TRUE(keyring.write(data, second));
    EXPECT_EQ(heldUnder(data), second.toUtf8());
    ASSERT_TRUE(keyring.write(other, "other-Pass"));
    EXPECT_EQ(keyring.read(data, secret), Keyring::Result::Found);
    EXPECT_EQ(secret, second);
    EXPECT_EQ(keyring.read(other, secret), Keyring::Result::Found);
    EXPECT_EQ(secret, "other-Pass");

    // Removed, it is gone; the other stays; removing what is not there is no failure.
    EXPECT_TRUE(keyring.remove(data));
    EXPECT_EQ(heldUnder(data), "(none)");
    EXPECT_EQ(keyring.read(data, secret), Keyring::Result::NotFound);
    EXPECT_TRUE(keyring.remove(data));
    EXPECT_EQ(heldUnder(other), "other-Pass");
    EXPECT_EQ(m_service->items().size(), 1);
}

TEST_F(SessionKeyringTest, ALockedKeyringFailsTheReadWithoutWaitingOnItsPrompt)
{
    SystemKeyring keyring("Pendrel");
    m_service->hold({{"server", "Pendrel"}, {"user", "Data.ZVB"}, {"type", "plaintext"}}, "kept");
    m_service->locked = true;
    QString secret = "untouched";

    // Unattended: no prompt, a failure at once.
    SystemKeyring::allowPrompts(false);
    EXPECT_EQ(keyring.read("Data.ZVB", secret), Keyring::Result::Failed);
    EXPECT_EQ(m_service->calls("SearchItems"), 1);
    EXPECT_EQ(m_service->calls("Prompt"), 0);

    // With someone there: the prompt is raised; dismissed, the read fails.
    SystemKeyring::allowPrompts(true);
    m_service->dismissAtOnce = true;
    EXPECT_EQ(keyring.read("Data.ZVB", secret), Keyring::Result::Failed);
    EXPECT_EQ(m_service->calls("Prompt"), 1);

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
    EXPECT_EQ(m_service->calls("Prompt"), 2);
    EXPECT_EQ(typedWhileOpen, "still here");
    EXPECT_EQ(secret, "untouched");
}

// Storing into a locked keyring asks for it to be unlocked, which the keyring library
// waits on: where prompts are not allowed (a run at log-on moving a password into the
// keyring) the write fails at once, no prompt raised, and nothing is stored.
TEST_F(SessionKeyringTest, ALockedKeyringFailsTheWriteAtOnceWhereNoPromptIsAllowed)
{
    SystemKeyring keyring("Pendrel");
    m_service->locked = true;
    SystemKeyring::allowPrompts(false);
    EXPECT_FALSE(keyring.write("Data.ZVB", "kept"));
    EXPECT_EQ(m_service->calls("Prompt"), 0);
    EXPECT_EQ(m_service->calls("Unlock"), 0);
    EXPECT_EQ(m_service->items().size(), 0);

    // Unlocked, the same write stores it.
    m_service->locked = false;
    EXPECT_TRUE(keyring.write("Data.ZVB", "kept"));
    EXPECT_EQ(heldUnder("Data.ZVB"), "kept");
}

} // namespace
