#include "platform/controls/commandframe.h"
#include "platform/desktop/keyring.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/disc/discengine.h"
#include "program/mainwindow/frmmain.h"
#include "program/schedule/configurationlist.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/openbackup.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/cdlg.h"
#include "program/ui/listview.h"
#include "program/wizard/applicationoptions.h"
#include "program/wizard/frmappoptions.h"
#include "tests/program/mainwindow/absentpages.h"
#include "tests/program/mainwindow/configurationfiles.h"
#include "tests/testmain/memorykeyring.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testkeyring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What happened to the windows the commands open.
struct Shown
{
    QString name;
    // True when the dialog handler made the record, false when the window's own showEvent did, so
    // it tells a modal run from a plain show.
    bool modal = false;
    bool centred = false;
    // Lets whole lists be compared at once, so an extra window fails a case just as a missing one
    // does.
    bool operator==(const Shown &) const = default;
};
// Kept outside the fixture because RecordingWindow has no pointer to it; SetUp empties it.
QList<Shown> shownWindows;

bool centredOver(const QWidget &window, const QWidget &owner)
{
    // The distance is |dx| + |dy|, and up to 4 pixels pass because integer centres round: 2 and 2
    // off still counts as centred, 3 and 2 does not.
    return (window.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 4;
}

// A window of a later issue: it records how it is shown. It starts far from the main
// window's centre, so a window shown uncentred stays off it.
class RecordingWindow : public QDialog
{
public:
    explicit RecordingWindow(const char *name)
    {
        setObjectName(QLatin1String(name));
        // The centre is (54, 34), while the main window's, at 300, 300 and 700 by 500 without its
        // frame, is (649, 549): far beyond the 4 pixels centredOver allows.
        setGeometry(5, 5, 100, 60);
    }

protected:
    // Records the modeless case only. A window run modally goes to the dialog handler, which makes
    // the record itself, so one command leaves one entry.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // The main window is dereferenced here, so a recording window may be shown only while one
        // exists.
        shownWindows << Shown{objectName(), false, centredOver(*this, *ProgramWindows::mainWindow())};
    }
};

// The archive viewer and the disc windows of later issues: they record the calls the
// main window makes on them.
class CallRecorder : public QDialog, public ArchiveViewerLink
{
    Q_OBJECT

public:
    explicit CallRecorder(const char *name)
    {
        setObjectName(QLatin1String(name));
    }
    // Only stores the path; it reaches the record with the next UpdateZipContentsList, so an entry
    // with the right archive also proves that the path was set before the listing was asked for.
    void setArchivePath(const QString &path) override { archive = path; }
    Q_INVOKABLE void UpdateZipContentsList() override { calls << "UpdateZipContentsList " + archive; }
    // Q_INVOKABLE makes the method callable by its name through the meta-object. Q_OBJECT in a
    // .cpp file is also why the .moc file is included at the end.
    Q_INVOKABLE void ShowDiscInfo(DiscEngine *writer, QWidget *parent)
    {
        calls << QString("ShowDiscInfo %1 %2").arg(writer->objectName(), parent->objectName());
    }
    Q_INVOKABLE void ShowErase(DiscEngine *writer, bool bSilent)
    {
        // The flag is noted as it stood on entry, as 0 or 1, before the next line raises it. A
        // last figure of 0 therefore means the caller had lowered it.
        calls << QString("ShowErase %1 %2 %3").arg(writer->objectName()).arg(bSilent).arg(RunState::EraseCancelled);
        RunState::EraseCancelled = true;
    }

    QString archive;
    // One list for all recorders, so the order of calls across windows can be checked. SetUp does
    // not empty it: a test that reads it clears it first.
    static inline QStringList calls;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // Qt sends a show event only when a hidden window becomes visible, so a test that wants
        // this entry again must hide the window first.
        calls << "shown " + objectName();
    }
};

// TearDown walks this list to unload windows and remove loaders. A test that registers a loader
// under another name would leave it behind for the next test.
const char *const RecordedWindows[] = {"frmAppOptions", "frmList",  "frmWriteDisc", "frmTemplateList", "frmTipofDay",
                                       "frmAbout",      "frmWizard", "frmDiscInfo",  "frmErase"};

