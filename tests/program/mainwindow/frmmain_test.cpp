#include "platform/controls/commandframe.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/desktop/trayicon.h"
#include "platform/disc/discengine.h"
#include "platform/profile/inifile.h"
#include "program/disc/cdrwoptions.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/modprofile.h"
#include "program/store/modregistry.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/imagelist.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"
#include "program/wizard/noticewindow.h"
#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "tests/program/mainwindow/absentpages.h"
#include "tests/program/mainwindow/flushdeletes.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testscheduleshare.h"
#include "tests/testmain/testtrayicon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Stands in for the options dialog: its application page's options, and its unloading
// writes the main window's place as the settings' save does.
class FakeOptions : public QDialog
{
public:
    // The page is a child of the dialog and the boxes are children of the page, so deleting the
    // dialog frees them. They carry object names because a lookup by name is the way to reach them
    // from outside.
    FakeOptions(int sysTray, bool closeTo)
    {
        auto *page = new QWidget(this);
        page->setObjectName("ApplicationOptions");
        // QWidget declares no property of this name, so the call creates a dynamic one, to be read
        // back by the same string.
        page->setProperty("CloseTo", closeTo);
        auto *tray = new QCheckBox(page);
        tray->setObjectName("chkSysTray");
        // A value of 1 ticks the box; load()'s default of 0 leaves it clear.
        tray->setChecked(sysTray == 1);
        auto *minimized = new QCheckBox(page);
        // Left unticked, as is the InfoTips box after it, so a loaded window starts from the plain
        // case.
        minimized->setObjectName("chkStartMinimized");
        (new QCheckBox(page))->setObjectName("chkShowInfoTipsCK");
    }
    // The main window must still be registered when the dialog is destroyed, otherwise nothing is
    // written. Position and size are stored times 15: a window at 100,50 sized 800 by 600 gives
    // "1500,750,12000,9000".
    ~FakeOptions() override
    {
        if (QWidget *main = ProgramWindows::mainWindow()) {
            const QRect place = main->geometry();
            modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WindowPos",
                                           QStringLiteral("%1,%2,%3,%4")
                                               .arg(place.x() * 15)
                                               .arg(place.y() * 15)
                                               .arg(place.width() * 15)
                                               .arg(place.height() * 15));
        }
    }
};

// The panels the store writes, as their issues place them on the main window's tabs.
void addEditingControls(frmMain &window)
{
    // Needs a loaded window, because the controls are placed on its tab pages. The pages own them,
    // so nothing has to be deleted here, and the object names must stay as they are for a lookup
    // by name to find them.
    QWidget *page = window.TabPage(frmMain::TabTo);
    for (const char *name : {"txtDest", "txtFileName", "KeepLast", "txtCusDir"})
        (new QLineEdit(page))->setObjectName(name);
    for (const char *name : {"cmbIfExist", "cmbSep"})
        (new QComboBox(page))->setObjectName(name);
    for (const char *name : {"chkCustom", "chkDated", "chkRequired", "chkDeferred"})
        (new QCheckBox(page))->setObjectName(name);
    for (const char *name : {"optAnd", "optOr"})
        (new QRadioButton(page))->setObjectName(name);
    (new QListWidget(window.TabPage(frmMain::TabFrom)))->setObjectName("lstSource");
    addAbsentPages(window.TabPage(frmMain::TabOptions));
}

// A notice window that records what it was asked to show.
class FakeNotice : public NoticeWindow
{
public:
    // Counts constructions over the whole process, which lets a test prove that a second notice
    // reused the first window.
    FakeNotice() { ++made; }
    // The parameter hides the member of the same name, so the assignment needs "this".
    void setTipText(const QString &text) override { this->text = text; }
    // Records the call without showing anything, so no real window opens during a test.
    void ShowTip() override { ++shown; }
    QString text;
    int shown = 0;
    // Shared by the instances and not reset by TearDown; a test that reads it sets it to 0 first.
    static inline int made = 0;
};

// A main window of a test that records the notice's events.
class RecordingMain : public frmMain
{
public:
    // Both overrides replace the handling in frmMain without calling it, so a notice's button has
    // no effect here beyond the entry in "events". The entries stand in the order the signals
    // arrived.
    void AppTip_ButtonClicked(const QString &caption) override { events << "ButtonClicked " + caption; }
    void AppTip_TipClosing(const QString &caption) override { events << "TipClosing " + caption; }
    QStringList events;
};

