#include "dialogscript.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/testmain/testenvironment.h"

#include "platform/zip/zipengine.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"
#include "program/viewers/listedentriesmodel.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

// The viewer on an archive of many tiny entries, side by side with unzip and 7-Zip in
// one run. Benchmarks, not tests: they print their figures and check nothing about time.
// Run them by name: --gtest_also_run_disabled_tests --gtest_filter='*ViewerScale*'.
// PENDREL_BENCH_ENTRIES sets the number of entries (100000 for TinyEntries, 1000000 for
// ListingMemoryAndSorts and ListingAgainstTheEngine); PENDREL_BENCH_ARCHIVE names an
// archive to list instead of making one (bench/zipbench/memory.sh passes the one it
// made); PENDREL_BENCH_ROUNDS how often ListingAgainstTheEngine lists it (3).

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The resident memory of this process in MiB.
double residentMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The most this process has been resident, in MiB.
double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return seconds(timer);
}

// The archive to list: PENDREL_BENCH_ARCHIVE, else one made in `dir` of
// PENDREL_BENCH_ENTRIES (1000000) entries; empty when it could not be made.
QString benchArchive(const QTemporaryDir &dir)
{
    if (qEnvironmentVariableIsSet("PENDREL_BENCH_ARCHIVE"))
        return qEnvironmentVariable("PENDREL_BENCH_ARCHIVE");
    const int entries = qEnvironmentVariableIsSet("PENDREL_BENCH_ENTRIES")
                            ? qEnvironmentVariableIntValue("PENDREL_BENCH_ENTRIES")
                            : 1000000;
    const QString archive = dir.filePath("many.zip");
    const ZipTestTools::Run made = ZipTestTools::run(
        TestEnvironment::python(),
        {"-c",
         "import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "for i in range(int(sys.argv[2])):\n"
         "    z.writestr('d%04d/file%04d.txt' % (i // 1000, i % 1000), 'line %d\\n' % i)\n"
         "z.close()\n",
         archive, QString::number(entries)});
    return made.exitCode == 0 ? archive : QString();
}

// The time a listing took, from start to end and on the processor.
struct ListingTime
{
    double wall = -1;
    double processor = -1; // user and system time
};

double processorSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The engine's own listing, through zipbench (ZIPBENCH, else the build's); none where
// there is no zipbench.
ListingTime engineListing(const QString &archive)
{
    const QString zipbench = qEnvironmentVariableIsSet("ZIPBENCH")
                                 ? qEnvironmentVariable("ZIPBENCH")
                                 : QCoreApplication::applicationDirPath() + "/../bench/zipbench";
    ListingTime time;
    if (!QFile::exists(zipbench))
        return time;
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer timer;
    timer.start();
    QProcess engine;
    engine.setStandardOutputFile(QProcess::nullDevice());
    engine.start(zipbench, {"list", archive});
    engine.waitForFinished(-1);
    time.wall = seconds(timer);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    time.processor = processorSeconds(after) - processorSeconds(before);
    return time;
}

struct SortTimes
{
    double slowest = 0; // from the click until the rows have their order
    QString column;
    double longestAnswer = 0; // from the click until the window takes events again
};

// Clicks every column's header twice; a sort that runs in the background is waited for
// while the window takes its events.
SortTimes timeSorts(frmList &viewer)
{
    auto *rows = qobject_cast<ListedEntriesModel *>(viewer.lstMain->model());
    SortTimes times;
    for (int column = 1; column <= 12; ++column) {
        for (int click = 0; click < 2; ++click) {
            QElapsedTimer timer;
            timer.start();
            viewer.lstMain_ColumnClick(column);
            times.longestAnswer = std::max(times.longestAnswer, seconds(timer));
            while (rows->sorting())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (const double sort = seconds(timer); sort > times.slowest) {
                times.slowest = sort;
                times.column = viewer.lstMain->columnText(column - 1);
            }
        }
    }
    return times;
}

} // namespace

