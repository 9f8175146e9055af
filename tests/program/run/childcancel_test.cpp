// Cancel in a run by hand of the built program, given as a user gives it: the row clicked,
// Backup > Run and the question's Alt+L and Alt+Y from the keyboard, as real events in the
// program (a test hand inside it, tests/testmain/hand). The moments come from holds on
// the program's opens of files: the question is raised while the engine waits to read a
// source file. Wherever Yes lands before the new archive has taken its place, the run ends
// cancelled and the archive the configuration had stays the current one.
#include "platform/profile/inifile.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using ChildOutput::CancelQuestion;
using ChildOutput::CancelTitle;
using ChildOutput::logHas;

const QString AlreadyComplete = "The backup is already complete: it can no longer be cancelled.";
const QString Cancelled = "The operation was aborted.";

class ChildCancelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &why : {child.unusable(), hand.unusable()}) {
            if (!why.isEmpty())
                GTEST_SKIP() << why.toStdString();
        }
        RunFiles::write(source + "/a-first.txt", "first");
        // Enough to compress that a cancel while the first file is held comes long before
        // the engine's end.
        RunFiles::write(source + "/m-middle.bin", RunFiles::noise(8 << 20));
        RunFiles::write(source + "/z-last.txt", "last");
        child.handOver(source);
        // The archive an earlier run made, which a cancelled run must leave as it is.
        RunFiles::write(archive, "the archive of the run before");
        child.handOver(archive);
        previous = RunFiles::read(archive);

        child.writeScheduled("Data", {source}, dest, "Data.zip", 1, 0, "[ZipOptions]\nCompLevel=1\n");
        child.byHandOnly("Data");
        child.logRunsTo("Data", runLog);
        lastSuccessful = child.stored("Data", "When", "LastSuccessful");
    }

    void setAutoVerify()
    {
        Profile::writeString(child.configuration("Data"), "GeneralOptions", "AutoVerify", "1");
        child.handOver(child.configuration("Data"));
    }

    // Starts the program, clicks the configuration's row and runs it from the Backup menu
    // (Alt+B, R, Return).
    void runByHand()
    {
        ASSERT_TRUE(child.startByHand());
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Data"); }, ChildProgram::GuardMilliseconds)) << "no row shows Data";
        ASSERT_TRUE(hand.press("Alt+B"));
        // Run and Reset Status share their letter: R picks Run, Return takes it.
        ASSERT_TRUE(hand.press("R"));
        ASSERT_TRUE(hand.press("Return"));
    }

    // Alt+L (Cance&l), and waits for the question.
    void askToCancel()
    {
        ASSERT_TRUE(hand.press("Alt+L"));
        ASSERT_TRUE(hand.waitForWindow(CancelTitle, CancelQuestion)) << "Alt+L did not raise the question";
    }

    // Alt+Y, and waits until the answer has been taken (the question is gone).
    void answerYes()
    {
        ASSERT_TRUE(hand.press("Alt+Y"));
        ASSERT_TRUE(hand.waitForNoWindow(CancelTitle, CancelQuestion)) << "Alt+Y did not answer the question";
    }

    // Waits until the run has written its status, then ends the program.
    void waitForTheEnd()
    {
        const bool ended = ChildProgram::waitFor([&] { return child.stored("Data", "Backup", "Status") != "Never Run"; },
                                                 ChildProgram::GuardMilliseconds);
        EXPECT_FALSE(hand.showing(CancelTitle, AlreadyComplete));
        child.runToEnd("Data", ChildProgram::GuardMilliseconds);
        ASSERT_TRUE(ended) << "the run did not end";
    }

    // The run ended cancelled: its new archive is gone, the one before is the current one,
    // and nothing says it succeeded.
    void expectCancelled()
    {
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
        EXPECT_EQ(child.stored("Data", "When", "LastSuccessful"), lastSuccessful);
        EXPECT_TRUE(RunFiles::read(archive) == previous) << "the archive of the run before was replaced";
        EXPECT_EQ(RunFiles::hiddenName(child.configuration("Data"), archive, RunFiles::HiddenName::Pending), QString());
        const QStringList run = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
        for (const QStringList &log : {child.applicationLog(), run}) {
            EXPECT_TRUE(logHas(log, Cancelled)) << log.join('\n').toStdString();
            EXPECT_TRUE(logHas(log, "Backup Process Failed!")) << log.join('\n').toStdString();
            for (const char *success : {"Operation completed successfully", "Testing Zip File"})
                EXPECT_FALSE(logHas(log, success)) << log.join('\n').toStdString();
        }
    }

    ChildProgram child;
    ChildHand hand{child};
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString archive = dest + "/Data.zip";
    const QString runLog = child.folder("logs") + "/Data.ZVL";
    QByteArray previous;
    QString lastSuccessful;
};

// Yes while the engine waits to read the first file: the engine stops, its pending
// archive goes.
TEST_F(ChildCancelTest, YesWhileCompressingCancelsTheRun)
{
    OpenGate gate(source + "/a-first.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    runByHand();
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        askToCancel();
        answerYes();
    });
    ASSERT_TRUE(held) << "the program never read the first file";
    waitForTheEnd();
    expectCancelled();
}

// The question is raised while the engine waits to read the last file; Yes comes once
// the engine has finished its archive under its pending name, while the program has yet
// to take the engine's end (which waits behind the question). With Auto Verify on, the
// archive's test is not started after the Yes.
class ChildCancelAfterTheEngine : public ChildCancelTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ChildCancelAfterTheEngine, YesOnceTheEngineHasFinishedItsArchiveCancelsTheRun)
{
    if (GetParam())
        setAutoVerify();
    OpenGate gate(source + "/z-last.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    runByHand();
    ASSERT_TRUE(gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] { askToCancel(); })) << "the program never read the last file";
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            return QFileInfo::exists(RunFiles::hiddenName(child.configuration("Data"), archive, RunFiles::HiddenName::Pending));
        },
        ChildProgram::GuardMilliseconds))
        << "the engine did not finish its archive";
    answerYes();
    waitForTheEnd();
    expectCancelled();
}

INSTANTIATE_TEST_SUITE_P(AutoVerify, ChildCancelAfterTheEngine, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "On" : "Off"; });

} // namespace
