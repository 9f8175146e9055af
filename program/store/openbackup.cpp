#include "program/store/openbackup.h"

#include "platform/controls/folderview.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/apppath.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/trustedfiles.h"
#include "program/ui/changemarking.h"
#include "program/ui/setnodes.h"

#include <QCoreApplication>
#include <QTreeView>
#include <QTreeWidget>

namespace modFunctions {

namespace {

QTreeWidget &configurationList(QWidget &form)
{
    return NamedControls::require<QTreeWidget>(&form, QStringLiteral("lvConfig"));
}

// The selected row of the list, counted from 1; 0 for none.
int selectedRow(QTreeWidget &list)
{
    const QList<QTreeWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? 0 : list.indexOfTopLevelItem(selected.first()) + 1;
}

// Selects row n (from 1) alone; false when the list has no such row.
bool selectRow(QTreeWidget &list, int row)
{
    QTreeWidgetItem *item = row >= 1 ? list.topLevelItem(row - 1) : nullptr;
    if (!item)
        return false;
    list.clearSelection();
    list.setCurrentItem(item);
    item->setSelected(true);
    return true;
}

// Lets the window messages waiting be handled (timers may run here).
void processPendingMessages()
{
    QCoreApplication::processEvents();
}

// Settles the unsaved edits of the configuration open for editing, against its own file
// (modProfile::ZVBFile), before another one is opened. False when the open
// configuration must stay as it is: the question cancelled, or a wanted save that
// failed its check or its writing.
bool settleOpenConfiguration(QWidget &form)
{
    if (!RunState::ConfigChanged)
        return true;
    // A change mark with nothing open for editing has nothing to save.
    if (!RunState::EditingBackup) {
        RunState::ConfigChanged = false;
        return true;
    }
    switch (AskSave()) {
    case MsgBoxStyle::Yes:
        if (modCommon::VerifyErrors(&form, true, true))
            return false;
        return modProfile::SaveChanges(&form, modProfile::ZVBFile, false);
    case MsgBoxStyle::No:
        RunState::ConfigChanged = false;
        return true;
    default:
        return false;
    }
}

bool openInto(QWidget &form, MainWindowLink &link)
{
    QString file;
    if (RunState::InQuickBackup) {
        file = AppPath::programFolder() + QStringLiteral("/Configurations/Templates/QuickBackup.ZVB");
    } else {
        QTreeWidget &list = configurationList(form);
        const int row = selectedRow(list);
        if (row < 1)
            return false;
        file = ConfigurationPath(list.topLevelItem(row - 1)->text(0));
    }
    // Another user's file, or one in a folder where anyone may put his own in its place,
    // is neither shown nor run.
    if (!TrustedFiles::trusted(file, RunState::InQuickBackup ? QStringLiteral("The template") : QStringLiteral("The configuration")))
        return false;
    if (!settleOpenConfiguration(form))
        return false;
    modProfile::ZVBFile = file;

    if (RunState::InScheduled) {
        RunState::OverrideChangedScope loading;
        modProfile::Initialize(&form, modProfile::ZVBFile, false, false);
        modCommon::RecheckConfiguration(&form);
        link.setCollapseVisible(true);
        return true;
    }

    QWidget &sources = NamedControls::require(&form, QStringLiteral("lstSource"));
    auto &tree = NamedControls::require<FolderView>(&form, QStringLiteral("dirSource"));
    {
        RunState::OverrideChangedScope loading;
        // Open for editing before any message is handled: the window's first activation,
        // which may come meanwhile (restored after a run at start-up), leaves it open.
        RunState::EditingBackup = true;
        NamedControls::clearItems(sources);
        tree.Enumerate();
        processPendingMessages();
        modProfile::Initialize(&form, modProfile::ZVBFile, false, false);

        modCommon::ShowStatus(QStringLiteral("Setting Field Tree..."));
        modCommon::SetNodes(&form);
        processPendingMessages();
        link.BuildSummary(QString());

        // The tree fills the source list again from its ticks.
        NamedControls::clearItems(sources);
        tree.ListCheckedNodes(tree.TreeView()->model()->index(0, 0));

        link.ShowEditingTabs();
        modCommon::RecheckConfiguration(&form);
        modCommon::ShowStatus(QStringLiteral("Ready..."));
        link.setCollapseVisible(true);
        if (RunState::IsCollapsed)
            link.DoCollapse();
    }
    link.setDiscardVisible(true);
    return true;
}

} // namespace

QString ConfigurationPath(const QString &name)
{
    return AppPath::programFolder() + QStringLiteral("/Configurations/") + name + QStringLiteral(".ZVB");
}

bool OpenBackup()
{
    QWidget *form = ProgramWindows::mainWindow();
    MainWindowLink *link = MainWindowLink::find();
    const bool opened = form && link && openInto(*form, *link);
    if (!opened)
        RunState::InQuickBackup = false;
    return opened;
}

bool CloseBackup()
{
    QWidget *form = ProgramWindows::mainWindow();
    MainWindowLink *link = MainWindowLink::find();
    if (!form || !link)
        return false;
    QTreeWidget &list = configurationList(*form);

    const bool running = RunState::InQuickBackup || RunState::InScheduled || RunState::InPreview || RunState::bBakNow;
    if (!modProfile::ZVBFile.isEmpty() && RunState::ConfigChanged && !running) {
        switch (AskSave()) {
        case MsgBoxStyle::Yes:
            if (modCommon::VerifyErrors(form, true, true))
                return true;
            if (!modProfile::SaveChanges(form, modProfile::ZVBFile, false))
                return true;
            break;
        case MsgBoxStyle::No:
            RunState::LastConfig = qint16(selectedRow(list));
            break;
        default:
            selectRow(list, RunState::LastConfig);
            return true;
        }
    }

    if (selectRow(list, RunState::LastConfig)) {
        modProfile::ZVBFile = ConfigurationPath(list.topLevelItem(RunState::LastConfig - 1)->text(0));
        if (RunState::InScheduled && RunState::IsCollapsed)
            link->HideTabs();
        else
            link->ShowJustSummary();
    } else if (!RunState::InScheduled) {
        link->SetNoIni();
    }

    link->setDiscardVisible(false);
    link->setSaveEnabled(false);
    RunState::EditingBackup = false;
    RunState::ConfigChanged = false;
    return false;
}

} // namespace modFunctions
