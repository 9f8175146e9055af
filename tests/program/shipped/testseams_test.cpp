#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The program and the libraries it loads from its own folder, as built.
QStringList shippedFiles()
{
    const QDir bin(TestEnvironment::binaryDir() + QStringLiteral("/bin"));
    QStringList files{bin.filePath(QStringLiteral("Pendrel"))};
    for (const QFileInfo &library : bin.entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
        if (!library.isSymLink())
            files << library.filePath();
    return files;
}

QByteArray shippedBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

// The program's sources, by their paths below the source tree.
QMap<QString, QString> shippedSources()
{
    const QString root = TestEnvironment::sourceDir();
    QMap<QString, QString> sources;
    for (const char *folder : {"program", "platform", "listbox", "tooltip", "shortcutbar"}) {
        QDirIterator files(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            sources.insert(path.mid(root.size() + 1), QString::fromUtf8(file.readAll()));
        }
    }
    EXPECT_GT(sources.size(), 100);
    return sources;
}

} // namespace

// Everything that only lets a test steer the program lives in the test binaries: the
// clock they set, the desktop, opener, notification area, keyring, run of dialogs,
// animated frame, drives, shutdown, schedule's share, file writer, logo's pause, estimate's
// count, tip's random source, disc writers and system-information programs they stand in
// for the program's, the hand they put into the program, the wall clock they preload, the
// desktop theme they give it. None of it may come back into the program or its libraries:
// their symbol tables and texts name none of it, and name the program's own doors instead.
TEST(ShippedProgram, HoldsNoTestSeam)
{
    const QByteArray program = shippedBytes(shippedFiles().constFirst());
    // The symbol tables are there to be read: the program's own doors, which the test
    // binaries link stand-ins of in their place, are named in them.
    const QList<QByteArray> doors{
        "_ZN5Clock3nowEv", "_ZN8TrayIcon11IsAvailableEv", "_ZN9ShellOpen4openERK7QStringS2_",
        "_ZN13DesktopScreen7areasOnEPK7QScreen", "_ZN22ConfigurationPasswords7keyringEv",
        "_ZN12DialogRunner4execER7QDialog", "_ZN13AnimatedRects9moveFrameEP7QWidgetRK5QRectS4_",
        "_ZN17DriveInfoProvider8instanceEv", "_ZN12PowerManager8instanceEv",
        "_ZN10modProfile13ScheduleShare4LoadERK7QStringb", "_ZN10modProfile13ScheduleShare4SaveER7IniFileP7QWidget",
        "_ZN10modProfile10FileWriter5writeERK7IniFileRK7QStringRS4_", "_ZN10modCredits11ColumnSleep5sleepEi",
        "_ZN10TimeRemain4tickEv", "_ZN11frmTipofDay15newRandomSourceEv", "_ZN11DiscDevices7backendEv",
        "_ZN17SystemInformation12programNamesEv"};
    for (const QByteArray &door : doors)
        ASSERT_TRUE(program.contains(door)) << "the built program does not name " << door.constData();

    const QList<QByteArray> seams{
        // A clock that tests set (TestClock::setSource, setFixed, and the program's own
        // Clock::setSource, setFixed of old).
        "9TestClock", "_ZN5Clock9setSource", "_ZN5Clock8setFixed",
        // Screens, an opener, a notification area and a keyring that tests set: the
        // stand-ins of tests/testmain, and the program's own setters of old.
        "17TestDesktopScreen", "_ZN13DesktopScreen9setSource", "13TestShellOpen", "_ZN9ShellOpen9setOpener",
        "12TestTrayIcon", "12TrayIconSeam", "s_availableOverride", "11TestKeyring",
        "_ZN22ConfigurationPasswords10setKeyring",
        // A run of dialogs, an animated frame, drives, a shutdown and a schedule's share
        // that tests set: the stand-ins, and the program's own setters of old.
        "16TestDialogRunner", "_ZN12DialogRunner10setHandler", "17TestAnimatedRects",
        "_ZN13AnimatedRects10setHandler", "13TestDriveInfo", "_ZN17DriveInfoProvider11setInstance",
        "16TestPowerManager", "_ZN12PowerManager11setInstance", "17TestScheduleShare",
        "_ZN10modProfile16setScheduleStore", "_ZN10modProfile13ScheduleStore",
        // A file writer, a logo's pause, an estimate's count and a tip's random source
        // that tests set: the stand-ins, and the program's own setters of old.
        "14TestFileWriter", "15TestColumnSleep", "s_replacement",
        "14TestTimeRemain", "_ZN10TimeRemain13setTickSource", "12TestTipOfDay", "_ZN11frmTipofDay15setRandomSource",
        // Drives and system-information programs that tests set: the stand-ins, and the
        // program's own setters of old.
        "15TestDiscBackend", "_ZN11DiscDevices10setBackend", "21TestSystemInformation",
        "_ZN17SystemInformation15setProgramNames",
        // An error box of the shortcut bar's library that tests answered.
        "_ZN15mdErrorHandling15setShowErrorBox",
        // A keyring held in memory.
        "13MemoryKeyring",
        // Application properties only the test hand set, and what steers the hand and the
        // preloaded clock.
        "clockAheadMilliseconds", "instanceWaitMilliseconds", "keyringAnswerMilliseconds",
        "pendreltesthand", "PENDREL_TEST_CLOCK",
        // The desktop theme the tests give the program.
        "pendreltestdesktop"};
    for (const QString &path : shippedFiles()) {
        const QByteArray bytes = shippedBytes(path);
        for (const QByteArray &seam : seams)
            EXPECT_FALSE(bytes.contains(seam)) << qPrintable(path) << " holds " << seam.constData();
    }
}

