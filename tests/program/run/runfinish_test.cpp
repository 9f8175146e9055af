#include "platform/clock/clock.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/archivename.h"
#include "program/run/archiverecord.h"
#include "program/run/backup.h"
#include "program/run/diskprompt.h"
#include "program/run/pendingarchive.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/viewers/drawingbox.h"
#include "program/viewers/frmlogviewer.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using RunFiles::listing;
using RunFiles::noise;
using RunFiles::tool;
using RunFiles::write;

const QString Succeeded = ZipEngine::CodeText(ZipResult::KindResult, ZipResult::Success);

// The files of the folder with their bytes.
QMap<QString, QByteArray> listedContents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : listing(folder))
        files.insert(name, RunFiles::read(folder + '/' + name));
    return files;
}

// The names of a split set: its pieces "Data.z01" … and the archive "Data.zip", in the
// order of a listing by name.
QStringList splitSet(const QString &base, int pieces)
{
    QStringList names;
    for (int n = 1; n < pieces; ++n)
        names << base + QString(".z%1").arg(n, 2, 10, QChar('0'));
    names << base + ".zip";
    names.sort();
    return names;
}

// The entries an archive holds, by name.
QStringList entryNames(const QString &archive)
{
    QProcess unzip;
    unzip.start("7z", {"l", "-slt", "-ba", archive});
    unzip.waitForFinished(ChildProgram::GuardMilliseconds);
    QStringList names;
    for (const QString &line : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Path = "))
            names << QFileInfo(line.mid(7).trimmed()).fileName();
    return names;
}

// A main window on a configuration file, a source tree and an empty destination.
class RunFinishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = m_dir.filePath("source");
        dest = m_dir.filePath("dest");
        QDir().mkpath(dest);
        config = modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB");
        write(config, "[Backup]\r\nStatus=OK\r\n");
        TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
        QObject::connect(run.window->XZip, &ZipEngine::ProcessCompleted64, run.window,
                         [this](qint32, qint32, qint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32,
                                quint32, short, int xResult) { results << xResult; });
    }
    void TearDown() override
    {
        TestClock::setSource({});
        modProfile::ZVBFile.clear();
    }

    GeneralOptions *general() { return run.window->findChild<GeneralOptions *>("GeneralOptions"); }
    ZipOptions *zip() { return run.window->findChild<ZipOptions *>("ZipOptions"); }
    // One run of the configuration, its boxes answered by their default buttons.
    QStringList runOnce()
    {
        modProfile::ZVBFile = config; // the end of each run forgets it
        MessageRecorder recorder;
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        return recorder.boxes;
    }
    // One run of the configuration, each box answered OK. With `swapDisks`, the first request
    // for each next disk (#2, #3, …) takes the disk in the drive out (its folder `folder`
    // becomes `folder`-out<n>, n counting the disks taken out) and puts a blank disk in.
    QStringList runOnDisks(const QString &folder, bool swapDisks, int &disksTakenOut)
    {
        modProfile::ZVBFile = config; // the end of each run forgets it
        MessageRecorder recorder;
        recorder.answers = QList<QMessageBox::StandardButton>(16, QMessageBox::Ok); // each next part: OK
        static const QRegularExpression nextDisk("^Please insert disk #([2-9])\\r\\n");
        QSet<int> exchanged;
        recorder.onBox = [&](const QString &box) {
            const QRegularExpressionMatch request = nextDisk.match(box);
            if (!swapDisks || !request.hasMatch() || exchanged.contains(request.captured(1).toInt()))
                return;
            exchanged.insert(request.captured(1).toInt());
            ++disksTakenOut;
            ASSERT_TRUE(QDir().rename(folder, folder + QString("-out%1").arg(disksTakenOut)));
            ASSERT_TRUE(QDir().mkpath(folder));
        };
        results.clear();
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        return recorder.boxes;
    }
    // Splits the archive into pieces of 64 KiB, stored without compression.
    void splitSmall()
    {
        zip()->setCompLevel(0);
        zip()->setSplitting(1);
        zip()->setSplitSize("64");
    }
    // The sources refreshed into /dest/Data.zip, split in small pieces on the one disk.
    void refreshSplitSet()
    {
        run.addSource(source);
        splitSmall();
        run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanNever(true);
        run.setDestination(dest, "Data.zip", 2);
    }
    QString status() const { return RunFiles::stored(config, "Backup", "Status"); }
    // The request for disk `number` into the drive at `drive`.
    static QString diskRequest(int number, const QString &drive)
    {
        return QString("Please insert disk #%1\r\nDrive: %2    Backup: Nightly").arg(number).arg(drive);
    }
    // Of the last run: a run starts with an empty trace.
    int failedLines() const { return int(run.trace().count("Backup Process Failed!")); }

    QTemporaryDir m_dir;
    RunWindow run;
    QString source;
    QString dest;
    QString config;
    // The results of the engine's completions, in order.
    QList<int> results;
};

// The offset of the first entry's data in an archive.
qint64 firstEntryData(const QByteArray &zip)
{
    const auto word = [&zip](int at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
    return 30 + word(26) + word(28);
}

// A real zip with the archive test on: the test's completion ends the run. Until the test
// has passed, the new archive (an update of the old one too) waits under a name of its
// own and the old one keeps its name: a damaged new archive fails the run and goes, the
// old one stays byte for byte. The CD page
// switched on after the zip deletes nothing.
TEST_F(RunFinishTest, ArchiveTestEndsTheRun)
{
    struct Case
    {
        const char *name;
        bool damage;
        bool nativeAfterZip;
        // The existing-file action: overwrite, or refresh (an update of the old archive).
        int ifExist;
    };
    const Case cases[] = {{"clean", false, false, 1},
                          {"byte flipped", true, false, 1},
                          {"refresh, byte flipped", true, false, 2},
                          {"refresh, clean", false, false, 2},
                          {"native writing after the zip", false, true, 1}};
    write(source + "/a.bin", noise(5000));
    run.addSource(source);
    general()->setAutoVerify(1);
    frmLogViewer::install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config; // the end of each run forgets it
        run.setDestination(dest, "Data.zip", c.ifExist);
        write(source + QString("/%1.txt").arg(c.name), c.name);
        run.cd->nativeWrite = 0;
        MessageRecorder recorder;
        results.clear();
        const QString archive = dest + "/Data.zip";
        const QByteArray previous = RunFiles::read(archive);
        run.window->DoBackup();
        // The zip armed the test and showed nothing yet.
        ASSERT_TRUE(run.window->RunOpen());
        EXPECT_TRUE(run.window->tmrVerify->isActive());
        EXPECT_TRUE(recorder.boxes.isEmpty());
        // The zip's statistics wait in the log viewer for the end of the run.
        auto *viewer = qobject_cast<frmLogViewer *>(LogViewerWindow::loaded());
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->chkShowStats->isChecked());
        EXPECT_FALSE(viewer->chkShowStats->isHidden());
        const QString pending = run.window->XZip->ArchivePath();
        EXPECT_EQ(QFileInfo(pending).absolutePath(), dest);
        EXPECT_TRUE(QFileInfo(pending).fileName().startsWith('.')) << pending.toStdString();
        EXPECT_EQ(RunFiles::read(archive), previous);
        const QString reference = m_dir.filePath("reference.zip");
        QFile::remove(reference);
        QFile::copy(pending, reference);
        if (c.damage) {
            QFile file(pending);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 at = firstEntryData(file.readAll()) + 100;
            file.seek(at);
            char byte = 0;
            file.getChar(&byte);
            file.seek(at);
            file.putChar(char(byte ^ 0x40));
        }
        if (c.nativeAfterZip)
            run.cd->nativeWrite = 1;
        run.window->tmrVerify_Timer();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(results[0], ZipResult::Success);
        const QStringList trace = run.trace();
        ASSERT_FALSE(trace.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(pending));
        if (c.damage) {
            EXPECT_EQ(RunFiles::read(archive), previous);
            const QString failure = ZipEngine::CodeText(ZipResult::KindResult, results[1]);
            EXPECT_NE(results[1], ZipResult::Success);
            EXPECT_EQ(trace.last(), "Backup Process Failed!");
            EXPECT_EQ(recorder.boxes, QStringList{Succeeded + "\r\n" + failure});
            EXPECT_EQ(status(), "Error");
        } else {
            // The run's duration, to its end, closes the trace.
            ASSERT_GE(trace.size(), 2);
            EXPECT_EQ(trace[trace.size() - 2], "Testing Completed Successfully");
            EXPECT_TRUE(trace.last().startsWith("Backup Duration: ")) << trace.last().toStdString();
            EXPECT_EQ(recorder.boxes, QStringList{Succeeded + "\r\nTesting Completed Successfully"});
            EXPECT_EQ(status(), "OK");
            EXPECT_EQ(tool("cmp", {reference, archive}), 0);
        }
        EXPECT_EQ(run.cd->writes, 0);
        EXPECT_EQ(listing(dest), QStringList{"Data.zip"});
        EXPECT_EQ(LogViewerWindow::loaded(), nullptr);
    }
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
}

// The chart of a run gives the sizes the run's log gives: whole kilobytes to the nearest,
// grouped alike, so a backup of a few bytes is 0 Kb on both.
TEST_F(RunFinishTest, TheChartGivesTheSizesOfTheLog)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        int kilobytes;
    };
    const Case cases[] = {{"three bytes", "abc", 0}, {"noise", noise(1600), 2}, {"text", QByteArray(2500000, 'x'), 2441}};
    // The run waits for its archive test with the chart drawn.
    general()->setAutoVerify(1);
    frmLogViewer::install();
    const QRegularExpression sizes(QStringLiteral(R"(^(\S+) Kb compressed to (\S+) Kb \((-?\d+)%\))"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = source + u'/' + QString::fromLatin1(c.name);
        write(folder + "/file.bin", c.content);
        NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
        run.addSource(folder);
        run.setDestination(dest, "Data.zip", 1);
        modProfile::ZVBFile = config; // the end of each run forgets it
        MessageRecorder recorder;
        run.window->DoBackup();
        ASSERT_TRUE(run.window->RunOpen());
        auto *viewer = qobject_cast<frmLogViewer *>(LogViewerWindow::loaded());
        ASSERT_NE(viewer, nullptr);
        const QImage chart = viewer->DrawArea->image();
        const QSize chartBox = viewer->DrawArea->size();
        QRegularExpressionMatch logged;
        for (const QString &line : run.trace())
            if (const QRegularExpressionMatch match = sizes.match(line); match.hasMatch())
                logged = match;
        ASSERT_TRUE(logged.hasMatch()) << run.trace().join('\n').toStdString();
        run.window->tmrVerify_Timer();
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "OK");
        EXPECT_EQ(LogViewerWindow::loaded(), nullptr);

        // The chart drawn from the log's figures, in a box of the same size.
        const QLocale locale;
        bool read[3] = {};
        frmLogViewer fromTheLog;
        fromTheLog.DrawArea->resize(chartBox);
        fromTheLog.DoChart(locale.toLongLong(logged.captured(1), &read[0]), locale.toLongLong(logged.captured(2), &read[1]),
                           logged.captured(3).toInt(&read[2]));
        ASSERT_TRUE(read[0] && read[1] && read[2]) << logged.captured(0).toStdString();
        EXPECT_EQ(locale.toLongLong(logged.captured(1)), c.kilobytes);
        EXPECT_TRUE(chart == fromTheLog.DrawArea->image()) << logged.captured(0).toStdString();
    }
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
}

