// What a run writes where, and what it says when it cannot: configurations saved from the
// main window's pages and run from the list's Run command, as a user runs them.
#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/desktop/keyring.h"
#include "platform/profile/inifile.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/backup.h"
#include "program/schedule/configurationlist.h"
#include "program/settings/frmsfx.h"
#include "program/settings/generaloptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/runstate.h"
#include "program/ui/backcolour.h"
#include "program/ui/listview.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/memorykeyring.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testkeyring.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sets up a temporary folder with a source and a destination, an emptied configurations folder, a
// fixed clock and a keyring in memory. A test fills the window's pages, save() stores them as a
// listed configuration and selects its row, and runSelected() runs whichever row is selected. A
// run works from the saved file, so a page changed after save() needs another save() to count.
// Settings, keyring, clock and the RunState flags are shared by the whole process, so both SetUp()
// and TearDown() reset them.
class RunNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings and the configurations folder are not below m_dir, so its removal does not
        // clear them: they are emptied here and again in TearDown().
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        RunState::LastConfig = 0;
        TestKeyring::install(std::make_unique<MemoryKeyring>());
        source = m_dir.filePath("source");
        // The destination lies two folders deep so that a name leading out lands where a test can
        // see it: "../../escape" from outer/inner/dest is outer/escape, beside "inner".
        dest = m_dir.filePath("outer/inner/dest");
        QDir().mkpath(dest);
        RunFiles::write(source + "/a.txt", "alpha");
        // With the time standing still, next-run texts worked out at different moments of a test
        // can be compared for equality.
        TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
    }
    void TearDown() override
    {
        TestClock::setSource({});
        TestKeyring::install(nullptr);
        // A test that stops at a failed assertion can leave a configuration open for editing;
        // these flags would carry that into the next test.
        RunState::EditingBackup = RunState::ConfigChanged = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QSettings("Pendrel", "Pendrel").clear();
    }

    // The window's pages saved as a listed configuration, its row selected.
    QString save(const QString &name)
    {
        const QString path = ConfigurationList::folder() + '/' + name + ".ZVB";
        // Gives SaveChanges() a file with a [Backup] section to write the pages into. Saving twice
        // under one name goes through the same steps, so a test can change the pages and save
        // again.
        RunFiles::write(path, "[Backup]\r\nStatus=OK\r\n");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a QString.
        EXPECT_TRUE(modProfile::SaveChanges(run.window, path, false));
        RunState::EditingBackup = RunState::ConfigChanged = false;
        // The list is read again before the row is selected: a file just written has no row until
        // then.
        run.window->ZVBFileList(false);
        select(name);
        return path;
    }

    // A failed ASSERT leaves only this function, not the test that called it, so the test goes on
    // with whatever row was selected before.
    void select(const QString &name) { ASSERT_TRUE(run.selectConfiguration(name)); }

    void command(const char *key) { run.window->DSXP->Commands(QLatin1String(key))->trigger(); }

    // Backup > Run on the selected configuration, to the end of the run.
    void runSelected()
    {
        // The command may return with the run still open. Each qWait() handles events while it
        // waits, which lets the run go on; 200 waits of 50 ms give it about 10 seconds, and a run
        // still open after that fails the expectation below.
        command("miBRun");
        for (int wait = 0; wait < 200 && run.window->RunOpen(); ++wait)
            QTest::qWait(50);
        EXPECT_FALSE(run.window->RunOpen());
    }

    // The files below a folder, relative to it.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        // Hidden files are listed too, so a temporary file left behind under a name with a leading
        // dot shows up in the comparisons.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order. Sorting lets tests compare whole lists and rely on the
        // last entry.
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    // Built together with the fixture, so before SetUp() runs, and destroyed after TearDown().
    // Being declared after m_dir, it goes before the temporary folder does.
    RunWindow run;
    QString source, dest;
};