// The desktop's notification area, its opener of files, the session's keyring and the
// modal run of a dialog are reached only through the program's doors, the files the test
// binaries link stand-ins of in their place: code that reached them itself would act for
// real in every test (a modal dialog would wait for a user). So is the steady clock, which
// every span of a run is measured on, whatever the wall clock does.
TEST(ShippedProgram, ReachesTheDesktopOnlyThroughItsDoors)
{
    const QMap<QString, QString> doors{
        {"QDesktopServices::openUrl", "platform/system/shellopendesktop.cpp"},
        {"isSystemTrayAvailable", "platform/desktop/trayavailability.cpp"},
        {"SystemKeyring\\s+\\w+\\s*[({]|SystemKeyring>\\(|new SystemKeyring", "program/store/configurationkeyring.cpp"},
        {"(?<!int )\\bexecModal\\s*\\(", "platform/dialogs/dialogexec.cpp"},
        // A span of time is read on the steady clock, through the run's timer. No span is
        // taken between two readings of the wall clock, which a clock set back or the end of
        // summer time moves, but the wait of a start for the running instance, no run's.
        {"Clock::steadyMilliseconds\\s*\\(", "program/run/runtimer.cpp"},
        {"\\bm?secsTo\\s*\\(", "program/store/singleinstance.cpp"},
    };
    const QMap<QString, QString> sources = shippedSources();
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        for (auto door = doors.cbegin(); door != doors.cend(); ++door) {
            const bool reaches = source.value().contains(QRegularExpression(door.key()));
            EXPECT_EQ(reaches, source.key() == door.value()) << qPrintable(source.key()) << " and " << qPrintable(door.key());
        }
    }

    // Nor does any code, the libraries' included, run a dialog's modal loop itself: what
    // runs a loop of its own with exec() is an event loop, or the application.
    const QRegularExpression loopNamed(QStringLiteral(R"(\bQEventLoop\s+(\w+)\s*[;{(])"));
    QStringList loops{QStringLiteral("app")};
    for (const QString &source : sources)
        for (const QRegularExpressionMatch &loop : loopNamed.globalMatch(source))
            loops << loop.captured(1);
    const QRegularExpression run(QStringLiteral(R"((?:(\w+)\s*(?:\.|->)|::|(?<![\w.>]))\s*exec\s*\(\s*\))"));
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        if (source.key().startsWith(u"platform/dialogs/dialogrunner.")) // the run itself
            continue;
        for (const QRegularExpressionMatch &call : run.globalMatch(source.value()))
            EXPECT_TRUE(loops.contains(call.captured(1)))
                << qPrintable(source.key()) << " runs " << qPrintable(call.captured()) << " itself";
    }
}

// The time of day and the date are read from the program's clock, `Clock::now()`, which
// the test binaries stand in for: code that read the wall clock itself would escape every
// test that sets the time. Timers that measure a duration (QElapsedTimer, QDeadlineTimer,
// std::chrono::steady_clock) read no time of day and are free to use.
TEST(ShippedProgram, ReadsTheWallClockOnlyThroughItsClock)
{
    const QRegularExpression wallClock(QStringLiteral(
        R"(QDateTime::current(DateTime(Utc)?|M?SecsSinceEpoch)\b|QDate::currentDate\b|QTime::currentTime\b|)"
        R"(system_clock|\bgettimeofday\s*\(|CLOCK_REALTIME|\btime\s*\(\s*(nullptr|NULL|0|&\w+)\s*\))"));
    // The files that may read it, and why.
    const QMap<QString, QString> allowed{
        {"platform/clock/clock.cpp", "the program's clock itself"},
        {"program/wizard/tipofdayrandom.cpp", "seeds the random choice of a tip: any number serves, no time is shown or kept"},
    };
    const QMap<QString, QString> sources = shippedSources();
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QRegularExpressionMatch read = wallClock.match(source.value());
        EXPECT_EQ(read.hasMatch(), allowed.contains(source.key()))
            << qPrintable(source.key()) << (read.hasMatch() ? " reads the wall clock: " : " no longer reads the wall clock")
            << qPrintable(read.captured());
    }
}