// SetUp makes no window. A test calls load() itself, which leaves it room to install
// pseudo-drives, a notice factory or a notification area beforehand.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings stored by an earlier test or run, such as a window position, would otherwise
        // influence how this window loads.
        QSettings("Pendrel", "Pendrel").clear();
        // Both functions of the schedule store are empty, so what the window hands to it has no
        // effect.
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
    }

    // The order matters: flags that could stop the close come first, then the close and the
    // pending deletions, and last the handlers and settings that the unloading may still use.
    void TearDown() override
    {
        // With a run under way the window refuses to close, and with a changed configuration it
        // asks to save. Both flags are cleared so that the close below goes through without a
        // question.
        RunState::bBakNow = false;
        RunState::ConfigChanged = false;
        RunState::OKToExit = true;
        // Null when the test never loaded a window or has already closed and deleted it.
        if (window)
            window->close();
        // Runs while the loaders are still installed and before the settings are cleared, because
        // destructors started here may use both.
        flushDeletes();
        RunState::OKToExit = false;
        modProfile::ZVBFile.clear();
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::setLoader("frmAppOptions", {});
        NoticeWindow::setFactory({});
        TestTrayIcon::setAvailable({});
        // The handlers capture local variables of their test by reference; one left installed
        // would refer to variables that no longer exist.
        TestDialogRunner::setHandler({});
        // Comes after the deletions, because unloading the options dialog stores the window's
        // place again.
        QSettings("Pendrel", "Pendrel").clear();
    }

    // The arguments describe the options page: sysTray is the state of the notification area box,
    // closeTo the page's CloseTo property. Closing hides the window when both are set, and ends
    // the program when closeTo is set without the box.
    void load(int sysTray = 0, bool closeTo = false)
    {
        ProgramWindows::setLoader("frmAppOptions", [=] { return new FakeOptions(sysTray, closeTo); });
        // No matching delete: the window deletes itself after it is closed, and the guarded
        // pointer then turns null.
        window = new RecordingMain;
        window->Form_Load(QString());
    }

    // A guarded pointer, so that "window.isNull()" tells a window that was destroyed from one that
    // was merely hidden or minimised.
    QPointer<RecordingMain> window;
};

TEST_F(MainWindowTest, TabsCarryTheirCaptionsAndTheAboutTabStaysHidden)
{
    load();
    // The blanks around the captions are part of the expected text; trimming one makes the
    // comparison fail.
    const QStringList captions = {" Summary", "  From  ", "  To  ", " Options ", " When ", "About / Info ", " Progress "};
    auto *tabs = window->findChild<QTabWidget *>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), captions.size());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        EXPECT_EQ(tabs->tabText(tab), captions[tab]);
        // Counted from 0, index 5 is "About / Info "; the other six tabs must be visible.
        EXPECT_EQ(tabs->isTabVisible(tab), tab != 5) << tab;
    }
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(RunState::IsCollapsed);
    EXPECT_EQ(window->findChild<QWidget *>("StatusBar1")->property("objectName"), "StatusBar1");
    EXPECT_EQ(window->StatusBar1->panelCount(), 4);
    EXPECT_EQ(window->StatusBar1->panelText(1), "Ready...");
    // The caption stays empty until a configuration is selected.
    EXPECT_EQ(window->windowTitle(), "");
    for (const char *name : {"picMain", "lvConfig", "cmdCollapse", "cmdDiscard", "dunmarSummary", "picStatus",
                             "AVIPlayer", "lblPostRun", "cmbPostRun", "lblMinorStatus", "lblReadBuffer",
                             "lblDriveBuffer", "MinorStatus", "MajorStatus", "cmdCancel", "txTrace", "AltMajorStatus",
                             "AltMinorStatus", "tmrViewLog", "tmrZipViewer", "tmrWizard", "tmrSchedule", "tmrRemain",
                             "tmrVerify", "MenuIcons", "lvLargeImageList", "lvImageList", "imglstListImages", "Tray1"})
    {
        // The window's own: an option page may carry a control of the same name.
        const QList<QObject *> found = window->findChildren<QObject *>(name);
        // Climbs the chain of parents and drops a control that has an option page above it. A
        // count of 1 then means the window has the control, and has not created it twice.
        const auto own = std::count_if(found.cbegin(), found.cend(), [](const QObject *control) {
            for (const QObject *parent = control->parent(); parent; parent = parent->parent())
                if (qobject_cast<const OptionPage *>(parent))
                    return false;
            return true;
        });
        EXPECT_EQ(own, 1) << name;
    }
    // Asks whether the label would show once picStatus does, so the check holds even though the
    // Progress tab need not be the current one.
    EXPECT_TRUE(window->MajorStatus->isVisibleTo(window->picStatus));
}