// Overwrite: after a failed or cancelled zip the old archive is as it was; after success
// nothing is left beside the new one. A zip that leaves out a file gone during the run
// keeps the old archive as a numbered copy and fails the run.
TEST_F(RunFinishTest, OverwriteKeepsTheOldArchiveUntilTheZipSucceeds)
{
    write(source + "/a.bin", noise(3000));
    write(source + "/b.bin", noise(2000));
    const QString archive = dest + "/Data.zip";
    const QString previous = m_dir.filePath("previous.zip");
    ASSERT_EQ(tool("zip", {"-qj", previous, source + "/a.bin"}), 0);
    bool cancel = false;
    bool removeA = false;
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (cancel)
            run.window->XZip->setAbortRequested(true);
        if (removeA)
            QFile::remove(source + "/a.bin");
    }, Qt::DirectConnection);
    struct Case
    {
        const char *name;
        QString sourceSpec;
        bool cancel;
        bool removeA;
        int result;
        QStringList after;
    };
    const Case cases[] = {
        {"every source missing", m_dir.filePath("gone/*.bin"), false, false, ZipResult::NothingToDo, {"Data.zip"}},
        {"cancelled", source, true, false, ZipResult::Aborted, {"Data.zip"}},
        {"success", source, false, false, ZipResult::Success, {"Data.zip"}},
        {"a file gone during the run", source, false, true, ZipResult::CompletedWithErrors, {"Data.zip", "Data1.zip"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config; // the end of each run forgets it
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(previous, archive));
        // The configuration's own archive: its record names it.
        RunFiles::recordOwn(config, archive, {archive});
        NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
        run.addSource(c.sourceSpec);
        run.setDestination(dest, "Data.zip", 1);
        cancel = c.cancel;
        removeA = c.removeA;
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes}; // go on despite the warnings
        results.clear();
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0], c.result);
        const bool replaced = c.result == ZipResult::Success || c.result == ZipResult::CompletedWithErrors;
        EXPECT_EQ(tool("cmp", {previous, archive}), replaced ? 1 : 0);
        EXPECT_EQ(listing(dest), c.after);
        EXPECT_EQ(status(), c.result == ZipResult::Success ? "OK" : "Error");
        if (c.removeA) {
            EXPECT_EQ(tool("cmp", {previous, dest + "/Data1.zip"}), 0);
            EXPECT_EQ(tool("unzip", {"-tq", archive}), 0);
            const QStringList trace = run.trace();
            EXPECT_TRUE(trace.contains("The previous archive is kept as " + dest + "/Data1.zip"))
                << trace.join('\n').toStdString();
            EXPECT_TRUE(trace.contains(archive + " Processed  1 of  2 files ( 1 files skipped)"))
                << trace.join('\n').toStdString();
            EXPECT_EQ(trace.last(), "Backup Process Failed!");
        }
        run.window->XZip->setAbortRequested(false);
    }
}

// Another user's link put, while the run writes, at the name the run is to put its archive
// under, in a folder others can write: the archive is not put in its place, and the run's
// log and its results say why, naming the link and whose it is, never only that the archive
// could not be written; what the link leads to is left as it was.
TEST_F(RunFinishTest, ALinkAtTheArchivesNameWhileItIsWrittenIsNamedWithWhoseItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link is made by root";
    constexpr uid_t Other = 65533;
    write(source + "/a.bin", noise(3000));
    ASSERT_EQ(::chmod(QFile::encodeName(dest).constData(), 01777), 0);
    const QString precious = m_dir.filePath("precious.txt");
    write(precious, "the user's own");
    QString planted;
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (!planted.isEmpty())
            return;
        planted = run.window->XZip->ArchivePath();
        const QByteArray name = QFile::encodeName(planted);
        EXPECT_EQ(::symlink(QFile::encodeName(precious).constData(), name.constData()), 0);
        EXPECT_TRUE(TestEnvironment::giveToUser(planted, Other));
    }, Qt::DirectConnection);
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 1);
    const QStringList boxes = runOnce();
    ASSERT_FALSE(planted.isEmpty());
    ASSERT_EQ(results, QList<int>{ZipResult::CannotWriteArchive});
    EXPECT_EQ(RunFiles::read(precious), "the user's own");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    const struct passwd *account = ::getpwuid(Other);
    const QString said = planted + " is a symbolic link in a folder others can write; it was not followed. The link "
                         "belongs to another user (" + (account ? QString::fromLocal8Bit(account->pw_name)
                                                                : QString::number(Other)) + ").";
    const QStringList trace = run.trace();
    const qsizetype failed = trace.indexOf(ZipEngine::CodeText(ZipResult::KindResult, ZipResult::CannotWriteArchive));
    ASSERT_GE(failed, 0) << trace.join('\n').toStdString();
    ASSERT_LT(failed + 1, trace.size()) << trace.join('\n').toStdString();
    EXPECT_TRUE(trace[failed + 1].endsWith(said)) << trace.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(boxes.cbegin(), boxes.cend(), [&](const QString &box) { return box.contains(said); }))
        << boxes.join('\n').toStdString();
}

// A zip spanned over two removable "disks" (one folder behind a fake drive): the first
// holds files and is wiped after two questions, the second is asked for by number. The
// parts, joined under split names, make one sound archive.
TEST_F(RunFinishTest, SpannedOverTwoRemovableDisks)
{
    const QString disk = m_dir.filePath("disk");
    const QString firstDisk = m_dir.filePath("first-disk");
    write(disk + "/old/junk.txt", "junk");
    write(disk + "/readme.txt", "old");
    QFile::setPermissions(disk + "/readme.txt", QFileDevice::ReadOwner);
    write(m_dir.filePath("outside/keep.txt"), "keep");
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 400 * 1024);
    write(source + "/one.bin", noise(250 * 1024));
    write(source + "/two.bin", noise(200 * 1024));
    run.addSource(source);
    run.setDestination(disk, "Data.zip");
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    {
        MessageRecorder note; // the General page's note on the wipe
        general()->setchkWipeTarget(1);
    }

    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok};
    recorder.onBox = [&](const QString &box) {
        if (!box.startsWith("Please insert disk #2"))
            return;
        // The first disk comes out, an empty one goes in.
        ASSERT_TRUE(QDir().rename(disk, firstDisk));
        ASSERT_TRUE(QDir().mkpath(disk));
    };
    run.window->DoBackup();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(results, QList<int>{ZipResult::Success});
    EXPECT_EQ(recorder.boxes,
              QStringList({"Insert Disk | The disk you have inserted is not empty.  Do you wish to erase?\r\n\r\n"
                           "(A response of No will allow an append/change of disk)",
                           "ERASE MEDIA | This action will remove ALL FILES on drive " + disk +
                               "\r\nAre you sure you wish to continue?",
                           diskRequest(2, disk), Succeeded}));
    EXPECT_EQ(status(), "OK");
    // The wipe emptied the disk and nothing beside it.
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("outside/keep.txt")));
    EXPECT_EQ(QDir(firstDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Data.zip"});
    EXPECT_EQ(listing(disk), QStringList{"Data.zip"});

    const QString joined = m_dir.filePath("joined");
    QDir().mkpath(joined);
    ASSERT_TRUE(QFile::copy(firstDisk + "/Data.zip", joined + "/Data.z01"));
    ASSERT_TRUE(QFile::copy(disk + "/Data.zip", joined + "/Data.zip"));
    EXPECT_EQ(tool("7z", {"t", joined + "/Data.zip"}), 0);
}

// Disk 2 of a spanned run is write-protected (a read-only file system in the drive): the
// run says so and asks for another disk; cancelled there, the run fails, and its results
// say that disk 1 holds an incomplete set and where the previous backup is.
TEST_F(RunFinishTest, AWriteProtectedDiskIsExchangedOrTheResultsSayWhatDiskOneHolds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only file system is mounted for disk 2: the tests must run as root";
    const QString disk = m_dir.filePath("disk");
    const QString firstDisk = m_dir.filePath("first-disk");
    write(disk + "/Data.zip", "the previous backup");
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 400 * 1024);
    write(source + "/one.bin", noise(250 * 1024));
    write(source + "/two.bin", noise(200 * 1024));
    run.addSource(source);
    run.setDestination(disk, "Data.zip");
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);

    bool mounted = false;
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Ok, QMessageBox::Cancel};
    recorder.onBox = [&](const QString &box) {
        if (!box.startsWith("Please insert disk #2"))
            return;
        // The first disk comes out, a write-protected one goes in.
        ASSERT_TRUE(QDir().rename(disk, firstDisk));
        ASSERT_TRUE(QDir().mkpath(disk));
        mounted = ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_RDONLY, "size=1m") == 0;
    };
    run.window->DoBackup();
    if (mounted)
        ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    ASSERT_TRUE(mounted);
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(status(), "Error");
    ASSERT_GE(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes[1], "This disk cannot be written: it is write-protected or read-only.\r\n\r\n" +
                                     diskRequest(2, disk));
    const QStringList trace = run.trace();
    EXPECT_TRUE(trace.contains("Disk 1 holds an incomplete set: its Data.zip is the first part of this failed backup "
                               "and cannot be restored."))
        << trace.join('\n').toStdString();
    EXPECT_TRUE(trace.contains("The previous backup is kept on disk 1 as Data1.zip")) << trace.join('\n').toStdString();
    EXPECT_EQ(RunFiles::read(firstDisk + "/Data1.zip"), "the previous backup");
}

