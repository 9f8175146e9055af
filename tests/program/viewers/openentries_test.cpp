/*
 * Drives the viewer through opening entries by double-click and offering them for dragging, and
 * checks the copies it makes on disk. A test writes source files, packs them with the zip program,
 * lets the viewer list the archive, then selects rows by their listed names and calls the viewer's
 * handlers directly. Instead of starting a program, a replaced opener records each path, while a
 * dialog script answers the message boxes and records them. Source files must exist before the
 * archive is made, and the recorded paths and boxes pile up over a test unless it clears them.
 */
#include "dialogscript.h"
#include "entryrows.h"
#include "tests/platform/zip/ziptesttools.h"

#include "platform/system/shellopen.h"
#include "platform/zip/zipengine.h"
#include "program/ui/listview.h"
#include "program/viewers/frmlist.h"
#include "tests/testmain/shownlabel.h"
#include "tests/testmain/testshellopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

// Qt reports the owner's and the current user's rights separately, so both are in the mask.
constexpr QFile::Permissions AnyExecute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// The viewer with an archive made by `zip` from src, and an opener that records.
class OpenEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        src = dir.filePath("src");
        QDir().mkpath(src + "/sub");
        // Returning true tells the viewer that the open succeeded, though nothing is started.
        TestShellOpen::setOpener([this](const QString &path, const QString &) {
            opened << path;
            return true;
        });
    }
    // The opener holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { TestShellOpen::setOpener({}); }

    // Packs src as it is at this moment, so files have to be written before the call. The extra
    // arguments stand before the archive's name, where zip takes its options. A failed ASSERT in
    // here ends only this helper, not the test that called it.
    void open(const QStringList &zipArgs = {})
    {
        archive = dir.filePath("a.zip");
        ASSERT_EQ(run("zip", QStringList{"-q", "-r"} + zipArgs + QStringList{archive, "."}, src).exitCode, 0);
        // The path has to be set before the update, which lists whatever archive the engine points
        // at.
        viewer->xZip->setArchivePath(archive);
        viewer->UpdateZipContentsList();
        ASSERT_EQ(viewer->lblStatus->text(), archive + " opened.");
    }

    void select(const QStringList &entries)
    {
        // Clears the earlier selection first, so that just the given entries are chosen. They are
        // looked up by the text the list shows, which can differ from the stored name for links
        // and escaped characters.
        viewer->lstMain->setAllSelected(false);
        for (const QString &entry : entries) {
            const int row = EntryRows::find(*viewer->lstMain, entry);
            ASSERT_GE(row, 0) << entry.toStdString();
            EntryRows::select(*viewer->lstMain, row, true);
        }
    }

    void doubleClick(const QString &entry)
    {
        select({entry});
        viewer->lstMain_DblClick();
    }

    // The entry's bytes as `unzip -p` gives them.
    QByteArray unzipped(const QString &entry)
    {
        // A separate program supplies the expected bytes, so a mistake in the engine's own
        // unpacking cannot hide in both sides of a comparison.
        QProcess unzip;
        unzip.start("unzip", {"-p", archive, entry});
        unzip.waitForFinished();
        return unzip.readAllStandardOutput();
    }

    QTemporaryDir dir;
    QString src;
    QString archive;
    QStringList opened;
    DialogScript script;
    // Declared last and so destroyed first, while the temporary folder and the dialog script still
    // exist.
    std::unique_ptr<frmList> viewer = std::make_unique<frmList>();
};

