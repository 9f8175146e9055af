// The main window on the paths users take: keys and type-ahead on the list, commands
// chosen in opened menus, minimising and restoring, and a second start handing a folder
// over while the wizard runs. The real window with its real pages and the windows the
// program installs; only message boxes are answered by the test.
#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/system/apppath.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/schedule/configurationlist.h"
#include "program/store/modprofile.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/wizardlink.h"
#include "program/ui/listview.h"
#include "program/ui/animatedrects.h"
#include "program/ui/twips.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/frmresults.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtipofday.h"
#include "program/wizard/frmwizard.h"
#include "listbox/mllistbox.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/rowclick.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testscheduleshare.h"
#include "tests/testmain/testtrayicon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString configurations()
{
    return AppPath::inProgramFolder("Configurations");
}

void writeUserFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void setting(const char *key, const char *value, const char *section = "Software\\Pendrel")
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, section, key, value);
}

// What Qt warns of while a test runs.
QStringList warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << text;
}

class UserPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        // The program's state at its start: nothing shown yet.
        RunState::LastConfig = 0;
        RunState::IsCollapsed = true;
        modProfile::ZVBFile.clear();
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        QDir(configurations()).removeRecursively();
        QDir(m_dir.path()).mkpath("dest");
        writeUserFile(source + "/a.txt", "alpha");
        // No results window after a run, no tip of the day, no notification area.
        setting("ShowSummary", "0");
        setting("SysTray", "0");
        setting("Show Tips at Startup", "0", "Software\\Pendrel\\Options");
        // Windows another test left loaded would keep that test's settings.
        for (const QString &name : {QStringLiteral("frmAppOptions"), QStringLiteral("frmTipofDay"), WizardLink::WindowName})
            ProgramWindows::unload(ProgramWindows::find(name));
        flushDeletes();
        frmAppOptions::install();
        frmTipofDay::install();
        frmWizard::install();
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                boxes << box->text();
                if (!answers.isEmpty())
                    return int(answers.takeFirst());
                QAbstractButton *button = box->defaultButton();
                return int(box->standardButton(button ? button : box->escapeButton()));
            }
            return otherDialog ? otherDialog(dialog) : int(QDialog::Rejected);
        });
        warnings.clear();
        m_previousHandler = qInstallMessageHandler(recordWarnings);
    }

    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        RunState::OKToExit = true;
        if (window)
            window->close();
        flushDeletes();
        RunState::OKToExit = false;
        RunState::bBakNow = false;
        RunState::EditingBackup = false;
        RunState::ConfigChanged = false;
        RunState::InScheduled = false;
        RunState::InQuickBackup = false;
        RunState::IsCollapsed = true;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        TestScheduleShare::setScheduleStore({});
        for (const QString &name : {QStringLiteral("frmAppOptions"), QStringLiteral("frmTipofDay"), WizardLink::WindowName,
                                    ArchiveViewerLink::WindowName}) {
            ProgramWindows::unload(ProgramWindows::find(name));
            ProgramWindows::setLoader(name, {});
        }
        TestDialogRunner::setHandler({});
        TestTrayIcon::setAvailable({});
        QDir(configurations()).removeRecursively();
        QSettings("Pendrel", "Pendrel").clear();
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A configuration that backs the source folder up into <name>.zip.
    void configuration(const QString &name, const QString &status = "OK")
    {
        writeUserFile(configurations() + "/" + name + ".ZVB",
                  ("[Backup]\nStatus=" + status + "\n[When]\nOptManual=True\n[Destination]\nDestination=" + dest +
                   "\nFileName=" + name + ".zip\nKeepLast=0\nIfExist=0\nCustomDir=0\nBaseDir=" + dest +
                   "\n[GeneralOptions]\nProcessSubFolders=1\nPreservePaths=1\nUseLog=0\nLogFileName=\n[Entries]\n1=" +
                   source + "\n")
                      .toUtf8());
    }

    // The program's start: the window loads, shows and is activated.
    void start(const QString &commandLine = {})
    {
        window = new frmMain;
        window->Form_Load(commandLine);
        if (window->isVisible() && !window->isMinimized()) {
            QApplication::setActiveWindow(window);
            QCoreApplication::processEvents();
        }
    }

    QTreeWidgetItem *row(const QString &name) const
    {
        const QList<QTreeWidgetItem *> found = window->lvConfig->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    void clickRow(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        clickShownRow(*window->lvConfig, row(name), button);
        QCoreApplication::processEvents();
    }

    QString selectedName() const
    {
        const QList<QTreeWidgetItem *> selected = window->lvConfig->selectedItems();
        return selected.size() == 1 ? selected.first()->text(0) : QString("(%1 selected)").arg(selected.size());
    }

    // The summary's first line names the configuration, its archive and its status.
    QString summaryHead() const
    {
        return window->dunmarSummary->ListCount() > 0 ? window->dunmarSummary->List(0) : QString();
    }

    static QString headOf(const QString &name, const QString &status)
    {
        return "Configuration " + name + "  (" + name + ".zip) - Current Status \"" + status + "\"";
    }

    QAction *command(const char *key) const { return window->DSXP->Commands(QLatin1String(key)); }

    QStringList archives() const { return QDir(dest).entryList({"*.zip"}, QDir::Files, QDir::Name); }

    QStringList rowsMarkedRunning() const
    {
        QStringList marked;
        for (int index = 0; index < window->lvConfig->topLevelItemCount(); ++index)
            if (ConfigurationList::isRunning(*window->lvConfig->topLevelItem(index)))
                marked << window->lvConfig->topLevelItem(index)->text(0);
        return marked;
    }

    // Clicks a command's button on the main toolbar.
    void clickTool(const char *key)
    {
        auto *bar = window->findChild<QToolBar *>("bandMainTB");
        QWidget *button = bar->widgetForAction(command(key));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    const QString source = m_dir.filePath("source");
    const QString dest = m_dir.filePath("dest");
    QPointer<frmMain> window;
    QStringList boxes;
    QList<QMessageBox::StandardButton> answers;
    std::function<int(QDialog &)> otherDialog;
    QtMessageHandler m_previousHandler = nullptr;
};

// A key moves the selection: the caption, the summary and the run all follow the row
// the user now sees highlighted; a key pressed during the run does not move it.
TEST_F(UserPathsTest, KeysAndTypeAheadSelectTheRowThatRunRuns)
{
    struct Case
    {
        const char *what;
        const char *keys; // typed text; empty for the key
        Qt::Key key;
        QString expected;
    };
    const Case cases[] = {
        {"Down", "", Qt::Key_Down, "Beta"},
        {"End", "", Qt::Key_End, "Gamma"},
        {"type-ahead", "de", Qt::Key_unknown, "Delta"},
    };
    for (const char *name : {"Alpha", "Beta", "Delta", "Gamma"})
        configuration(name);
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        clickRow("Alpha");
        ASSERT_EQ(selectedName(), "Alpha");
        ASSERT_EQ(window->windowTitle(), "Pendrel - Alpha");
        window->lvConfig->setFocus();
        if (*c.keys)
            QTest::keyClicks(window->lvConfig, c.keys);
        else
            QTest::keyClick(window->lvConfig, c.key);
        QCoreApplication::processEvents();

        EXPECT_EQ(selectedName(), c.expected);
        EXPECT_EQ(window->windowTitle(), "Pendrel - " + c.expected);
        EXPECT_EQ(summaryHead(), headOf(c.expected, "OK"));

        // Up pressed while the run is under way: the running row stays selected.
        int pressed = 0;
        QTimer duringRun;
        duringRun.setInterval(0);
        QObject::connect(&duringRun, &QTimer::timeout, [&] {
            if (RunState::bBakNow && pressed++ == 0)
                QTest::keyClick(window->lvConfig, Qt::Key_Home);
        });
        duringRun.start();
        clickTool("miBRun");
        duringRun.stop();

        EXPECT_EQ(pressed > 0, true) << "the run gave the key no chance";
        EXPECT_EQ(archives(), QStringList{c.expected + ".zip"});
        EXPECT_EQ(selectedName(), c.expected);
        EXPECT_EQ(window->windowTitle(), "Pendrel - " + c.expected);
        EXPECT_EQ(summaryHead(), headOf(c.expected, "OK"));
        EXPECT_EQ(rowsMarkedRunning(), QStringList());
        EXPECT_TRUE(command("miBRun")->isEnabled());
        EXPECT_FALSE(command("miBStop")->isEnabled());

        // Run again without touching the list: the same row.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        clickTool("miBRun");
        EXPECT_EQ(archives(), QStringList{c.expected + ".zip"});
    }
}