TEST_F(MainWindowTest, SourcePanelAndOptionPagesStandOnTheirTabs)
{
    load();
    // The search goes down through nested children, and a size of 1 catches a missing panel as
    // well as one built twice.
    for (const auto &[tab, names] : std::vector<std::pair<int, QStringList>>{
             {frmMain::TabFrom, {"SplitMain", "dirSource", "lstSource", "cmdRefresh", "cmdExclude", "cmdclrSource"}},
             {frmMain::TabOptions, {"GeneralOptions", "FileOptions", "FilterOptions", "SpanningOptions"}}})
        for (const QString &name : names)
            EXPECT_EQ(window->TabPage(tab)->findChildren<QWidget *>(name).size(), 1) << name.toStdString();
    // isHidden() reports whether the page itself was hidden. isVisible() would also depend on the
    // Options tab being the current one, which it need not be here.
    EXPECT_FALSE(window->TabPage(frmMain::TabOptions)->findChild<QWidget *>("GeneralOptions")->isHidden());
    EXPECT_TRUE(window->TabPage(frmMain::TabOptions)->findChild<QWidget *>("FileOptions")->isHidden());
    EXPECT_TRUE(window->TabPage(frmMain::TabOptions)->findChild<QWidget *>("FilterOptions")->isHidden());

    // The list's pop-up "Clear" asks through the window's dispatcher.
    QStringList asked;
    // Answers the message box in place of a user. The returned No declines the clearing, and the
    // text is kept for the check below.
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        asked << static_cast<QMessageBox &>(dialog).text();
        return int(QMessageBox::No);
    });
    window->findChild<QAction *>("miFLClear")->trigger();
    // Stops the test here if no question came, because the next line reads the first entry.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("clear the existing file list")) << asked[0].toStdString();
}

// One expected command. The key is also the object name of its action, and the order of the places
// is free, as the test sorts both sides before comparing.
struct Command
{
    const char *key, *caption, *description;
    // The places that show it: menu or band keys.
    QStringList places;
};

