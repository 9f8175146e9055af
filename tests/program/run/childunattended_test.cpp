// Unattended runs of the built program that the user meets half-way: the window opened by
// a second start while a scheduled run goes on, and a second configuration that falls due
// while the first runs. Whatever the window does and however the first run ends, each run
// records its own result in its own file, and nothing that fell due is dropped. The
// moments come from holds on the program's opens of its source files; the user's part is
// given through a test hand inside the program (tests/testmain/hand).
#include "platform/profile/inifile.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ChildOutput::CancelQuestion;
using ChildOutput::CancelTitle;
using ChildOutput::linesWith;
using ChildOutput::logHas;
using ChildOutput::NeverRun;

const QString NotWritten = "The status of the backup could not be written to";

// The program with a scheduled configuration "First" that falls due as it starts, whose
// run can be held while it reads its first source file.
struct FirstRun
{
    FirstRun()
    {
        RunFiles::write(source + "/a-first.txt", "first");
        // Enough to compress that a cancel while the first file is held comes long before
        // the engine's end.
        RunFiles::write(source + "/m-middle.bin", RunFiles::noise(8 << 20));
        child.handOver(source);
        child.writeScheduled("First", {source}, child.folder("dest"), "First.zip", 1, 0,
                             "[ZipOptions]\nCompLevel=1\n");
        lastSuccessful = child.stored("First", "When", "LastSuccessful");
    }

    QString unusable() const
    {
        for (const QString &why : {child.unusable(), hand.unusable()}) {
            if (!why.isEmpty())
                return why;
        }
        return {};
    }

    // Waits until the main window has come up as the active one.
    void waitForActiveMain()
    {
        const bool active = ChildProgram::waitFor(
            [&] {
                for (const QJsonValue &window : hand.windows()) {
                    if (window["name"].toString() == "frmMain" && window["active"].toBool())
                        return true;
                }
                return false;
            },
            ChildProgram::GuardMilliseconds);
        ASSERT_TRUE(active) << "the main window did not become the active one";
    }

    // A second start without arguments: it hands over to the running program and ends;
    // the window comes up and is the active one.
    void openTheWindow()
    {
        QProcess second;
        ASSERT_TRUE(child.startAnother(second, {}));
        ASSERT_TRUE(second.waitForFinished(ChildProgram::GuardMilliseconds)) << "the second start did not end";
        waitForActiveMain();
    }

    // Backup > Stop (Alt+B, S) on the run's window, then Yes to the question.
    void cancel()
    {
        ASSERT_TRUE(hand.press("Alt+B"));
        ASSERT_TRUE(hand.press("S"));
        ASSERT_TRUE(hand.waitForWindow(CancelTitle, CancelQuestion)) << "Backup > Stop did not raise the question";
        ASSERT_TRUE(hand.press("Alt+Y"));
        ASSERT_TRUE(hand.waitForNoWindow(CancelTitle, CancelQuestion)) << "Alt+Y did not answer the question";
    }

    // The cells of the configuration's row in the program's list; empty when none shows it.
    QStringList row(const QString &name)
    {
        for (const QStringList &cells : hand.rows("lvConfig")) {
            if (cells.value(0) == name)
                return cells;
        }
        return {};
    }

    ChildProgram child;
    ChildHand hand{child};
    const QString source = child.folder("source");
    const QString firstSource = source + "/a-first.txt";
    QString lastSuccessful;
};

// Whether the configuration's run has ended: its file no longer says it never ran.
bool ran(const ChildProgram &child, const QString &name)
{
    return !child.stored(name, "Backup", "Status").startsWith(NeverRun);
}

void expectRecorded(const ChildProgram &child, bool succeeded, const QString &lastSuccessfulBefore)
{
    EXPECT_EQ(child.stored("First", "Backup", "Status"), succeeded ? "OK" : "Error");
    if (succeeded)
        EXPECT_NE(child.stored("First", "When", "LastSuccessful"), lastSuccessfulBefore);
    else
        EXPECT_EQ(child.stored("First", "When", "LastSuccessful"), lastSuccessfulBefore);
    const QStringList log = child.applicationLog();
    EXPECT_FALSE(logHas(log, NotWritten)) << log.join('\n').toStdString();
    // A result not recorded would have the configuration run again.
    EXPECT_EQ(linesWith(log, "/First.ZVB on "), 1) << log.join('\n').toStdString();
}

