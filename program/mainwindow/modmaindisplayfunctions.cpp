/*
 * Switches the main window between its states: no configuration selected, the summary of one, and
 * a run under way. Each state function looks up the main window, returns at once if there is none,
 * then sets commands, tabs and the shared RunState flags. The layout functions read those flags
 * and which widgets are hidden, so the state has to be set before DoResize or DoCollapse is
 * called. SetWithIni only sets commands, and ShowJustSummary calls it once the summary page is up.
 * SetInBackup prepares the window for a run, and ClearProgress resets the bars and hides the
 * status area.
 */
#include "program/mainwindow/modmaindisplayfunctions.h"

#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modsummary.h"
#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/controls/folderview.h"
#include "platform/desktop/trayicon.h"
#include "program/run/archiverecord.h"
#include "program/run/destinationpaths.h"
#include "program/schedule/configurationlist.h"
#include "program/settings/generaloptions.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/runlog.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/modclosebtn.h"
#include "program/ui/pb.h"
#include "program/ui/twips.h"

#include <optional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace modMainDisplayFunctions {

namespace {

// Null when there is no main window or it is of another class; callers have to test for it.
frmMain *mainForm()
{
    return qobject_cast<frmMain *>(ProgramWindows::mainWindow());
}

// Commands the window's design does not hold (the template window's "miTPClone") are
// passed over.
void enable(frmMain &form, std::initializer_list<const char *> keys, bool enabled)
{
    for (const char *key : keys)
        if (QAction *command = form.DSXP->Commands(QLatin1String(key)))
            command->setEnabled(enabled);
}

// The existence tests of the commands: a file, never a folder; no message either way.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The selected configuration's file, for the tests of a configuration not open.
QString selectedConfigurationFile(const frmMain &form)
{
    // Only the first selected row counts, and its first column holds the configuration's name.
    const QList<QTreeWidgetItem *> selected = form.lvConfig->selectedItems();
    return selected.isEmpty() ? QString() : modFunctions::ConfigurationPath(selected.first()->text(0));
}

// A control's text on the window's panels; empty while the panel is not there.
QString panelText(const frmMain &form, const char *name)
{
    const QWidget *control = NamedControls::find(&form, QLatin1String(name));
    return control ? NamedControls::text(*control) : QString();
}

int panelCheck(const frmMain &form, const char *name)
{
    const QWidget *control = NamedControls::find(&form, QLatin1String(name));
    return control ? NamedControls::checkValue(*control) : 0;
}

bool backupLogExists(const frmMain &form)
{
    // With a configuration open, the log's name comes from the options page, not the file, so a
    // change not yet saved counts. A missing page or an empty name means no log.
    if (RunState::EditingBackup) {
        const QWidget *page = NamedControls::find(&form, QStringLiteral("GeneralOptions"));
        return page && fileExists(page->property("LogFileName").toString());
    }
    const QString file = selectedConfigurationFile(form);
    if (file.isEmpty())
        return false;
    return fileExists(modProfile::GetProfileString(QStringLiteral("GeneralOptions"), QStringLiteral("LogFileName"), file));
}

bool archiveExists(const frmMain &form)
{
    if (RunState::EditingBackup) {
        // The bitwise test is non-zero only when both boxes are checked (1 & 1); with either at 0
        // the archive has to be looked up. With both checked, the answer is yes without looking
        // for a file.
        if ((panelCheck(form, "chkCustom") & panelCheck(form, "chkDated")) != 0)
            return true;
        return fileExists(ArchiveRecord::lastWritten(modProfile::ZVBFile,
                                                     panelText(form, "txtFullPath") + u'/' + panelText(form, "txtFileName"),
                                                     ArchiveRecord::Match::Size));
    }
    const QString file = selectedConfigurationFile(form);
    if (file.isEmpty())
        return false;
    const DestinationRule::Settings settings = DestinationRule::Settings::fromConfigurationFile(file);
    // The same rule as for an open configuration, here with the settings read from the selected
    // one's file.
    if (settings.custom && settings.dated)
        return true;
    return fileExists(ArchiveRecord::lastWritten(file, DestinationRule::archive(settings), ArchiveRecord::Match::Size));
}

} // namespace

