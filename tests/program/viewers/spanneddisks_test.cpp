#include "vieweroperations.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/testmain/swappeddisks.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmunzip.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ZipTestTools;

namespace {

// A spanned part holds at most this size: six files of 40000 incompressible bytes span three disks.
constexpr qint64 SpannedPartSize = 100000;
const QStringList SpannedFiles{"f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin", "f6.bin"};
// When each file was last changed (whole seconds: a file written again keeps it).
const QDateTime Modified(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());

} // namespace

// Sets spanned over disks swapped at one mount point, read back through the viewer: its
// disk requests are answered as a user at the drive would.
class SpannedDisks : public ViewerOperations
{
protected:
    void SetUp() override
    {
        ViewerOperations::SetUp();
        for (int i = 0; i < SpannedFiles.size(); ++i)
            writeFile(src + '/' + SpannedFiles[i], noise(40000, quint32(i + 1)), Modified);
    }

    // Backs the source folder up to `archive` with "Always" spanning, each next disk
    // (`prefix` and its number) put in when it is asked for; the numbers asked for.
    QList<int> span(SwappedDisks &disks, const QString &archive, const QString &prefix)
    {
        ZipEngine writer;
        writer.setSpanningMode(1);
        writer.setSplitPieceSize(SpannedPartSize);
        QList<int> asked;
        QObject::connect(&writer, &ZipEngine::InsertDisk, [&](qint32 number, bool &inserted) {
            asked << number;
            disks.put(prefix + QString::number(number));
            inserted = true;
        });
        writer.AddFileSpec(src);
        writer.setArchivePath(archive);
        EXPECT_EQ(writer.StartZip(), ZipResult::Success);
        return asked;
    }

    // Answers every box of the viewer with `button`; at OK the disk asked for is put in
    // (`prefix` and its number; the last one, `last`, for the last disk of the set), or
    // first the disks `offered` names for that number ("empty": a blank one).
    void answerDisks(SwappedDisks &disks, const QString &prefix, int last, QMessageBox::StandardButton button,
                     const QMap<int, QStringList> &offered = {})
    {
        m_offered = offered;
        script.answerBoxes({button, false, [this, &disks, prefix, last, button] {
                                // A request asked over and over (a hang) ends the operation.
                                if (script.boxes.size() > 20)
                                    viewer->xZip->setAbortRequested(true);
                                if (button != QMessageBox::Ok)
                                    return;
                                static const QRegularExpression numbered("Please insert disk #(\\d+)");
                                const QRegularExpressionMatch match = numbered.match(script.boxes.last().text);
                                const int number = match.hasMatch() ? match.captured(1).toInt() : last;
                                disks.put(m_offered.value(number).isEmpty() ? prefix + QString::number(number)
                                                                            : m_offered[number].takeFirst());
                            }});
    }

    // Restores every entry without its folders into `folder`.
    void restoreFlat(const QString &folder)
    {
        restore(folder, [](frmUnzip &dialog) {
            dialog.optSelected[0]->setChecked(true);
            dialog.chkPreservePaths->setChecked(false);
        });
    }

    // The texts of the boxes shown, each cut at its first line break.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const DialogScript::Box &box : script.boxes)
            texts << box.text.section("\r\n", 0, 0);
        return texts;
    }

    QMap<int, QStringList> m_offered;
};