TEST(DISABLED_ViewerScale, TinyEntries)
{
    const int entries = qEnvironmentVariableIsSet("PENDREL_BENCH_ENTRIES")
                            ? qEnvironmentVariableIntValue("PENDREL_BENCH_ENTRIES")
                            : 100000;
    QTemporaryDir dir;
    const QString archive = dir.filePath("tiny.zip");
    const ZipTestTools::Run made = ZipTestTools::run(
        TestEnvironment::python(),
        {"-c",
         "import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
         "for i in range(int(sys.argv[2])):\n"
         "    z.writestr('d%03d/file%06d.txt' % (i % 500, i), 'entry %d\\n' % i * (1 + i % 7))\n"
         "z.close()\n",
         archive, QString::number(entries)});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    const double unzipTest = timed([&] { ZipTestTools::run("unzip", {"-tq", archive}); });
    const double unzipRestore = timed([&] { ZipTestTools::run("unzip", {"-q", archive, "-d", dir.filePath("unzip")}); });

    DialogScript script;
    auto viewer = std::make_unique<frmList>();
    viewer->show();
    const double list = timed([&] {
        viewer->setArchivePath(archive);
        viewer->UpdateZipContentsList();
    });
    ASSERT_EQ(viewer->lstMain->rowCount(), entries);
    const double listedMiB = residentMiB();

    int testLines = 0;
    script.then<frmResults>([&](frmResults &window) {
        testLines = window.txtResults->topLevelItemCount();
        window.cmdOK->click();
    });
    const double test = timed([&] { viewer->findChild<QAction *>("miATest")->trigger(); });
    const double testedMiB = residentMiB();

    script.then<frmUnzip>([&](frmUnzip &dialog) {
        dialog.txtExtractDirectory->setText(dir.filePath("viewer"));
        dialog.cmdExtract->click();
    });
    script.then<frmResults>([&](frmResults &window) { window.cmdOK->click(); });
    const double restore = timed([&] { viewer->findChild<QAction *>("miARestore")->trigger(); });
    const double restoredMiB = residentMiB();

    const SortTimes sorts = timeSorts(*viewer);

    std::printf("entries %d (results window: %d lines)\n", entries, testLines);
    std::printf("%-28s %8s %8s %s\n", "", "viewer", "unzip", "goal");
    std::printf("%-28s %7.2fs %7.2fs %s\n", "Test / unzip -tq", test, unzipTest,
                test <= 2 * unzipTest + 1 ? "met" : "missed");
    std::printf("%-28s %7.2fs %7.2fs %s\n", "Restore All / unzip -q", restore, unzipRestore,
                restore <= 1.5 * unzipRestore ? "met" : "missed");
    std::printf("%-28s %7.2fs\n", "listing", list);
    std::printf("%-28s %7.2fs (%s) %s\n", "slowest column sort", sorts.slowest, qPrintable(sorts.column),
                sorts.slowest < 1 ? "met" : "in the background");
    std::printf("%-28s %7.2fs\n", "longest wait for the window", sorts.longestAnswer);
    std::printf("%-28s %7.0f MiB\n", "memory after listing", listedMiB);
    std::printf("%-28s %7.0f MiB (x%.2f) %s\n", "memory after a test", testedMiB, testedMiB / listedMiB,
                testedMiB <= 1.2 * listedMiB ? "met" : "missed");
    std::printf("%-28s %7.0f MiB\n", "memory after a restore", restoredMiB);
}

