/*
 * Drives the real main window through the ways the desktop reaches it: dropped files, command-line
 * text, text handed over by a second start, the tray icon, resizing and the log commands. A test
 * acts on the window, then compares its state with what the fake wizard, the fake archive viewer
 * and the dialog handler recorded. Flags, window loaders, handlers and settings are shared by the
 * whole process, so the fixture sets them up before the window exists and puts them back after it
 * has closed. Some of the window's work is queued or waits on a timer, so tests run the event
 * loop, or call the timer's method directly, before they compare.
 */
#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/system/apppath.h"
#include "platform/system/instancechannel.h"
#include "program/mainwindow/frmmain.h"
#include "program/settings/generaloptions.h"
#include "program/settings/sourcepanel.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/commandline.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/wizardlink.h"
#include "program/ui/animatedrects.h"
#include "program/ui/listview.h"
#include "tests/program/mainwindow/flushdeletes.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testscheduleshare.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The wizard as the main window reaches it: its source panel, and the quick-backup flag
// the test sets while it is shown.
class FakeWizard : public QDialog, public WizardLink
{
public:
    // The panel is a real SourcePanel and a child of this dialog, so names handed to the wizard
    // land in a real list, and the panel is deleted with the dialog.
    FakeWizard()
    {
        (new QVBoxLayout(this))->addWidget(new SourcePanel(SourcePanel::Host::Wizard, this));
    }
    // The main window has a list called lstSource too; the search starts at this dialog, so it is
    // the wizard's own rows that are read.
    QStringList sources() const
    {
        const QWidget &list = NamedControls::require(this, "lstSource");
        QStringList rows;
        for (int row = 0; row < NamedControls::itemCount(list); ++row)
            rows << NamedControls::itemText(list, row);
        return rows;
    }
};

// The archive viewer: records what it was asked to open and how it was shown.
class FakeArchiveViewer : public QWidget, public ArchiveViewerLink
{
public:
    void setArchivePath(const QString &path) override { archivePath = path; }
    // Path and visibility are noted at the moment of the call, which pins an order: the path is
    // set and the viewer shown before its contents are listed. Listing before the show would
    // record "x.zip hidden" and fail the comparison.
    void UpdateZipContentsList() override { listed << archivePath + (isVisible() ? " shown" : " hidden"); }
    QString archivePath;
    // Static because the viewer is made through a loader and the tests hold no pointer to it. The
    // records outlive the test as well, so SetUp empties them.
    static inline QStringList listed;
};

// The main window with a spy for its run.
class DropMain : public frmMain
{
public:
    // The base class is not called, so no backup starts. The flag is read during the call, so the
    // entry "quick" proves that InQuickBackup was already up when the run began.
    void DoBackup() override { runs << (RunState::InQuickBackup ? "quick" : "run"); }
    QStringList runs;
};

// Sends a drag of the addresses over the widget and drops it there; true when the drag
// was taken.
bool dropOn(QWidget *target, const QList<QUrl> &urls)
{
    // The drag events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Qt sends no drop to a widget that refused the drag, so a refusal ends the gesture here.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // The window acts on the drop once its event has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The drop was accepted or refused inside sendEvent; the queued calls run since then cannot be
    // seen in this result. Timers and deferred deletes have not run yet, which is why callers
    // flush the deletes themselves.
    return drop.isAccepted();
}

QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(name);
    return urls;
}