// Delete chosen in the File menu (opened with the mouse or the keys) or in the list's
// pop-up deletes the selected configuration; the pop-up opened on a row that was not
// selected selects it, and its commands follow that row.
TEST_F(UserPathsTest, DeleteChosenInAnOpenedMenuDeletesTheConfiguration)
{
    enum How { FileMenuByMouse, FileMenuByKeys, ListPopUp };
    struct Case
    {
        const char *what;
        How how;
        const char *victim;
    };
    const Case cases[] = {
        {"File menu, mouse", FileMenuByMouse, "Beta"},
        {"File menu, Alt+F then D", FileMenuByKeys, "Gamma"},
        {"pop-up on a row not selected", ListPopUp, "Delta"},
    };
    for (const char *name : {"Alpha", "Beta", "Delta", "Gamma"})
        configuration(name);
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString victim = c.victim;
        boxes.clear();
        answers = {QMessageBox::Yes};
        QMenu *menu = nullptr;
        if (c.how == ListPopUp) {
            clickRow("Alpha");
            clickRow(victim, Qt::RightButton);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), "mnulvConfig");
            EXPECT_EQ(selectedName(), victim);
            EXPECT_EQ(window->windowTitle(), "Pendrel - " + victim);
            EXPECT_EQ(summaryHead(), headOf(victim, "OK"));
            QStringList enabled;
            for (QAction *entry : menu->actions())
                if (entry->isEnabled() && !entry->isSeparator())
                    enabled << entry->objectName();
            // No log and no archive yet: only those two stay unavailable, with Save and Stop.
            EXPECT_EQ(enabled, QStringList({"miNConfiguration", "miFProperties", "miFDelete", "miBPreview", "miBRun",
                                            "miBResetStatus", "miBDefer"}));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command("miFDelete")).center());
        } else {
            clickRow(victim);
            QMenuBar *bar = window->menuBar();
            if (c.how == FileMenuByMouse) {
                QAction *file = window->findChild<QMenu *>("mnuFile")->menuAction();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
            } else {
                QTest::keyClick(window->lvConfig, Qt::Key_F, Qt::AltModifier);
            }
            QCoreApplication::processEvents();
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), "mnuFile");
            EXPECT_TRUE(command("miFDelete")->isEnabled());
            if (c.how == FileMenuByMouse)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command("miFDelete")).center());
            else
                QTest::keyClick(menu, Qt::Key_D);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(boxes, QStringList{"Are you sure you wish to delete configuration " + victim +
                                     "?\r\n\r\n(This action will PERMANENTLY remove the configuration!)"});
        EXPECT_FALSE(QFileInfo::exists(configurations() + "/" + victim + ".ZVB"));
        EXPECT_EQ(row(victim), nullptr);
        EXPECT_EQ(window->windowTitle(), "Pendrel") << "no configuration selected";
    }
}

