/*
 * Drives the archive window's restore, test, delete and listing commands end to end and holds the
 * outcome against outside tools such as unzip, 7z, find and diff, or against archives written by
 * Python's zipfile. A test builds its input in a temporary folder, opens the archive in the
 * viewer, runs a command, then reads the files on disk, the collected results lines and the status
 * label. Viewer, folder, results and dialog script are shared through the fixture. Answers to
 * dialogs must be queued before the command that opens them, and signal handlers connected before
 * the engine starts.
 */
#include "vieweroperations.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/ui/listview.h"
#include "program/ui/dtpicker.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace ZipTestTools;

namespace {


// The bytes of an entry as `unzip -p` gives them (`7z e -so` for an AES archive).
QByteArray entryBytes(const QString &archive, const QString &entry, const QString &password = {})
{
    QProcess process;
    // An empty password selects unzip. For the AES archive the password is glued to -p as one list
    // element, so a space in it needs no quoting.
    if (password.isEmpty())
        process.start("unzip", {"-p", archive, entry});
    else
        process.start("7z", {"e", "-so", "-p" + password, archive, entry});
    process.waitForFinished(60000);
    // A failed tool gives a marker instead of an empty array: empty bytes would equal a restored
    // file that is empty or could not be read, and the comparison would pass for the wrong reason.
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray("<failed>");
}

} // namespace

// Restores every entry of an archive that command makes (from the source tree, into
// `maker`.zip) into an empty folder, with stored paths and without.
void ViewerOperations::restoreEveryEntry(const QString &maker, const QStringList &command, const QString &password)
{
    writeTree(src);
    const QString archive = dir.filePath(maker + ".zip");
    // The first element of the command is the program and the rest its arguments. With the zip
    // command this runs "zip -q -r <dir>/zip.zip ." inside the source tree, so that the stored
    // names are relative to that tree and can be compared with it later.
    ASSERT_EQ(run(command[0], command.mid(1) + QStringList{archive, "."}, src).exitCode, 0);
    open(archive);
    const QString out = dir.filePath(maker + "-out");
    ASSERT_TRUE(QDir().mkpath(out));
    QStringList statuses;
    // A direct connection runs the lambda inside the engine's signal, so the label is read at that
    // very moment. The final status replaces these texts, which is why they are collected while
    // the restore runs.
    QObject::connect(viewer->xZip, &ZipEngine::FileStatus, viewer.get(),
                     [&] { statuses << viewer->lblStatus->text(); }, Qt::DirectConnection);
    restore(out, [&](frmUnzip &dialog) {
        // The dialog's defaults are checked before anything is changed. Index 1 stands for the
        // rows chosen, 0 for every entry and 2 for file masks, as the other tests in this file use
        // them.
        EXPECT_TRUE(dialog.optSelected[1]->isChecked());
        EXPECT_TRUE(dialog.chkPreservePaths->isChecked());
        dialog.txtDefaultPassword->setText(password);
    });
    EXPECT_TRUE(statuses.contains("Unzipping file docs/sub/e.txt (100%)")) << statuses.join('\n').toStdString();
    // diff -r ends with 0 only if both trees hold the same names with the same contents, so a
    // missing file, an extra file and a changed byte each fail here.
    const ZipTestTools::Run diff = run("diff", {"-r", src, out});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0));
    EXPECT_TRUE(results.contains("Unzipping docs/sub/e.txt"));
    EXPECT_EQ(viewer->lblStatus->text(), "Unzipping completed.");

    // Without stored paths every file lands in the folder itself.
    const QString flat = dir.filePath(maker + "-flat");
    // The password is not typed a second time. For the AES archive the comparison below therefore
    // holds only if the password from the first dialog is still in force.
    restore(flat, [](frmUnzip &dialog) { dialog.chkPreservePaths->setChecked(false); });
    QStringList names;
    for (const QString &file : pathsBelow(src)) {
        names << QFileInfo(file).fileName();
        // The restored file is looked up by its bare name, while the tool reads the entry by its
        // full stored path: docs/sub/e.txt is compared with flat/e.txt. This needs file names that
        // are unique across the whole source tree.
        EXPECT_EQ(readFile(flat + '/' + QFileInfo(file).fileName()), entryBytes(archive, file, password))
            << file.toStdString();
    }
    // Cutting off the folders upsets the order of the paths, so the names are sorted again before
    // the two lists are compared. Equal lists also show that no subfolder was made, since a file
    // in one would be listed with its folder.
    names.sort();
    EXPECT_EQ(pathsBelow(flat), names);
}

TEST_F(ViewerOperations, RestoresEveryEntryOfAZipArchive)
{
    restoreEveryEntry("zip", {"zip", "-q", "-r"});
}

TEST_F(ViewerOperations, RestoresEveryEntryOfA7zArchive)
{
    // The -tzip switch makes 7z write the zip format, so the same .zip name and the same checks
    // serve for both makers.
    restoreEveryEntry("7z", {"7z", "a", "-tzip"});
}

TEST_F(ViewerOperations, RestoresEveryEntryOfAnAesArchiveWithThePasswordTyped)
{
    restoreEveryEntry("aes", {"7z", "a", "-tzip", "-mem=AES256", "-pTyped Secret"}, "Typed Secret");
}

