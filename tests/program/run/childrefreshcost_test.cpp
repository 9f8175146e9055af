// A Refresh by the built program carries over the entries of the files that did not
// change and compresses the changed ones: a file given other bytes of the same size, its
// time put back, is one the refresh takes as unchanged, so the archive keeps its old
// bytes. In one archive and in a split set.
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// An entry's bytes as 7-Zip extracts them (from a split set too); the entry is named by
// its source's path.
QByteArray refreshedEntry(const QString &archive, const QString &source)
{
    QProcess sevenZip;
    sevenZip.start("7z", {"e", "-so", archive, source.mid(1)});
    sevenZip.waitForFinished(ChildProgram::GuardMilliseconds);
    return sevenZip.readAllStandardOutput();
}

bool refreshedArchiveTests(const QString &archive)
{
    return RunFiles::tool("7z", {"t", archive}) == 0;
}

void putBack(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    RunFiles::write(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

class ChildRefreshCostTest : public ChildProgramTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ChildRefreshCostTest, ARefreshCarriesOverTheUnchangedAndCompressesTheChanged)
{
    const int splitKb = GetParam();
    const QString source = child.folder("source");
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 10));
    const QByteArray text = QByteArray("a line of the document\n").repeated(400);
    const QByteArray other = QByteArray("A LINE OF THE DOCUMENT\n").repeated(400);
    for (const char *name : {"/kept.txt", "/seam.txt", "/changed.txt"})
        putBack(source + name, text, stamp);
    putBack(source + "/bulk.bin", RunFiles::noise(200 << 10), stamp);
    child.handOver(source);
    const QString dest = child.folder("dest");
    const QString more = splitKb ? QString("[ZipOptions]\nSplitting=1\nSplitSize=%1\n").arg(splitKb) : QString();
    child.writeScheduled("Cost", {source}, dest, "Cost.zip", 2, 0, more);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Cost"));
    ASSERT_EQ(child.stored("Cost", "Backup", "Status"), "OK");
    ASSERT_EQ(QFile::exists(dest + "/Cost.z01"), splitKb > 0);

    putBack(source + "/seam.txt", other, stamp); // same size, same time
    putBack(source + "/changed.txt", other, stamp.addSecs(60));
    child.handOver(source);
    child.makeDue("Cost");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Cost"));
    EXPECT_EQ(child.stored("Cost", "Backup", "Status"), "OK");
    const QString archive = dest + "/Cost.zip";
    EXPECT_TRUE(refreshedArchiveTests(archive));
    EXPECT_EQ(refreshedEntry(archive, source + "/kept.txt"), text);
    EXPECT_EQ(refreshedEntry(archive, source + "/seam.txt"), text); // carried over, not read again
    EXPECT_EQ(refreshedEntry(archive, source + "/changed.txt"), other);
    EXPECT_EQ(refreshedEntry(archive, source + "/bulk.bin"), RunFiles::noise(200 << 10));
}

INSTANTIATE_TEST_SUITE_P(OneFileAndPieces, ChildRefreshCostTest, ::testing::Values(0, 64),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param ? std::string("SplitAt64Kb") : std::string("OneFile");
                         });

} // namespace
