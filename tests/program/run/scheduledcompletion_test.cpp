// A scheduled run as it happens unattended: the scheduler's tick announces the
// configuration in the slide-in notice, the notice's end starts the run, and the run's
// completion notice then shows in that same notice window for its time.
#include "platform/clock/clock.h"
#include "platform/profile/inifile.h"
#include "program/mainwindow/frmmain.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/schedulertick.h"
#include "program/store/modprofile.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/wizard/frmtip.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/scopedtimezone.h"
#include "tests/testmain/testclock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Times of day on a fixed clock; dates are read in a pinned locale.
void setNow(const char *text)
{
    TestClock::setFixed(QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

class ScheduledCompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        frmTip::install();
        run = std::make_unique<RunWindow>();
        run->window->tmrSchedule->stop();
        dest = m_dir.filePath("dest");
        QDir().mkpath(dest);
    }
    void TearDown() override
    {
        if (run->window)
            delete run->window->AppTip.data();
        run.reset();
        NoticeWindow::setFactory({});
        RunState::EditingBackup = RunState::ConfigChanged = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QSettings("Pendrel", "Pendrel").clear();
        TestClock::setSource({});
        QLocale::setDefault(QLocale::system());
    }

    // A configuration saved from the window's pages, due daily at 10:00.
    QString configure(const QString &name, const QString &sourceSpec)
    {
        run->addSource(sourceSpec);
        run->setDestination(dest, name + ".zip");
        const QString path = ConfigurationList::folder() + '/' + name + ".ZVB";
        RunFiles::write(path, "[Backup]\r\nStatus=OK\r\n");
        EXPECT_TRUE(modProfile::SaveChanges(run->window, path, false));
        for (const auto &[key, value] : QList<std::pair<QString, QString>>{{"OptManual", "False"},
                                                                          {"OptAlways", "True"},
                                                                          {"AlwaysAt", "10:00:00"},
                                                                          {"Daily", "1"},
                                                                          {"Days", "0"},
                                                                          {"LastSuccessful", "9-Mar-2026 10:00:05"}})
            Profile::writeString(path, "When", key, value);
        RunState::EditingBackup = RunState::ConfigChanged = false;
        return path;
    }

    frmTip *notice() const { return qobject_cast<frmTip *>(run->window->AppTip.data()); }

    // Runs the notice's active timer once, as its time having come would.
    bool tick()
    {
        frmTip *tip = notice();
        if (!tip)
            return false;
        for (QTimer *timer : {tip->tmrTipDisplay, tip->tmrTipDelay})
            if (timer->isActive()) {
                QMetaObject::invokeMethod(timer, "timeout");
                return true;
            }
        return false;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<RunWindow> run;
    QString dest;
};

TEST_F(ScheduledCompletionTest, TheCompletionNoticeShowsForItsTimeAfterTheRun)
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod", "1");
    struct Case
    {
        const char *name;
        bool sourceExists;
        const char *noticeText;
        const char *status;
    };
    const Case cases[] = {
        {"Good", true, "Operation completed successfully.", "OK"},
        {"Empty", false, "No files were found to process.", "Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = m_dir.filePath(QString("source-") + c.name);
        if (c.sourceExists)
            RunFiles::write(source + "/a.txt", "alpha");
        NamedControls::clearItems(NamedControls::require(run->window, "lstSource"));
        const QString path = configure(c.name, source);
        // Only this configuration is listed, and it falls due at 10:00.
        for (const QString &other : QDir(ConfigurationList::folder()).entryList({"*.ZVB"}))
            if (other != QString(c.name) + ".ZVB")
                QFile::remove(ConfigurationList::folder() + '/' + other);
        setNow("2026-03-10 09:00:00");
        run->window->ZVBFileList(false);
        setNow("2026-03-10 10:00:00");
        modSchedule::CheckTime();
        ASSERT_TRUE(notice());
        EXPECT_EQ(notice()->TipText->text(), "Preparing to backup using configuration " + QString(c.name));

        // The announcement rises, counts down and sinks; its end runs the configuration.
        for (int ticks = 0; ticks < 1000 && notice()->TipText->text().startsWith("Preparing") && tick(); ++ticks) {
        }
        EXPECT_FALSE(RunState::InScheduled);
        EXPECT_FALSE(run->window->RunOpen());
        EXPECT_EQ(RunFiles::stored(path, "Backup", "Status"), c.status);
        EXPECT_EQ(QFileInfo::exists(dest + "/" + c.name + ".zip"), c.sourceExists);

        // The completion notice is up in the same window, and stays up as it rises.
        ASSERT_TRUE(notice());
        EXPECT_EQ(notice()->TipText->text(), c.noticeText);
        EXPECT_EQ(notice()->TipDelay, 5000);
        EXPECT_EQ(notice()->cmdTipbutton->text(), "OK");
        for (int ticks = 0; ticks < 1000 && !notice()->tmrTipDelay->isActive() && tick(); ++ticks) {
        }
        EXPECT_TRUE(notice()->isLoaded());
        EXPECT_TRUE(notice()->isVisible());
        EXPECT_EQ(notice()->TipText->text(), c.noticeText);
        // Risen, it dwells its five seconds before it sinks.
        EXPECT_TRUE(notice()->tmrTipDelay->isActive());
        EXPECT_EQ(notice()->tmrTipDelay->interval(), 5000);

        // Its own end starts nothing.
        int ticks = 0;
        while (tick() && ++ticks < 1000) {
        }
        EXPECT_FALSE(notice()->isLoaded());
        EXPECT_FALSE(notice()->isVisible());
        EXPECT_FALSE(run->window->RunOpen());
        EXPECT_FALSE(RunState::InScheduled);
    }
}

// A stored warning period beyond what the notice counts is counted from the longest.
TEST_F(ScheduledCompletionTest, AHugeWarningPeriodCountsDownFromTheLongest)
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod",
                                   "99999999999999");
    const QString source = m_dir.filePath("source");
    RunFiles::write(source + "/a.txt", "alpha");
    configure("Long", source);
    setNow("2026-03-10 09:00:00");
    run->window->ZVBFileList(false);
    setNow("2026-03-10 10:00:00");
    modSchedule::CheckTime();
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->TipDelay, 32000 * 1000);
    for (int ticks = 0; ticks < 1000 && !notice()->tmrTipDelay->isActive() && tick(); ++ticks) {
    }
    EXPECT_EQ(notice()->TipCaption->text(), "Pendrel (32000)");
    tick();
    EXPECT_EQ(notice()->TipCaption->text(), "Pendrel (31999)");
    EXPECT_FALSE(run->window->RunOpen());
}

