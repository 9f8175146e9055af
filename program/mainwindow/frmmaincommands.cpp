// The main window's commands: its menu bar, main toolbar and pop-up menus, and the
// dispatch of a picked command.
#include "program/mainwindow/frmmain.h"

#include "program/disc/rundiscstep.h"
#include "program/disc/writerlists.h"
#include "program/settings/sourcepanel.h"
#include "program/ui/listview.h"

#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "program/run/archiverecord.h"
#include "program/run/destinationpaths.h"
#include "program/run/modverify.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/configurationclone.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/namecheck.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/cdlg.h"
#include "program/ui/changemarking.h"
#include "program/ui/commandsymbols.h"
#include "program/ui/inputbox.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/modhtmlhelp.h"
#include "program/ui/weffects.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// One row of the command table. buildCommands registers a command under its key, and
// DSXP_CommandClick compares that key with the object name of the picked action, so a renamed key
// has to change in this table, in the menu and toolbar lists and in the dispatch together.
struct CommandText
{
    const char *key;
    // The ampersand marks the letter that picks the command from the keyboard; "E&xit" takes x.
    const char *caption;
    // May be empty, as for miTDiscWriter, but not null, since it is wrapped in a QLatin1String
    // unchecked.
    const char *description;
};

// Every command with its caption and description.
constexpr CommandText Commands[] = {
    {"miNConfiguration", "&Configuration...", "New configuration"},
    {"miNCloneConfiguration", "&Clone Configuration...", "Copy existing configuration"},
    {"miFSave", "&Save", "Save Configuration"},
    {"miFProperties", "&Properties", "Edit configuration"},
    {"miFDelete", "&Delete", "Delete configuration"},
    {"miFExit", "E&xit", "Exit Application"},
    {"miVMoreInfo", "More &Info", "Expand/Collapse the interface"},
    {"miCLargeIcons", "&Large Icons", "Large Icons"},
    {"miCSmallIcons", "&Small Icons", "Small Icons"},
    {"miCList", "L&ist", "List"},
    {"miCDetails", "&Details", "Details"},
    {"miLApplication", "&Application Log...", "Show Application Log"},
    {"miLBackup", "&Backup Log...", "Show Backup Log"},
    {"miVOptions", "&Options...", "Show Application Options"},
    {"miBPreview", "Preview", "Preview configuration"},
    {"miBRun", "&Run", "Run configuration"},
    {"miBStop", "&Stop", "Stop configuration run"},
    {"miHShowInfoTips", "&Show InfoTips", "Toggle InfoTips"},
    {"miBResetStatus", "&Reset Status", "Reset configuration status to OK"},
    {"miBDefer", "&Defer", "Defer scheduled events for configuration"},
    {"miRShowFiles", "&Show Files...", "Display contents of last successful run"},
    {"miCDEject", "&Eject", "Eject CD"},
    {"miCDCloseTray", "&Close Tray", "Close CD Tray"},
    {"miCDDiscInformation", "&Disc Information", "Show CD Information"},
    {"miCDErase", "&Erase Disc", "Erase CDRW"},
    {"miTZipViewer", "&Zip Viewer", "Show Zip Viewer"},
    {"miTDiscWriter", "CD Writer...", ""},
    {"miTTemplates", "&Templates...", "Show Templates"},
    {"miHDynamicHelp", "&Dynamic Help", "Context sensitive help"},
    {"miHTipOfTheDay", "&Tip of the day", "Show Tip of the Day"},
    {"miHContents", "&Contents...", "Help Contents"},
    {"miHIndex", "&Index...", "Help Index"},
    {"miHSearch", "&Search...", "Help Search"},
    {"miHAbout", "&About Pendrel...", "About Pendrel"},
    {"miSRestore", "&Restore Window", "Restore Pendrel"},
};

// The view commands of the configuration list, by list view style.
constexpr const char *ViewCommands[] = {"miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails"};

// Open-dialog flags: the chosen file must exist; the explorer-style dialog.
constexpr long OFN_FILEMUSTEXIST = 0x1000;
constexpr long OFN_EXPLORER = 0x80000;

// Shown when Save or Discard is called while no configuration is open for editing.
const QString NotPossible = QStringLiteral("Should not be able to do this!");

