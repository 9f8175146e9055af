// What a run of the built program tells of itself is true on every clock, key and disk: how
// long it lasted when the clock was set back while it ran (and its night's run time then
// served once), the results window's count that any key stops, the size of the archive it
// wrote, the log it could not open and why, a full disk said once.
#include "platform/profile/inifile.h"
#include "platform/zip/zipprogress.h"
#include "tests/program/run/childclock.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <tuple>

#include <unistd.h>

namespace {

using ChildOutput::Completed;
using ChildOutput::linesWith;
using ChildOutput::logHas;

class ChildAccountTest : public ChildProgramTest
{
protected:
    // A configuration "Docs" that backs up the source folder to dest as Data.zip, the
    // archive found there overwritten, due as the program starts.
    void writeDocs()
    {
        child.handOver(source);
        child.writeScheduled("Docs", {source}, dest, "Data.zip", 1, 0);
    }

    // The lines of a log file as the program writes them.
    static QStringList logLines(const QString &path)
    {
        return QString::fromUtf8(RunFiles::read(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
};

// The seconds a "Backup Duration: " line of the log gives; -1 when there is none.
qint64 loggedDuration(const QStringList &log)
{
    static const QRegularExpression duration(
        QStringLiteral(R"(^Backup Duration: (?:(\d+) Hours?\s*)?(?:(\d+) Minutes?\s*)?(?:(\d+) Seconds?\s*)?\|)"));
    for (const QString &line : log) {
        if (const QRegularExpressionMatch match = duration.match(line); match.hasMatch())
            return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                   match.captured(3).toLongLong();
    }
    return -1;
}

// A nightly run at 02:30 that the clock is set back an hour during (by hand, a time sync),
// on the program's own clock and zone (UTC, a night of March 2030): the run lasted what
// passed, some seconds, never a day less an hour; it served the night's 02:30, so the list
// shows the next night's, and the clock coming to 02:30 again runs nothing: one archive.
TEST_F(ChildAccountTest, ARunTheClockIsSetBackDuringLastsWhatPassedAndServesItsNightOnce)
{
    ChildClock clock(child);
    if (!clock.unusable().isEmpty())
        GTEST_SKIP() << clock.unusable().toStdString();
    child.setEnvironment("TZ", "UTC");
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    RunFiles::write(source + "/a.txt", "alpha");
    writeDocs();
    const QString configuration = child.configuration("Docs");
    const auto utc = [](int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2030, 3, day), QTime(hour, minute, second), Qt::UTC);
    };
    for (const auto &[section, key, value] :
         {std::tuple<QString, QString, QString>{"Backup", "Status", "OK"}, {"When", "AlwaysAt", "1-Jan-2000 02:30:00"},
          {"When", "LastSuccessful", "28-Feb-2030 02:30:20"}, {"When", "LastSuccessfulUTC", "2030-02-28T02:30:20Z"}})
        ASSERT_TRUE(Profile::writeString(configuration, section, key, value));
    child.handOver(configuration);
    const QString stamp = "d-MMM-yyyy HH:mm:ss";
    // The row's cells: name, status, last successful run, next run.
    const auto row = [&] {
        for (const QStringList &cells : hand.rows("lvConfig")) {
            if (cells.value(0) == "Docs")
                return cells;
        }
        return QStringList();
    };
    constexpr int HeldSeconds = 3;

    OpenGate gate(source + "/a.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(clock.moveTo(utc(1, 2, 29, 57)));
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    // The run reads its source at 02:30; meanwhile the clock goes back an hour.
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        EXPECT_TRUE(clock.moveTo(clock.now().addSecs(-3600)));
        QThread::sleep(HeldSeconds);
    });
    ASSERT_TRUE(held) << "the run never read its source\n" << child.applicationLog().join('\n').toStdString();
    const bool ended = ChildProgram::waitFor(
        [&] { return linesWith(child.applicationLog(), Completed) == 1 && child.stored("Docs", "Backup", "Status") == "OK"
                     && loggedDuration(child.applicationLog()) >= 0; },
        ChildProgram::GuardMilliseconds);
    ASSERT_TRUE(ended) << child.applicationLog().join('\n').toStdString();
    // The row read again after the run: its last successful run is the one that finished.
    ASSERT_TRUE(ChildProgram::waitFor([&] { return row().value(2).startsWith("1-Mar-2030 01:"); },
                                      ChildProgram::GuardMilliseconds))
        << row().join(" | ").toStdString();
    const QString next = row().value(3);

