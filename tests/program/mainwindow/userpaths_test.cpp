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
#include "program/ui/twips.h"
#include "program/viewers/frmlist.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtipofday.h"
#include "program/wizard/frmwizard.h"
#include "listbox/mllistbox.h"
#include "tests/platform/desktop/trayiconseam.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

QString configurations()
{
    return AppPath::inProgramFolder("Configurations");
}

void writeFile(const QString &path, const QByteArray &bytes)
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
        modProfile::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        QDir(configurations()).removeRecursively();
        QDir(m_dir.path()).mkpath("dest");
        writeFile(source + "/a.txt", "alpha");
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
        DialogRunner::setHandler([this](QDialog &dialog) {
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
        modProfile::setScheduleStore({});
        for (const QString &name : {QStringLiteral("frmAppOptions"), QStringLiteral("frmTipofDay"), WizardLink::WindowName})
            ProgramWindows::setLoader(name, {});
        DialogRunner::setHandler({});
        TrayIconSeam::setAvailable({});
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
        writeFile(configurations() + "/" + name + ".ZVB",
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

    QPoint rowCentre(const QString &name) const
    {
        return window->lvConfig->visualItemRect(row(name)).center();
    }

    void clickRow(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window->lvConfig->viewport(), button, {}, rowCentre(name));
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
    TrayIconSeam::setAvailable(true);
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
    writeFile(configurations() + "/Templates/QuickBackup.ZVB", defaults.readAll());
    writeFile(configurations() + "/Templates/Office.ZVT", "[Template]\nDescription=For the office\n");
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
    QElapsedTimer waited;
    waited.start();
    while (wizards.size() < 2 && waited.elapsed() < 20000)
        QTest::qWait(50);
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

} // namespace