void SetNoIni()
{
    frmMain *form = mainForm();
    if (!form)
        return;
    QTabWidget *tabs = form->SSTab1;
    tabs->hide();
    const QTreeWidgetItem *current = form->lvConfig->currentItem();
    // The current row can stay current after its selection is cleared, so both are tested.
    const bool bSwitch = current && current->isSelected();
    for (int tab : {frmMain::TabFrom, frmMain::TabTo, frmMain::TabOptions, frmMain::TabProgress})
        tabs->setTabEnabled(tab, false);
    // A hidden tab cannot be current: tab 0 is made visible first.
    tabs->setTabVisible(frmMain::TabSummary, true);
    tabs->setCurrentIndex(frmMain::TabSummary);
    // Pending events are handled here, so their handlers run while the commands and ZVBFile still
    // hold their former values.
    QCoreApplication::processEvents();

    enable(*form, {"miFNew", "miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails", "miHShowInfoTips"}, true);
    enable(*form, {"miFDelete", "miFProperties", "miLBackup", "miBRun", "miBPreview", "miTPClone", "miVMoreInfo",
                   "miRShowFiles", "miNCloneConfiguration"},
           bSwitch);
    enable(*form, {"miBStop", "miBResetStatus", "miBDefer", "miFSave"}, false);

    if (auto *tree = qobject_cast<FolderView *>(NamedControls::find(form, QStringLiteral("dirSource")))) {
        tree->setReqListView(qobject_cast<QAbstractItemView *>(NamedControls::find(form, QStringLiteral("lstSource"))));
        tree->ClearChecks();
    }

    modProfile::ZVBFile.clear();
    form->SetCaption();
    RunState::ConfigChanged = false;
    tabs->setVisible(bSwitch);
    form->cmdCollapse->setVisible(bSwitch);
    // DoCollapse is a toggle, so it is called only when the layout is the wrong one: collapsed
    // with a row selected, or expanded with none. In the other two cases the layout already fits.
    if (RunState::IsCollapsed == bSwitch)
        DoCollapse();
}

void SetWithIni()
{
    frmMain *form = mainForm();
    if (!form)
        return;
    enable(*form, {"miFNew", "miFDelete", "miFProperties", "miCLargeIcons", "miCSmallIcons", "miCList", "miCDetails",
                   "miHShowInfoTips", "miBRun", "miBPreview", "miBResetStatus", "miBDefer", "miTPClone",
                   "miVMoreInfo", "miNCloneConfiguration"},
           true);
    enable(*form, {"miBStop"}, false);
    // This test and the next take their answer from the open panels or the selected row's file,
    // depending on EditingBackup, so that flag has to be right before this call.
    enable(*form, {"miLBackup"}, backupLogExists(*form));
    enable(*form, {"miRShowFiles"}, archiveExists(*form));
    enable(*form, {"miFSave"}, RunState::EditingBackup);
}

void ShowJustSummary()
{
    frmMain *form = mainForm();
    if (!form)
        return;
    modCommon::ShowStatus(QStringLiteral("Building Summary"));
    // The hourglass pointer, also taken back when the summary fails.
    struct WaitCursor
    {
        WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    };
    // Held in an optional so that the pointer can be put back before "Ready..." is shown, while an
    // exception on the way still restores it through the destructor.
    std::optional<WaitCursor> wait(std::in_place);
    // Hides all tabs, so that only the summary, made visible again below, is offered.
    HideTabs();
    modSummary::BuildSummary(form, modProfile::ZVBFile);
    QTabWidget *tabs = form->SSTab1;
    tabs->hide();
    tabs->setTabVisible(frmMain::TabSummary, true);
    tabs->setTabEnabled(frmMain::TabSummary, true);
    tabs->setCurrentIndex(frmMain::TabSummary);
    form->cmdCollapse->show();
    tabs->show();
    // The summary page is seen only in the expanded layout.
    if (RunState::IsCollapsed)
        DoCollapse();
    SetWithIni();
    wait.reset();
    modCommon::ShowStatus(QStringLiteral("Ready..."));
    DoResize();
}