// Holds one window per test and the records its fakes write. The loaders and the dialog handler
// capture this fixture, so they must be removed before it is destroyed.
class ShellInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings persist between runs of the program, so they are emptied both before and after
        // a test.
        QSettings("Pendrel", "Pendrel").clear();
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        // Alpha is the list's only configuration, whatever earlier tests wrote.
        QDir(AppPath::inProgramFolder("Configurations")).removeRecursively();
        // The folder was just removed, and opening a file for writing does not create missing
        // folders.
        QDir().mkpath(AppPath::inProgramFolder("Configurations"));
        QFile config(AppPath::inProgramFolder("Configurations/Alpha.ZVB"));
        // A failure here leaves SetUp at once: the test body is skipped but TearDown still runs,
        // with window still null.
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The empty LogFileName matters to the backup log test, which expects to be told that no
        // log file is set.
        config.write("[Backup]\nStatus=OK\n[GeneralOptions]\nLogFileName=\n");
        config.close();
        FakeArchiveViewer::listed.clear();
        // Counts wizards made, not wizards shown, so a count of 0 proves that the window never
        // even asked for one.
        ProgramWindows::setLoader(WizardLink::WindowName, [this] {
            auto *wizard = new FakeWizard;
            ++wizardsMade;
            return wizard;
        });
        ProgramWindows::setLoader(ArchiveViewerLink::WindowName, [] { return new FakeArchiveViewer; });
        // Answers every dialog in place of a user; the returned number is the dialog's result.
        // Message boxes get the button the test chose, the wizard is accepted, and whatever else
        // opens is cancelled, so no test waits for input.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                questions << box->text();
                return int(answer);
            }
            // FakeWizard has no Q_OBJECT macro, so qobject_cast cannot find it and dynamic_cast is
            // needed.
            if (auto *wizard = dynamic_cast<FakeWizard *>(&dialog)) {
                // Read while the wizard is being shown: sources added to it any later would be
                // missing from the record.
                wizardSources << wizard->sources();
                wizardsInsideAnAnimation += AnimatedRects::running() ? 1 : 0;
                wizard->m_DoBackup = quickBackup;
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        // Made last, so the configuration file, the loaders and the handler are all in place when
        // Form_Load runs.
        window = new DropMain;
        window->Form_Load(QString());
    }

    void TearDown() override
    {
        // The flags go down before the window closes, so closing meets no run, edit or collapse
        // under way. OKToExit is up only around the close and the flushed deletes.
        RunState::bBakNow = false;
        RunState::EditingBackup = false;
        RunState::ConfigChanged = false;
        RunState::InQuickBackup = false;
        RunState::IsCollapsed = false;
        RunState::InCollapse = false;
        RunState::OKToExit = true;
        // Null when SetUp stopped early, or when the window has already been deleted.
        if (window)
            window->close();
        flushDeletes();
        RunState::OKToExit = false;
        modProfile::ZVBFile.clear();
        // Removed only after the window is gone, so closing it still meets the fakes. Left in
        // place, the lambdas would point into a destroyed fixture during the next test.
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::setLoader(WizardLink::WindowName, {});
        ProgramWindows::setLoader(ArchiveViewerLink::WindowName, {});
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    QStringList mainSources() const
    {
        const QWidget &list = NamedControls::require(window, "lstSource");
        QStringList rows;
        for (int row = 0; row < NamedControls::itemCount(list); ++row)
            rows << NamedControls::itemText(list, row);
        return rows;
    }

    // A configuration open for editing, its row selected.
    void openAlpha()
    {
        // Row 0 is Alpha, the only configuration SetUp wrote. ConfigChanged is lowered last, so if
        // it is up later, something after this call raised it.
        window->lvConfig->topLevelItem(0)->setSelected(true);
        RunState::EditingBackup = true;
        RunState::ConfigChanged = false;
    }

    // Becomes null by itself when the window is deleted, which TearDown relies on.
    QPointer<DropMain> window;
    QStringList questions;
    QList<QStringList> wizardSources;
    int answer = QMessageBox::Yes;
    bool quickBackup = false;
    int wizardsMade = 0;
    int wizardsInsideAnAnimation = 0;
};

