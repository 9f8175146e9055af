// Runs of several configurations in one program stand alone: a run that stops before it
// writes anything (an existing archive it may not replace without asking, a journal it
// cannot keep) leaves nothing to the run that follows: the next configuration's archive
// holds its own files only, and its log counts only them.
#include "program/run/runresults.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using ChildOutput::linesWith;

// "Prompt (manual only)" and "Overwrite Existing File" of the existing-file action.
constexpr int AskFirst = 4;
constexpr int Overwrite = 1;

class ChildAloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString first = child.folder("first");
        for (const char *name : {"a1.txt", "a2.txt", "a3.txt"})
            RunFiles::write(first + '/' + name, name);
        child.handOver(first);
        RunFiles::write(secondSource + "/b.txt", "the second's own file");
        child.handOver(secondSource);
    }

    // The configuration run first, over three files, whose run stops before it writes:
    // its archive is there already and it is to ask before replacing it.
    void writeFirst(const QString &name, int ifExist)
    {
        const QString dest = child.folder("firstdest");
        firstArchive = dest + "/First.zip";
        RunFiles::write(firstArchive, "the archive of the first's run before");
        child.handOver(firstArchive);
        child.writeScheduled(name, {child.folder("first")}, dest, "First.zip", ifExist, 0);
        child.handOver(child.configuration(name));
    }

    // The configuration run next, over one file of its own.
    void writeSecond()
    {
        child.writeScheduled("Second", {secondSource}, child.folder("seconddest"), "Second.zip", Overwrite, 0);
        child.handOver(child.configuration("Second"));
    }

    // The second's archive holds its own file, its log counts it alone, and the first's
    // archive is as it was.
    void expectTheSecondAlone(const QString &firstName)
    {
        const QStringList log = child.applicationLog();
        const QString shown = log.join('\n');
        ASSERT_EQ(child.stored("Second", "Backup", "Status"), "OK") << shown.toStdString();
        EXPECT_EQ(child.stored(firstName, "Backup", "Status"), "Error") << shown.toStdString();
        // The first ran (and stopped) before the second began.
        qsizetype firstFailed = -1;
        qsizetype secondStarted = -1;
        for (qsizetype line = 0; line < log.size(); ++line) {
            if (firstFailed < 0 && log[line].contains("Backup Process Failed!"))
                firstFailed = line;
            if (secondStarted < 0 && log[line].contains("Second.ZVB on "))
                secondStarted = line;
        }
        ASSERT_GE(firstFailed, 0) << shown.toStdString();
        ASSERT_GT(secondStarted, firstFailed) << shown.toStdString();

        const QString secondArchive = child.folder("seconddest") + "/Second.zip";
        EXPECT_EQ(ChildOutput::archiveFiles(secondArchive, secondSource), QStringList{"b.txt"});
        EXPECT_EQ(linesWith(log, RunResults::ProcessedLine(secondArchive, 1, 1, 0)), 1) << shown.toStdString();
        EXPECT_EQ(RunFiles::read(firstArchive), "the archive of the first's run before");
    }

    ChildProgram child;
    const QString secondSource = child.folder("second");
    QString firstArchive;
};

// Both due at one start: unattended, the first cannot ask whether to replace its archive
// and stops; the second runs after it.
TEST_F(ChildAloneTest, AScheduledRunThatCannotAskLeavesNothingToTheNext)
{
    writeFirst("First", AskFirst);
    writeSecond();

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Second"));
    EXPECT_EQ(linesWith(child.applicationLog(), "(Cannot prompt in scheduled backup)."), 1);
    expectTheSecondAlone("First");
}

// A run that cannot keep its journal does not start, and leaves nothing either: one whose
// journal lies where a file cannot be made (a folder has its name), and one whose
// journal's name the file system cannot hold (a configuration, not made through the
// program, whose name is near the limit).
struct RefusedJournal
{
    const char *what;
    QString name;
    bool folderAtJournal;
};

class ChildAloneJournalTest : public ChildAloneTest, public ::testing::WithParamInterface<RefusedJournal>
{
};

TEST_P(ChildAloneJournalTest, ARunRefusedForItsJournalLeavesNothingToTheNext)
{
    const RefusedJournal &c = GetParam();
    writeFirst(c.name, Overwrite);
    if (c.folderAtJournal) {
        ASSERT_TRUE(QDir().mkpath(child.configuration(c.name) + ".run"));
    }
    writeSecond();

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Second"));
    EXPECT_EQ(linesWith(child.applicationLog(), ".run cannot be written"), 1)
        << child.applicationLog().join('\n').toStdString();
    expectTheSecondAlone(c.name);
}

INSTANTIATE_TEST_SUITE_P(Journals, ChildAloneJournalTest,
                         ::testing::Values(RefusedJournal{"folder", "First", true},
                                           RefusedJournal{"longName", QString(242, u'F'), false}),
                         [](const ::testing::TestParamInfo<RefusedJournal> &info) { return info.param.what; });

// By hand, the user answers No to replacing the first's archive, then runs the second.
TEST_F(ChildAloneTest, ARunAnsweredNoLeavesNothingToTheNext)
{
    ChildHand hand{child};
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    writeFirst("First", AskFirst);
    writeSecond();
    child.byHandOnly("First");
    child.byHandOnly("Second");

    const auto runByHand = [&](const QString &name) {
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow(name); }, ChildProgram::GuardMilliseconds)) << "no row shows " << name.toStdString();
        ASSERT_TRUE(hand.press("Alt+B"));
        // Run and Reset Status share their letter: R picks Run, Return takes it.
        ASSERT_TRUE(hand.press("R"));
        ASSERT_TRUE(hand.press("Return"));
    };
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    runByHand("First");
    ASSERT_TRUE(hand.waitForText("Overwrite existing " + firstArchive + "?")) << "the run did not ask";
    ASSERT_TRUE(hand.clickButton("No"));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.stored("First", "Backup", "Status") == "Error"; }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    runByHand("Second");
    ASSERT_TRUE(child.runToEnd("Second"));
    expectTheSecondAlone("First");
}

} // namespace