    // The clock comes to the night's run time again.
    ASSERT_TRUE(clock.moveTo(utc(1, 2, 30, 2)));
    // Several ticks of the scheduler, any of which would start the night's run again.
    QThread::sleep(6);
    const QStringList log = child.applicationLog();
    child.stop();

    const qint64 lasted = loggedDuration(log);
    EXPECT_GE(lasted, HeldSeconds) << log.join('\n').toStdString();
    EXPECT_LT(lasted, 1800) << log.join('\n').toStdString();
    EXPECT_EQ(next, QLocale::c().toString(utc(2, 2, 30), stamp)) << log.join('\n').toStdString();
    EXPECT_EQ(linesWith(log, "Starting Scheduled backup"), 1) << log.join('\n').toStdString();
    const QDateTime started = QDateTime::fromString(child.stored("Docs", "When", "LastStartedUTC"), Qt::ISODate);
    const QDateTime finished = QDateTime::fromString(child.stored("Docs", "When", "LastSuccessfulUTC"), Qt::ISODate);
    EXPECT_GE(started, utc(1, 2, 30));
    EXPECT_LT(finished, utc(1, 2, 30)) << "the run finished on the clock set back";
    EXPECT_EQ(QDir(dest).entryList({"*.zip"}, QDir::Files), QStringList{"Data.zip"});
}

// Backup Results of a run by hand count down from 5 and close; a keyboard user who presses
// any key in them (an arrow, Tab, Page Down) before that keeps them open: still there at
// 10 s, until he closes them.
TEST_F(ChildAccountTest, BackupResultsStayOpenOnceAKeyIsPressedInThem)
{
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    RunFiles::write(source + "/a.txt", "alpha");
    writeDocs();
    child.byHandOnly("Docs");
    child.setOption("ShowSummary", "1");
    child.setOption("ShowMessage", "0");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    for (const char *key : {"Down", "Tab", "PgDown"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(hand.runFromBackupMenu("Docs"));
        ASSERT_TRUE(hand.waitForWindow("Backup Results", "")) << child.applicationLog().join('\n').toStdString();
        ASSERT_TRUE(hand.press(key));
        QThread::sleep(10);
        EXPECT_TRUE(hand.showing("Backup Results", ""));
        ASSERT_TRUE(hand.press("Escape"));
        ASSERT_TRUE(hand.waitForNoWindow("Backup Results", ""));
    }
    child.stop();
}

// 50,000 small files: the end of the run gives the size of the archive it wrote, headers
// and directory with the data, as whole kilobytes, and the ratio of that size to the files'
// (never the compressed data alone, a tenth of it).
TEST_F(ChildAccountTest, TheFigureOfTheRunIsTheSizeOfTheArchiveItWrote)
{
    constexpr int Files = 50000;
    const QByteArray text = QByteArray("Minutes of the weekly meeting, item ").repeated(6);
    qint64 bytes = 0;
    for (int file = 0; file < Files; ++file) {
        const QByteArray content = text + QByteArray::number(file) + '\n';
        RunFiles::write(source + QStringLiteral("/%1/note-%2.txt").arg(file / 1000).arg(file), content);
        bytes += content.size();
    }
    writeDocs();
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Docs"));
    const QStringList log = child.applicationLog();
    ASSERT_EQ(linesWith(log, Completed), 1) << log.join('\n').toStdString();
    const QStringList figures = log.filter(" Kb compressed to ");
    ASSERT_EQ(figures.size(), 1) << log.join('\n').toStdString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^(\S+) Kb compressed to (\S+) Kb \((-?\d+)%\))")).match(figures.first());
    ASSERT_TRUE(match.hasMatch()) << figures.first().toStdString();
    const auto kilobytes = [](const QString &figure) { return QString(figure).remove(QRegularExpression("\\D")).toLongLong(); };
    const qint64 archive = QFileInfo(dest + "/Data.zip").size();
    EXPECT_EQ(kilobytes(match.captured(1)), qRound64(double(bytes) / 1024)) << figures.first().toStdString();
    EXPECT_EQ(kilobytes(match.captured(2)), qRound64(double(archive) / 1024))
        << figures.first().toStdString() << "; the archive has " << archive << " bytes";
    EXPECT_EQ(match.captured(3).toInt(), ZipCounts::ratio(quint64(bytes), quint64(archive))) << figures.first().toStdString();
}

// A log file the user cannot write, left by a start with sudo (root's, -rw-r--r--): the
// unattended run says which and why, with its owner and permissions, in its result (the
// notice it ends with) and in the other log, which it can write.
TEST_F(ChildAccountTest, ALogTheUserCannotWriteIsSaidWithItsOwnerAndPermissions)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a file of root's that the user may not write needs the tests to run as root";
    const QString applicationLog = child.folder("program/Log") + "/PendrelApp.ZVL";
    const QString runLog = child.folder("logs") + "/Docs.ZVL";
    const struct
    {
        const char *name;
        QString unwritable;
        QString other;
    } cases[] = {{"the application log", applicationLog, runLog}, {"the run log", runLog, applicationLog}};
    RunFiles::write(source + "/a.txt", "alpha");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &log : {applicationLog, runLog})
            QFile::remove(log);
        writeDocs();
        child.logRunsTo("Docs", runLog);
        RunFiles::write(c.unwritable, "root's\r\n");
        ASSERT_EQ(::chown(QFile::encodeName(c.unwritable).constData(), 0, 0), 0);
        ASSERT_TRUE(QFile::setPermissions(c.unwritable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                            QFile::ReadOther));
        const QString why = "The log file " + c.unwritable +
                            " cannot be written: it belongs to another user (root), and its permissions are -rw-r--r--";

        // A hand for this start of the program.
        ChildHand hand(child);
        if (!hand.unusable().isEmpty())
            GTEST_SKIP() << hand.unusable().toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        QString notice;
        const bool noticed = ChildProgram::waitFor(
            [&] {
                for (const QJsonValue &window : hand.windows()) {
                    if (window["labels"].toString().contains(Completed)) {
                        notice = window["labels"].toString();
                        return true;
                    }
                }
                return false;
            },
            ChildProgram::GuardMilliseconds);
        ASSERT_TRUE(child.runToEnd("Docs"));
        ASSERT_TRUE(noticed) << "no notice ended the run";
        EXPECT_TRUE(notice.simplified().contains(why)) << notice.toStdString();
        const QStringList other = logLines(c.other);
        EXPECT_TRUE(logHas(other, "Failed to open LogFile (" + c.unwritable + ")!|True")) << other.join('\n').toStdString();
        EXPECT_TRUE(logHas(other, why)) << other.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(c.unwritable), "root's\r\n");
        QFile::remove(c.unwritable);
    }
}