// `Pendrel /autostart` runs the due configuration with its window hidden; the user opens
// Pendrel again meanwhile (a second start), which shows the window and activates it for the
// first time. The run's result still goes into the configuration's file.
class ChildWindowDuringRunTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (const QString why = first.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    FirstRun first;
};

TEST_P(ChildWindowDuringRunTest, TheRunRecordsItsResultInItsOwnFile)
{
    const bool cancelled = GetParam();
    OpenGate gate(first.firstSource);
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(first.child.start());
    ASSERT_TRUE(first.hand.reached()) << "the program did not load the test hand";
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        first.openTheWindow();
        if (cancelled)
            first.cancel();
    });
    ASSERT_TRUE(held) << "the program never read the first file";
    ASSERT_TRUE(first.child.runToEnd("First"));
    expectRecorded(first.child, !cancelled, first.lastSuccessful);
}

INSTANTIATE_TEST_SUITE_P(Outcome, ChildWindowDuringRunTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Cancelled" : "Succeeded";
                         });

// `Pendrel /autostart` runs "First" as it starts; "Second", a daily schedule that is not
// required, falls due while it runs and is queued. Once "First" has ended, succeeded or
// cancelled (from the window a second start opened), "Second" runs, although its time of
// day has gone by when the list is read again at the end of "First".
class ChildTwoDueTest : public ::testing::TestWithParam<bool>
{
protected:
    // One start of the program in a world of its own, with "Second" due `seconds` from now.
    struct Attempt : FirstRun
    {
        explicit Attempt(int seconds)
        {
            const QString secondSource = child.folder("second");
            RunFiles::write(secondSource + "/b.txt", "second");
            child.handOver(secondSource);
            child.writeScheduled("Second", {secondSource}, child.folder("dest2"), "Second.zip", 1, 0);
            const QDateTime due = QDateTime::currentDateTime().addSecs(seconds);
            dueText = QLocale::c().toString(due, "d-MMM-yyyy HH:mm:ss");
            const QString configuration = child.configuration("Second");
            Profile::writeString(configuration, "When", "Required", "0");
            Profile::writeString(configuration, "When", "AlwaysAt", due.toString("HH:mm:ss"));
            child.handOver(configuration);
        }
        QString dueText;
    };
};

TEST_P(ChildTwoDueTest, TheSecondRunsAfterTheFirstWhateverItsOutcome)
{
    const bool cancelled = GetParam();
    // "Second" must be listed before its time comes: a program slower to start than that is
    // started again, with more time before it.
    std::unique_ptr<Attempt> attempt;
    for (int seconds = 2; seconds <= 32 && !attempt; seconds *= 2) {
        attempt = std::make_unique<Attempt>(seconds);
        if (const QString why = attempt->unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        OpenGate gate(attempt->firstSource);
        if (!gate.unusable().isEmpty())
            GTEST_SKIP() << gate.unusable().toStdString();
        ASSERT_TRUE(attempt->child.start());
        ASSERT_TRUE(attempt->hand.reached()) << "the program did not load the test hand";
        bool listedInTime = false;
        const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
            listedInTime = attempt->row("Second").value(3) == attempt->dueText;
            if (!listedInTime)
                return;
            // Due while "First" runs: queued.
            ASSERT_TRUE(ChildProgram::waitFor([&] { return attempt->row("Second").value(1) == "Queued"; }, ChildProgram::GuardMilliseconds))
                << "Second was not queued: " << attempt->row("Second").join(" | ").toStdString();
            if (cancelled) {
                attempt->openTheWindow();
                attempt->cancel();
            }
        });
        ASSERT_TRUE(held) << "the program never read the first file";
        if (!listedInTime)
            attempt.reset();
    }
    ASSERT_TRUE(attempt) << "the program never listed Second before its time";
    ChildProgram &child = attempt->child;
    const bool secondRan = ChildProgram::waitFor([&] { return ran(child, "Second"); }, ChildProgram::GuardMilliseconds);
    const QStringList row = attempt->row("Second");
    child.runToEnd("First", ChildProgram::GuardMilliseconds);
    expectRecorded(child, !cancelled, attempt->lastSuccessful);
    ASSERT_TRUE(secondRan) << "Second did not run; its row: " << row.join(" | ").toStdString() << "\n"
                           << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(child.stored("Second", "Backup", "Status"), "OK");
    EXPECT_TRUE(QFileInfo::exists(child.folder("dest2") + "/Second.zip"));
}

INSTANTIATE_TEST_SUITE_P(FirstOutcome, ChildTwoDueTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Cancelled" : "Succeeded";
                         });

} // namespace