// A custom folder name that leads out of the destination is refused by the page's check
// (red box, message, nothing saved) and by the run itself.
TEST_F(RunNamesTest, ACustomFolderNameStaysInsideTheDestination)
{
    run.addSource(source);
    run.setDestination(dest, "Docs.zip");
    const QString path = save("Docs");
    struct Case
    {
        const char *name;
        bool refused;
    };
    // "week/../../escape" starts inside but climbs one folder above the destination: week, back to
    // dest, then to inner. "week/..hidden" is accepted because its dots only begin a longer name
    // and are not a ".." step of the path.
    const Case cases[] = {
        {"../../escape", true}, {"/tmp/escape", true}, {"week/../../escape", true},
        {"..", true},           {"week/..hidden", false}, {"Weekly", false},
    };
    const QString refusal =
        "The custom directory name must name a folder inside the destination (it cannot begin with \"/\" or contain \"..\").";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What the file holds before this attempt; a refused save must leave exactly this.
        const QString storedBefore = RunFiles::stored(path, "Destination", "CustomName");
        command("miFProperties");
        ASSERT_TRUE(RunState::EditingBackup);
        run.window->SSTab1->setCurrentIndex(frmMain::TabTo);
        auto &custom = NamedControls::require<QCheckBox>(run.window, "chkCustom");
        // Clicked only when off, since a click on a box loaded as checked would clear it. The
        // point near the left edge hits the box itself, as the middle of a wide check box can lie
        // outside the part that reacts.
        if (!custom.isChecked())
            QTest::mouseClick(&custom, Qt::LeftButton, {}, QPoint(8, custom.height() / 2));
        ASSERT_TRUE(custom.isChecked());
        auto &name = NamedControls::require<QLineEdit>(run.window, "txtCusDir");
        // The typed keys replace the loaded name instead of being added to it.
        name.selectAll();
        QTest::keyClicks(&name, c.name);
        // Checked before the save: the colour has to follow the typing, not wait for the refusal.
        EXPECT_EQ(BackColour::of(name) == BackColour::failed(), c.refused);

        MessageRecorder recorder;
        command("miFSave");
        if (c.refused) {
            EXPECT_EQ(recorder.boxes, QStringList{refusal});
            EXPECT_EQ(recorder.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
            EXPECT_EQ(BackColour::of(name), BackColour::failed());
            EXPECT_EQ(RunFiles::stored(path, "Destination", "CustomName"), storedBefore);
            // A refused save leaves the configuration open with its changes. The flag is cleared
            // first so that CloseBackup() finds nothing unsaved, and the next case can open it
            // afresh.
            RunState::ConfigChanged = false;
            modFunctions::CloseBackup();
        } else {
            EXPECT_TRUE(recorder.boxes.isEmpty()) << recorder.boxes.join(" / ").toStdString();
            EXPECT_EQ(RunFiles::stored(path, "Destination", "CustomName"), c.name);
        }
        EXPECT_FALSE(RunState::EditingBackup);
    }

    // A stored name that leads out (written by another program) runs nothing.
    Profile::writeString(path, "Destination", "CustomName", "../../escape");
    // Name and switch are written straight to the file, past the page's check, so the refusal
    // below has to come from the run.
    Profile::writeString(path, "Destination", "CustomDir", "1");
    MessageRecorder recorder;
    runSelected();
    EXPECT_EQ(recorder.boxes, QStringList{refusal});
    EXPECT_TRUE(run.trace().contains(path + " unable to run as a manual backup due to errors!"));
    EXPECT_EQ(QDir(m_dir.filePath("outer")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
    EXPECT_TRUE(filesBelow(dest).isEmpty());

    // The run builds no such path even when the pages were not checked.
    NamedControls::require<QCheckBox>(run.window, "chkCustom").setChecked(true);
    NamedControls::require<QLineEdit>(run.window, "txtCusDir").setText("../../escape");
    // Backup() is called directly here, without the list's command, so the configuration it works
    // on has to be named by hand.
    modProfile::ZVBFile = path;
    EXPECT_FALSE(modCommon::Backup());
    EXPECT_EQ(run.trace().last(), "The custom directory name \"../../escape\" leads outside the destination, Backup Aborted!");
    EXPECT_EQ(QDir(m_dir.filePath("outer")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
}

// Split and self-extracting together: the set cannot extract itself, so every piece, the
// log and the results name it as the zip file it is, and 7z opens it.
TEST_F(RunNamesTest, ASplitSetWithoutItsExtractorTakesTheZipName)
{
    // Noise hardly compresses, so the archive stays near 300 KB; in pieces of 64 KB that is 4.7,
    // hence the five files at least expected below.
    RunFiles::write(source + "/big.bin", RunFiles::noise(300 * 1024));
    run.addSource(source);
    run.setDestination(dest, "Docs.exe");
    auto *zip = run.window->findChild<ZipOptions *>("ZipOptions");
    zip->Sfx().InitializeForm();
    zip->Sfx().chkMakeSfx->setChecked(true);
    zip->Sfx().cmbSelfBinModule->setCurrentIndex(0);
    zip->setSplitting(1);
    zip->setSplitSize("64");
    save("Docs");

    MessageRecorder recorder;
    runSelected();
    const QStringList files = filesBelow(dest);
    ASSERT_FALSE(files.isEmpty()) << run.trace().join('\n').toStdString() << recorder.boxes.join('\n').toStdString();
    // Digits sort before letters, so Docs.z01 and its like come before Docs.zip, and the last
    // entry is the piece that carries the zip name.
    EXPECT_EQ(files.last(), "Docs.zip") << files.join(' ').toStdString();
    EXPECT_GE(files.size(), 5);
    for (const QString &file : files.mid(0, files.size() - 1))
        EXPECT_TRUE(file.startsWith("Docs.z") && !file.endsWith(".exe")) << file.toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Docs.zip"}), 0);
    const QString trace = run.trace().join('\n');
    EXPECT_FALSE(trace.contains("Docs.exe")) << trace.toStdString();
    EXPECT_TRUE(trace.contains(dest + "/Docs.zip Processed")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("An archive in pieces cannot extract itself")) << trace.toStdString();
    EXPECT_FALSE(recorder.boxes.join('\n').contains("Docs.exe"));

    // A second run finds the earlier set by that name and keeps it as a numbered copy.
    runSelected();
    EXPECT_TRUE(QFileInfo::exists(dest + "/Docs1.zip"));
    EXPECT_TRUE(QFileInfo::exists(dest + "/Docs.zip"));
    // 7z finds the other pieces by the name of the one it is given, so this passes only if the
    // earlier set's pieces were all renamed together with Docs1.zip.
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Docs1.zip"}), 0);
}

// What a failed run says: the fault named (not a general failure), the run's kind, and
// a box with the icon of a failure or a warning, never the information icon of success.
TEST_F(RunNamesTest, AFailedRunSaysWhatFailed)
{
    // One way for a run to end. `arrange` changes the common setup before it is saved; `line` need
    // only be part of a trace line, while `boxes` and `icons` must match in full, one icon to a
    // box. A scheduled case expects both lists empty, since nobody is there to answer a box.
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        bool scheduled;
        QString line;                 // in the run's trace
        QStringList boxes;            // shown in a manual run
        QList<QMessageBox::Icon> icons;
    };
    // 300 letters and ".zip" make the 304 bytes that the message reports.
    const QString longName = QString(300, u'n') + ".zip";
    // EISDIR is the system's error for renaming a file onto a folder. The last two cases cause it
    // by making Docs.zip a folder with a file in it.
    const QString notPutInPlace = "The new archive could not be put in place of " + dest + "/Docs.zip: " +
                                  QString::fromLocal8Bit(strerror(EISDIR));
    // The box says too that what has the archive's name is as it was.
    const QString asBefore = notPutInPlace + "\r\nThe archive " + dest + "/Docs.zip is as it was before the run.";
    const QList<Case> cases = {
        {"too long a name",
         [&] { run.setDestination(dest, longName); },
         false,
         "The archive's file name is too long (304 bytes; at most 239), Backup Aborted!",
         {"Critical Condition | The archive's file name is too long (304 bytes; at most 239), Backup Aborted!"},
         {QMessageBox::Warning}},
        {"destination cannot be made, scheduled",
         [this] { run.setDestination(m_dir.filePath("missing/dest"), "Docs.zip"); },
         true,
         "The destination folder " + m_dir.filePath("missing/dest/") + " cannot be created: " +
             m_dir.filePath("missing") + " does not exist (only the last folder of the path is made): create it, "
                                         "or check that its disk is mounted.",
         {},
         {}},
        {"missing password, manual",
         [this] { run.window->findChild<GeneralOptions *>("GeneralOptions")->setEncryptCode(1); },
         false,
         "unable to run as a manual backup due to errors!",
         {"You must enter an encryption code!"},
         {QMessageBox::Warning}},
        {"missing password, scheduled",
         [this] { run.window->findChild<GeneralOptions *>("GeneralOptions")->setEncryptCode(1); },
         true,
         "unable to run as scheduled due to errors!",
         {},
         {}},
        {"nothing to back up",
         [this] {
             // The list is emptied first so that the missing path is the only source. The cases
             // that add a missing path without this still archive a.txt, and so complete with a
             // warning or with files left out.
             NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
             run.addSource(m_dir.filePath("gone"));
         },
         false,
         "No files were found to process.",
         {"No files were found to process."},
         {QMessageBox::Critical}},
        {"with warnings",
         [this] { run.addSource(m_dir.filePath("gone/*.txt")); },
         false,
         "Backup Completed - With Warnings",
         {"Backup Completed - With Warnings"},
         {QMessageBox::Warning}},
        {"success",
         [] {},
         false,
         "Operation completed successfully.",
         {"Operation completed successfully."},
         {QMessageBox::Information}},
        {"files left out",
         [this] { run.addSource(m_dir.filePath("gone.txt")); },
         false,
         "Operation completed, but some files could not be processed.",
         {"Operation completed, but some files could not be processed."},
         {QMessageBox::Critical}},
        {"files left out, tested",
         [this] {
             // The same omission as in the case before, now with the test switched on: its good
             // result is added as a second line, but the icon stays that of a failure.
             run.addSource(m_dir.filePath("gone.txt"));
             run.window->findChild<GeneralOptions *>("GeneralOptions")->setAutoVerify(1);
         },
         false,
         "Operation completed, but some files could not be processed.",
         {"Operation completed, but some files could not be processed.\r\nTesting Completed Successfully"},
         {QMessageBox::Critical}},
        {"the archive cannot take its name",
         [&] { RunFiles::write(dest + "/Docs.zip/inside.txt", "a folder in the way"); },
         false,
         notPutInPlace,
         {asBefore},
         {QMessageBox::Critical}},
        {"the tested archive cannot take its name",
         [&] {
             // The archive is complete before it fails to take its name, so one box reports the
             // successful operation first and the failure after it, with the icon of the failure.
             RunFiles::write(dest + "/Docs.zip/inside.txt", "a folder in the way");
             run.window->findChild<GeneralOptions *>("GeneralOptions")->setAutoVerify(1);
         },
         false,
         notPutInPlace,
         {"Operation completed successfully.\r\n" + asBefore},
         {QMessageBox::Critical}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same pages and an empty destination. The order matters: the
        // reset comes before arrange(), which overrides parts of it, and save() comes last because
        // the run reads the stored file.
        NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
        run.addSource(source);
        run.setDestination(dest, "Docs.zip", 1);
        run.window->findChild<GeneralOptions *>("GeneralOptions")->setEncryptCode(0);
        run.window->findChild<GeneralOptions *>("GeneralOptions")->setAutoVerify(0);
        // Removes the previous case's archive, or the folder planted under its name, which would
        // otherwise decide how this run ends.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        c.arrange();
        const QString path = save("Docs");
        MessageRecorder recorder;
        if (c.scheduled) {
            // The scheduler's way in: announced (unattended from then on), then run.
            RunState::InScheduled = true;
            // Nothing waits here as runSelected() does: the scheduled cases are expected to stop
            // at an error, and their trace is read as soon as DoBackup() returns.
            ASSERT_TRUE(modFunctions::OpenBackup());
            run.window->DoBackup();
        } else {
            runSelected();
        }
        // Neither this test nor TearDown() clears the flag, so the run must do it even when it
        // fails; otherwise the next manual case would pass for a scheduled one.
        EXPECT_FALSE(RunState::InScheduled);
        const QStringList trace = run.trace();
        EXPECT_FALSE(trace.filter(c.line).isEmpty()) << trace.join('\n').toStdString();
        // The table cannot hold the configuration's path, which is known only after save(), so for
        // these lines the whole text is checked here with the path in front.
        if (c.line.startsWith("unable")) {
            EXPECT_TRUE(trace.contains(path + ' ' + c.line));
        }
        EXPECT_EQ(recorder.boxes, c.boxes);
        EXPECT_EQ(recorder.icons, c.icons);
        // No case fills the disk, so no failure may be put down to that.
        EXPECT_TRUE(trace.filter("disk full").isEmpty());
    }
}

// "Or every" takes the intervals the schedule can count: a larger number typed is refused
// with the range and not saved; one stored by another program loads at the longest
// interval, and the list still gives its next run.
TEST_F(RunNamesTest, TheIntervalStaysInTheRangeTheScheduleCounts)
{
    run.addSource(source);
    run.setDestination(dest, "Docs.zip");
    const QString path = save("Docs");
    const QString refusal = "The interval of \"Or every\" must be a whole number from 1 to 9999.";
    struct Case
    {
        const char *typed;
        bool refused;
    };
    // 10000 and 0 lie just outside the range and 9999 is its upper end; 599999999999999 is also
    // too large for a 32-bit integer. The accepted value comes last, so the file still holds the
    // first saved interval while the others are refused.
    for (const Case &c : {Case{"599999999999999", true}, Case{"10000", true}, Case{"0", true}, Case{"9999", false}}) {
        SCOPED_TRACE(c.typed);
        const QString before = RunFiles::stored(path, "When", "Every");
        command("miFProperties");
        ASSERT_TRUE(RunState::EditingBackup);
        run.window->SSTab1->setCurrentIndex(frmMain::TabWhen);
        // OptManual is clicked first so that choosing optEach is a change whatever the page
        // loaded; a click on a radio button already chosen changes nothing.
        for (QRadioButton *option : {&NamedControls::require<QRadioButton>(run.window, "OptManual", 1),
                                     &NamedControls::require<QRadioButton>(run.window, "optEach")})
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        NamedControls::require<QCheckBox>(run.window, "chkDaily").setChecked(true);
        auto &every = NamedControls::require<QLineEdit>(run.window, "txEvery");
        every.selectAll();
        QTest::keyClicks(&every, c.typed);
        // Makes sure the field took every digit. If it cut the number short, the save would be
        // judging another value than the one in the case.
        ASSERT_EQ(every.text(), c.typed);
        MessageRecorder recorder;
        command("miFSave");
        if (c.refused) {
            EXPECT_EQ(recorder.boxes, QStringList{refusal});
            EXPECT_EQ(BackColour::of(every), BackColour::failed());
            // The page with the refused field has to be in front after the message.
            EXPECT_EQ(run.window->SSTab1->currentIndex(), int(frmMain::TabWhen));
            EXPECT_EQ(RunFiles::stored(path, "When", "Every"), before);
            RunState::ConfigChanged = false;
            modFunctions::CloseBackup();
        } else {
            EXPECT_TRUE(recorder.boxes.isEmpty()) << recorder.boxes.join(" / ").toStdString();
            EXPECT_EQ(RunFiles::stored(path, "When", "Every"), "9999");
        }
    }

    // Stored too large: the list's next run is that of the longest interval, and the
    // page shows the longest interval.
    const QString huge = ConfigurationList::folder() + "/Huge.ZVB";
    // Copied after the loop, when Docs holds 9999, so the two files differ only in the interval
    // written next. QFile::copy() does not overwrite, but SetUp() emptied the folder and the name
    // is free.
    QFile::copy(path, huge);
    Profile::writeString(huge, "When", "Every", "599999999999999");
    run.window->ZVBFileList(false);
    QTreeWidgetItem *hugeRow = run.window->lvConfig->itemByKey("Huge.");
    QTreeWidgetItem *maxRow = run.window->lvConfig->itemByKey("Docs.");
    ASSERT_TRUE(hugeRow && maxRow);
    // Two empty texts would be equal as well, so the comparison below means something only once
    // this one is known to hold a time.
    EXPECT_FALSE(maxRow->text(ConfigurationList::NextRun).isEmpty());
    EXPECT_EQ(hugeRow->text(ConfigurationList::NextRun), maxRow->text(ConfigurationList::NextRun));
    select("Huge");
    command("miFProperties");
    EXPECT_EQ(NamedControls::require<QLineEdit>(run.window, "txEvery").text(), "9999");
    // Showing 9999 in place of the stored number must not count as an edit by the user.
    EXPECT_FALSE(RunState::ConfigChanged);
}

// The longest name a run takes leaves room for the longest name made from it: a piece
// the engine writes under the temporary name (".name.MARK.zip.XXXXXX", the run's mark
// being seven figures: 255 bytes).
TEST_F(RunNamesTest, TheLongestNameLeavesRoomForEveryTemporaryName)
{
    // 200 KB of noise in pieces of 64 KB is 3.1, so at least four files, and the run has to make
    // the names of several pieces.
    RunFiles::write(source + "/big.bin", RunFiles::noise(200 * 1024));
    run.addSource(source);
    auto *zip = run.window->findChild<ZipOptions *>("ZipOptions");
    zip->setSplitting(1);
    zip->setSplitSize("64");
    // 235 letters and ".zip" are the 239 bytes allowed. The temporary name of a piece is then 1 +
    // 235 + 8 (dot and mark) + 4 (".zip") + 7 (dot and six characters) = 255 bytes, the most a
    // file name can have on the usual Linux file systems.
    const QString longest = QString(235, u'n') + ".zip";
    run.setDestination(dest, longest, 1);
    save("Docs");
    MessageRecorder recorder;
    runSelected();
    EXPECT_EQ(recorder.boxes, QStringList{"Operation completed successfully."});
    const QStringList files = filesBelow(dest);
    EXPECT_GE(files.size(), 4);
    EXPECT_TRUE(files.contains(longest)) << files.join(' ').toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + '/' + longest}), 0);

    // One letter more gives 240 bytes. As it stands in front, the name differs from the first
    // set's, and a file written under it would show in the listing.
    run.setDestination(dest, 'o' + longest, 1);
    save("Docs");
    // The recorder is still the one of the first run, so its box is dropped before the second.
    recorder.boxes.clear();
    runSelected();
    EXPECT_EQ(recorder.boxes, QStringList{"Critical Condition | The archive's file name is too long (240 bytes; at "
                                          "most 239), Backup Aborted!"});
    // The refused run adds nothing and leaves the first set's files in place.
    EXPECT_EQ(filesBelow(dest), files);
}

} // namespace
