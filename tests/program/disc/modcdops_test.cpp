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
    timer.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(modCDOps::ReloadCD(engine, QStringLiteral("/dev/scripted0"), {100, 50, 600}));
    EXPECT_GE(elapsed.elapsed(), 700);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_GE(ticks, 15);
    EXPECT_EQ(backend.script.ejects, 1);
    // Once the disc is ready, the reload waits for its root: a scripted drive has none.
    backend.script.medium.ready = true;
    elapsed.restart();
    EXPECT_FALSE(modCDOps::ReloadCD(engine, QStringLiteral("/dev/scripted0"), {0, 50, 300}));
    EXPECT_LT(elapsed.elapsed(), 2000);
}

// A pseudo-drive has no door: with a session on it, the reload returns at once.
TEST(ModCDOpsTest, ReloadReturnsAtOnceOnAPseudoDrive)
{
    QTemporaryDir dir;
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));
    ASSERT_EQ(writeOneFileSession(disc), QStringLiteral("complete"));
    DiscEngine engine;
    ASSERT_TRUE(engine.SelectDevice(engine.DeviceCount() - 1));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(modCDOps::ReloadCD(engine, disc));
    EXPECT_LT(elapsed.elapsed(), 1000);
    DiscDevices::setPseudoDrives({});
}

} // namespace