// Restores by file mask and lets unzip extract the same archive with matching arguments. The two
// output trees must agree, so the expected files are never listed by hand.
TEST_F(ViewerOperations, FileMasksTakeWhatUnzipTakes)
{
    writeTree(src);
    // The upper-case extension is there for the mask "*.txt", which must take this file too. It
    // lies in a subfolder, so only the first case restores it.
    writeFile(src + "/docs/sub/notes.TXT", sampleText(5, 7));
    const QString archive = dir.filePath("masks.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "."}, src).exitCode, 0);
    open(archive);
    // One row is selected although the masks are to decide. A restore that followed the selection
    // instead would differ from unzip's tree.
    EntryRows::select(*viewer->lstMain, 0);
    const struct
    {
        bool subfolders;
        QStringList unzipArguments;
    } cases[] = {
        {true, {"*.txt"}},
        {false, {"*.txt", "-x", "*/*"}},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subfolders);
        const QString other = dir.filePath(QStringLiteral("unzip%1").arg(k));
        // The counter moves on only here, after the unzip folder has used it, so both folders of a
        // case carry the same number: unzip0 with out0, then unzip1 with out1.
        const QString out = dir.filePath(QStringLiteral("out%1").arg(k++));
        // Names match whatever their case (-C), as on the system the program comes from.
        ASSERT_EQ(run("unzip", QStringList{"-q", "-C", "-d", other, archive} + c.unzipArguments).exitCode, 0);
        restore(out, [&](frmUnzip &dialog) {
            dialog.optSelected[2]->setChecked(true);
            dialog.txtFilesToProcess->setPlainText("*.txt");
            dialog.chkProcessSubFolders->setChecked(c.subfolders);
        });
        EXPECT_EQ(pathsBelow(out), pathsBelow(other));
        EXPECT_EQ(run("diff", {"-r", other, out}).exitCode, 0);
    }
}