// The caption of a box that names none: the program file's name.
QString defaultCaption()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Builds a main window over empty settings and an empty configuration folder for each test, with
// its dialogs answered from queues. The window itself is not shown; tests that need focus or
// visibility show it themselves.
class CommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings and files are cleared before the window is built, so nothing from an earlier
        // run can reach it.
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        shownWindows.clear();
        // Emptied here, although a fixture is new for each test, because the exit test calls
        // TearDown and SetUp again on the same object.
        answers.clear();
        boxes.clear();
        // A modal window is recorded and closed; a box is answered from the queue (OK
        // when it is empty); an input box takes the next typed text.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                // Title and text are joined as "title: text", the form the expected strings of the
                // tests take.
                boxes << box->windowTitle() + ": " + box->text();
                // Each box takes one answer from the front, so answers must be queued in the order
                // the boxes come. A box beyond the queue gets OK, which agrees to whatever it
                // asks.
                return answers.isEmpty() ? int(QMessageBox::Ok) : int(answers.takeFirst());
            }
            if (auto *input = qobject_cast<QInputDialog *>(&dialog)) {
                boxes << input->windowTitle() + ": " + input->labelText();
                // With nothing queued the input box counts as cancelled; its prompt has been
                // recorded all the same.
                if (typed.isEmpty())
                    return int(QDialog::Rejected);
                input->setTextValue(typed.takeFirst());
                return int(QDialog::Accepted);
            }
            // Any other dialog is noted as modal and rejected without being shown, so centring is
            // judged from the geometry it has when it is run.
            shownWindows << Shown{dialog.objectName(), true, centredOver(dialog, *window)};
            return int(QDialog::Rejected);
        });
        // A new keyring for each test: a password found later can only have been stored by the
        // same test.
        TestKeyring::install(std::make_unique<MemoryKeyring>());
        window = new frmMain;
        // Tests process events, so a running timer could start scheduled work in the middle of
        // one.
        window->tmrSchedule->stop();
        addAbsentPages(window->TabPage(frmMain::TabOptions));
        // Shown, the window would greet its first activation with the tip of the day.
        window->setGeometry(300, 300, 700, 500);
    }

    void TearDown() override
    {
        // These flags are static and outlive the window; one left up would make the next test's
        // commands behave as during a run or an edit.
        for (bool *flag : {&RunState::bBakNow, &RunState::EditingBackup, &RunState::ConfigChanged,
                           &RunState::InSetchkInfo})
            *flag = false;
        // Raised only around the delete and lowered straight after, so the next window starts with
        // it false.
        RunState::OKToExit = true;
        // The exit test may already have destroyed the window. The QPointer is then null and the
        // delete does nothing.
        delete window;
        RunState::OKToExit = false;
        modProfile::ZVBFile.clear();
        RunState::LastConfig = 0;
        for (const char *name : RecordedWindows) {
            ProgramWindows::unload(ProgramWindows::find(QLatin1String(name)));
            ProgramWindows::setLoader(QLatin1String(name), {});
        }
        // Objects handed to deleteLater are destroyed now, without an event loop, instead of
        // living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestKeyring::install(nullptr);
        // The handler captures this fixture, so it must go before the fixture does.
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    void installRecordingWindows()
    {
        // The lambda keeps only the pointer, which stays valid because the names are string
        // literals.
        for (const char *name : RecordedWindows)
            ProgramWindows::setLoader(QLatin1String(name), [name] { return new RecordingWindow(name); });
    }

    // Writes the file, replacing one of the same name, and refills the list so that select can
    // find the row. A failed ASSERT here leaves only this helper; the calling test goes on.
    void addConfiguration(const QString &name, const QByteArray &text = "[Backup]\r\nStatus=Error\r\n")
    {
        QFile file(configurationFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Closed first, so that the bytes are on disk when the list is read from the folder.
        file.close();
        window->ZVBFileList(false);
    }

    // Makes the row both current and selected. A name without a row leaves nothing selected and
    // reports no failure.
    void select(const QString &name)
    {
        window->lvConfig->clearSelection();
        for (int row = 0; row < window->lvConfig->topLevelItemCount(); ++row)
            if (QTreeWidgetItem *item = window->lvConfig->topLevelItem(row); item->text(0) == name) {
                window->lvConfig->setCurrentItem(item);
                item->setSelected(true);
            }
    }

    // Goes through the QAction as a menu click would, so a disabled action does nothing. Tests
    // that mean to reach the command itself enable it first.
    void trigger(const char *key) { window->DSXP->Commands(QLatin1String(key))->trigger(); }

    // Turns null by itself when the window is destroyed, which is how the exit test tells an exit
    // from a refused one.
    QPointer<frmMain> window;
    QList<QMessageBox::StandardButton> answers;
    QStringList typed;
    QStringList boxes;
};

TEST_F(CommandsTest, EachCommandActsThroughItsActionAndOtherLetterCaseDoesNothing)
{
    installRecordingWindows();
    addConfiguration("Office");
    struct Case
    {
        const char *key;
        // The full list expected, each entry being name, modal, centred; an empty one means that
        // the command must open no window.
        QList<Shown> windows;
        QStringList boxes;
    };
    const QString notPossible = defaultCaption() + ": Should not be able to do this!";
    const QList<Case> cases = {
        {"miVOptions", {{"frmAppOptions", true, true}}, {}},
        {"miTZipViewer", {{"frmList", true, false}}, {}},
        {"miTDiscWriter", {{"frmWriteDisc", false, true}}, {}},
        {"miTTemplates", {{"frmTemplateList", true, true}}, {}},
        {"miHTipOfTheDay", {{"frmTipofDay", true, false}}, {}},
        {"miHAbout", {{"frmAbout", true, true}}, {}},
        {"miNConfiguration", {{"frmWizard", true, false}}, {}},
        {"miFSave", {}, {notPossible}},
        {"miBStop", {}, {"Cancel Backup: Do you wish to cancel this backup operation?"}},
        {"miFExit", {}, {"Exit Pendrel: If you exit the application, scheduled jobs will not run.\r\nDo you wish to continue?"}},
        {"miNCloneConfiguration", {}, {"Clone Configuration Office: Enter name for clone of Office configuration"}},
        // Delete needs the list's focus; the test's focus is elsewhere.
        {"miFDelete", {}, {}},
    };
    // Every case starts from the same ground: Office selected, records emptied, one No queued.
    // Assigning the queue, not appending to it, drops a No that the case before did not use, as
    // miVOptions asks nothing.
    for (const Case &test : cases) {
        select("Office");
        shownWindows.clear();
        boxes.clear();
        // No to the exit question keeps the window alive for the cases that follow. The clone
        // prompt takes its text from the other queue, which is empty, so it is cancelled and no
        // file is made.
        answers = {QMessageBox::No};
        // Whether the display state offers it is not the dispatcher's concern.
        window->DSXP->Commands(test.key)->setEnabled(true);
        trigger(test.key);
        // A window the command gave up with deleteLater is gone before the next case and before
        // the checks on what stays loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shownWindows, test.windows) << test.key;
        EXPECT_EQ(boxes, test.boxes) << test.key;
    }
    // The about box and the wizard are unloaded once closed; the others stay loaded.
    EXPECT_EQ(ProgramWindows::find("frmAbout"), nullptr);
    EXPECT_EQ(ProgramWindows::find("frmWizard"), nullptr);
    EXPECT_NE(ProgramWindows::find("frmTemplateList"), nullptr);

    // The same keys in other letter case do nothing.
    shownWindows.clear();
    boxes.clear();
    for (const char *key : {"mivoptions", "MIFSAVE", "miFexit", "MiBStop", "mINCloneConfiguration"}) {
        // The action is made by hand and given straight to the dispatcher, which has only its
        // object name to go by. Were letter case ignored, "MIFSAVE" would bring up the box that
        // miFSave does.
        QAction other(window);
        other.setObjectName(key);
        window->DSXP_CommandClick(&other);
    }
    EXPECT_TRUE(shownWindows.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());

    // Without a hook a window command does nothing.
    ProgramWindows::setLoader("frmTemplateList", {});
    // The window loaded earlier must go as well as its loader; otherwise the command could still
    // find and show it.
    ProgramWindows::unload(ProgramWindows::find("frmTemplateList"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    trigger("miTTemplates");
    EXPECT_TRUE(shownWindows.isEmpty());
}

TEST_F(CommandsTest, ListStylesCarryOneCheckMarkAndDeleteNeedsTheListsFocus)
{
    addConfiguration("Office");
    // After each trigger all four commands are read: the one just chosen has 1 and the other three
    // 0, so setting a mark must also clear the previous one.
    for (const char *key : {"miCDetails", "miCList", "miCLargeIcons", "miCSmallIcons"}) {
        trigger(key);
        for (const char *other : {"miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails"})
            EXPECT_EQ(CommandFrame::Checked(window->DSXP->Commands(other)), QString(other) == key ? 1 : 0) << key;
    }
    // Small icons, because miCSmallIcons is the last key of the loop above; reordering the keys
    // changes this value.
    EXPECT_EQ(window->lvConfig->view(), ListView::lvwSmallIcon);

    select("Office");
    // A widget has the application's focus only in an active window, so the window is shown and
    // activated and its events are run. The ASSERT below stops the test if that failed, since
    // Delete would then do nothing for the wrong reason.
    window->show();
    QApplication::setActiveWindow(window);
    window->lvConfig->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), window->lvConfig);
    answers = {QMessageBox::No};
    trigger("miFDelete");
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("Are you sure you wish to delete configuration Office?"));
    EXPECT_TRUE(QFile::exists(configurationFile("Office")));

    // During a run Delete, Save and the new-configuration commands wait; Run and Preview
    // say that a backup is running.
    boxes.clear();
    installRecordingWindows();
    RunState::bBakNow = true;
    // Seven commands but two boxes: miBRun and miBPreview each explain themselves, the other five
    // stay silent and open nothing.
    for (const char *key : {"miFDelete", "miFSave", "miNConfiguration", "miNCloneConfiguration", "miBRun",
                            "miBPreview", "miFProperties"})
        trigger(key);
    ASSERT_EQ(boxes.size(), 2);
    for (const QString &box : boxes)
        EXPECT_TRUE(box.contains("is running: another backup can be started once it has ended.")) << box.toStdString();
    EXPECT_TRUE(shownWindows.isEmpty());
    EXPECT_TRUE(QFile::exists(configurationFile("Office")));
}