TEST_F(OpenEntries, DoubleClickOpensAnOwnerOnlyCopyAndClosingRemovesIt)
{
    writeFile(src + "/doc.txt", sampleText(40, 1));
    writeFile(src + "/sub/other.txt", sampleText(30, 2));
    open();
    // A file of the same name that is not the viewer's.
    const QString foreign = QDir::temp().filePath("doc.txt");
    // It sits directly in the temporary folder under the entry's name, so a copy made there, or a
    // cleanup by name, would damage it.
    writeFile(foreign, "not the viewer's");

    viewer->lstMain->setAllSelected(false);
    viewer->lstMain_DblClick();
    EXPECT_TRUE(opened.isEmpty()) << "nothing selected: nothing opened";

    doubleClick("doc.txt");
    ASSERT_EQ(opened.size(), 1);
    const QString first = opened.first();
    const QString copies = viewer->CopiesFolder();
    EXPECT_TRUE(first.startsWith(copies + '/'));
    EXPECT_TRUE(copies.startsWith(QDir::tempPath() + '/'));
    // Taking away the owner's and user's bits must leave nothing: mode 0700 passes, while 0750
    // would leave the group's read and execute bits.
    EXPECT_EQ(QFile::permissions(copies) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                             | QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());
    EXPECT_EQ(readFile(first), readFile(src + "/doc.txt"));
    EXPECT_EQ(readFile(first), unzipped("doc.txt"));
    EXPECT_EQ(readFile(foreign), "not the viewer's");
    EXPECT_TRUE(script.boxes.isEmpty());

    doubleClick("sub/other.txt");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(first)) << "opening B deletes A's copy";
    EXPECT_EQ(readFile(opened[1]), unzipped("sub/other.txt"));

    // Closing removes the folder itself, not just the last copy, and must leave the foreign file
    // alone.
    viewer->close();
    EXPECT_FALSE(QFileInfo::exists(copies));
    EXPECT_EQ(readFile(foreign), "not the viewer's");
    // This file is outside the fixture's own folder, so nothing else would remove it.
    QFile::remove(foreign);
}