// Spanned "Always" over disks whose drive says it is not removable (as many USB hard
// disks do), every disk holds its part under the name the set gives it; opened later by
// its first part's name from disk 1, or by the last part's from the last disk, the viewer
// asks for each disk in turn (never for the parts to be copied beside the last one) and
// restores every file byte for byte from the disks alone.
TEST_F(SpannedDisks, ASetOverDisksThatSayTheyAreFixedIsRestoredFromItsDisks)
{
    SwappedDisks disks(dir.filePath("disks"), qint64(1) << 30, false);
    ASSERT_EQ(span(disks, disks.mount() + "/Span.zip", "disk"), (QList<int>{2, 3}));
    EXPECT_EQ(QDir(disks.disk("disk1")).entryList(QDir::Files), QStringList{"Span.zip"});
    EXPECT_EQ(QDir(disks.disk("disk2")).entryList(QDir::Files), QStringList{"Span.z02"});
    EXPECT_EQ(QDir(disks.disk("disk3")).entryList(QDir::Files), QStringList{"Span.z03"});

    // Each opening and restore asks for the disks anew: the viewer keeps no set it read
    // whole, which it would not ask for again.
    viewer->xZip->setKeepsReadSets(false);
    for (const QString &opened : QStringList{"disk1/Span.zip", "disk3/Span.z03"}) {
        SCOPED_TRACE(opened.toStdString());
        disks.put(opened.section('/', 0, 0));
        const QString archive = disks.mount() + '/' + opened.section('/', 1);
        script.boxes.clear();
        answerDisks(disks, "disk", 3, QMessageBox::Ok);
        open(archive);
        EXPECT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());
        const QString out = dir.filePath("restored from " + opened.section('/', 0, 0));
        restoreFlat(out);
        for (const QString &file : SpannedFiles)
            EXPECT_EQ(readFile(out + '/' + file), readFile(src + '/' + file)) << file.toStdString();
        EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
            << results.join('\n').toStdString();
        // Disk by disk, each time the drive did not hold the disk needed.
        const QRegularExpression request("^(Please insert disk #[12]|This zip file is part of a multiple disks zip "
                                         "file\\. Please insert the last disk of the set\\.)$");
        ASSERT_FALSE(script.boxes.isEmpty());
        for (const QString &text : boxTexts())
            EXPECT_TRUE(request.match(text).hasMatch()) << boxTexts().join('\n').toStdString();
    }
}

// Cancel at a disk request stops the listing or the restore at once: no other disk is
// asked for and nothing is restored. Skipping a disk not at hand is its own answer.
TEST_F(SpannedDisks, CancelAtADiskRequestStopsAtOnce)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    const QString notInserted = ZipEngine::CodeText(0, ZipResult::DiskRefused);

    // The listing, with the last disk in the drive.
    answerDisks(disks, "disk", 3, QMessageBox::Cancel);
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    EXPECT_EQ(boxTexts(), QStringList{"Please insert disk #1"});
    // The request names the drive the disk goes into, and the set.
    ASSERT_FALSE(script.boxes.isEmpty());
    EXPECT_EQ(script.boxes.first().text.section("\r\n", 1, 1), "Drive: " + disks.mount() + "    Backup: set.zip");
    EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + archive + ": " + notInserted);
    EXPECT_EQ(viewer->lstMain->rowCount(), 0);

    // The restore, once the set is listed whole.
    // The restore's own requests: the viewer keeps no set it read whole, which it would not ask for again.
    viewer->xZip->setKeepsReadSets(false);
    disks.put("disk3");
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    open(archive);
    disks.put("disk3");
    script.boxes.clear();
    answerDisks(disks, "disk", 3, QMessageBox::Cancel);
    const QString out = dir.filePath("restored");
    restoreFlat(out);
    EXPECT_EQ(boxTexts(), QStringList{"Please insert disk #1"});
    EXPECT_EQ(results.last(), "Unzipping failed: " + notInserted) << results.join('\n').toStdString();
    EXPECT_TRUE(pathsBelow(out).isEmpty()) << pathsBelow(out).join(' ').toStdString();

    // "Skip this disk" goes on without it: the next disk is asked for.
    script.boxes.clear();
    script.answerNextBox({QMessageBox::Ignore});
    script.answerNextBox({QMessageBox::Ok, false, [&] { disks.put("disk2"); }});
    viewer->UpdateZipContentsList();
    EXPECT_EQ(boxTexts(), (QStringList{"Please insert disk #1", "Please insert disk #2"}));
    ASSERT_FALSE(script.boxes.isEmpty());
    EXPECT_TRUE(script.boxes.first().buttonTexts.contains("Skip this disk"))
        << script.boxes.first().buttonTexts.join('|').toStdString();
    EXPECT_EQ(script.boxes.first().buttons, QMessageBox::Ok | QMessageBox::Ignore | QMessageBox::Cancel);
    EXPECT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());
}

