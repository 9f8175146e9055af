#include "vieweroperations.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>

#include "platform/zip/zipresult.h"
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

// What the viewer's operations tell the user when an archive or a place is not as
// expected: split sets, passwords, folders that exist, places that cannot be written.

using namespace ZipTestTools;

namespace {

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Where the outer test has mounted a full and a read-only file system for the inner one.
const char *const PlacesVariable = "PENDREL_TEST_UNWRITABLE_PLACES";

} // namespace

TEST_F(ViewerOperations, DeletingFromASplitSetSaysItCannot)
{
    writeFile(src + "/big.bin", noise(200 * 1024, 9));
    writeFile(src + "/small.txt", "small");
    const QString archive = dir.filePath("set.zip");
    ASSERT_EQ(run("zip", {"-q", "-s", "64k", archive, "big.bin", "small.txt"}, src).exitCode, 0);
    open(archive);
    select({"small.txt"});
    script.answerNextBox({QMessageBox::Ok});
    keepResults();
    command("miADelete");
    EXPECT_EQ(results.last(), "Removing failed: Entries cannot be removed from a split or spanned set.");
    EXPECT_EQ(listEntries(archive), (QStringList{"big.bin", "small.txt"}));
}

// Delete on 7-Zip's volumes says they are a split set, on an archive a test calls
// damaged (two records sharing one local header) refuses and leaves the file as it
// was, and on an archive whose comment holds the end record's signature (no set: it
// holds its own directory) removes the entry; a refusal never says the removal completed.
TEST_F(ViewerOperations, DeleteRefusesWithTheReasonThatHolds)
{
    for (int i = 0; i < 4; ++i)
        writeFile(src + QStringLiteral("/f%1.bin").arg(i), noise(40000, quint32(i + 1)));
    const QString volumes = dir.filePath("vol/v.zip");
    ASSERT_EQ(run("7z", {"a", "-tzip", "-mx0", "-v50k", volumes, "."}, src).exitCode, 0);
    const QString commented = dir.filePath("comment.zip");
    const QString shared = dir.filePath("shared.zip");
    ASSERT_EQ(run("python3", {"-c",
                              "import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                              "    z.writestr('only.txt', b'the one file\\n')\n"
                              "    z.writestr('other.txt', b'the other\\n')\n"
                              "    z.comment = b'Copied end record: PK\\x05\\x06\\x01\\x00\\x01\\x00' + bytes(14)\n"
                              "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                              "    z.writestr('one.txt', b'one\\n')\n"
                              "    z.writestr('two.txt', b'two\\n')\n",
                              commented, shared})
                  .exitCode,
              0);
    // The second record points at the first's local header, under the first's name.
    QByteArray bytes = readFile(shared);
    const qsizetype second = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
    ASSERT_GT(second, 0);
    bytes.replace(second + 42, 4, QByteArray(4, '\0'));
    writeFile(shared, bytes);

    struct Case
    {
        QString archive;
        QString entry;
        int result;
        QStringList left;
    };
    const QList<Case> cases{
        {volumes + ".001", "f1.bin", ZipResult::SplitSetUnchangeable, {"f0.bin", "f1.bin", "f2.bin", "f3.bin"}},
        {shared, "two.txt", ZipResult::DamagedUnchangeable, {"one.txt", "two.txt"}},
        {commented, "other.txt", ZipResult::Success, {"only.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        const QByteArray before = readFile(c.archive);
        open(c.archive);
        select({c.entry});
        script.answerNextBox({QMessageBox::Ok});
        keepResults();
        command("miADelete");
        const QString ending = c.result == ZipResult::Success ? "Removing completed: " : "Removing failed: ";
        EXPECT_EQ(results.last(), ending + ZipEngine::CodeText(0, c.result));
        if (c.result != ZipResult::Success) {
            EXPECT_EQ(readFile(c.archive), before);
        }
        // The list read again (unzip and 7z take the comment's signature for the end).
        QStringList left;
        for (int row = 0; row < viewer->lstMain->rowCount(); ++row)
            left << EntryRows::entry(*viewer->lstMain, row);
        left.sort();
        EXPECT_EQ(left, c.left);
    }
}

// A file in the restore folder named as the partial file of a restore whose process has
// ended, which no restore made, is the user's: the viewer's restore leaves it.
TEST_F(ViewerOperations, RestoreLeavesFilesThatOnlyLookLikePartialFiles)
{
    writeFile(src + "/report.txt", "restored");
    const QString archive = dir.filePath("a.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "."}, src).exitCode, 0);
    QProcess ended;
    ended.start("true", QStringList{});
    ASSERT_TRUE(ended.waitForStarted(30000));
    const qint64 endedId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(30000));
    const QString folder = dir.filePath("out");
    const QString mine = folder + QStringLiteral("/.report.txt.pendrel-part-%1-0").arg(endedId);
    writeFile(mine, "the user's own");
    open(archive);
    restore(folder);
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0));
    EXPECT_EQ(readFile(mine), QByteArray("the user's own"));
    EXPECT_EQ(readFile(folder + "/report.txt"), QByteArray("restored"));
}