// A command shown in several places must be one shared action, so that a change to its text or its
// enabled state reaches the menus, the toolbar and the tray menu together.
TEST_F(MainWindowTest, EveryCommandIsOneActionInAllItsPlaces)
{
    load();
    const QList<Command> commands = {
        {"miNConfiguration", "&Configuration...", "New configuration", {"miFNew", "bandMainTB", "mnulvConfig"}},
        {"miNCloneConfiguration", "&Clone Configuration...", "Copy existing configuration", {"miFNew"}},
        {"miFSave", "&Save", "Save Configuration", {"mnuFile", "bandMainTB", "mnulvConfig"}},
        {"miFProperties", "&Properties", "Edit configuration", {"mnuFile", "bandMainTB", "mnulvConfig"}},
        {"miFDelete", "&Delete", "Delete configuration", {"mnuFile", "bandMainTB", "mnulvConfig"}},
        {"miFExit", "E&xit", "Exit Application", {"mnuFile", "mnuSysTray"}},
        {"miVMoreInfo", "More &Info", "Expand/Collapse the interface", {"mnuView"}},
        {"miCLargeIcons", "&Large Icons", "Large Icons", {"mnuConfigurationList", "bandMainTB"}},
        {"miCSmallIcons", "&Small Icons", "Small Icons", {"mnuConfigurationList", "bandMainTB"}},
        {"miCList", "L&ist", "List", {"mnuConfigurationList", "bandMainTB"}},
        {"miCDetails", "&Details", "Details", {"mnuConfigurationList", "bandMainTB"}},
        {"miLApplication", "&Application Log...", "Show Application Log", {"miVLogFile", "miBViewLog", "mnuSysTray"}},
        {"miLBackup", "&Backup Log...", "Show Backup Log", {"miVLogFile", "miBViewLog", "mnulvConfig"}},
        {"miVOptions", "&Options...", "Show Application Options", {"mnuView"}},
        {"miBPreview", "Preview", "Preview configuration", {"mnuBackup", "mnulvConfig"}},
        {"miBRun", "&Run", "Run configuration", {"mnuBackup", "bandMainTB", "mnulvConfig", "mnuSysTray"}},
        {"miBStop", "&Stop", "Stop configuration run", {"mnuBackup", "bandMainTB", "mnulvConfig", "mnuSysTray"}},
        {"miHShowInfoTips", "&Show InfoTips", "Toggle InfoTips", {"bandMainTB"}},
        {"miBResetStatus", "&Reset Status", "Reset configuration status to OK", {"mnuBackup", "mnulvConfig"}},
        {"miBDefer", "&Defer", "Defer scheduled events for configuration", {"mnuBackup", "mnulvConfig"}},
        {"miRShowFiles", "&Show Files...", "Display contents of last successful run", {"mnuRestore", "mnulvConfig"}},
        {"miCDEject", "&Eject", "Eject CD", {"mnuCDRecordable"}},
        {"miCDCloseTray", "&Close Tray", "Close CD Tray", {"mnuCDRecordable"}},
        {"miCDDiscInformation", "&Disc Information", "Show CD Information", {"mnuCDRecordable"}},
        {"miCDErase", "&Erase Disc", "Erase CDRW", {"mnuCDRecordable"}},
        {"miTZipViewer", "&Zip Viewer", "Show Zip Viewer", {"mnuTools"}},
        {"miTDiscWriter", "CD Writer...", "", {"mnuTools"}},
        {"miTTemplates", "&Templates...", "Show Templates", {"mnuTools"}},
        {"miHDynamicHelp", "&Dynamic Help", "Context sensitive help", {"mnuHelp"}},
        {"miHTipOfTheDay", "&Tip of the day", "Show Tip of the Day", {"mnuHelp"}},
        {"miHContents", "&Contents...", "Help Contents", {"mnuHelp"}},
        {"miHIndex", "&Index...", "Help Index", {"mnuHelp"}},
        {"miHSearch", "&Search...", "Help Search", {"mnuHelp"}},
        {"miHAbout", "&About Pendrel...", "About Pendrel", {"mnuHelp"}},
        {"miSRestore", "&Restore Window", "Restore Pendrel", {"mnuSysTray"}},
    };
    const CommandFrame &frame = *window->DSXP;
    // Where each key stands: the menus (by their head's key) and the toolbar.
    const auto holders = [&](QAction *command) {
        // Menus are searched by the identity of the action, so a second action with the same
        // caption would not count. The toolbar is no QMenu and is added separately under its band
        // key.
        QStringList places;
        for (QMenu *menu : window->findChildren<QMenu *>()) {
            if (menu->actions().contains(command))
                places << menu->objectName();
        }
        if (frame.Tools("bandMainTB").contains(command))
            places << "bandMainTB";
        places.sort();
        return places;
    };
    for (const Command &expected : commands) {
        QAction *command = frame.Commands(expected.key);
        ASSERT_NE(command, nullptr) << expected.key;
        // Exactly one action of this name under the window: a copy made for one of the menus would
        // raise the count.
        EXPECT_EQ(window->findChildren<QAction *>(expected.key).size(), 1) << expected.key;
        EXPECT_EQ(command->text(), expected.caption);
        EXPECT_EQ(command->statusTip(), expected.description);
        // Sorted like the places found. For "miBRun" both lists become bandMainTB, mnuBackup,
        // mnuSysTray, mnulvConfig, since capitals sort before small letters.
        QStringList places = expected.places;
        places.sort();
        EXPECT_EQ(holders(command), places) << expected.key;
        // Keys are case-sensitive: "mifsave" must not find "miFSave".
        EXPECT_EQ(frame.Commands(QString(expected.key).toLower()), nullptr);
    }

    // The menu bar and the toolbar, in order.
    QStringList menus;
    // Unlike the places above, this list stays unsorted, so it also fixes the order from left to
    // right.
    for (QAction *tool : frame.Tools("bandMenu1"))
        menus << tool->objectName();
    EXPECT_EQ(menus, QStringList({"mnuFile", "mnuView", "mnuBackup", "mnuRestore", "mnuCDRecordable", "mnuTools",
                                  "mnuHelp"}));
    QStringList tools;
    for (QAction *tool : frame.Tools("bandMainTB")) {
        // Separators are left out, so moving one does not fail the test. The tray menu below is
        // compared without such a filter.
        if (!tool->isSeparator())
            tools << tool->objectName();
    }
    EXPECT_EQ(tools, QStringList({"miNConfiguration", "miFSave", "miFProperties", "miFDelete", "miCLargeIcons",
                                  "miCSmallIcons", "miCList", "miCDetails", "miBRun", "miBStop", "miBViewLog",
                                  "miHShowInfoTips"}));
    QStringList tray;
    for (QAction *entry : frame.Commands("mnuSysTray")->menu()->actions())
        tray << entry->objectName();
    EXPECT_EQ(tray, QStringList({"miSRestore", "miBStop", "miBRun", "miLApplication", "miFExit"}));
}