TEST_F(CommandsTest, CloneCopiesTheSettingsAndRefusesExistingAndOutsideNames)
{
    // The last line holds the two UTF-8 bytes of an accented letter and belongs to no key, so a
    // copy that rewrote only known keys or changed the encoding would be caught.
    const QByteArray source = "[Backup]\r\nStatus=OK\r\n[When]\r\nLastSuccessful=2026-03-01 10:00\r\n\xc3\xa9\r\n";
    addConfiguration("Office", source);
    addConfiguration("Home");
    // Stored under the file's path, not in the file, so copying the bytes alone would not carry it
    // to the clone.
    ConfigurationPasswords::store(configurationFile("Office"), "s3cret");

    // Onto an existing name: the box, nothing copied.
    select("Office");
    typed = {"Home"};
    trigger("miNCloneConfiguration");
    // The prompt for the name comes first; the refusal is the last box.
    EXPECT_EQ(boxes.last(), defaultCaption() + ": File " + configurationFile("Home") + " already exists!");
    QFile home(configurationFile("Home"));
    ASSERT_TRUE(home.open(QIODevice::ReadOnly));
    EXPECT_EQ(home.readAll(), "[Backup]\r\nStatus=Error\r\n");

    // An answer ending in .ZVB gets a second one; the copy is the source's bytes but for
    // the record of its runs: it starts as never run, owning none of the source's archives.
    typed = {"Copy.ZVB"};
    // Office is still selected, as the refused attempt changed nothing.
    trigger("miNCloneConfiguration");
    const QString clone = configurationFile("Copy.ZVB");
    ASSERT_TRUE(QFile::exists(clone));
    QFile copied(clone);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // The pattern takes blanks before a line end with it. Against the source, Status has become
    // Never Run, an empty Archives has been added and LastSuccessful is gone; the final empty
    // string is what follows the last line end.
    EXPECT_EQ(QString::fromUtf8(copied.readAll()).split(QRegularExpression("\\s*\r?\n")),
              QStringList({"[Backup]", "Status=Never Run", "Archives=", "[When]", "\u00e9", ""}));
    QString password;
    EXPECT_EQ(ConfigurationPasswords::read(clone, password), Keyring::Result::Found);
    EXPECT_EQ(password, "s3cret");
    // The list was filled again and shows the clone.
    QStringList names;
    for (int row = 0; row < window->lvConfig->topLevelItemCount(); ++row)
        names << window->lvConfig->topLevelItem(row)->text(0);
    EXPECT_TRUE(names.contains("Copy.ZVB"));

    // Names that would leave the folder or hide from the list are refused.
    const QStringList before = QDir(TestEnvironment::programFolder()).entryList(QDir::AllEntries | QDir::Hidden);
    // Hidden entries are listed too, or a file made as ".hidden" would go unnoticed.
    const QStringList configurations = QDir(ConfigurationList::folder()).entryList(QDir::AllEntries | QDir::Hidden);
    for (const QString name : {"../x", "sub/x", ".hidden", ".."}) {
        select("Office");
        boxes.clear();
        typed = {name};
        trigger("miNCloneConfiguration");
        // Two boxes: the prompt, then the refusal.
        ASSERT_EQ(boxes.size(), 2) << name.toStdString();
        EXPECT_TRUE(boxes.last().contains("cannot contain")) << name.toStdString();
    }
    EXPECT_EQ(QDir(TestEnvironment::programFolder()).entryList(QDir::AllEntries | QDir::Hidden), before);
    EXPECT_EQ(QDir(ConfigurationList::folder()).entryList(QDir::AllEntries | QDir::Hidden), configurations);

    // An empty answer, or no selected row, does nothing.
    boxes.clear();
    typed = {};
    trigger("miNCloneConfiguration");
    // The one box is the cancelled prompt itself; without a selected row not even that appears.
    EXPECT_EQ(boxes.size(), 1);
    window->lvConfig->clearSelection();
    boxes.clear();
    trigger("miNCloneConfiguration");
    EXPECT_TRUE(boxes.isEmpty());
}

