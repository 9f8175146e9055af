#include "vieweroperations.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include "platform/zip/zipresult.h"
#include "program/viewers/frmfilters.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>

// Which entries the viewer's operations act on: exactly the rows selected, in exactly
// the archive the list shows.

using namespace ZipTestTools;

namespace {

// Every entry of an archive in its order: its name's bytes (hex) and its content's.
QStringList entriesByPlace(const QString &archive)
{
    const Run listed = run(TestEnvironment::python(),
                           {"-c",
                            "import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "for i in z.infolist():\n"
                            "    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
                            "    print(raw.hex(), z.read(i).hex())\n",
                            archive});
    EXPECT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    return listed.output.split(u'\n', Qt::SkipEmptyParts);
}

// The CRC of the entry at that place.
quint32 crcAt(const QString &archive, int place)
{
    const Run crc = run(TestEnvironment::python(),
                        {"-c", "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).infolist()[int(sys.argv[2])].CRC)\n",
                         archive, QString::number(place)});
    return crc.output.trimmed().toUInt();
}

QByteArray contentAt(const QString &archive, int place)
{
    return QByteArray::fromHex(entriesByPlace(archive).value(place).section(u' ', 1).toLatin1());
}

// The contents (hex) of the files below a folder, whatever bytes their names are.
QStringList contentsBelow(const QString &folder)
{
    const Run listed = run(TestEnvironment::python(),
                           {"-c",
                            "import os, sys\n"
                            "for d, dirs, files in os.walk(os.fsencode(sys.argv[1])):\n"
                            "    for n in files: print(open(os.path.join(d, n), 'rb').read().hex())\n",
                            folder});
    return listed.output.split(u'\n', Qt::SkipEmptyParts);
}

// `unzip -Z1`, unsorted, with names that are not UTF-8 as unzip prints them.
QStringList unzipNames(const QString &archive)
{
    return run("unzip", {"-Z1", archive}).output.split(u'\n', Qt::SkipEmptyParts);
}

class EntryChoice : public ViewerOperations
{
protected:
    // The row of the entry at that place, found by its CRC (every entry here differs).
    int rowOf(const QString &archive, int place)
    {
        const quint32 crc = crcAt(archive, place);
        for (int row = 0; row < viewer->lstMain->rowCount(); ++row)
            if (viewer->lstMain->cellText(row, 5).toUInt(nullptr, 16) == crc)
                return row;
        ADD_FAILURE() << "no row for place " << place;
        return 0;
    }

    // The row of a name that only one entry has.
    int rowNamed(const QString &name)
    {
        const QModelIndexList rows = viewer->lstMain->model()->match(EntryRows::at(*viewer->lstMain, 0), Qt::DisplayRole,
                                                                     name, -1, Qt::MatchExactly);
        EXPECT_EQ(rows.size(), 1) << name.toStdString();
        return rows.isEmpty() ? 0 : rows.first().row();
    }

    // The viewer shows `archive` in its caption and list (`listed`: the list is not
    // waiting to be read again after a removal), and its engine holds it.
    void expectShown(const QString &archive, bool listed = true)
    {
        EXPECT_EQ(viewer->windowTitle(), "Pendrel - Backup Viewer (" + archive + ")");
        EXPECT_EQ(viewer->xZip->ArchivePath(), archive);
        if (!listed)
            return;
        QStringList rows;
        for (int row = 0; row < viewer->lstMain->rowCount(); ++row)
            rows << EntryRows::entry(*viewer->lstMain, row);
        rows.sort();
        EXPECT_EQ(rows, listEntries(archive));
    }