// Minimising and restoring lay the window out as a change of size does: with the
// notification-area option the minimised window goes there; a start at login
// (/autostart) restored shows its panes laid out.
TEST_F(UserPathsTest, MinimisingAndRestoringRunTheLayout)
{
    struct Case
    {
        const char *what;
        const char *sysTray;
        QString commandLine;
        bool hidesInTray;
    };
    const Case cases[] = {
        {"notification-area option on", "1", "", true},
        {"option off: the taskbar", "0", "", false},
        {"started at login, option off", "0", "/autostart", false},
    };
    configuration("Alpha");
    TestTrayIcon::setAvailable(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setting("SysTray", c.sysTray);
        start(c.commandLine);
        ASSERT_EQ(window->Tray1->IconAdded(), c.hidesInTray);
        if (c.commandLine.isEmpty()) {
            ASSERT_TRUE(window->isVisible());
            window->showMinimized();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(window->isMinimized());
        EXPECT_EQ(window->isVisible(), !c.hidesInTray);

        // Back: the tray icon's left button, or the taskbar's.
        if (c.hidesInTray)
            emit window->Tray1->MouseUp(1);
        else
            window->showNormal();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        // The collapsed layout: the list fills the main pane below its 30-twip margin.
        const QRect list = window->lvConfig->geometry();
        const QRect pane = window->picMain->rect();
        EXPECT_EQ(list.width(), pane.width());
        EXPECT_EQ(list.top(), Twips::toPixels(30));
        EXPECT_NEAR(list.bottom(), pane.bottom(), 1);
        EXPECT_GT(list.height(), pane.height() / 2);

        RunState::OKToExit = true;
        window->close();
        flushDeletes();
        RunState::OKToExit = false;
    }
}

// A second start hands a folder over while the wizard (File > New > Configuration...) and
// the tip of the day are open: the user's wizard stays as it is, and once it has closed the
// hand-over opens one wizard of its own with the folder. Nothing runs a dialog twice.
TEST_F(UserPathsTest, AHandOverWaitsForTheOpenWizardAndThenOpensItsOwn)
{
    // After a first quick backup and with one template the wizard opens without a message.
    QFile defaults(TestEnvironment::sourceDir() + "/resources/Defaults/QuickBackup.ZVB");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    writeUserFile(configurations() + "/Templates/QuickBackup.ZVB", defaults.readAll());
    writeUserFile(configurations() + "/Templates/Office.ZVT", "[Template]\nDescription=For the office\n");
    setting("Show Tips at Startup", "1", "Software\\Pendrel\\Options");
    const QString folder = m_dir.filePath("handed over");
    QDir().mkpath(folder);
    start();
    QWidget *tip = ProgramWindows::find("frmTipofDay");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());

    QProcess second;
    struct Shown
    {
        QStringList sources;
        int wizardsOnScreen; // before this one shows
    };
    QList<Shown> wizards;
    bool userWizardStayed = false;
    QStringList boxesDuringHandOver;
    // Every wizard runs modally, as in the program.
    otherDialog = [&](QDialog &dialog) {
        auto *wizard = qobject_cast<frmWizard *>(&dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        const QList<frmWizard *> all = window->findChildren<frmWizard *>();
        const auto onScreen = std::count_if(all.cbegin(), all.cend(), [](const frmWizard *any) { return any->isVisible(); });
        const QWidget &list = NamedControls::require(wizard, "lstSource");
        QStringList sources;
        for (int item = 0; item < NamedControls::itemCount(list); ++item)
            sources << NamedControls::itemText(list, item);
        wizards << Shown{sources, int(onScreen)};
        if (wizards.size() == 1) {
            // The user's own wizard: the second start arrives while it is up; once that
            // start has ended the user leaves the wizard with Escape.
            QObject::connect(&second, &QProcess::finished, wizard, [&, wizard] {
                userWizardStayed = wizard->isVisible();
                boxesDuringHandOver = boxes;
                answers = {QMessageBox::Yes};
                QTest::keyClick(wizard, Qt::Key_Escape);
            });
            QTimer::singleShot(0, wizard, [&] {
                second.start(TestEnvironment::binaryDir() + "/bin/Pendrel", {folder});
            });
        } else {
            // The hand-over's wizard: seen, then closed.
            QTimer::singleShot(0, wizard, &QWidget::hide);
        }
        return dialog.exec();
    };
    command("miNConfiguration")->trigger();

    // The hand-over's own wizard comes once the user's has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizards.size() >= 2; }, TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(userWizardStayed);
    EXPECT_EQ(boxesDuringHandOver, QStringList());
    EXPECT_EQ(boxes, QStringList{"Do you wish to leave without running QuickBackup"});
    ASSERT_EQ(wizards.size(), 2);
    EXPECT_EQ(wizards[0].sources, QStringList());
    EXPECT_EQ(wizards[1].sources, QStringList{folder});
    EXPECT_EQ(wizards[0].wizardsOnScreen, 0);
    EXPECT_EQ(wizards[1].wizardsOnScreen, 0);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(warnings.filter("Recursive"), QStringList());
}

// Drags files from the desktop over the widget and drops them there, as the desktop
// delivers a drop: true when the drop was taken. inDrop is set while the drop's events
// are being handled.
bool dropFiles(QWidget *target, const QStringList &names, bool &inDrop)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(name);
    QMimeData data;
    data.setUrls(urls);
    const QScopedValueRollback<bool> dropping(inDrop, true);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

QStringList wizardSources(const QWidget *wizard)
{
    const QWidget &list = NamedControls::require(wizard, "lstSource");
    QStringList sources;
    for (int item = 0; item < NamedControls::itemCount(list); ++item)
        sources << NamedControls::itemText(list, item);
    return sources;
}

// A visible band of the opening animation.
bool bandOnScreen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *window) { return qobject_cast<const QRubberBand *>(window) && window->isVisible(); });
}

