// Sources that change between the walk and the read, in a scheduled run of the built
// program: files replaced by a pipe, by links to a pipe, to /dev/zero and out of the
// sources, and a file grown to 4 GiB. The swaps happen at a set moment: while the
// program's first open of a file for reading is held (fanotify), when the walk is over
// and nothing after that file has been read.
#include "platform/profile/inifile.h"
#include "platform/zip/zipcompressor.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ChildOutput::logHas;

// The files an archive lists, with the folder given cut off their front.
QStringList files(const QString &archive, const QString &folder)
{
    return ChildOutput::archiveEntries(archive, folder).filter(QRegularExpression("[^/]$"));
}

QByteArray entryData(const QString &archive, const QString &entry)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", archive, entry});
    unzip.waitForFinished(ChildProgram::GuardMilliseconds);
    return unzip.readAllStandardOutput();
}

void makeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

// Puts `make`'s result in place of `path` in one step (rename), as a program saving a
// file does; `make` makes it at the given temporary path.
void replace(const QString &path, const std::function<bool(const QByteArray &)> &make)
{
    const QByteArray temporary = QFile::encodeName(path + ".new");
    ASSERT_TRUE(make(temporary)) << strerror(errno);
    ASSERT_EQ(::rename(temporary.constData(), QFile::encodeName(path).constData()), 0) << strerror(errno);
}

class SourceSwapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    ChildProgram child;
};