TEST_F(ViewerOperations, TestAsksForThePasswordOfEachEncryptedArchive)
{
    writeFile(src + "/secret.txt", sampleText(40, 3));
    const QString first = dir.filePath("first.zip");
    const QString second = dir.filePath("second.zip");
    ASSERT_EQ(run("zip", {"-q", "-P", "one secret", first, "secret.txt"}, src).exitCode, 0);
    ASSERT_EQ(run("zip", {"-q", "-P", "another", second, "secret.txt"}, src).exitCode, 0);
    QStringList prompts;
    const auto typed = [&](const QString &password) {
        script.then<QInputDialog>([&prompts, password](QInputDialog &box) {
            prompts << box.labelText();
            EXPECT_EQ(box.textEchoMode(), QLineEdit::Password);
            EXPECT_TRUE(box.textValue().isEmpty());
            box.setTextValue(password);
            box.accept();
        });
    };

    open(first);
    typed("one secret");
    keepResults();
    command("miATest");
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], "This archive holds encrypted files. Enter the password to test them:");
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
    // Known for this archive now: not asked again.
    keepResults();
    command("miATest");
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0));

    // Another archive: nothing of the first one's password is used or shown.
    open(second);
    script.then<frmUnzip>([](frmUnzip &dialog) {
        EXPECT_TRUE(dialog.txtDefaultPassword->text().isEmpty());
        dialog.cmdCancel->click();
    });
    command("miARestore");
    typed("another");
    keepResults();
    command("miATest");
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
}

// A wrong password is asked for again at the next test; Cancel at the question tests
// nothing.
TEST_F(ViewerOperations, TestAsksAgainAfterAWrongPasswordAndCancelTestsNothing)
{
    writeFile(src + "/secret.txt", sampleText(40, 3));
    const QString archive = dir.filePath("secret.zip");
    ASSERT_EQ(run("zip", {"-q", "-P", "right", archive, "secret.txt"}, src).exitCode, 0);
    const QString wrong = ZipTestTools::refusedPassword(archive);
    ASSERT_FALSE(wrong.isEmpty());
    int asked = 0;
    const auto typed = [&](const QString &password) {
        script.then<QInputDialog>([&asked, password](QInputDialog &box) {
            ++asked;
            box.setTextValue(password);
            password.isEmpty() ? box.reject() : box.accept();
        });
    };
    open(archive);
    typed(wrong);
    keepResults();
    command("miATest");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(results.contains("Warning: secret.txt: " + ZipEngine::CodeText(1, ZipResult::WarnWrongPassword)))
        << results.join('\n').toStdString();

    // Cancel: no test runs, no results.
    typed(QString());
    results.clear();
    keepResults();
    command("miATest");
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(results.isEmpty()) << results.join('\n').toStdString();

    typed("right");
    keepResults();
    command("miATest");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
}