// The archive viewer: what it was asked to open, and whether another window's animation
// was running then.
class ViewerStandIn : public QWidget, public ArchiveViewerLink
{
public:
    void setArchivePath(const QString &path) override { opened << path; }
    void UpdateZipContentsList() override {}
    static inline QStringList opened;
};

// Files dropped on the main window open the wizard once the drop has returned; a file
// dropped on that wizard's source step joins them; Escape and Yes leave it. No window runs
// inside a drop (running the wizard there crashed the desktop's drop handling).
TEST_F(UserPathsTest, ADropOpensTheWizardAfterItHasReturnedAndTheWizardTakesItsOwnDrop)
{
    QFile defaults(TestEnvironment::sourceDir() + "/resources/Defaults/QuickBackup.ZVB");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    writeUserFile(configurations() + "/Templates/QuickBackup.ZVB", defaults.readAll());
    writeUserFile(configurations() + "/Templates/Office.ZVT", "[Template]\nDescription=For the office\n");
    const QString a = m_dir.filePath("a.txt"), b = m_dir.filePath("b dir/b.txt"), c = m_dir.filePath("c.txt");
    for (const QString &file : {a, b, c})
        writeUserFile(file, "x");
    start();

    bool inDrop = false;
    QStringList openedInsideADrop;
    QList<QStringList> shown; // each wizard's sources: as it opens, after its own drop
    bool wizardTookItsDrop = false;
    otherDialog = [&](QDialog &dialog) {
        if (inDrop)
            openedInsideADrop << dialog.metaObject()->className();
        auto *wizard = qobject_cast<frmWizard *>(&dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        shown << wizardSources(wizard);
        QTimer::singleShot(0, wizard, [&, wizard] {
            wizard->SetStep(int(frmWizard::SourceStep), int(frmWizard::Forward));
            wizardTookItsDrop = dropFiles(wizard, {c}, inDrop);
            QTimer::singleShot(0, wizard, [&, wizard] {
                shown << wizardSources(wizard);
                answers = {QMessageBox::Yes};
                QTest::keyClick(wizard, Qt::Key_Escape);
            });
        });
        return dialog.exec();
    };

    EXPECT_TRUE(dropFiles(window, {a, b}, inDrop));
    EXPECT_TRUE(shown.isEmpty()) << "the wizard ran inside the drop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 10000));
    flushDeletes();
    EXPECT_TRUE(wizardTookItsDrop);
    EXPECT_EQ(shown, QList<QStringList>({{a, b}, {a, b, c}}));
    EXPECT_EQ(openedInsideADrop, QStringList());
    EXPECT_EQ(boxes, QStringList{"Do you wish to leave without running QuickBackup"});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ProgramWindows::find(WizardLink::WindowName), nullptr);
    EXPECT_EQ(warnings.filter("Recursive"), QStringList());
}