// Cancel at disk 2 of a spanned run with disk 1 still in the drive: the run's part goes
// from it and the previous backup gets its name back there. The results say what the
// disk holds now, the previous backup whole, and call no disk part of the failed backup.
TEST_F(RunFinishTest, CancelAtDiskTwoWithDiskOneInTheDriveNamesThePreviousBackupWhole)
{
    const QString disk = m_dir.filePath("disk");
    write(disk + "/Data.zip", "the previous backup");
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 400 * 1024);
    write(source + "/one.bin", noise(250 * 1024));
    write(source + "/two.bin", noise(200 * 1024));
    run.addSource(source);
    run.setDestination(disk, "Data.zip");
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Cancel};
    run.window->DoBackup();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(status(), "Error");
    ASSERT_FALSE(recorder.boxes.isEmpty());
    EXPECT_TRUE(recorder.boxes[0].startsWith("Please insert disk #2")) << recorder.boxes[0].toStdString();
    const QStringList trace = run.trace();
    EXPECT_TRUE(trace.contains("The previous backup is whole on the disk in the drive, under its own name Data.zip."))
        << trace.join('\n').toStdString();
    EXPECT_TRUE(trace.filter("holds an incomplete set").isEmpty()) << trace.join('\n').toStdString();
    EXPECT_TRUE(trace.filter(" holds part ").isEmpty()) << trace.join('\n').toStdString();
    EXPECT_TRUE(trace.filter("Data1.zip").isEmpty()) << trace.join('\n').toStdString();
    EXPECT_EQ(listing(disk), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(disk + "/Data.zip"), "the previous backup");
}

// Cancel at disk 3 of a spanned run: the results name what disk 1 and disk 2 hold, each a
// part of the failed backup that cannot be restored, and what to do with them, as the
// disk in the drive was found: disk 2 still in the drive has its part removed, and is
// named no more.
TEST_F(RunFinishTest, CancelAtDiskThreeSaysWhatEveryDiskHolds)
{
    struct Case
    {
        const char *name;
        bool diskTwoOut;
    };
    write(source + "/one.bin", noise(300 * 1024));
    run.addSource(source);
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    for (const Case &c : {Case{"disk 2 taken out", true}, Case{"disk 2 still in the drive", false}}) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config; // the end of each run forgets it
        const QString disk = m_dir.filePath(QString("disk-%1").arg(c.diskTwoOut));
        QDir().mkpath(disk);
        FakeDrives &drives = FakeDrives::install();
        drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
        drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 200 * 1024);
        run.setDestination(disk, "Data.zip");
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Ok, QMessageBox::Cancel};
        int exchanged = 0;
        recorder.onBox = [&](const QString &box) {
            if (!box.startsWith("Please insert disk #2") && !(c.diskTwoOut && box.startsWith("Please insert disk #3")))
                return;
            // The written disk comes out, an empty one goes in.
            ASSERT_TRUE(QDir().rename(disk, disk + QString("-%1").arg(++exchanged)));
            ASSERT_TRUE(QDir().mkpath(disk));
        };
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "Error");
        ASSERT_GE(recorder.boxes.size(), 2) << recorder.boxes.join('\n').toStdString();
        EXPECT_EQ(recorder.boxes[1], diskRequest(3, disk));
        const QStringList trace = run.trace();
        EXPECT_TRUE(trace.contains("Disk 1 holds an incomplete set: its Data.zip is the first part of this failed "
                                   "backup and cannot be restored."))
            << trace.join('\n').toStdString();
        EXPECT_EQ(trace.contains("Disk 2 holds part 2 of this failed backup, which cannot be restored: erase it "
                                 "before it takes another backup."),
                  c.diskTwoOut)
            << trace.join('\n').toStdString();
        EXPECT_EQ(trace.filter(" holds part ").size(), c.diskTwoOut ? 1 : 0) << trace.join('\n').toStdString();
        EXPECT_EQ(listing(disk), QStringList{});
    }
}

// What a full disk says takes its room: the previous backup set aside on it, the previous
// set's parts it holds (which Create New File keeps), other files (a few by name, the rest
// counted), or several of them; and what to do, the previous backup's Cancel only where one
// is on the disk. Nothing known, nothing added.
TEST(FullDiskWords, TheRequestNamesWhatTakesTheRoom)
{
    struct Case
    {
        const char *name;
        QString setAside;
        QString previous;
        QMap<int, QString> parts;
        bool createNew;
        QStringList others;
        QString said;
        QMap<int, QString> older = {};
        bool olderAside = false;
    };
    const QString keepPrevious = ": insert a disk with more room, or Cancel to keep the previous backup as it was.";
    const QString keepOlder = ": insert a disk with more room, or Cancel to keep its older sets as they were.";
    const Case cases[] = {
        {"the previous backup set aside", "/media/usb/Data1.zip", {}, {}, false, {},
         " Its room is taken by the previous backup, which this run set aside on it as Data1.zip" + keepPrevious},
        {"the previous backup under its own name again", {}, "/media/usb/Data.zip", {}, true, {},
         " Its room is taken by the previous backup, Data.zip, which this run keeps" + keepPrevious},
        {"a part Create New File keeps", {}, {}, {{2, "/media/usb/Data.z02"}}, true, {},
         " Its room is taken by part 2 of this backup's previous set (Data.z02), which Create New File keeps" +
             keepPrevious},
        {"parts the run keeps", {}, {}, {{2, "/media/usb/Data.z02"}, {3, "/media/usb/Data.z03"}}, false, {},
         " Its room is taken by parts 2, 3 of this backup's previous set (Data.z02, Data.z03), which this run keeps" +
             keepPrevious},
        {"others' files", {}, {}, {}, true, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
         " Its room is taken by files this backup did not write (a.txt, b.txt, c.txt, 2 more), which it never "
         "removes: insert a disk with more room, or Cancel."},
        {"all of them", "/media/usb/Data1.zip", {}, {{2, "/media/usb/Data.z02"}}, true, {"notes.txt"},
         " Its room is taken by the previous backup, which this run set aside on it as Data1.zip, part 2 of this "
         "backup's previous set (Data.z02), which Create New File keeps, and files this backup did not write "
         "(notes.txt), which it never removes" +
             keepPrevious},
        {"nothing known", {}, {}, {}, true, {}, {}},
        // The backup's older sets, which Keep last keeps, are called so.
        {"an older set set aside", "/media/usb/Data1.zip", {}, {}, true, {},
         " Its room is taken by an older set of this backup, which this run set aside on it as Data1.zip" + keepOlder,
         {}, true},
        {"an older set under its own name again", {}, "/media/usb/Data.zip", {}, true, {},
         " Its room is taken by an older set of this backup, Data.zip, which this run keeps" + keepOlder, {}, true},
        {"parts of older sets", {}, {}, {}, true, {},
         " Its room is taken by parts 2, 3 of this backup's older sets (Data.z02, Data.z03), which it keeps" + keepOlder,
         {{2, "/media/usb/Data.z02"}, {3, "/media/usb/Data.z03"}}},
        {"older and previous", {}, {}, {{2, "/media/usb/Data1.z02"}}, true, {},
         " Its room is taken by part 2 of this backup's previous set (Data1.z02), which Create New File keeps and "
         "part 2 of an older set of this backup (Data.z02), which it keeps" +
             keepPrevious,
         {{2, "/media/usb/Data.z02"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiskPrompt::roomTaken(c.setAside, c.previous, c.parts, c.createNew, c.others, c.older, c.olderAside),
                  c.said);
    }
}

// What a run says it would remove for room, and a scheduled run why it did not: the
// previous backup set aside and the previous set's parts on the disk, by name, a name that
// is no UTF-8 escaped; whether the rest of the new set fits; a size not known said so. Files
// of an older set only: the previous backup is said to lose nothing, and Cancel removes
// nothing. Whether the rest is known to fit: only a known size, within what the disk then
// takes, and only where that is room for a part at all.
TEST(FullDiskWords, TheRoomQuestionNamesWhatWouldGoAndWhetherTheNewSetFits)
{
    using PendingArchive::KeptFile;
    const QList<KeptFile> files{
        {"/media/usb/Data1.zip", "the previous backup", true, true},
        {"/media/usb/Data.z02", "part 2 of this backup's previous set", true, false},
        {QString("/media/usb/D") + QChar(0xdcff) + ".z03", "part 3 of this backup's previous set", true, false}};
    const QString question = DiskPrompt::removeForRoom(2, files, false, 3 << 20);
    EXPECT_TRUE(question.startsWith("The disk in the drive has no room for part 2 of the new set. To make room, the run "
                                    "would remove from it the previous backup, which this run set aside on it as "
                                    "Data1.zip, and part 2 of this backup's previous set, Data.z02, and part 3 of this "
                                    "backup's previous set, D\\xFF.z03. From then on the previous backup is not whole"))
        << question.toStdString();
    EXPECT_TRUE(question.contains("may need more than the 3.00 MiB this disk then has")) << question.toStdString();
    EXPECT_TRUE(question.endsWith("Cancel stops and keeps the previous backup whole.")) << question.toStdString();
    EXPECT_TRUE(DiskPrompt::removeForRoom(1, files.mid(1), true, 0)
                    .contains("The rest of the new set fits on this disk once they are removed."));
    EXPECT_TRUE(DiskPrompt::keptForRoom(1, files.mid(0, 1), -1, 1000)
                    .contains("did not remove from it the previous backup, which this run set aside on it as "
                              "Data1.zip: the rest of the new set, of a size not known, is not known to fit in the "
                              "1000 bytes their removal would leave"));
    const QList<KeptFile> older{{"/media/usb/Data1.zip", "part 1 of an older set of this backup", false, true}};
    const QString olderQuestion = DiskPrompt::removeForRoom(1, older, false, 1 << 20);
    EXPECT_TRUE(olderQuestion.contains("remove from it part 1 of an older set of this backup, which this run set aside "
                                       "on it as Data1.zip. From then on that set is not whole; nothing of the previous "
                                       "backup is removed."))
        << olderQuestion.toStdString();
    EXPECT_FALSE(olderQuestion.contains("previous backup is not whole")) << olderQuestion.toStdString();
    EXPECT_TRUE(olderQuestion.endsWith("Cancel stops and removes nothing.")) << olderQuestion.toStdString();
    EXPECT_TRUE(DiskPrompt::keptForRoom(1, older, -1, 1000).contains("They are kept as they were;"));
    EXPECT_EQ(DiskPrompt::keptAsAnswered(older, true), "The run was stopped before it removed the files of an older set "
                                                       "of this backup on the disk in the drive: nothing was removed.");
    EXPECT_EQ(DiskPrompt::keptAsAnswered(files, false),
              "The previous backup's files on the disk in the drive were kept, as asked.");

    struct Case
    {
        const char *name;
        qint64 free;
        qint64 bytes;
        qint64 bytesLeft;
        bool suffices;
    };
    constexpr qint64 reserve = ZipSplitSink::DiskReserve;
    constexpr qint64 piece = ZipSplitSink::MinimumPieceSize;
    const Case cases[] = {
        {"fits exactly", 1000, 500 << 10, 1000 + (500 << 10) - reserve, true},
        {"one byte more", 1000, 500 << 10, 1001 + (500 << 10) - reserve, false},
        {"size not known", 1000, 500 << 10, -1, false},
        {"nothing left, but no room for a part", 0, reserve + piece - 1, 0, false},
        {"nothing left, room for a part", 0, reserve + piece, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PendingArchive::RoomOfPrevious room;
        room.free = c.free;
        room.bytes = c.bytes;
        EXPECT_EQ(room.suffices(c.bytesLeft), c.suffices);
    }
}

// Disk 1 of a spanned run has no room left once the run has set the previous backup aside
// on it: before the request, which lets the disk be taken out, the previous backup has its
// own name back there; the request says the room is the previous backup's, and what to do;
// Cancel there leaves the previous backup under its own name.
TEST_F(RunFinishTest, AFullDiskSaysThePreviousBackupSetAsideTakesItsRoom)
{
    const QString disk = m_dir.filePath("disk");
    write(disk + "/Data.zip", "the previous backup");
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 100 * 1024);
    write(source + "/one.bin", noise(250 * 1024));
    run.addSource(source);
    run.setDestination(disk, "Data.zip");
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Cancel};
    QStringList atTheRequest;
    recorder.onBox = [&](const QString &) { atTheRequest = listing(disk); };
    run.window->DoBackup();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(status(), "Error");
    ASSERT_FALSE(recorder.boxes.isEmpty());
    EXPECT_EQ(recorder.boxes[0], "This disk is full. Its room is taken by the previous backup, Data.zip, which this "
                                 "run keeps: insert a disk with more room, or Cancel to keep the previous backup as "
                                 "it was.\r\n\r\n" +
                                     diskRequest(1, disk));
    EXPECT_EQ(atTheRequest, QStringList{"Data.zip"});
    EXPECT_EQ(listing(disk), QStringList{"Data.zip"});
    EXPECT_EQ(RunFiles::read(disk + "/Data.zip"), "the previous backup");
}

// Cancel at disk 2 of a spanned run, with a disk of another backup in the drive (its last
// disk, "Data.zip" like every disk of a set, and a file beside it): whether the run refused
// it as another backup (Wipe Target off) or asked to erase it (on), that disk stays byte for
// byte as it was; the previous backup waits on disk 1, as the results say.
TEST_F(RunFinishTest, CancelAtTheNextDiskLeavesAnotherBackupOnItAsItWas)
{
    struct Case
    {
        const char *name;
        int wipe;
        // Disk 1 (its old backup set aside) is appended to; then disk 2 is cancelled.
        QList<QMessageBox::StandardButton> answers;
        QString cancelledAt;
    };
    const Case cases[] = {
        {"wipe target off", 0, {QMessageBox::Ok, QMessageBox::Cancel},
         "This disk holds another backup: erase it, or insert another.\r\n\r\nPlease insert disk #2"},
        {"wipe target on", 1, {QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Cancel},
         "Insert Disk | The disk you have inserted is not empty.  Do you wish to erase?\r\n\r\n"
         "(A response of No will allow an append/change of disk)"},
    };
    write(source + "/one.bin", noise(250 * 1024));
    write(source + "/two.bin", noise(200 * 1024));
    run.addSource(source);
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        const QString disk = m_dir.filePath(QString("disk-%1").arg(c.wipe));
        const QString firstDisk = disk + "-first";
        const QString otherDisk = disk + "-other";
        write(disk + "/Data.zip", "the previous backup");
        write(otherDisk + "/Data.zip", "the last disk of another backup");
        write(otherDisk + "/notes.txt", "beside it");
        const QMap<QString, QByteArray> other = listedContents(otherDisk);
        FakeDrives &drives = FakeDrives::install();
        drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
        drives.add(disk, DriveInfo::Removable, "/dev/sdb1", 400 * 1024);
        run.setDestination(disk, "Data.zip");
        {
            MessageRecorder note; // the General page's note on the wipe
            general()->setchkWipeTarget(c.wipe);
        }
        MessageRecorder recorder;
        recorder.answers = c.answers;
        recorder.onBox = [&](const QString &box) {
            if (!box.startsWith("Please insert disk #2"))
                return;
            // Disk 1 comes out, the disk of another backup goes in.
            ASSERT_TRUE(QDir().rename(disk, firstDisk));
            ASSERT_TRUE(QDir().rename(otherDisk, disk));
        };
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "Error");
        EXPECT_TRUE(std::any_of(recorder.boxes.cbegin(), recorder.boxes.cend(),
                                [&](const QString &box) { return box.startsWith(c.cancelledAt); }))
            << recorder.boxes.join('\n').toStdString();
        EXPECT_EQ(listedContents(disk), other) << "the other backup's disk was changed";
        EXPECT_TRUE(run.trace().contains("The file " + disk + "/Data.zip is not one the run wrote (its size and "
                                         "bytes are those of no part it recorded): it is left as it is."))
            << run.trace().join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(firstDisk + "/Data1.zip"), "the previous backup");
        EXPECT_TRUE(run.trace().contains("The previous backup is kept on disk 1 as Data1.zip"))
            << run.trace().join('\n').toStdString();
    }
}

