#include "program/schedule/schedulertick.h"
#include "program/settings/schedulepanel.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/ui/mlistview.h"
#include "program/ui/windowhelpers.h"
#include "tests/program/mainwindow/schedulehost.h"
#include "tests/program/settings/pagehost.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testfilewriter.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace {

using namespace ConfigurationList;

const QString Announcement = "Preparing to backup using configuration ";

class ScheduledRunTest : public ScheduleHostTest
{
protected:
    // Alpha falls due at 10:00, Beta is manual; the list is filled at 09:00 and the tick
    // at 10:00 announces Alpha.
    void announceAlpha()
    {
        write("Alpha", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
        write("Beta", "[Backup]\nStatus=OK\n[Destination]\nBaseDir=/backup\nFileName=b.zip\n");
        window->ZVBFileList(false);
        announceAt("2026-03-10 10:00:00");
    }
    void announceAt(const char *now)
    {
        setNow(now);
        modSchedule::CheckTime();
        ASSERT_TRUE(notice);
        ASSERT_TRUE(RunState::InScheduled);
    }
    QString status(const QString &name) const
    {
        const QStringList backup = readByConfigParser(pathOf(name), "Backup");
        return backup.filter(QRegularExpression("^Status=")).value(0);
    }
};

TEST_F(ScheduledRunTest, TheNoticeAnnouncesAndItsEndRunsTheConfiguration)
{
    announceAlpha();
    EXPECT_EQ(notice->TipText->text(), Announcement + "Alpha");
    EXPECT_EQ(notice->TipDelay, 10000);
    EXPECT_TRUE(notice->TipCountDown);
    EXPECT_TRUE(notice->TipButton);
    EXPECT_EQ(notice->TipButtonCaption, "&Defer");
    EXPECT_FALSE(notice->TipButtonPicture.isNull());
    EXPECT_EQ(notice->shown, 1);
    EXPECT_EQ(window->lvConfig->selectedItems(), QList<QTreeWidgetItem *>{row("Alpha")});
    EXPECT_TRUE(window->runs.isEmpty());

    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs, QStringList{pathOf("Alpha")});
    // Unattended until the run's end.
    EXPECT_TRUE(RunState::InScheduled);
    EXPECT_FALSE(RunState::EditingBackup);
}

TEST_F(ScheduledRunTest, DeferWritesDeferredStartsNothingAndResetMakesItOK)
{
    announceAlpha();
    // Another caption defers nothing.
    emit notice->ButtonClicked("OK");
    EXPECT_TRUE(RunState::InScheduled);

    emit notice->ButtonClicked("&Defer");
    EXPECT_EQ(status("Alpha"), "Status=Deferred");
    EXPECT_FALSE(RunState::InScheduled);
    EXPECT_TRUE(window->runs.isEmpty());
    EXPECT_EQ(row("Alpha")->text(Status), Deferred);
    EXPECT_EQ(row("Alpha")->text(NextRun), "");
    EXPECT_EQ(ListView::itemIcon(row("Alpha")), 3);
    EXPECT_EQ(ListView::itemSmallIcon(row("Alpha")), 12);
    // The scheduler leaves it alone.
    setNow("2026-03-10 10:00:30");
    modSchedule::CheckTime();
    EXPECT_FALSE(RunState::InScheduled);

    // Reset Status from the menu while nothing is edited.
    window->findChild<QAction *>("miBResetStatus")->trigger();
    EXPECT_EQ(status("Alpha"), "Status=OK");
    EXPECT_EQ(row("Alpha")->text(Status), OK);
    EXPECT_EQ(ListView::itemIcon(row("Alpha")), 4);
    EXPECT_EQ(row("Alpha")->text(NextRun), "11-Mar-2026 10:00:00");
    EXPECT_EQ(status("Beta"), "Status=OK");
}