// Runs one table of drops through the same window. An archive in first place goes to the viewer;
// other files go to the open configuration if the user agrees, and otherwise to a new wizard.
TEST_F(ShellInputTest, DropsOnTheWindowAndItsTabsGoWhereTheFilesBelong)
{
    const QString root = TestEnvironment::root();
    const QString a = root + "/a.txt";
    const QString b = root + "/b dir";
    const QString zip = root + "/Backup.ZIP";
    // The slash takes one character and the n's fill the rest: with a root of 20 characters there
    // are 279 of them, and 20 + 1 + 279 = 300. The names in this test are only text; it creates no
    // files for them.
    const QString longName = root + "/" + QString(300 - root.size() - 1, u'n');
    ASSERT_EQ(longName.size(), 300);

    struct Case
    {
        const char *what;
        bool onTabs;
        bool editing;
        // The button the question box returns; 0 marks the cases where no question is expected.
        int answer;
        QList<QUrl> urls;
        QStringList archives;     // what the archive viewer listed
        QStringList added;        // rows added to the open configuration
        // One inner list for each wizard shown, so an empty outer list means that none opened.
        QList<QStringList> wizard; // what each wizard started with
        QStringList questions;
    };
    const QString question = "Add file(s) to Alpha?";
    // In the first case the archive alone is opened: a.txt is neither added nor asked about,
    // although a configuration is open. In the last, the byte E9 by itself is not valid UTF-8, so
    // it is carried as the single unit 0xDC00 + 0xE9 = 0xDCE9 and can be turned back into the same
    // byte.
    const Case cases[] = {
        {"zip first, any case, alone", false, true, QMessageBox::Yes, files({zip, a}), {zip + " shown"}, {}, {}, {}},
        {"zip not first goes with the others", true, false, 0, files({a, zip}), {}, {}, {{a, zip}}, {}},
        {"open configuration, Yes", true, true, QMessageBox::Yes, files({a, b}), {}, {a, b}, {}, {question}},
        {"open configuration, No", false, true, QMessageBox::No, files({a, b}), {}, {}, {{a, b}}, {question}},
        {"nothing open, no question", false, false, 0, files({a}), {}, {}, {{a}}, {}},
        {"300 characters arrive whole", true, false, 0, files({longName}), {}, {}, {{longName}}, {}},
        {"web addresses passed over", false, false, 0, {QUrl("https://example.org/x.zip"), QUrl::fromLocalFile(a)},
         {}, {}, {{a}}, {}},
        {"a name that is not UTF-8 keeps its byte", false, false, 0,
         {QUrl::fromEncoded(QUrl::fromLocalFile(root).toEncoded() + "/dir%E9")}, {}, {},
         {{root + "/dir" + QChar(0xDCE9)}}, {}},
    };
    // The cases share one window, so the records, the source list and the tab are reset for each.
    // Within this loop only openAlpha lowers ConfigChanged, so a case that adds rows has to be
    // followed by an editing one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeArchiveViewer::listed.clear();
        wizardSources.clear();
        questions.clear();
        ProgramWindows::unload(ProgramWindows::find("frmList"));
        flushDeletes();
        NamedControls::clearItems(NamedControls::require(window, "lstSource"));
        // Alpha's row can still be selected from an earlier case; this flag is what makes the
        // configuration count as not open.
        RunState::EditingBackup = false;
        if (c.editing)
            openAlpha();
        answer = c.answer;
        // Starting away from TabFrom makes the switch to it visible when rows are added.
        window->SSTab1->setCurrentIndex(frmMain::TabSummary);

        // The drop counts as taken even where the answer is No, because it is accepted before the
        // question is asked.
        EXPECT_TRUE(dropOn(c.onTabs ? static_cast<QWidget *>(window->SSTab1) : window.data(), c.urls));
        EXPECT_EQ(FakeArchiveViewer::listed, c.archives);
        EXPECT_EQ(mainSources(), c.added);
        EXPECT_EQ(wizardSources, c.wizard);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(RunState::ConfigChanged, !c.added.isEmpty()) << "the added rows are an edit";
        EXPECT_EQ(window->SSTab1->currentIndex(), c.added.isEmpty() ? frmMain::TabSummary : frmMain::TabFrom);
        flushDeletes();
        EXPECT_EQ(ProgramWindows::find(WizardLink::WindowName), nullptr) << "the wizard is unloaded after it closed";
    }
    // quickBackup stays false throughout, so a wizard that is merely accepted must not start a
    // run.
    EXPECT_TRUE(window->runs.isEmpty());
}

