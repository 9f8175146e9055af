// The result of a scheduled run of the built program when the world around it does not
// take it: a configuration file, folder or disk that cannot be written, a configuration
// deleted during its run, a run the program did not finish. The run happens once, its
// result is said, and the schedule goes on from it.
#include "platform/profile/inifile.h"
#include "tests/program/run/childclock.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/notificationareadouble.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QJsonValue>
#include <QLocale>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using ChildOutput::Completed;
using ChildOutput::linesWith;

const QString NotRecorded = "The status of the backup could not be written to ";

// The archives in a folder. The configurations here keep the archive a run finds as a
// numbered copy: every run adds one.
QStringList archivesIn(const QString &folder)
{
    return QDir(folder).entryList({"*.zip"}, QDir::Files, QDir::Name);
}

QStringList hiddenLeftIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(QRegularExpression("^\\."));
}

QStringList outputLines(const QString &text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

class ChildResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // A source of the size given, backed up to dest as Data.zip at the strength given (a
    // position in the list: 0 stores, 6 the strongest), the archive found kept as a
    // numbered copy; the configuration falls due as the program starts.
    void writeDocs(qint64 bytes, int strength)
    {
        RunFiles::write(source + "/a.bin", RunFiles::noise(bytes));
        child.handOver(source);
        child.writeScheduled("Docs", {source}, dest, "Data.zip", 0, 0,
                             "[ZipOptions]\nCompLevel=" + QString::number(strength) + "\n");
    }

    // Starts the program and, once its run opens the source's file, does what is given
    // while that read is held.
    void startAndMeanwhile(const std::function<void()> &meanwhile)
    {
        OpenGate gate(source + "/a.bin");
        if (!gate.unusable().isEmpty())
            GTEST_SKIP() << gate.unusable().toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(gate.holdFirstOpen(ChildProgram::GuardMilliseconds, meanwhile)) << child.applicationLog().join('\n').toStdString();
    }

    // A second start without arguments shows the running program's window; the hand
    // then selects the configuration's row and opens it for editing (File > Properties).
    void editInTheWindow(ChildHand &hand)
    {
        QProcess second;
        ASSERT_TRUE(child.startAnother(second, {}));
        ASSERT_TRUE(second.waitForFinished(ChildProgram::GuardMilliseconds)) << "the second start did not end";
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] {
                for (const QJsonValue &window : hand.windows()) {
                    if (window["name"].toString() == "frmMain" && window["active"].toBool())
                        return true;
                }
                return false;
            },
            ChildProgram::GuardMilliseconds))
            << "the main window did not become the active one";
        // The list may be filled after the window is up: the row is clicked once it shows.
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Docs"); }, ChildProgram::GuardMilliseconds))
            << "no row shows \"Docs\"";
        press(hand, {"Alt+F", "P"});
    }

    // Keys one after the other, each once the program has taken the one before.
    static void press(ChildHand &hand, const QStringList &keys)
    {
        for (const QString &key : keys) {
            ASSERT_TRUE(hand.press(key));
            QThread::msleep(300);
        }
    }

    ChildProgram child;
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
};

// What keeps the configuration from taking a run's result.
struct Unwritable
{
    const char *name;
    // Sets the world up once the configuration is written; false when it cannot be here.
    std::function<bool(ChildProgram &, std::unique_ptr<ChildDisk::Tmpfs> &)> make;
};

void PrintTo(const Unwritable &unwritable, std::ostream *out)
{
    *out << unwritable.name;
}

class UnwritableResultTest : public ChildResultTest, public ::testing::WithParamInterface<Unwritable>
{
};