void HideTabs()
{
    frmMain *form = mainForm();
    if (!form)
        return;
    // The tab control itself stays hidden afterwards; the caller has to show it again.
    form->SSTab1->hide();
    for (int tab = form->SSTab1->count() - 1; tab >= 0; --tab)
        form->SSTab1->setTabVisible(tab, false);
}

void SetInBackup()
{
    frmMain *form = mainForm();
    if (!form)
        return;

    // The action after the run can still be changed while it runs.
    form->cmbPostRun->clear();
    // The run's box gets the same actions in the same order as the options page, so that the index
    // copied after them picks the same one. Without that page the box stays empty.
    if (auto *general = qobject_cast<GeneralOptions *>(NamedControls::find(form, QStringLiteral("GeneralOptions")))) {
        const QComboBox *postRun = general->PostRunCombo();
        for (int ct = 0; ct < postRun->count(); ++ct)
            form->cmbPostRun->addItem(postRun->itemText(ct));
        form->cmbPostRun->setCurrentIndex(postRun->currentIndex());
    }

    form->txTrace->clear();
    // The status area and bBakNow have to be set before DoResize below: it gives the status area
    // room only if that is not hidden, and shows the status bar's progress bars only while bBakNow
    // is true and the window is collapsed.
    form->picStatus->show();
    RunState::bBakNow = true;

    // Of the menu bar only the Backup menu, of the toolbar only Stop can be used.
    for (QAction *tool : form->DSXP->Tools(QStringLiteral("bandMenu1")))
        tool->setEnabled(tool->objectName() == u"mnuBackup");
    enable(*form, {"miBStop"}, true);
    enable(*form, {"miBRun", "miBResetStatus", "miBDefer", "miFNew", "miLBackup", "miRShowFiles", "miBPreview"}, false);
    for (QAction *tool : form->DSXP->Tools(QStringLiteral("bandMainTB")))
        tool->setEnabled(tool->objectName() == u"miBStop");

    form->cmdCancel->setEnabled(true);
    form->cmdDiscard->hide();
    QTabWidget *tabs = form->SSTab1;
    // Stops short of the last tab, which keeps its state: of six tabs, 0 to 4 would be disabled.
    for (int tab = 0; tab <= tabs->count() - 2; ++tab)
        tabs->setTabEnabled(tab, false);
    form->Tray1->setIconFrame(1);

    ListView *list = form->lvConfig;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (RunState::InQuickBackup) {
        // The quick backup has no row of its own.
        list->clearSelection();
    } else if (!selected.isEmpty()) {
        using namespace ConfigurationList;
        QTreeWidgetItem *row = selected.first();
        row->setText(LastSuccessful, RunState::InPreview ? Previewing : Running);
        row->setText(Status, QString());
        ListView::setItemIcons(row, 2, 11);
        QFont bold = row->font(LastSuccessful);
        bold.setBold(true);
        row->setFont(LastSuccessful, bold);
        row->setForeground(LastSuccessful, QColor(Qt::red));
        list->scrollToItem(row);
    }

    RunState::FirstStatus = false;
    tabs->setTabVisible(frmMain::TabProgress, true);
    tabs->setCurrentIndex(frmMain::TabProgress);
    DoResize();
    // Lets the window paint its running state before the run itself begins.
    QCoreApplication::processEvents();

    RunLog::open();
    modCloseBtn::EnableCloseButton(form, false);
    form->setAcceptDrops(false);
    tabs->setAcceptDrops(false);

    RunState::CurDisk = 0;
    RunState::TimeBak = Clock::now();
    // Taken from the same clock reading as the time, so a start around midnight cannot pair one
    // day's time with the next day's date.
    RunState::DateBak = RunState::TimeBak.date();
    RunState::RunTime.start();
}

void ClearProgress()
{
    frmMain *form = mainForm();
    if (!form)
        return;
    form->MajorStatus->setValue(0);
    form->AltMajorStatus->setValue(0);
    form->MajorStatus->setCaption(QString());
    form->MinorStatus->setValue(0);
    form->AltMinorStatus->setValue(0);
    // Hidden before DoResize, which then gives the log the status area's room. bBakNow is not
    // changed here: while it is still true, a collapsed window keeps showing the bars in its
    // status bar.
    form->picStatus->hide();
    DoResize();
}

} // namespace modMainDisplayFunctions