TEST_F(ShellInputTest, NothingIsTakenDuringARunOrWithoutLocalFiles)
{
    const QString a = TestEnvironment::root() + "/a.txt";
    RunState::bBakNow = true;
    EXPECT_FALSE(dropOn(window, files({a})));
    EXPECT_FALSE(dropOn(window->SSTab1, files({a})));
    RunState::bBakNow = false;
    // The run switches the window's drops off as well.
    window->setAcceptDrops(false);
    // Qt passes a drag only to widgets that accept drops, so the window is not asked at all and
    // the event stays ignored.
    EXPECT_FALSE(dropOn(window, files({a})));
    window->setAcceptDrops(true);
    // Refused at the drag already, unlike the mixed drop in the table above, where one local file
    // is enough for it to be taken.
    EXPECT_FALSE(dropOn(window, {QUrl("https://example.org/a.txt")}));
    EXPECT_EQ(wizardsMade, 0);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ShellInputTest, TheWizardsQuickBackupRunsAfterItClosesAndNoWizardShowsNothing)
{
    const QString a = TestEnvironment::root() + "/a.txt";
    // Makes the handler set m_DoBackup while the wizard is open; the run recorded below is the
    // window acting on that flag afterwards.
    quickBackup = true;
    window->DropFiles({a});
    EXPECT_EQ(window->runs, QStringList{"quick"});

    // With no loader there is no wizard to make. quickBackup is still true, so a wizard that did
    // open would add a second run.
    ProgramWindows::setLoader(WizardLink::WindowName, {});
    window->DropFiles({a});
    EXPECT_EQ(window->runs.size(), 1);
}

TEST_F(ShellInputTest, CommandLineTimersOpenTheirWindowsOnceAndTheWizardWaits)
{
    const QString root = TestEnvironment::root();
    // A log: through the log viewer, here none installed, so the missing file's box only.
    modFunctions::CommandTimers::add(window->tmrViewLog, {root + "/none.zvl"});
    // Called directly instead of waiting for the interval. The timer has to be stopped afterwards,
    // or the same names would be opened again at its next tick.
    window->tmrViewLog_Timer();
    EXPECT_FALSE(window->tmrViewLog->isActive());
    EXPECT_EQ(questions, QStringList{"Cannot read " + root + "/none.zvl!"});

    modFunctions::CommandTimers::add(window->tmrZipViewer, {root + "/x.zip"});
    window->tmrZipViewer_Timer();
    EXPECT_FALSE(window->tmrZipViewer->isActive());
    EXPECT_EQ(FakeArchiveViewer::listed, QStringList{root + "/x.zip shown"});

    // The wizard waits while the window is hidden and while a run is under way.
    window->hide();
    // The two reasons to wait are tried one at a time: first hidden with no run, then shown with a
    // run. A timer that is still active keeps its names for a later tick.
    modFunctions::CommandTimers::add(window->tmrWizard, {root + "/a.txt", root + "/b.txt"});
    window->tmrWizard_Timer();
    EXPECT_TRUE(window->tmrWizard->isActive());
    window->show();
    RunState::bBakNow = true;
    window->tmrWizard_Timer();
    EXPECT_TRUE(window->tmrWizard->isActive());
    EXPECT_EQ(wizardsMade, 0);
    RunState::bBakNow = false;
    window->tmrWizard_Timer();
    EXPECT_FALSE(window->tmrWizard->isActive());
    // A named list, because the comma between the two names would split the macro's arguments. One
    // inner list of two names means that one wizard got both.
    const QList<QStringList> started{{root + "/a.txt", root + "/b.txt"}};
    EXPECT_EQ(wizardSources, started);
}

