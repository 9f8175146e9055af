/*
 * Checks the comparison of two archive files: its result, the lines it adds to the run trace, its
 * message boxes and how it behaves when something happens midway. The fixture writes both files
 * into a temporary folder and keeps a mark in the trace, so each check sees just the lines added
 * since the last look. Events during a comparison come from zero-delay timers, which fire when the
 * comparison lets the event loop run. The named pipe test adds a second thread that frees the
 * comparison should it hang.
 */
#include "platform/zip/zipengine.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/modfileverify.h"
#include "program/store/runstate.h"
#include "program/ui/pb.h"
#include "tests/program/run/runwindow.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using modFileVerify::BlockSize;

// The trace grows over a whole test, so lines are read through newLines() and not from run.trace()
// directly.
class CompareFilesTest : public ::testing::Test
{
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        // Opening for writing empties an older file of the same name, so a table can use the same
        // two names for each row. The file is closed on return, and with that its bytes are on
        // hand for the comparison.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    static QByteArray pattern(qint64 size)
    {
        QByteArray bytes(size, '\0');
        // Byte k is 7k modulo 251: 0, 7, 14 and so on, with byte 36 giving 252 % 251 = 1. The
        // values repeat only every 251 bytes, so neighbouring blocks differ unless the block size
        // is a multiple of 251.
        for (qint64 k = 0; k < size; ++k)
            bytes[k] = char(k * 7 % 251);
        return bytes;
    }
    static QByteArray flipped(QByteArray bytes, qint64 at)
    {
        // XOR with a value other than zero changes the byte whatever it held: 0x00 becomes 0x55.
        // The array is taken by value, so the caller's bytes stay as they were. The offset must
        // lie inside the array.
        bytes[at] = char(bytes[at] ^ 0x55);
        return bytes;
    }
    // The run trace's lines written since the mark.
    QStringList newLines()
    {
        const QStringList all = run.trace();
        const QStringList added = all.mid(m_mark);
        // Moving the mark makes the call one-time: a second call straight after gives an empty
        // list, so a test that needs the lines twice must keep them.
        m_mark = int(all.size());
        return added;
    }

    QTemporaryDir m_dir;
    RunWindow run;
    int m_mark = 0;
};

TEST_F(CompareFilesTest, Table)
{
    struct Case
    {
        const char *name;
        QByteArray source, target;
        modFileVerify::VerifyMode mode;
        bool equal;
    };
    // Two whole blocks and a remainder of half a block, so that the reading of whole blocks and of
    // the rest are both put to work.
    const QByteArray twoAndAHalf = pattern(BlockSize * 5 / 2);
    const QByteArray three = pattern(BlockSize * 3);
    // The offsets pick the place of the one difference: 5 lies in block 1, BlockSize + 5 or + 10
    // in block 2, and 2 * BlockSize is the first byte of the remainder. In fast mode a difference
    // in the middle one of three blocks is expected to go unseen, so "equal" there means equal in
    // the parts read.
    const Case cases[] = {
        {"equal files", twoAndAHalf, twoAndAHalf, modFileVerify::Complete, true},
        {"last byte differs", twoAndAHalf, flipped(twoAndAHalf, twoAndAHalf.size() - 1), modFileVerify::Complete,
         false},
        {"first byte of the remainder differs", twoAndAHalf, flipped(twoAndAHalf, 2 * BlockSize),
         modFileVerify::Complete, false},
        {"second block differs", twoAndAHalf, flipped(twoAndAHalf, BlockSize + 10), modFileVerify::Complete, false},
        {"empty files", {}, {}, modFileVerify::Complete, true},
        {"exactly one block", pattern(BlockSize), pattern(BlockSize), modFileVerify::Complete, true},
        {"shorter than a block, differing", pattern(999), flipped(pattern(999), 998), modFileVerify::Complete, false},
        {"lengths differ", pattern(1000), pattern(1001), modFileVerify::Complete, false},
        {"fast misses block 2 of 3", three, flipped(three, BlockSize + 5), modFileVerify::Fast, true},
        {"fast sees block 1", three, flipped(three, 5), modFileVerify::Fast, false},
        {"fast sees the remainder", twoAndAHalf, flipped(twoAndAHalf, twoAndAHalf.size() - 1), modFileVerify::Fast,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = file("source.zip", c.source);
        const QString target = file("target.zip", c.target);
        EXPECT_EQ(modFileVerify::CompareFiles(source, target, c.mode), c.equal);
        // The whole list is compared: one comparison adds one line, and never both verdicts.
        EXPECT_EQ(newLines(), QStringList{c.equal ? "Verification Succeeded" : "Verification Failed!"});
    }
    // A complete comparison fills the bars.
    EXPECT_EQ(run.window->MajorStatus->maximum(), 100);
    EXPECT_EQ(run.window->AltMinorStatus->maximum(), 100);
}

// Cancel stops the comparison at the next block and gives false; the archive is not
// taken as verified.
TEST_F(CompareFilesTest, CancelGivesFalse)
{
    // Four blocks, so each one is worth 25 of the bar's 100.
    const QByteArray bytes = pattern(BlockSize * 4);
    const QString source = file("source.zip", bytes);
    const QString target = file("target.zip", bytes);
    QList<int> progress;
    // The timer can fire only inside CompareFiles(), when it handles events. The single value 25
    // expected below shows that this happens after the first block, and that the callback ran at
    // all.
    QTimer::singleShot(0, run.window, [this, &progress] {
        // The collapsed window shows progress on its status bar's pair.
        progress << (RunState::IsCollapsed ? run.window->AltMajorStatus->value() : run.window->MajorStatus->value());
        run.window->XZip->setAbortRequested(true);
    });
    // The files are equal, so false can come only from the cancel.
    EXPECT_FALSE(modFileVerify::CompareFiles(source, target, modFileVerify::Complete));
    EXPECT_EQ(progress, QList<int>{25});
    // Kept in a variable because both checks need the same lines and newLines() gives them once.
    const QStringList lines = newLines();
    EXPECT_FALSE(lines.contains("Verification Succeeded"));
    EXPECT_FALSE(lines.contains("Verification Failed!"));
    EXPECT_EQ(run.window->lblMinorStatus->text(), "Verification Cancelled!");
    run.window->XZip->setAbortRequested(false);
}

// A file cut short between two reads is a difference at once, never stale bytes.
TEST_F(CompareFilesTest, ReadFailingMidFile)
{
    const QByteArray bytes = pattern(BlockSize * 3);
    const QString source = file("source.zip", bytes);
    const QString target = file("target.zip", bytes);
    // Run from the comparison's own event handling, this leaves the target one block and 10 bytes
    // long, so the read of block 2 comes up short. The bytes written were equal, so the shortening
    // is the only cause of a difference.
    QTimer::singleShot(0, run.window, [&target] { QFile::resize(target, BlockSize + 10); });
    EXPECT_FALSE(modFileVerify::CompareFiles(source, target, modFileVerify::Complete));
    EXPECT_EQ(newLines(), QStringList{"Verification Failed!"});
}

// A file that cannot be opened: false, nothing logged, a message only in an attended run.
TEST_F(CompareFilesTest, CannotAccessFile)
{
    const QString present = file("present.zip", "x");
    const QString missing = m_dir.filePath("missing.zip");
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "unattended" : "attended");
        RunState::InScheduled = scheduled;
        MessageRecorder recorder;
        // The missing file is tried once on each side and in each mode; both calls must name it,
        // which is why the attended run expects the same box twice.
        EXPECT_FALSE(modFileVerify::CompareFiles(missing, present, modFileVerify::Complete));
        EXPECT_FALSE(modFileVerify::CompareFiles(present, missing, modFileVerify::Fast));
        if (scheduled)
            EXPECT_TRUE(recorder.boxes.isEmpty());
        else
            EXPECT_EQ(recorder.boxes, QStringList({"Verification Error | Cannot access file " + missing,
                                                   "Verification Error | Cannot access file " + missing}));
        EXPECT_TRUE(newLines().isEmpty());
    }
    // The flag is shared by the whole process, so it is put back for the tests that follow.
    RunState::InScheduled = false;
}