// Restores with the filter dialog set in three ways and compares the files with those that find
// picks from the source tree by an equivalent expression.
TEST_F(ViewerOperations, FiltersTakeWhatFindPicks)
{
    // The values sit on the edges of the filters. 12288 bytes are exactly 12 KB and 12287 one byte
    // less. The date range begins with midnight of 10 March and ends with 20 March, for which
    // 23:59:58 is the last time a zip entry's two-second clock can hold; midnight of 21 March is
    // just outside.
    const struct
    {
        const char *name;
        int size;
        QDateTime modified;
        bool readOnly;
    } files[] = {
        {"small.txt", 1024, QDateTime(QDate(2024, 3, 5), QTime(12, 0)), false},
        {"start.bin", 12288, QDateTime(QDate(2024, 3, 10), QTime(0, 0)), false},
        {"below.bin", 12287, QDateTime(QDate(2024, 3, 20), QTime(23, 59, 58)), true},
        {"late.bin", 40000, QDateTime(QDate(2024, 3, 21), QTime(0, 0)), false},
        {"ro.txt", 3000, QDateTime(QDate(2024, 3, 15), QTime(8, 0)), true},
        {".hidden-ro.txt", 30000, QDateTime(QDate(2024, 3, 15), QTime(9, 0)), true},
        {"docs/deep.bin", 20000, QDateTime(QDate(2024, 3, 12), QTime(10, 0)), true},
        {"docs/.hidden.txt", 500, QDateTime(QDate(2024, 3, 12), QTime(10, 0)), false},
    };
    for (const auto &file : files) {
        const QString path = src + '/' + QString::fromLatin1(file.name);
        writeFile(path, noise(file.size, file.size), file.modified);
        // Write permission is taken away only after the file has been written and dated, because a
        // read-only file could no longer be opened for writing.
        if (file.readOnly)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The program's own backup of the tree: hidden files carry the hidden bit. Its
    // entries keep the files' full paths; every name is unique, so they are restored
    // without them.
    const QString archive = dir.filePath("backup.zip");
    {
        ZipEngine zip;
        zip.setArchivePath(archive);
        zip.AddFileSpec(src + "/*");
        ASSERT_EQ(zip.StartZip(), 0);
    }
    // Eight entries mean that the pattern took the hidden files and went down into docs as well.
    // The count of skipped lines further down relies on this number.
    ASSERT_EQ(listEntries(archive).size(), 8) << listEntries(archive).join(' ').toStdString();
    open(archive);

    // Worked through, the size case picks start.bin, late.bin, .hidden-ro.txt and deep.bin, since
    // "more than 12287 bytes" equals "at least 12 KB". The attribute case requires bit 1,
    // read-only, and excludes bit 2, hidden, which leaves below.bin, ro.txt and deep.bin. The date
    // case drops only small.txt and late.bin. find compares strictly, so its lower bound is one
    // second before midnight.
    const struct
    {
        const char *name;
        const char *minKb;
        int required;
        int excluded;
        QDate from;
        QDate to;
        QStringList find;
    } cases[] = {
        {"size", "12", 0, 0, {}, {}, {"-size", "+12287c"}},
        {"attributes", "", 1, 2, {}, {}, {"!", "-perm", "-u=w", "!", "-name", ".*"}},
        {"dates", "", 0, 0, QDate(2024, 3, 10), QDate(2024, 3, 20), {"-newermt", "2024-03-09 23:59:59", "!", "-newermt", "2024-03-20 23:59:59"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        restore(out, [&](frmUnzip &dialog) {
            // The answer to the filter dialog is queued before the button that opens it is
            // clicked. The lambda fills the filters and presses OK, and the restore dialog then
            // carries on with them.
            script.then<frmFilters>([&](frmFilters &filters) {
                filters.txtMinSizeToProcess->setText(QString::fromLatin1(c.minKb));
                // Each box is set in both lists, also to unchecked, so that no tick from a
                // previous case or from the defaults takes part. The bit a row stands for is read
                // from the item itself, not derived from its position.
                for (int i = 0; i < 7; ++i) {
                    QTreeWidgetItem *required = filters.lstRequiredAttributes->topLevelItem(i);
                    QTreeWidgetItem *excluded = filters.lstExcludedAttributes->topLevelItem(i);
                    const int bit = required->data(0, Qt::UserRole).toInt();
                    required->setCheckState(0, (c.required & bit) ? Qt::Checked : Qt::Unchecked);
                    excluded->setCheckState(0, (c.excluded & bit) ? Qt::Checked : Qt::Unchecked);
                }
                // A case without a date has an invalid QDate. It is passed on as an empty
                // QVariant, which leaves that end of the range open instead of handing the picker
                // a date that does not exist.
                filters.mebMinDateToProcess->setValue(c.from.isValid() ? QVariant(c.from) : QVariant());
                filters.mebMaxDateToProcess->setValue(c.to.isValid() ? QVariant(c.to) : QVariant());
                filters.cmdOK->click();
            });
            dialog.cmdFilters->click();
            dialog.chkPreservePaths->setChecked(false);
        });
        QStringList picked;
        for (const QString &file : found(src, c.find))
            picked << QFileInfo(file).fileName();
        picked.sort();
        // Two empty lists would be equal, so a find expression that matches nothing must fail here
        // before the comparison can pass.
        EXPECT_FALSE(picked.isEmpty());
        EXPECT_EQ(pathsBelow(out), picked);
        // Each entry left out has its line with the engine's reason.
        const QStringList skipped = results.filter(QRegularExpression("^Skipping .+: .+"));
        // Whatever is not picked must be accounted for: the size case picks 4 of 8 and expects 4
        // skipped lines, the attribute case 3 and 5, the date case 6 and 2.
        EXPECT_EQ(skipped.size(), 8 - picked.size()) << results.join('\n').toStdString();
    }
}

// Restores an archive whose names climb upwards, are absolute or lead through a link, and checks
// that nothing appears outside the target while the ordinary entries are still restored.
TEST_F(ViewerOperations, CraftedNamesNeverReachOutsideTheTarget)
{
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString absolute = outside + "/absolute.txt";
    const QString archive = dir.filePath("crafted.zip");
    // The entry "root" is a link to "/": system 3 means Unix, whose file mode lies in the upper 16
    // bits of the external attributes. The next name is "root" followed by the absolute path of
    // outside/through.txt, so following the link would write into the outside folder. The last
    // ordinary entry comes after all of these and shows that the restore goes on past them.
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {"-c",
                          "import sys, stat, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "z.writestr('ok.txt', 'sound\\n')\n"
                          "z.writestr('../escape.txt', 'escaped\\n')\n"
                          "z.writestr(sys.argv[2], 'absolute\\n')\n"
                          "link = zipfile.ZipInfo('root')\n"
                          "link.create_system = 3\n"
                          "link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                          "z.writestr(link, '/')\n"
                          "z.writestr('root' + sys.argv[3], 'through the link\\n')\n"
                          "z.writestr('dir/ok2.txt', 'sound too\\n')\n"
                          "z.close()\n",
                          archive, absolute, outside + "/through.txt"});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    open(archive);
    // The target lies one level down in a folder of its own. "../escape.txt" would land in that
    // parent, which may hold nothing but the target afterwards.
    const QString target = dir.filePath("parent/target");
    restore(target);

    EXPECT_EQ(readFile(target + "/ok.txt"), "sound\n");
    EXPECT_EQ(readFile(target + "/dir/ok2.txt"), "sound too\n");
    EXPECT_TRUE(pathsBelow(outside).isEmpty());
    EXPECT_EQ(QDir(dir.filePath("parent")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"target"});
    // This is one level higher again, where the name would land if it were resolved against the
    // parent folder instead of the target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.txt")));
    EXPECT_EQ(results.filter(QRegularExpression("^Warning: ")).size(), 3) << results.join('\n').toStdString();
    EXPECT_EQ(results.last(), "Unzipping incomplete: some files were not restored, or may be damaged; each is named above.");
}

// A restore that left out a file it was to restore (one it refused, one a link gave way
// for, one of two of one name), or was stopped, is not said to have completed, in its
// results and its status line; one that restored everything is.
TEST_F(ViewerOperations, ARestoreThatLeftFilesOutOrWasStoppedSaysSo)
{
    const QString incomplete = "Unzipping incomplete: some files were not restored, or may be damaged; each is named above.";
    // Each case gives the lines of Python that fill the archive and the two texts expected at the
    // end. In the third case "d" is stored as a link, 0o120777 being the link type with mode 777,
    // and "d/e.txt" then needs "d" to be a folder, so one of the two must give way. In the last
    // case b.txt comes before the stop and c.txt after it.
    const struct
    {
        const char *what;
        QString script; // Python's, writing the archive z
        bool stop; // Stop, when the restore asks about a.txt, which is there
        QString last, status;
    } cases[] = {
        {"every file restored", "z.writestr('a.txt', 'a\\n')\nz.writestr('b.txt', 'b\\n')\n", false,
         "Unzipping completed: " + ZipEngine::CodeText(0, ZipResult::Success), "Unzipping completed."},
        {"a name leading outside", "z.writestr('b.txt', 'b\\n')\nz.writestr('../c.txt', 'c\\n')\n", false, incomplete,
         "Unzipping incomplete."},
        {"a link where the archive holds a folder",
         "i = zipfile.ZipInfo('d')\ni.create_system = 3\ni.external_attr = 0o120777 << 16\nz.writestr(i, '/')\n"
         "z.writestr('d/e.txt', 'e\\n')\n",
         false, incomplete, "Unzipping incomplete."},
        {"two entries of one name", "z.writestr('b.txt', 'first\\n')\nz.writestr('b.txt', 'second\\n')\n", false,
         incomplete, "Unzipping incomplete."},
        {"stopped", "z.writestr('b.txt', 'b\\n')\nz.writestr('a.txt', 'a\\n')\nz.writestr('c.txt', 'c\\n')\n", true,
         "Unzipping stopped: " + ZipEngine::CodeText(0, ZipResult::Aborted), "Unzipping stopped."},
    };
    // The window is shown because Stop is pressed by a simulated mouse click, which is meant for a
    // visible button.
    viewer->show();
    bool stopAtA = false;
    // Connected once for all the cases; the flag, captured by reference, arms it for the last one.
    // The direct connection puts the click inside the engine's announcement of a.txt, so the stop
    // falls at a fixed entry and does not depend on timing.
    QObject::connect(viewer->xZip, &ZipEngine::UnzipPreprocessingFile, viewer.get(),
                     [&](const QString &name, QString &, bool &, bool existing) {
                         if (name == "a.txt" && existing && stopAtA)
                             QTest::mouseClick(viewer->cmdAbort, Qt::LeftButton);
                     },
                     Qt::DirectConnection);
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.filePath(QStringLiteral("case%1.zip").arg(index));
        // Python's zipfile warns when a name is added twice, as one case does on purpose; "-W
        // ignore" keeps that out of the output.
        const ZipTestTools::Run made = run(TestEnvironment::python(),
                                           {"-W", "ignore", "-c",
                                            "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + c.script + "z.close()\n",
                                            archive});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        open(archive);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(index++));
        stopAtA = c.stop;
        if (c.stop) {
            writeFile(out + "/a.txt", "kept");
            // The overwrite question is answered with Yes, so that the verdict "stopped" can come
            // only from the Stop button and not from a refusal or a cancel in the box.
            script.answerNextBox({QMessageBox::Yes});
        }
        restore(out);
        ASSERT_FALSE(results.isEmpty());
        EXPECT_EQ(results.last(), c.last) << results.join('\n').toStdString();
        EXPECT_EQ(viewer->lblStatus->text(), c.status);
    }
}