// A set spanned over one fixed disk (Always span) whose second part has gone from its
// folder when the run tests it: the run names the missing part by its file name and the
// folder to copy it into, not a disk to insert; OK looks again, and with the part back the
// test passes. "Read without them" reads what the other parts hold, Cancel stops the
// test at once; the run fails either way.
TEST_F(RunFinishTest, ATestedSetOnAFixedDiskAsksForItsMissingPartsByName)
{
    const QString prompt = "These parts of the archive are not in its folder: Data.z02.\r\n\r\nCopy them into " + dest +
                           " and press OK; Read without them reads what the other parts hold; Cancel stops.";
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        bool copiedBack;
        QString status;
    };
    const Case cases[] = {{"copied back, OK", QMessageBox::Ok, true, "OK"},
                          {"read without them", QMessageBox::Ignore, false, "Error"},
                          {"Cancel", QMessageBox::Cancel, false, "Error"}};
    write(source + "/one.bin", noise(150 * 1024));
    run.addSource(source);
    splitSmall();
    general()->setAutoVerify(1);
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanAlways(true);
    run.setDestination(dest, "Data.zip", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        ArchiveName::removeSet(dest + "/Data.zip");
        {
            MessageRecorder writing; // each next part is asked for: OK
            writing.answers = QList<QMessageBox::StandardButton>(4, QMessageBox::Ok);
            run.window->DoBackup();
            ASSERT_TRUE(run.window->RunOpen()) << writing.boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        }
        ASSERT_EQ(listing(dest), QStringList({"Data.z02", "Data.z03", "Data.zip"}));
        const QString aside = m_dir.filePath("Data.z02");
        ASSERT_TRUE(QFile::rename(dest + "/Data.z02", aside));
        MessageRecorder recorder;
        recorder.answers = {c.answer};
        recorder.onBox = [&](const QString &box) {
            if (box == prompt && c.copiedBack) {
                ASSERT_TRUE(QFile::rename(aside, dest + "/Data.z02"));
            }
        };
        run.window->tmrVerify_Timer();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_FALSE(recorder.boxes.isEmpty());
        EXPECT_EQ(recorder.boxes.first(), prompt);
        EXPECT_EQ(recorder.boxes.filter("Please insert disk").size(), 0) << recorder.boxes.join('\n').toStdString();
        EXPECT_EQ(status(), c.status) << recorder.boxes.join('\n').toStdString();
        QFile::rename(aside, dest + "/Data.z02");
    }
}

