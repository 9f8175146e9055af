// The wizard opened from the main window's "New configuration", driven as a user would:
// a new configuration written and listed, a quick backup run to an archive, and the main
// window's own unsaved edits kept across the wizard.
#include "tests/program/run/childprogram.h"
#include "tests/program/run/namedfolders.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/rowclick.h"
#include "tests/testmain/testenvironment.h"

#include "listbox/mllistbox.h"
#include "platform/controls/commandframe.h"
#include "platform/profile/inifile.h"
#include "platform/system/apppath.h"
#include "platform/system/instancechannel.h"
#include "platform/system/nativename.h"
#include "program/mainwindow/handoverreceiver.h"
#include "program/mainwindow/frmmain.h"
#include "program/settings/destinationpanel.h"
#include "program/store/commandline.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/store/singleinstance.h"
#include "program/ui/listview.h"
#include "program/ui/setnodes.h"
#include "program/wizard/frmwizard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The sources the wizard's list shows.
QStringList sourcesOf(frmWizard &wizard)
{
    const QWidget &list = NamedControls::require(&wizard, "lstSource");
    QStringList sources;
    for (int row = 0; row < NamedControls::itemCount(list); ++row)
        sources << NamedControls::itemText(list, row);
    return sources;
}

class WizardRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(configurations).removeRecursively();
        RunState::ConfigChanged = false;
        source = m_dir.filePath("source");
        dest = m_dir.filePath("dest");
        QDir().mkpath(dest);
        RunFiles::write(source + "/a.txt", "alpha");
        RunFiles::write(source + "/sub/b.txt", "beta");
        // The program as installed: the wizard behind the main window's hook, and the
        // default quick backup placed in a fresh configurations folder.
        frmWizard::install();
        frmWizard::PlaceQuickBackup(TestEnvironment::sourceDir() + "/resources/Defaults/QuickBackup.ZVB");
        RunFiles::write(configurations + "/Templates/Office template.ZVT",
                        "[Template]\r\nDescription=For the office\r\n[GeneralOptions]\r\nCommentCK=1\r\n"
                        "CommentText=From the template\r\n[ZipOptions]\r\nCompLevel=3\r\n");
    }
    void TearDown() override
    {
        ProgramWindows::setLoader(WizardLink::WindowName, {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(configurations).removeRecursively();
        RunState::ConfigChanged = false;
        RunState::EditingBackup = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
    }

    // Opens the wizard as "New configuration" does; drive runs while it shows.
    void newConfiguration(const std::function<void(frmWizard &)> &drive)
    {
        recorder.otherDialog = [drive](QDialog &dialog) {
            if (auto *wizard = qobject_cast<frmWizard *>(&dialog)) {
                wizard->show();
                drive(*wizard);
                // The test's modal show ends here, also for a wizard left open.
                wizard->hide();
            }
        };
        run.window->DSXP->Commands(QStringLiteral("miNConfiguration"))->trigger();
        recorder.otherDialog = {};
        // The unloaded wizard goes when control returns to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A second start of the built program hands the names over to the test, the running
    // instance: the wizard that opens takes them as its sources (given back in sources)
    // and makes its quick backup to dest.
    void handOverToQuickBackup(const QByteArrayList &names, QStringList &sources)
    {
        // The test is the running instance.
        InstanceServer *channel = modCommon::TagWindow(run.window);
        ASSERT_NE(channel, nullptr);
        HandOverReceiver receiver(channel);
        QObject::connect(&receiver, &HandOverReceiver::commandReceived,
                         [this](const QString &text) { modFunctions::ProcessCommandString(run.window, text); });
        recorder.otherDialog = [&](QDialog &dialog) {
            auto *wizard = qobject_cast<frmWizard *>(&dialog);
            if (!wizard)
                return;
            wizard->show();
            sources = sourcesOf(*wizard);
            wizard->optWizardType[frmWizard::Quick]->setChecked(true);
            next(*wizard, 2);
            next(*wizard);
            wizard->picTarget->txtDest->setText(dest);
            while (wizard->mnCurStep != frmWizard::SummaryStep)
                next(*wizard);
            wizard->cmdNav[5]->click();
            wizard->hide();
        };
        recorder.answers = {QMessageBox::No}; // no template to make
        // xargs hands each name's bytes over as an argument of the second start.
        const QString arguments = m_dir.filePath("arguments");
        RunFiles::write(arguments, names.join('\0') + '\0');
        QProcess second;
        second.start("xargs", {"-0", "-a", arguments, TestEnvironment::binaryDir() + "/bin/Pendrel"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, ChildProgram::GuardMilliseconds));
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sources.isEmpty(); }, ChildProgram::GuardMilliseconds)) << recorder.boxes.join(" / ").toStdString();
        recorder.otherDialog = {};
        if (run.window->RunOpen())
            run.window->DoCleanup(true);
    }

    static void next(frmWizard &wizard, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            wizard.cmdNav[3]->click();
    }

    // Step 0 to the summary: a name, the template (with Express and Custom), the source
    // folder and the target.
    void fillIn(frmWizard &wizard, frmWizard::WizardType type, const QString &name)
    {
        wizard.optWizardType[type]->setChecked(true);
        if (type != frmWizard::Quick) {
            wizard.txtConfiguration->setText(name);
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(wizard.txtConfiguration, &out);
        }
        next(wizard);
        if (type != frmWizard::Quick) {
            wizard.Dunmar->setListIndex(0);
            emit wizard.Dunmar->Click();
            // Back on step 0 and forward again keeps every entry.
            wizard.cmdNav[2]->click();
            next(wizard);
        }
        next(wizard);
        modCommon::AddSources(&wizard, {source});
        modCommon::SetNodes(&wizard);
        next(wizard);
        wizard.picTarget->txtDest->setText(dest);
        while (wizard.mnCurStep != frmWizard::SummaryStep)
            next(wizard);
    }

    // An Express configuration of that name filled in and finished: whether the wizard
    // closed.
    bool finishExpress(const QString &name)
    {
        bool hidden = false;
        newConfiguration([&](frmWizard &wizard) {
            fillIn(wizard, frmWizard::Express, name);
            wizard.cmdNav[4]->click();
            hidden = wizard.isHidden();
        });
        return hidden;
    }

    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < run.window->lvConfig->topLevelItemCount(); ++row)
            names << run.window->lvConfig->topLevelItem(row)->text(0);
        return names;
    }

    QTemporaryDir m_dir;
    QString source, dest;
    const QString configurations = AppPath::inProgramFolder("Configurations");
    RunWindow run;
    MessageRecorder recorder;
};

