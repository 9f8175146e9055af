// The built program with its configuration's password in a locked keyring: a Secret
// Service of the test's own, on a private bus the child is given, holds every item locked
// and never answers its unlock prompt. Started at log-on the run fails at once, no prompt
// raised; started by hand the prompt is raised, the windows answer while it is open, and
// the run gives up on it after the program's limit (shortened from the user's minute to
// ten seconds, long enough for the windows' answer on a busy machine). Either way the log
// names the keyring, not a missing password.
#include "platform/profile/inifile.h"
#include "tests/platform/desktop/lockedkeyring.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using ChildOutput::logHas;

const QString KeyringUnread =
    "The archive password could not be read from the keyring (it is locked or cannot be reached).";

TEST(ChildKeyringTest, ALockedKeyringEndsTheRunWithItsReasonAfterABoundedWait)
{
    const struct
    {
        bool atLogOn;
        int prompts;
    } cases[]{{true, 0}, {false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.atLogOn ? "started at log-on" : "started by hand");
        ChildProgram child;
        if (const QString why = child.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        LockedKeyring::Bus keyring(true);
        if (!keyring.unusable().isEmpty())
            GTEST_SKIP() << keyring.unusable().toStdString();
        child.setEnvironment("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(keyring.address()));

        const QString source = child.folder("source");
        QFile file(source + "/a.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha");
        file.close();
        child.handOver(source);
        child.writeScheduled("Secret", {source}, child.folder("dest"), "Secret.zip", 1, 0);
        ASSERT_TRUE(Profile::writeString(child.configuration("Secret"), "GeneralOptions", "EncryptCode", "1"));
        child.makeDue("Secret");

        ChildHand hand(child);
        hand.shortenLimit("keyringAnswerMilliseconds", 10000);
        ASSERT_TRUE(c.atLogOn ? child.start() : child.startByHand());
        if (!c.atLogOn && hand.unusable().isEmpty()) {
            // While the prompt is open the program's windows answer.
            ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
            ASSERT_TRUE(ChildProgram::waitFor([&] { return keyring.service().prompts == 1; }, 60000));
            EXPECT_FALSE(hand.windows().isEmpty());
            EXPECT_EQ(keyring.service().dismissals, 0) << "the windows answered only once the wait was over";
        }
        // The hang guard lies far beyond the program's own limit on the prompt.
        ASSERT_TRUE(child.runToEnd("Secret", 4 * 60000));
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, KeyringUnread)) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "You must enter an encryption code!")) << log.join('\n').toStdString();
        EXPECT_GE(keyring.service().searches, 1);
        EXPECT_EQ(keyring.service().prompts, c.prompts);
        EXPECT_EQ(keyring.service().dismissals, c.prompts) << "the prompt given up on is dismissed";
        EXPECT_FALSE(QFile::exists(child.folder("dest") + "/Secret.zip"));
    }
}

} // namespace