// Each file after the held one is replaced while the program waits to read the first:
// none of the replacements is read (the run ends, with bounded memory, and
// nothing from outside the sources is stored); each is warned about and counts as left
// out. A file that grew to 4 GiB is taken as large as the walk found it. Pipes and
// sockets present at the walk are named at log level Full; a folder that cannot be read
// is named as a folder.
TEST_F(SourceSwapTest, FilesReplacedAfterTheWalkAreNeverRead)
{
    const QString source = child.folder("source");
    const QString outside = child.folder("outside") + "/secret.txt";
    const QByteArray secret = "outside the sources: must never be stored";
    RunFiles::write(outside, secret);
    const QByteArray pipe = QFile::encodeName(child.folder("outside") + "/pipe");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0666), 0);
    RunFiles::write(source + "/a-first.txt", "first");
    // The compressing threads read ahead no further than their limit: a file larger
    // than that keeps them from the files after it while the first one is held.
    const qint64 window = qint64(std::max(1u, std::thread::hardware_concurrency())) * 2 * ZipParallelCompressor::WholeLimit;
    makeSparse(source + "/b-window.bin", window + ZipParallelCompressor::WholeLimit);
    const QStringList replaced{"c-pipe.txt", "d-link-to-pipe.txt", "e-link-to-zero.txt", "f-link-outside.txt", "g-other-file.txt"};
    for (const QString &name : replaced)
        RunFiles::write(source + '/' + name, "as found: " + name.toUtf8());
    const QByteArray grownContent = "fifteen bytes..";
    RunFiles::write(source + "/h-grown.txt", grownContent);
    RunFiles::write(source + "/i-kept.txt", "kept");
    // Not files, from the start.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/pipe-at-walk").constData(), 0644), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(source + "/socket-at-walk");
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // A folder the program's user cannot read (root reads every folder).
    const bool ordinary = ChildProgram::asOrdinaryUser();
    if (ordinary)
        RunFiles::write(source + "/zz-closed/inside.txt", "closed");
    child.handOver(source);
    child.handOver(child.folder("outside"));
    if (ordinary) {
        ASSERT_TRUE(QFile::setPermissions(source + "/zz-closed", {}));
    }

    const QString dest = child.folder("dest");
    const QString runLog = child.folder("logs") + "/Swap.ZVL";
    child.writeScheduled("Swap", {source}, dest, "Swap.zip", 1, 0, "[ZipOptions]\nCompLevel=1\n");
    const QString configuration = child.configuration("Swap");
    Profile::writeString(configuration, "GeneralOptions", "UseLog", "1");
    Profile::writeString(configuration, "GeneralOptions", "LogLevel", "2");
    Profile::writeString(configuration, "GeneralOptions", "LogFileName", runLog);
    child.makeDue("Swap");

    OpenGate gate(source + "/a-first.txt");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    QElapsedTimer timer;
    ASSERT_TRUE(child.start());
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        timer.start();
        replace(source + "/c-pipe.txt", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0644) == 0; });
        replace(source + "/d-link-to-pipe.txt", [&](const QByteArray &path) { return ::symlink(pipe.constData(), path.constData()) == 0; });
        replace(source + "/e-link-to-zero.txt", [](const QByteArray &path) { return ::symlink("/dev/zero", path.constData()) == 0; });
        replace(source + "/f-link-outside.txt",
                [&](const QByteArray &path) { return ::symlink(QFile::encodeName(outside).constData(), path.constData()) == 0; });
        replace(source + "/g-other-file.txt", [](const QByteArray &path) {
            QFile file(QFile::decodeName(path));
            return file.open(QIODevice::WriteOnly) && file.write("another file") == 12;
        });
        // The same file, grown in place (sparse) to 4 GiB.
        EXPECT_EQ(::truncate(QFile::encodeName(source + "/h-grown.txt").constData(), qint64(4) << 30), 0);
    });
    ::close(listening);
    ASSERT_TRUE(held) << "the program never opened the first file";
    const bool ended = ChildProgram::waitFor([&] { return child.stored("Swap", "Backup", "Status") != "Never Run"; },
                                                 TestEnvironment::HangGuardMilliseconds);
    const qint64 seconds = timer.elapsed() / 1000;
    const qint64 peak = child.peakMemory();
    child.runToEnd("Swap", ChildProgram::GuardMilliseconds);
    if (ordinary)
        QFile::setPermissions(source + "/zz-closed", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(ended) << "the run did not end";
    std::cout << "[ the run ended " << seconds << " s after the swaps; peak memory " << (peak >> 20) << " MB; window "
              << (window >> 20) << " MB ]\n";
    // The wait above guards a hang; what the run read shows in the archive and the memory.
    // The reading window, plus what the program holds besides: far from the 4 GiB of
    // the grown file or the endless /dev/zero.
    EXPECT_LT(peak, window + (qint64(1) << 30));

    // Files left out: the run failed; the archive holds the rest.
    EXPECT_EQ(child.stored("Swap", "Backup", "Status"), "Error");
    const QString archive = dest + "/Swap.zip";
    EXPECT_EQ(files(archive, source), (QStringList{"a-first.txt", "b-window.bin", "h-grown.txt", "i-kept.txt"}));
    EXPECT_EQ(entryData(archive, source.mid(1) + "/h-grown.txt"), grownContent);
    EXPECT_FALSE(RunFiles::read(archive).contains(secret));
    EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);

    const QStringList log = child.applicationLog();
    for (const QString &name : replaced)
        EXPECT_TRUE(logHas(log, "Warning: (" + source + '/' + name + ") The file was replaced")) << name.toStdString() << '\n'
                                                                                             << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "Warning: (" + source + "/h-grown.txt) The file changed while it was being compressed."));
    // Skipped: the files replaced, the folder nobody could list, and the pipe and the
    // socket found as such (each named in a line of the run log below).
    EXPECT_TRUE(logHas(log, "( " + QString::number(replaced.size() + (ordinary ? 1 : 0) + 2) + " files skipped)"))
        << log.join('\n').toStdString();
    if (ordinary) {
        EXPECT_TRUE(logHas(log, "Warning: (" + source + "/zz-closed) The folder could not be read; nothing in it was added."));
    }
    const QStringList run = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
    for (const char *name : {"pipe-at-walk", "socket-at-walk"})
        EXPECT_TRUE(logHas(run, "Skipping " + source.mid(1) + '/' + name + ": Not a file (a pipe, a socket or a device)"))
            << name << '\n' << run.join('\n').toStdString();
}

} // namespace