// The run succeeds once; its result, which the file cannot take, is said once with the
// file's name (logs and standard error), and the schedule goes by it: no second run
// comes while the program goes on.
TEST_P(UnwritableResultTest, TheBackupRunsOnceAndSaysItsResultWasNotRecorded)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "permissions and mounts hold for an ordinary user: the tests must run as root";
    const QString configuration = child.configuration("Docs");
    std::unique_ptr<ChildDisk::Tmpfs> disk;
    if (QString(GetParam().name) == "FullDisk") {
        // The configurations' folder on a disk of its own, full before the program starts.
        const QString folder = QFileInfo(configuration).absolutePath();
        disk = std::make_unique<ChildDisk::Tmpfs>(folder, "64k");
        if (!disk->mounted)
            GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    writeDocs(64 << 10, 0);
    ASSERT_TRUE(GetParam().make(child, disk));
    const QByteArray before = RunFiles::read(configuration);

    ASSERT_TRUE(child.start());
    EXPECT_TRUE(ChildProgram::waitFor([&] { return child.errorOutput().contains(NotRecorded); }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    // A backup due again at once ran every second or two: several ticks of the scheduler.
    QThread::msleep(6000);
    const bool stillRunning = child.running();
    child.stop();
    EXPECT_TRUE(stillRunning);

    EXPECT_EQ(archivesIn(dest), QStringList{"Data.zip"});
    const QString told = NotRecorded + configuration + ": its result was not recorded";
    EXPECT_EQ(linesWith(outputLines(child.errorOutput()), told), 1) << child.errorOutput().toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_EQ(linesWith(log, told), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, Completed), 1);
    EXPECT_EQ(linesWith(log, "Backup Process Failed!"), 0);
    EXPECT_EQ(RunFiles::read(configuration), before);
}

INSTANTIATE_TEST_SUITE_P(
    Unwritable, UnwritableResultTest,
    ::testing::Values(
        Unwritable{"ReadOnlyFile",
                   [](ChildProgram &child, std::unique_ptr<ChildDisk::Tmpfs> &) {
                       return QFile::setPermissions(child.configuration("Docs"),
                                                    QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                   }},
        Unwritable{"ReadOnlyFolder",
                   [](ChildProgram &child, std::unique_ptr<ChildDisk::Tmpfs> &) {
                       return QFile::setPermissions(QFileInfo(child.configuration("Docs")).absolutePath(),
                                                    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
                   }},
        Unwritable{"FullDisk",
                   [](ChildProgram &, std::unique_ptr<ChildDisk::Tmpfs> &disk) {
                       ChildDisk::fill(disk->path);
                       return true;
                   }}),
    [](const ::testing::TestParamInfo<Unwritable> &info) { return std::string(info.param.name); });

// On a desktop whose notification area is on the session bus, the result the file cannot
// take is also told in a notification of the program's icon: titled with the program's
// name, never the window's title (which may be wider than the screen), its text the line
// the log has.
TEST_F(ChildResultTest, AResultNotRecordedIsToldInANotificationTitledWithTheProgramsName)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a file its owner cannot write holds for an ordinary user: the tests must run as root";
    NotificationAreaDouble::Bus area;
    if (!area.unusable().isEmpty())
        GTEST_SKIP() << area.unusable().toStdString();
    const QString plugins = TestEnvironment::binaryDir() + "/tests/plugins";
    ASSERT_TRUE(QFileInfo(plugins + "/platformthemes/libpendrel_test_desktop_theme.so").isReadable());
    child.setEnvironment("DBUS_SESSION_BUS_ADDRESS", area.address());
    child.setEnvironment("QT_PLUGIN_PATH", plugins);
    child.setEnvironment("QT_QPA_PLATFORMTHEME", "pendreltestdesktop");
    const QString configuration = child.configuration("Docs");
    writeDocs(64 << 10, 0);
    ASSERT_TRUE(QFile::setPermissions(configuration, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    ASSERT_TRUE(child.start());
    const bool told = ChildProgram::waitFor([&] { return !area.service().notifications().isEmpty(); }, ChildProgram::GuardMilliseconds);
    child.stop();
    ASSERT_TRUE(told) << "no notification came; icons registered: "
                      << area.service().items().join(", ").toStdString() << "\n"
                      << child.applicationLog().join('\n').toStdString();

    const QList<NotificationAreaDouble::Notification> shown = area.service().notifications();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].summary, QStringLiteral("Pendrel"));
    EXPECT_EQ(shown[0].body, NotRecorded + configuration +
                                 ": its result was not recorded, and is kept only while the program runs.");
    EXPECT_EQ(area.service().items().size(), 1) << "the icon stands in the notification area";
}

// A configuration deleted while its backup runs stays deleted: the run's end does not make
// it again, and its result goes to the log.
TEST_F(ChildResultTest, AConfigurationDeletedDuringItsRunStaysDeleted)
{
    writeDocs(24 << 20, 6);
    const QString configuration = child.configuration("Docs");
    bool removed = false;
    ASSERT_NO_FATAL_FAILURE(startAndMeanwhile([&] { removed = QFile::remove(configuration); }));
    if (IsSkipped())
        return;
    ASSERT_TRUE(removed);
    const QString told = "The configuration " + configuration + " was deleted during its run: its result (OK)";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return linesWith(child.applicationLog(), Completed) > 0; }, ChildProgram::GuardMilliseconds));
    // The result is written right after the completion is logged.
    const bool said = ChildProgram::waitFor([&] { return linesWith(child.applicationLog(), told) > 0; }, ChildProgram::GuardMilliseconds);
    child.stop();
    EXPECT_TRUE(said) << child.applicationLog().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(configuration)) << RunFiles::read(configuration).toStdString();
    EXPECT_EQ(archivesIn(dest), QStringList{"Data.zip"});
}