// Fills a menu with the commands of the keys, in order.
void fill(QMenu *menu, const CommandFrame &frame, std::initializer_list<const char *> keys)
{
    // QMenu::addAction takes the action itself, not a copy, so one command can stand in several
    // menus and on the toolbar, and a tick or icon set on it shows in all of them.
    for (const char *key : keys)
        menu->addAction(frame.Commands(QLatin1String(key)));
}

} // namespace

// Registers the commands first and then builds the menu bar, toolbar and pop-up menus, which look
// them up by key. A command has to be in the table before a menu can list it. The order of the
// calls below is the order the user sees.
void frmMain::buildCommands()
{
    DSXP = new CommandFrame(this);
    for (const CommandText &command : Commands)
        DSXP->AddCommand(QLatin1String(command.key), QLatin1String(command.caption), QLatin1String(command.description));
    // One slot takes the picks of the commands, so a new command needs no connection of its own,
    // only a table row, a place in a menu and an entry in the dispatch.
    connect(DSXP, &CommandFrame::CommandClick, this, &frmMain::DSXP_CommandClick);
    connect(cmdDiscard, &QPushButton::clicked, this, &frmMain::cmdDiscard_Click);

    // The menu bar.
    QMenuBar *menuBand = DSXP->AddMenuBand(QStringLiteral("bandMenu1"));
    const auto addMenu = [this, menuBand](const char *key, const char *caption, const char *description = "") {
        QMenu *menu = DSXP->AddMenu(QLatin1String(key), QLatin1String(caption), QLatin1String(description));
        menuBand->addMenu(menu);
        return menu;
    };
    // The submenu joins its parent at the moment of the call, before fill puts commands into it.
    // In the File menu, New therefore stands above Save because its call comes before the fill of
    // mnuFile itself.
    const auto addSubMenu = [this](QMenu *parent, const char *key, const char *caption, const char *description) {
        QMenu *menu = DSXP->AddMenu(QLatin1String(key), QLatin1String(caption), QLatin1String(description));
        parent->addMenu(menu);
        return menu;
    };

    QMenu *mnuFile = addMenu("mnuFile", "&File");
    fill(addSubMenu(mnuFile, "miFNew", "&New", "Creates a new configuration"), *DSXP,
         {"miNConfiguration", "miNCloneConfiguration"});
    fill(mnuFile, *DSXP, {"miFSave", "miFProperties", "miFDelete"});
    mnuFile->addSeparator();
    fill(mnuFile, *DSXP, {"miFExit"});

    QMenu *mnuView = addMenu("mnuView", "&View");
    fill(addSubMenu(mnuView, "miVLogFile", "&Log File...", "Show Log Files..."), *DSXP,
         {"miLApplication", "miLBackup"});
    fill(mnuView, *DSXP, {"miVMoreInfo"});
    fill(addSubMenu(mnuView, "mnuConfigurationList", "&Configuration List", "Set List Options"), *DSXP,
         {"miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails"});
    mnuView->addSeparator();
    fill(mnuView, *DSXP, {"miVOptions"});

    fill(addMenu("mnuBackup", "&Backup"), *DSXP, {"miBPreview", "miBRun", "miBStop", "miBResetStatus", "miBDefer"});
    fill(addMenu("mnuRestore", "&Restore"), *DSXP, {"miRShowFiles"});
    fill(addMenu("mnuCDRecordable", "&CD-Recordable"), *DSXP,
         {"miCDEject", "miCDCloseTray", "miCDDiscInformation", "miCDErase"});
    fill(addMenu("mnuTools", "&Tools"), *DSXP, {"miTZipViewer", "miTDiscWriter", "miTTemplates"});
    QMenu *mnuHelp = addMenu("mnuHelp", "&Help");
    fill(mnuHelp, *DSXP, {"miHDynamicHelp", "miHTipOfTheDay"});
    mnuHelp->addSeparator();
    fill(mnuHelp, *DSXP, {"miHContents", "miHIndex", "miHSearch"});
    mnuHelp->addSeparator();
    fill(mnuHelp, *DSXP, {"miHAbout"});

    // The main toolbar: pictures only, the caption as the tool's tip.
    QToolBar *toolBand = DSXP->AddToolBand(QStringLiteral("bandMainTB"));
    toolBand->setMovable(false);
    toolBand->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Looked up by object name in addTool. Run and Stop are missing here because they take their
    // icons from the symbols table below.
    const QHash<QString, QStyle::StandardPixmap> pictures = {
        {QStringLiteral("miNConfiguration"), QStyle::SP_FileIcon},
        {QStringLiteral("miFSave"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("miFProperties"), QStyle::SP_DirOpenIcon},
        {QStringLiteral("miFDelete"), QStyle::SP_TrashIcon},
        {QStringLiteral("miCLargeIcons"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("miCSmallIcons"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("miCList"), QStyle::SP_FileDialogListView},
        {QStringLiteral("miCDetails"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("miBViewLog"), QStyle::SP_FileDialogStart},
        {QStringLiteral("miHShowInfoTips"), QStyle::SP_MessageBoxQuestion},
    };
    // Run and Stop in the palette's text colour: the style's media symbols are drawn in one
    // fixed dark grey that a dark toolbar hides.
    const QHash<QString, CommandSymbols::Symbol> symbols = {
        {QStringLiteral("miBRun"), CommandSymbols::Symbol::Run},
        {QStringLiteral("miBStop"), CommandSymbols::Symbol::Stop},
    };
    // The icon is set on the shared action, so a menu listing the same command can show it too. A
    // key found in neither table would get the first standard pixmap of the style instead of none,
    // because QHash::value then returns a zero value; a new tool therefore needs an entry in one
    // of them.
    const auto addTool = [&](QAction *command) {
        const QString key = command->objectName();
        command->setIcon(symbols.contains(key) ? CommandSymbols::icon(symbols.value(key))
                                               : style()->standardIcon(pictures.value(key)));
        toolBand->addAction(command);
    };
    for (const char *key : {"miNConfiguration", "miFSave", "miFProperties", "miFDelete"})
        addTool(DSXP->Commands(QLatin1String(key)));
    toolBand->addSeparator();
    for (const char *key : {"miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails"})
        addTool(DSXP->Commands(QLatin1String(key)));
    toolBand->addSeparator();
    for (const char *key : {"miBRun", "miBStop"})
        addTool(DSXP->Commands(QLatin1String(key)));
    // A second menu with the same two log commands as Log File in the View menu. It is not added
    // to the menu bar; its head becomes a toolbar button.
    QMenu *viewLog = DSXP->AddMenu(QStringLiteral("miBViewLog"), QStringLiteral("&View Log"),
                                   QStringLiteral("View Log Files"));
    fill(viewLog, *DSXP, {"miLApplication", "miLBackup"});
    addTool(viewLog->menuAction());
    // The button exists only after addTool has put the action on the toolbar, so this has to come
    // second. Instant pop-up opens the menu wherever the button is pressed, which matters because
    // miBViewLog itself has no action in the dispatch.
    if (auto *button = qobject_cast<QToolButton *>(toolBand->widgetForAction(viewLog->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    toolBand->addSeparator();
    addTool(DSXP->Commands(QStringLiteral("miHShowInfoTips")));

    // Pop-up menus of the configuration list and the notification-area icon.
    fill(DSXP->AddMenu(QStringLiteral("mnulvConfig"), QStringLiteral("mnulvConfig")), *DSXP,
         {"miNConfiguration", "miFSave", "miFProperties", "miFDelete", "miBPreview", "miBRun", "miBStop",
          "miBResetStatus", "miBDefer", "miRShowFiles", "miLBackup"});
    fill(DSXP->AddMenu(QStringLiteral("mnuSysTray"), QStringLiteral("mnuSysTray")), *DSXP,
         {"miSRestore", "miBStop", "miBRun", "miLApplication", "miFExit"});
}

// Runs a picked command by passing it through a fixed order of tests: first the refusals while a
// backup is under way, then the InfoTips switch, then the table of actions, and last the four list
// views. DoListType and ToggleInfoTips call it directly with a command's action, so they pass the
// same tests as a pick by the user.
void frmMain::DSXP_CommandClick(QAction *Command)
{
    using Action = std::function<void(frmMain &)>;
    // Keys compared exactly; a key without an action (a menu head) does nothing.
    static const QHash<QString, Action> actions = {
        {QStringLiteral("miNConfiguration"), &frmMain::NewConfiguration},
        {QStringLiteral("miNCloneConfiguration"), &frmMain::CloneConfiguration},
        {QStringLiteral("miFProperties"), [](frmMain &) { modFunctions::OpenBackup(); }},
        {QStringLiteral("miFSave"), &frmMain::SaveConfiguration},
        {QStringLiteral("miFDelete"),
         [](frmMain &form) {
             // The menu that offers Delete leaves the list the active control.
             const QTreeWidgetItem *current = form.lvConfig->currentItem();
             // An item view can keep a current item that is no longer selected, so both are
             // tested; otherwise Delete could act on a row the user does not see as chosen.
             if (form.m_ListActive && current && current->isSelected())
                 form.DoConfigDelete();
         }},
        {QStringLiteral("miFExit"), &frmMain::ExitProgram},
        {QStringLiteral("miVMoreInfo"), &frmMain::cmdCollapse_Click},
        {QStringLiteral("miVOptions"), [](frmMain &form) { form.ShowProgramWindow("frmAppOptions", 1, true); }},
        {QStringLiteral("miBRun"), [](frmMain &form) { form.RunSelected(false); }},
        {QStringLiteral("miBPreview"), [](frmMain &form) { form.RunSelected(true); }},
        {QStringLiteral("miBStop"), &frmMain::cmdCancel_Click},
        {QStringLiteral("miBDefer"), &frmMain::miBDefer_Click},
        {QStringLiteral("miBResetStatus"), &frmMain::miBResetStatus_Click},
        {QStringLiteral("miRShowFiles"), &frmMain::ShowFiles},
        {QStringLiteral("miCDEject"),
         [](frmMain &form) {
             // MenuWriter may return null, in which case the command does nothing.
             if (DiscEngine *writer = form.MenuWriter())
                 writer->EjectTray();
         }},
        {QStringLiteral("miCDCloseTray"),
         [](frmMain &form) {
             if (DiscEngine *writer = form.MenuWriter())
                 writer->CloseTray();
         }},
        {QStringLiteral("miCDDiscInformation"), &frmMain::ShowDiscInfo},
        {QStringLiteral("miCDErase"), &frmMain::EraseDisc},
        {QStringLiteral("miTZipViewer"), [](frmMain &form) { form.ShowProgramWindow("frmList", 1, false); }},
        {QStringLiteral("miTDiscWriter"), [](frmMain &form) { form.ShowProgramWindow("frmWriteDisc", 0, true); }},
        {QStringLiteral("miTTemplates"), [](frmMain &form) { form.ShowProgramWindow("frmTemplateList", 1, true); }},
        {QStringLiteral("miHDynamicHelp"),
         [](frmMain &form) {
             modHTMLHelp::HHShowContext(&form, RunState::IsCollapsed, short(form.SSTab1->currentIndex()));
         }},
        {QStringLiteral("miHTipOfTheDay"), [](frmMain &form) { form.ShowProgramWindow("frmTipofDay", 1, false); }},
        {QStringLiteral("miHContents"), [](frmMain &form) { modHTMLHelp::HHShowContents(&form); }},
        {QStringLiteral("miHIndex"), [](frmMain &form) { modHTMLHelp::HHShowIndex(&form); }},
        {QStringLiteral("miHSearch"), [](frmMain &form) { modHTMLHelp::HHShowSearch(&form); }},
        {QStringLiteral("miHAbout"),
         [](frmMain &form) {
             // The about box is unloaded once it closes.
             QPointer<QWidget> about = form.ShowProgramWindow("frmAbout", 1, true);
             // The QPointer reads null if closing the box has already destroyed it, so no dangling
             // pointer is passed on.
             ProgramWindows::unload(about);
         }},
        {QStringLiteral("miFLExclude"), &frmMain::miFLExclude_Click},
        {QStringLiteral("miFLClear"), &frmMain::miFLClear_Click},
        {QStringLiteral("miSRestore"), &frmMain::RestoreWindow},
        {QStringLiteral("miLApplication"), &frmMain::miLApplication_Click},
        {QStringLiteral("miLBackup"), &frmMain::cmdLog_Click},
    };
    // What starts, changes or removes a configuration waits for the run to end.
    static const QSet<QString> idleOnly = {
        QStringLiteral("miNConfiguration"), QStringLiteral("miNCloneConfiguration"), QStringLiteral("miFProperties"),
        QStringLiteral("miFSave"),          QStringLiteral("miFDelete"),             QStringLiteral("miBRun"),
        QStringLiteral("miBPreview"),
    };
    const QString key = Command->objectName();
    // Run and Preview while a backup is announced or running start nothing, and say why.
    if ((key == u"miBRun" || key == u"miBPreview") && (RunState::bBakNow || RunState::InScheduled)) {
        TellRunUnderWay();
        return;
    }
    // This refusal is silent, and it looks at bBakNow alone: with a backup only announced,
    // InScheduled set and bBakNow still false, Save or Delete goes through while Run was already
    // turned away above.
    if (RunState::bBakNow && idleOnly.contains(key))
        return;
    // Handled outside the table because SwitchInfoTips needs the action itself to tick it, and the
    // functions in the table are given only the form.
    if (key == u"miHShowInfoTips") {
        SwitchInfoTips(Command);
        return;
    }
    // An unknown key yields an empty function, which tests false, so view commands and menu heads
    // fall through to the loop below.
    if (const Action action = actions.value(key)) {
        action(*this);
        return;
    }
    // The position in ViewCommands is also the ListView::View value, so the two orders must stay
    // alike: miCDetails stands at position 3 and sets View(3).
    for (int view = 0; view < 4; ++view) {
        if (key == QLatin1String(ViewCommands[view])) {
            // All four ticks are cleared before one is set, so the commands behave as a group with
            // a single choice.
            unCheckViewButtons();
            CommandFrame::SetChecked(Command, 1);
            lvConfig->setView(ListView::View(view));
        }
    }
}

// Sets the list view from a number in the range 3 to 6; any other number is ignored. The number
// less 3 is the position in ViewCommands, so 5 gives position 2, miCList. Going through the
// dispatch changes the tick and the view together.
void frmMain::DoListType(int Index)
{
    if (Index < 3 || Index > 6)
        return;
    DSXP_CommandClick(DSXP->Commands(QLatin1String(ViewCommands[Index - 3])));
}

void frmMain::unCheckViewButtons()
{
    for (const char *key : ViewCommands)
        CommandFrame::SetChecked(DSXP->Commands(QLatin1String(key)), 0);
}


void frmMain::miFLExclude_Click()
{
    m_SourcePanel->cmdExclude_Click();
}

void frmMain::miFLClear_Click()
{
    m_SourcePanel->cmdclrSource_Click();
}

void frmMain::cmdDiscard_Click()
{
    if (RunState::EditingBackup)
        modFunctions::CloseBackup();
    else
        MManipulateMsgBox::MessageBox(this, NotPossible, 0, {}, false);
}

// Uses the same path as a click on the toolbar, so the state, the options page and the tick change
// in one place, SwitchInfoTips.
void frmMain::ToggleInfoTips()
{
    DSXP_CommandClick(DSXP->Commands(QStringLiteral("miHShowInfoTips")));
}

// Loads a window by name, shows it over the main window and returns it. The result is null if it
// could not be loaded, and also if it was destroyed while shown, which is why a QPointer holds it;
// callers must test it before use.
QWidget *frmMain::ShowProgramWindow(const char *name, int ShowModal, bool CenterWindow)
{
    QPointer<QWidget> window = ProgramWindows::load(QLatin1String(name));
    if (window)
        wEffects::ShowWindow(this, window, ShowModal, this, CenterWindow);
    return window;
}

void frmMain::NewConfiguration()
{
    QPointer<QWidget> wizard = ShowProgramWindow("frmWizard", 1, false);
    if (!wizard)
        return;
    // The wizard stays loaded when DoQuickBackup is called and is unloaded here otherwise. A
    // property that was never set reads as false and so counts as no backup.
    if (wizard->property("m_DoBackup").toBool())
        DoQuickBackup();
    else
        ProgramWindows::unload(wizard);
}

// Copies the first selected configuration to a new file under a name the user gives. Nothing is
// written until the name has passed its checks and the target is known to be free; the password,
// the settings and the list follow only after a successful copy.
void frmMain::CloneConfiguration()
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    const QString answer =
        InputBox::ask(this, QStringLiteral("Enter name for clone of ") + ShownName::escaped(name) + QStringLiteral(" configuration"),
                      QStringLiteral("Clone Configuration ") + ShownName::escaped(name));
    // An empty answer ends the command before anything is touched.
    if (answer.isEmpty())
        return;
    // The name becomes a file of the configurations folder that the list shows.
    if (!NameCheck::IsPlainName(
            this, answer, QStringLiteral("A configuration name cannot contain \"/\" or begin with \".\".")))
        return;
    const QString sClone = modFunctions::ConfigurationPath(answer);
    // QFileInfo::exists follows links and answers false for a link whose target is gone. The
    // second test catches that case, so the name of such a link also counts as taken.
    if (QFileInfo::exists(sClone) || QFileInfo(sClone).isSymLink()) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("File ") + ShownName::escaped(sClone) + QStringLiteral(" already exists!"));
        return;
    }
    const QString source = modFunctions::ConfigurationPath(name);
    // copyFile returns the reason for a failure, and an empty text means success. After a failure
    // no password is stored and the list is left as it was.
    if (const QString why = SharedFolderFile::copyFile(source, sClone); !why.isEmpty()) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("The configuration could not be copied to ") + ShownName::escaped(sClone) +
                                                QStringLiteral(": ") + ShownName::escaped(why) + u'.',
                                      MsgBoxStyle::Exclamation);
        return;
    }
    // The archive password is kept by file, not in it.
    QString password;
    // Only a password that was found and is not empty is stored for the clone. With any other
    // result the cloning goes on and the clone gets no password entry.
    if (ConfigurationPasswords::read(source, password) == Keyring::Result::Found && !password.isEmpty())
        ConfigurationPasswords::store(sClone, password);
    // Needs the finished copy, since it works on the clone's file with the old and the new name.
    // What it returns are the names both configurations still write to, which the warning below
    // lists.
    const QStringList shared = ConfigurationClone::Settle(sClone, name, answer);
    ZVBFileList(false);
    if (!shared.isEmpty())
        MManipulateMsgBox::MessageBox(this,
                                      QStringLiteral("The clone ") + ShownName::escaped(answer) + QStringLiteral(" shares these names with ") +
                                          ShownName::escaped(name) + QStringLiteral("; a run of either configuration writes to them:\r\n\r\n") +
                                          ShownName::escapedLines(shared.join(QStringLiteral("\r\n"))),
                                      MsgBoxStyle::Exclamation);
}

void frmMain::SaveConfiguration()
{
    if (!RunState::EditingBackup) {
        MManipulateMsgBox::MessageBox(this, NotPossible, 0, {}, false);
        return;
    }
    // VerifyErrors answers true when something is wrong; the save is then given up and the
    // configuration stays open.
    if (modVerify::VerifyErrors(this, true, true))
        return;
    // A save that failed leaves the configuration open with its edits.
    if (modProfile::SaveChanges(this, modProfile::ZVBFile, false))
        modFunctions::CloseBackup();
}

// Asks twice at most: first whether to exit at all, then, if there are unsaved changes, what to do
// with them. Every way out before OKToExit is set leaves the program running.
void frmMain::ExitProgram()
{
    // The second button, No, is the default, so pressing Enter without reading keeps the scheduler
    // alive. Anything but Yes counts as staying.
    if (MManipulateMsgBox::MessageBox(this,
                                      QStringLiteral("If you exit the application, scheduled jobs will not run.\r\n"
                                                     "Do you wish to continue?"),
                                      MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2,
                                      QStringLiteral("Exit ") + QCoreApplication::applicationName()) != MsgBoxStyle::Yes)
        return;
    if (RunState::ConfigChanged) {
        // The window may stand in the notification area.
        show();
        // Yes saves and goes on, No goes on without saving, and any other answer, such as
        // cancelling, gives up the exit.
        switch (modFunctions::AskSave()) {
        case MsgBoxStyle::Yes:
            // The order matters: SaveChanges runs only if the check found no errors. Failing
            // either one keeps the program open with the edits intact.
            if (modVerify::VerifyErrors(this, true, true) || !modProfile::SaveChanges(this, modProfile::ZVBFile, false))
                return;
            break;
        case MsgBoxStyle::No:
            break;
        default:
            return;
        }
    }
    // close() handles the close event before it returns, so the flag has to be set beforehand.
    RunState::OKToExit = true;
    // A refused close (a run under way) leaves the next close to ask again.
    if (!close())
        RunState::OKToExit = false;
}

// Names the backup that stands in the way of a new one. While one is running, or when no row is
// announced, the name comes from m_RunFile; otherwise it is the text of the announced row.
void frmMain::TellRunUnderWay()
{
    const QTreeWidgetItem *announced = AnnouncedRow();
    // completeBaseName drops only the last suffix, so a configuration name with dots stays whole:
    // "home.old.cfg" gives "home.old".
    const QString name = RunState::bBakNow || !announced ? QFileInfo(m_RunFile).completeBaseName()
                                                         : announced->text(0);
    MManipulateMsgBox::MessageBox(this,
                                  QStringLiteral("The backup ") + ShownName::escaped(name) +
                                      QStringLiteral(" is running: another backup can be started once it has ended."),
                                  MsgBoxStyle::Information);
}

// Runs or previews the selected configuration after reopening it from its file. A configuration
// open for editing is closed first, so edits on screen do not enter the run unless they were
// saved.
void frmMain::RunSelected(bool preview)
{
    if (lvConfig->selectedItems().isEmpty())
        return;
    // A true answer from CloseBackup stops the command here, before anything is opened or started.
    if (RunState::EditingBackup && modFunctions::CloseBackup())
        return;
    // The run always takes the configuration as stored in its file.
    if (!modFunctions::OpenBackup())
        return;
    if (preview)
        DoPreview();
    else
        DoBackup();
}

// Opens the archive viewer on a backup of the open configuration or, if none is open, of the first
// selected one. Where the settings are both custom and dated the user picks the file; otherwise
// the record of the last written archive supplies it.
void frmMain::ShowFiles()
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    // An open configuration is enough by itself; the selection matters only when none is being
    // edited.
    if (!RunState::EditingBackup && selected.isEmpty())
        return;
    QWidget *viewer = ProgramWindows::load(QStringLiteral("frmList"));
    if (!viewer)
        return;

    QString archive;
    // The folders end in "/" or not, as they were typed or built.
    const auto join = [](const QString &folder, const QString &file) {
        // Avoids a missing or doubled separator: "/b" and "/b/" joined with "x.zip" both give
        // "/b/x.zip".
        return DestinationRule::withTrailingSeparator(folder) + file;
    };
    if (RunState::EditingBackup) {
        const auto text = [this](const char *name) {
            return NamedControls::text(NamedControls::require(this, QLatin1String(name)));
        };
        const auto ticked = [this](const char *name) {
            return NamedControls::checkValue(NamedControls::require(this, QLatin1String(name))) != 0;
        };
        if (ticked("chkCustom") && ticked("chkDated")) {
            // With optAnd set, the dialog starts in the custom folder below the destination, so
            // "/b" and "daily" give "/b/daily"; otherwise it starts in the destination itself.
            const bool both = NamedControls::optionValue(NamedControls::require(this, QStringLiteral("optAnd")));
            archive = PickArchive(both ? join(text("txtDest"), text("txtCusDir")) : text("txtDest"), text("txtFileName"));
            if (archive.isEmpty())
                return;
        } else {
            // The path built from the form's fields goes along with the configuration file, as the
            // stored settings do in the branch below.
            archive = ArchiveRecord::lastWritten(modProfile::ZVBFile, join(text("txtFullPath"), text("txtFileName")));
        }
    } else {
        const QString configuration = modFunctions::ConfigurationPath(selected.first()->text(0));
        const DestinationRule::Settings settings = DestinationRule::Settings::fromConfigurationFile(configuration);
        // The same choice as above, made from the stored file because the form holds no values for
        // a configuration that is not open.
        if (settings.custom && settings.dated) {
            archive = PickArchive(join(settings.baseDir, settings.customName), settings.fileName);
            if (archive.isEmpty())
                return;
        } else {
            // The archive its last run wrote, under whatever name it was kept.
            archive = ArchiveRecord::lastWritten(configuration, DestinationRule::archive(settings));
        }
    }
    // The viewer is known here only as a widget loaded by name, so the interface is found at run
    // time. The path must be set before the contents are updated below.
    if (auto *link = dynamic_cast<ArchiveViewerLink *>(viewer))
        link->setArchivePath(archive);
    wEffects::ShowWindow(this, viewer, 0, this, false);
    // The method is looked up by name when the line runs, so renaming it in the viewer still
    // compiles but leaves the list without its update.
    QMetaObject::invokeMethod(viewer, "UpdateZipContentsList");
}

// Lets the user choose an archive, starting from the given folder and file name. Returns an empty
// text on cancel, which ShowFiles takes as the sign to stop without showing the viewer.
QString frmMain::PickArchive(const QString &folder, const QString &fileName)
{
    CDlg &dialog = CommonDialog();
    dialog.setFilter(
        QStringLiteral("Zip files (*.zip)|*.zip|Self-extracting zip files (*.exe)|*.exe|All files (*.*)|*.*"));
    dialog.setInitDir(folder);
    dialog.setFileName(fileName);
    dialog.setDialogTitle(QStringLiteral("Select backup to view"));
    // The two flags are added to those the dialog already has: 0x1000 and 0x80000 together set
    // 0x81000 and clear nothing.
    dialog.setFlags(dialog.Flags() | OFN_FILEMUSTEXIST | OFN_EXPLORER);
    dialog.ShowOpen(this);
    return dialog.OpenCancelled() ? QString() : dialog.FileName();
}

// Flips the InfoTips state and carries it to the options page and the command's tick. If the
// options window or its page cannot be had, the state and the tick still change.
void frmMain::SwitchInfoTips(QAction *Command)
{
    m_InfoTips = !m_InfoTips;
    // Must be set before the property and cleared after it. ToggleInfoTips ends in this method, so
    // a call back from the check box would flip the state a second time and undo the switch.
    RunState::InSetchkInfo = true;
    // Setting the box sets the window's tips up again; the flag keeps it from calling back.
    if (QWidget *options = ProgramWindows::load(QStringLiteral("frmAppOptions")))
        if (QWidget *page = NamedControls::find(options, QStringLiteral("ApplicationOptions")))
            page->setProperty("chkShowInfoTips", m_InfoTips ? 1 : 0);
    CommandFrame::SetChecked(Command, m_InfoTips ? 1 : 0);
    RunState::InSetchkInfo = false;
}

// Finds the drive the CD commands act on: the one for the selected configuration's destination, or
// the default choice when a configuration is being edited or none is selected. Callers must expect
// null.
DiscEngine *frmMain::MenuWriter() const
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    if (RunState::EditingBackup || selected.isEmpty())
        return RunDiscStep::Writer();
    const QString file = modFunctions::ConfigurationPath(selected.first()->text(0));
    // Reads the destination from the stored file, as no open form holds the values of a
    // configuration that is only selected.
    return RunDiscStep::Writer(modProfile::GetProfileString(QStringLiteral("Destination"), QStringLiteral("BaseDir"), file));
}

void frmMain::ShowDiscInfo()
{
    DiscEngine *writer = MenuWriter();
    // Without a writer the window is not even loaded, and the command ends quietly.
    QWidget *window = writer ? ProgramWindows::load(QStringLiteral("frmDiscInfo")) : nullptr;
    // The call is matched by method name and by argument types as spelled here, so a changed
    // signature in the window shows up only when the command is used.
    if (window)
        QMetaObject::invokeMethod(window, "ShowDiscInfo", Q_ARG(DiscEngine *, writer), Q_ARG(QWidget *, this));
}

void frmMain::EraseDisc()
{
    DiscEngine *writer = MenuWriter();
    // A missing writer or an erase that did not take place ends here, with no message and no
    // eject.
    if (!writer || !RunDiscStep::EraseWithDialog(*writer))
        return;
    MManipulateMsgBox::MessageBox(this, QStringLiteral("The disc in ") + ShownName::escaped(WriterLists::selectedRow(*writer)) +
                                            QStringLiteral(" was erased."),
                                  MsgBoxStyle::Information);
    // Comes after the message box has been answered, so the tray does not open while the result is
    // still on screen.
    writer->EjectTray();
}