// The test's folder on a fixed drive, and in it a fixed disk of `capacity` bytes at `disk`,
// whose free space is what the files on it leave: read anew each time, so that a run sees
// the room its own removals make.
class FixedDiskOfSize : public DriveInfoProvider
{
public:
    FixedDiskOfSize(const QString &folder, const QString &disk, qint64 capacity)
        : m_folder(folder), m_disk(disk), m_capacity(capacity)
    {
    }
    QList<DriveInfo> drives() const override
    {
        qint64 used = 0;
        for (const QFileInfo &file : QDir(m_disk).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            used += file.size();
        return {fixed(m_folder, qint64(1) << 30), fixed(m_disk, m_capacity - used)};
    }

private:
    static DriveInfo fixed(const QString &root, qint64 available)
    {
        DriveInfo drive;
        drive.rootPath = root;
        drive.kind = DriveInfo::Fixed;
        drive.bytesAvailable = drive.bytesFree = available;
        drive.bytesTotal = available * 2;
        return drive;
    }
    QString m_folder;
    QString m_disk;
    qint64 m_capacity;
};

// The question before the run first removes the previous set's files for room.
const QString RemoveForRoomQuestion = QStringLiteral("To make room, the run would remove from it");

// A set spanned over one fixed disk (Always span, 64 KiB parts) run again under
// Overwrite: the previous set, moved to its numbered copy's names before the new one is
// written, goes whole, at the run's end or when the disk has no room for the new set's
// next part; either way the record forgets every one of its parts, not its first alone,
// and holds the new set's parts only.
TEST_F(RunFinishTest, ASetReplacedOnAFixedDiskLeavesNoPartOfItInTheRecord)
{
    struct Case
    {
        const char *name;
        // The disk's size: room for both sets, or for the previous one and a part of the new.
        qint64 capacity;
        bool forRoom;
    };
    const Case cases[] = {{"removed at the run's end", qint64(1) << 30, false}, {"removed for room", 320 << 10, true}};
    run.addSource(source);
    splitSmall();
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanAlways(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString disk = m_dir.filePath(c.forRoom ? "small-disk" : "large-disk");
        QDir().mkpath(disk);
        TestDriveInfo::install(std::make_unique<FixedDiskOfSize>(m_dir.path(), disk, c.capacity));
        write(config, "[Backup]\r\nStatus=OK\r\n");
        run.setDestination(disk, "Data.zip", 1);
        const QString archive = disk + "/Data.zip";
        const QStringList partFiles{archive, disk + "/Data.z02", disk + "/Data.z03"};
        const auto partsOnDisk = [&] {
            QMap<int, QString> parts;
            for (int n = 1; n <= partFiles.size(); ++n)
                parts.insert(n, ArchiveRecord::identify(partFiles[n - 1]));
            return parts;
        };
        QMap<int, QString> previous;
        for (const bool again : {false, true}) {
            SCOPED_TRACE(again ? "run again" : "first run");
            // Other bytes from the first on: no part of the new set is one of the previous set's.
            write(source + "/one.bin", noise(again ? 151 * 1024 : 150 * 1024));
            modProfile::ZVBFile = config; // the end of each run forgets it
            MessageRecorder recorder;
            recorder.answers = QList<QMessageBox::StandardButton>(8, QMessageBox::Ok); // each next part: OK
            // The previous set's removal for room is asked first: Yes.
            recorder.onBox = [&recorder](const QString &box) {
                if (box.contains(RemoveForRoomQuestion))
                    recorder.answers.prepend(QMessageBox::Yes);
            };
            results.clear();
            run.window->DoBackup();
            EXPECT_FALSE(run.window->RunOpen());
            ASSERT_EQ(results, QList<int>{ZipResult::Success})
                << recorder.boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
            EXPECT_TRUE(recorder.boxes.filter("This disk is full").isEmpty()) << recorder.boxes.join('\n').toStdString();
            ASSERT_EQ(listing(disk), QStringList({"Data.z02", "Data.z03", "Data.zip"}));
            const QMap<int, QString> parts = partsOnDisk();
            const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(config, archive);
            const QString volumes = RunFiles::stored(config, "Backup", ArchiveRecord::VolumesKey);
            EXPECT_EQ(recorded, (QList<ArchiveRecord::SpannedSet>{{parts.last(), parts}})) << volumes.toStdString();
            if (!again) {
                previous = parts;
                continue;
            }
            for (auto part = previous.cbegin(); part != previous.cend(); ++part)
                EXPECT_FALSE(volumes.contains(part.value())) << "part " << part.key() << ": " << volumes.toStdString();
            const QString roomMade = "The previous archive of this backup, kept on this disk as " + disk +
                                     "/Data1.zip, was removed to make room for the new set, which replaces it.";
            EXPECT_EQ(run.trace().contains(roomMade), c.forRoom) << run.trace().join('\n').toStdString();
            EXPECT_EQ(recorder.boxes.filter(RemoveForRoomQuestion).size(), c.forRoom ? 1 : 0)
                << recorder.boxes.join('\n').toStdString();
        }
    }
}

// "Refresh Existing File" where the archive is a spanned set: over one fixed disk, or over
// removable disks (the set's last disk left in the drive). Such a set is written in place,
// disk by disk, and cannot be updated: the run makes a new archive from the sources, says
// so, and keeps the old set byte for byte under the numbered copy's names, so that a file
// only the old set holds (gone from the sources since) is not lost.
TEST_F(RunFinishTest, ARefreshOfASetInPiecesMakesANewArchiveAndKeepsTheOldSet)
{
    enum class Layout { SpannedFixed, SpannedRemovable };
    struct Case
    {
        const char *name;
        Layout layout;
    };
    const Case cases[] = {{"spanned on a fixed disk", Layout::SpannedFixed},
                          {"spanned over removable disks", Layout::SpannedRemovable}};
    run.addSource(source);
    auto *spanning = run.window->findChild<SpanningOptions *>("SpanningOptions");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool removable = c.layout == Layout::SpannedRemovable;
        const QString folder = m_dir.filePath(QString("dest-%1").arg(int(c.layout)));
        QDir().mkpath(folder);
        FakeDrives &drives = FakeDrives::install();
        drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
        if (removable) {
            // Room for a part of 336 KiB on each disk.
            drives.add(folder, DriveInfo::Removable, "/dev/sdb1", 400 << 10);
            zip()->setCompLevel(0);
            zip()->setSplitting(0);
            spanning->setSpanRemovable(true);
        } else {
            splitSmall();
            spanning->setSpanAlways(true);
        }
        write(config, "[Backup]\r\nStatus=OK\r\n");
        QDir(source).removeRecursively();
        write(source + "/kept.bin", noise(250 << 10));
        write(source + "/gone.bin", noise(200 << 10));
        run.setDestination(folder, "Data.zip", 2);
        const QString archive = folder + "/Data.zip";
        // Each run's disk 2 is a blank disk put into the removable drive; the disk taken out
        // keeps its own folder.
        int disksTakenOut = 0;
        const auto runOnDisks = [&] { return this->runOnDisks(folder, removable, disksTakenOut); };
        QStringList boxes = runOnDisks();
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        // The first set: its files on the fixed disk, or the last disk's part in the drive.
        const QMap<QString, QByteArray> firstSet = listedContents(folder);
        ASSERT_GE(firstSet.size(), removable ? 1 : 3) << firstSet.keys().join(' ').toStdString();
        const QMap<QString, QByteArray> firstDisk = removable ? listedContents(folder + "-out1") : firstSet;

        QFile::remove(source + "/gone.bin");
        write(source + "/new.bin", noise(100 << 10));
        boxes = runOnDisks();
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        EXPECT_EQ(status(), "OK");
        const QStringList trace = run.trace();
        EXPECT_TRUE(trace.contains("The archive " + archive +
                                   " is a part of a set spanned over disks, which cannot be refreshed: a new archive is "
                                   "made from the sources, and the old one is kept as a numbered copy, as Create New "
                                   "File keeps it."))
            << trace.join('\n').toStdString();
        // Nothing of the old set is to go as its disks come back.
        for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::sets(config, archive))
            EXPECT_FALSE(set.pastKeep) << RunFiles::stored(config, "Backup", ArchiveRecord::VolumesKey).toStdString();
        EXPECT_TRUE(trace.filter("deleted").isEmpty()) << trace.join('\n').toStdString();
        // The old set's last part in the drive is this backup's own, never taken for another's.
        EXPECT_TRUE(trace.filter("did not write").isEmpty() && trace.filter("not one this backup wrote").isEmpty())
            << trace.join('\n').toStdString();

        // The old set, under the copy's names where the run found it; a disk out of the drive untouched.
        const QString oldSetFolder = removable ? folder + "-out2" : folder;
        QMap<QString, QByteArray> oldSet;
        QStringList newParts;
        for (const QString &name : listing(oldSetFolder)) {
            if (name.startsWith("Data1."))
                oldSet.insert(QString(name).replace("Data1.", "Data."), RunFiles::read(oldSetFolder + '/' + name));
            else
                newParts << oldSetFolder + '/' + name;
        }
        EXPECT_EQ(oldSet, firstSet);
        if (removable) {
            EXPECT_EQ(listedContents(folder + "-out1"), firstDisk);
            newParts << archive;
        } else if (c.layout == Layout::SpannedFixed) {
            newParts.move(newParts.indexOf(archive), 0); // part 1 has the archive's name
        }
        // The new set, joined as a split set's pieces, holds the sources of now.
        const QString joined = m_dir.filePath(QString("joined-%1").arg(int(c.layout)));
        QDir().mkpath(joined);
        for (int n = 1; n <= newParts.size(); ++n) {
            const QString piece = n == newParts.size() ? "/Data.zip" : QString("/Data.z%1").arg(n, 2, 10, QChar('0'));
            ASSERT_TRUE(QFile::copy(newParts[n - 1], joined + piece)) << newParts.join(' ').toStdString();
        }
        const QStringList entries = entryNames(joined + "/Data.zip");
        EXPECT_TRUE(entries.contains("kept.bin") && entries.contains("new.bin") && !entries.contains("gone.bin"))
            << entries.join(' ').toStdString() << " in " << newParts.join(' ').toStdString();
    }
}

// The files an archive holds (a split set's pieces beside it), by name without their
// folders, extracted by 7-Zip.
QMap<QString, QByteArray> archiveContents(const QString &archive, const QString &into)
{
    QDir(into).removeRecursively();
    if (tool("7z", {"e", "-y", "-o" + into, archive}) != 0)
        return {};
    return listedContents(into);
}

// "Refresh Existing File" on a split set whose pieces lie in one folder updates the set:
// after each refresh one set has the archive's names, holding the files of now and those
// only the old set held (a file gone from the sources is kept), sound for 7-Zip, and nothing
// lies beside it: no numbered copy, no hidden file.
TEST_F(RunFinishTest, ARefreshOfASplitSetUpdatesTheSet)
{
    refreshSplitSet();
    const QString archive = dest + "/Data.zip";
    QMap<QString, QByteArray> files{{"kept.bin", noise(150 << 10)},
                                    {"changed.bin", noise(100 << 10)},
                                    {"gone.bin", noise(120 << 10)}};
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        write(source + '/' + file.key(), file.value());
    results.clear();
    runOnce();
    ASSERT_EQ(results, QList<int>{ZipResult::Success}) << run.trace().join('\n').toStdString();
    ASSERT_GE(listing(dest).size(), 3);

    // Each refresh: one file changed (newer), one added; the first also removes one.
    const struct Change
    {
        const char *changed;
        const char *added;
        int size;
    } changes[] = {{"changed.bin", "new.bin", 90 << 10}, {"new.bin", "later.bin", 70 << 10}};
    for (const Change &change : changes) {
        SCOPED_TRACE(change.added);
        QFile::remove(source + "/gone.bin");
        files[change.changed] = noise(change.size);
        write(source + '/' + change.changed, files[change.changed]);
        QFile changed(source + '/' + change.changed);
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(changed.setFileTime(changed.fileTime(QFileDevice::FileModificationTime).addSecs(3600),
                                        QFileDevice::FileModificationTime));
        changed.close();
        files[change.added] = noise(change.size + 1);
        write(source + '/' + change.added, files[change.added]);
        results.clear();
        runOnce();
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << run.trace().join('\n').toStdString();
        EXPECT_EQ(status(), "OK");
        const QStringList trace = run.trace();
        EXPECT_TRUE(trace.filter("kept").isEmpty() && trace.filter("cannot be refreshed").isEmpty())
            << trace.join('\n').toStdString();

        const QStringList left = listing(dest);
        EXPECT_EQ(left, splitSet("Data", int(left.size()))) << left.join(' ').toStdString();
        EXPECT_EQ(archiveContents(archive, m_dir.filePath("extracted")), files);
        EXPECT_EQ(tool("7z", {"t", archive}), 0);
    }
}

// A split set with a piece lost cannot be read whole: a refresh makes a new archive from the
// sources and keeps what is left of the old set under the numbered copy's names.
TEST_F(RunFinishTest, ARefreshOfASplitSetWithAPieceLostKeepsWhatIsLeft)
{
    refreshSplitSet();
    const QString archive = dest + "/Data.zip";
    write(source + "/kept.bin", noise(150 << 10));
    write(source + "/gone.bin", noise(120 << 10));
    results.clear();
    runOnce();
    ASSERT_EQ(results, QList<int>{ZipResult::Success}) << run.trace().join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(dest + "/Data.z02"));
    const QMap<QString, QByteArray> before = listedContents(dest);
    QMap<QString, QByteArray> left;
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        left.insert(QString(file.key()).replace("Data.", "Data1."), file.value());

    results.clear();
    runOnce();
    ASSERT_EQ(results, QList<int>{ZipResult::Success}) << run.trace().join('\n').toStdString();
    EXPECT_TRUE(run.trace().contains("The archive " + archive +
                                     " is a split set with pieces missing (Data.z02), which cannot be refreshed: a new "
                                     "archive is made from the sources, and the old one is kept as a numbered copy, as "
                                     "Create New File keeps it."))
        << run.trace().join('\n').toStdString();
    QMap<QString, QByteArray> kept;
    for (const QString &name : listing(dest)) {
        if (name.startsWith("Data1."))
            kept.insert(name, RunFiles::read(dest + '/' + name));
    }
    EXPECT_EQ(kept, left);
    EXPECT_EQ(tool("7z", {"t", archive}), 0);
}