// A run the program did not finish (killed in the middle) is no failure of the
// configuration: the next start records it as unfinished and catches it up once, as a
// missed required run, although the schedule is not required and does not retry errors.
TEST_F(ChildResultTest, ARunKilledMidwayIsCaughtUpOnceAtTheNextStart)
{
    writeDocs(24 << 20, 6);
    const QString configuration = child.configuration("Docs");
    Profile::writeString(configuration, "When", "RetryAfterError", "0");
    child.handOver(configuration);
    // Killed while it reads its source.
    ASSERT_NO_FATAL_FAILURE(startAndMeanwhile([&] { child.kill(); }));
    if (IsSkipped())
        return;
    ASSERT_TRUE(archivesIn(dest).isEmpty()) << "the run was meant to be killed before its archive took its place";
    // From now on the time of day gone by is not caught up by the schedule itself.
    Profile::writeString(configuration, "When", "Required", "0");
    child.handOver(configuration);

    ASSERT_TRUE(child.start());
    const bool ran = ChildProgram::waitFor([&] { return linesWith(child.applicationLog(), Completed) > 0; }, ChildProgram::GuardMilliseconds);
    // Time for a second run, were one due.
    QThread::msleep(4000);
    child.stop();
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ran) << log.join('\n').toStdString() << "\nStatus=" << child.stored("Docs", "Backup", "Status").toStdString();
    EXPECT_EQ(linesWith(log, " did not finish: the program ended during its run."), 1) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, Completed), 1);
    EXPECT_EQ(archivesIn(dest), QStringList{"Data.zip"});
    EXPECT_TRUE(hiddenLeftIn(dest).isEmpty()) << hiddenLeftIn(dest).join(' ').toStdString();
    EXPECT_EQ(child.stored("Docs", "Backup", "Status"), "OK");
    EXPECT_EQ(child.stored("Docs", "Backup", "Unfinished"), "(none)");
}

// "Queued", which earlier versions saved into the file from the list, is no reason to
// run: a configuration holding it runs only when its schedule says so.
TEST_F(ChildResultTest, AStoredQueuedStatusRunsOnlyWhenTheScheduleSaysSo)
{
    struct Case
    {
        const char *schedule;
        const char *when;
    };
    for (const Case &c : {Case{"manual", "OptManual=True\n"},
                          Case{"due tomorrow", "OptManual=False\nRequired=0\n"}}) {
        SCOPED_TRACE(c.schedule);
        ChildProgram queued;
        const QString from = queued.folder("source");
        const QString to = queued.folder("dest");
        RunFiles::write(from + "/a.txt", "alpha");
        queued.handOver(from);
        queued.writeScheduled("Docs", {from}, to, "Data.zip", 0, 0);
        const QString configuration = queued.configuration("Docs");
        Profile::writeString(configuration, "Backup", "Status", "Queued");
        // The time of day gone by an hour ago, the last success yesterday.
        Profile::writeString(configuration, "When", "AlwaysAt",
                             QDateTime::currentDateTime().addSecs(-3600).toString("HH:mm:ss"));
        for (const QString &line : QString(c.when).split('\n', Qt::SkipEmptyParts))
            Profile::writeString(configuration, "When", line.section('=', 0, 0), line.section('=', 1));
        queued.handOver(configuration);

        ASSERT_TRUE(queued.start());
        // A queued row was announced at the first tick and run within seconds.
        QThread::msleep(5000);
        const bool stillRunning = queued.running();
        queued.stop();
        EXPECT_TRUE(stillRunning);
        EXPECT_TRUE(archivesIn(to).isEmpty()) << archivesIn(to).join(' ').toStdString();
        EXPECT_EQ(linesWith(queued.applicationLog(), Completed), 0);
    }
}

