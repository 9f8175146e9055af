// Runs of the built program that fail for a cause in the world around them: each says the
// cause, with the path it is about and what to do, in the run's log (and, run by hand, in
// Backup Results), never only the system's bare text or a guess between two causes.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

using ChildOutput::logHas;

class ChildCauseTest : public ChildProgramTest
{
protected:
    // A configuration "Docs" of one source folder with a file, into `destination`.
    void writeDocs(const QString &destination, const QString &destinationKeys = {})
    {
        RunFiles::write(source + "/a.txt", "alpha");
        child.handOver(source);
        child.writeScheduled("Docs", {source}, destination, "Docs.zip", 1, 0);
        if (!destinationKeys.isEmpty()) {
            const QString file = child.configuration("Docs");
            RunFiles::write(file, RunFiles::read(file).replace("CustomDir=0\nDatedDirectories=0\n", destinationKeys.toUtf8()));
            child.handOver(file);
        }
    }

    // Runs "Docs" as scheduled, to its end; the application log's lines of that run.
    QStringList runScheduled()
    {
        EXPECT_TRUE(child.start());
        EXPECT_TRUE(child.runToEnd("Docs"));
        const QStringList log = child.applicationLog();
        qsizetype start = log.size();
        while (start > 0 && !log[start - 1].startsWith("Starting Scheduled backup"))
            --start;
        return log.mid(qMax<qsizetype>(start - 1, 0));
    }

    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
};

// The destination's levels that keep the run from its folder, each named with what is wrong
// there: a custom folder name a file of the user's took, a missing folder above the base
// folder (only the base folder itself is made), another user's folder the user may not
// write in, named with him.
TEST_F(ChildCauseTest, TheLevelOfTheDestinationAtFaultIsNamedWithItsCause)
{
    constexpr uid_t Other = 65533;
    const struct passwd *account = ::getpwuid(Other);
    const QString other = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(Other);
    struct Case
    {
        const char *name;
        QString destination;
        QString keys;
        QString file; // put where a folder should be
        QString his; // another user's folder, which only he may write in
        QString said;
    };
    const Case cases[] = {
        {"a custom folder name taken by a file", dest, "CustomDir=1\nCustomName=Mine\nDatedDirectories=0\n", dest + "/Mine",
         {}, dest + "/Mine is a file, not a folder: move or rename that file, or choose another folder name."},
        {"a missing folder above the base folder", dest + "/gone/base", {}, {}, {},
         dest + "/gone does not exist (only the last folder of the path is made): create it, or check that its disk is "
                "mounted."},
        {"another user's folder above the base folder", dest + "/his/base", {}, {}, dest + "/his",
         "you may not write in " + dest + "/his, which belongs to another user (" + other
             + ") (permission denied): choose a folder of your own, or ask him for access."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.his.isEmpty() && !ChildProgram::asOrdinaryUser())
            continue;
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        child.handOver(dest);
        if (!c.file.isEmpty()) {
            RunFiles::write(c.file, "the user's own file");
            child.handOver(c.file);
        }
        if (!c.his.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(c.his));
            ASSERT_TRUE(TestEnvironment::giveToUser(c.his, Other));
            ASSERT_EQ(::chmod(QFile::encodeName(c.his).constData(), 0755), 0);
        }
        writeDocs(c.destination, c.keys);
        const QStringList log = runScheduled();
        EXPECT_TRUE(logHas(log, c.said)) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "Not a directory")) << log.join('\n').toStdString();
        EXPECT_NE(child.stored("Docs", "Backup", "Status"), "OK");
        if (!c.file.isEmpty()) {
            EXPECT_EQ(RunFiles::read(c.file), "the user's own file");
        }
    }
}

// A source folder removed (or a disk unmounted) is said not to exist, by its path, in the
// log and in Backup Results of a run by hand; never only as a pattern that matched nothing.
TEST_F(ChildCauseTest, ARemovedSourceFolderIsSaidNotToExistInTheLogAndBackupResults)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    writeDocs(dest);
    ASSERT_TRUE(QDir(source).removeRecursively());
    const QString said = "This folder (or file) does not exist: it was removed or renamed, or lies on a disk that is "
                         "not mounted. Nothing was taken from it.";
    child.byHandOnly("Docs");
    child.setOption("ShowSummary", "1");
    child.setOption("ShowMessage", "0");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.runFromBackupMenu("Docs"));
    ASSERT_TRUE(hand.waitForWindow("Backup Results", "", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    QStringList results;
    for (const ChildHand::ShownRow &row : hand.shownRows("lvLog"))
        results << row.texts.value(0);
    ASSERT_TRUE(hand.press("Return"));
    child.stop();
    const QString line = "(" + source + ") " + said;
    EXPECT_TRUE(logHas(results, line)) << results.join('\n').toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, line)) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "No file matches this pattern.")) << log.join('\n').toStdString();
}

