// An archive the user chooses, or a piece of one found beside it, may be a named pipe
// (put there by another user of a shared folder, or a mistake): the reader never waits on
// it for a writer, and says the file is not a regular one.
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipresult.h"
#include "ziptesttools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

// Runs `read` and waits for it far longer than any read of a small file takes; when it
// still waits (on the pipe at `pipe`), a writer opens the pipe to let it go, and false.
bool endsWithoutAWriter(const QString &pipe, const std::function<void()> &read)
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::minutes(2)) == std::future_status::ready)
        return true;
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    done.wait();
    if (writer >= 0)
        ::close(writer);
    return false;
}

TEST(ZipPipeTest, APipeChosenAsArchiveOrFoundAsAPieceIsNeverWaitedOn)
{
    const struct
    {
        const char *name;
        const char *pipe;   // the named pipe
        const char *link;   // a link to it, when not empty
        const char *chosen; // the archive the user opens
        const char *beside; // a regular file beside it, when not empty
        bool pipeChosen;    // whether the archive chosen leads to the pipe
    } cases[] = {
        {"a pipe chosen as the archive", "Photos.zip", "", "Photos.zip", "", true},
        {"a link to a pipe chosen as the archive", "pipe", "Photos.zip", "Photos.zip", "", true},
        {"a pipe as the first piece of a split set", "Photos.z01", "", "Photos.zip", "Photos.zip", false},
        {"a pipe as the last piece, the first chosen", "Photos.zip", "", "Photos.z01", "Photos.z01", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QString::fromLatin1(c.pipe));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (*c.link) {
            ASSERT_TRUE(QFile::link(pipe, dir.filePath(QString::fromLatin1(c.link))));
        }
        if (*c.beside)
            writeFile(dir.filePath(QString::fromLatin1(c.beside)), noise(4096, 7));
        const QString chosen = dir.filePath(QString::fromLatin1(c.chosen));

        int opened = ZipResult::Success;
        ASSERT_TRUE(endsWithoutAWriter(pipe, [&] {
            ZipArchiveReader reader;
            opened = reader.open(chosen, {}, ZipArchiveReader::HeaderCheckAll);
        })) << "the reader waits on the pipe";
        EXPECT_NE(opened, ZipResult::Success);

        bool read = true;
        ASSERT_TRUE(endsWithoutAWriter(pipe, [&] { read = ZipDirectory().read(chosen); }))
            << "the directory's reader waits on the pipe";
        EXPECT_FALSE(read);

        if (c.pipeChosen) {
            QString reason;
            ASSERT_TRUE(endsWithoutAWriter(pipe, [&] { reason = ZipArchiveReader::unreadableReason(chosen, false); }));
            EXPECT_EQ(reason, QStringLiteral("it is not a regular file."));
        }
    }
}

} // namespace