TEST_F(WizardRunTest, ExpressFinishWritesListsAndSelectsTheConfiguration)
{
    const QString office = configurations + "/Office.ZVB";
    // No to the store's question: nothing written, no row, the wizard still on its step.
    recorder.answers = {QMessageBox::No};
    bool stayed = false;
    newConfiguration([&](frmWizard &wizard) {
        fillIn(wizard, frmWizard::Express, "Office");
        wizard.cmdNav[4]->click();
        stayed = wizard.isVisible() && wizard.mnCurStep == frmWizard::SummaryStep;
    });
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(QFileInfo::exists(office));
    EXPECT_FALSE(rows().contains("Office"));
    EXPECT_EQ(recorder.boxes, QStringList{office + " does not exist.  Do you wish to create it?"});

    recorder.boxes.clear();
    recorder.answers = {QMessageBox::Yes};
    EXPECT_TRUE(finishExpress("Office"));
    EXPECT_EQ(recorder.boxes, QStringList{office + " does not exist.  Do you wish to create it?"});
    ASSERT_TRUE(QFileInfo::exists(office));
    QFile file(office);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n")).contains("Status=Never Run "));
    const QMap<QString, QStringList> read = TestEnvironment::crudini(office);
    const auto value = [&read](const char *section, const char *key) {
        return TestEnvironment::crudiniValue(read.value(QLatin1String(section)), QLatin1String(key));
    };
    EXPECT_EQ(value("Backup", "Status"), "Never Run");
    EXPECT_EQ(value("Destination", "Destination"), dest);
    EXPECT_EQ(value("Destination", "FileName"), "Office.zip");
    EXPECT_EQ(value("When", "OptManual"), "True");
    EXPECT_EQ(value("When", "Daily"), "1");
    EXPECT_EQ(value("Entries", "1"), source);
    EXPECT_EQ(value("GeneralOptions", "CommentText"), "From the template");
    EXPECT_EQ(value("ZipOptions", "CompLevel"), "3");
    // The template's log settings (it names no log file), kept over the pass back to step 0.
    EXPECT_EQ(value("GeneralOptions", "LogFileName"), "<none>");
    for (const char *section : {"Backup", "When", "Destination", "Entries", "GeneralOptions", "FileOptions",
                                "ZipOptions", "SpanningOptions", "FilterOptions", "CDRWOptions"})
        EXPECT_TRUE(read.contains(QLatin1String(section))) << section;
    // The new row, selected.
    const QList<QTreeWidgetItem *> selected = run.window->lvConfig->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(0), "Office");
    EXPECT_EQ(rows().count("Office"), 1);
    EXPECT_EQ(ProgramWindows::find(WizardLink::WindowName), nullptr);
}

