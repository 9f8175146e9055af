// The built program ended from its File menu and started again at once, as a user does
// who exits and changes their mind: the start that comes while the old program is still
// on its way out runs as the program, never refused for an instance that is leaving.
#include "program/store/singleinstance.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/socket.h>

namespace {

using ChildOutput::logHas;

// The process that listens at the program's instance socket; 0 when none answers there.
qint64 listeningProcess(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ChildProgram::GraceMilliseconds))
        return 0;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const bool known =
        ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
    socket.abort();
    return known ? credentials.pid : 0;
}

TEST(ChildExitTest, AStartRightAfterExitRunsAsTheProgram)
{
    ChildProgram child;
    ChildHand hand(child);
    for (const QString &why : {child.unusable(), hand.unusable(), ChildProgram::cannotInjectFaults()}) {
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    // The end of the program's process is held some seconds, as a slow clean-up would
    // hold it (so is the end of every process it starts meanwhile).
    const QStringList exitHeld{"-e", "trace=exit_group", "-e", "inject=exit_group:delay_enter=5000000"};
    child.injectFaults(exitHeld);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    const QString socket = child.folder("runtime") + "/" + modCommon::ApplicationProperty();
    ASSERT_TRUE(ChildProgram::waitFor([&] { return QFileInfo::exists(socket); }, ChildProgram::GuardMilliseconds));
    const QString exitTitle = "Exit Pendrel";
    const QString exitQuestion = "If you exit the application, scheduled jobs will not run.\r\nDo you wish to continue?";
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            for (const QJsonValue &window : hand.windows()) {
                if (window["name"].toString() == "frmMain" && window["active"].toBool())
                    return true;
            }
            return false;
        },
        ChildProgram::GuardMilliseconds));

    // File > Exit (Alt+F, X), Yes to the question; the next start follows as soon as the
    // window has gone.
    ASSERT_TRUE(hand.press("Alt+F"));
    ASSERT_TRUE(hand.press("X"));
    ASSERT_TRUE(hand.waitForWindow(exitTitle, exitQuestion)) << "File > Exit did not ask";
    hand.press("Alt+Y"); // the program may be gone before the hand answers
    // The window goes once the program has taken the Exit (a program gone answers nothing).
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            for (const QJsonValue &window : hand.windows()) {
                if (window["name"].toString() == "frmMain")
                    return false;
            }
            return true;
        },
        ChildProgram::GuardMilliseconds));
    // The next start runs as a user starts it (no tracer), and the old program is ended
    // through its tracer.
    child.injectFaults({});
    QProcess next;
    const bool started = child.startAnother(next, {"/autostart"});
    child.injectFaults(exitHeld);
    ASSERT_TRUE(started);

    // While the old program is still on its way out, the new one either takes its place
    // or gives up and ends.
    const bool settled = ChildProgram::waitFor(
        [&] {
            if (next.waitForFinished(0) || next.state() == QProcess::NotRunning)
                return true;
            return listeningProcess(socket) == next.processId();
        },
        ChildProgram::GuardMilliseconds);
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(settled) << "neither program settled";
    EXPECT_EQ(next.state(), QProcess::Running) << "the start after Exit ended: " << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, modCommon::UnreachableInstanceText())) << log.join('\n').toStdString();
    child.kill();
    next.terminate();
    if (!next.waitForFinished(ChildProgram::GraceMilliseconds)) {
        next.kill();
        next.waitForFinished();
    }
}

} // namespace