// An archive and then a folder named close together: the viewer's opening animation runs
// an event loop of its own, in which the wizard's timer comes due. The wizard waits until
// the animation is over, and each opens with its own name.
TEST_F(ShellInputTest, NoWizardOpensInsideTheViewersAnimation)
{
    const QString archive = TestEnvironment::root() + "/held.zip";
    const QString folder = TestEnvironment::root() + "/held folder";
    QFile(archive).open(QIODevice::WriteOnly);
    QDir().mkpath(folder);
    int animations = 0;
    // Only the first animation waits; qWait runs an event loop, so the wizard's timer can fire
    // inside it. Later animations return at once.
    TestAnimatedRects::setHandler([&](QWidget *, const QRect &, const QRect &) {
        // Long past the wizard timer's interval.
        if (++animations == 1)
            QTest::qWait(400);
    });
    modFunctions::ProcessCommandString(window, archive);
    // Quoted because the folder's name contains a space.
    modFunctions::ProcessCommandString(window, "\"" + folder + "\"");
    const bool opened = QTest::qWaitFor([this] { return !wizardSources.isEmpty(); }, TestEnvironment::HangGuardMilliseconds);
    // The handler refers to the local counter, so it is removed before the test returns.
    TestAnimatedRects::setHandler({});
    EXPECT_TRUE(opened);
    EXPECT_EQ(FakeArchiveViewer::listed, QStringList{archive + " shown"});
    EXPECT_EQ(wizardSources, QList<QStringList>{{folder}});
    EXPECT_EQ(wizardsInsideAnAnimation, 0);
}

TEST_F(ShellInputTest, AHandOverBringsTheWindowBackAndActsOnItsText)
{
    // Found as a child of the window, so the signal can be emitted here without starting a second
    // process.
    auto *channel = window->findChild<InstanceServer *>();
    if (!channel)
        GTEST_SKIP() << "no instance channel in this session";
    window->hide();
    // A single zero byte is a hand-over without text: the window comes up, but no configuration is
    // selected.
    emit channel->received(0, QByteArray(1, '\0'));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->lvConfig->selectedItems().isEmpty());

    window->showMinimized();
    window->Tray1->setMinimized(true);
    const QByteArray alpha = AppPath::inProgramFolder("Configurations/Alpha.ZVB").toLocal8Bit() + '\0';
    emit channel->received(0, alpha);
    // The text is acted on once the second start has its answer.
    EXPECT_TRUE(window->lvConfig->selectedItems().isEmpty());
    // The first check, straight after the signal, shows that nothing was selected inside the call;
    // this one runs the event loop until the queued work selects Alpha.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->lvConfig->selectedItems().isEmpty(); }, TestEnvironment::HangGuardMilliseconds));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->Tray1->Minimized());
    ASSERT_EQ(window->lvConfig->selectedItems().size(), 1);
    EXPECT_EQ(window->lvConfig->selectedItems().first()->text(0), "Alpha");
    // A process-wide flag that TearDown does not reset, so it is lowered here.
    modFunctions::LoadConfig = false;

    // A start with the desktop session while the program runs: nothing comes up.
    for (const QByteArray &text : {QByteArray("/autostart"), QByteArray("\"/autostart\" x")}) {
        window->showMinimized();
        window->Tray1->setMinimized(true);
        emit channel->received(0, text);
        // Text is acted on later from the event loop, so the test gives it time before concluding
        // that nothing came up.
        QTest::qWait(250);
        EXPECT_TRUE(window->isMinimized()) << text.constData();
        EXPECT_TRUE(window->Tray1->Minimized()) << text.constData();
    }
}