// Runs `compare` on this thread; when it still runs far longer than any comparison of a
// small file takes, it waits on the pipe at `pipe`: a writer opens the pipe to let it go,
// and false.
bool EndsWithoutAWriter(const QString &pipe, const std::function<void()> &compare)
{
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by the mutex. The other flag, released, is written by the guard thread and read only
    // after join().
    bool done = false;
    bool released = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        // The predicate covers a comparison that ends before the guard starts to wait: the
        // notification would be lost, but done is already true.
        if (ended.wait_for(lock, std::chrono::minutes(2), [&] { return done; }))
            return;
        released = true;
        // With O_NONBLOCK the open fails at once when nobody is reading, so the guard cannot hang
        // itself. When the comparison is stuck opening the pipe to read, this lets it through, and
        // the close then gives it the end of the file.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    compare();
    {
        // The lock is held for this block alone. Held until join(), it would keep the guard from
        // waking and both threads would wait for ever.
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_one();
    guard.join();
    return !released;
}

// A named pipe at either name (put there, or a link to one) holds no copy of the archive:
// the comparison never waits on it, and says so under the name escaped.
TEST_F(CompareFilesTest, APipeAtEitherNameIsADifferenceNeverWaitedOn)
{
    const QByteArray bytes = pattern(1000);
    const QString archive = file("archive.zip", bytes);
    // The name holds a right-to-left override and a line break, either of which could garble a
    // line of the trace; shownPipe is the same name as the trace must spell it.
    const QString pipe = m_dir.filePath(QString::fromUtf8("copy\u202E.zip\n"));
    const QString shownPipe = m_dir.filePath(QStringLiteral("copy\\u202E.zip\\u000A"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = m_dir.filePath("link.zip");
    ASSERT_TRUE(QFile::link(pipe, link));
    // For the link the expected name is the link's own, not the pipe it leads to.
    const struct
    {
        const char *name;
        QString source, target, shown;
    } cases[] = {
        {"a pipe as the disc copy", pipe, archive, shownPipe},
        {"a pipe as the local archive", archive, pipe, shownPipe},
        {"a link to a pipe as the local archive", archive, link, link},
    };
    for (const bool scheduled : {false, true}) {
        RunState::InScheduled = scheduled;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scheduled ? ", unattended" : ", attended"));
            MessageRecorder recorder;
            // Starts as true, so the false checked below must have come from the comparison.
            bool equal = true;
            // A hang ends the test here, since each further case could cost the guard's two
            // minutes again.
            ASSERT_TRUE(EndsWithoutAWriter(
                pipe, [&] { equal = modFileVerify::CompareFiles(c.source, c.target, modFileVerify::Complete); }))
                << "the comparison waits on the pipe";
            EXPECT_FALSE(equal);
            EXPECT_EQ(newLines(), QStringList({c.shown + " is not a regular file; it was not read.",
                                               "Verification Failed!"}));
            // Unlike a file that cannot be opened, a pipe brings no box even in an attended run;
            // the trace alone tells of it.
            EXPECT_TRUE(recorder.boxes.isEmpty()) << recorder.boxes.join('\n').toStdString();
        }
    }
    RunState::InScheduled = false;
}

} // namespace