// A scheduled run that fails and asks to be retried after an error is retried, but not
// before the pause after its failure has passed (no run again and again while the
// cause lasts); its Next Run says when.
TEST_F(ScheduledCompletionTest, AFailedRunIsRetriedOnlyAfterThePause)
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod", "1");
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "RequiredDelay", "0");
    // The source is missing: every run fails.
    const QString path = configure("Retry", m_dir.filePath("gone"));
    Profile::writeString(path, "When", "Required", "1");
    Profile::writeString(path, "When", "RetryAfterError", "1");
    setNow("2026-03-10 09:00:00");
    run->window->ZVBFileList(false);
    setNow("2026-03-10 10:00:00");
    modSchedule::CheckTime();
    ASSERT_TRUE(notice());
    for (int ticks = 0; ticks < 1000 && notice()->TipText->text().startsWith("Preparing") && tick(); ++ticks) {
    }
    ASSERT_FALSE(run->window->RunOpen());
    ASSERT_EQ(RunFiles::stored(path, "Backup", "Status"), "Error");
    // The completion notice goes.
    for (int ticks = 0; ticks < 1000 && tick(); ++ticks) {
    }
    ASSERT_FALSE(notice() && notice()->isLoaded());

    QTreeWidgetItem *row = run->window->lvConfig->itemByKey("Retry.");
    ASSERT_TRUE(row);
    const QString retry = "10-Mar-2026 10:05:00";
    EXPECT_EQ(row->text(ConfigurationList::NextRun), retry);
    // The schedule alone would catch the missed run up at once, tick after tick.
    for (const char *now : {"2026-03-10 10:00:01", "2026-03-10 10:01:00", "2026-03-10 10:04:59"}) {
        setNow(now);
        modSchedule::CheckTime();
        EXPECT_FALSE(RunState::InScheduled) << now;
        EXPECT_FALSE(notice() && notice()->isLoaded()) << now;
        EXPECT_EQ(row->text(ConfigurationList::NextRun), retry) << now;
    }
    setNow("2026-03-10 10:05:00");
    modSchedule::CheckTime();
    EXPECT_TRUE(RunState::InScheduled);
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->TipText->text(), "Preparing to backup using configuration Retry");
}