TEST_F(ShellInputTest, TheIconFollowsTheCaptionRestoresAndAnimatesDuringARun)
{
    TrayIcon *tray = window->Tray1;
    for (const QString &caption : {QString("Pendrel - Alpha"), QString("Zipping...(42%)"), QString("Pendrel - ")}) {
        window->setWindowTitle(caption);
        EXPECT_EQ(tray->ToolTip(), caption);
    }

    // The left button brings a hidden window back.
    window->hide();
    tray->setMinimized(true);
    emit tray->MouseUp(1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(tray->Minimized());
    emit tray->MouseUp(2);
    EXPECT_TRUE(window->isVisible());

    // Restore is offered whenever the window is away.
    QMenu *menu = window->DSXP->Commands("mnuSysTray")->menu();
    QAction *restore = window->DSXP->Commands("miSRestore");
    struct State
    {
        const char *what;
        std::function<void()> set;
        bool offered;
    };
    const State states[] = {
        {"shown", [this] { window->showNormal(); }, false},
        {"minimised", [this] { window->showMinimized(); }, true},
        {"hidden", [this] { window->hide(); }, true},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.what);
        state.set();
        // The entry is updated when the menu is about to open, so emitting the signal refreshes it
        // without showing a menu.
        emit menu->aboutToShow();
        EXPECT_EQ(restore->isEnabled(), state.offered);
        if (state.offered) {
            restore->trigger();
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->isMinimized());
        }
    }

    // A run cycles the frames; its end shows the plain icon.
    tray->setIconFrame(1);
    EXPECT_EQ(tray->ShownFrame(), 1);
    QList<int> seen;
    for (int tick = 0; tick < 8; ++tick) {
        QTimer *animation = tray->findChild<QTimer *>();
        ASSERT_TRUE(animation && animation->isActive());
        // Fires the timer's signal by name, so each pass is exactly one step and does not depend
        // on real time.
        QMetaObject::invokeMethod(animation, "timeout");
        seen << tray->ShownFrame();
    }
    // From frame 1, eight ticks give 2 to 7, then 1 and 2: the cycle wraps to 1 and never shows 0,
    // the plain icon.
    EXPECT_EQ(seen, QList<int>({2, 3, 4, 5, 6, 7, 1, 2}));
    tray->setIconFrame(0);
    EXPECT_EQ(tray->ShownFrame(), 0);
    EXPECT_FALSE(tray->findChild<QTimer *>()->isActive());
}

TEST_F(ShellInputTest, TheWindowCannotBeDraggedSmallerThanItsLayoutNeeds)
{
    struct Case
    {
        bool collapsed;
        bool inCollapse;
        QSize smallest;
    };
    // Collapsing lowers the least height from 600 to 233. While the collapse is in progress the
    // limit drops to 1 by 1, so the window can pass through any size.
    const Case cases[] = {{false, false, {600, 600}}, {true, false, {600, 233}}, {true, true, {1, 1}}};
    for (const Case &c : cases) {
        RunState::IsCollapsed = c.collapsed;
        RunState::InCollapse = c.inCollapse;
        window->UpdateMinimumSize();
        window->resize(1, 1);
        // expandedTo takes the larger width and the larger height, so equality means the window is
        // at least that big both ways. The exact size is checked only outside a collapse, where
        // resize(1, 1) stops at the minimum.
        EXPECT_EQ(window->size().expandedTo(c.smallest), window->size());
        if (!c.inCollapse) {
            EXPECT_EQ(window->size(), c.smallest);
        }
    }
}

TEST_F(ShellInputTest, TheBackupLogCommandFindsTheRunLog)
{
    const QString log = TestEnvironment::root() + "/run.zvl";
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QAction *backupLog = window->DSXP->Commands("miLBackup");

    // The selected configuration names none.
    window->lvConfig->topLevelItem(0)->setSelected(true);
    // Alpha's file has an empty LogFileName, so there is no path to name in the message.
    window->DSXP_CommandClick(backupLog);
    EXPECT_EQ(questions, QStringList{"Application Log File not set/unreadable!"});

    // The open configuration's page, saved or not; here no viewer is installed, so only
    // a missing name is told.
    questions.clear();
    RunState::EditingBackup = true;
    auto *general = window->findChild<GeneralOptions *>("GeneralOptions");
    ASSERT_TRUE(general);
    // Set on the page only and never saved, so seeing this name in the message proves that the
    // page was read, not the configuration file.
    general->setLogFileName(TestEnvironment::root() + "/unsaved.zvl");
    window->DSXP_CommandClick(backupLog);
    EXPECT_EQ(questions, QStringList{"Cannot read " + TestEnvironment::root() + "/unsaved.zvl!"});

    questions.clear();
    // With the file gone, the message names the path that was tried, which shows the command
    // looked for the application log.
    QFile::remove(RunLog::applicationLogPath());
    window->DSXP_CommandClick(window->DSXP->Commands("miLApplication"));
    EXPECT_EQ(questions, QStringList{"Cannot read " + RunLog::applicationLogPath() + "!"});
}

} // namespace