TEST_F(ViewerOperations, AFolderThatCannotBeMadeGivesTheEnginesText)
{
    writeFile(src + "/a.txt", "a");
    const QString archive = dir.filePath("one.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt"}, src).exitCode, 0);
    open(archive);
    // Below a file: no folder can be made there, which is named.
    restore(src + "/a.txt/restored");
    // The whole list is compared, not just its last line: a restore that cannot make its folder
    // reports this one line and names no entry.
    EXPECT_EQ(results, QStringList{"Unzipping failed: The extraction folder " + src + "/a.txt/restored cannot be created: "
                                   + src + "/a.txt is a file, not a folder: move or rename that file, or choose "
                                           "another folder name."});
    EXPECT_EQ(viewer->lblStatus->text(), "Unzipping failed.");
    // A missing folder is made.
    restore(dir.filePath("new/deeper"));
    // The same viewer, with the archive still open, restores after the failure, so a failed run
    // must leave nothing behind that blocks the next.
    EXPECT_EQ(readFile(dir.filePath("new/deeper/a.txt")), "a");
}

// Runs the overwrite question through each answer, with and without the tick that silences it. Two
// of the three files exist in the target, so the number of questions tells whether the tick was
// honoured.
TEST_F(ViewerOperations, OverwriteQuestionAnswersAsATable)
{
    for (const char *name : {"f1.txt", "f2.txt", "f3.txt"})
        writeFile(src + '/' + name, QByteArray("new ") + name);
    const QString archive = dir.filePath("three.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "f1.txt", "f2.txt", "f3.txt"}, src).exitCode, 0);
    open(archive);
    // With Yes or No and no tick, f1.txt and f2.txt are each asked about, which makes 2 questions;
    // with the tick the first answer also serves for f2.txt, which makes 1. f3.txt is not there
    // beforehand and is restored without asking. Cancel ends the restore at the first question
    // whatever the tick, so f3.txt stays missing and the code is 500, the value of
    // ZipResult::Aborted.
    const struct
    {
        QMessageBox::StandardButton answer;
        bool tick;
        int questions;
        bool replaced;
        bool missingRestored;
        int result;
    } cases[] = {
        {QMessageBox::Yes, false, 2, true, true, 0},     {QMessageBox::Yes, true, 1, true, true, 0},
        {QMessageBox::No, false, 2, false, true, 0},     {QMessageBox::No, true, 1, false, true, 0},
        {QMessageBox::Cancel, false, 1, false, false, 500}, {QMessageBox::Cancel, true, 1, false, false, 500},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " ticked " << c.tick);
        // Each case gets a target of its own, filled with old contents, so that files replaced in
        // one case cannot be mistaken for the work of the next.
        const QString target = dir.filePath(QStringLiteral("target%1").arg(k++));
        writeFile(target + "/f1.txt", "old f1.txt");
        writeFile(target + "/f2.txt", "old f2.txt");
        script.boxes.clear();
        script.answerBoxes({c.answer, c.tick});
        restore(target);

        // This must be a fatal check, because the next line takes the first box and the list may
        // not be empty there.
        ASSERT_EQ(script.boxes.size(), c.questions);
        const DialogScript::Box &question = script.boxes.first();
        EXPECT_EQ(question.text, target + "/f1.txt already exists.  Do you wish to overwrite?");
        EXPECT_EQ(question.checkBoxText, "Do not show this message again");
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(question.owner, "frmList");
        for (const char *name : {"f1.txt", "f2.txt"}) {
            EXPECT_EQ(readFile(target + '/' + name), (c.replaced ? QByteArray("new ") : QByteArray("old ")) + name)
                << name;
        }
        EXPECT_EQ(QFileInfo::exists(target + "/f3.txt"), c.missingRestored);
        // "Replacing" names exactly the files replaced, also those the ticked box answered for.
        QStringList replacing = results.filter("Replacing ");
        QStringList expected;
        if (c.replaced)
            expected = QStringList{"Replacing f1.txt", "Replacing f2.txt"};
        EXPECT_EQ(replacing, expected);
        EXPECT_EQ(results.contains("Unzipping f3.txt"), c.missingRestored);
        EXPECT_EQ(results.last(), (c.result == ZipResult::Aborted ? "Unzipping stopped: " : "Unzipping completed: ")
                                      + ZipEngine::CodeText(0, c.result));
    }
}