// A row of the same name still in the list (its file removed outside the program) is
// selected again instead of listed twice.
TEST_F(WizardRunTest, FinishReusesARowOfTheSameName)
{
    const QString office = configurations + "/Office.ZVB";
    const auto finishOffice = [&] {
        recorder.answers = {QMessageBox::Yes};
        EXPECT_TRUE(finishExpress("Office"));
        EXPECT_TRUE(QFileInfo::exists(office));
    };
    finishOffice();
    ASSERT_EQ(rows().count("Office"), 1);
    QTreeWidgetItem *row = run.window->lvConfig->selectedItems().value(0);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QFile::remove(office));
    run.window->lvConfig->clearSelection();

    finishOffice();
    EXPECT_EQ(rows().count("Office"), 1);
    const QList<QTreeWidgetItem *> selected = run.window->lvConfig->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), row);
    EXPECT_EQ(run.window->lvConfig->currentItem(), row);
}

// The configuration shown before the wizard gives way to the new one: its row, its
// summary and the caption.
TEST_F(WizardRunTest, FinishShowsTheNewConfigurationsSummaryAndCaption)
{
    RunFiles::write(configurations + "/Home.ZVB", "[Backup]\nStatus=OK\n[Destination]\nFileName=Home.zip\n");
    // Nothing shown yet, as at the program's start.
    RunState::LastConfig = 0;
    modProfile::ZVBFile.clear();
    run.window->ZVBFileList(false);
    QTreeWidgetItem *home = run.window->lvConfig->findItems("Home", Qt::MatchExactly).value(0);
    ASSERT_NE(home, nullptr);
    run.window->lvConfig->setCurrentItem(home);
    ASSERT_EQ(run.window->windowTitle(), "Pendrel - Home");
    ASSERT_TRUE(run.window->dunmarSummary->List(0).startsWith("Configuration Home  (Home.zip)"));

    recorder.answers = {QMessageBox::Yes};
    ASSERT_TRUE(finishExpress("Office"));
    EXPECT_EQ(run.window->lvConfig->selectedItems().value(0)->text(0), "Office");
    EXPECT_EQ(run.window->windowTitle(), "Pendrel - Office");
    EXPECT_EQ(run.window->dunmarSummary->List(0), "Configuration Office  (Office.zip) - Current Status \"Never Run\"");
}

