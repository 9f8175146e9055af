// The main window's commands: its menu bar, main toolbar and pop-up menus, and the
// dispatch of a picked command.
#include "program/mainwindow/frmmain.h"
#include "program/settings/sourcepanel.h"
#include "program/ui/listview.h"

#include "platform/controls/commandframe.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

struct CommandText
{
    const char *key;
    const char *caption;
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

// Fills a menu with the commands of the keys, in order.
void fill(QMenu *menu, const CommandFrame &frame, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        menu->addAction(frame.Commands(QLatin1String(key)));
}

} // namespace

void frmMain::buildCommands()
{
    DSXP = new CommandFrame(this);
    for (const CommandText &command : Commands)
        DSXP->AddCommand(QLatin1String(command.key), QLatin1String(command.caption), QLatin1String(command.description));
    connect(DSXP, &CommandFrame::CommandClick, this, &frmMain::DSXP_CommandClick);

    // The menu bar.
    QMenuBar *menuBand = DSXP->AddMenuBand(QStringLiteral("bandMenu1"));
    const auto addMenu = [this, menuBand](const char *key, const char *caption, const char *description = "") {
        QMenu *menu = DSXP->AddMenu(QLatin1String(key), QLatin1String(caption), QLatin1String(description));
        menuBand->addMenu(menu);
        return menu;
    };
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
    const QHash<QString, QStyle::StandardPixmap> pictures = {
        {QStringLiteral("miNConfiguration"), QStyle::SP_FileIcon},
        {QStringLiteral("miFSave"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("miFProperties"), QStyle::SP_DirOpenIcon},
        {QStringLiteral("miFDelete"), QStyle::SP_TrashIcon},
        {QStringLiteral("miCLargeIcons"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("miCSmallIcons"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("miCList"), QStyle::SP_FileDialogListView},
        {QStringLiteral("miCDetails"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("miBRun"), QStyle::SP_MediaPlay},
        {QStringLiteral("miBStop"), QStyle::SP_MediaStop},
        {QStringLiteral("miBViewLog"), QStyle::SP_FileDialogStart},
        {QStringLiteral("miHShowInfoTips"), QStyle::SP_MessageBoxQuestion},
    };
    const auto addTool = [&](QAction *command) {
        command->setIcon(style()->standardIcon(pictures.value(command->objectName())));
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
    QMenu *viewLog = DSXP->AddMenu(QStringLiteral("miBViewLog"), QStringLiteral("&View Log"),
                                   QStringLiteral("View Log Files"));
    fill(viewLog, *DSXP, {"miLApplication", "miLBackup"});
    addTool(viewLog->menuAction());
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

void frmMain::DSXP_CommandClick(QAction *Command)
{
    using Action = void (frmMain::*)();
    // Keys compared exactly; a key without an action (a menu head) does nothing.
    static const QHash<QString, Action> actions = {
        {QStringLiteral("miVMoreInfo"), &frmMain::cmdCollapse_Click},
        {QStringLiteral("miFLExclude"), &frmMain::miFLExclude_Click},
        {QStringLiteral("miFLClear"), &frmMain::miFLClear_Click},
        {QStringLiteral("miBDefer"), &frmMain::miBDefer_Click},
        {QStringLiteral("miBResetStatus"), &frmMain::miBResetStatus_Click},
        {QStringLiteral("miLApplication"), &frmMain::miLApplication_Click},
        {QStringLiteral("miLBackup"), &frmMain::cmdLog_Click},
        {QStringLiteral("miSRestore"), &frmMain::RestoreWindow},
    };
    const QString key = Command->objectName();
    if (const Action action = actions.value(key)) {
        (this->*action)();
        return;
    }
    for (int view = 0; view < 4; ++view) {
        if (key == QLatin1String(ViewCommands[view])) {
            unCheckViewButtons();
            CommandFrame::SetChecked(Command, 1);
            lvConfig->setView(ListView::View(view));
        }
    }
}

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