// The main window's own disc writer counts the writers, a pseudo-drive among them, for
// the disc menu.
TEST_F(MainWindowTest, OwnDiscWriterCountsTheWriters)
{
    // An empty file is enough to serve as the pseudo-drive. It lies in a temporary folder that is
    // removed when the test ends.
    QTemporaryDir dir;
    QFile disc(dir.filePath("disc.iso"));
    ASSERT_TRUE(disc.open(QIODevice::WriteOnly));
    disc.close();
    DiscDevices::setPseudoDrives({disc.fileName()});
    load();
    ASSERT_EQ(window->findChild<DiscEngine *>("CDRW"), window->CDRW);
    // The machine running the test may have writers of its own, so the lower bound is 1 and the
    // exact number is compared with the engine's own count.
    EXPECT_GE(window->DiscWriterCount(), 1);
    EXPECT_EQ(window->DiscWriterCount(), window->CDRW->DeviceCount());
    // The list of pseudo-drives is global and TearDown does not touch it, so it is emptied here.
    DiscDevices::setPseudoDrives({});
}

// An erase on the main window's own writer shows on the window's status label; the CD
// page's writer keeps its own text.
TEST_F(MainWindowTest, OwnDiscWriterShowsItsErase)
{
    // Describes the medium before the window is loaded and the device selected, so the engine
    // works against the script and no real disc is needed.
    ScriptedBackend backend;
    backend.script.medium.ready = true;
    backend.script.medium.status = 2;
    backend.script.medium.rewritable = true;
    load();
    DiscEngine &own = *window->CDRW;
    ASSERT_TRUE(own.SelectDevice(0));
    QStringList shown;
    // Reads the label at the moment the erase completes, which shows that the text was set while
    // the erase was still going on.
    QObject::connect(&own, &DiscEngine::EraseComplete, [&] { shown << window->lblMinorStatus->text(); });
    EXPECT_EQ(runToEnd(own, [&] { return own.EraseDisc(true); }), "erased");
    EXPECT_EQ(shown, QStringList{"Erasing Disc..."});
    auto *page = window->findChild<CDRWOptions *>("CDRWOptions");
    ASSERT_TRUE(page && page->m_CDWriterXP);
    // Raises the signal on the page's engine without a real erase. The texts differ by the three
    // dots, so the label tells which of the two writers wrote it.
    emit page->m_CDWriterXP->ErasingDisc();
    EXPECT_EQ(window->lblMinorStatus->text(), "Erasing Disc");
}

