// The archive viewer's commands: its menus, toolbar and pop-up menu, opening another
// archive, selecting every row and the finds.
#include "program/viewers/frmlist.h"

#include "program/viewers/stepwisefind.h"

#include "platform/controls/commandframe.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/store/mainwindowlink.h"
#include "program/ui/cdlg.h"
#include "program/ui/commandsymbols.h"
#include "program/ui/inputbox.h"
#include "program/ui/listrows.h"
#include "program/ui/mlistview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/weffects.h"
#include "program/viewers/frmfileinfo.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/stepwisefind.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// One row of the table BuildCommands turns into an action. The texts are read as Latin-1, so a
// character outside that set would show wrongly.
struct CommandText
{
    // The click handler gets this text back as the action's object name, so it has to match its
    // spelling in EngineCommands, in the bars of BuildCommands and in the handlers of
    // DSXP_CommandClick.
    const char *key;
    const char *caption;
    // Where this is empty, QAction falls back on the caption, so Exit's tool button still shows a
    // tip.
    const char *tooltip;
    const char *description;
    QStyle::StandardPixmap picture;
};

// Qt's own pictures lie below SP_CustomBase, so this value and the one after it cannot be mistaken
// for a picture of the style. BuildCommands has to sort both out before it asks the style.
constexpr auto NoPicture = QStyle::SP_CustomBase;
// Exit's cross in the palette's text colour: the style draws its cross in a fixed black
// that a dark toolbar hides.
constexpr auto ExitSymbol = QStyle::StandardPixmap(QStyle::SP_CustomBase + 1);

// The order here does not set the order on the bars; the lists in BuildCommands do. A new command
// needs a row here and a handler in DSXP_CommandClick, and a key in EngineCommands if it starts
// the engine.
const CommandText Commands[] = {
    {"miFOpen", "&Open Archive", "Open Archive", "Open an existing archive", QStyle::SP_DialogOpenButton},
    {"miFExit", "E&xit", "", "Exit the viewer", ExitSymbol},
    {"miFByName", "&By Name", "Search By Name", "Search open archive using name", QStyle::SP_FileDialogContentsView},
    {"miFGlobally", "&Globally...", "Global Search", "Search all attributes of open archive",
     QStyle::SP_FileDialogDetailedView},
    {"miSFindNext", "Find &Next", "Find Next Occurrence", "Repeat previous find", QStyle::SP_ArrowForward},
    {"miVFileInfo", "&File Info...", "Show File Information", "Show file information for open archive",
     QStyle::SP_FileDialogInfoView},
    {"miARestore", "&Restore File(s)...", "Restore Selected File(s)", "Restore selected files", QStyle::SP_ArrowDown},
    {"miADelete", "&Delete File(s)...", "Delete Selected File(s)", "Remove selected files from archive",
     QStyle::SP_TrashIcon},
    {"miATest", "&Test Zip File", "Test File", "Test the open archive", QStyle::SP_DialogApplyButton},
    {"miSSelectAll", "Select &All", "", "Select all files in list", NoPicture},
};

// The commands that start the window's engine: unavailable while it is busy.
const char *const EngineCommands[] = {"miFOpen", "miARestore", "miADelete", "miATest", "miVFileInfo"};

// Pairs of a caption and its pattern, all separated by bars: a missing bar would shift every pair
// after it.
const QString ArchiveFilter =
    QStringLiteral("Zip files (*.zip)|*.zip|Self-extracting zip files (*.exe)|*.exe|All files (*.*)|*.*");
constexpr long OpenFlags = 4108;

} // namespace

