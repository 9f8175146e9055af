// A Refresh by the built program carries over the entries of the files that did not
// change and compresses the changed ones: a file given other bytes of the same size, its
// time put back, is one the refresh takes as unchanged, so the archive keeps its old
// bytes. In one archive and in a split set. An archive the record knows as its own (by
// the seal it keeps) is refreshed without being read back, left as it was when nothing
// changed; the log says what was carried over, compressed anew and kept.
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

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

// Which file is at the path and as it was written: its inode, size and time of change to
// the nanosecond.
struct RefreshedFileState
{
    ino_t inode = 0;
    off_t size = -1;
    long long modifiedNs = 0;
    bool operator==(const RefreshedFileState &) const = default;
    static RefreshedFileState of(const QString &path)
    {
        struct stat state = {};
        if (::stat(QFile::encodeName(path).constData(), &state) != 0)
            return {};
        return {state.st_ino, state.st_size, state.st_mtim.tv_sec * 1000000000LL + state.st_mtim.tv_nsec};
    }
};

// A tree of a few large files and some small ones, that the configuration `name` backs up
// with Refresh into `dest`; its first run made.
class ChildOwnRefreshTest : public ChildProgramTest
{
protected:
    void backUpOnce(const QString &name, const QString &more = {})
    {
        source = child.folder("source");
        for (int n = 0; n < 4; ++n)
            RunFiles::write(source + QString("/large%1.bin").arg(n), RunFiles::noise((6 << 20) + n));
        for (int n = 0; n < 30; ++n)
            putBack(source + QString("/small/note%1.txt").arg(n), QByteArray("a line of note %1\n").replace("%1", QByteArray::number(n)).repeated(50 + n), stamp);
        child.handOver(source);
        dest = child.folder("dest");
        archive = dest + '/' + name + ".zip";
        child.writeScheduled(name, {source}, dest, name + ".zip", 2, 0, more);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd(name));
        ASSERT_EQ(child.stored(name, "Backup", "Status"), "OK");
        ASSERT_NE(child.stored(name, "Backup", "Seals"), "(none)");
    }
    // The same, split in pieces of 4 MiB: at least five, named in `pieces`, of `setSize`
    // bytes in all.
    void backUpSplitOnce(const QString &name)
    {
        backUpOnce(name, "[ZipOptions]\nSplitting=1\nSplitSize=4096\n");
        pieces = ChildOutput::folderFiles(dest);
        ASSERT_GE(pieces.size(), 5) << pieces.join(' ').toStdString();
        setSize = 0;
        for (const QString &piece : std::as_const(pieces))
            setSize += QFileInfo(dest + '/' + piece).size();
    }
    // Runs the configuration again; what the program read by the run's end.
    qint64 runAgain(const QString &name)
    {
        child.makeDue(name);
        if (!child.start())
            return -1;
        ChildProgram::waitFor([&] { return child.stored(name, "Backup", "Status") != ChildOutput::NeverRun; },
                              ChildProgram::GuardMilliseconds);
        const qint64 read = child.bytesRead();
        return child.runToEnd(name) ? read : -1;
    }

    // The configuration run again has refreshed its archive, and its log says what it
    // carried over, compressed anew and left in it; the application log.
    QStringList refreshedAgain(const QString &name, int carried, int compressed, int left)
    {
        EXPECT_GE(runAgain(name), 0);
        EXPECT_EQ(child.stored(name, "Backup", "Status"), "OK");
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(ChildOutput::logHas(log, refreshLine(carried, compressed, left))) << log.join('\n').toStdString();
        return log;
    }
    // The configuration run again finds nothing changed: it reads less than a tenth of the
    // files in the destination (the record's seals and the archive's directory prove them
    // whole), writes nothing and says so; each file is the very file it was, and nothing
    // is left beside them.
    void leftAsItWasUnread(const QString &name)
    {
        const QStringList files = ChildOutput::folderFiles(dest);
        QMap<QString, RefreshedFileState> written;
        QMap<QString, QByteArray> bytes;
        qint64 size = 0;
        for (const QString &file : files) {
            written.insert(file, RefreshedFileState::of(dest + '/' + file));
            bytes.insert(file, RunFiles::read(dest + '/' + file));
            size += bytes.value(file).size();
        }
        const QString seals = child.stored(name, "Backup", "Seals");

        const qint64 read = runAgain(name);
        ASSERT_GE(read, 0);
        EXPECT_EQ(child.stored(name, "Backup", "Status"), "OK");
        EXPECT_LT(read, size / 10) << "read " << read << " bytes of " << size;
        EXPECT_EQ(ChildOutput::folderFiles(dest), files);
        for (const QString &file : files) {
            EXPECT_EQ(RefreshedFileState::of(dest + '/' + file), written.value(file)) << file.toStdString();
            EXPECT_EQ(RunFiles::read(dest + '/' + file), bytes.value(file)) << file.toStdString();
        }
        EXPECT_EQ(child.stored(name, "Backup", "Seals"), seals);
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(ChildOutput::logHas(log, refreshLine(34, 0, 0))) << log.join('\n').toStdString();
        EXPECT_TRUE(ChildOutput::logHas(log, "Nothing had changed since the archive was written: it was left as it was."));
    }
    static QString refreshLine(int carried, int compressed, int left)
    {
        return QString("Refreshed: %1 entries carried over unchanged, %2 files compressed anew, %3 entries of files "
                       "gone left in the archive.")
            .arg(carried)
            .arg(compressed)
            .arg(left);
    }

    const QDateTime stamp{QDate(2024, 5, 6), QTime(7, 8, 10)};
    QString source;
    QString dest;
    QString archive;
    QStringList pieces;
    qint64 setSize = 0;
};