// A set's first disk that also holds a whole archive under a numbered copy of the set's name
// (the previous backup a run that did not finish set aside there): the request for the set's
// last disk names it, so that it can be opened instead; a part of a set beside it is no whole
// archive and is not named.
TEST_F(SpannedDisks, TheRequestForTheLastDiskNamesAWholeArchiveBesideTheFirst)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    disks.put("disk1");
    ZipEngine whole;
    whole.AddFileSpec(src + "/f1.bin");
    whole.setArchivePath(disks.mount() + "/set1.zip");
    ASSERT_EQ(whole.StartZip(), ZipResult::Success);
    ASSERT_TRUE(QFile::copy(archive, disks.mount() + "/set2.zip"));
    answerDisks(disks, "disk", 3, QMessageBox::Cancel);
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    ASSERT_FALSE(script.boxes.isEmpty());
    const QString asked = script.boxes.first().text;
    EXPECT_TRUE(asked.startsWith("This zip file is part of a multiple disks zip file. Please insert the last disk of "
                                 "the set."))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains("This disk also holds set1.zip, a whole archive: to see the backup it holds, Cancel "
                               "and open set1.zip."))
        << asked.toStdString();
    EXPECT_FALSE(asked.contains("set2.zip")) << asked.toStdString();
}

// Disk 1 of a later backup of the same files, its part of the same size and its first
// file alike (a file after it changed, its size and time kept), is refused when offered
// for disk 1, with the reason; the set's own disk 1 is then taken and every file restored
// as the first backup holds it.
TEST_F(SpannedDisks, DiskOneOfALaterBackupOfTheSameSizeIsRefused)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    QMap<QString, QByteArray> first;
    for (const QString &file : SpannedFiles)
        first.insert(file, readFile(src + '/' + file));
    const QString changed = src + "/f2.bin";
    writeFile(changed, noise(40000, 99), Modified);
    ASSERT_EQ(QFileInfo(changed).lastModified(), Modified);
    disks.put("later1");
    ASSERT_EQ(span(disks, archive, "later"), (QList<int>{2, 3}));
    ASSERT_EQ(QFileInfo(disks.disk("later1") + "/set.zip").size(), QFileInfo(disks.disk("disk1") + "/set.zip").size());
    ASSERT_NE(readFile(disks.disk("later1") + "/set.zip"), readFile(disks.disk("disk1") + "/set.zip"));

    // The restore's own requests: the viewer keeps no set it read whole, which it would not ask for again.
    viewer->xZip->setKeepsReadSets(false);
    disks.put("disk3");
    answerDisks(disks, "disk", 3, QMessageBox::Ok, {{1, {"later1", "disk1"}}});
    open(archive);
    EXPECT_EQ(boxTexts(), (QStringList{"Please insert disk #1",
                                       "This disk holds another backup, not disk 1 of this set.",
                                       "Please insert disk #2"}));
    disks.put("disk3");
    script.boxes.clear();
    answerDisks(disks, "disk", 3, QMessageBox::Ok, {{1, {"later1", "disk1"}}});
    const QString out = dir.filePath("restored");
    restoreFlat(out);
    EXPECT_EQ(boxTexts(), (QStringList{"Please insert disk #1",
                                       "This disk holds another backup, not disk 1 of this set.",
                                       "Please insert disk #2"}));
    for (const QString &file : SpannedFiles)
        EXPECT_EQ(readFile(out + '/' + file), first.value(file)) << file.toStdString();
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
        << results.join('\n').toStdString();
}

