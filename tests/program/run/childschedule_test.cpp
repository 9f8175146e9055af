// Scheduled runs of the built program that cannot go as planned: files refused for their
// names, checks that fail with nobody to see a box, and a configuration folder that
// cannot be written. Each must say why in the application log and count as failed. And a
// clock set back below the last run, which must not hold the schedule back.
#include "platform/profile/inifile.h"
#include "tests/program/run/childclock.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/testmain/testenvironment.h"
#include "tests/program/run/runwindow.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using ChildOutput::linesWith;

class ChildScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    ChildProgram child;
};

// Without stored paths two sources give the same name: the second is left out as an
// unreadable file is, and the run fails the same way.
TEST_F(ChildScheduleTest, AFileRefusedForItsNameFailsTheRun)
{
    const QString one = child.folder("one");
    const QString two = child.folder("two");
    RunFiles::write(one + "/same.txt", "first");
    RunFiles::write(two + "/same.txt", "second");
    RunFiles::write(two + "/other.txt", "other");
    child.handOver(one);
    child.handOver(two);
    const QString dest = child.folder("dest");
    child.writeScheduled("Names", {one, two}, dest, "Names.zip", 1, 0);
    Profile::writeString(child.configuration("Names"), "GeneralOptions", "PreservePaths", "0");
    child.handOver(child.configuration("Names"));

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Names"));
    EXPECT_EQ(child.stored("Names", "Backup", "Status"), "Error");
    const QStringList log = child.applicationLog();
    EXPECT_EQ(linesWith(log, "Another file already has this name in the archive"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "( 1 files skipped)"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "With Warnings"), 0);
}

// A scheduled run whose checks fail logs what failed, not only that something did.
TEST_F(ChildScheduleTest, FailedChecksAreLoggedWithTheirOwnMessages)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    child.writeScheduled("Checks", {source}, child.folder("dest"), "Checks.zip", 1, 0);
    Profile::writeString(child.configuration("Checks"), "GeneralOptions", "UseLog", "1");
    Profile::writeString(child.configuration("Checks"), "GeneralOptions", "LogFileName", "");
    child.handOver(child.configuration("Checks"));

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Checks"));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(linesWith(log, "You must enter a valid FileName for the LogFile!|True"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "unable to run as scheduled due to errors!"), 1);
}

// A configuration folder the user cannot write: the run goes on without its journal and
// says why (not that another instance runs it), says that its result was not recorded,
// and the due run is not tried again and again.
TEST_F(ChildScheduleTest, AConfigurationFolderThatCannotBeWritten)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    child.writeScheduled("Locked", {source}, child.folder("dest"), "Locked.zip", 1, 0);
    const QString folder = child.folder("program/Configurations");
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "the folder is made read-only for another user: the tests must run as root";

    ASSERT_TRUE(child.start());
    const bool told = ChildProgram::waitFor(
        [&] { return linesWith(child.applicationLog(), "The status of the backup could not be written to") > 0; },
        ChildProgram::GuardMilliseconds);
    // Long enough for several tries of a run retried every few seconds.
    QThread::msleep(4000);
    child.stop();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(told);
    const QStringList log = child.applicationLog();
    EXPECT_EQ(linesWith(log, "The folder of the configuration " + child.configuration("Locked") + " cannot be written"),
              1)
        << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "running in another instance"), 0);
    EXPECT_EQ(linesWith(log, "Backup Process Failed!"), 0);
    EXPECT_EQ(linesWith(log, "Operation completed successfully."), 1);
}