// A refresh of a split set that stops before the updated set is committed leaves the old
// set as it was and nothing beside it.
TEST_F(RunFinishTest, ARefreshOfASplitSetThatStopsLeavesTheOldSet)
{
    refreshSplitSet();
    write(source + "/kept.bin", noise(150 << 10));
    write(source + "/gone.bin", noise(120 << 10));
    results.clear();
    runOnce();
    ASSERT_EQ(results, QList<int>{ZipResult::Success}) << run.trace().join('\n').toStdString();
    const QMap<QString, QByteArray> before = listedContents(dest);
    ASSERT_GE(before.size(), 3);

    QFile::remove(source + "/gone.bin");
    write(source + "/new.bin", noise(100 << 10));
    // Stopped once the old set is read and the files are found, before anything is written.
    const QMetaObject::Connection stop = QObject::connect(
        run.window->XZip, &ZipEngine::ZipComment, run.window, [&] { run.window->XZip->setAbortRequested(true); },
        Qt::DirectConnection);
    results.clear();
    runOnce();
    QObject::disconnect(stop);
    run.window->XZip->setAbortRequested(false);
    EXPECT_EQ(results, QList<int>{ZipResult::Aborted});
    EXPECT_EQ(status(), "Error");
    EXPECT_EQ(listedContents(dest), before) << listing(dest).join(' ').toStdString();
}

// A set spanned over removable disks run again with its last disk left in the drive, whose
// part (its end records counting the disk before it) is this backup's own: neither action
// takes it for another's. Each moves it to the numbered copy's name before the new set is
// written; Create New File keeps the old set, Overwrite marks it replaced, its parts to go
// when their disks come back (the disk holding that part is out of the drive at the end).
TEST_F(RunFinishTest, TheLastPartOfASpannedSetInTheDriveIsTheBackupsOwn)
{
    struct Case
    {
        const char *name;
        int ifExist;
        bool keeps;
    };
    const Case cases[] = {{"Create New File", 0, true}, {"Overwrite", 1, false}};
    run.addSource(source);
    zip()->setCompLevel(0);
    zip()->setSplitting(0);
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    write(source + "/one.bin", noise(450 << 10));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.filePath(QString("drive-%1").arg(c.ifExist));
        QDir().mkpath(folder);
        FakeDrives &drives = FakeDrives::install();
        drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
        drives.add(folder, DriveInfo::Removable, "/dev/sdb1", 400 << 10); // a part of 336 KiB a disk
        write(config, "[Backup]\r\nStatus=OK\r\n");
        QFile::remove(source + "/two.bin");
        run.setDestination(folder, "Data.zip", c.ifExist);
        const QString archive = folder + "/Data.zip";
        int disksTakenOut = 0;
        QStringList boxes = runOnDisks(folder, true, disksTakenOut);
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        const QByteArray lastPart = RunFiles::read(archive);
        const QList<ArchiveRecord::SpannedSet> first = ArchiveRecord::sets(config, archive);
        ASSERT_EQ(first.size(), 1);
        ASSERT_EQ(first.first().parts.size(), 2);

        boxes = runOnDisks(folder, true, disksTakenOut);
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        const QStringList trace = run.trace();
        EXPECT_TRUE(trace.filter("did not write").isEmpty() && trace.filter("not one this backup wrote").isEmpty())
            << trace.join('\n').toStdString();
        // The disk that was in the drive at the run's start, with the new set's first part.
        const QString lastDisk = folder + "-out2";
        EXPECT_EQ(listing(lastDisk), QStringList({"Data.zip", "Data1.zip"})) << trace.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(lastDisk + "/Data1.zip"), lastPart);
        // The old set is still the backup's own, replaced by Overwrite alone.
        const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(config, archive);
        const auto old = std::find_if(sets.cbegin(), sets.cend(),
                                      [&](const auto &set) { return set.identity == first.first().identity; });
        const QString volumes = RunFiles::stored(config, "Backup", ArchiveRecord::VolumesKey);
        ASSERT_NE(old, sets.cend()) << volumes.toStdString();
        EXPECT_EQ(old->pastKeep, !c.keeps) << volumes.toStdString();
        EXPECT_EQ(old->parts, first.first().parts) << volumes.toStdString();

        // Run again with that disk back in the drive: the old part under the copy's name is
        // the backup's own too. Create New File keeps it as it is; a set Overwrite replaced
        // goes from the disk as soon as the disk is given to the run, and the log says so.
        ASSERT_TRUE(QDir().rename(folder, folder + "-set2disk2"));
        ASSERT_TRUE(QDir().rename(lastDisk, folder));
        boxes = runOnDisks(folder, true, disksTakenOut);
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        const QStringList again = run.trace();
        EXPECT_TRUE(again.filter("did not write").isEmpty() && again.filter("not one this backup wrote").isEmpty())
            << again.join('\n').toStdString();
        const QString disk = folder + QString("-out%1").arg(disksTakenOut);
        if (c.keeps)
            EXPECT_EQ(RunFiles::read(disk + "/Data1.zip"), lastPart) << again.join('\n').toStdString();
        else
            EXPECT_FALSE(QFileInfo::exists(disk + "/Data1.zip")) << again.join('\n').toStdString();
        EXPECT_EQ(again.filter("Deleted part 2 of the old archive " + archive + ", " + folder +
                               "/Data1.zip, which the new archive replaces.")
                      .size(),
                  c.keeps ? 0 : 1)
            << again.join('\n').toStdString();
    }
}

// A set spanned over three removable disks run again with its middle disk in the drive: the
// part there has no end records and does not open with the spanning mark, yet the record
// knows it as a part of the backup's own set. No action takes it for another's or reads it
// as an archive: Refresh makes a new set and keeps the old one, as Create New File does,
// and Overwrite marks the old set replaced. A middle part the record does not hold is
// another's: kept under the copy's name whatever the action, never refreshed or deleted.
TEST_F(RunFinishTest, AMiddleDiskOfASpannedSetInTheDriveIsAPieceOfItsSet)
{
    struct Case
    {
        const char *name;
        int ifExist;
        bool recorded;
    };
    const Case cases[] = {{"Create New File", 0, true},
                          {"Overwrite", 1, true},
                          {"Refresh", 2, true},
                          {"Refresh, a part the record does not hold", 2, false},
                          {"Overwrite, a part the record does not hold", 1, false}};
    run.addSource(source);
    zip()->setCompLevel(0);
    zip()->setSplitting(0);
    run.window->findChild<SpanningOptions *>("SpanningOptions")->setSpanRemovable(true);
    write(source + "/one.bin", noise(900 << 10)); // three parts of at most 336 KiB
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.filePath(QString("middle-%1-%2").arg(c.ifExist).arg(c.recorded));
        QDir().mkpath(folder);
        FakeDrives &drives = FakeDrives::install();
        drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
        drives.add(folder, DriveInfo::Removable, "/dev/sdb1", 400 << 10);
        write(config, "[Backup]\r\nStatus=OK\r\n");
        QFile::remove(source + "/two.bin");
        run.setDestination(folder, "Data.zip", c.ifExist);
        const QString archive = folder + "/Data.zip";
        int disksTakenOut = 0;
        QStringList boxes = runOnDisks(folder, true, disksTakenOut);
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        ASSERT_EQ(disksTakenOut, 2);
        const QList<ArchiveRecord::SpannedSet> first = ArchiveRecord::sets(config, archive);
        ASSERT_EQ(first.size(), 1);
        ASSERT_EQ(first.first().parts.size(), 3);
        if (!c.recorded)
            write(config, "[Backup]\r\nStatus=OK\r\n");
        // Disk 2 goes back into the drive; disks 1 and 3 stay out.
        const QString diskOne = folder + "-out1";
        const QString diskThree = folder + "-disk3";
        ASSERT_TRUE(QDir().rename(folder, diskThree));
        ASSERT_TRUE(QDir().rename(folder + "-out2", folder));
        const QMap<QString, QByteArray> outside = listedContents(diskOne);
        const QMap<QString, QByteArray> lastDisk = listedContents(diskThree);
        const QByteArray middlePart = RunFiles::read(archive);

        write(source + "/two.bin", noise(20 << 10)); // a new set of other bytes
        boxes = runOnDisks(folder, true, disksTakenOut);
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        EXPECT_EQ(status(), "OK");
        const QStringList trace = run.trace();
        const QString traced = trace.join('\n');
        EXPECT_FALSE(traced.contains("not a valid zip file")) << traced.toStdString();
        EXPECT_EQ(traced.contains("did not write") || traced.contains("not one this backup wrote"), !c.recorded)
            << traced.toStdString();
        EXPECT_EQ(traced.contains("is a part of a set spanned over disks, which cannot be refreshed"),
                  c.ifExist == 2 && c.recorded)
            << traced.toStdString();
        EXPECT_TRUE(trace.filter("Deleted").isEmpty()) << traced.toStdString();
        // The middle part, kept under the copy's name on the disk that took the new set's
        // first part; the disks out of the drive untouched.
        const QString newFirst = folder + QString("-out%1").arg(disksTakenOut - 1);
        EXPECT_EQ(listing(newFirst), QStringList({"Data.zip", "Data1.zip"})) << traced.toStdString();
        EXPECT_EQ(RunFiles::read(newFirst + "/Data1.zip"), middlePart);
        EXPECT_EQ(listedContents(diskOne), outside);
        EXPECT_EQ(listedContents(diskThree), lastDisk);
        // The old set stays the backup's own, replaced by Overwrite alone.
        const QList<ArchiveRecord::SpannedSet> sets = ArchiveRecord::sets(config, archive);
        const QString volumes = RunFiles::stored(config, "Backup", ArchiveRecord::VolumesKey);
        const auto old = std::find_if(sets.cbegin(), sets.cend(),
                                      [&](const auto &set) { return set.identity == first.first().identity; });
        if (c.recorded) {
            ASSERT_NE(old, sets.cend()) << volumes.toStdString();
            EXPECT_EQ(old->pastKeep, c.ifExist == 1) << volumes.toStdString();
            EXPECT_EQ(old->parts, first.first().parts) << volumes.toStdString();
        } else {
            EXPECT_EQ(old, sets.cend()) << volumes.toStdString();
        }
        // The new set, whole over the three disks.
        const QString joined = m_dir.filePath(QString("joined-middle-%1-%2").arg(c.ifExist).arg(c.recorded));
        QDir().mkpath(joined);
        ASSERT_TRUE(QFile::copy(newFirst + "/Data.zip", joined + "/Data.z01"));
        ASSERT_TRUE(QFile::copy(folder + QString("-out%1").arg(disksTakenOut) + "/Data.zip", joined + "/Data.z02"));
        ASSERT_TRUE(QFile::copy(archive, joined + "/Data.zip"));
        EXPECT_EQ(tool("7z", {"t", joined + "/Data.zip"}), 0);
    }
}