TEST_F(ScheduledRunTest, TheAnnouncedConfigurationRunsWhateverTheListDidMeanwhile)
{
    announceAlpha();
    // Re-sorted during the countdown: Alpha moves from the first row to the second.
    MListView::SortColumn(*window->lvConfig, 1, MListView::SortText, 1);
    ASSERT_EQ(position("Alpha"), 2);
    window->lvConfig->clearSelection();
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs, QStringList{pathOf("Alpha")});
    EXPECT_EQ(window->lvConfig->selectedItems(), QList<QTreeWidgetItem *>{row("Alpha")});
    window->endRun();

    // Refilled with a configuration sorting in above it: still Alpha.
    MListView::SortColumn(*window->lvConfig, 1, MListView::SortText, 0);
    announceAt("2026-03-10 10:00:40");
    write("Aardvark", "[Backup]\nStatus=OK\n");
    window->ZVBFileList(false);
    ASSERT_EQ(position("Alpha"), 2);
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs, QStringList({pathOf("Alpha"), pathOf("Alpha")}));
    window->endRun();

    // Deleted during the countdown: nothing runs, and later runs are not held up.
    row("Alpha")->setText(NextRun, "10-Mar-2026 10:00:00");
    announceAt("2026-03-10 10:00:50");
    QFile::remove(pathOf("Alpha"));
    window->ZVBFileList(false);
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs.size(), 2);
    EXPECT_FALSE(RunState::InScheduled);
}

TEST_F(ScheduledRunTest, TheNoticeEndingOnABusyProgramQueuesAndRunsNeverNest)
{
    announceAlpha();
    // The user starts a run by hand during the countdown.
    window->DoBackup();
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs.size(), 1);
    EXPECT_EQ(row("Alpha")->text(Status), Queued);
    EXPECT_FALSE(RunState::InScheduled);
    EXPECT_EQ(boxes, 0);

    // Queued while the manual run goes on; announced and run once it has ended.
    setNow("2026-03-10 10:05:00");
    modSchedule::CheckTime();
    EXPECT_FALSE(RunState::InScheduled);
    window->endRun();
    modSchedule::CheckTime();
    ASSERT_TRUE(RunState::InScheduled);
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs.size(), 2);
    EXPECT_FALSE(window->overlapped);
    window->endRun();

    // A configuration opened for editing during the countdown queues it too.
    row("Alpha")->setText(Status, OK);
    row("Alpha")->setText(NextRun, "10-Mar-2026 10:06:00");
    announceAt("2026-03-10 10:06:00");
    RunState::EditingBackup = true;
    emit notice->TipClosing("&Defer");
    EXPECT_EQ(window->runs.size(), 2);
    EXPECT_EQ(row("Alpha")->text(Status), Queued);
    EXPECT_FALSE(RunState::InScheduled);
}

// Beta falls due at 10:00 while a run by hand goes on and is queued. The run ends at
// 10:00:30, when Beta's time of day has gone by, and the list is read again from the files
// (the end of a run refills it; saving the selected configuration reads its row again):
// Beta stays queued and is announced by the next tick. Only a deferral or a reset of its
// status takes it out of the queue.
TEST_F(ScheduledRunTest, AQueuedConfigurationOutlastsTheListBeingReadAgain)
{
    write("Alpha", "[Backup]\nStatus=OK\n[Destination]\nBaseDir=/backup\nFileName=a.zip\n");
    write("Beta", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    struct Case
    {
        const char *reading;
        std::function<void()> read;
        const char *command; // after the list is read again; nullptr: none
        QString status;      // then
        int announced;       // at the next tick
    };
    const std::vector<Case> cases = {
        {"refilled", [this] { window->ZVBFileList(false); }, nullptr, Queued, 1},
        {"its row refreshed",
         [this] {
             window->lvConfig->setCurrentItem(row("Beta"));
             window->ZVBFileList(true);
         },
         nullptr, Queued, 1},
        {"refilled, then deferred", [this] { window->ZVBFileList(false); }, "miBDefer", Deferred, 0},
        {"refilled, then its status reset", [this] { window->ZVBFileList(false); }, "miBResetStatus", OK, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.reading);
        write("Beta", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
        setNow("2026-03-10 09:00:00");
        window->lvConfig->clear();
        window->ZVBFileList(false);
        window->announced.clear();
        RunState::bBakNow = true;
        setNow("2026-03-10 10:00:00");
        modSchedule::CheckTime();
        ASSERT_EQ(row("Beta")->text(Status), Queued);

        setNow("2026-03-10 10:00:30");
        RunState::bBakNow = false;
        test.read();
        if (test.command) {
            window->lvConfig->setCurrentItem(row("Beta"));
            row("Beta")->setSelected(true);
            window->findChild<QAction *>(test.command)->trigger();
        }
        EXPECT_EQ(row("Beta")->text(Status), test.status);
        setNow("2026-03-10 10:00:31");
        modSchedule::CheckTime();
        EXPECT_EQ(window->announced.size(), test.announced);
        if (test.announced) {
            EXPECT_EQ(window->announced.first(), position("Beta"));
        }
        RunState::InScheduled = false;
    }
}

// Run or Preview for another configuration while one is announced or runs: nothing starts,
// and a box says which backup goes on.
TEST_F(ScheduledRunTest, RunPressedWhileABackupIsUnderWaySaysSoAndStartsNothing)
{
    QStringList texts;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            texts << box->text();
        return 1;
    });
    announceAlpha();
    const QString told = "The backup Alpha is running: another backup can be started once it has ended.";
    for (const char *command : {"miBRun", "miBPreview"}) {
        SCOPED_TRACE(command);
        texts.clear();
        window->lvConfig->setCurrentItem(row("Beta"));
        row("Beta")->setSelected(true);
        QAction *action = window->findChild<QAction *>(command);
        action->setEnabled(true);
        action->trigger();
        EXPECT_EQ(texts, QStringList{told});
        EXPECT_TRUE(window->runs.isEmpty());
    }
}