// The configurations' folder becomes read-only while a run reads its source: the run
// ends normally, but neither its result nor the end of its journal can be recorded by
// removing the journal. The journal says itself that its run ended: the next start takes
// it for no run cut short and catches nothing up, and says nothing of it.
TEST_F(ChildScheduleTest, AJournalThatCouldNotBeRemovedAfterANormalEndIsNoRunCutShort)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "the folder is made read-only for another user: the tests must run as root";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    child.writeScheduled("Ends", {source}, child.folder("dest"), "Ends.zip", 0, 0);
    const QString configuration = child.configuration("Ends");
    const QString folder = QFileInfo(configuration).absolutePath();
    struct Writable
    {
        QString folder;
        ~Writable() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } writable{folder};
    const QString completed = "Operation completed successfully.";
    // The run has ended once its journal says so (it cannot go).
    const auto ended = [&](qsizetype runs) {
        return linesWith(child.applicationLog(), completed) == runs &&
               Profile::readString(configuration + ".run", "Run", "Over") == "1";
    };

    OpenGate gate(source + "/a.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(child.start());
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        EXPECT_TRUE(QFileInfo::exists(configuration + ".run"));
        EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    });
    ASSERT_TRUE(held) << "the run never opened its source";
    const bool first = ChildProgram::waitFor([&] { return ended(1); }, ChildProgram::GuardMilliseconds);
    child.stop();
    ASSERT_TRUE(first) << child.applicationLog().join('\n').toStdString();

    // Two starts with the folder still read-only; the run is due again each time, as its
    // result could not be recorded.
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(child.start());
        const bool ran = ChildProgram::waitFor([&] { return ended(1 + start); }, ChildProgram::GuardMilliseconds);
        child.stop();
        ASSERT_TRUE(ran) << child.applicationLog().join('\n').toStdString();
    }
    const QStringList log = child.applicationLog();
    EXPECT_EQ(linesWith(log, "was cut short"), 0) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "did not finish"), 0) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "Backup Process Failed!"), 0) << log.join('\n').toStdString();
}

// The clock set back three days, below the last successful run on record, while the
// program runs: an interval schedule goes on from the clock it has. Its next run lies
// within one interval, the backup runs then, and the application log says once that the
// clock is behind the last run.
TEST_F(ChildScheduleTest, AnIntervalScheduleGoesOnWhenTheClockIsSetBack)
{
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    ChildClock clock(child);
    if (!clock.unusable().isEmpty())
        GTEST_SKIP() << clock.unusable().toStdString();
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    const QString dest = child.folder("dest");
    child.writeScheduled("Every", {source}, dest, "Every.zip", 1, 0);
    const QString configuration = child.configuration("Every");
    const QDateTime lastRun = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const QString stamp = "d-MMM-yyyy HH:mm:ss";
    const QString lastRunUtc = lastRun.toUTC().toString(Qt::ISODate);
    for (const auto &[section, key, value] :
         {std::tuple<QString, QString, QString>{"Backup", "Status", "OK"}, {"When", "OptAlways", "False"},
          {"When", "Default", "True"}, {"When", "Every", "20"}, {"When", "EveryUnit", "4"},
          {"When", "LastSuccessful", QLocale::c().toString(lastRun, stamp)}, {"When", "LastSuccessfulUTC", lastRunUtc}})
        ASSERT_TRUE(Profile::writeString(configuration, section, key, value));
    child.handOver(configuration);
    constexpr qint64 Interval = 20 * 60;
    // The next run the list shows.
    const auto nextRun = [&] {
        for (const QStringList &cells : hand.rows("lvConfig")) {
            if (cells.value(0) == "Every")
                return QLocale::c().toDateTime(cells.value(3), stamp);
        }
        return QDateTime();
    };

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return nextRun().isValid(); }, ChildProgram::GuardMilliseconds));
    EXPECT_EQ(nextRun(), lastRun.addSecs(Interval));

    ASSERT_TRUE(clock.moveTo(QDateTime::currentDateTime().addDays(-3)));
    const bool withinOne = ChildProgram::waitFor(
        [&] {
            const QDateTime next = nextRun();
            return next.isValid() && next <= clock.now().addSecs(Interval);
        },
        ChildProgram::GuardMilliseconds);
    const QDateTime next = nextRun();
    ASSERT_TRUE(withinOne) << "the next run shown, " << next.toString().toStdString() << ", is not within "
                           << Interval / 60 << " minutes of the clock, " << clock.now().toString().toStdString();

    // Its time comes: the backup runs, and its run is the last now.
    ASSERT_TRUE(clock.moveTo(next));
    const bool ran = ChildProgram::waitFor(
        [&] {
            return child.stored("Every", "When", "LastSuccessfulUTC") != lastRunUtc && QFileInfo::exists(dest + "/Every.zip");
        },
        ChildProgram::GuardMilliseconds);
    const QDateTime recorded = QDateTime::fromString(child.stored("Every", "When", "LastSuccessfulUTC"), Qt::ISODate);
    const QStringList log = child.applicationLog();
    child.stop();
    ASSERT_TRUE(ran) << log.join('\n').toStdString();
    EXPECT_LT(recorded, lastRun) << "the run was recorded at " << recorded.toString().toStdString();
    EXPECT_EQ(linesWith(log, "is behind the last successful run of " + configuration), 1) << log.join('\n').toStdString();
}

