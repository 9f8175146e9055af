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
// restored none of them.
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
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 527));
}