// Cancel at the request for the last disk says that the disk was not inserted, never
// that the file is no zip file: opened on a later disk, or on disk 1 after OK with the
// drive empty (which is no disk: asked again), and in a restore.
TEST_F(SpannedDisks, CancelAtTheLastDiskRequestSaysTheDiskWasNotInserted)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    const QString lastDisk = "This zip file is part of a multiple disks zip file. Please insert the last disk of the set.";
    const QString notInserted = ZipEngine::CodeText(0, ZipResult::DiskRefused);
    struct Case
    {
        const char *name;
        const char *inDrive;
        QStringList boxes;
    };
    const Case cases[] = {
        {"opened on disk 2", "disk2", {lastDisk}},
        {"OK with the drive empty", "disk1", {lastDisk, "No disk is in the drive."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disks.put(c.inDrive);
        script.boxes.clear();
        if (c.boxes.size() > 1)
            script.answerNextBox({QMessageBox::Ok, false, [&] { disks.put("empty"); }});
        script.answerBoxes({QMessageBox::Cancel});
        viewer->xZip->setArchivePath(archive);
        viewer->UpdateZipContentsList();
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + archive + ": " + notInserted);
    }

    // The restore's own requests: the viewer keeps no set it read whole, which it would not ask for again.
    viewer->xZip->setKeepsReadSets(false);
    disks.put("disk3");
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    open(archive);
    disks.put("disk2");
    script.boxes.clear();
    script.answerBoxes({QMessageBox::Cancel});
    restoreFlat(dir.filePath("restored"));
    EXPECT_EQ(boxTexts(), QStringList{lastDisk});
    EXPECT_EQ(results.last(), "Unzipping failed: " + notInserted) << results.join('\n').toStdString();
}

// Another backup whole on one disk, under the set's name, is offered at the request for
// the last disk of a set opened on its disk 1: it is refused with the reason (the set lies
// on more than one disk) and asked for again; the set's own last disk is then taken and
// every file listed and restored as the set holds it.
TEST_F(SpannedDisks, AnArchiveOfOneDiskIsNotTheSetsLastDisk)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    disks.put("other");
    {
        ZipEngine writer;
        writer.AddFileSpec(src + "/f1.bin");
        writer.setArchivePath(archive);
        ASSERT_EQ(writer.StartZip(), ZipResult::Success);
    }
    const QString lastDisk = "This zip file is part of a multiple disks zip file. Please insert the last disk of the set.";
    const QString refused = "This disk holds an archive of one disk, not the last disk of this set.";
    const QStringList asked{lastDisk, refused, "Please insert disk #1", "Please insert disk #2"};

    // The restore's own requests: the viewer keeps no set it read whole, which it would not ask for again.
    viewer->xZip->setKeepsReadSets(false);
    disks.put("disk1");
    answerDisks(disks, "disk", 3, QMessageBox::Ok, {{3, {"other", "disk3"}}});
    open(archive);
    EXPECT_EQ(boxTexts(), asked);
    ASSERT_GE(script.boxes.size(), 2);
    EXPECT_TRUE(script.boxes[1].text.contains("\r\n\r\n" + lastDisk)) << script.boxes[1].text.toStdString();
    EXPECT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());

    disks.put("disk1");
    script.boxes.clear();
    answerDisks(disks, "disk", 3, QMessageBox::Ok, {{3, {"other", "disk3"}}});
    const QString out = dir.filePath("restored");
    restoreFlat(out);
    EXPECT_EQ(boxTexts(), asked);
    for (const QString &file : SpannedFiles)
        EXPECT_EQ(readFile(out + '/' + file), readFile(src + '/' + file)) << file.toStdString();
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
        << results.join('\n').toStdString();

    // Cancel at the request that refused it stops, and says the disk was not inserted.
    disks.put("disk1");
    script.boxes.clear();
    script.answerNextBox({QMessageBox::Ok, false, [&] { disks.put("other"); }});
    script.answerBoxes({QMessageBox::Cancel});
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    EXPECT_EQ(boxTexts(), (QStringList{lastDisk, refused}));
    EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + archive + ": " + ZipEngine::CodeText(0, ZipResult::DiskRefused));
}

