#include "vieweroperations.h"

#include "platform/zip/zipresult.h"

#include <QRegularExpression>
#include <QtEndian>

// Damaged archives as a user opens and restores them in the viewer: what the damage
// leaves whole is listed by its name and restored, the damage is named, and the run
// does not end as a success.

using namespace ZipTestTools;

// One byte of the vendor mark in the last record's AES extra field: libzip refuses the
// whole directory, and the viewer once listed every encrypted entry without a name and
// restored none of them. Every file restored, the run completes with warnings.
TEST_F(ViewerOperations, AnAesArchiveWithOneDamagedRecordIsListedAndRestoredWhole)
{
    writeTree(src);
    const QString archive = dir.filePath("aes.zip");
    ASSERT_EQ(run("7z", {"a", "-tzip", "-mem=AES256", "-pTyped Secret", archive, "."}, src).exitCode, 0);
    QByteArray bytes = readFile(archive);
    const qsizetype last = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype extra = last + 46 + qFromLittleEndian<quint16>(bytes.constData() + last + 28);
    const qsizetype field = bytes.indexOf(QByteArray("\x01\x99", 2), extra);
    ASSERT_GT(field, extra);
    ASSERT_EQ(bytes.mid(field + 6, 2), "AE");
    bytes[field + 6] = 'a';
    writeFile(archive, bytes);

    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->lblStatus->text(), archive + " opened, but it is damaged: "
                  + ZipEngine::CodeText(1, ZipResult::WarnDirectoryDamaged));
    ListedEntriesView &list = *viewer->lstMain;
    for (int row = 0; row < list.rowCount(); ++row)
        EXPECT_FALSE(list.cellText(row, 0).isEmpty()) << "row " << row;
    for (const QString &file : pathsBelow(src))
        EXPECT_GE(EntryRows::find(list, file), 0) << file.toStdString();

    const QString out = dir.filePath("out");
    restore(out, [](frmUnzip &dialog) { dialog.txtDefaultPassword->setText("Typed Secret"); });
    const ZipTestTools::Run diff = run("diff", {"-r", src, out});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
    const QStringList warnings = results.filter(QRegularExpression("^Warning: "));
    EXPECT_EQ(warnings.size(), 1) << results.join('\n').toStdString();
    EXPECT_TRUE(warnings.join('\n').contains(archive)) << results.join('\n').toStdString();
    // Every file came back: only the record was repaired.
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::CompletedWithWarnings));
}

// Python's zipfile to a pipe, cut within the descriptor after a stored entry: nothing
// tells that entry's size, and the list shows it as unknown and cut short, never as an
// empty file; the entry before it keeps its own.
TEST_F(ViewerOperations, AStoredEntryCutBeforeItsSizeIsToldIsListedAsCutShort)
{
    const QString sound = dir.filePath("stored.zip");
    const ZipTestTools::Run made = writeStreamedStoredArchive(sound);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QByteArray bytes = readFile(sound);
    const QString archive = dir.filePath("cut.zip");
    writeFile(archive, bytes.left(bytes.lastIndexOf("PK\x07\x08") + 6));

    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->lblStatus->text(), archive + " is damaged or cut short: only part of it is listed.");
    ListedEntriesView &list = *viewer->lstMain;
    const int first = EntryRows::find(list, "a.txt");
    const int cut = EntryRows::find(list, "b.bin");
    ASSERT_GE(first, 0);
    ASSERT_GE(cut, 0);
    EXPECT_EQ(list.cellText(first, ListedEntries::SizeColumn), "1100");
    EXPECT_EQ(list.cellText(cut, ListedEntries::SizeColumn), "unknown: cut short");
    EXPECT_EQ(list.cellText(cut, ListedEntries::PackedColumn), "unknown: cut short");
    EXPECT_EQ(list.cellText(cut, ListedEntries::CrcColumn), "");

    // Its test fails, for it.
    keepResults();
    viewer->DSXP_CommandClick("miATest");
    ASSERT_FALSE(results.isEmpty());
    EXPECT_TRUE(results.filter("Warning: ").join('\n').contains("b.bin")) << results.join('\n').toStdString();
    EXPECT_EQ(results.last(), "Testing failed: some files are damaged, could not be read or would not be restored; each is named above.");
    EXPECT_EQ(viewer->lblStatus->text(), "Testing failed.");
}

// An archive holding a name that leads outside the restore's folder: the viewer's Test
// once said "Testing completed: Operation completed successfully." and its Restore then
// refused the file. Now Test names it with the reason Restore gives, and fails.
TEST_F(ViewerOperations, TestNamesTheFileARestoreWouldRefuse)
{
    const QString archive = dir.filePath("names.zip");
    writeFile(archive, builtArchive({{"../x", "dots\n"}, {"fine.txt", "fine\n"}}, 3));
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();

    keepResults();
    viewer->DSXP_CommandClick("miATest");
    ASSERT_FALSE(results.isEmpty());
    EXPECT_TRUE(results.contains("Warning: ../x: " + ZipEngine::CodeText(1, ZipResult::WarnUnsafeName)))
        << results.join('\n').toStdString();
    EXPECT_TRUE(results.filter("successfully").isEmpty()) << results.join('\n').toStdString();
    EXPECT_EQ(results.last(), "Testing failed: some files are damaged, could not be read or would not be restored; each is named above.");
    EXPECT_EQ(viewer->lblStatus->text(), "Testing failed.");
}

// One bit of an entry's local header (its CRC, compressed size or method) no longer what
// its central record says: tools that go by the header fail the entry, and the viewer's Test
// once called the archive sound. Now Test names the entry as damaged and ends with
// warnings; Restore still gives the file back, read as the record tells.
TEST_F(ViewerOperations, TestNamesALocalHeaderThatDisagreesWithItsRecord)
{
    writeTree(src);
    const QString sound = dir.filePath("sound.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", "-X", sound, "a.txt", "docs"}, src).exitCode, 0);
    const struct
    {
        const char *name;
        int offset;
        char bit;
    } fields[] = {{"CRC", 14, 0x04}, {"compressed size", 18, 0x02}, {"method", 8, 0x01}};
    for (const auto &field : fields) {
        SCOPED_TRACE(field.name);
        // a.txt's local header comes first.
        QByteArray bytes = readFile(sound);
        ASSERT_EQ(bytes.mid(30, 5), "a.txt");
        bytes[field.offset] = char(bytes[field.offset] ^ field.bit);
        const QString archive = dir.filePath(QStringLiteral("header-%1.zip").arg(field.offset));
        writeFile(archive, bytes);
        viewer->xZip->setArchivePath(archive);
        viewer->UpdateZipContentsList();

        keepResults();
        viewer->DSXP_CommandClick("miATest");
        ASSERT_FALSE(results.isEmpty());
        EXPECT_TRUE(results.contains("Warning: a.txt: " + ZipEngine::CodeText(1, ZipResult::WarnHeaderDisagrees)))
            << results.join('\n').toStdString();
        EXPECT_EQ(results.filter("Warning: ").size(), 1) << results.join('\n').toStdString();
        EXPECT_TRUE(results.filter("successfully").isEmpty()) << results.join('\n').toStdString();
        EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, ZipResult::CompletedWithWarnings));

        const QString out = dir.filePath(QStringLiteral("out-%1").arg(field.offset));
        restore(out);
        EXPECT_EQ(readFile(out + "/a.txt"), readFile(src + "/a.txt"));
    }
}
