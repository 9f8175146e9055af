#include "program/disc/modcdops.h"
#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ModCDOpsTest, DoorCommandsDriveTheTrayOfTheNamedWriter)
{
    ScriptedBackend backend;
    DiscEngine engine;
    EXPECT_EQ(modCDOps::openCD(engine, QStringLiteral("/dev/scripted0")), 0);
    EXPECT_EQ(backend.script.ejects, 1);
    const int grabs = backend.script.grabs;
    EXPECT_EQ(modCDOps::closeCD(engine, QStringLiteral("/dev/scripted0")), 0);
    EXPECT_EQ(backend.script.grabs, grabs + 1); // grabbing loads the tray
    EXPECT_EQ(modCDOps::openCD(engine, QStringLiteral("/dev/sr9")), 1);
    EXPECT_EQ(modCDOps::closeCD(engine, QStringLiteral("/dev/sr9")), 1);
    EXPECT_EQ(backend.script.ejects, 1);
}

// A disc that never becomes ready: the reload gives up at its limit, and window
// messages flow all the while.
TEST(ModCDOpsTest, ReloadGivesUpAtItsLimitWhileMessagesFlow)
{
    ScriptedBackend backend;
    DiscEngine engine;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Due at every turn of the event loop: a reload that blocks sees one tick at most.
    timer.start(0);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(modCDOps::ReloadCD(engine, QStringLiteral("/dev/scripted0"), {100, 50, 600}));
    // The door's time and the limit at least; the upper bounds guard a hang.
    EXPECT_GE(elapsed.elapsed(), 700);
    EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
    EXPECT_GE(ticks, 15);
    EXPECT_EQ(backend.script.ejects, 1);
    // Once the disc is ready, the reload waits for its root: a scripted drive has none.
    backend.script.medium.ready = true;
    elapsed.restart();
    EXPECT_FALSE(modCDOps::ReloadCD(engine, QStringLiteral("/dev/scripted0"), {0, 50, 300}));
    EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
}

// A pseudo-drive has no door: with a session on it, the reload returns at once.
TEST(ModCDOpsTest, ReloadReturnsAtOnceOnAPseudoDrive)
{
    QTemporaryDir dir;
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));
    ASSERT_EQ(writeOneFileSession(disc), QStringLiteral("complete"));
    DiscEngine engine;
    ASSERT_TRUE(engine.SelectDevice(engine.DeviceCount() - 1));
    // Door, pause and limit far beyond the hang guard: a reload that waited for any of
    // them would be caught by it.
    const int never = 2 * TestEnvironment::HangGuardMilliseconds;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(modCDOps::ReloadCD(engine, disc, {never, never, never}));
    EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds);
    DiscDevices::setPseudoDrives({});
}

} // namespace