// A set listed whole is not asked for again while the viewer stays open: with its last
// disk in the drive, or put in at the request (another disk of the set tells no set),
// Test and Restore read what the listing copied from the disks, and every file comes back
// byte for byte. Disk 1 of a later backup of the same files under the set's name is no
// disk of the set (its part has the size of the set's disk 1, not its bytes): the set's
// last disk is asked for.
TEST_F(SpannedDisks, ASetListedWholeIsNotAskedForAgainWhileTheViewerIsOpen)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    writeFile(src + "/f2.bin", noise(40000, 99), Modified);
    disks.put("later1");
    ASSERT_EQ(span(disks, archive, "later"), (QList<int>{2, 3}));
    ASSERT_EQ(QFileInfo(disks.disk("later1") + "/set.zip").size(), QFileInfo(disks.disk("disk1") + "/set.zip").size());
    QMap<QString, QByteArray> first;
    for (const QString &file : SpannedFiles)
        first.insert(file, readFile(src + '/' + file));
    first.insert("f2.bin", noise(40000, 2));
    const QString lastDisk = "This zip file is part of a multiple disks zip file. Please insert the last disk of the set.";
    const QStringList wholeSet{lastDisk, "Please insert disk #1", "Please insert disk #2"};

    disks.put("disk1");
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    open(archive);
    ASSERT_EQ(boxTexts(), wholeSet);
    ASSERT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());

    struct Case
    {
        const char *name;
        const char *inDrive;
        QStringList asked;
    };
    const Case cases[] = {
        {"disk 3 in the drive", "disk3", {}},
        {"disk 2 in the drive", "disk2", {lastDisk}},
        {"disk 1 in the drive", "disk1", {lastDisk}},
        {"the drive empty", "empty", {lastDisk}},
        {"disk 1 of the later backup", "later1", {lastDisk}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disks.put(c.inDrive);
        script.boxes.clear();
        answerDisks(disks, "disk", 3, QMessageBox::Ok);
        keepResults();
        viewer->DSXP_CommandClick("miATest"); // the Actions menu's Test
        EXPECT_EQ(boxTexts(), c.asked);
        ASSERT_FALSE(results.isEmpty());
        EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, ZipResult::Success))
            << results.join('\n').toStdString();

        disks.put(c.inDrive);
        script.boxes.clear();
        answerDisks(disks, "disk", 3, QMessageBox::Ok);
        const QString out = dir.filePath(QString("restored with ") + c.name);
        restoreFlat(out);
        EXPECT_EQ(boxTexts(), c.asked);
        for (const QString &file : SpannedFiles)
            EXPECT_EQ(readFile(out + '/' + file), first.value(file)) << file.toStdString();
        EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
            << results.join('\n').toStdString();
    }
}

// Disk 1 as a run that keeps the set leaves it when the newer set's part 1 takes the set's
// name there: the set's own part under a numbered copy's name beside it. Opened from its
// last disk, the set is listed and restored from that disk as it is, its part found by its
// bytes: the viewer asks for each disk once, refusing none, and every file comes back as
// the first backup holds it.
TEST_F(SpannedDisks, APartKeptUnderACopysNameBesideANewerSetsPartIsRead)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    QMap<QString, QByteArray> first;
    for (const QString &file : SpannedFiles)
        first.insert(file, readFile(src + '/' + file));
    writeFile(src + "/f2.bin", noise(40000, 99), Modified);
    disks.put("later1");
    ASSERT_EQ(span(disks, archive, "later"), (QList<int>{2, 3}));
    // Disk 1 holds both first parts: the newer under the set's name, the kept one beside it.
    ASSERT_TRUE(QFile::rename(disks.disk("disk1") + "/set.zip", disks.disk("disk1") + "/set1.zip"));
    ASSERT_TRUE(QFile::copy(disks.disk("later1") + "/set.zip", disks.disk("disk1") + "/set.zip"));

    const QStringList asked{"Please insert disk #1", "Please insert disk #2"};
    // The restore reads the disks again: the viewer keeps no set it read whole.
    disks.put("disk3");
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    open(archive);
    viewer->xZip->setKeepsReadSets(false);
    EXPECT_EQ(boxTexts(), asked);
    EXPECT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());
    disks.put("disk3");
    script.boxes.clear();
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    const QString out = dir.filePath("restored");
    restoreFlat(out);
    EXPECT_EQ(boxTexts(), asked);
    for (const QString &file : SpannedFiles)
        EXPECT_EQ(readFile(out + '/' + file), first.value(file)) << file.toStdString();
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
        << results.join('\n').toStdString();
}