// A disk that fills up and a folder the user may not write give each their own text, with
// what to do; the full disk also the room the backup needs beside the room free.
TEST_F(ChildCauseTest, AFullDiskIsToldApartFromAFolderTheUserMayNotWrite)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a folder the user may not write and a small disk need the tests to run as root";
    // Noise does not compress: the archive needs about 3 MB.
    RunFiles::write(source + "/big.bin", RunFiles::noise(3 << 20));
    const QString small = child.folder("small");
    ChildDisk::Tmpfs disk(small, "1m");
    if (!disk.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    const QString closed = child.folder("closed");
    // Root's folder, which the child's user may read and not write.
    ASSERT_EQ(::chown(QFile::encodeName(closed).constData(), 0, 0), 0);
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther));
    struct Case
    {
        const char *name;
        QString destination;
        QString said;
        QString notSaid;
    };
    const Case cases[] = {
        {"a full disk", disk.path, "the disk is full", "permission denied"},
        {"a folder the user may not write", closed, "permission denied (you may not write in its folder)",
         "the disk is full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeDocs(c.destination);
        const QStringList log = runScheduled();
        EXPECT_TRUE(logHas(log, c.said)) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, c.notSaid)) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "disk full or no access")) << log.join('\n').toStdString();
        EXPECT_EQ(logHas(log, "The destination " + c.destination + " has "), QString(c.name) == "a full disk")
            << log.join('\n').toStdString();
        EXPECT_EQ(QDir(c.destination).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The Progress figures of a run by hand whose folder is listed and files read slowly (each
// listing and read held a while): no remaining time of 00:00:00 while most of the work is
// ahead; the elapsed time counts from the run's start, before the first file; the caption
// beside the completion box tells of no work going on.
TEST_F(ChildCauseTest, ProgressSaysEstimatingFirstCountsFromTheStartAndShowsTheEndedCaption)
{
    ChildHand hand(child);
    for (const QString &why : {hand.unusable(), ChildProgram::cannotInjectFaults()}) {
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    QStringList slow;
    for (int file = 0; file < 24; ++file) {
        const QString path = source + QString("/slow%1.bin").arg(file);
        RunFiles::write(path, RunFiles::noise(128 << 10));
        slow << "-P" << path;
    }
    writeDocs(dest);
    child.byHandOnly("Docs");
    child.setOption("ShowMessage", "1");
    child.setOption("ShowSummary", "0");
    // The file list is slow too: each listing of the source folder is held 2.5 s.
    child.injectFaults(slow + QStringList{"-P", source, "-e", "inject=pread64:delay_enter=1000000", "-e",
                                          "inject=getdents64:delay_enter=2500000"});
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.runFromBackupMenu("Docs"));
    const QDateTime started = QDateTime::currentDateTime();

    // The main window's caption and time text, until the completion box shows.
    const QRegularExpression doing(R"(^Doing the backup\.\.\.\((\d+)%\)$)");
    const QRegularExpression times(R"(Elapsed Time: (\d+):(\d\d):(\d\d)(?:  Time Remaining: (.*))?)");
    QStringList wrong;
    QStringList remaining;
    QString endedTitle;
    QString endedTime;
    const bool ended = ChildProgram::waitFor(
        [&] {
            QString title;
            QString labels;
            bool boxShown = false;
            for (const QJsonValue &window : hand.windows()) {
                if (window["name"].toString() == "frmMain") {
                    title = window["title"].toString();
                    labels = window["labels"].toString();
                } else if (window["text"].toString().contains(ChildOutput::Completed)) {
                    boxShown = true;
                }
            }
            const QRegularExpressionMatch time = times.match(labels);
            if (boxShown) {
                endedTitle = title;
                endedTime = time.captured(0);
                return true;
            }
            const QRegularExpressionMatch percent = doing.match(title);
            if (percent.hasMatch() && time.hasMatch() && !time.captured(4).isEmpty()) {
                remaining << time.captured(4);
                if (percent.captured(1).toInt() < 90 && time.captured(4) == "00:00:00")
                    wrong << title + " " + time.captured(0);
            }
            return false;
        },
        ChildProgram::GuardMilliseconds);
    const qint64 runSeconds = started.secsTo(QDateTime::currentDateTime());
    ASSERT_TRUE(hand.press("Return"));
    child.stop();
    ASSERT_TRUE(ended) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(wrong, QStringList()) << remaining.join(", ").toStdString();
    ASSERT_FALSE(remaining.isEmpty()) << "no time remaining was shown";
    EXPECT_EQ(endedTitle, "Pendrel - Docs");
    // The whole run's time, the file list's five seconds and more with it.
    const QRegularExpressionMatch time = times.match(endedTime);
    ASSERT_TRUE(time.hasMatch()) << endedTime.toStdString();
    const qint64 elapsed = time.captured(1).toInt() * 3600 + time.captured(2).toInt() * 60 + time.captured(3).toInt();
    EXPECT_GE(elapsed, runSeconds - 3);
    EXPECT_LE(elapsed, runSeconds + 3);
    EXPECT_TRUE(time.captured(4).isEmpty()) << endedTime.toStdString();
}

} // namespace