// A disk that fills up under the new archive, written beside the old one it is to replace:
// the failure is said once, with one figure for the room the backup needs, never the same
// thing three times with two figures for that room.
TEST_F(ChildAccountTest, AFullDiskIsSaidOnceWithOneFigure)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a small disk needs the tests to run as root";
    ChildDisk::Tmpfs small(child.folder("small"), "1m");
    if (!small.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    // Noise does not compress: the first archive takes 300 KB, and the next, of 800 KB, fills
    // the disk beside it (a run decides before writing only from the old archive's size).
    RunFiles::write(source + "/big.bin", RunFiles::noise(300 << 10));
    child.handOver(source);
    child.writeScheduled("Docs", {source}, small.path, "Data.zip", 1, 0);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Docs"));
    ASSERT_EQ(child.stored("Docs", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    const qsizetype firstRun = child.applicationLog().size();

    RunFiles::write(source + "/big.bin", RunFiles::noise(800 << 10));
    child.handOver(source);
    child.makeDue("Docs");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Docs"));
    const QStringList log = child.applicationLog().mid(firstRun);
    EXPECT_EQ(child.stored("Docs", "Backup", "Status"), "Error");
    EXPECT_EQ(linesWith(log, "could not be written"), 1) << log.join('\n').toStdString();
    const QStringList said = log.filter("could not be written");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().contains("the disk is full")) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains("beside the old archive")) << said.first().toStdString();
    EXPECT_EQ(said.first().count("needs about"), 1) << said.first().toStdString();
    EXPECT_EQ(linesWith(log, "free for the new one"), 0) << log.join('\n').toStdString();
    EXPECT_EQ(QDir(small.path).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.zip"});
}

} // namespace