TEST_F(OpenEntries, ProgramsAndScriptsAskFirstAndCopiesHaveNoExecuteBits)
{
    writeFile(src + "/run.sh", "#!/bin/sh\necho hi\n");
    QFile::setPermissions(src + "/run.sh", QFile::permissions(src + "/run.sh") | AnyExecute);
    // QFile::copy keeps the permissions, so this is an executable binary with no extension to go
    // by.
    ASSERT_TRUE(QFile::copy("/bin/true", src + "/true"));
    writeFile(src + "/app.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=true\n");
    // No execute bit is set here, yet the question must come: the execute bit alone cannot be what
    // decides.
    QFile::setPermissions(src + "/app.desktop", QFile::ReadOwner | QFile::WriteOwner);
    writeFile(src + "/note.txt", "plain\n");
    open();

    const struct
    {
        const char *entry;
        bool asks;
    } cases[] = {{"run.sh", true}, {"true", true}, {"app.desktop", true}, {"note.txt", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Each program is tried with No, then Yes. With No a box appears and nothing opens; with
        // Yes the box appears again and one path is recorded.
        for (const bool yes : {false, true}) {
            opened.clear();
            script.boxes.clear();
            script.answerNextBox({yes ? QMessageBox::Yes : QMessageBox::No});
            doubleClick(c.entry);
            ASSERT_EQ(script.boxes.size(), c.asks ? 1 : 0);
            if (c.asks) {
                EXPECT_TRUE(script.boxes[0].text.contains("program or script"));
                EXPECT_EQ(script.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
            }
            EXPECT_EQ(opened.size(), (!c.asks || yes) ? 1 : 0);
            // The copy is there even after No, so its permissions are checked for both answers.
            // value(0) gives an empty path if there is no copy, and the next check then fails
            // cleanly.
            const QString copy = viewer->ToRemove.value(0);
            ASSERT_TRUE(QFileInfo::exists(copy));
            // run.sh went into the archive with its execute bits, so this shows that they are
            // taken off the copy.
            EXPECT_EQ(QFile::permissions(copy) & AnyExecute, QFile::Permissions());
            // Without a question the answer makes no difference, so one round is enough.
            if (!c.asks)
                break;
        }
    }
    // note.txt brought up no box, so the answer set for it was never taken; the test ends by
    // setting an empty one.
    script.answerNextBox({});
}

// Entry names that look like markup cannot hide the warning before a program or script
// opens, nor make a link of it: the box shows the name and the warning as they are.
TEST_F(OpenEntries, AnEntryNameNeverHidesTheWarningBeforeItRuns)
{
    const QString warning = " is a program or script. Opening it may run it.\n\nDo you want to open it?";
    // Read as rich text, the first name's unclosed comment would swallow the warning that follows
    // it, and the second's unclosed anchor would make the warning part of a link. Neither has a
    // slash, which a file name cannot hold.
    const QStringList names = {"notes.txt is a plain text note.<br><br>Do you want to open it?<!--.sh",
                               "<a href=\"http:evil.example\">click me.sh"};
    for (const QString &name : names) {
        writeFile(src + '/' + name, "#!/bin/sh\necho hi\n");
        QFile::setPermissions(src + '/' + name, QFile::permissions(src + '/' + name) | AnyExecute);
    }
    open();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        script.boxes.clear();
        ShownLabel shown;
        // The label has to be read by this callback while the box exists; after the double-click
        // returns it is too late. It is found by the object name Qt gives a message box's text
        // label.
        script.answerNextBox({QMessageBox::No, false, [&] {
                                  for (QWidget *widget : QApplication::allWidgets()) {
                                      if (widget->objectName() == "qt_msgbox_label")
                                          shown = shownBy(*qobject_cast<QLabel *>(widget));
                                  }
                              }});
        doubleClick(name);
        ASSERT_EQ(script.boxes.size(), 1);
        // Compares the whole displayed text, so a missing piece of either the name or the warning
        // fails.
        EXPECT_EQ(shown.text, name + warning);
        EXPECT_FALSE(shown.link);
        EXPECT_TRUE(opened.isEmpty());
    }
}

// An archive whose name looks like markup is named as it is in the viewer's status.
TEST_F(OpenEntries, AnArchiveNameIsShownAsItIsInTheStatus)
{
    writeFile(src + "/note.txt", "plain\n");
    // open() always names its archive a.zip, so its steps are repeated here with another name.
    archive = dir.filePath("<b><font size=7 color=red>HUGE<img src=\"x\">.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", archive, "."}, src).exitCode, 0);
    viewer->xZip->setArchivePath(archive);
    viewer->UpdateZipContentsList();
    // QLabel::text() returns the string as it was set, markup or not, so the check in open() could
    // not notice a difference in what is displayed.
    const ShownLabel shown = shownBy(*viewer->lblStatus);
    EXPECT_EQ(shown.text, archive + " opened.");
}

// Names with control characters or direction overrides are listed with those escaped:
// an override cannot show "invoice_\u202Efdp.exe" as "invoice_exe.pdf", an escape
// sequence cannot reach the screen, and the box before opening names it so too.
TEST_F(OpenEntries, NamesThatLieAboutThemselvesAreListedEscaped)
{
    const struct
    {
        QString name;
        QString listed;
    } cases[] = {
        {QString("invoice_") + QChar(0x202E) + "fdp.exe", "invoice_\\u202Efdp.exe"},
        {QString("title") + QChar(0x1B) + "]0;owned" + QChar(0x07) + QChar(0x1B) + "[31mred.sh",
         "title\\u001B]0;owned\\u0007\\u001B[31mred.sh"},
        {QString("isolate") + QChar(0x2067) + "hs.txt" + QChar(0x2069) + ".sh", "isolate\\u2067hs.txt\\u2069.sh"},
    };
    for (const auto &c : cases) {
        writeFile(src + '/' + c.name, "#!/bin/sh\n");
        // The execute bits and the program-like endings make the question appear, so that its text
        // can be checked too.
        QFile::setPermissions(src + '/' + c.name, QFile::permissions(src + '/' + c.name) | AnyExecute);
    }
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        // Looks for the escaped form; a row showing the raw characters would not be found.
        const int row = EntryRows::find(*viewer->lstMain, c.listed);
        ASSERT_GE(row, 0);
        script.boxes.clear();
        script.answerNextBox({QMessageBox::No});
        doubleClick(c.listed);
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_TRUE(script.boxes[0].text.startsWith(c.listed + " is a program or script.")) << script.boxes[0].text.toStdString();
    }
}