namespace {

// Flips one byte in the middle of an entry's stored data.
void flipByteOf(const QString &archive, const QString &entry)
{
    // The data begins after the 30 fixed bytes of the entry's local header, its name and its extra
    // field, whose two lengths stand at offset 26. They are read from the local header because the
    // central directory may hold an extra field of another length. With a name of 10 bytes, an
    // extra field of 28 and 100 bytes of data, the byte changed is 30 + 10 + 28 + 50 = 118 after
    // the header's start. XOR with a value other than zero changes any byte.
    const ZipTestTools::Run flipped = run(TestEnvironment::python(),
                            {"-c",
                             "import sys, struct, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "i = z.getinfo(sys.argv[2])\n"
                             "f = open(sys.argv[1], 'r+b')\n"
                             "f.seek(i.header_offset + 26)\n"
                             "n, m = struct.unpack('<HH', f.read(4))\n"
                             "at = i.header_offset + 30 + n + m + i.compress_size // 2\n"
                             "f.seek(at)\n"
                             "b = f.read(1)\n"
                             "f.seek(at)\n"
                             "f.write(bytes([b[0] ^ 0x55]))\n",
                             archive, entry});
    // A fatal check in a helper leaves only the helper. The calling test runs on, with the archive
    // unchanged if Python failed.
    ASSERT_EQ(flipped.exitCode, 0) << flipped.output.toStdString();
}

} // namespace

// Tests a sound archive, one with a flipped byte and one cut short, and takes the exit code of
// "unzip -t" as the expected verdict.
TEST_F(ViewerOperations, TestVerdictAgreesWithUnzipAndTakesTheWholeArchive)
{
    writeTree(src);
    const QString sound = dir.filePath("sound.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", sound, "."}, src).exitCode, 0);
    const QString flipped = dir.filePath("flipped.zip");
    QFile::copy(sound, flipped);
    flipByteOf(flipped, "docs/c.txt");
    const QString truncated = dir.filePath("truncated.zip");
    // A zip keeps its directory at the end, so the first two thirds of the file have lost it and
    // no list of entries can be read from there.
    writeFile(truncated, readFile(sound).left(QFileInfo(sound).size() * 2 / 3));

    for (const QString &archive : {sound, flipped, truncated}) {
        SCOPED_TRACE(archive.toStdString());
        const ZipTestTools::Run unzip = run("unzip", {"-t", archive});
        const bool opened = archive != truncated;
        // The truncated archive is not opened through the window; only its path is given to the
        // engine, so that the test command itself meets the damage.
        if (opened)
            open(archive);
        else
            viewer->xZip->setArchivePath(archive);
        // An earlier open of one entry leaves it in the engine's list.
        viewer->xZip->AddFileSpec("a.txt");
        keepResults();
        viewer->DSXP_CommandClick("miATest"); // the Actions menu's Test
        ASSERT_FALSE(results.isEmpty());
        // A damaged archive fails its test, for its damaged files.
        EXPECT_EQ(results.last(), unzip.exitCode == 0
                                      ? "Testing completed: " + ZipEngine::CodeText(0, 0)
                                      : QString("Testing failed: some files are damaged, could not be read or would not be restored; each is named above."))
            << unzip.output.toStdString();
        EXPECT_EQ(viewer->lblStatus->text(), unzip.exitCode == 0 ? "Testing completed." : "Testing failed.");
        if (!opened)
            continue;
        QStringList tested;
        // The lookahead drops the closing verdict, which begins with the same word as the entry
        // lines. What remains after the 8 characters of "Testing " is the entry's name.
        for (const QString &line : results.filter(QRegularExpression("^Testing (?!completed: |failed: )")))
            tested << line.mid(8);
        tested.sort();
        // All entries must have been tested, although a.txt was put into the engine's list
        // beforehand. A test that kept to that list would show one name here.
        EXPECT_EQ(tested, listEntries(archive));
        if (archive == flipped) {
            // The damaged entry is the one unzip names, and its warning follows its line.
            EXPECT_TRUE(unzip.output.contains(QRegularExpression("testing: docs/c\\.txt +bad CRC")))
                << unzip.output.toStdString();
            const qsizetype at = results.indexOf("Testing docs/c.txt");
            ASSERT_GE(at, 0);
            EXPECT_TRUE(results.value(at + 1).startsWith("Warning: ")) << results.value(at + 1).toStdString();
            EXPECT_EQ(results.filter("Warning: ").size(), 1);
        }
    }
}