// A clone starts as never run; the archive and log names made from the original's name
// are made from the clone's, other names are kept and the user is told they are shared.
TEST_F(CommandsTest, ACloneGetsItsOwnRecordArchiveAndLog)
{
    const QString logs = TestEnvironment::programFolder() + "/Log/";
    struct Case
    {
        const char *what;
        QString fileName, logFileName;
        // What the clone must hold. A name equal to the source's is shared, and told lists the
        // lines the user must then be shown.
        QString cloneFileName, cloneLogFileName;
        QStringList told;
    };
    // A name counts as made from the configuration's when its base matches in any letter case;
    // folder and extension are kept. So "office.EXE" of Office becomes "Copy.EXE" for Copy, while
    // "Weekly.zip" stays and is reported.
    const QList<Case> cases = {
        {"both made from the name", "Office.zip", logs + "Office.log", "Copy.zip", logs + "Copy.log", {}},
        {"self-extracting, other case", "office.EXE", logs + "office.log", "Copy.EXE", logs + "Copy.log", {}},
        {"names of their own", "Weekly.zip", "/var/log/shared.log", "Weekly.zip", "/var/log/shared.log",
         {"Archive: Weekly.zip", "Log file: /var/log/shared.log"}},
        {"no log", "Office.zip", "", "Copy.zip", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Left from the case before, the file would make the clone be refused as already existing.
        QFile::remove(configurationFile("Copy"));
        addConfiguration("Office", ("[Backup]\r\nStatus=OK\r\n[When]\r\nLastSuccessful=1-Mar-2026 10:00:00\r\n"
                                    "[Destination]\r\nBaseDir=/backups\r\nFileName=" + c.fileName +
                                    "\r\n[GeneralOptions]\r\nUseLog=1\r\nLogFileName=" + c.logFileName + "\r\n")
                                       .toUtf8());
        select("Office");
        boxes.clear();
        typed = {"Copy"};
        trigger("miNCloneConfiguration");
        const QString clone = configurationFile("Copy");
        ASSERT_TRUE(QFile::exists(clone));
        const QMap<QString, QStringList> read = TestEnvironment::crudini(clone);
        // A section that is missing gives an empty list here, not a failure, so the lookup then
        // finds no value.
        const auto value = [&read](const char *section, const char *key) {
            return TestEnvironment::crudiniValue(read.value(QLatin1String(section)), QLatin1String(key));
        };
        EXPECT_EQ(value("Backup", "Status"), "Never Run");
        EXPECT_FALSE(read.value("When").join(' ').contains("LastSuccessful"));
        EXPECT_EQ(Profile::readString(clone, "Destination", "FileName"), c.cloneFileName);
        EXPECT_EQ(value("Destination", "BaseDir"), "/backups");
        EXPECT_EQ(Profile::readString(clone, "GeneralOptions", "LogFileName"), c.cloneLogFileName);
        EXPECT_EQ(value("GeneralOptions", "UseLog"), "1");
        // The original is untouched.
        const QMap<QString, QStringList> original = TestEnvironment::crudini(configurationFile("Office"));
        EXPECT_EQ(TestEnvironment::crudiniValue(original.value("Backup"), "Status"), "OK");
        EXPECT_EQ(TestEnvironment::crudiniValue(original.value("Destination"), "FileName"), c.fileName);
        // The list shows the clone as never run.
        QTreeWidgetItem *row = nullptr;
        // The row is looked up after the clone, since the list is filled anew and earlier item
        // pointers cannot be relied on.
        for (int index = 0; index < window->lvConfig->topLevelItemCount(); ++index)
            if (window->lvConfig->topLevelItem(index)->text(0) == "Copy")
                row = window->lvConfig->topLevelItem(index);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(ConfigurationList::Status).trimmed(), "Never Run");
        QStringList expected = {"Clone Configuration Office: Enter name for clone of Office configuration"};
        if (!c.told.isEmpty())
            expected << defaultCaption() + ": The clone Copy shares these names with Office; a run of either "
                                           "configuration writes to them:\r\n\r\n" +
                            c.told.join("\r\n");
        // The whole list is compared, so a sharing notice in a case that shares nothing fails too.
        EXPECT_EQ(boxes, expected);
    }
}