TEST_F(ViewerOperations, FoldersThatExistAreUsedAndTakeTheirStoredTimes)
{
    writeFile(src + "/docs/a.txt", "new a");
    writeFile(src + "/docs/sub/b.txt", "new b");
    writeFile(src + "/docs/sub/c.txt", "new c");
    ASSERT_EQ(run("touch", {"-d", "2020-01-02T03:04:06", src + "/docs/sub"}).exitCode, 0);
    ASSERT_EQ(run("touch", {"-d", "2019-05-06T07:08:10", src + "/docs"}).exitCode, 0);
    const QString archive = dir.filePath("folders.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "docs"}, src).exitCode, 0);
    ASSERT_TRUE(listEntries(archive).contains("docs/sub/"));
    open(archive);

    // Into a fresh folder: the folders keep the times stored for them, as with 7z x.
    const QString fresh = dir.filePath("fresh");
    restore(fresh);
    EXPECT_EQ(QFileInfo(fresh + "/docs/sub").lastModified(), at("2020-01-02T03:04:06"));
    EXPECT_EQ(QFileInfo(fresh + "/docs").lastModified(), at("2019-05-06T07:08:10"));

    // Again over it: the folders are used without a question; the box ticked with Yes
    // still lists every file it replaced.
    script.answerBoxes({QMessageBox::Yes, true});
    restore(fresh);
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].text.contains(QRegularExpression(
        "^" + QRegularExpression::escape(fresh) + "/docs/(sub/)?[abc]\\.txt already exists\\.  Do you wish to overwrite\\?$")))
        << script.boxes[0].text.toStdString();
    QStringList replaced = results.filter("Replacing ");
    replaced.sort();
    EXPECT_EQ(replaced, (QStringList{"Replacing docs/a.txt", "Replacing docs/sub/b.txt", "Replacing docs/sub/c.txt"}));
}

TEST_F(ViewerOperations, DeletingKeepsTheArchivesOwnerAndMode)
{
    writeFile(src + "/a.txt", "a");
    writeFile(src + "/b.txt", "b");
    const QString archive = dir.filePath("owned.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt", "b.txt"}, src).exitCode, 0);
    const QByteArray path = QFile::encodeName(archive);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    // Another owner, where this user may give files away.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(TestEnvironment::giveToUser(archive));
    }
    const struct stat before = statOf(archive);
    open(archive);
    select({"a.txt"});
    script.answerNextBox({QMessageBox::Ok});
    keepResults();
    command("miADelete");
    ASSERT_EQ(listEntries(archive), QStringList{"b.txt"});
    const struct stat after = statOf(archive);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino); // written anew, not in place
}

// Runs the inner test below in a mount namespace of its own, where a small file system
// fills up and another is read-only.
TEST(UnwritablePlaces, RestoreNamesEveryFileItCouldNotWrite)
{
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (::geteuid() != 0 || unshare.isEmpty())
        GTEST_SKIP() << "needs root and unshare to mount file systems of its own";
    QTemporaryDir places;
    ASSERT_TRUE(QDir(places.path()).mkpath("full") && QDir(places.path()).mkpath("readonly"));
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(PlacesVariable, places.path());
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(unshare, {"-m", "--propagation", "private", "sh", "-c",
                          "mount -t tmpfs -o size=256k tmpfs \"$1/full\" && "
                          "mount -t tmpfs -o size=256k,ro tmpfs \"$1/readonly\" && "
                          "exec \"$2\" --gtest_filter=UnwritablePlacesInside.* --gtest_also_run_disabled_tests",
                          "sh", places.path(), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(inner.readAll());
    if (output.contains("mount: ") && output.contains("permission denied"))
        GTEST_SKIP() << "file systems cannot be mounted here";
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run only by UnwritablePlaces, in a mount namespace of its own (hence disabled alone).
class UnwritablePlacesInside : public ViewerOperations
{
};

TEST_F(UnwritablePlacesInside, DISABLED_EveryFileNotWrittenIsNamedAndTheReasonSaidOnce)
{
    const QString places = qEnvironmentVariable(PlacesVariable);
    ASSERT_FALSE(places.isEmpty()) << "run by UnwritablePlaces in a mount namespace of its own";
    for (int i = 0; i < 12; ++i)
        writeFile(src + QStringLiteral("/part%1.bin").arg(i, 2, 10, QLatin1Char('0')), noise(64 * 1024, i));
    const QString archive = dir.filePath("parts.zip");
    ASSERT_EQ(run("zip", {"-q", "-0", "-r", archive, "."}, src).exitCode, 0);
    open(archive);
    const struct
    {
        const char *folder;
        const char *reason;
    } cases[] = {
        {"full", "no space left on device"},
        {"readonly", "read-only file system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        restore(places + '/' + c.folder);
        const QStringList warnings = results.filter(QRegularExpression("^Warning: "));
        ASSERT_EQ(warnings.size(), 2) << results.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QRegularExpression("^Warning: part\\d\\d\\.bin: .*"
                                                            + QRegularExpression::escape(c.reason))))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[1].contains(QRegularExpression("^Warning: \\d+ more files: part\\d\\d\\.bin(, part\\d\\d\\.bin)*: .*"
                                                            + QRegularExpression::escape(c.reason))))
            << warnings[1].toStdString();
        // Every file not written is named, and none stands in an "Unzipping" line.
        int notWritten = 0;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("part%1.bin").arg(i, 2, 10, QLatin1Char('0'));
            const bool written = QFileInfo(places + '/' + c.folder + '/' + name).size() == 64 * 1024;
            notWritten += written ? 0 : 1;
            EXPECT_EQ(results.contains("Unzipping " + name), written) << name.toStdString();
            EXPECT_NE(warnings.join('\n').contains(name), written) << name.toStdString();
        }
        EXPECT_GE(notWritten, 2);
        // A restore that wrote no file failed, and says why.
        EXPECT_EQ(results.last(), notWritten == 12
                                      ? "Unzipping failed: " + ZipEngine::CodeText(0, ZipResult::NoFileRestoredUnwritable)
                                      : QString("Unzipping incomplete: some files were not restored, or may be damaged; each is named above."));
    }
}