TEST_F(ViewerOperations, DeleteRemovesExactlyTheSelectedEntries)
{
    writeTree(src);
    // A self-extracting archive: a program in front of the zip, the offsets adjusted.
    const QString plain = dir.filePath("plain.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", plain, "."}, src).exitCode, 0);
    const QString sfx = dir.filePath("sfx.exe");
    // Any existing program will do as the front part. Its bytes are kept so that the end of the
    // test can show that deleting entries left them alone.
    const QByteArray front = readFile("/bin/true");
    ASSERT_FALSE(front.isEmpty());
    writeFile(sfx, front + readFile(plain));
    ASSERT_EQ(run("zip", {"-q", "-A", sfx}).exitCode, 0);

    for (const QString &archive : {plain, sfx}) {
        SCOPED_TRACE(archive.toStdString());
        // The list is taken from the archive before the deletion, and the expected list is made
        // from it by removing the two names. docs/d.log, which is only in the engine's list, must
        // therefore survive.
        const QStringList before = listEntries(archive);
        open(archive);
        const int rows = viewer->lstMain->rowCount();
        // An entry opened before stays in the engine's list; it is not removed.
        viewer->xZip->AddFileSpec("docs/d.log");
        select({"a.txt", "docs/c.txt"});
        script.boxes.clear();
        script.answerBoxes({QMessageBox::Ok});
        keepResults();
        QStringList statuses;
        const auto watch = QObject::connect(viewer->xZip, &ZipEngine::FileStatus, viewer.get(),
                                            [&] { statuses << viewer->lblStatus->text(); }, Qt::DirectConnection);
        viewer->DSXP_CommandClick("miADelete"); // the Actions menu's Delete
        // The lambda holds a reference to this round's list of statuses, which is gone in the next
        // round, while the viewer and its engine live on. Without the disconnect the second
        // archive's signals would write into a destroyed list.
        QObject::disconnect(watch);
        EXPECT_TRUE(statuses.contains("Removing file a.txt")) << statuses.join('\n').toStdString();
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_EQ(script.boxes[0].text, "The selected file(s) will be removed from the zip file. Continue?");
        EXPECT_EQ(script.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(script.boxes[0].icon, QMessageBox::NoIcon);
        ASSERT_EQ(results.size(), 3);
        // The order in which the two entries are reported is left open, so the first two lines are
        // compared as a set. The size check before it rules out further lines and keeps the
        // iterator range valid.
        EXPECT_EQ(QSet<QString>(results.begin(), results.begin() + 2), QSet<QString>({"Removing a.txt", "Removing docs/c.txt"}));
        EXPECT_EQ(results.last(), "Removing completed: " + ZipEngine::CodeText(0, 0));
        QStringList expected = before;
        expected.removeAll("a.txt");
        expected.removeAll("docs/c.txt");
        EXPECT_EQ(listEntries(archive), expected);
        EXPECT_TRUE(unzipTests(archive));
        // The list is read again.
        EXPECT_EQ(viewer->lstMain->rowCount(), rows - 2);
        // Reading the list again puts its own text into the label, so the removal's progress can
        // be seen only in the statuses gathered during the run.
        EXPECT_EQ(viewer->lblStatus->text(), archive + " opened.");
    }
    EXPECT_EQ(readFile(sfx).left(front.size()), front);
    EXPECT_EQ(run("cmp", {"-n", QString::number(front.size()), sfx, "/bin/true"}).exitCode, 0);
}

TEST_F(ViewerOperations, DeleteStartsNothingWithoutSelectionOrConsent)
{
    writeTree(src);
    const QString archive = dir.filePath("kept.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "."}, src).exitCode, 0);
    // The archive's bytes are kept, so the comparison at the end also notices a rewrite that would
    // leave the same entries.
    const QByteArray bytes = readFile(archive);
    open(archive);

    // Nothing selected: no question, and the list of entries would have meant every one.
    viewer->RemoveFiles();
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0].text, "No files are selected.");
    EXPECT_EQ(script.boxes[0].buttons, QMessageBox::Ok);
    // Cancel in the question.
    select({"a.txt"});
    script.answerNextBox({QMessageBox::Cancel});
    viewer->RemoveFiles();
    // The boxes are not cleared in between, so the count includes the earlier message and the
    // question stands at index 1.
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[1].text, "The selected file(s) will be removed from the zip file. Continue?");
    EXPECT_EQ(readFile(archive), bytes);
    EXPECT_EQ(script.unscripted, 0); // no results window
    EXPECT_TRUE(viewer->cmdAbort->isEnabled() == false);
}

TEST_F(ViewerOperations, WhileATestRunsNothingElseStartsAndStopEndsIt)
{
    // PENDREL_HEAVY_TESTS=1: an archive of 1 GiB, which Stop ends part way through.
    const bool heavy = qEnvironmentVariableIntValue("PENDREL_HEAVY_TESTS") == 1;
    const int Entries = heavy ? 256 : 60;
    // The shift gives 4 MiB or 256 KiB per file: 256 files make 1 GiB in the heavy run, 60 files
    // make 15 MiB otherwise.
    const int Size = heavy ? 4 << 20 : 256 << 10;
    for (int i = 0; i < Entries; ++i)
        writeFile(src + QStringLiteral("/part%1.bin").arg(i, 3, 10, QLatin1Char('0')), noise(Size, i));
    const QString archive = dir.filePath("large.zip");
    // Stored without compression (-0), the archive is as large as its data, and the length of the
    // run follows from the sizes above.
    ASSERT_EQ(run("zip", {"-q", "-0", "-r", archive, "."}, src).exitCode, 0);
    const QByteArray bytes = readFile(archive);
    open(archive);
    select({"part000.bin", "part001.bin"});

    // At the third entry the user tries the other commands, then presses Stop.
    int tested = 0;
    bool stripShown = false;
    QStringList statuses;
    QObject::connect(viewer->xZip, &ZipEngine::TestingFile, viewer.get(), [&] {
        // The counter passes 3 just once, so the commands are tried a single time. Only two rows
        // are selected, so reaching a third entry also shows that the test does not keep to the
        // selection.
        if (++tested != 3)
            return;
        // isHidden asks for the widget's own state. isVisible would also be false whenever the
        // window around the progress bar is not shown.
        stripShown = viewer->cmdAbort->isEnabled() && !viewer->prbGlobalProgress->isHidden();
        // The zero timer moves the calls out of the engine's signal and into the event loop, where
        // a user's clicks would arrive. They run during the test only because it keeps processing
        // events. The three commands must return without a box or a window, and only then is Stop
        // pressed.
        QTimer::singleShot(0, viewer.get(), [&] {
            viewer->RemoveFiles();
            viewer->UnzipFiles();
            viewer->TestZip();
            viewer->cmdAbort->click();
        });
    }, Qt::DirectConnection);
    QObject::connect(viewer->xZip, &ZipEngine::FileStatus, viewer.get(),
                     [&] { statuses << viewer->lblStatus->text(); }, Qt::DirectConnection);
    keepResults();
    viewer->TestZip();

    EXPECT_TRUE(stripShown);
    EXPECT_TRUE(script.boxes.isEmpty());
    EXPECT_EQ(script.unscripted, 0); // no restore dialog, no second results window
    EXPECT_EQ(readFile(archive), bytes);
    // Three entries were announced before Stop could be pressed, and the closing line makes four.
    ASSERT_GE(results.size(), 4);
    std::cout << "Results window: " << results.size() << " lines of " << Entries << " entries; the last: "
              << results.last().toStdString() << "\n";
    // A small archive may be read to its end before the stop reaches the engine.
    if (heavy) {
        // A complete run would give one line per entry and the closing one, 257 in all, so fewer
        // lines mean that the stop came part way through.
        EXPECT_LT(results.size(), Entries + 1);
    }
    EXPECT_TRUE(results.first().startsWith("Testing part"));
    // A stopped test keeps the words "Testing completed: " and tells of the stop through the text
    // for code 500. A stopped restore, by contrast, begins with "Unzipping stopped: ".
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 500));
    EXPECT_TRUE(statuses.contains(QRegularExpression("^Testing file part\\d{3}\\.bin \\(\\d+%\\)$")));
    EXPECT_FALSE(viewer->cmdAbort->isEnabled());
    EXPECT_TRUE(viewer->prbGlobalProgress->isHidden());
    EXPECT_EQ(viewer->lstMain->selectedCount(), 2);
}