TEST_F(CommandsTest, ExitAsksToSaveOnceAndARefusedCloseAsksAgainLater)
{
    const QByteArray stored = "[Backup]\r\nStatus=OK\r\n";
    addConfiguration("Office", stored);
    const QString exitQuestion =
        "Exit Pendrel: If you exit the application, scheduled jobs will not run.\r\nDo you wish to continue?";
    const QString saveQuestion = "Do you wish to save changes to " + configurationFile("Office") + "?";
    struct Case
    {
        // The answer to the save question; ends says whether the window must then be gone.
        QMessageBox::StandardButton save;
        bool ends;
    };
    // Yes finds a fault: the options pages of the test have no source to back up.
    for (const Case &test : {Case{QMessageBox::Cancel, false}, Case{QMessageBox::No, true},
                             Case{QMessageBox::Yes, false}}) {
        // Run by hand because a case may destroy the window and leaves flags set; this gives each
        // case a new window and empty records.
        TearDown();
        SetUp();
        addConfiguration("Office", stored);
        // Path and flags are set directly, which puts the program in the state of an edited,
        // unsaved configuration without going through the pages.
        modProfile::ZVBFile = configurationFile("Office");
        RunState::EditingBackup = true;
        RunState::ConfigChanged = true;
        // Yes agrees to exit, the second answers the save question, and the two OKs are there for
        // boxes that may follow, such as the fault found when saving.
        answers = {QMessageBox::Yes, test.save, QMessageBox::Ok, QMessageBox::Ok};
        trigger("miFExit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), test.ends) << test.save;
        ASSERT_GE(boxes.size(), 2);
        EXPECT_EQ(boxes[0], exitQuestion);
        EXPECT_TRUE(boxes[1].endsWith(saveQuestion)) << boxes[1].toStdString();
        // Counts the boxes that contain the question, so asking it a second time on the way out
        // would fail.
        EXPECT_EQ(boxes.filter(saveQuestion).size(), 1);
        QFile file(configurationFile("Office"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file stays as it was in all three cases: Cancel and No write nothing, and Yes stops
        // at the fault before writing.
        EXPECT_EQ(file.readAll(), stored) << test.save;
        if (!test.ends) {
            // The edit is still pending after a refused exit, so a later close has to ask again.
            EXPECT_TRUE(RunState::ConfigChanged);
            EXPECT_FALSE(RunState::OKToExit);
        }
    }

    // During a run the close is refused; a later close asks the save question again.
    TearDown();
    SetUp();
    addConfiguration("Office", stored);
    RunState::bBakNow = true;
    answers = {QMessageBox::Yes};
    trigger("miFExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(RunState::OKToExit);
    RunState::bBakNow = false;
    modProfile::ZVBFile = configurationFile("Office");
    RunState::ConfigChanged = true;
    boxes.clear();
    answers = {QMessageBox::Cancel};
    // Closing directly skips the exit question, so the single box expected is the one about
    // saving.
    window->close();
    EXPECT_FALSE(window.isNull());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith(saveQuestion));
}

TEST_F(CommandsTest, InformationTipsFlagBoxAndCheckMarkStayEqualFromEitherSide)
{
    // The real window, not a recorder, since its check box must work back on the flag and the
    // menu.
    ProgramWindows::setLoader("frmAppOptions", [] { return new frmAppOptions; });
    QAction *command = window->DSXP->Commands("miHShowInfoTips");
    auto *page = ProgramWindows::load("frmAppOptions")->findChild<ApplicationOptions *>("ApplicationOptions");
    ASSERT_NE(page, nullptr);
    auto *box = page->findChild<QCheckBox *>("chkShowInfoTipsCK");
    ASSERT_NE(box, nullptr);
    // Reads the page's flag and the command's check mark together, so a change that reaches only
    // one of them shows up as an unequal pair.
    const auto state = [&] { return std::pair(page->chkShowInfoTips(), CommandFrame::Checked(command)); };

    // The settings were cleared, so the flag starts at 0. Each of the four steps flips it, giving
    // 1, 0, 1, 0, and menu and box take turns at starting the change.
    trigger("miHShowInfoTips");
    EXPECT_EQ(state(), std::pair(1, 1));
    box->click();
    EXPECT_EQ(state(), std::pair(0, 0));
    box->click();
    EXPECT_EQ(state(), std::pair(1, 1));
    trigger("miHShowInfoTips");
    EXPECT_EQ(state(), std::pair(0, 0));
    EXPECT_FALSE(RunState::InSetchkInfo);
}

// With Properties open, Show Files opens the archive of the folder the To page shows, its
// folder and its name joined by one "/" whether the folder was typed with its "/" or not.
TEST_F(CommandsTest, ShowFilesWhileEditingJoinsFolderAndNameWithOneSlash)
{
    ProgramWindows::setLoader("frmList", [] { return new CallRecorder("frmList"); });
    const QString dest = TestEnvironment::programFolder() + "/docs";
    struct Case
    {
        QString typed;
        QString custom; // the [Destination] keys of the custom folder
        QString archive;
    };
    const Case cases[] = {
        {dest, "CustomDir=0\r\n", dest + "/Documents.zip"},
        {dest + "/", "CustomDir=0\r\n", dest + "/Documents.zip"},
        {dest + "/", "CustomDir=1\r\nCustomName=Mine\r\n", dest + "/Mine/Documents.zip"},
    };
    // Both archives exist before any case runs; opening a temporary QFile for writing creates an
    // empty file, which closes as the object goes.
    QDir().mkpath(dest + "/Mine");
    QFile(dest + "/Documents.zip").open(QIODevice::WriteOnly);
    QFile(dest + "/Mine/Documents.zip").open(QIODevice::WriteOnly);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.typed + " " + c.custom).toStdString());
        CallRecorder::calls.clear();
        // The same configuration is rewritten for each case. For a typed folder ending in "/" with
        // CustomName=Mine, the path must come out as docs/Mine/Documents.zip, with no doubled
        // slash.
        addConfiguration("Docs", ("[Destination]\r\nDestination=" + c.typed + "\r\nBaseDir=" + c.typed +
                                  "\r\nFileName=Documents.zip\r\n" + c.custom)
                                     .toUtf8());
        select("Docs");
        trigger("miFProperties");
        ASSERT_TRUE(RunState::EditingBackup);
        trigger("miRShowFiles");
        EXPECT_EQ(CallRecorder::calls, QStringList({"shown frmList", "UpdateZipContentsList " + c.archive}));
        // The viewer stays loaded between cases; hidden here, it gets a new show event and so a
        // new "shown" entry next time.
        ProgramWindows::find("frmList")->hide();
        // The edit must end before the next case can open Properties again. The queued No answers
        // a save question, if one comes, without writing.
        answers = {QMessageBox::No};
        modFunctions::CloseBackup();
    }
}