TEST(DISABLED_ViewerScale, ListingMemoryAndSorts)
{
    QTemporaryDir dir;
    const QString archive = benchArchive(dir);
    ASSERT_FALSE(archive.isEmpty());

    // 7-Zip's listing, its peak memory as /usr/bin/time gives it (in KiB).
    QElapsedTimer timer;
    timer.start();
    QProcess sevenZip;
    sevenZip.setStandardOutputFile(QProcess::nullDevice()); // its lines would take our memory
    sevenZip.start("/usr/bin/time", {"-f", "%M", "7z", "l", archive});
    sevenZip.waitForFinished(-1);
    const double sevenZipSeconds = seconds(timer);
    const double sevenZipMiB = sevenZip.readAllStandardError().trimmed().split('\n').last().toDouble() / 1024.0;
    const double engineSeconds = engineListing(archive).wall;

    const double startMiB = peakMiB();
    auto viewer = std::make_unique<frmList>();
    viewer->show();
    const double list = timed([&] {
        viewer->setArchivePath(archive);
        viewer->UpdateZipContentsList();
    });
    const int rows = viewer->lstMain->rowCount();
    ASSERT_GT(rows, 0);
    const double listedMiB = residentMiB();
    const double listingPeakMiB = peakMiB();

    const SortTimes sorts = timeSorts(*viewer);
    const double sortedPeakMiB = peakMiB();

    std::printf("%d rows of %s\n", rows, qPrintable(archive));
    std::printf("%-34s %9s %9s %13s\n", "", "viewer", "7z l", "zipbench list");
    std::printf("%-34s %8.2fs %8.2fs %12.2fs\n", "listing", list, sevenZipSeconds, engineSeconds);
    if (engineSeconds > 0)
        std::printf("%-34s %8.2f   (goal: 2 or less)\n", "viewer / zipbench list", list / engineSeconds);
    std::printf("%-34s %6.0f MiB %6.0f MiB\n", "peak memory while listing", listingPeakMiB, sevenZipMiB);
    std::printf("%-34s %6.0f MiB\n", "memory when listed", listedMiB);
    std::printf("%-34s %6.0f MiB\n", "peak memory after every sort", sortedPeakMiB);
    std::printf("%-34s %6.0f MiB\n", "(the test program before opening)", startMiB);
    std::printf("%-34s %8.2fs (%s) %s\n", "slowest column sort", sorts.slowest, qPrintable(sorts.column),
                sorts.slowest < 1 ? "under 1 s" : "1 s or more");
    std::printf("%-34s %8.2fs\n", "longest wait for the window", sorts.longestAnswer);
}

// The viewer's listing against the engine's own (zipbench list), in turns, round after
// round: on a machine that other work keeps busy, the best of each tells more than one
// run. The viewer's time on its own thread (where the rows are kept and marked, after
// the engine's threads read the entries) is given too.
TEST(DISABLED_ViewerScale, ListingAgainstTheEngine)
{
    QTemporaryDir dir;
    const QString archive = benchArchive(dir);
    ASSERT_FALSE(archive.isEmpty());
    const int rounds = qEnvironmentVariableIsSet("PENDREL_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("PENDREL_BENCH_ROUNDS") : 3;
    auto viewer = std::make_unique<frmList>();
    viewer->show();
    ListingTime bestEngine{1e9, 1e9};
    ListingTime bestViewer{1e9, 1e9};
    std::printf("%-8s %12s %12s %14s\n", "round", "engine", "viewer", "viewer thread");
    for (int round = 1; round <= rounds; ++round) {
        const ListingTime engine = engineListing(archive);
        ASSERT_GT(engine.wall, 0) << "no zipbench: set ZIPBENCH";
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        ListingTime listed;
        listed.wall = timed([&] {
            viewer->setArchivePath(archive);
            viewer->UpdateZipContentsList();
        });
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        listed.processor = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        ASSERT_GT(viewer->lstMain->rowCount(), 0);
        std::printf("%-8d %11.2fs %11.2fs %13.2fs\n", round, engine.wall, listed.wall, listed.processor);
        bestEngine = {std::min(bestEngine.wall, engine.wall), std::min(bestEngine.processor, engine.processor)};
        bestViewer = {std::min(bestViewer.wall, listed.wall), std::min(bestViewer.processor, listed.processor)};
    }
    std::printf("%d rows of %s\n", viewer->lstMain->rowCount(), qPrintable(archive));
    std::printf("best: engine %.2fs (%.2fs on the processors), viewer %.2fs (%.2fs on its thread)\n", bestEngine.wall,
                bestEngine.processor, bestViewer.wall, bestViewer.processor);
    std::printf("viewer / engine: %.2f (goal: 2 or less)\n", bestViewer.wall / bestEngine.wall);
}