// A required daily backup at 02:00 whose last run is on record at 10 Dec, the clock then set
// back to 5 Dec (a board's battery gave out, a snapshot was put back), the program started
// at 09:00 on 5, 6 and 7 Dec and ended each time, so that it never runs at 02:00. The first
// start says once from when the schedule goes on, and its next run; that instant is kept in
// the configuration, so the 6th's start catches up the 02:00 run it missed, and so does
// the 7th's. The program's clock and zone are the test's: UTC, on those days of 2030.
TEST_F(ChildScheduleTest, ARequiredRunMissedWhileTheClockIsBehindIsCaughtUpAtTheNextStart)
{
    ChildClock clock(child);
    if (!clock.unusable().isEmpty())
        GTEST_SKIP() << clock.unusable().toStdString();
    child.setEnvironment("TZ", "UTC");
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    child.writeScheduled("Daily", {source}, child.folder("dest"), "Daily.zip", 1, 0);
    const QString configuration = child.configuration("Daily");
    const auto utc = [](int day, int hour) { return QDateTime(QDate(2030, 12, day), QTime(hour, 0), Qt::UTC); };
    const QString stamp = "d-MMM-yyyy HH:mm:ss";
    for (const auto &[section, key, value] :
         {std::tuple<QString, QString, QString>{"Backup", "Status", "OK"}, {"When", "AlwaysAt", "1-Jan-2000 02:00:00"},
          {"When", "LastSuccessful", QLocale::c().toString(utc(10, 2), stamp)},
          {"When", "LastSuccessfulUTC", utc(10, 2).toString(Qt::ISODate)}})
        ASSERT_TRUE(Profile::writeString(configuration, section, key, value));
    child.handOver(configuration);
    const QString behind = "is behind the last successful run of " + configuration;

    ASSERT_TRUE(clock.moveTo(utc(5, 9)));
    ASSERT_TRUE(child.start());
    const bool told = ChildProgram::waitFor([&] { return linesWith(child.applicationLog(), behind) > 0; },
                                            ChildProgram::GuardMilliseconds);
    child.stop();
    QStringList log = child.applicationLog();
    ASSERT_TRUE(told) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "its schedule goes on from 5-Dec-2030 09:"), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "its next run is at 6-Dec-2030 02:00:00, or at the first start after it"), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(child.stored("Daily", "When", "LastSuccessfulUTC"), utc(10, 2).toString(Qt::ISODate));

    for (const int day : {6, 7}) {
        SCOPED_TRACE(day);
        // Its status says when the run has ended: the last run on record lies ahead.
        ASSERT_TRUE(Profile::writeString(configuration, "Backup", "Status", "Never Run "));
        ASSERT_TRUE(clock.moveTo(utc(day, 9)));
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Daily")) << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(child.stored("Daily", "Backup", "Status"), "OK");
        const QDateTime ran = QDateTime::fromString(child.stored("Daily", "When", "LastSuccessfulUTC"), Qt::ISODate);
        EXPECT_EQ(ran.date(), QDate(2030, 12, day)) << ran.toString(Qt::ISODate).toStdString();
    }
    log = child.applicationLog();
    EXPECT_EQ(linesWith(log, behind), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, ChildOutput::Completed), 2) << log.join('\n').toStdString();
}

} // namespace