// All actions are made first, because the menus and the toolbar are then filled by looking the
// actions up by key.
void frmList::BuildCommands()
{
    m_Commands = new CommandFrame(DSXP);
    for (const CommandText &command : Commands) {
        QAction *action = m_Commands->AddCommand(QLatin1String(command.key), QLatin1String(command.caption),
                                                 QLatin1String(command.description));
        action->setToolTip(QLatin1String(command.tooltip));
        if (command.picture == ExitSymbol)
            action->setIcon(CommandSymbols::icon(CommandSymbols::Symbol::Exit));
        else if (command.picture != NoPicture)
            action->setIcon(style()->standardIcon(command.picture));
    }
    // One connection serves every command, whichever menu, button or shortcut set it off; the
    // object name tells them apart.
    connect(m_Commands, &CommandFrame::CommandClick, this,
            [this](QAction *command) { DSXP_CommandClick(command->objectName()); });
    // Puts the same QAction on each bar rather than a copy, so that one setEnabled in
    // UpdateCommands greys a command in the menu, the toolbar and the pop-up menu together.
    const auto fill = [this](QWidget *bar, std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            bar->addAction(m_Commands->Commands(QLatin1String(key)));
    };

    QMenuBar *menuBand = m_Commands->AddMenuBand(QStringLiteral("Zipviewer Menu"));
    QMenu *mnuFile = m_Commands->AddMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    fill(mnuFile, {"miFOpen", "miFExit"});
    QMenu *mnuSearch = m_Commands->AddMenu(QStringLiteral("mnuSearch"), QStringLiteral("&Search"));
    QMenu *miSFind = m_Commands->AddMenu(QStringLiteral("miSFind"), QStringLiteral("&Find"), QStringLiteral("Find text..."));
    fill(miSFind, {"miFByName", "miFGlobally"});
    // The submenu goes in before Find Next is filled in, which puts it above that command.
    mnuSearch->addMenu(miSFind);
    fill(mnuSearch, {"miSFindNext"});
    QMenu *mnuView = m_Commands->AddMenu(QStringLiteral("mnuView"), QStringLiteral("&View"));
    fill(mnuView, {"miVFileInfo"});
    QMenu *mnuActions = m_Commands->AddMenu(QStringLiteral("mnuActions"), QStringLiteral("&Actions"));
    fill(mnuActions, {"miARestore", "miADelete", "miATest"});
    for (QMenu *menu : {mnuFile, mnuSearch, mnuView, mnuActions})
        menuBand->addMenu(menu);

    QToolBar *toolBand = m_Commands->AddToolBand(QStringLiteral("Zipviewer Toolbar"));
    toolBand->setMovable(false);
    toolBand->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fill(toolBand, {"miFOpen", "miARestore", "miADelete", "miATest", "miFByName", "miFGlobally", "miFExit"});

    // This menu needs no caption, since it is not added to the menu band.
    fill(m_Commands->AddMenu(QStringLiteral("mnuPopup"), QString()),
         {"miARestore", "miADelete", "miATest", "miFByName", "miFGlobally"});

    // Select All stands on no bar: its shortcut is the way to it.
    QAction *selectAll = m_Commands->Commands(QStringLiteral("miSSelectAll"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget. Added to the window itself, with
    // the window as its context, Ctrl+A works wherever the focus is in it.
    addAction(selectAll);
}

// Takes the state from Busy() at the moment of the call, so it has to run again whenever that
// state changes. The finds, Select All and Exit stay available throughout.
void frmList::UpdateCommands()
{
    const bool idle = !Busy();
    for (const char *key : EngineCommands)
        m_Commands->Commands(QLatin1String(key))->setEnabled(idle);
}

void frmList::DSXP_CommandClick(const QString &key)
{
    using Handler = void (frmList::*)();
    // Built at the first click and kept. Every handler must take no arguments and return nothing
    // to fit the table.
    static const QHash<QString, Handler> handlers{
        {QStringLiteral("miFOpen"), &frmList::miFOpen_Click},
        {QStringLiteral("miFExit"), &frmList::miFExit_Click},
        {QStringLiteral("miFByName"), &frmList::miFByName_Click},
        {QStringLiteral("miFGlobally"), &frmList::miFGlobally_Click},
        {QStringLiteral("miSFindNext"), &frmList::miSFindNext_Click},
        {QStringLiteral("miSSelectAll"), &frmList::miSSelectAll_Click},
        {QStringLiteral("miVFileInfo"), &frmList::miVFileInfo_Click},
        {QStringLiteral("miARestore"), &frmList::UnzipFiles},
        {QStringLiteral("miADelete"), &frmList::RemoveFiles},
        {QStringLiteral("miATest"), &frmList::TestZip},
    };
    const auto handler = handlers.constFind(key);
    if (handler == handlers.cend())
        return;
    // The enabled state may lag behind the engine, so it is not relied on here. miFOpen_Click and
    // miVFileInfo_Click do not test Busy() themselves: without this loop they could start while
    // the engine works.
    for (const char *engineKey : EngineCommands)
        if (key == QLatin1String(engineKey) && Busy())
            return;
    (this->*(*handler))();
}

void frmList::miFOpen_Click()
{
    MainWindowLink *mainWindow = MainWindowLink::find();
    // Without the main window (the viewer alone) the viewer keeps a dialog of its own.
    if (!mainWindow && !m_OwnDialog)
        m_OwnDialog = std::make_unique<CDlg>();
    CDlg &dialog = mainWindow ? mainWindow->CommonDialog() : *m_OwnDialog;
    // The dialog may be the main window's and still hold values from another use, so name, flags
    // and filter are set each time. The empty name also marks a cancel: an old name left in place
    // would pass for a choice.
    dialog.setFileName(QString());
    dialog.setFlags(OpenFlags);
    dialog.setFilter(ArchiveFilter);
    dialog.ShowOpen(this);
    const QString chosen = dialog.FileName();
    if (chosen.isEmpty())
        return;
    // The path is set first because the listing takes no argument and reads the archive set here.
    setArchivePath(chosen);
    UpdateZipContentsList();
}

void frmList::miFExit_Click()
{
    close();
}

void frmList::miVFileInfo_Click()
{
    // A second request while the window is up is dropped; a nested call would overwrite m_fileInfo
    // and then clear it too early.
    if (bInFileInfo)
        return;
    bInFileInfo = true;
    const QString fetching = QStringLiteral("Fetching file information...");
    UpdateStatus(fetching);
    frmFileInfo information(this, *xZip, m_ZipComment);
    // Points at a local object, so it is valid only until ShowWindow returns and is cleared right
    // after.
    m_fileInfo = &information;
    wEffects::ShowWindow(this, &information, 1, this, true);
    m_fileInfo = nullptr;
    // A listing while it was shown has said how that went.
    if (lblStatus->text() == fetching)
        UpdateStatus(QString());
    bInFileInfo = false;
}

void frmList::miSSelectAll_Click()
{
    MListView::LVSelectAll(*lstMain, true);
    // Called by hand so that selecting everything is followed by the same work as a click on a
    // row.
    lstMain_Click();
    lstMain->setFocus();
}

void frmList::miFByName_Click()
{
    // The mode must be exactly "Name": Find and Find Next compare with that word, and any other
    // mode searches globally.
    Find(QStringLiteral("Name"), QStringLiteral("Enter Name to find (Partial strings allowed)"),
         QStringLiteral("Find by Name"));
}

void frmList::miFGlobally_Click()
{
    Find(QStringLiteral("Global"), QStringLiteral("Enter string to find"), QStringLiteral("Global Find"));
}

void frmList::Find(const QString &mode, const QString &prompt, const QString &title)
{
    // A running find leaves the commands within reach, so a second one is turned away before it
    // can ask for a text.
    if (m_find->running())
        return;
    const QString answer = InputBox::ask(this, prompt, title);
    // A cancelled or empty box leaves the last search as it was.
    if (answer.isEmpty())
        return;
    // Mode and text are kept before the search runs, so Find Next repeats them even if nothing is
    // found now.
    sFindMode = mode;
    sLastFindVal = answer;
    QString wanted = answer;
    // A new search covers the whole list, from the row after the selection round to it;
    // Find Next goes on from the row found to the last.
    MListView::LVFindSearch search(*lstMain, wanted, false, true, sFindMode == QLatin1String("Name"), true);
    // There are three outcomes. No value means the search ended without an answer, and nothing is
    // said; 0 means no match, and the message appears; any other number is a row counted from 1,
    // which ShowFound selects.
    const std::optional<int> row = m_find->run(search);
    if (row && !ShowFound(*row))
        MManipulateMsgBox::MessageBox(this, u'"' + ShownName::escaped(sLastFindVal) + QStringLiteral("\" not found"),
                                      MsgBoxStyle::Information, {}, true);
}

void frmList::miSFindNext_Click()
{
    // Without an earlier find there is nothing to repeat, and the command does nothing.
    if (sLastFindVal.isEmpty() || m_find->running())
        return;
    MListView::LVFindSearch search(*lstMain, sLastFindVal, false, true, sFindMode == QLatin1String("Name"));
    // The outcomes are those of Find, but a 0 here means only that no match lies further down;
    // there may be some above.
    const std::optional<int> row = m_find->run(search);
    if (row && !ShowFound(*row))
        MManipulateMsgBox::MessageBox(this, QStringLiteral("No more occurrences of \"") + ShownName::escaped(sLastFindVal) +
                                                QStringLiteral("\" found"),
                                      MsgBoxStyle::Information, {}, true);
}

// Turns a search result into a selection and returns false for "not found". Search rows count from
// 1 and list rows from 0, so a result of 5 selects row 4.
bool frmList::ShowFound(int row)
{
    if (row == 0)
        return false;
    ListRows::selectOnly(*lstMain, row - 1);
    return true;
}