// Quick, Run: the quick-backup file rewritten, the main window runs it into an archive
// holding exactly the source's files.
TEST_F(WizardRunTest, QuickRunZipsTheChosenFolder)
{
    newConfiguration([&](frmWizard &wizard) {
        fillIn(wizard, frmWizard::Quick, {});
        wizard.cmdNav[5]->click();
    });
    if (run.window->RunOpen())
        run.window->DoCleanup(true);
    const QMap<QString, QStringList> quick = TestEnvironment::crudini(frmWizard::QuickBackupPath());
    EXPECT_EQ(TestEnvironment::crudiniValue(quick.value("Destination"), "Destination"), dest);
    EXPECT_EQ(TestEnvironment::crudiniValue(quick.value("Entries"), "1"), source);
    const QString archive = dest + "/QuickBackup.zip";
    ASSERT_TRUE(QFileInfo::exists(archive)) << recorder.boxes.join(" / ").toStdString();
    EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);
    QProcess list;
    list.start("unzip", {"-Z1", archive});
    list.waitForFinished();
    QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    names.removeIf([](const QString &name) { return name.endsWith(u'/'); });
    names.sort();
    QStringList expected;
    for (const char *name : {"a.txt", "sub/b.txt"})
        expected << QLatin1String(name);
    QStringList tails;
    for (const QString &name : names)
        tails << (name.endsWith("sub/b.txt") ? QStringLiteral("sub/b.txt") : QFileInfo(name).fileName());
    EXPECT_EQ(tails, expected) << names.join(u' ').toStdString();
    EXPECT_EQ(names.size(), 2);
}