// Names whose bytes are not UTF-8 (a file system of another encoding) are listed with those
// bytes written out, never as replacement characters that two names would share.
TEST_F(OpenEntries, NamesThatAreNotUtf8AreListedWithTheirBytes)
{
    const QByteArray folder = QFile::encodeName(src);
    for (const QByteArray &name : {QByteArray("bad\xff.txt"), QByteArray("caf\xe9.txt")}) {
        // A QString cannot carry these bytes faithfully, so the files are made with plain system
        // calls on the encoded folder name. The leading :: is needed because the fixture's own
        // open() would otherwise be picked.
        const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ASSERT_EQ(::write(fd, "x\n", 2), 2);
        ::close(fd);
    }
    open();
    // Each stray byte shows as \x and two upper-case hex digits, so 0xE9 in the second name reads
    // \xE9.
    for (const char *listed : {"bad\\xFF.txt", "caf\\xE9.txt"})
        EXPECT_GE(EntryRows::find(*viewer->lstMain, QString::fromLatin1(listed)), 0) << listed;
}

// Entries that hold symbolic links (zip -y) are never opened, wherever they point.
TEST_F(OpenEntries, ALinkEntryIsNeverOpened)
{
    writeFile(src + "/target.txt", sampleText(10, 8));
    // The targets cover the same folder, a parent folder, an absolute path outside the archive and
    // a file that does not exist. A relative target counts from the link's own folder, so
    // "../target.txt" in sub leads to src/target.txt.
    const struct
    {
        const char *entry;
        const char *target;
    } cases[] = {{"inside", "target.txt"}, {"sub/up", "../target.txt"}, {"outside", "/etc/hostname"},
                 {"dangling", "missing.txt"}};
    for (const auto &c : cases)
        ASSERT_TRUE(QFile::link(QLatin1String(c.target), src + '/' + QLatin1String(c.entry))) << c.entry;
    // Without -y zip would follow the links and store the files they lead to, leaving no link
    // entry to test.
    open({"-y"});

    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        script.boxes.clear();
        // Listed as what it is.
        doubleClick(QLatin1String(c.entry) + "  (symbolic link)");
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(script.boxes.size(), 1);
        // The box names the entry without its folder: "sub/up" is called "up".
        EXPECT_EQ(script.boxes[0].text, QFileInfo(QLatin1String(c.entry)).fileName() + " is a link and is not opened.");
        EXPECT_EQ(script.boxes[0].buttons, QMessageBox::Ok);
        const QString copy = viewer->ToRemove.value(0);
        // Asks for a link rather than for existence, since an existence check follows the link and
        // would fail for the dangling one.
        EXPECT_TRUE(QFileInfo(copy).isSymLink()) << copy.toStdString();
        // The flag must be down again even when the double-click ends in a refusal.
        EXPECT_FALSE(viewer->InDblClick);
    }
    // The file the links name opens as any file.
    doubleClick("target.txt");
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OpenEntries, RestoreSettingsNeitherStopTheOpenNorChange)
{
    writeFile(src + "/doc.txt", sampleText(10, 3));
    // Gives the include mask set below something to match that is not the entry being opened.
    writeFile(src + "/keep.bin", noise(100, 4));
    open();
    // What a restore leaves in the engine: a filter that excludes the entry, paths on,
    // a skip rule, and its own entry list.
    viewer->xZip->setExcludeFileMasks("*.txt");
    // Five years ahead is later than the date of any file just written, so as a lower limit it
    // would rule out doc.txt.
    viewer->xZip->setMinFileDate(QDateTime::currentDateTime().addYears(5));
    viewer->xZip->setSkipNotExisting(true);
    viewer->xZip->setUseStoredPaths(true);
    viewer->xZip->setExtractFolder(dir.filePath("restored"));
    viewer->xZip->setIncludeMasks("keep.bin");
    // A copy taken before the double-click; the comparison below needs the old values even if the
    // engine's settings change meanwhile.
    const ZipSettings before = viewer->xZip->Settings();

    doubleClick("doc.txt");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(readFile(opened[0]), unzipped("doc.txt"));
    EXPECT_TRUE(script.boxes.isEmpty());

    const ZipSettings &after = viewer->xZip->Settings();
    EXPECT_EQ(after.excludeFileMasks, before.excludeFileMasks);
    EXPECT_EQ(after.fromFileDate, before.fromFileDate);
    EXPECT_EQ(after.skipWhenNotInArchive, before.skipWhenNotInArchive);
    EXPECT_EQ(after.storePaths, before.storePaths);
    EXPECT_EQ(after.extractFolder, before.extractFolder);
    EXPECT_EQ(after.fileSpecs, before.fileSpecs);
}