// "Keep last 2" with Create New File on a removable disk, through a configuration's history:
// two runs before it spanned the disk (copies of one file), two spanned runs whose sets an
// earlier version recorded without their identities, and two spanned runs of now. Each
// copy the record knows by its bytes counts, the older kinds older than any set known by
// identity, and only the newest two copies are kept beside the archive.
TEST_F(RunFinishTest, KeepLastCountsTheCopiesFromBeforeSpanningAndBeforeSetsWereKnown)
{
    struct Step
    {
        bool spans;
        bool setMarksForgotten; // as an earlier version recorded its sets
        // Each file left, by name: the run (from 1) whose archive it is.
        QMap<QString, int> left;
    };
    const Step steps[] = {
        {false, false, {{"Data.zip", 1}}},
        {false, false, {{"Data.zip", 2}, {"Data1.zip", 1}}},
        {true, true, {{"Data.zip", 3}, {"Data1.zip", 1}, {"Data2.zip", 2}}},
        {true, true, {{"Data.zip", 4}, {"Data2.zip", 2}, {"Data3.zip", 3}}},
        {true, false, {{"Data.zip", 5}, {"Data3.zip", 3}, {"Data4.zip", 4}}},
        {true, false, {{"Data.zip", 6}, {"Data4.zip", 4}, {"Data5.zip", 5}}},
    };
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    drives.add(dest, DriveInfo::Removable, "/dev/sdb1", qint64(64) << 20);
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 0, "2");
    auto *spanning = run.window->findChild<SpanningOptions *>("SpanningOptions");
    QList<QByteArray> archives;
    for (const Step &step : steps) {
        SCOPED_TRACE(QString("run %1").arg(archives.size() + 1).toStdString());
        if (step.spans)
            spanning->setSpanRemovable(true);
        else
            spanning->setSpanNever(true);
        write(source + "/one.bin", noise(int(20 + archives.size()) << 10)); // other bytes each run
        const QStringList boxes = runOnce();
        ASSERT_EQ(results, QList<int>{ZipResult::Success}) << boxes.join('\n').toStdString() << run.trace().join('\n').toStdString();
        results.clear();
        archives << RunFiles::read(dest + "/Data.zip");
        const QString traced = run.trace().join('\n');
        EXPECT_FALSE(traced.contains("did not write")) << traced.toStdString();
        QMap<QString, int> left;
        for (const QString &name : listing(dest))
            left.insert(name, int(archives.indexOf(RunFiles::read(dest + '/' + name))) + 1);
        EXPECT_EQ(left, step.left) << traced.toStdString();
        // The record holds what is left, and nothing of what went.
        QStringList paths;
        for (const QString &name : listing(dest))
            paths << dest + '/' + name;
        const QStringList identities = RunFiles::identitiesOf(paths);
        EXPECT_EQ(RunFiles::recordedIdentities(config), identities);
        const QString volumes = RunFiles::stored(config, "Backup", ArchiveRecord::VolumesKey);
        static const QRegularExpression part("=(\\d+:[0-9a-f]{64})");
        for (const QRegularExpressionMatch &match : part.globalMatch(volumes))
            EXPECT_TRUE(identities.contains(match.captured(1))) << volumes.toStdString();
        if (step.setMarksForgotten) {
            QString text = QString::fromUtf8(RunFiles::read(config));
            ASSERT_TRUE(text.contains("set=")) << text.toStdString();
            write(config, text.remove(QRegularExpression("set=[^,;\r\n]*,")).toUtf8());
        }
    }
}

// The answers to a disk that holds files, while a run goes on and after it has ended.
TEST_F(RunFinishTest, DiskNotEmptyAnswers)
{
    const QString disk = m_dir.filePath("disk");
    write(disk + "/junk.txt", "junk");
    FakeDrives &drives = FakeDrives::install();
    drives.add(m_dir.path(), DriveInfo::Fixed, "/dev/sda1", qint64(1) << 30);
    struct Case
    {
        const char *name;
        int wipe;
        int native;
        bool removable;
        QList<QMessageBox::StandardButton> answers;
        int action;
        int boxes;
    };
    const Case cases[] = {
        {"wipe option off", 0, 0, true, {}, 1, 0},
        {"native writing", 1, 1, true, {}, 1, 0},
        {"erase refused at the confirmation", 1, 0, true, {QMessageBox::Yes, QMessageBox::No}, 2, 2},
        {"append", 1, 0, true, {QMessageBox::No, QMessageBox::Yes}, 1, 2},
        {"exchange", 1, 0, true, {QMessageBox::No, QMessageBox::No}, 2, 2},
        {"cancel", 1, 0, true, {QMessageBox::Cancel}, 3, 1},
        {"wipe refused off a removable drive, go on", 1, 0, false,
         {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes}, 1, 3},
        {"wipe refused, cancel", 1, 0, false, {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No}, 3, 3},
    };
    write(source + "/a.txt", "alpha");
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        drives.mounts.erase(drives.mounts.begin() + 1, drives.mounts.end());
        drives.add(disk, c.removable ? DriveInfo::Removable : DriveInfo::Fixed, "/dev/sdb1", 1 << 20);
        {
            MessageRecorder note; // the General page's note on the wipe
            general()->setchkWipeTarget(c.wipe);
        }
        MessageRecorder recorder;
        recorder.answers = c.answers;
        if (c.wipe)
            recorder.answers.prepend(QMessageBox::Yes); // the warning of a wipe on a fixed disk
        int action = -1;
        QStringList asked;
        // Asked while the run's zip goes on, about an archive on the disk.
        const auto connection = QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
            if (action != -1)
                return; // once a run
            const QString archive = run.window->XZip->ArchivePath();
            const qsizetype before = recorder.boxes.size();
            run.window->XZip->setArchivePath(disk + "/Data.zip");
            run.cd->nativeWrite = c.native;
            run.window->XZip_DiskNotEmpty(action);
            run.cd->nativeWrite = 0;
            run.window->XZip->setArchivePath(archive);
            asked = recorder.boxes.mid(before);
        }, Qt::DirectConnection);
        run.window->DoBackup();
        QObject::disconnect(connection);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(asked.size(), c.boxes) << asked.join("\n").toStdString();
        if (c.boxes == 3) {
            EXPECT_EQ(asked[2], "Cannot wipe target.  Continue?");
        }
        EXPECT_TRUE(QFileInfo::exists(disk + "/junk.txt"));
    }
    // Once the run has ended, the engine is told to stop.
    int action = 1;
    run.window->XZip_DiskNotEmpty(action);
    EXPECT_EQ(action, 3);
    bool inserted = true;
    run.window->xZip_InsertDisk(2, inserted);
    EXPECT_FALSE(inserted);
}

// Native writing: a run ended inside the next-disk event stops the engine; the
// completion that follows ends nothing again and shows nothing.
TEST_F(RunFinishTest, RunEndedInsideTheNextDiskStopsTheEngine)
{
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    general()->setPathForTempText(temp);
    write(source + "/a.bin", noise(300 * 1024));
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    struct Case
    {
        const char *name;
        std::function<bool()> writeCD;
        std::function<bool()> eraseCD;
        QList<QMessageBox::StandardButton> answers;
        QStringList boxes;
        QString line;
        int erases;
    };
    const auto endRun = [this] {
        run.window->DoCleanup(false);
        return false;
    };
    const QString retry = "The CD Writing Failed.  Retry?";
    // The first answer goes on despite the warnings of native writing.
    using Box = QMessageBox;
    const Case cases[] = {
        {"write failed, no retry", [] { return true; }, {}, {Box::Yes, Box::No}, {retry}, "CD Writing Failed", 0},
        {"retry, erase declined", [] { return true; }, endRun, {Box::Yes, Box::Yes}, {retry}, "CD Erase Failed", 1},
        {"the disc step ended the run", endRun, {}, {Box::Yes}, {}, "", 0},
        {"the erase of the next disc ended the run", {}, endRun, {Box::Yes, Box::Ok}, {"Please insert disc #2\r\nBackup: Nightly"}, "",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        run.cd->nativeWrite = 1;
        run.cd->discFree = (10240 + 100) * 1024.0;
        run.cd->writes = run.cd->erases = 0;
        run.cd->writeCD = c.writeCD;
        // The erase before the zip passes; the case's hook answers the later ones.
        run.cd->eraseCD = [this, hook = c.eraseCD] { return run.cd->erases == 1 || !hook || hook(); };
        MessageRecorder recorder;
        recorder.answers = c.answers;
        results.clear();
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0], ZipResult::DiskRefused);
        ASSERT_FALSE(recorder.boxes.isEmpty());
        EXPECT_EQ(recorder.boxes.mid(1), c.boxes);
        EXPECT_EQ(run.cd->writes, 1);
        EXPECT_EQ(run.cd->erases, 1 + c.erases);
        EXPECT_EQ(RunState::CurDisk, 1);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(run.trace().contains(c.line));
        }
        EXPECT_EQ(failedLines(), 1);
        EXPECT_EQ(status(), "Error");
    }
    run.cd->writeCD = {};
    run.cd->eraseCD = {};
}

// The disc step after a clean zip with native writing: each way ends the run once.
TEST_F(RunFinishTest, DiscStepAfterTheZip)
{
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    general()->setPathForTempText(temp);
    write(source + "/a.bin", noise(5000));
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    int writes = 0;
    // The write fails until the given attempt, which ends the run as the disc step does.
    const auto failUntil = [this, &writes](int attempt) {
        return [this, &writes, attempt] {
            if (++writes < attempt)
                return true;
            run.window->DoCleanup(true);
            return false;
        };
    };
    const auto endRun = [this] {
        run.window->DoCleanup(false);
        return false;
    };
    using Box = QMessageBox;
    const QString retry = "The CD Writing Failed.  Retry?";
    struct Case
    {
        const char *name;
        bool scheduled;
        std::function<bool()> writeCD;
        std::function<bool()> eraseCD;
        QList<QMessageBox::StandardButton> answers;
        QStringList boxes;
        QString line;
        QString status;
        int writes;
    };
    const Case cases[] = {
        {"written", false, failUntil(1), {}, {Box::Yes}, {}, "", "OK", 1},
        {"failed, unattended", true, failUntil(9), {}, {}, {}, "", "Error", 1},
        {"failed, no retry", false, failUntil(9), {}, {Box::Yes, Box::No}, {retry}, "CD Writing Failed", "Error", 1},
        {"retried", false, failUntil(2), {}, {Box::Yes, Box::Yes}, {retry}, "Retry requested...", "OK", 2},
        {"retry, erase declined", false, failUntil(9), endRun, {Box::Yes, Box::Yes}, {retry}, "CD Erase Failed",
         "Error", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        RunState::InScheduled = c.scheduled;
        run.cd->nativeWrite = 1;
        run.cd->discFree = (10240 + 1000) * 1024.0;
        run.cd->writes = run.cd->erases = 0;
        writes = 0;
        run.cd->writeCD = c.writeCD;
        // The erase before the zip passes; the case's hook answers the later ones.
        run.cd->eraseCD = [this, hook = c.eraseCD] { return run.cd->erases == 1 || !hook || hook(); };
        MessageRecorder recorder;
        recorder.answers = c.answers;
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        // The clean zip leaves its text to the disc's notice and shows none itself.
        EXPECT_EQ(RunState::BackupResult, "\r\n" + Succeeded);
        EXPECT_EQ(recorder.boxes.mid(c.scheduled ? 0 : 1), c.boxes);
        EXPECT_EQ(run.cd->writes, c.writes);
        EXPECT_EQ(RunState::CurDisk, 1);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(run.trace().contains(c.line));
        }
        EXPECT_EQ(failedLines(), c.status == "Error" ? 1 : 0);
        EXPECT_EQ(status(), c.status);
    }
    RunState::InScheduled = false;
    run.cd->writeCD = {};
    run.cd->eraseCD = {};
}