TEST_F(ViewerOperations, StopEndsALongTestOfManySmallEntries)
{
    // With entries this small, nearly all the time goes into moving from one entry to the next, so
    // a stop has to take effect between entries and not just within a large one. The names spread
    // over 100 folders: entry 12345 is d045/file012345.txt.
    constexpr int Entries = 40000;
    const QString archive = dir.filePath("many.zip");
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {"-c",
                          "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n"
                          "for i in range(int(sys.argv[2])):\n"
                          "    z.writestr('d%03d/file%06d.txt' % (i % 100, i), 'entry %d\\n' % i)\n"
                          "z.close()\n",
                          archive, QString::number(Entries)});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    viewer->show();
    open(archive);

    // The window's own timers keep running during the test; after the first tested
    // entry the user clicks Stop.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(5);
    int tested = 0;
    // -1 means that the click never happened. Zero is a valid value, since the click may come
    // before the 5 ms timer has fired for the first time.
    int ticksAtStop = -1;
    QObject::connect(viewer->xZip, &ZipEngine::TestingFile, viewer.get(), [&] {
        if (++tested == 1)
            QTimer::singleShot(0, viewer.get(), [&] {
                ticksAtStop = ticks;
                QTest::mouseClick(viewer->cmdAbort, Qt::LeftButton);
            });
    }, Qt::DirectConnection);
    keepResults();
    viewer->TestZip();

    ASSERT_GE(ticksAtStop, 0) << "Stop was never reached";
    std::cout << "Tested before the stop took effect: " << tested << " of " << Entries << " entries\n";
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 500));
    EXPECT_LT(tested, Entries);
    // Each tested entry leaves one line and the verdict adds one more, so no entry is listed
    // without having been announced, or the other way round.
    EXPECT_EQ(results.size(), tested + 1);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(viewer->cmdAbort->isEnabled());
}

// Lists a split archive in three states: opened by its first piece, by its last piece with the
// others missing, and by its last piece while the others are put back as the question is open.
TEST_F(ViewerOperations, DiskRequestsOfAListingAreAsked)
{
    writeFile(src + "/big.bin", noise(300 * 1024, 9));
    ASSERT_EQ(run("zip", {"-q", "-s", "64k", dir.filePath("set.zip"), "big.bin"}, src).exitCode, 0);
    ASSERT_TRUE(QFile::exists(dir.filePath("set.z01")));
    // This is the standing answer for boxes without one of their own. The first listing must not
    // need it; the second uses it to read on without the missing pieces.
    script.answerBoxes({QMessageBox::Ignore});

    // The first piece holds no end: the last piece beside it is found by its name.
    viewer->xZip->setArchivePath(dir.filePath("set.z01"));
    viewer->UpdateZipContentsList();
    EXPECT_TRUE(script.boxes.isEmpty());
    EXPECT_EQ(viewer->lblStatus->text(), dir.filePath("set.z01") + " opened.");
    EXPECT_EQ(viewer->lstMain->rowCount(), 1);
    // The last piece alone on a fixed disk: the missing pieces are asked for by their
    // names, not as disks. "Read without them" lists what the last piece's directory
    // holds; OK, with the pieces copied back while asked, reads the set whole.
    TestDriveInfo::install(
        std::make_unique<FakeDrives>(QList<DriveInfo>{mountedDrive(dir.path(), "/dev/sda1", DriveInfo::Fixed)}));
    // The guard takes the fake drives out again even when a fatal check leaves the test early;
    // otherwise later tests would see them.
    const auto systemDrives = qScopeGuard([] { TestDriveInfo::install(nullptr); });
    // The pattern matches set.z01, set.z02 and so on but not set.zip, the last piece, which stays
    // in the folder. The order by name is the order in which the question must list them.
    const QStringList earlier = QDir(dir.path()).entryList({"set.z0?"}, QDir::Files, QDir::Name);
    ASSERT_GE(earlier.size(), 2);
    ASSERT_TRUE(QDir(dir.path()).mkpath("aside"));
    for (const QString &piece : earlier)
        ASSERT_TRUE(QFile::rename(dir.filePath(piece), dir.filePath("aside/" + piece)));
    viewer->xZip->setArchivePath(dir.filePath("set.zip"));
    viewer->UpdateZipContentsList();
    // The directory stands in the last piece, so the entry is listed even while the pieces with
    // its data are away.
    EXPECT_EQ(viewer->lstMain->rowCount(), 1);
    // The lambda runs while the question is open, before OK is pressed. The pieces are thus back
    // in the folder when the viewer looks for them again, and no further question comes up.
    script.answerNextBox({QMessageBox::Ok, false, [&] {
                              for (const QString &piece : earlier)
                                  QFile::copy(dir.filePath("aside/" + piece), dir.filePath(piece));
                          }});
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->lblStatus->text(), dir.filePath("set.zip") + " opened.");
    EXPECT_EQ(viewer->lstMain->rowCount(), 1);

    // Two listings met missing pieces and each asked once. A third box would mean that the pieces
    // copied back were not noticed.
    ASSERT_EQ(script.boxes.size(), 2);
    for (const auto &box : script.boxes) {
        EXPECT_TRUE(box.text.startsWith("These parts of the archive are not in its folder: " + earlier.join(", ") + "."))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("Copy them into " + dir.path() + " and press OK")) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith("Read without them reads what the other parts hold; Cancel stops."))
            << box.text.toStdString();
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Ignore | QMessageBox::Cancel);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.owner, "frmList");
    }
}