// Two second starts while the user's wizard is open: an archive, and a folder started
// while the archive's hand-over is held (its start has ended). Both end at once. Once the
// user's wizard has gone, the archive goes to the viewer and the folder to a wizard of its
// own, each with its own name only, in the order they arrived; no wizard opens inside the
// viewer's animation, whose band has gone by then.
TEST_F(UserPathsTest, HandOversCloseTogetherEachOpenTheirOwnInOrder)
{
    QFile defaults(TestEnvironment::sourceDir() + "/resources/Defaults/QuickBackup.ZVB");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    writeUserFile(configurations() + "/Templates/QuickBackup.ZVB", defaults.readAll());
    writeUserFile(configurations() + "/Templates/Office.ZVT", "[Template]\nDescription=For the office\n");
    const QString folder = m_dir.filePath("handed over");
    QDir().mkpath(folder);
    const QString archive = m_dir.filePath("my archives/a.zip");
    writeUserFile(archive, "PK\x05\x06" + QByteArray(18, '\0'));
    ViewerStandIn::opened.clear();
    ProgramWindows::setLoader(ArchiveViewerLink::WindowName, [] { return new ViewerStandIn; });
    start();

    QProcess first, second;
    bool firstHeldWhenTheSecondStarted = false;
    bool bothEndedWhileTheWizardWasOpen = false;
    struct Shown
    {
        QStringList sources;
        bool animating;
        bool band;
        QStringList viewed; // the archives the viewer had opened by then
    };
    QList<Shown> wizards;
    otherDialog = [&](QDialog &dialog) {
        auto *wizard = qobject_cast<frmWizard *>(&dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        wizards << Shown{wizardSources(wizard), AnimatedRects::running(), bandOnScreen(), ViewerStandIn::opened};
        if (wizards.size() == 1) {
            QTimer::singleShot(0, wizard, [&, wizard] {
                // The first start ends once its hand-over is taken; the program holds it
                // while the wizard is open, and the second comes on top of it.
                first.start(TestEnvironment::binaryDir() + "/bin/Pendrel", {archive});
                firstHeldWhenTheSecondStarted =
                    QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; },
                                    TestEnvironment::HangGuardMilliseconds)
                    && ViewerStandIn::opened.isEmpty();
                second.start(TestEnvironment::binaryDir() + "/bin/Pendrel", {folder});
                bothEndedWhileTheWizardWasOpen =
                    QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; },
                                    TestEnvironment::HangGuardMilliseconds)
                    && wizard->isVisible();
                answers = {QMessageBox::Yes};
                QTest::keyClick(wizard, Qt::Key_Escape);
            });
        } else {
            QTimer::singleShot(0, wizard, &QWidget::hide);
        }
        return dialog.exec();
    };
    command("miNConfiguration")->trigger();

    EXPECT_TRUE(QTest::qWaitFor([&] { return wizards.size() == 2 && !ViewerStandIn::opened.isEmpty(); },
                                TestEnvironment::HangGuardMilliseconds));
    EXPECT_TRUE(firstHeldWhenTheSecondStarted) << "the first start waited for the user's wizard, or was acted on";
    EXPECT_TRUE(bothEndedWhileTheWizardWasOpen) << "a second start waited for the user's wizard";
    for (QProcess *process : {&first, &second}) {
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }
    ASSERT_EQ(wizards.size(), 2);
    EXPECT_EQ(wizards[1].sources, QStringList{folder});
    EXPECT_EQ(wizards[1].viewed, QStringList{archive}) << "the hand-overs were not taken in the order they came";
    EXPECT_FALSE(wizards[1].animating) << "the wizard opened inside the viewer's animation";
    EXPECT_FALSE(wizards[1].band);
    EXPECT_EQ(ViewerStandIn::opened, QStringList{archive});
    EXPECT_FALSE(bandOnScreen());
    EXPECT_EQ(boxes, QStringList{"Do you wish to leave without running QuickBackup"});
}

