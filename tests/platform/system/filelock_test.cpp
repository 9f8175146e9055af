#include "platform/system/filelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

// A holder creates the file locked, and removes it before it lets go; a second holder
// that finds the file never gets the lock, not even while the file is being made.
TEST(FileLock, ANewFileIsNeverFoundUnlocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Nightly.ZVB.run");
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::atomic<int> found{0};
    std::thread other([&] {
        FileLock lock;
        while (!done) {
            if (!QFile::exists(path))
                continue;
            ++found;
            if (lock.tryLock(path, false)) {
                ++taken;
                lock.unlock();
            }
        }
    });
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        FileLock lock;
        if (!lock.tryLock(path, true)) {
            ++refused;
            continue;
        }
        QFile::remove(path);
    }
    done = true;
    other.join();
    EXPECT_GT(found, 0);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Without `create` a missing file is not made; a file removed by its holder cannot be
// locked through a descriptor opened before the removal. Each refusal says why.
TEST(FileLock, MissingOrReplacedFilesAreNotLocked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.run");
    FileLock lock;
    EXPECT_FALSE(lock.tryLock(path, false));
    EXPECT_EQ(lock.error(), ENOENT);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(lock.tryLock(dir.filePath("gone/a.run"), true));
    EXPECT_EQ(lock.error(), ENOENT);
    ASSERT_TRUE(lock.tryLock(path, true));
    EXPECT_TRUE(lock.locked());
    FileLock second;
    EXPECT_FALSE(second.tryLock(path, true));
    // Told apart from a file that cannot be made: another holder has it.
    EXPECT_EQ(second.error(), EWOULDBLOCK);
    ASSERT_TRUE(lock.replaceContents("Committing=1\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Committing=1\n");
    lock.unlock();
    EXPECT_TRUE(second.tryLock(path, false));
}

// Whether another holder has the file locked: a missing file and a file nobody holds
// are not held; looking leaves the lock free for whoever comes next.
TEST(FileLock, HeldElsewhereOnlyWhileAnotherHoldsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("instance.lock");
    EXPECT_FALSE(FileLock::heldElsewhere(path));
    {
        FileLock holder;
        ASSERT_TRUE(holder.tryLock(path, true));
        EXPECT_TRUE(FileLock::heldElsewhere(path));
    }
    EXPECT_FALSE(FileLock::heldElsewhere(path));
    FileLock next;
    EXPECT_TRUE(next.tryLock(path, false));
}

} // namespace
