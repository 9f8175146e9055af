/*
 * Drives modMainDisplayFunctions::SetInBackup and ClearProgress on a real frmMain and checks the
 * window, the configuration list, the RunState values and the log files they leave behind. Each
 * test gets a new window over two configuration files written to disk, with Office selected, so
 * SetInBackup marks that row. What a test wants to vary, such as a preview flag or the log
 * options, has to be set before SetInBackup is called. RunState, RunLog, the clock and the dialog
 * handler are shared by the whole process, so they are put back after each test.
 */
#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/dialogrunner.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/schedule/configurationlist.h"
#include "program/settings/generaloptions.h"
#include "program/store/modprofile.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/pb.h"
#include "tests/program/mainwindow/absentpages.h"
#include "tests/testmain/filebytes.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A log line is its text, a bar, a flag and CR LF. The flag is False here and True on the error
// lines expected further down; the trace list in the window shows the text without it.
const QByteArray SeparatorLine = QByteArray(52, '_') + "|False\r\n";

class RunningStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        // This deletes the folder itself along with its files, so it has to be made again before
        // the configurations can be written.
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        // Each QFile closes at the end of its pass, so both configurations are complete on disk
        // before the list is filled from them.
        for (const char *name : {"Home", "Office"}) {
            QFile file(ConfigurationList::folder() + '/' + name + ".ZVB");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Backup]\r\nStatus=OK\r\n[When]\r\nLastSuccessful=2026-03-01 10:00\r\n");
        }
        TestDialogRunner::setHandler([](QDialog &) { return 1; });
        // The clock stands still from before the window is built, which lets a test compare the
        // start time of a run exactly.
        TestClock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        window = new frmMain;
        // Stopped so that no timer tick can start scheduled work in the middle of a check.
        window->tmrSchedule->stop();
        addAbsentPages(window->TabPage(frmMain::TabOptions));
        window->ZVBFileList(false);
        // The row exists once the list has been filled. With no match value(0) gives a null
        // pointer, which the assertion catches before the row is used.
        office = window->lvConfig->findItems("Office", Qt::MatchExactly).value(0);
        ASSERT_NE(office, nullptr);
        window->lvConfig->setCurrentItem(office);
        office->setSelected(true);
        general = window->findChild<GeneralOptions *>("GeneralOptions");
        ASSERT_NE(general, nullptr);
        general->setLogLevel(RunLog::Full);
        QDir().mkpath(TestEnvironment::programFolder() + "/logs");
    }

    // Also called by hand in the middle of a test, so it must leave everything ready for another
    // SetUp.
    void TearDown() override
    {
        RunLog::close();
        // These flags are static and outlive the window; one left true would make the next test
        // start as if a run, preview or quick backup were under way.
        for (bool *flag : {&RunState::bBakNow, &RunState::InPreview, &RunState::InQuickBackup})
            *flag = false;
        delete window;
        TestClock::setSource({});
        TestDialogRunner::setHandler({});
        QFile::remove(RunLog::applicationLogPath());
        QSettings("Pendrel", "Pendrel").clear();
    }

    // Owned by the fixture. The two pointers below lead into this window, so they dangle once it
    // is deleted and are fetched anew by SetUp.
    frmMain *window = nullptr;
    QTreeWidgetItem *office = nullptr;
    GeneralOptions *general = nullptr;
};