TEST_F(CommandsTest, ShowFilesStatusDiscAndRestoreCommandsActOnTheSelectedConfiguration)
{
    for (const char *name : {"frmList", "frmDiscInfo", "frmErase"})
        ProgramWindows::setLoader(name, [name] { return new CallRecorder(name); });
    CallRecorder::calls.clear();
    const QString dest = TestEnvironment::programFolder() + "/dest";
    addConfiguration("Office", ("[Backup]\r\nStatus=Error\r\n[Destination]\r\nDestination=" + dest +
                                "\r\nFileName=Data.zip\r\nCustomDir=1\r\nCustomName=Mine\r\n")
                                   .toUtf8());
    // Differs in its destination only by DatedDirectories=1, which is what turns the direct
    // opening into a choice by dialog.
    addConfiguration("Dated", ("[Destination]\r\nDestination=" + dest +
                               "\r\nFileName=Data.zip\r\nCustomDir=1\r\nCustomName=Mine\r\nDatedDirectories=1\r\n")
                                  .toUtf8());

    // No selected row: nothing is shown or written.
    window->lvConfig->clearSelection();
    for (const char *key : {"miRShowFiles", "miBDefer", "miBResetStatus"}) {
        window->DSXP->Commands(key)->setEnabled(true);
        trigger(key);
    }
    EXPECT_TRUE(CallRecorder::calls.isEmpty());
    // An empty configuration name would give this file, so its absence shows that the status
    // commands did not write without a row.
    EXPECT_FALSE(QFile::exists(ConfigurationList::folder() + "/.ZVB"));

    // The stored destination with its custom folder; shown modeless, then listed. (The
    // display state offers the command once the archive is there.)
    QDir().mkpath(dest + "/Mine");
    QFile(dest + "/Mine/Data.zip").open(QIODevice::WriteOnly);
    select("Office");
    trigger("miRShowFiles");
    EXPECT_EQ(CallRecorder::calls,
              QStringList({"shown frmList", "UpdateZipContentsList " + dest + "/Mine/Data.zip"}));

    // Custom and dated folders: the open dialog picks the archive; cancelled, no viewer.
    CallRecorder::calls.clear();
    QString dialogTitle, dialogFolder;
    // Replaces the fixture's handler, so from here boxes are no longer recorded or answered from
    // the queue. The cast below relies on the file dialog being the only dialog run.
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        dialogTitle = files.windowTitle();
        dialogFolder = files.directory().absolutePath();
        return int(QDialog::Rejected);
    });
    ProgramWindows::find("frmList")->hide();
    select("Dated");
    trigger("miRShowFiles");
    EXPECT_EQ(dialogTitle, "Select backup to view");
    EXPECT_EQ(dialogFolder, dest + "/Mine");
    EXPECT_TRUE(CallRecorder::calls.isEmpty());

    // The pick goes through the program's one file dialog: what it chose, its folder and
    // its filter are there for the next window that opens a file.
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        // The pick is set on the dialog before Accepted is returned, so the caller reads it as if
        // a user had chosen it.
        static_cast<QFileDialog &>(dialog).selectFile(dest + "/Mine/Data.zip");
        return int(QDialog::Accepted);
    });
    trigger("miRShowFiles");
    EXPECT_EQ(CallRecorder::calls,
              QStringList({"shown frmList", "UpdateZipContentsList " + dest + "/Mine/Data.zip"}));
    const CDlg &shared = window->CommonDialog();
    EXPECT_EQ(shared.FileName(), dest + "/Mine/Data.zip");
    EXPECT_EQ(shared.InitDir(), dest + "/Mine");
    EXPECT_TRUE(shared.Filter().startsWith("Zip files (*.zip)|*.zip|")) << shared.Filter().toStdString();
    CallRecorder::calls.clear();
    ProgramWindows::find("frmList")->hide();

    // Defer and Reset Status write the selected configuration's status.
    TestDialogRunner::setHandler([](QDialog &) { return 1; });
    select("Office");
    trigger("miBDefer");
    EXPECT_EQ(modProfile::GetProfileString("Backup", "Status", configurationFile("Office")), "Deferred");
    select("Office");
    trigger("miBResetStatus");
    EXPECT_EQ(modProfile::GetProfileString("Backup", "Status", configurationFile("Office")), "OK");
    // The row is still selected after the reset and shows the new status, so list and file agree.
    EXPECT_EQ(window->lvConfig->selectedItems().value(0)->text(ConfigurationList::Status), "OK");

    // The disc commands reach the CD page's writer; the erase clears the cancel flag first.
    auto *page = window->findChild<QWidget *>("CDRWOptions");
    ASSERT_NE(page, nullptr);
    (new DiscEngine(page))->setObjectName("m_CDWriterXP");
    // Raised on purpose: only a caller that lowers it makes ShowErase record 0.
    RunState::EraseCancelled = true;
    for (const char *key : {"miCDDiscInformation", "miCDErase", "miCDEject", "miCDCloseTray"}) {
        window->DSXP->Commands(key)->setEnabled(true);
        trigger(key);
    }
    // Four commands but two entries, since eject and close tray call neither recording window. The
    // two zeros are bSilent and the cancel flag on entry.
    EXPECT_EQ(CallRecorder::calls, QStringList({"ShowDiscInfo m_CDWriterXP frmMain", "ShowErase m_CDWriterXP 0 0"}));

    // Restore brings the window back, normal and shown.
    window->showMinimized();
    // Window state and tray flag are set separately, and the command must undo both.
    window->Tray1->setMinimized(true);
    trigger("miSRestore");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->Tray1->Minimized());
}

} // namespace

#include "commands_test.moc"
