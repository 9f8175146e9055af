// A run of the built program whose disk fails while its part is written: a stick whose
// device reports input/output errors with room to spare, swapped in at one mount point.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using ChildOutput::logHas;

// A stick that fails every write with an input/output error once told to, whatever room
// it has: an ext2 file system on a loop device over memory, which is then sealed against
// writes. Mounted over a folder of the child's world for the test's time, its root the
// child's user's.
class FailingStick
{
public:
    FailingStick(const QString &folder, qint64 size)
        : path(folder)
    {
        if (!ChildProgram::asOrdinaryUser()) {
            m_unusable = "disks cannot be mounted here (the tests must run as root)";
            return;
        }
        m_image = ::memfd_create("failing-stick", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        const QString image = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_image);
        if (m_image < 0 || ::ftruncate(m_image, size) != 0 || RunFiles::tool("mkfs.ext2", {"-q", "-F", image}) != 0) {
            m_unusable = "no ext2 file system can be made here";
            return;
        }
        // The loop device goes with the last unmount.
        m_mounted = RunFiles::tool("mount", {"-t", "ext2", "-o", "loop", image, path}) == 0;
        if (!m_mounted || !TestEnvironment::giveToUser(path))
            m_unusable = "no loop device can be mounted here";
    }
    ~FailingStick()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        if (m_image >= 0)
            ::close(m_image);
    }
    FailingStick(const FailingStick &) = delete;
    FailingStick &operator=(const FailingStick &) = delete;

    // Why the stick cannot be had here; empty when it is mounted.
    QString unusable() const { return m_unusable; }
    // Every write to the device fails from now on.
    bool failWrites() { return ::fcntl(m_image, F_ADD_SEALS, F_SEAL_WRITE) == 0; }

    const QString path;

private:
    int m_image = -1;
    bool m_mounted = false;
    QString m_unusable;
};

class ChildFailingDiskTest : public ChildProgramTest
{
};

// A set spanned over sticks: disk 1 takes its part, and disk 2, put in at the request with
// megabytes free, fails as its part is written. The run fails, and says that disk 2 could
// not be written for an input/output error, never that a disk is full.
TEST_F(ChildFailingDiskTest, AStickThatFailsItsWritesIsToldAsAFailedDiskWithItsNumber)
{
    ChildDisk::Tmpfs first(child.folder("disk1"), "512k");
    if (!first.mounted)
        GTEST_SKIP() << "disks cannot be mounted here (the tests must run as root)";
    FailingStick failing(child.folder("disk2"), qint64(8) << 20);
    if (const QString why = failing.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildDisk::Drive drive(child.folder("usb"));
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(860 << 10));
    child.handOver(source);
    child.writeScheduled("Span", {source}, drive.path, "Data.zip", 0, 0,
                         "[ZipOptions]\nCompLevel=0\n"
                         "[SpanningOptions]\nSpanNever=False\nSpanAlways=True\nSpanRemovable=False\n");
    ASSERT_TRUE(drive.insert(first.path));
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert disk #2", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(failing.failWrites());
    ASSERT_TRUE(drive.insert(failing.path));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    const QStringList log = child.applicationLog();
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "Error") << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Disk 2 could not be written: an input/output error")) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "disk full")) << log.join('\n').toStdString();
    // The run's end gives the reason with its result, as its box does in a run by hand.
    const qsizetype ended = log.indexOf(QRegularExpression(".*The archive could not be written\\..*"));
    ASSERT_GE(ended, 0) << log.join('\n').toStdString();
    EXPECT_TRUE(log.value(ended + 1).startsWith("Disk 2 could not be written: an input/output error"))
        << log.join('\n').toStdString();
}

} // namespace