// Schedules "Or every" 2 minutes that have never run, second by second over six
// minutes: their first interval counts from the instant the first calculation of their
// next run recorded in the file, so a refresh of the list moves it no further, be it
// after the run of an every-minute schedule beside it or at each start of the program.
// The never-run schedule runs when two minutes have passed, and again two minutes later.
TEST_F(ScheduledCompletionTest, ANeverRunIntervalScheduleComesDueFromItsRecordedInstant)
{
    const ScopedTimeZone utc("UTC");
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod", "1");
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "RequiredDelay", "0");
    const QString source = m_dir.filePath("source");
    RunFiles::write(source + "/a.txt", "alpha");
    struct Case
    {
        const char *name;
        // An every-minute schedule beside it, run and refreshing the list meanwhile.
        bool everyMinuteBeside;
        // The list is read afresh, as at a start of the program, this often (0: never).
        int startEverySeconds;
    };
    const auto clock = std::make_shared<QDateTime>();
    QDateTime &now = *clock;
    TestClock::setSource([clock] { return clock->toLocalTime(); });
    for (const Case &c : {Case{"left running beside an every-minute schedule", true, 0},
                          Case{"started again every minute", false, 60}}) {
        SCOPED_TRACE(c.name);
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        now = QDateTime::fromString("2026-04-01T10:00:00Z", Qt::ISODate);
        QStringList names{"EveryTwo"};
        if (c.everyMinuteBeside)
            names << "EveryOne";
        for (const QString &name : names) {
            NamedControls::clearItems(NamedControls::require(run->window, "lstSource"));
            const QString path = configure(name, source);
            for (const auto &[key, value] : QList<std::pair<QString, QString>>{
                     {"OptAlways", "False"}, {"Every", name == "EveryTwo" ? "2" : "1"}, {"EveryUnit", "4"}})
                Profile::writeString(path, "When", key, value);
            Profile::deleteKey(path, "When", "LastSuccessful");
            Profile::deleteKey(path, "Backup", "Status");
        }
        const QString everyTwo = ConfigurationList::folder() + "/EveryTwo.ZVB";
        now = now.addSecs(1);
        run->window->ZVBFileList(false);
        EXPECT_EQ(RunFiles::stored(everyTwo, "When", "IntervalFrom"), "2026-04-01T10:00:01Z");

        QMap<QString, QStringList> runs;
        for (const QDateTime end = now.addSecs(6 * 60); now <= end; now = now.addSecs(1)) {
            if (c.startEverySeconds > 0 && now.time().second() % c.startEverySeconds == 30)
                run->window->ZVBFileList(false);
            modSchedule::CheckTime();
            const QString preparing = "Preparing to backup using configuration ";
            if (!notice() || !notice()->TipText->text().startsWith(preparing))
                continue;
            runs[notice()->TipText->text().mid(preparing.size())] << now.toUTC().time().toString("hh:mm");
            for (int ticks = 0; ticks < 1000 && notice()->TipText->text().startsWith("Preparing") && tick(); ++ticks) {
            }
            ASSERT_FALSE(run->window->RunOpen());
            for (int ticks = 0; ticks < 1000 && tick(); ++ticks) {
            }
        }
        EXPECT_EQ(runs.value("EveryTwo").mid(0, 2), QStringList({"10:02", "10:04"})) << runs.value("EveryTwo").join(' ').toStdString();
        EXPECT_EQ(RunFiles::stored(everyTwo, "Backup", "Status"), "OK");
        if (c.everyMinuteBeside) {
            EXPECT_GE(runs.value("EveryOne").size(), 4) << runs.value("EveryOne").join(' ').toStdString();
        }
    }
}