// Saved from the window after a run (File > Properties, File > Save), the configuration
// keeps what its run left: its result and the instant of its last success, from which its
// interval counts.
TEST_F(ChildResultTest, ASaveFromTheWindowKeepsWhatTheRunLeft)
{
    ChildHand hand{child};
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    constexpr int EveryHours = 5;
    writeDocs(1 << 10, 0);
    const QString configuration = child.configuration("Docs");
    for (const auto &[key, value] : {std::pair<const char *, QString>{"OptAlways", "False"},
                                     {"Every", QString::number(EveryHours)},
                                     {"EveryUnit", "3"}})
        Profile::writeString(configuration, "When", key, value);
    child.handOver(configuration);

    // Its last success a day ago: the interval is overdue and the backup runs at the start.
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.stored("Docs", "Backup", "Status") == "OK"; }, ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.stored("Docs", "When", "LastSuccessfulUTC") != "(none)"; },
                                          ChildProgram::GuardMilliseconds));
    const QString instant = child.stored("Docs", "When", "LastSuccessfulUTC");
    const QByteArray afterRun = RunFiles::read(configuration);

    editInTheWindow(hand);
    if (HasFatalFailure())
        return;
    press(hand, {"Alt+F", "S"});
    const bool saved = ChildProgram::waitFor([&] { return RunFiles::read(configuration) != afterRun; }, ChildProgram::GuardMilliseconds);
    QString nextRun;
    for (const QStringList &cells : hand.rows("lvConfig")) {
        if (cells.value(0) == "Docs")
            nextRun = cells.value(3);
    }
    child.stop();
    ASSERT_TRUE(saved) << "File > Save did not write the configuration";

    EXPECT_EQ(child.stored("Docs", "When", "LastSuccessfulUTC"), instant) << RunFiles::read(configuration).toStdString();
    EXPECT_EQ(child.stored("Docs", "Backup", "Status"), "OK");
    const QDateTime next = QDateTime::fromString(instant, Qt::ISODate).addSecs(EveryHours * 3600).toLocalTime();
    EXPECT_EQ(nextRun, QLocale::c().toString(next, "d-MMM-yyyy HH:mm:ss"));
}

// How an editing session that holds a queued backup ends: switched to Manual and saved,
// or saved with its schedule as it was.
struct QueuedEdit
{
    const char *name;
    bool toManual;
};

void PrintTo(const QueuedEdit &edit, std::ostream *out)
{
    *out << edit.name;
}

class QueuedEditTest : public ChildResultTest, public ::testing::WithParamInterface<QueuedEdit>
{
};