// A second start naming a file that is not there ends at once; the running program says
// the file was not found and opens nothing for it.
TEST_F(UserPathsTest, AHandedOverFileThatIsNotThereIsSaidSoAndOpensNothing)
{
    ViewerStandIn::opened.clear();
    ProgramWindows::setLoader(ArchiveViewerLink::WindowName, [] { return new ViewerStandIn; });
    start();
    const QString missing = m_dir.filePath("no such/x.zip");
    QProcess second;
    QStringList texts;
    bool endedWhileTheMessageWasOpen = false;
    int wizardsShown = 0;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            texts << box->text();
            endedWhileTheMessageWasOpen =
                QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000);
            return int(QMessageBox::Ok);
        }
        wizardsShown += qobject_cast<frmWizard *>(&dialog) ? 1 : 0;
        return int(QDialog::Rejected);
    });
    second.start(TestEnvironment::binaryDir() + "/bin/Pendrel", {missing});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(endedWhileTheMessageWasOpen) << "the second start waited for the message";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(texts, QStringList{"The file was not found:\r\n" + missing});
    EXPECT_EQ(wizardsShown, 0);
    EXPECT_EQ(ViewerStandIn::opened, QStringList());
}

// The summary and the caption follow the selected row, also when its file changes under
// it (Reset Status, Defer) and after a scheduled run of another configuration, during
// which the user moved the selection with a key.
TEST_F(UserPathsTest, SummaryAndCaptionFollowTheSelectedRow)
{
    enum Action { ResetStatus, Defer, ScheduledRun };
    struct Case
    {
        const char *what;
        Action action;
        QString status; // of Alpha after the action
    };
    const Case cases[] = {
        {"Reset Status", ResetStatus, "OK"},
        {"Defer", Defer, "Deferred"},
        {"a scheduled run of another configuration", ScheduledRun, "Deferred"},
    };
    configuration("Alpha", "Deferred");
    configuration("Sched");
    configuration("Zulu");
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clickRow("Alpha");
        switch (c.action) {
        case ResetStatus:
            command("miBResetStatus")->trigger();
            break;
        case Defer:
            command("miBDefer")->trigger();
            break;
        case ScheduledRun: {
            // Without a notice window the announced run starts at once; the user presses
            // End while it runs.
            QTimer duringRun;
            duringRun.setInterval(0);
            QObject::connect(&duringRun, &QTimer::timeout, [&] {
                if (RunState::bBakNow && selectedName() == "Sched")
                    QTest::keyClick(window->lvConfig, Qt::Key_End);
            });
            duringRun.start();
            window->DoScheduled(qint16(window->lvConfig->indexOfTopLevelItem(row("Sched")) + 1));
            duringRun.stop();
            EXPECT_EQ(archives(), QStringList{"Sched.zip"});
            break;
        }
        }
        QCoreApplication::processEvents();
        const QString shown = selectedName();
        EXPECT_EQ(window->windowTitle(), "Pendrel - " + shown);
        EXPECT_EQ(summaryHead(), headOf(shown, row(shown)->text(ConfigurationList::Status)));
        EXPECT_EQ(row("Alpha")->text(ConfigurationList::Status), c.status);
        EXPECT_EQ(rowsMarkedRunning(), QStringList());
        EXPECT_FALSE(RunState::InScheduled);
    }
}