    // As another start of the program or the main window hands an archive over.
    void handOver(const QString &archive)
    {
        viewer->setArchivePath(archive);
        viewer->UpdateZipContentsList();
    }
};

// Two entries of one name, two names whose bytes are no UTF-8 and a name at the root
// that folders hold too.
QString awkwardArchive(const QString &path)
{
    const Run made = run(TestEnvironment::python(),
                         {"-W", "ignore", "-c",
                          "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                          "for name, text in [('dup.txt', 'first dup'), ('dup.txt', 'second dup'),\n"
                          "                   ('cafX.txt', 'e acute'), ('cafY.txt', 'e grave'),\n"
                          "                   ('readme.txt', 'root readme'), ('a/readme.txt', 'a readme'),\n"
                          "                   ('b/readme.txt', 'b readme')]:\n"
                          "    z.writestr(name, text + '\\n')\n"
                          "z.close()\n"
                          "data = open(sys.argv[1], 'rb').read()\n"
                          "data = data.replace(b'cafX', b'caf\\xe9').replace(b'cafY', b'caf\\xe8')\n"
                          "open(sys.argv[1], 'wb').write(data)\n",
                          path});
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
    return path;
}

TEST_F(EntryChoice, OneSelectedRowIsExactlyOneEntry)
{
    const QString original = awkwardArchive(dir.filePath("awkward.zip"));
    ASSERT_EQ(entriesByPlace(original).size(), 7);
    viewer->show();
    const struct
    {
        const char *what;
        int place;
    } cases[] = {
        {"the second of two entries of one name", 1},
        {"the first of two entries of one name", 0},
        {"a Latin-1 name", 2},
        {"the other Latin-1 name", 3},
        {"the root's readme.txt", 4},
        {"a readme.txt in a folder", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(QStringLiteral("case%1.zip").arg(c.place));
        ASSERT_TRUE(QFile::copy(original, archive));
        handOver(archive);
        ASSERT_EQ(viewer->lstMain->rowCount(), 7);

        // Restored alone, with the entry's own bytes.
        clickRow(rowOf(archive, c.place));
        ASSERT_EQ(viewer->lstMain->selectedCount(), 1);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(c.place));
        restore(out, [](frmUnzip &dialog) { EXPECT_TRUE(dialog.optSelected[0]->isChecked()); });
        const QStringList written = contentsBelow(out);
        ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
        EXPECT_EQ(QByteArray::fromHex(written.first().toLatin1()), contentAt(original, c.place));
        // Qt cannot name what is no UTF-8: the folder goes by its bytes.
        run("rm", {"-rf", out});

        // Deleted alone: every other entry stays, in its place, with its bytes.
        const QStringList before = entriesByPlace(archive);
        const QStringList namesBefore = unzipNames(archive);
        clickRow(rowOf(archive, c.place));
        script.answerNextBox({QMessageBox::Ok});
        keepResults();
        command("miADelete");
        QStringList expected = before;
        expected.removeAt(c.place);
        EXPECT_EQ(entriesByPlace(archive), expected);
        QStringList namesExpected = namesBefore;
        namesExpected.removeAt(c.place);
        EXPECT_EQ(unzipNames(archive), namesExpected);
        EXPECT_EQ(results.filter(QRegularExpression("^Removing (?!completed)")).size(), 1) << results.join('\n').toStdString();
        EXPECT_TRUE(unzipTests(archive));
        EXPECT_EQ(viewer->lstMain->rowCount(), 6);
    }
}

TEST_F(EntryChoice, AnArchiveHandedOverWhileBusyWaitsForTheViewer)
{
    for (const char *side : {"a", "b"}) {
        writeFile(src + '/' + side + "/only-" + side + ".txt", QByteArray("only in ") + side);
        writeFile(src + '/' + side + "/shared.txt", QByteArray("shared of ") + side);
    }
    const QString a = dir.filePath("A.zip");
    const QString b = dir.filePath("B.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", a, "."}, src + "/a").exitCode, 0);
    ASSERT_EQ(run("zip", {"-q", "-r", b, "."}, src + "/b").exitCode, 0);
    viewer->show();
    handOver(a);
    expectShown(a);

    // B comes while the results of a test are shown: A stays until they are closed.
    script.then<frmResults>([&](frmResults &window) {
        handOver(b);
        expectShown(a);
        window.cmdOK->click();
    });
    command("miATest");
    expectShown(a);
    QCoreApplication::processEvents();
    expectShown(b);

    // A comes while the removal question is asked: the row selected in B leaves B.
    const QByteArray aBytes = readFile(a);
    clickRow(rowNamed("shared.txt"));
    script.answerNextBox({QMessageBox::Ok, false, [&] {
                              handOver(a);
                              expectShown(b);
                          }});
    script.then<frmResults>([&](frmResults &window) {
        expectShown(b, false);
        window.cmdOK->click();
    });
    command("miADelete");
    EXPECT_EQ(listEntries(b), QStringList{"only-b.txt"});
    EXPECT_EQ(readFile(a), aBytes);
    QCoreApplication::processEvents();
    expectShown(a);

    // B comes while the restore dialog is open: A's selected entry is restored.
    clickRow(rowNamed("only-a.txt"));
    const QString out = dir.filePath("restored");
    restore(out, [&](frmUnzip &) {
        handOver(b);
        expectShown(a);
    });
    EXPECT_EQ(pathsBelow(out), QStringList{"only-a.txt"});
    EXPECT_EQ(readFile(out + "/only-a.txt"), "only in a");
    QCoreApplication::processEvents();
    expectShown(b);
}