// Unsaved edits in the main window survive the wizard whichever way it ends, and the
// save question names that configuration's own file.
TEST_F(WizardRunTest, TheMainWindowsEditsSurviveTheWizard)
{
    const QString open = configurations + "/Open.ZVB";
    RunFiles::write(open, "[Backup]\r\nStatus=OK\r\n");
    modProfile::ZVBFile = open;
    RunState::EditingBackup = true;

    struct Case
    {
        const char *how;
        std::function<void(frmWizard &)> drive;
    };
    const QList<Case> cases = {
        {"Cancel", [](frmWizard &wizard) { wizard.cmdNav[1]->click(); }},
        {"Finish", [this](frmWizard &wizard) {
             fillIn(wizard, frmWizard::Express, "Second");
             wizard.cmdNav[4]->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        RunState::ConfigChanged = true;
        recorder.answers = {QMessageBox::Yes};
        newConfiguration(c.drive);
        EXPECT_TRUE(RunState::ConfigChanged);
    }
    // Run: the quick backup first settles the open configuration's edits against its own file.
    RunState::ConfigChanged = true;
    recorder.boxes.clear();
    recorder.answers = {QMessageBox::No};
    bool flagBeforeRun = false;
    recorder.onBox = [&](const QString &box) {
        if (box.startsWith("Do you wish to save changes"))
            flagBeforeRun = RunState::ConfigChanged;
    };
    newConfiguration([&](frmWizard &wizard) {
        fillIn(wizard, frmWizard::Quick, {});
        wizard.cmdNav[5]->click();
    });
    recorder.onBox = {};
    if (run.window->RunOpen())
        run.window->DoCleanup(true);
    ASSERT_FALSE(recorder.boxes.isEmpty());
    EXPECT_EQ(recorder.boxes.first(), "Do you wish to save changes to " + open + "?");
    EXPECT_TRUE(flagBeforeRun);
}

// A quick backup started while a configuration is open with unsaved edits: Cancel at the
// save question runs nothing, writes nothing and leaves the edits in the window; No runs
// the quick backup alone.
TEST_F(WizardRunTest, AQuickBackupCancelledAtTheSaveQuestionRunsNothing)
{
    const QString open = configurations + "/Open.ZVB";
    const QString openDest = m_dir.filePath("open-dest");
    QDir().mkpath(openDest);
    run.addSource(source);
    run.setDestination(openDest, "Open.zip");
    RunFiles::write(open, "[Backup]\r\nStatus=OK\r\n");
    ASSERT_TRUE(modProfile::SaveChanges(run.window, open, false));
    QFile stored(open);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    run.window->ZVBFileList(false);
    QTreeWidgetItem *row = run.window->lvConfig->itemByKey("Open.");
    ASSERT_TRUE(row);
    RunState::LastConfig = 0;
    clickShownRow(*run.window->lvConfig, row);
    run.window->DSXP->Commands(QStringLiteral("miFProperties"))->trigger();
    ASSERT_TRUE(RunState::EditingBackup);
    auto &fileName = NamedControls::require<QLineEdit>(run.window, "txtFileName");
    fileName.selectAll();
    QTest::keyClicks(&fileName, "Edited.zip");
    ASSERT_TRUE(RunState::ConfigChanged);

    struct Case
    {
        const char *answer;
        QMessageBox::StandardButton button;
        bool quickRuns;
    };
    const Case cases[] = {{"Cancel", QMessageBox::Cancel, false}, {"No", QMessageBox::No, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        recorder.boxes.clear();
        recorder.answers = {c.button};
        newConfiguration([&](frmWizard &wizard) {
            fillIn(wizard, frmWizard::Quick, {});
            wizard.cmdNav[5]->click();
        });
        if (run.window->RunOpen())
            run.window->DoCleanup(true);
        ASSERT_FALSE(recorder.boxes.isEmpty());
        EXPECT_EQ(recorder.boxes.first(), "Do you wish to save changes to " + open + "?");
        EXPECT_EQ(QFileInfo::exists(dest + "/QuickBackup.zip"), c.quickRuns);
        EXPECT_TRUE(QDir(openDest).isEmpty());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), before);
        stored.close();
        EXPECT_FALSE(RunState::bBakNow || RunState::InQuickBackup);
        if (!c.quickRuns) {
            // The configuration stays open with its edits, still to be saved or discarded.
            EXPECT_TRUE(run.trace().filter("Backup Process Failed!").isEmpty());
            EXPECT_EQ(recorder.boxes.size(), 1) << recorder.boxes.join(" / ").toStdString();
            EXPECT_TRUE(RunState::EditingBackup);
            EXPECT_TRUE(RunState::ConfigChanged);
            EXPECT_EQ(modProfile::ZVBFile, open);
            EXPECT_EQ(fileName.text(), "Edited.zip");
        }
    }
}

// Every hand-over or drop that opens the wizard opens a fresh one: on its first step,
// holding only the files it brought, whatever the wizard before it was left with. Without
// templates a new wizard asks for one while it loads, which shows it before its own show
// begins: that show still runs, and the wizard goes when it ends.
TEST_F(WizardRunTest, EachHandOverOrDropOpensAFreshWizard)
{
    QFile::remove(configurations + "/Templates/Office template.ZVT");
    // What each wizard showed when it came up: its step, its name and its sources.
    QStringList shown;
    recorder.otherDialog = [&](QDialog &dialog) {
        auto *wizard = qobject_cast<frmWizard *>(&dialog);
        if (!wizard)
            return;
        wizard->show();
        shown << QString::number(wizard->mnCurStep) + " '" + wizard->txtConfiguration->text() + "' "
                     + sourcesOf(*wizard).join(' ');
        // Left on a later step with a name of its own, then cancelled.
        wizard->optWizardType[frmWizard::Custom]->setChecked(true);
        wizard->txtConfiguration->setText("Left");
        next(*wizard);
        recorder.answers = {QMessageBox::Yes};
        wizard->cmdNav[1]->click();
        wizard->hide();
    };
    QStringList files;
    for (const char *name : {"first.txt", "second.txt", "third.txt"}) {
        files << m_dir.filePath(QLatin1String(name));
        RunFiles::write(files.last(), name);
    }
    run.window->show();
    // Two hand-overs in a row (the texts a second start hands over), then a drop; each
    // new wizard's question for a template is answered No.
    for (int index = 0; index < 2; ++index) {
        recorder.answers = {QMessageBox::No};
        modFunctions::ProcessCommandString(run.window, files[index]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == index + 1; }, TestEnvironment::HangGuardMilliseconds))
            << index;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    recorder.answers = {QMessageBox::No};
    run.window->DropFiles({files[2]});
    recorder.otherDialog = {};
    EXPECT_EQ(shown, QStringList({"0 'QuickBackup' " + files[0], "0 'QuickBackup' " + files[1],
                                  "0 'QuickBackup' " + files[2]}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ProgramWindows::find(WizardLink::WindowName), nullptr);
}

// A folder whose name is not UTF-8, handed to the running instance by a second start of
// the built program (its argument as the folder's bytes): the wizard takes it as its
// source, the quick-backup configuration stores it, and the run that reads that file
// backs up the folder's files under their names' bytes (a name inside that is no text
// either among them).
TEST_F(WizardRunTest, AFolderNamedInBytesIsHandedOverStoredAndBackedUpUnderItsBytes)
{
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/dir\xe9";
    // Qt cannot reach the folder to remove it.
    const auto removeFolder = qScopeGuard([this] { RunFiles::tool("rm", {"-rf", m_dir.path()}); });
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/sub").constData(), 0700), 0);
    for (const QByteArray &name : {QByteArray("/a.txt"), QByteArray("/sub/b\xfc.txt")}) {
        FILE *file = std::fopen((folder + name).constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("text", file);
        std::fclose(file);
    }

    QStringList sources;
    ASSERT_NO_FATAL_FAILURE(handOverToQuickBackup({folder}, sources));

    EXPECT_EQ(sources, QStringList{NativeName::decode(folder)});
    // Stored as a file URI of the bytes: the configuration file stays UTF-8 text.
    const QByteArray stored = RunFiles::read(frmWizard::QuickBackupPath());
    EXPECT_TRUE(stored.contains("\n1=file://" + folder.toPercentEncoding("/") + '\n')) << stored.constData();
    EXPECT_FALSE(QString::fromUtf8(stored).contains(QChar::ReplacementCharacter));
    const QString archive = dest + "/QuickBackup.zip";
    ASSERT_TRUE(QFileInfo::exists(archive)) << recorder.boxes.join(" / ").toStdString();
    EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);
    QStringList expected;
    for (const QByteArray &name : {QByteArray("/a.txt"), QByteArray("/sub/b\xfc.txt")})
        expected << QString::fromLatin1((folder.mid(1) + name).toHex());
    expected.sort();
    EXPECT_EQ(RunFiles::archivedNameBytes(archive), expected);
}

// Folders named with blanks at their ends or with a line break, handed to the running
// instance by a second start of the built program: the wizard takes each as named (never
// its twin without the blanks or cut at the line break), the quick-backup configuration
// stores each so that it reads back whole, and the run backs up and restores exactly
// those folders.
TEST_F(WizardRunTest, FoldersNamedWithBlanksOrALineBreakAreHandedOverStoredAndBackedUpAsNamed)
{
    const QString root = m_dir.filePath("named");
    NamedFolders::make(root);
    QByteArrayList names;
    for (const QString &path : NamedFolders::paths(root))
        names << path.toUtf8();
    QStringList sources;
    ASSERT_NO_FATAL_FAILURE(handOverToQuickBackup(names, sources));

    EXPECT_EQ(sources, NamedFolders::paths(root));
    const IniFile stored = IniFile::load(frmWizard::QuickBackupPath());
    for (int key = 1; key <= int(NamedFolders::folders().size()); ++key) {
        const QString value = stored.value("Entries", QString::number(key));
        EXPECT_EQ(NativeName::fromStorable(value), NamedFolders::paths(root).value(key - 1));
    }
    const QString archive = dest + "/QuickBackup.zip";
    ASSERT_TRUE(QFileInfo::exists(archive)) << recorder.boxes.join(" / ").toStdString();
    EXPECT_EQ(NamedFolders::archivedFiles(archive), NamedFolders::expectedFiles(root));
    NamedFolders::expectRestored(archive, m_dir.filePath("restored"), root);
}

} // namespace