TEST_F(ViewerOperations, ARelativeRestoreFolderIsRefused)
{
    writeFile(src + "/a.txt", "a");
    const QString archive = dir.filePath("one.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt"}, src).exitCode, 0);
    open(archive);
    script.then<frmUnzip>([](frmUnzip &dialog) {
        dialog.txtExtractDirectory->setText("restored/here");
        dialog.cmdExtract->click();
        EXPECT_EQ(dialog.Tag(), "0");
        dialog.cmdCancel->click();
    });
    command("miARestore");
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0].text, "Enter the full path of the folder where to restore files to.");
    EXPECT_FALSE(QFileInfo::exists("restored"));
}

// An ordinary user restores into a folder of theirs that they made read-only: each file
// that cannot go there is named, no line says it was unzipped, and the folder keeps
// its mode.
TEST_F(ViewerOperations, ARestoreIntoAReadOnlyFolderNamesEachFileAndKeepsItsMode)
{
    PENDREL_AS_ORDINARY_USER();
    writeFile(src + "/sub/a.txt", "a");
    writeFile(src + "/sub/b.txt", "b");
    writeFile(src + "/c.txt", "c");
    const QString archive = dir.filePath("modes.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "sub", "c.txt"}, src).exitCode, 0);
    open(archive);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out + "/sub"));
    ASSERT_EQ(::chmod(QFile::encodeName(out + "/sub").constData(), 0555), 0);
    restore(out);
    EXPECT_EQ(statOf(out + "/sub").st_mode & 07777, 0555u);
    const QString warnings = results.filter(QRegularExpression("^Warning: ")).join('\n');
    for (const char *file : {"sub/a.txt", "sub/b.txt"}) {
        EXPECT_TRUE(warnings.contains(file)) << file;
        EXPECT_FALSE(results.contains(QStringLiteral("Unzipping ") + file)) << file;
    }
    EXPECT_TRUE(results.contains("Unzipping c.txt"));
    EXPECT_EQ(results.last(), "Unzipping incomplete: some files were not restored, or may be damaged; each is named above.");
    ::chmod(QFile::encodeName(out + "/sub").constData(), 0755);
}