TEST_F(MainWindowTest, MenuPicturesByKeyWithRedCrosses)
{
    load();
    for (const char *key : {"Application", "ViewSource", "From16", "To16", "When16", "Iomega", "Shutdown",
                            "BackupUPS", "Zip16", "Zip disks", "Filter16", "CDRW", "Tick"}) {
        // Keys are compared exactly, including case and blanks, as in "Zip disks".
        bool found = false;
        for (int index = 0; index < window->MenuIcons->count(); ++index)
            found = found || window->MenuIcons->key(index) == QLatin1String(key);
        EXPECT_TRUE(found) << key;
    }
    // The crossed pictures carry red where the plain ones have none.
    const auto redPixels = [](const QPixmap &picture) {
        // Counts strong, nearly opaque red. A pixel of 220,20,20 at full alpha counts; one of
        // 200,100,0 does not, because its green is not below 60.
        const QImage image = picture.toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                red += colour.alpha() > 200 && colour.red() > 180 && colour.green() < 60 && colour.blue() < 60;
            }
        return red;
    };
    for (const char *key : {"From16", "To16"}) {
        const QString crossed = QLatin1String(key) + "Cross";
        EXPECT_EQ(redPixels(MainWindowPictures::menuPicture(key, 16)), 0) << key;
        // Asks for more than 10 red pixels, so that a stray one or two do not pass for a cross.
        EXPECT_GT(redPixels(MainWindowPictures::menuPicture(crossed, 16)), 10) << key;
    }
}