// A backup that falls due while its configuration is being edited waits in the queue (and
// says so in a box). Set to Manual and saved there, it leaves the queue: it does not run
// once the session ends, and its file holds Manual and its own status, never "Queued".
// Saved with its schedule unchanged, it runs once when the session ends. A second
// configuration, Later, falls due with it and waits behind the session too: the queue is
// taken in the list's order, so Later's run shows that the queue has been passed.
TEST_P(QueuedEditTest, TheQueuedBackupRunsOnlyIfItsScheduleStillSaysSo)
{
    ChildHand hand{child};
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    ChildClock clock{child};
    if (!clock.unusable().isEmpty())
        GTEST_SKIP() << clock.unusable().toStdString();
    // Their time of day is five minutes away: the program's clock is moved to it once the
    // editing session is open.
    const QDateTime due = QDateTime::currentDateTime().addSecs(300);
    if (due.date() != QDate::currentDate())
        GTEST_SKIP() << "the time of day would pass midnight";
    writeDocs(1 << 10, 0);
    const QString laterDest = child.folder("later");
    child.writeScheduled("Later", {source}, laterDest, "Later.zip", 0, 0);
    for (const QString name : {"Docs", "Later"}) {
        const QString configuration = child.configuration(name);
        Profile::writeString(configuration, "Backup", "Status", "OK");
        Profile::writeString(configuration, "When", "AlwaysAt", due.toString("HH:mm:ss"));
        Profile::writeString(configuration, "When", "Required", "0");
        child.handOver(configuration);
    }
    const auto statusShown = [&](const QString &name) {
        for (const QStringList &cells : hand.rows("lvConfig")) {
            if (cells.value(0) == name)
                return cells.value(1);
        }
        return QString();
    };

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    editInTheWindow(hand);
    if (HasFatalFailure())
        return;
    // The main window shows Discard once the session is open.
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            for (const QJsonValue &window : hand.windows()) {
                if (window["name"].toString() == "frmMain" && window["buttons"].toString().split('\n').contains("Discard"))
                    return true;
            }
            return false;
        },
        ChildProgram::GuardMilliseconds))
        << "the editing session did not open";
    ASSERT_TRUE(clock.moveTo(due));
    for (const QString name : {"Docs", "Later"}) {
        const QString queued = "The backup " + name + " has been queued pending the end of the current editing session";
        // The box has the keyboard before Return is pressed.
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] {
                for (const QJsonValue &window : hand.windows()) {
                    if (window["text"].toString() == queued && window["active"].toBool())
                        return true;
                }
                return false;
            },
            ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(statusShown(name), "Queued");
        press(hand, {"Return"});
    }
    // A button is clicked once the window shows it (the main window has the keyboard
    // again, the When tab is up).
    const auto click = [&](const QString &text) {
        return ChildProgram::waitFor([&] { return hand.clickButton(text); }, ChildProgram::GuardMilliseconds);
    };
    if (GetParam().toManual) {
        ASSERT_TRUE(click("When"));
        ASSERT_TRUE(click("Manual"));
    }
    ASSERT_TRUE(click("Save"));
    const bool laterRan =
        ChildProgram::waitFor([&] { return child.stored("Later", "When", "LastSuccessfulUTC") != "(none)"; }, ChildProgram::GuardMilliseconds);
    const QString docsShown = statusShown("Docs");
    child.stop();
    const QByteArray stored = RunFiles::read(child.configuration("Docs"));
    ASSERT_TRUE(laterRan) << "the queue was not taken once the editing session ended\n"
                          << stored.toStdString() << child.applicationLog().join('\n').toStdString();

    EXPECT_FALSE(stored.contains("Status=Queued")) << stored.toStdString();
    EXPECT_EQ(child.stored("Docs", "Backup", "Status"), "OK");
    EXPECT_NE(docsShown, "Queued");
    EXPECT_EQ(archivesIn(laterDest), QStringList{"Later.zip"});
    EXPECT_TRUE(hiddenLeftIn(dest).isEmpty()) << hiddenLeftIn(dest).join(' ').toStdString();
    const QStringList log = child.applicationLog();
    if (GetParam().toManual) {
        EXPECT_EQ(child.stored("Docs", "When", "OptManual"), "True");
        EXPECT_TRUE(archivesIn(dest).isEmpty()) << archivesIn(dest).join(' ').toStdString();
        EXPECT_EQ(linesWith(log, Completed), 1) << log.join('\n').toStdString();
    } else {
        EXPECT_EQ(child.stored("Docs", "When", "OptManual"), "False");
        EXPECT_EQ(archivesIn(dest), QStringList{"Data.zip"});
        EXPECT_EQ(linesWith(log, Completed), 2) << log.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(QueuedEdit, QueuedEditTest,
                         ::testing::Values(QueuedEdit{"SwitchedToManual", true},
                                           QueuedEdit{"ScheduleUnchanged", false}),
                         [](const ::testing::TestParamInfo<QueuedEdit> &info) { return std::string(info.param.name); });

} // namespace