TEST_F(EntryChoice, FiltersServeOneRestoreAndSayWhatTheyLeftOut)
{
    const char *names[] = {"tiny1.txt", "tiny2.txt", "big1.bin", "big2.bin", "big3.bin"};
    for (const char *name : names)
        writeFile(src + '/' + name, name[0] == 't' ? sampleText(3, 1) : noise(5000, 2));
    const QString archive = dir.filePath("sizes.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "."}, src).exitCode, 0);
    open(archive);
    const auto maximumOneKb = [this](frmUnzip &dialog) {
        script.then<frmFilters>([](frmFilters &filters) {
            filters.txtMaxSizeToProcess->setText("1");
            filters.cmdOK->click();
        });
        EXPECT_TRUE(dialog.lblFiltersSet->isHidden());
        dialog.cmdFilters->click();
        EXPECT_FALSE(dialog.lblFiltersSet->isHidden());
        EXPECT_EQ(dialog.lblFiltersSet->text(), "Filters are set.");
    };

    // Filters set, then the dialog closed without a restore.
    script.then<frmUnzip>([&](frmUnzip &dialog) {
        maximumOneKb(dialog);
        dialog.cmdCancel->click();
    });
    command("miARestore");
    const QString all = dir.filePath("all");
    restore(all, [](frmUnzip &dialog) { EXPECT_TRUE(dialog.lblFiltersSet->isHidden()); });
    EXPECT_EQ(pathsBelow(all).size(), 5);
    EXPECT_TRUE(results.filter("left out").isEmpty());
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0));

    // A filtered restore counts what it left out; the next one writes everything again.
    const QString small = dir.filePath("small");
    restore(small, maximumOneKb);
    EXPECT_EQ(pathsBelow(small), (QStringList{"tiny1.txt", "tiny2.txt"}));
    EXPECT_TRUE(results.contains("3 files were left out by the filters.")) << results.join('\n').toStdString();
    const QString again = dir.filePath("again");
    restore(again);
    EXPECT_EQ(pathsBelow(again).size(), 5);
}

TEST_F(EntryChoice, MasksThatTakeNothingAreNoSuccess)
{
    writeFile(src + "/a.txt", "a");
    const QString archive = dir.filePath("one.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt"}, src).exitCode, 0);
    open(archive);
    const QString out = dir.filePath("out");
    restore(out, [](frmUnzip &dialog) {
        dialog.optSelected[2]->setChecked(true);
        dialog.txtFilesToProcess->setPlainText("*.doc");
    });
    EXPECT_EQ(results.last(), "Unzipping failed: No files were found to process.");
    EXPECT_TRUE(pathsBelow(out).isEmpty());

    // Blanks name no file: the dialog says so and stays open.
    script.then<frmUnzip>([&](frmUnzip &dialog) {
        dialog.txtExtractDirectory->setText(out);
        dialog.optSelected[2]->setChecked(true);
        dialog.txtFilesToProcess->setPlainText("  \n \t\n");
        dialog.cmdExtract->click();
        EXPECT_EQ(dialog.Tag(), "0");
        dialog.cmdCancel->click();
    });
    command("miARestore");
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0].text, "No files to process");
    EXPECT_TRUE(pathsBelow(out).isEmpty());
}

// A new backup takes the listed archive's name (or the file is changed) after the
// listing: rows chosen there stand for nothing in the new file, nothing is done, and the
// new file is listed.
TEST_F(EntryChoice, RowsActOnlyOnTheArchiveTheyWereListedFrom)
{
    const QStringList generations{"first", "second", "third"};
    for (const QString &generation : generations) {
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(src + '/' + generation + '/' + name, (generation + " " + name).toUtf8());
        // Each generation holds the names in another order.
        QStringList names{"a.txt", "b.txt", "c.txt"};
        std::rotate(names.begin(), names.begin() + generations.indexOf(generation), names.end());
        ASSERT_EQ(run("zip", QStringList{"-q", dir.filePath(generation + ".zip")} + names, src + '/' + generation).exitCode, 0);
    }
    const QString archive = dir.filePath("Data.zip");
    ASSERT_TRUE(QFile::copy(dir.filePath("first.zip"), archive));
    viewer->show();
    handOver(archive);
    const auto replaceBy = [&](const QString &generation) {
        ASSERT_TRUE(QFile::remove(archive) && QFile::rename(dir.filePath(generation + ".zip"), archive));
    };

    // Restore: nothing written, and the new file listed.
    replaceBy("second");
    const QByteArray second = readFile(archive);
    clickRow(rowNamed("a.txt"));
    const QString out = dir.filePath("restored");
    restore(out);
    EXPECT_TRUE(pathsBelow(out).isEmpty());
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Unzipping failed: " + ZipEngine::CodeText(0, ZipResult::ArchiveChanged));
    QCoreApplication::processEvents();
    expectShown(archive);
    EXPECT_EQ(viewer->lstMain->cellText(0, 0), "b.txt");

    // Delete: the new file unchanged, then listed; its own rows act on it.
    replaceBy("third");
    const QByteArray third = readFile(archive);
    clickRow(rowNamed("a.txt"));
    script.answerNextBox({QMessageBox::Ok});
    keepResults();
    command("miADelete");
    EXPECT_EQ(readFile(archive), third);
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Removing failed: " + ZipEngine::CodeText(0, ZipResult::ArchiveChanged));
    QCoreApplication::processEvents();
    expectShown(archive);
    clickRow(rowNamed("a.txt"));
    script.answerNextBox({QMessageBox::Ok});
    keepResults();
    command("miADelete");
    EXPECT_EQ(listEntries(archive), (QStringList{"b.txt", "c.txt"}));
}

} // namespace