// Two backups of the same files under one name, the later one changed only in its last
// file: their disks 1 are alike byte for byte, their last disks are not. Once the first
// set is read whole, the later set's disk 1 in the drive is no disk of the kept set: its
// last disk is asked for, and tells another set than the one listed. Restore then restores
// nothing: it says so, and the later set is listed (its other disks asked for). Restored
// again, the later set's files come back, not the kept set's.
TEST_F(SpannedDisks, ALaterSetWhoseFirstDiskEqualsAKeptSetsIsNotTakenForIt)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    writeFile(src + "/f6.bin", noise(40000, 99), Modified);
    disks.put("later1");
    ASSERT_EQ(span(disks, archive, "later"), (QList<int>{2, 3}));
    ASSERT_EQ(readFile(disks.disk("later1") + "/set.zip"), readFile(disks.disk("disk1") + "/set.zip"));
    ASSERT_NE(readFile(disks.disk("later3") + "/set.zip"), readFile(disks.disk("disk3") + "/set.zip"));
    const QString lastDisk = "This zip file is part of a multiple disks zip file. Please insert the last disk of the set.";
    const QStringList wholeSet{lastDisk, "Please insert disk #1", "Please insert disk #2"};

    disks.put("disk1");
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    open(archive);
    ASSERT_EQ(boxTexts(), wholeSet);
    ASSERT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());

    disks.put("later1");
    script.boxes.clear();
    answerDisks(disks, "later", 3, QMessageBox::Ok);
    const QString out = dir.filePath("restored");
    restoreFlat(out);
    EXPECT_TRUE(pathsBelow(out).isEmpty());
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Unzipping failed: " + ZipEngine::CodeText(0, ZipResult::AnotherSetGiven));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), wholeSet);
    ASSERT_EQ(viewer->lstMain->rowCount(), SpannedFiles.size());

    script.boxes.clear();
    restoreFlat(out);
    EXPECT_EQ(boxTexts(), QStringList{lastDisk});
    for (const QString &file : SpannedFiles)
        EXPECT_EQ(readFile(out + '/' + file), readFile(src + '/' + file)) << file.toStdString();
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success))
        << results.join('\n').toStdString();
}

// A set listed with damage is not kept: with disk 2 cut short at the request, its part is
// taken and the listing warns; Test then asks for the disks again (the last one is in the
// drive) and reads them whole, not what the listing copied.
TEST_F(SpannedDisks, ASetListedWithDamageIsAskedForAgain)
{
    SwappedDisks disks(dir.filePath("disks"), SpannedPartSize);
    const QString archive = disks.mount() + "/set.zip";
    ASSERT_EQ(span(disks, archive, "disk"), (QList<int>{2, 3}));
    // Its part where disk 2 holds it, cut short.
    ASSERT_TRUE(QDir().mkpath(disks.disk("cut2")));
    const QByteArray part2 = readFile(disks.disk("disk2") + "/set.zip");
    ASSERT_EQ(part2.size(), SpannedPartSize);
    writeFile(disks.disk("cut2") + "/set.zip", part2.left(90000));

    disks.put("disk1");
    answerDisks(disks, "disk", 3, QMessageBox::Ok, {{2, {"cut2"}}});
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    ASSERT_EQ(viewer->lblStatus->text(), archive + " is damaged or cut short: only part of it is listed.");
    ASSERT_EQ(boxTexts(), (QStringList{"This zip file is part of a multiple disks zip file. Please insert the last disk of the set.",
                                       "Please insert disk #1", "Please insert disk #2"}));

    disks.put("disk3");
    script.boxes.clear();
    answerDisks(disks, "disk", 3, QMessageBox::Ok);
    keepResults();
    viewer->DSXP_CommandClick("miATest"); // the Actions menu's Test
    EXPECT_EQ(boxTexts(), (QStringList{"Please insert disk #1", "Please insert disk #2"}));
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, ZipResult::Success))
        << results.join('\n').toStdString();
}