// Nothing changed since the run that wrote the archive: the refresh reads less than a
// tenth of it (the record's seal and the archive's directory prove it whole), writes
// nothing, and says so; the archive is the very file it was, and nothing is left beside it.
TEST_F(ChildOwnRefreshTest, AnUnchangedArchiveOfItsOwnIsLeftAsItWasUnread)
{
    backUpOnce("Own");
    ASSERT_EQ(ChildOutput::folderFiles(dest), QStringList{"Own.zip"});
    leftAsItWasUnread("Own");
}

// The same for a split set: each piece is known by the seal the record keeps for it, so
// nothing changed reads no more than the record's check of the pieces (the last piece's
// directory), writes nothing, and leaves every piece the very file it was.
TEST_F(ChildOwnRefreshTest, AnUnchangedSplitSetOfItsOwnIsLeftAsItWasUnread)
{
    ASSERT_NO_FATAL_FAILURE(backUpSplitOnce("Pieces"));
    leftAsItWasUnread("Pieces");
}

// A file changed in a split set of its own: the set is written again from the old one, each
// old piece read once (the copied entries checked as they are copied), and the old pieces
// are deleted as the record's own by their seals, without being read again.
TEST_F(ChildOwnRefreshTest, AChangedSplitSetOfItsOwnIsReadOnce)
{
    ASSERT_NO_FATAL_FAILURE(backUpSplitOnce("Changed"));
    putBack(source + "/small/note3.txt", "changed since\n", stamp.addSecs(60));
    child.handOver(source);

    const qint64 read = runAgain("Changed");
    ASSERT_GE(read, 0);
    EXPECT_EQ(child.stored("Changed", "Backup", "Status"), "OK");
    EXPECT_LT(read, setSize + setSize / 2) << "read " << read << " bytes of a set of " << setSize;
    EXPECT_EQ(ChildOutput::folderFiles(dest), pieces);
    EXPECT_TRUE(refreshedArchiveTests(archive));
    EXPECT_EQ(refreshedEntry(archive, source + "/small/note3.txt"), "changed since\n");
    EXPECT_EQ(refreshedEntry(archive, source + "/large2.bin"), RunFiles::noise((6 << 20) + 2));
}

// A file changed, one added and one gone: the refresh carries the others over, compresses
// the two anew and keeps the gone file's entry, and says so; the refreshed archive is the
// record's own, known by its bytes and sealed anew.
TEST_F(ChildOwnRefreshTest, ARefreshSaysWhatItCarriedOverCompressedAnewAndKept)
{
    backUpOnce("Told");
    const QString seals = child.stored("Told", "Backup", "Seals");
    putBack(source + "/small/note3.txt", "changed since\n", stamp.addSecs(60));
    putBack(source + "/small/added.txt", "new since\n", stamp);
    QFile::remove(source + "/small/note4.txt");
    child.handOver(source);

    const QStringList log = refreshedAgain("Told", 32, 2, 1);
    EXPECT_FALSE(ChildOutput::logHas(log, "Nothing had changed"));
    EXPECT_TRUE(refreshedArchiveTests(archive));
    EXPECT_EQ(refreshedEntry(archive, source + "/small/note3.txt"), "changed since\n");
    EXPECT_EQ(refreshedEntry(archive, source + "/small/added.txt"), "new since\n");
    EXPECT_EQ(refreshedEntry(archive, source + "/small/note4.txt"), QByteArray("a line of note 4\n").repeated(54));
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Told")), RunFiles::identitiesOf({archive}));
    const QString sealsNow = child.stored("Told", "Backup", "Seals");
    EXPECT_NE(sealsNow, seals);
    EXPECT_TRUE(sealsNow.startsWith(RunFiles::identitiesOf({archive}).value(0) + '|')) << sealsNow.toStdString();
}