TEST_F(RunningStateTest, TheWindowTakesTheRunningStateOfTheStateTable)
{
    // The configuration's stored choice, as loading it sets it.
    general->setPostRun("Force Shutdown");
    // The button and both drop targets are first put in the opposite state, so the checks below
    // prove that SetInBackup changed them.
    window->cmdDiscard->show();
    window->setAcceptDrops(true);
    window->SSTab1->setAcceptDrops(true);
    modMainDisplayFunctions::SetInBackup();

    // Comparing the enabled state with the name test checks both directions at once: mnuBackup
    // must be enabled and every other tool of the band disabled.
    for (QAction *tool : window->DSXP->Tools("bandMenu1"))
        EXPECT_EQ(tool->isEnabled(), tool->objectName() == "mnuBackup") << tool->objectName().toStdString();
    for (QAction *tool : window->DSXP->Tools("bandMainTB"))
        EXPECT_EQ(tool->isEnabled(), tool->objectName() == "miBStop") << tool->objectName().toStdString();
    EXPECT_TRUE(window->DSXP->Commands("miBStop")->isEnabled());
    for (const char *key : {"miBRun", "miBPreview", "miBResetStatus", "miBDefer", "miFNew", "miLBackup", "miRShowFiles"})
        EXPECT_FALSE(window->DSXP->Commands(key)->isEnabled()) << key;

    QTabWidget *tabs = window->SSTab1;
    for (int tab = 0; tab < 6; ++tab)
        EXPECT_FALSE(tabs->isTabEnabled(tab)) << tab;
    EXPECT_TRUE(tabs->isTabEnabled(frmMain::TabProgress));
    EXPECT_TRUE(tabs->isTabVisible(frmMain::TabProgress));
    EXPECT_EQ(tabs->currentIndex(), int(frmMain::TabProgress));

    // isVisibleTo asks whether the control would show along with the window, so the answer does
    // not depend on the window itself being on screen.
    EXPECT_TRUE(window->picStatus->isVisibleTo(window));
    EXPECT_TRUE(window->cmdCancel->isEnabled());
    EXPECT_FALSE(window->cmdDiscard->isVisibleTo(window));
    QStringList postRun;
    for (int item = 0; item < window->cmbPostRun->count(); ++item)
        postRun << window->cmbPostRun->itemText(item);
    EXPECT_EQ(postRun, QStringList({"No Action", "Shutdown", "Force Shutdown"}));
    // Index 2 is Force Shutdown, the choice set before the run: filling the box must not fall back
    // to No Action.
    EXPECT_EQ(window->cmbPostRun->currentIndex(), 2);

    // The running mark takes the place of the date in this column, and the OK read from the file
    // is blanked.
    EXPECT_EQ(office->text(ConfigurationList::LastSuccessful), "Running");
    EXPECT_EQ(office->text(ConfigurationList::Status), "");
    EXPECT_TRUE(office->font(ConfigurationList::LastSuccessful).bold());
    EXPECT_EQ(office->foreground(ConfigurationList::LastSuccessful).color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(ListView::itemIcon(office), 2);
    EXPECT_EQ(ListView::itemSmallIcon(office), 11);

    EXPECT_EQ(window->Tray1->IconFrame(), 1);
    EXPECT_FALSE(window->acceptDrops());
    EXPECT_FALSE(window->SSTab1->acceptDrops());
    EXPECT_TRUE(RunState::bBakNow);
    EXPECT_FALSE(RunState::FirstStatus);
    EXPECT_TRUE(RunLog::LogFilesOpen());
    EXPECT_EQ(RunState::CurDisk, 0);
    EXPECT_EQ(RunState::TimeBak, QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    EXPECT_EQ(RunState::DateBak, QDate(2026, 3, 10));

    // The row read again from its file loses the running mark.
    window->ZVBFileList(true);
    EXPECT_FALSE(office->font(ConfigurationList::LastSuccessful).bold());
    // No stored colour at all, rather than black, so the row follows the palette again.
    EXPECT_FALSE(office->data(ConfigurationList::LastSuccessful, Qt::ForegroundRole).isValid());
}

TEST_F(RunningStateTest, APreviewAndAQuickBackupMarkTheListTheirWay)
{
    RunState::InPreview = true;
    modMainDisplayFunctions::SetInBackup();
    EXPECT_EQ(office->text(ConfigurationList::LastSuccessful), "Previewing");
    EXPECT_EQ(office->text(ConfigurationList::Status), "");
    // Runs the fixture by hand to get a new window and cleared flags for the second case. SetUp
    // also replaces office, which pointed into the deleted window.
    TearDown();
    SetUp();

    RunState::InQuickBackup = true;
    // Takes the text of every cell, row by row, since a quick backup belongs to no listed
    // configuration: no text may change, while the selection is dropped.
    QStringList before;
    for (int row = 0; row < window->lvConfig->topLevelItemCount(); ++row)
        for (int column = 0; column < window->lvConfig->columnCount(); ++column)
            before << window->lvConfig->topLevelItem(row)->text(column);
    modMainDisplayFunctions::SetInBackup();
    QStringList after;
    for (int row = 0; row < window->lvConfig->topLevelItemCount(); ++row)
        for (int column = 0; column < window->lvConfig->columnCount(); ++column)
            after << window->lvConfig->topLevelItem(row)->text(column);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(window->lvConfig->selectedItems().isEmpty());
}

TEST_F(RunningStateTest, TheRunLogIsEmptiedOrAppendedAndBothLogsBeginWithTheSeparator)
{
    const QString runLog = TestEnvironment::programFolder() + "/logs/office.log";
    const QByteArray old = "an earlier run|False\r\n";
    // Without appending, the old line is lost and the separator stands alone; with appending, the
    // old line stays and the separator follows it.
    for (const bool append : {false, true}) {
        QFile file(runLog);
        // Written afresh in each pass, so the second starts from the old line and not from what
        // the first pass logged.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
        file.close();
        QFile::remove(RunLog::applicationLogPath());
        general->setUseLog(1);
        general->setLogFileName(runLog);
        general->setAppendLog(append);

        modMainDisplayFunctions::SetInBackup();
        // Lets go of both files before they are read and before the next pass rewrites one and
        // removes the other.
        RunLog::close();
        EXPECT_EQ(fileBytes(runLog), append ? old + SeparatorLine : SeparatorLine) << append;
        EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), SeparatorLine);
        // One line in the second pass too, so each start empties the trace of the run before.
        ASSERT_EQ(window->txTrace->topLevelItemCount(), 1);
        EXPECT_EQ(window->txTrace->topLevelItem(0)->text(0), QString(52, '_'));
        // SetInBackup left this true; the next pass has to start from an idle program.
        RunState::bBakNow = false;
    }
}