TEST_F(ScheduledRunTest, WarningPeriodsGiveWholeSecondsOfAtLeastOne)
{
    write("Alpha", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    window->ZVBFileList(false);
    const std::vector<std::pair<QString, qint32>> cases = {
        {"0", 1000}, {"0.4", 1000}, {"-3", 1000}, {"abc", 10000}, {"", 10000}, {"2.6", 3000}, {"99999", 32000000}};
    for (const auto &[period, delay] : cases) {
        SCOPED_TRACE(period.toStdString());
        setOption("WarningPeriod", period);
        window->DoScheduled(1);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->TipDelay, delay);
        const qsizetype before = window->runs.size();
        emit notice->TipClosing("&Defer");
        EXPECT_EQ(window->runs.size(), before + 1);
        window->endRun();
    }
}

TEST_F(ScheduledRunTest, ANoticeEndingOnADeferredRowStartsNothingAndHoldsNothingUp)
{
    announceAlpha();
    row("Alpha")->setText(Status, Deferred);
    emit notice->TipClosing("&Defer");
    EXPECT_TRUE(window->runs.isEmpty());
    EXPECT_FALSE(RunState::InScheduled);
}

TEST_F(ScheduledRunTest, AnotherNoticeEndingStartsNothing)
{
    write("Alpha", daily("10:00:00", false));
    window->ZVBFileList(false);
    window->ShowAppTip("Backup completed successfully", 5000, false, true, "OK", {});
    ASSERT_TRUE(notice);
    notice->setProperty("Tag", "Alpha.");
    emit notice->TipClosing("OK");
    EXPECT_TRUE(window->runs.isEmpty());
}