// An archive whose bytes are no longer those the record says it wrote (a bit of a file's
// data flipped) never has that entry carried over unread: with its time moved, it is none
// of the configuration's (a new archive is made from the sources); with its time put back,
// its bytes read whole beside the copying show the change, and every entry is checked.
// Either way the file comes back as it is.
TEST_F(ChildOwnRefreshTest, AnArchiveThatDiffersFromItsRecordHasTheChangedEntryCompressedAnew)
{
    for (const bool timePutBack : {false, true}) {
        SCOPED_TRACE(timePutBack);
        const QString name = timePutBack ? "Back" : "Moved";
        backUpOnce(name);
        const RefreshedFileState written = RefreshedFileState::of(archive);
        QByteArray bytes = RunFiles::read(archive);
        const qsizetype at = bytes.indexOf("large1.bin");
        ASSERT_GT(at, 0);
        bytes[at + 4096] = char(bytes[at + 4096] ^ 0x08);
        RunFiles::write(archive, bytes);
        const long long modifiedNs = timePutBack ? written.modifiedNs : written.modifiedNs + 2000000000LL;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {modifiedNs / 1000000000LL, modifiedNs % 1000000000LL}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(archive).constData(), times, 0), 0);
        ASSERT_FALSE(refreshedArchiveTests(archive));
        child.handOver(dest);
        putBack(source + "/small/added.txt", "new since\n", stamp);
        child.handOver(source);

        ASSERT_GE(runAgain(name), 0);
        EXPECT_NE(child.stored(name, "Backup", "Status"), "Error");
        EXPECT_TRUE(refreshedArchiveTests(archive));
        EXPECT_EQ(refreshedEntry(archive, source + "/large1.bin"), RunFiles::noise((6 << 20) + 1));
        child.stop();
        QDir(dest).removeRecursively();
        QDir(source).removeRecursively();
    }
}

// A local header of the archive that disagrees with its central record (a bit of its CRC
// flipped, the archive still the record's own): the refresh writes none such again. The
// entry of a file gone is kept with a header made from its record, that of an unchanged
// file compressed anew; every tool reads the refreshed archive whole.
TEST_F(ChildOwnRefreshTest, ARefreshWritesNoLocalHeaderThatDisagreesWithItsRecord)
{
    backUpOnce("Headers");
    QByteArray bytes = RunFiles::read(archive);
    for (const QByteArray &name : {QByteArray("note5.txt"), QByteArray("note6.txt")}) {
        // The local header before the name's first place (the central directory comes last).
        const qsizetype header = bytes.lastIndexOf("PK\x03\x04", bytes.indexOf(name));
        ASSERT_GE(header, 0);
        ASSERT_TRUE(bytes.mid(header + 30).startsWith(source.mid(1).toUtf8() + "/small/" + name));
        bytes[header + 14] = char(bytes[header + 14] ^ 0x04);
    }
    RunFiles::write(archive, bytes);
    RunFiles::recordOwn(child.configuration("Headers"), archive, {archive});
    child.handOver(dest);
    ASSERT_FALSE(refreshedArchiveTests(archive));
    QFile::remove(source + "/small/note5.txt");
    child.handOver(source);

    refreshedAgain("Headers", 32, 1, 1);
    EXPECT_TRUE(refreshedArchiveTests(archive));
    EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);
    EXPECT_EQ(refreshedEntry(archive, source + "/small/note5.txt"), QByteArray("a line of note 5\n").repeated(55));
    EXPECT_EQ(refreshedEntry(archive, source + "/small/note6.txt"), QByteArray("a line of note 6\n").repeated(56));
}

INSTANTIATE_TEST_SUITE_P(OneFileAndPieces, ChildRefreshCostTest, ::testing::Values(0, 64),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param ? std::string("SplitAt64Kb") : std::string("OneFile");
                         });

} // namespace
