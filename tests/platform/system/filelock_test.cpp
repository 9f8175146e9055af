#include "platform/system/filelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A named pipe or a link put at the name is neither locked nor written, and what the link
// leads to is left alone; looking whether it is held never waits on a pipe.
TEST(FileLock, OnlyARegularFileAtTheNameIsLocked)
{
    struct Planted
    {
        const char *what;
        int error;
        std::function<bool(const QByteArray &name, const QByteArray &target)> plant;
    };
    const Planted cases[] = {
        {"a named pipe", EINVAL, [](const QByteArray &name, const QByteArray &) { return ::mkfifo(name.constData(), 0600) == 0; }},
        {"a link to a file", ELOOP,
         [](const QByteArray &name, const QByteArray &target) { return ::symlink(target.constData(), name.constData()) == 0; }},
    };
    for (const Planted &planted : cases) {
        SCOPED_TRACE(planted.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("Nightly.ZVB.run");
        const QByteArray name = QFile::encodeName(path);
        const QString target = dir.filePath("precious.txt");
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's own") == 14);
        }
        ASSERT_TRUE(planted.plant(name, QFile::encodeName(target)));
        struct stat before;
        ASSERT_EQ(::lstat(name.constData(), &before), 0);
        for (const bool create : {false, true}) {
            FileLock lock;
            EXPECT_FALSE(lock.tryLock(path, create));
            EXPECT_EQ(lock.error(), planted.error);
            EXPECT_FALSE(lock.locked());
        }
        auto looked = std::async(std::launch::async, [&] { return FileLock::heldElsewhere(path); });
        if (looked.wait_for(std::chrono::minutes(3)) == std::future_status::timeout) {
            // Releases a reader held on the pipe, so that the test ends.
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            looked.wait();
            ADD_FAILURE() << "looking at the pipe waited for a writer";
        }
        EXPECT_FALSE(looked.get());
        struct stat after;
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the user's own");
    }
}

// The holder reads what it locked and removes it only while the name still leads to it:
// another file put at the name since (or none there) is neither read nor removed.
TEST(FileLock, WhatWasLockedIsReadAndRemovedNeverAnotherAtItsName)
{
    enum class Since { Nothing, AnotherFile, NameRemoved };
    const struct
    {
        const char *what;
        Since since;
    } cases[] = {{"the name still leads to it", Since::Nothing},
                 {"another file put at the name", Since::AnotherFile},
                 {"the name removed", Since::NameRemoved}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("Nightly.ZVB.run");
        const QString moved = dir.filePath("moved");
        FileLock lock;
        ASSERT_TRUE(lock.tryLock(path, true));
        ASSERT_TRUE(lock.replaceContents("[Run]\nArchive=/home/user/Data.zip\n"));
        if (c.since != Since::Nothing)
            ASSERT_TRUE(QFile::rename(path, moved));
        if (c.since == Since::AnotherFile) {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("[Run]\nArchive=/home/user/precious\n") > 0);
        }
        EXPECT_EQ(lock.contents(), "[Run]\nArchive=/home/user/Data.zip\n");
        EXPECT_EQ(lock.removeFile(), c.since == Since::Nothing);
        EXPECT_EQ(QFile::exists(path), c.since == Since::AnotherFile);
        if (c.since == Since::AnotherFile) {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), "[Run]\nArchive=/home/user/precious\n");
        }
        EXPECT_EQ(QFile::exists(moved), c.since != Since::Nothing);
        // Removed by its holder, the file is never found unlocked.
        FileLock next;
        EXPECT_EQ(next.tryLock(path, false), c.since == Since::AnotherFile);
    }
}

} // namespace