// With the archive viewer active, the main window's menu letters (Alt+F, Alt+T, ...)
// open none of the main window's menus over it; the viewer's own letters open its own.
TEST_F(UserPathsTest, MenuLettersInTheViewerOpenOnlyTheViewersMenus)
{
    frmList::install();
    start();
    ASSERT_EQ(QProcess::execute("zip", {"-qj", m_dir.filePath("a.zip"), source + "/a.txt"}), 0);
    // As a dropped archive or one named on the command line opens it: modeless.
    ArchiveViewerLink::Open(window, m_dir.filePath("a.zip"), true);
    auto *viewer = qobject_cast<frmList *>(ProgramWindows::find("frmList"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->lstMain->rowCount(), 1);

    const auto letters = [](QMenuBar &bar) {
        QHash<QChar, QString> menus;
        for (QAction *menu : bar.actions())
            if (const qsizetype amp = menu->text().indexOf(u'&'); amp >= 0)
                menus.insert(menu->text().at(amp + 1).toUpper(), menu->menu()->objectName());
        return menus;
    };
    const QHash<QChar, QString> own = letters(*viewer->DSXP->menuBar());
    const QHash<QChar, QString> mains = letters(*window->menuBar());
    ASSERT_TRUE(own.contains(u'F') && mains.contains(u'F') && mains.contains(u'T') && !own.contains(u'T'));
    for (auto letter = mains.cbegin(); letter != mains.cend(); ++letter) {
        SCOPED_TRACE(QString(letter.key()).toStdString());
        // Twice: a letter both windows use must open the viewer's menu every time.
        for (int press = 0; press < 2; ++press) {
            QApplication::setActiveWindow(viewer);
            viewer->lstMain->setFocus();
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), viewer);
            QTest::keyClick(viewer->lstMain, Qt::Key(Qt::Key_A + (letter.key().unicode() - u'A')), Qt::AltModifier);
            QCoreApplication::processEvents();
            QWidget *popup = QApplication::activePopupWidget();
            EXPECT_EQ(popup ? popup->objectName() : QString(), own.value(letter.key()));
            if (popup) {
                EXPECT_TRUE(viewer->isAncestorOf(popup->parentWidget()) || popup->parentWidget() == viewer);
                popup->close();
            }
            QCoreApplication::processEvents();
        }
    }
    viewer->close();
}

// A command that opens the archive viewer gives it the keyboard: the next key moves in
// the viewer's list, not the main window's. Its "Operation results" closed by Enter give
// the keyboard back to the viewer that owns them.
TEST_F(UserPathsTest, TheViewerTakesTheKeyboardAndItsResultsGiveItBack)
{
    frmList::install();
    configuration("Alpha");
    configuration("Beta");
    start();
    ASSERT_EQ(QApplication::activeWindow(), window.data());
    window->lvConfig->setFocus();
    ASSERT_EQ(QProcess::execute("zip", {"-qj", m_dir.filePath("a.zip"), source + "/a.txt"}), 0);
    ArchiveViewerLink::Open(window, m_dir.filePath("a.zip"), true);
    auto *viewer = qobject_cast<frmList *>(ProgramWindows::find("frmList"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == viewer; }, TestEnvironment::HangGuardMilliseconds));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), viewer);
    QTreeWidgetItem *mainCurrent = window->lvConfig->currentItem();
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(window->lvConfig->currentItem(), mainCurrent);

    // The results dialog, run as the program runs it; Enter closes it.
    TestDialogRunner::setHandler({});
    frmResults *results = viewer->Results();
    results->AddMessage("Testing a.txt OK");
    // Enter once the results are the modal window (after their opening animation).
    QTimer enter;
    enter.setInterval(10);
    QObject::connect(&enter, &QTimer::timeout, results, [&enter, results] {
        if (!results->isVisible() || QApplication::activeModalWidget() != results)
            return;
        enter.stop();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : results, Qt::Key_Return);
    });
    enter.start();
    QTimer::singleShot(5000, results, [results] { results->hide(); });
    results->ShowResult();
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == viewer; }, TestEnvironment::HangGuardMilliseconds))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    viewer->close();
}