// A commit cut short by a rename that fails (a folder holds the name of a piece only the
// new set has) after part of the new set has taken the old set's names: the new pieces go
// back to their hidden names and the old set, moved aside first, back to its own. The
// run fails; the old set is whole under its names, nothing is left for a later start, and
// the next run makes its archive as usual. Keeping numbered copies, no copy was made.
TEST_F(RunFinishTest, ACommitCutShortPutsTheOldSetBack)
{
    struct Case
    {
        const char *name;
        int ifExist;
    };
    for (const Case &c : {Case{"overwrite", 1}, Case{"numbered copies", 0}}) {
        SCOPED_TRACE(c.name);
        QDir(dest).removeRecursively();
        QDir(source).removeRecursively();
        QDir().mkpath(dest);
        write(source + "/a.bin", noise(200 << 10));
        NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
        run.addSource(source);
        run.setDestination(dest, "Data.zip", c.ifExist);
        splitSmall();
        runOnce();
        ASSERT_EQ(status(), "OK");
        const QMap<QString, QByteArray> first = listedContents(dest);
        const int firstPieces = int(first.size());
        ASSERT_GE(firstPieces, 3);
        ASSERT_EQ(first.keys(), splitSet("Data", firstPieces));

        write(source + "/b.bin", noise(201 << 10));
        const QString obstacle = dest + QString("/Data.z%1").arg(firstPieces, 2, 10, QChar('0'));
        write(obstacle + "/inside.txt", "in the way");
        runOnce();
        EXPECT_EQ(status(), "Error");
        QStringList trace = run.trace();
        EXPECT_TRUE(trace.contains("The new archive could not be put in place of " + dest + "/Data.zip: " + obstacle +
                                   " has a name the new archive takes (" + QString::fromLocal8Bit(strerror(EISDIR)) + ")"))
            << trace.join('\n').toStdString();
        EXPECT_TRUE(trace.contains("The archive " + dest + "/Data.zip is as it was before the run."))
            << trace.join('\n').toStdString();
        EXPECT_TRUE(trace.filter(".Data.").isEmpty()) << trace.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(config + ".run"));
        EXPECT_EQ(listedContents(dest), first) << listing(dest).join(' ').toStdString();

        QDir(obstacle).removeRecursively();
        write(source + "/c.txt", "third");
        runOnce();
        EXPECT_EQ(status(), "OK");
        EXPECT_FALSE(QFileInfo::exists(config + ".run"));
        const QStringList after = listing(dest);
        EXPECT_TRUE(after.filter(QRegularExpression("^\\.")).isEmpty()) << after.join(' ').toStdString();
        EXPECT_EQ(tool("7z", {"t", dest + "/Data.zip"}), 0);
        EXPECT_TRUE(entryNames(dest + "/Data.zip").contains("c.txt"));
        if (c.ifExist == 0) {
            // The first archive byte for byte as its copy, beside the third.
            for (auto it = first.cbegin(); it != first.cend(); ++it)
                EXPECT_EQ(RunFiles::read(dest + '/' + QString(it.key()).replace("Data", "Data1")), it.value())
                    << it.key().toStdString();
        } else {
            EXPECT_EQ(after, splitSet("Data", int(after.size())));
        }
    }
}

// A file under a name like that of an old archive set aside, which no run's journal names
// and no record knows (nobody's, or another configuration's on the same folder), is named
// by the first run that finds it and left as it is. The runs after it, of this
// configuration or of another on the same folder, do not name it again; another file put
// under that name is named again.
TEST_F(RunFinishTest, AHiddenFileNoRunProvesIsNamedOnce)
{
    write(source + "/a.txt", "alpha");
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 1);
    const QString hidden = ArchiveName::previousName(dest + "/Data.zip", "abcdefg");
    write(hidden, "nobody's");
    const QString named = "The hidden file " + hidden + " is no archive this backup set aside; it was left as it is.";
    const QString nightly = config;
    const QString weekly = m_dir.filePath("Weekly.ZVB");
    write(weekly, "[Backup]\r\nStatus=OK\r\n");
    struct Round
    {
        const char *what;
        QString configuration;
        bool anotherFile;
        bool namedNow;
    };
    for (const Round &round : {Round{"first run", nightly, false, true}, Round{"its next run", nightly, false, false},
                               Round{"another configuration", weekly, false, false},
                               Round{"another file under the name", nightly, true, true}}) {
        SCOPED_TRACE(round.what);
        if (round.anotherFile) {
            // Made beside it first: the new file cannot take the old one's number.
            write(dest + "/another", "another");
            ASSERT_EQ(::rename(QFile::encodeName(dest + "/another").constData(), QFile::encodeName(hidden).constData()), 0);
        }
        config = round.configuration;
        runOnce();
        EXPECT_EQ(status(), "OK");
        const QStringList trace = run.trace();
        EXPECT_EQ(trace.contains(named), round.namedNow) << trace.join('\n').toStdString();
        EXPECT_EQ(RunFiles::read(hidden), round.anotherFile ? "another" : "nobody's");
    }
}

// Overwrite mode where a file is gone during every run but one: the first such run keeps
// the complete archive as a numbered copy; the next such run replaces the incomplete
// archive rather than keeping one more copy; a complete run replaces it too, and a later
// incomplete run keeps that complete archive once more.
TEST_F(RunFinishTest, IncompleteRunsReplaceEachOtherAndKeepTheLastCompleteArchive)
{
    bool removeA = false;
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (removeA)
            QFile::remove(source + "/a.bin");
    }, Qt::DirectConnection);
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 1);
    const QString archive = dest + "/Data.zip";
    struct Step
    {
        const char *name;
        bool fileGone;
        QStringList after;
        // Which earlier step's archive each numbered copy holds (-1: none).
        int copyOne;
        int copyTwo;
    };
    const Step steps[] = {{"complete", false, {"Data.zip"}, -1, -1},
                          {"incomplete", true, {"Data.zip", "Data1.zip"}, 0, -1},
                          {"incomplete again", true, {"Data.zip", "Data1.zip"}, 0, -1},
                          {"complete again", false, {"Data.zip", "Data1.zip"}, 0, -1},
                          {"incomplete after it", true, {"Data.zip", "Data1.zip", "Data2.zip"}, 0, 3}};
    QList<QByteArray> archives;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        write(source + "/a.bin", noise(3000 + int(archives.size())));
        write(source + "/b.bin", noise(2000));
        removeA = step.fileGone;
        runOnce();
        archives << RunFiles::read(archive);
        EXPECT_EQ(status(), step.fileGone ? "Error" : "OK");
        EXPECT_EQ(listing(dest), step.after);
        if (step.copyOne >= 0) {
            EXPECT_EQ(RunFiles::read(dest + "/Data1.zip"), archives[step.copyOne]);
        }
        if (step.copyTwo >= 0) {
            EXPECT_EQ(RunFiles::read(dest + "/Data2.zip"), archives[step.copyTwo]);
        }
        EXPECT_EQ(tool("unzip", {"-tq", archive}), 0);
    }
}

// Sets of more than 99 pieces: the writer names piece 100 ".z100". A set of about 112
// pieces replaced by one of about 104 leaves exactly the new set, which other tools read.
TEST_F(RunFinishTest, SetsOfMoreThanNinetyNinePieces)
{
    write(source + "/big.bin", noise(7 << 20));
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 1);
    splitSmall();
    runOnce();
    ASSERT_EQ(status(), "OK");
    const QStringList first = listing(dest);
    ASSERT_GT(first.size(), 110);
    ASSERT_EQ(first, splitSet("Data", int(first.size())));

    write(source + "/big.bin", noise(6656 << 10));
    runOnce();
    EXPECT_EQ(status(), "OK");
    const QStringList second = listing(dest);
    EXPECT_GT(second.size(), 100);
    EXPECT_LT(second.size(), first.size());
    EXPECT_EQ(second, splitSet("Data", int(second.size())));
    // (Info-ZIP's "zip -s 0" joins no set beyond 99 pieces, its own neither: 7z reads it.)
    EXPECT_EQ(tool("7z", {"t", dest + "/Data.zip"}), 0);
    const QString out = m_dir.filePath("out");
    EXPECT_EQ(tool("7z", {"x", "-y", "-o" + out, dest + "/Data.zip"}), 0);
    EXPECT_EQ(tool("cmp", {source + "/big.bin", out + source + "/big.bin"}), 0);
}

// Keeping numbered copies where a piece of the next copy's name is taken (a stray piece
// "Data1.z01"): the run fails and says why, and nothing is renamed.
TEST_F(RunFinishTest, ACopyWhoseNameIsTakenKeepsTheOldSet)
{
    write(source + "/a.bin", noise(200 << 10));
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 0);
    splitSmall();
    runOnce();
    ASSERT_EQ(status(), "OK");
    write(dest + "/Data1.z01", "a stray piece");
    const QMap<QString, QByteArray> before = listedContents(dest);
    ASSERT_GE(before.size(), 4);

    write(source + "/b.bin", noise(1000));
    const QStringList boxes = runOnce();
    EXPECT_EQ(status(), "Error");
    const QString why = "Could not keep the old archive as " + dest +
                        "/Data1.zip: a file already has that name or the name of one of its pieces.";
    EXPECT_TRUE(run.trace().contains(why)) << run.trace().join('\n').toStdString();
    EXPECT_TRUE(boxes.join('\n').contains(why)) << boxes.join('\n').toStdString();
    EXPECT_EQ(listedContents(dest), before) << listing(dest).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(config + ".run"));
}

} // namespace