TEST_F(OpenEntries, NoCopyGivesTheEnginesReason)
{
    writeFile(src + "/secret.txt", "hidden\n");
    open({"-P", "right"});
    // Set after the listing, which needs no password, so only the unpacking meets the wrong one.
    viewer->xZip->setArchivePassword("wrong");
    doubleClick("secret.txt");
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(script.boxes.size(), 1);
    // The fixed beginning is the viewer's; the engine's reason follows it and can be one of two.
    EXPECT_TRUE(script.boxes[0].text.startsWith("No copy of the entry could be made: ")) << script.boxes[0].text.toStdString();
    // The classic cipher's one check byte lets a wrong password through once in 256
    // archives; the entry then fails its CRC instead.
    const QString &text = script.boxes[0].text;
    EXPECT_TRUE(text.contains("password") || text.contains("CRC")) << text.toStdString();
}

TEST_F(OpenEntries, DragOffersLocalCopiesOfTheSelectedEntries)
{
    // Two entries share a file name and differ in folder and contents, so copies placed flat under
    // their own names would overwrite each other.
    writeFile(src + "/same.txt", sampleText(20, 5));
    writeFile(src + "/sub/same.txt", sampleText(25, 6));
    writeFile(src + "/blob.bin", noise(5000, 7));
    open();

    viewer->lstMain->setAllSelected(false);
    // With nothing selected there is no drag at all, not an empty one.
    EXPECT_EQ(viewer->lstMain_OLEStartDrag(), nullptr);

    const QStringList entries{"same.txt", "sub/same.txt", "blob.bin"};
    select(entries);
    const std::unique_ptr<QMimeData> data = viewer->lstMain_OLEStartDrag();
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 3);
    QSet<QString> paths;
    // Counts how many files hold the same bytes. Each entry's contents must turn up exactly once,
    // so one entry copied twice in place of another is noticed, whatever the copies are called.
    QMap<QByteArray, int> contents;
    for (const QUrl &url : urls) {
        ASSERT_TRUE(url.isLocalFile());
        const QString path = url.toLocalFile();
        EXPECT_TRUE(path.startsWith(viewer->CopiesFolder() + '/'));
        EXPECT_EQ(QFile::permissions(path) & AnyExecute, QFile::Permissions());
        paths << path;
        ++contents[readFile(path)];
    }
    EXPECT_EQ(paths.size(), 3) << "same-named entries give two files";
    for (const QString &entry : entries)
        EXPECT_EQ(contents.value(unzipped(entry)), 1) << entry.toStdString();

    const QString copies = viewer->CopiesFolder();
    // Closing the viewer removes the copies made for a drag, just as it does those made by a
    // double-click.
    viewer->close();
    EXPECT_FALSE(QFileInfo::exists(copies));
}

} // namespace