// What closing with a changed configuration does, by the answer to the save question.
TEST_F(MainWindowTest, ClosingWithChangesAsksAndOnlyNoClosesWithoutSaving)
{
    // "running" goes into RunState::bBakNow; "closes" and "written" are the outcomes expected of
    // the window and of the file.
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool running;
        bool closes;
        bool written;
    };
    // The last case has a run under way: the window stays open and the question is not even put,
    // so its Yes is never used and the file keeps its bytes.
    const QList<Case> cases = {
        {QMessageBox::Cancel, false, false, false},
        {QMessageBox::No, false, true, false},
        {QMessageBox::Yes, false, true, true},
        {QMessageBox::Yes, true, false, false},
    };
    const QString file = TestEnvironment::programFolder() + "/Configurations/Office.ZVB";
    QDir().mkpath(TestEnvironment::programFolder() + "/Configurations");
    for (const Case &test : cases) {
        // Written afresh for each case, because the Yes case replaces the content that the next
        // one compares with.
        QFile original(file);
        ASSERT_TRUE(original.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray before = "[CDRWOptions]\nVolIdentifier=stored\n";
        original.write(before);
        original.close();

        load();
        // A save reads these controls, so they must stand on the tabs before the window is closed.
        addEditingControls(*window);
        window->findChild<CDRWOptions *>("CDRWOptions")->setVolIdentifier("edited");
        // The first activation enters the state with no configuration; the edit follows it.
        QApplication::setActiveWindow(window);
        // The work of an activation is queued, so it has to run here. Done later, it would meet
        // the path and the changed flag set below and could undo them.
        QCoreApplication::processEvents();
        modProfile::ZVBFile = file;
        RunState::ConfigChanged = true;
        RunState::bBakNow = test.running;
        QStringList questions;
        TestDialogRunner::setHandler([&](QDialog &dialog) {
            questions << static_cast<QMessageBox &>(dialog).text();
            return int(test.answer);
        });

        window->close();
        flushDeletes();
        // Null after the deletions means the window really ended; a refused close leaves it alive.
        EXPECT_EQ(window.isNull(), test.closes) << test.answer;
        EXPECT_EQ(questions, test.running ? QStringList() : QStringList{"Do you wish to save changes to " + file + "?"});
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        const QByteArray written = after.readAll();
        if (test.written) {
            // A plain INI parser reads the saved configuration.
            QProcess python;
            // Interpolation is off so that a percent sign in a value is read as it stands, and
            // optionxform=str keeps the case of the keys.
            python.start(TestEnvironment::python(), {"-c", "import configparser,sys\n"
                                           "c=configparser.ConfigParser(interpolation=None)\n"
                                           "c.optionxform=str\n"
                                           "c.read(sys.argv[1], encoding='utf-8')\n"
                                           "print(c['CDRWOptions']['VolIdentifier'])",
                                     file});
            ASSERT_TRUE(python.waitForFinished());
            EXPECT_EQ(python.readAllStandardOutput().trimmed(), "edited");
        } else {
            // Compared byte for byte, so even a rewrite with the same values in another layout
            // would show.
            EXPECT_EQ(written, before) << test.answer;
        }
        if (!test.closes) {
            // The edits stay for the user to go on with.
            EXPECT_TRUE(RunState::ConfigChanged);
            EXPECT_EQ(modProfile::ZVBFile, file);
        }
        // Ends this case's window and state and prepares the next. After the last case the extra
        // SetUp is matched by the TearDown the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(MainWindowTest, CloseToTheNotificationAreaHidesAndTheProgramRunsOn)
{
    TestTrayIcon::setAvailable(true);
    // Both conditions for hiding are met: the box for the notification area is ticked and CloseTo
    // is set.
    load(1, true);
    window->close();
    flushDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    // A desktop without a notification area: the window is minimised, never lost.
    TestTrayIcon::setAvailable(false);
    // The first close hid the window, so it is shown again to give the second one a visible window
    // to act on.
    window->show();
    window->close();
    flushDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(MainWindowTest, ClosingWithoutTheNotificationAreaEndsTheProgram)
{
    TestTrayIcon::setAvailable(true);
    // CloseTo is set but the notification area box is not, so the close ends the program although
    // a notification area is available.
    load(0, true);
    // Creates the InfoTips object first; without it the null check after the close would prove
    // nothing.
    modCommon::SetupInfoTips(QList<QWidget *>{window->lvConfig}, false);
    ASSERT_NE(modCommon::cPellit, nullptr);
    window->close();
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(ProgramWindows::loaded().isEmpty());
    EXPECT_EQ(modCommon::cPellit, nullptr);

    // The settings file, read by a plain parser, holds the window's place.
    QSettings settings("Pendrel", "Pendrel");
    // Brings the settings object and the file into step before the file is read directly.
    settings.sync();
    QFile conf(settings.fileName());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("WindowPos=")) << settings.fileName().toStdString();
}

TEST_F(MainWindowTest, NoticesShareOneWindowThatKeepsItsPicture)
{
    NoticeWindow::setFactory([] { return new FakeNotice; });
    FakeNotice::made = 0;
    load();
    const OlePicture when = OlePicture::fromBitmap(MainWindowPictures::menuPicture("When16", 16).toImage());
    window->ShowAppTip("Preparing to backup using configuration Office", 5000, true, true, "&Defer", when);
    QPointer<NoticeWindow> first = window->AppTip;
    ASSERT_FALSE(first.isNull());
    // Passes an empty picture on purpose: the check further down expects the picture of the first
    // notice to remain, while text and button caption change.
    window->ShowAppTip("Backup complete", 5000, false, true, "OK", OlePicture());
    EXPECT_EQ(window->AppTip, first);
    EXPECT_EQ(FakeNotice::made, 1);
    // Valid because the factory above makes nothing but FakeNotice objects.
    auto *notice = static_cast<FakeNotice *>(first.data());
    EXPECT_EQ(notice->shown, 2);
    EXPECT_EQ(notice->text, "Backup complete");
    EXPECT_EQ(notice->TipDelay, 5000);
    EXPECT_FALSE(notice->TipCountDown);
    EXPECT_EQ(notice->TipButtonCaption, "OK");
    EXPECT_TRUE(notice->TipButtonPicture == when);

    // Sent straight from the notice, which tests the connections to the window's two handlers and
    // not just the handlers.
    emit notice->ButtonClicked("&Defer");
    emit notice->TipClosing("OK");
    EXPECT_EQ(window->events, QStringList({"ButtonClicked &Defer", "TipClosing OK"}));

    // Unloading the window's companions takes the notice window with it, and the CD
    // page's disc engine is let go of.
    QPointer<CDRWOptions> cd = window->findChild<CDRWOptions *>("CDRWOptions");
    ASSERT_FALSE(cd->m_CDWriterXP.isNull());
    RunState::OKToExit = true;
    // The close is checked before the deletions run. The page still exists at that point, so its
    // empty engine pointer comes from the unloading and not from the page's own destruction.
    window->close();
    ASSERT_FALSE(cd.isNull());
    EXPECT_TRUE(cd->m_CDWriterXP.isNull());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST_F(MainWindowTest, NoNoticeWindowInstalledShowsNothing)
{
    load();
    // Covers the state without a factory, which TearDown restores after each test: the call must
    // return without creating a notice window.
    window->ShowAppTip("text", 1000, false, false, QString(), OlePicture());
    EXPECT_TRUE(window->AppTip.isNull());
}

} // namespace

namespace {

// The tip of the day comes with the first activation the user makes: a window started
// minimised (an unattended start) shows none, which would hold back scheduled runs, and
// none opens over the questions of a scheduled run.
TEST_F(MainWindowTest, TheTipOfTheDayWaitsForAnActivationOfTheShownWindow)
{
    int tipsMade = 0;
    ProgramWindows::setLoader("frmTipofDay", [&tipsMade] {
        ++tipsMade;
        auto *tip = new QDialog;
        // The same name is given to ProgramWindows::find() at the end, to fetch the dialog for
        // unloading.
        tip->setObjectName("frmTipofDay");
        return tip;
    });
    load();
    // An activation is handled once it is delivered.
    const auto activated = [this] {
        // Sends the activation directly, so the test does not depend on a window manager. The
        // window queues the work it starts, and delivering its pending calls makes that work run
        // before the counters are read.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window, &activate);
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    };
    window->setWindowState(Qt::WindowMinimized);
    activated();
    EXPECT_EQ(tipsMade, 0);
    window->setWindowState(Qt::WindowNoState);
    // Nor while a scheduled run, announced or under way, may ask its questions (a disk
    // request shows the window): the tip waits for the first activation after it.
    RunState::InScheduled = true;
    activated();
    EXPECT_EQ(tipsMade, 0);
    RunState::InScheduled = false;
    // The first activation with the window neither minimised nor held back by a scheduled run, so
    // the tip appears; the one after it must not bring a second.
    activated();
    EXPECT_EQ(tipsMade, 1);
    activated();
    EXPECT_EQ(tipsMade, 1);
    if (QWidget *tip = ProgramWindows::find("frmTipofDay"))
        ProgramWindows::unload(tip);
    // The loader refers to the local counter, so it must not stay registered after the test.
    ProgramWindows::setLoader("frmTipofDay", {});
}

// What the window's activation starts runs once the toolkit has delivered the activation:
// it may close and delete the window that activation takes the keyboard from (the splash
// screen, closed while the archive viewer opened from here lists an archive), which the
// toolkit still deactivates after the activated window's own handling.
TEST_F(MainWindowTest, AnActivationsWorkWaitsUntilTheActivationIsDelivered)
{
    // Plays the splash screen: it deletes itself when closed, and it holds the activation that the
    // main window is about to take.
    auto *before = new QWidget;
    before->setAttribute(Qt::WA_DeleteOnClose);
    before->show();
    QApplication::setActiveWindow(before);
    // Without this the main window would take the activation from no window, and the order under
    // test would not arise.
    ASSERT_EQ(QApplication::activeWindow(), before);
    const QPointer<QWidget> splash = before;
    bool duringActivation = false;
    bool activating = false;
    int tipsMade = 0;
    ProgramWindows::setLoader("frmTipofDay", [&] {
        ++tipsMade;
        // Copies the flag that is true just around the activation below, and so records whether
        // the work ran inside it.
        duringActivation = activating;
        // The work closes the window left and lets its deletion through, as a listing's
        // round of messages does.
        if (splash)
            splash->close();
        // Carries out the pending deletion at once, so the splash window is really destroyed while
        // the activation's work is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *tip = new QDialog;
        tip->setObjectName("frmTipofDay");
        return tip;
    });
    load();
    activating = true;
    QApplication::setActiveWindow(window);
    activating = false;
    // The activation has been delivered by now, yet no tip was made: the work is still waiting in
    // the queue. Delivering the window's calls on the next line releases it.
    EXPECT_EQ(tipsMade, 0);
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_EQ(tipsMade, 1);
    EXPECT_FALSE(duringActivation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    if (QWidget *tip = ProgramWindows::find("frmTipofDay"))
        ProgramWindows::unload(tip);
    ProgramWindows::setLoader("frmTipofDay", {});
    // Does nothing once the guarded pointer is null; it frees the window if the loader was never
    // called.
    delete splash.data();
}

} // namespace
