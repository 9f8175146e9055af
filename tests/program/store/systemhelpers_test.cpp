/*
 * Checks small helpers for shutdown, process priority, string clean-up, error boxes, opening files
 * and timing. Whatever would touch the real desktop is replaced first: a recording power manager,
 * a dialog handler that answers message boxes, and an opener that notes paths. These replacements
 * are installed for the whole process and refer to locals of the test, so each test takes its own
 * out again before those locals go.
 */
#include "program/store/systemhelpers.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/system/powermanager.h"
#include "platform/system/processpriority.h"
#include "platform/system/shellopen.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testpowermanager.h"
#include "tests/testmain/testshellopen.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Notes the flags of each request and reports success without ending any session. The list belongs
// to the caller and must outlive this object.
class RecordingPowerManager : public PowerManager
{
public:
    explicit RecordingPowerManager(QList<int> *log) : m_log(log) {}
    bool exitSession(int flags) override
    {
        m_log->append(flags);
        return true;
    }

private:
    QList<int> *m_log;
};

TEST(modShutdown, ShutdownAndForcedShutdownFlags)
{
    QList<int> requests;
    TestPowerManager::install(std::make_unique<RecordingPowerManager>(&requests));
    modShutdown::ShutDown();
    modShutdown::ReStart();
    // Takes the recorder out while the list it points to still exists.
    TestPowerManager::install(nullptr);
    // A forced shutdown still shuts down; it is never a mere log-off.
    EXPECT_EQ(requests, QList<int>({1, 1 | 4}));
}

TEST(modProcessPriority, RejectedClassShowsTheMessageAndKeepsThePriority)
{
    QStringList shown;
    TestDialogRunner::setHandler([&shown](QDialog &dialog) {
        // The cast relies on a message box being the only dialog that ChangePriority shows.
        auto &box = static_cast<QMessageBox &>(dialog);
        shown << box.windowTitle() + ": " + box.text();
        return int(QMessageBox::Ok);
    });
    modProcessPriority::ChangePriority(ProcessPriority::Normal);
    modProcessPriority::ChangePriority(ProcessPriority::Idle);
    EXPECT_EQ(ProcessPriority::currentClass(), ProcessPriority::Idle);
    // 7 is not a priority class: the call adds the one message expected below and leaves Idle in
    // force. The three valid calls add none.
    modProcessPriority::ChangePriority(7);
    EXPECT_EQ(ProcessPriority::currentClass(), ProcessPriority::Idle);
    // The priority belongs to the whole process and would otherwise stay at Idle for the tests
    // that follow.
    modProcessPriority::ChangePriority(ProcessPriority::Normal);
    TestDialogRunner::setHandler({});
    EXPECT_EQ(shown, QStringList({"ChangePriority: Unable To close source handle"}));
}

TEST(modFVDeclares, StripNull)
{
    // Built from a QChar because a string literal would end at the null character.
    const QString nul(QChar(0));
    EXPECT_EQ(modFVDeclares::StripNull("/tmp" + nul + nul), "/tmp");
    // The text is cut at the first null, so a leading null leaves nothing, whatever follows it.
    // Blanks at both ends are dropped as well, as the next check shows.
    EXPECT_EQ(modFVDeclares::StripNull(nul + "abc"), "");
    EXPECT_EQ(modFVDeclares::StripNull("  /tmp  "), "/tmp");
    EXPECT_EQ(modFVDeclares::StripNull(""), "");
}

TEST(modFVDeclares, ErrMsgBoxOffersRetryAndCancel)
{
    QString text;
    TestDialogRunner::setHandler([&text](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        text = box.windowTitle() + "|" + box.text();
        // The button is clicked for real and the handler then returns 0, so the 4 expected below
        // cannot be the handler's own value passed through; it stands for Retry.
        box.button(QMessageBox::Retry)->click();
        return 0;
    });
    EXPECT_EQ(modFVDeclares::ErrMsgBox("mDeclares.StripNull", 5, "Invalid procedure call"), 4);
    TestDialogRunner::setHandler({});
    EXPECT_EQ(text, "mDeclares.StripNull|Error: 5. Invalid procedure call");
}

TEST(modShell, OpenFileResults)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    // The temporary QFile closes when the statement ends and leaves an empty file, which is enough
    // for the path to exist.
    QFile(file).open(QIODevice::WriteOnly);
    QStringList opened;
    TestShellOpen::setOpener([&opened](const QString &path, const QString &folder) {
        opened << path + "@" + folder;
        return true;
    });
    // Results above 32 mean success, as with ShellExecute; 2 is its code for a file that was not
    // found.
    EXPECT_GT(modShell::OpenFile(file, nullptr, dir.path(), 5), 32);
    // The missing file is noticed before the opener is asked: the recorded list below holds one
    // entry only.
    EXPECT_EQ(modShell::OpenFile(dir.filePath("none"), nullptr, dir.path(), 5), 2);
    TestShellOpen::setOpener([](const QString &, const QString &) { return false; });
    EXPECT_LE(modShell::OpenFile(file, nullptr, dir.path(), 5), 32);
    TestShellOpen::setOpener({});
    EXPECT_EQ(opened, QStringList({file + "@" + dir.path()}));
}

// The watch counts from its start, and again from a reset: never more than a clock started
// just before it sees, however long the machine takes.
TEST(CStopWatch, CountsFromReset)
{
    QElapsedTimer beforeStart;
    beforeStart.start();
    CStopWatch watch;
    EXPECT_LE(watch.Elapsed(), quint64(beforeStart.elapsed()));
    EXPECT_EQ(watch.MinimumResolution(), 1);
    // Time the watch has counted, then a reset: it counts from the reset, not its start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Elapsed() >= 20; }, TestEnvironment::HangGuardMilliseconds));
    // A reset that did nothing would leave the watch at 20 or more against a clock that has only
    // just started, so the wait above is what gives the last check its force.
    QElapsedTimer beforeReset;
    beforeReset.start();
    watch.Reset();
    EXPECT_LE(watch.Elapsed(), quint64(beforeReset.elapsed()));
}

} // namespace