TEST_F(ScheduledRunTest, DeferringAnEditedConfigurationFollowsItsDeferredBox)
{
    write("Alpha", daily("10:00:00", false));
    window->ZVBFileList(false);
    // Open for editing, as far as deferring sees it.
    window->lvConfig->setCurrentItem(row("Alpha"));
    modProfile::ZVBFile = pathOf("Alpha");
    RunState::EditingBackup = true;
    auto *panel = window->findChild<SchedulePanel *>();
    const auto scheduleEnabled = [panel] {
        QStringList states;
        for (QWidget *control : panel->frSchedule->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            states << QString::number(control->isEnabled());
        return QStringList{QString::number(panel->frSchedule->isEnabled()),
                           QString::number(panel->OptManual[0]->isEnabled()),
                           QString::number(panel->OptManual[1]->isEnabled()), states.join("")};
    };

    // The Defer command ticks the box, which defers.
    RunState::InScheduled = true;
    window->findChild<QAction *>("miBDefer")->trigger();
    EXPECT_TRUE(panel->chkDeferred->isChecked());
    EXPECT_EQ(status("Alpha"), "Status=Deferred");
    EXPECT_EQ(scheduleEnabled(), QStringList({"0", "0", "0", QString(panel->frSchedule->findChildren<QWidget *>(
                                                                         Qt::FindDirectChildrenOnly)
                                                                         .size(),
                                                                     u'0')}));
    EXPECT_EQ(row("Alpha")->text(Status), Deferred);
    EXPECT_FALSE(RunState::InScheduled);

    // Reset Status clears it.
    window->findChild<QAction *>("miBResetStatus")->trigger();
    EXPECT_FALSE(panel->chkDeferred->isChecked());
    EXPECT_EQ(status("Alpha"), "Status=OK");
    EXPECT_EQ(scheduleEnabled()[0], "1");
    EXPECT_EQ(scheduleEnabled()[1], "1");
    EXPECT_FALSE(scheduleEnabled()[3].contains('0'));
    EXPECT_EQ(row("Alpha")->text(Status), OK);
}

// A configuration listed as "Damaged" is never written: Defer and Reset Status leave its
// bytes as they were and its row damaged.
TEST_F(ScheduledRunTest, DeferAndResetLeaveADamagedConfigurationAsItIs)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"without a section", QByteArray("Status=OK\n")},
        {"not text", QByteArray("[Backup]\nStatus=OK\n") + QByteArray(1, '\0')},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        {
            QFile file(pathOf("Broken"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        window->ZVBFileList(false);
        ASSERT_EQ(row("Broken")->text(Status), Damaged);
        for (const char *command : {"miBDefer", "miBResetStatus"}) {
            window->lvConfig->setCurrentItem(row("Broken"));
            row("Broken")->setSelected(true);
            window->findChild<QAction *>(command)->trigger();
            QFile file(pathOf("Broken"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes) << command;
            EXPECT_EQ(row("Broken")->text(Status), Damaged) << command;
        }
    }
}

// A configuration that falls due while another window of the program shows (a viewer, the
// tip of the day) is queued without a box: nothing is being edited, and the list says
// "Queued". While a configuration is open for editing, a box says why it waits.
TEST_F(ScheduledRunTest, OnlyAnEditingSessionIsNamedAsWhatTheQueuedRunWaitsFor)
{
    write("Alpha", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05"));
    window->ZVBFileList(false);
    QStringList texts;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            texts << box->text();
        return 1;
    });
    QWidget viewer;
    viewer.setObjectName("frmLogViewer");
    viewer.show();
    ASSERT_TRUE(modFunctions::InModalForm());

    setNow("2026-03-10 10:00:00");
    modSchedule::CheckTime();
    EXPECT_EQ(row("Alpha")->text(Status), Queued);
    EXPECT_EQ(texts, QStringList());

    viewer.hide();
    row("Alpha")->setText(Status, OK);
    RunState::EditingBackup = true;
    modSchedule::CheckTime();
    EXPECT_EQ(row("Alpha")->text(Status), Queued);
    EXPECT_EQ(texts, QStringList{"The backup Alpha has been queued pending the end of the current editing session"});
}


// A configuration queued behind its own editing session and saved with its schedule as it
// was stays queued, and runs at the next tick once the session ends: also when the clock
// passes into the next second while the file is written, which moves a run due this very
// second to tomorrow, and a required run's catch-up one second on.
TEST_F(ScheduledRunTest, ASaveThatKeepsTheScheduleKeepsTheQueuedRunWhileTheClockMovesOn)
{
    struct Case
    {
        const char *name;
        QString configuration;
    };
    setOption("RequiredDelay", "0");
    const Case cases[] = {
        {"due this second", daily("10:00:00", false, "OK", "9-Mar-2026 10:00:05")},
        {"a required run caught up", daily("10:00:00", true, "OK", "8-Mar-2026 10:00:05")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        write("Alpha", test.configuration);
        setNow("2026-03-10 09:00:00");
        window->lvConfig->clear();
        window->ZVBFileList(false);
        window->lvConfig->setCurrentItem(row("Alpha"));
        modProfile::ZVBFile = pathOf("Alpha");
        modProfile::Initialize(window, pathOf("Alpha"), false, false);
        RunState::EditingBackup = true;
        window->announced.clear();
        setNow("2026-03-10 10:00:00");
        modSchedule::CheckTime();
        ASSERT_EQ(row("Alpha")->text(Status), Queued);

        TestFileWriter::set([this](const IniFile &document, const QString &path) {
            setNow("2026-03-10 10:00:01");
            return document.save(path);
        });
        const bool saved = modProfile::SaveChanges(window, pathOf("Alpha"), false);
        TestFileWriter::set({});
        ASSERT_TRUE(saved);
        EXPECT_EQ(row("Alpha")->text(Status), Queued);
        RunState::EditingBackup = false;
        modSchedule::CheckTime();
        EXPECT_EQ(window->announced, QList<qint16>{qint16(position("Alpha"))});
        RunState::InScheduled = false;
    }
}

} // namespace
