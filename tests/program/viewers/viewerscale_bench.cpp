#include "dialogscript.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/testmain/testenvironment.h"

#include "platform/zip/zipengine.h"
#include "program/ui/listview.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

// The viewer on an archive of many tiny entries, side by side with unzip in one run.
// A benchmark, not a test: it prints its figures and checks nothing about time. Run it
// by name: --gtest_also_run_disabled_tests --gtest_filter='*ViewerScale*'.
// PENDREL_BENCH_ENTRIES sets the number of entries (100000).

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

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return seconds(timer);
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

    double slowestSort = 0;
    QString slowestColumn;
    for (int column = 1; column <= 12; ++column) {
        for (int click = 0; click < 2; ++click) {
            const double sort = timed([&] { viewer->lstMain_ColumnClick(column); });
            if (sort > slowestSort) {
                slowestSort = sort;
                slowestColumn = viewer->lstMain->columnText(column - 1);
            }
        }
    }

    std::printf("entries %d (results window: %d lines)\n", entries, testLines);
    std::printf("%-28s %8s %8s %s\n", "", "viewer", "unzip", "goal");
    std::printf("%-28s %7.2fs %7.2fs %s\n", "Test / unzip -tq", test, unzipTest,
                test <= 2 * unzipTest + 1 ? "met" : "missed");
    std::printf("%-28s %7.2fs %7.2fs %s\n", "Restore All / unzip -q", restore, unzipRestore,
                restore <= 1.5 * unzipRestore ? "met" : "missed");
    std::printf("%-28s %7.2fs\n", "listing", list);
    std::printf("%-28s %7.2fs (%s) %s\n", "slowest column sort", slowestSort, qPrintable(slowestColumn),
                slowestSort < 1 ? "met" : "missed");
    std::printf("%-28s %7.0f MiB\n", "memory after listing", listedMiB);
    std::printf("%-28s %7.0f MiB (x%.2f) %s\n", "memory after a test", testedMiB, testedMiB / listedMiB,
                testedMiB <= 1.2 * listedMiB ? "met" : "missed");
    std::printf("%-28s %7.0f MiB\n", "memory after a restore", restoredMiB);
}