// Files the user chose to keep ("No", and "No" for all that follow) are counted and
// named when the restore ends.
TEST_F(ViewerOperations, FilesKeptInsteadOfOverwrittenAreCountedAndNamed)
{
    for (const char *file : {"a.txt", "b.txt", "c.txt"})
        writeFile(src + '/' + file, "from the archive");
    const QString archive = dir.filePath("three.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt", "b.txt", "c.txt"}, src).exitCode, 0);
    open(archive);
    const QString out = dir.filePath("out");
    for (const char *file : {"a.txt", "b.txt", "c.txt"})
        writeFile(out + '/' + file, "kept");
    script.answerNextBox({QMessageBox::No});
    script.answerNextBox({QMessageBox::No, true});
    restore(out);
    EXPECT_EQ(script.boxes.size(), 2);
    EXPECT_TRUE(results.contains("3 existing files were kept, not overwritten: a.txt, b.txt, c.txt"))
        << results.join('\n').toStdString();
    for (const char *file : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(readFile(out + '/' + file), "kept");
}

TEST_F(ViewerOperations, TestWithoutAnArchiveSaysNoneIsOpen)
{
    keepResults();
    command("miATest");
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0].text, "No archive is open.");
    EXPECT_TRUE(results.isEmpty());
}

// 7-Zip's volumes without their last one: the volume that is missing is named.
TEST_F(ViewerOperations, TheMissingVolumeOfASetIsNamed)
{
    writeFile(src + "/big.bin", noise(300 * 1024, 4));
    const QString archive = dir.filePath("v.zip");
    ASSERT_EQ(run("7z", {"a", "-tzip", "-mx0", "-v100k", "-bd", "-bso0", archive, "big.bin"}, src).exitCode, 0);
    ASSERT_TRUE(QFile::remove(archive + ".004"));
    viewer->xZip->setArchivePath(archive + ".001");
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + archive + ".001: " + archive + ".004 is missing.");
}

// Stop pressed once a file's line is said but before the file is written: the line is
// taken back, as the lines of other files not written are, and the file is as it was.
TEST_F(ViewerOperations, AFileStopLeavesUnwrittenKeepsNoLineOfItsOwn)
{
    for (const char *file : {"a.txt", "b.txt"})
        writeFile(src + '/' + file, "from the archive");
    const QString archive = dir.filePath("two.zip");
    ASSERT_EQ(run("zip", {"-q", archive, "a.txt", "b.txt"}, src).exitCode, 0);
    viewer->show();
    open(archive);
    // Stop comes while the engine waits for the answer about b.txt, which exists.
    QObject::connect(viewer->xZip, &ZipEngine::UnzipPreprocessingFile, viewer.get(),
                     [this](const QString &name) {
                         if (name == "b.txt")
                             QTest::mouseClick(viewer->cmdAbort, Qt::LeftButton);
                     },
                     Qt::DirectConnection);
    const QString out = dir.filePath("out");
    writeFile(out + "/b.txt", "kept");
    script.answerNextBox({QMessageBox::Yes});
    restore(out);
    EXPECT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(results, QStringList({"Unzipping a.txt", "Unzipping stopped: " + ZipEngine::CodeText(0, ZipResult::Aborted)}));
    EXPECT_EQ(readFile(out + "/a.txt"), "from the archive");
    EXPECT_EQ(readFile(out + "/b.txt"), "kept");
}

// Names that differ only by an empty or a "." part name one file, as a name the archive
// holds twice does: the last of them is restored, each one before it is named as left
// out, and none is written only to be replaced (nobody is asked).
TEST_F(ViewerOperations, NamesThatDifferOnlyByEmptyOrDotPartsAreOneFile)
{
    const QString archive = dir.filePath("same.zip");
    ASSERT_EQ(run(TestEnvironment::python(), {"-c", "import sys, zipfile\n"
                                                    "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                    "for name, text in (('a/b', '1'), ('a//b', '2'), ('a/./b', '3'), ('a/b', '4')):\n"
                                                    "    z.writestr(name, text)\n"
                                                    "z.close()\n", archive}).exitCode, 0);
    open(archive);
    const QString out = dir.filePath("out");
    restore(out);
    EXPECT_EQ(script.boxes.size(), 0);
    const QString leftOut = ": " + ZipEngine::CodeText(1, ZipResult::WarnNameRepeated);
    EXPECT_EQ(results, QStringList({"Warning: a/b" + leftOut, "Warning: a//b" + leftOut, "Warning: a/./b" + leftOut,
                                    "Unzipping a/b",
                                    "Unzipping incomplete: some files were not restored, or may be damaged; each is named above."}));
    EXPECT_EQ(readFile(out + "/a/b"), "4");
}