// Without paths, a link and a file of one name meet: the later (the file) is restored,
// the link is named as left out, and nobody is asked about overwriting what the same
// restore made.
TEST_F(ViewerOperations, ALinkAndAFileOfOneNameRestoreTheLaterUnasked)
{
    const QString archive = dir.filePath("link.zip");
    // Without their folders both a/f.txt, the link, and b/f.txt, the file, become f.txt. The
    // link's data is the name it points to, target.txt.
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                                       {"-c",
                                        "import sys, zipfile\n"
                                        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                        "link = zipfile.ZipInfo('a/f.txt')\n"
                                        "link.create_system = 3\n"
                                        "link.external_attr = 0o120777 << 16\n"
                                        "z.writestr(link, 'target.txt')\n"
                                        "z.writestr('b/f.txt', 'the file\\n')\n"
                                        "z.writestr('c/other.txt', 'other\\n')\n"
                                        "z.close()\n",
                                        archive});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    open(archive);
    const QString out = dir.filePath("flat");
    script.boxes.clear();
    restore(out, [](frmUnzip &dialog) { dialog.chkPreservePaths->setChecked(false); });
    EXPECT_TRUE(script.boxes.isEmpty()) << (script.boxes.isEmpty() ? "" : script.boxes.first().text.toStdString());
    EXPECT_FALSE(QFileInfo(out + "/f.txt").isSymLink());
    EXPECT_EQ(readFile(out + "/f.txt"), "the file\n");
    EXPECT_EQ(readFile(out + "/other.txt"), "other\n");
    // Had the file been written through the link instead of replacing it, its text would have
    // landed here.
    EXPECT_FALSE(QFileInfo::exists(out + "/target.txt"));
    // The list is compared as a whole: one warning, which names the link by its stored path, as
    // "f.txt" alone would not tell which of the two was left out.
    EXPECT_EQ(results.filter(QRegularExpression("^Warning: ")),
              QStringList{"Warning: a/f.txt: " + ZipEngine::CodeText(1, ZipResult::WarnNameRepeated)})
        << results.join('\n').toStdString();
}

// Names with control characters, a direction override or a line break are written with
// their own bytes (whole or by the rows chosen): the restore changes no name, so no
// line tells of one; the results window shows each name escaped.
TEST_F(ViewerOperations, NamesWithControlCharactersAreRestoredWithTheirBytes)
{
    const struct
    {
        QByteArray stored;
        QString shown;
    } cases[] = {
        {"esc_\x1b[31mRED\xe2\x80\xa6\x07.txt", "esc_\\u001B[31mRED\u2026\\u0007.txt"},
        {"invoice_\xe2\x80\xae" "fdp.sh", "invoice_\\u202Efdp.sh"},
        {"two\nlines.txt", "two\\u000Alines.txt"},
        {"tab\there\x7f.txt", "tab\\u0009here\\u007F.txt"},
    };
    // This local hides the fixture's dialog script of the same name. The names go into the Python
    // source as hex digits, so that line breaks and escape characters cannot break the program's
    // text; each entry contains "from " and its own name.
    QByteArray script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const auto &c : cases)
        script += "z.writestr(bytes.fromhex('" + c.stored.toHex() + "').decode(), 'from ' + bytes.fromhex('" +
                  c.stored.toHex() + "').decode())\n";
    ASSERT_EQ(run("python3", {"-c", QString::fromUtf8(script + "z.close()\n"), dir.filePath("names.zip")}).exitCode, 0);
    open(dir.filePath("names.zip"));
    for (const bool chosenRows : {false, true}) {
        SCOPED_TRACE(chosenRows ? "the rows chosen" : "every entry");
        const QString out = dir.filePath(chosenRows ? "rows" : "all");
        if (chosenRows)
            viewer->lstMain->setAllSelected(true);
        // Index 0 restores every entry and index 1 the rows chosen, which were all selected just
        // before. Both ways must therefore give the same files.
        restore(out, [chosenRows](frmUnzip &dialog) { dialog.optSelected[chosenRows ? 1 : 0]->setChecked(true); });
        // The names are listed with hidden and system files included, so that a file written under
        // an unexpected name is not overlooked.
        QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
        written.sort();
        QStringList stored;
        for (const auto &c : cases) {
            stored << QFile::decodeName(c.stored);
            EXPECT_EQ(readFile(out + '/' + QFile::decodeName(c.stored)), "from " + c.stored);
        }
        stored.sort();
        EXPECT_EQ(written, stored);
        // One line an entry, with the name escaped where it is drawn, and the end.
        const frmResults shownBy(nullptr);
        const auto *delegate = qobject_cast<const QStyledItemDelegate *>(shownBy.txtResults->itemDelegate());
        ASSERT_TRUE(delegate);
        QStringList shown;
        for (const QString &line : std::as_const(results))
            shown << delegate->displayText(line, QLocale());
        QStringList expected;
        for (const auto &c : cases)
            expected << "Unzipping " + c.shown;
        expected << "Unzipping completed: Operation completed successfully.";
        // Both lists are sorted because the order of the entries does not matter here. The closing
        // line is sorted in with them, so its position is not checked.
        shown.sort();
        expected.sort();
        // Equality also rules out extra lines, such as a warning about a changed name, and lines
        // left over from the first round.
        EXPECT_EQ(shown, expected);
    }
}