// The nights the clocks change in Berlin, second by second: a daily run at 02:30 and an
// hourly one run as often as real time calls for. A run time the clocks show twice comes
// once, and a run is never due again straight after its own success; a run time the
// clocks skip comes once, on the far side of the gap (02:30 at the winter offset).
TEST_F(ScheduledCompletionTest, SchedulesCountRealTimeOverTheNightsTheClocksChange)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod", "1");
    const QString source = m_dir.filePath("source");
    RunFiles::write(source + "/a.txt", "alpha");
    using Keys = QList<std::pair<QString, QString>>;
    const Keys daily{{"OptAlways", "True"}, {"AlwaysAt", "02:30:00"}, {"Daily", "1"}, {"Days", "0"}};
    const Keys hourly{{"OptAlways", "False"}, {"Every", "1"}, {"EveryUnit", "3"}};
    struct Case
    {
        const char *name;
        Keys when;
        const char *lastSuccessful;
        const char *from; // UTC
        const char *to;
        QStringList runs; // local times with their offsets
    };
    // 01:55 CEST to 03:35 CET: both showings of the hour from 02:00 to 03:00.
    const char *autumnFrom = "2027-10-30T23:55:00Z";
    const char *autumnTo = "2027-10-31T02:35:00Z";
    // 01:55 CET to 04:35 CEST: the hour from 02:00 to 03:00 never comes.
    const char *springFrom = "2027-03-28T00:55:00Z";
    const char *springTo = "2027-03-28T02:35:00Z";
    const Case cases[] = {
        {"AutumnDaily", daily, "30-Oct-2027 02:30:05", autumnFrom, autumnTo, {"2027-10-31T02:30:00+02:00"}},
        {"AutumnHourly", hourly, "31-Oct-2027 01:30:00", autumnFrom, autumnTo,
         {"2027-10-31T02:30:00+02:00", "2027-10-31T02:30:00+01:00", "2027-10-31T03:30:00+01:00"}},
        {"SpringDaily", daily, "27-Mar-2027 02:30:05", springFrom, springTo, {"2027-03-28T03:30:00+02:00"}},
        {"SpringHourly", hourly, "28-Mar-2027 01:30:00", springFrom, springTo,
         {"2027-03-28T03:30:00+02:00", "2027-03-28T04:30:00+02:00"}},
    };
    // The clock outlives the test's body: the window's end may still ask it.
    const auto clock = std::make_shared<QDateTime>();
    QDateTime &now = *clock;
    TestClock::setSource([clock] { return clock->toLocalTime(); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NamedControls::clearItems(NamedControls::require(run->window, "lstSource"));
        const QString path = configure(c.name, source);
        for (const QString &other : QDir(ConfigurationList::folder()).entryList({"*.ZVB"}))
            if (other != QString(c.name) + ".ZVB")
                QFile::remove(ConfigurationList::folder() + '/' + other);
        for (const auto &[key, value] : c.when)
            Profile::writeString(path, "When", key, value);
        Profile::writeString(path, "When", "LastSuccessful", c.lastSuccessful);
        now = QDateTime::fromString(c.from, Qt::ISODate);
        run->window->ZVBFileList(false);

        QStringList runs;
        for (const QDateTime end = QDateTime::fromString(c.to, Qt::ISODate); now <= end; now = now.addSecs(1)) {
            modSchedule::CheckTime();
            if (!notice() || !notice()->TipText->text().startsWith("Preparing"))
                continue;
            const QDateTime local = now.toLocalTime();
            runs << local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
            // The countdown, the run and its completion notice, all within the second.
            for (int ticks = 0; ticks < 1000 && notice()->TipText->text().startsWith("Preparing") && tick(); ++ticks) {
            }
            ASSERT_FALSE(run->window->RunOpen());
            EXPECT_EQ(RunFiles::stored(path, "Backup", "Status"), "OK");
            for (int ticks = 0; ticks < 1000 && tick(); ++ticks) {
            }
        }
        EXPECT_EQ(runs, c.runs);
    }
}

} // namespace