TEST_F(RunningStateTest, ARunLogThatCannotOpenGivesARedLineAndTheRunGoesOn)
{
    // Two folders are missing on purpose. Logging makes just the last folder of a path, so with
    // one missing the log would open and the test would prove nothing.
    const QString runLog = TestEnvironment::programFolder() + "/missing/folder/office.log";
    general->setUseLog(1);
    general->setLogFileName(runLog);
    modMainDisplayFunctions::SetInBackup();

    // The failure, and why: the folder of the log that is missing, with what to do.
    const QString why = "The log file " + runLog + " cannot be written: " + TestEnvironment::programFolder() +
                        "/missing does not exist (only the last folder of the path is made): create it, or check that "
                        "its disk is mounted.";
    ASSERT_EQ(window->txTrace->topLevelItemCount(), 3);
    EXPECT_EQ(window->txTrace->topLevelItem(0)->text(0), QString(52, '_'));
    QTreeWidgetItem *error = window->txTrace->topLevelItem(1);
    EXPECT_EQ(error->text(0), "Failed to open LogFile (" + runLog + ")!");
    EXPECT_EQ(error->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(window->txTrace->topLevelItem(2)->text(0), why);
    // The file holds the same three lines as the trace, with True marking the two that report the
    // failure.
    EXPECT_EQ(fileBytes(RunLog::applicationLogPath()),
              SeparatorLine + "Failed to open LogFile (" + runLog.toUtf8() + ")!|True\r\n" + why.toUtf8() + "|True\r\n");
    EXPECT_EQ(RunLog::unopenedLogs(), QStringList({"Failed to open LogFile (" + runLog + ")!", why}));
    // The run goes on in its running state.
    EXPECT_TRUE(RunState::bBakNow);
    // True even though the run's own log failed, so this value does not tell whether that log
    // could be opened.
    EXPECT_TRUE(RunLog::LogFilesOpen());
    EXPECT_EQ(window->SSTab1->currentIndex(), int(frmMain::TabProgress));
    EXPECT_FALSE(QDir(TestEnvironment::programFolder() + "/missing").exists());
}

TEST_F(RunningStateTest, ClearProgressResetsTheBarsAndKeepsTheMinorCaption)
{
    modMainDisplayFunctions::SetInBackup();
    // The list type is spelled out so that the four members convert to plain QProgressBar
    // pointers. The value must differ from 0 and lie within the bar's range, because Qt ignores a
    // value outside it.
    for (QProgressBar *bar : std::initializer_list<QProgressBar *>{window->MajorStatus, window->MinorStatus,
                                                                   window->AltMajorStatus, window->AltMinorStatus})
        bar->setValue(40);
    window->MajorStatus->setCaption("2 of 5 files");
    window->MinorStatus->setCaption("Zipping report.txt");

    modMainDisplayFunctions::ClearProgress();
    for (QProgressBar *bar : std::initializer_list<QProgressBar *>{window->MajorStatus, window->MinorStatus,
                                                                   window->AltMajorStatus, window->AltMinorStatus})
        EXPECT_EQ(bar->value(), 0) << bar->objectName().toStdString();
    EXPECT_EQ(window->MajorStatus->Caption(), "");
    EXPECT_EQ(window->MinorStatus->Caption(), "Zipping report.txt");
    // The status area goes but the Progress tab stays, so the trace of the ended run can still be
    // read.
    EXPECT_FALSE(window->picStatus->isVisibleTo(window));
    EXPECT_TRUE(window->SSTab1->isTabVisible(frmMain::TabProgress));
}

} // namespace