// "Clone Configuration..." is offered only while a configuration is selected.
TEST_F(UserPathsTest, CloneIsGreyedWhileNoConfigurationIsSelected)
{
    configuration("Alpha");
    start();
    QAction *clone = window->DSXP->Commands("miNCloneConfiguration");
    ASSERT_NE(clone, nullptr);
    window->lvConfig->clearSelection();
    window->lvConfig->setCurrentItem(nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(clone->isEnabled());
    clickRow("Alpha");
    QCoreApplication::processEvents();
    EXPECT_TRUE(clone->isEnabled());
    // The selection cleared by a click on the list's empty space greys it again.
    QTest::mouseClick(window->lvConfig->viewport(), Qt::LeftButton, {},
                      QPoint(5, window->lvConfig->viewport()->height() - 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->lvConfig->selectedItems().isEmpty());
    EXPECT_FALSE(clone->isEnabled());
}

// In a menu whose items share a letter, the letter moves between them and Enter acts on
// the one shown, never on another item.
TEST_F(UserPathsTest, SharedMenuLettersCycleAndEnterActsOnTheItemShown)
{
    start();
    // The commands are recorded, not run.
    QObject::disconnect(window->DSXP, &CommandFrame::CommandClick, window, nullptr);
    QStringList acted;
    QObject::connect(window->DSXP, &CommandFrame::CommandClick, window,
                     [&acted](QAction *command) { acted << command->objectName(); });
    const auto mnemonic = [](const QAction *action) {
        const qsizetype amp = action->text().indexOf(u'&');
        return amp >= 0 && amp + 1 < action->text().size() ? action->text().at(amp + 1).toUpper() : QChar();
    };
    QStringList clashing;
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        QHash<QChar, QList<QAction *>> byLetter;
        for (QAction *action : menu->actions())
            if (action->isVisible() && !action->isSeparator() && !action->menu() && !mnemonic(action).isNull())
                byLetter[mnemonic(action)] << action;
        for (auto letter = byLetter.cbegin(); letter != byLetter.cend(); ++letter) {
            const QList<QAction *> &items = letter.value();
            if (items.size() < 2)
                continue;
            clashing << menu->objectName() + ' ' + letter.key();
            QList<bool> enabled;
            for (QAction *action : items) {
                enabled << action->isEnabled();
                action->setEnabled(true);
            }
            // A menu may grey items as it opens (the tray's Restore while the window
            // shows): Qt's rule passes over greyed items, so they share no letter.
            menu->popup(window->mapToGlobal(QPoint(10, 10)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            const qsizetype sharing = std::count_if(items.cbegin(), items.cend(), [](const QAction *action) {
                return action->isEnabled();
            });
            menu->close();
            QCoreApplication::processEvents();
            if (sharing < 2) {
                clashing.removeLast();
                for (qsizetype k = 0; k < items.size(); ++k)
                    items.at(k)->setEnabled(enabled.at(k));
                continue;
            }
            for (int presses = 1; presses <= items.size() + 1; ++presses) {
                SCOPED_TRACE((clashing.last() + " pressed " + QString::number(presses)).toStdString());
                acted.clear();
                menu->popup(window->mapToGlobal(QPoint(10, 10)));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
                for (int press = 0; press < presses; ++press)
                    QTest::keyClick(menu, Qt::Key(Qt::Key_A + (letter.key().unicode() - u'A')));
                // The letter acts on nothing yet: it shows the next item of the letter.
                EXPECT_TRUE(acted.isEmpty()) << acted.join(',').toStdString();
                QAction *shown = menu->activeAction();
                ASSERT_EQ(shown, items.at((presses - 1) % items.size()));
                QTest::keyClick(menu, Qt::Key_Return);
                EXPECT_EQ(acted, QStringList{shown->objectName()});
                menu->close();
                QCoreApplication::processEvents();
            }
            for (qsizetype k = 0; k < items.size(); ++k)
                items.at(k)->setEnabled(enabled.at(k));
        }
    }
    // The New menu's C, the Backup menu's R and the list's pop-up menu's letters at least.
    EXPECT_TRUE(clashing.contains("miFNew C") && clashing.contains("mnuBackup R")) << clashing.join(',').toStdString();
}

// A configuration that names its folder only as BaseDir (as scripts and older tools write
// them): Run writes its archive there, and Show Files offers and opens that same archive,
// with or without a custom folder.
TEST_F(UserPathsTest, ShowFilesOpensTheArchiveTheRunWroteForAFolderNamedOnlyAsBaseDir)
{
    ViewerStandIn::opened.clear();
    ProgramWindows::setLoader(ArchiveViewerLink::WindowName, [] { return new ViewerStandIn; });
    struct Case
    {
        const char *name;
        QString destination; // the [Destination] keys beside FileName
        QString archive;     // below the destination folder
    };
    const Case cases[] = {
        {"Plain", "BaseDir=" + dest + "\nCustomDir=0\n", "/Plain.zip"},
        {"Custom", "BaseDir=" + dest + "\nCustomDir=1\nCustomName=Mine\n", "/Mine/Custom.zip"},
    };
    for (const Case &c : cases)
        writeUserFile(configurations() + "/" + c.name + ".ZVB",
                  ("[Backup]\nStatus=OK\n[When]\nOptManual=True\n[Destination]\n" + c.destination + "FileName=" +
                   c.name + ".zip\n[GeneralOptions]\nProcessSubFolders=1\nPreservePaths=1\nUseLog=0\n[Entries]\n1=" +
                   source + "\n")
                      .toUtf8());
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerStandIn::opened.clear();
        clickRow(c.name);
        clickTool("miBRun");
        ASSERT_TRUE(QFile::exists(dest + c.archive)) << "the run wrote no archive";
        clickRow(c.name);
        EXPECT_TRUE(command("miRShowFiles")->isEnabled());
        command("miRShowFiles")->trigger();
        EXPECT_EQ(ViewerStandIn::opened, QStringList{dest + c.archive});
    }
}

} // namespace
