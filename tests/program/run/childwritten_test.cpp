// Scheduled runs of the built program, in a child process: the record knows each file a
// run wrote (the archive, each piece of a split set) by its size and the SHA-256 of its
// bytes as they lie on the disk, taken as the engine wrote them; the run never reads its
// finished archive back to learn them.
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

// The identity sha256sum gives the file at `path`: its size, ":" and the hash.
QString summedIdentity(const QString &path)
{
    QProcess sum;
    sum.start("sha256sum", {path});
    sum.waitForFinished(ChildProgram::GuardMilliseconds);
    const QString hash = QString::fromLatin1(sum.readAllStandardOutput()).section(' ', 0, 0);
    return hash.size() == 64 ? QString::number(QFileInfo(path).size()) + ':' + hash : QString("(unreadable)");
}

qint64 bytesIn(const QString &folder)
{
    qint64 bytes = 0;
    for (const QString &name : ChildOutput::folderFiles(folder))
        bytes += QFileInfo(folder + '/' + name).size();
    return bytes;
}

class ChildWrittenTest : public ChildProgramTest
{
};

// Stored (so that the archive is as large as its sources), each run into a folder of its
// own: an archive of one file; a split set of three pieces; a split set that ends in its
// first piece, whose mark is written over once the set is known to have no other. Every
// file's identity in the record is the one sha256sum gives the file, and the program read
// its sources once and none of the archives it wrote.
TEST_F(ChildWrittenTest, TheRecordKnowsEachFileByItsBytesWithoutReadingTheArchiveBack)
{
    struct Case
    {
        QString name;
        int sourceBytes;
        QString options;
        int files;
    };
    const Case cases[] = {
        {"Whole", 12 << 20, "[ZipOptions]\nCompLevel=0\n", 1},
        {"Split", 10 << 20, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=4096\n", 3},
        {"OnePiece", 20 << 10, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n", 1},
    };
    QStringList names;
    for (const Case &c : cases) {
        const QString source = child.folder("source-" + c.name);
        RunFiles::write(source + "/data.bin", RunFiles::noise(c.sourceBytes));
        child.handOver(source);
        child.writeScheduled(c.name, {source}, child.folder("dest-" + c.name), "Data.zip", 1, 0, c.options);
        names << c.name;
    }
    ASSERT_TRUE(child.start());
    // Read while the program still runs, once every run has written its end.
    const bool ran = ChildProgram::waitFor(
        [&] {
            return std::all_of(names.cbegin(), names.cend(), [&](const QString &name) {
                return child.stored(name, "Backup", "Status") != ChildOutput::NeverRun;
            });
        },
        TestEnvironment::HangGuardMilliseconds);
    const qint64 read = child.bytesRead();
    ASSERT_TRUE(child.runToEnd(names.last(), TestEnvironment::HangGuardMilliseconds) && ran);

    qint64 sources = 0;
    qint64 archives = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_EQ(child.stored(c.name, "Backup", "Status"), "OK");
        const QString dest = child.folder("dest-" + c.name);
        const QStringList files = ChildOutput::folderFiles(dest);
        ASSERT_EQ(files.size(), c.files) << ChildOutput::shownFolder(dest).toStdString();
        if (c.files == 1) {
            EXPECT_EQ(RunFiles::tool("unzip", {"-tq", dest + "/Data.zip"}), 0);
        }
        EXPECT_EQ(RunFiles::recordedIdentities(child.configuration(c.name)), QStringList{summedIdentity(dest + "/Data.zip")});
        // Each piece too, wherever the record keeps it.
        const QString record = QString::fromUtf8(RunFiles::read(child.configuration(c.name)));
        for (const QString &file : files)
            EXPECT_TRUE(record.contains(summedIdentity(dest + '/' + file))) << file.toStdString() << "\n" << record.toStdString();
        sources += c.sourceBytes;
        archives += bytesIn(dest);
    }
    std::cout << "[ the program read " << (read >> 10) << " KiB; sources " << (sources >> 10) << " KiB, archives "
              << (archives >> 10) << " KiB ]\n";
    // Besides its sources, the program reads its settings and the archives' end records:
    // far less than half of what it wrote.
    ASSERT_GT(read, 0);
    EXPECT_LT(read, sources + archives / 2);
}

} // namespace
