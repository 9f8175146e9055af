// The main window's share of scheduled runs: the scheduler's timer, the announcement of a
// due configuration in the slide-in notice, its queue while the program is busy, and
// deferring and resetting a configuration's status.
#include "program/mainwindow/frmmain.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "platform/system/shownname.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/schedulertick.h"
#include "program/settings/schedulepanel.h"
#include "program/store/appsettings.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/stringtable.h"
#include "program/wizard/noticewindow.h"

#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace {

using namespace ConfigurationList;

const QString DeferCaption = QStringLiteral("&Defer");
// Where the notice keeps the key of the configuration it announces.
constexpr const char *NoticeTag = "Tag";

// "Preparing to backup using configuration ", followed by the name.
QString announcementText()
{
    return StringTable::LoadResString(159).value_or(QString());
}

// The notice's time: the options' warning period in whole seconds from 1 to the longest
// the page takes, 10 when it is no number; in milliseconds.
qint32 warningDelay()
{
    constexpr double DefaultSeconds = 10;
    bool number = false;
    double seconds = Profile::toNumber(modFunctions::BackupOption(QStringLiteral("WarningPeriod")), &number);
    if (!number)
        seconds = DefaultSeconds;
    return qint32(std::clamp(std::round(seconds), 1.0, double(modFunctions::LongestWarningPeriod))) * 1000;
}

// A damaged configuration is never written: it keeps its bytes for whoever mends it.
bool writeStatus(const QString &file, const QString &status)
{
    return !file.isEmpty() && !isDamaged(file) &&
           Profile::writeString(file, QStringLiteral("Backup"), QStringLiteral("Status"), status);
}

// A deferral or a reset of its status takes the current row's configuration out of the
// queue before the row is read again.
void currentLeavesQueue(const ListView &list)
{
    if (QTreeWidgetItem *row = list.currentItem())
        leaveQueue(*row);
}

} // namespace

void frmMain::tmrSchedule_Timer()
{
    modSchedule::CheckTime();
}

void frmMain::selectConfigurationRow(QTreeWidgetItem *row)
{
    lvConfig->clearSelection();
    lvConfig->setCurrentItem(row);
    row->setSelected(true);
}

void frmMain::DoScheduled(qint16 Index)
{
    QTreeWidgetItem *row = lvConfig->topLevelItem(Index - 1);
    if (!row)
        return;
    RunState::InScheduled = true;
    selectConfigurationRow(row);
    ShowAppTip(announcementText() + row->text(Name), warningDelay(), true, true, DeferCaption,
               modFunctions::GetPicture(QStringLiteral("When16")));
    if (AppTip)
        AppTip->setProperty(NoticeTag, ListView::itemKey(row));
    else
        // No notice can be shown: the run starts as when a notice ends.
        RunAnnounced(row);
}

void frmMain::QueueScheduled(qint16 Index)
{
    QTreeWidgetItem *row = lvConfig->topLevelItem(Index - 1);
    if (!row)
        return;
    row->setText(Status, Queued);
    // Another window that merely shows (a viewer, the tip of the day) holds the run back
    // too, but the list's "Queued" says enough: the box names an editing session only
    // when there is one.
    if (RunState::EditingBackup && !RunState::bBakNow && !RunState::InScheduled)
        MManipulateMsgBox::MessageBox(this,
                                      QStringLiteral("The backup ") + ShownName::escaped(row->text(Name)) +
                                          QStringLiteral(" has been queued ") +
                                          QStringLiteral("pending the end of the current editing session"),
                                      MsgBoxStyle::Information);
}

void frmMain::EndScheduled()
{
    RunState::InScheduled = false;
    FollowSelectedRow();
}

QTreeWidgetItem *frmMain::AnnouncedRow() const
{
    const QString key = AppTip ? AppTip->property(NoticeTag).toString() : QString();
    return key.isEmpty() ? nullptr : lvConfig->itemByKey(key);
}

void frmMain::AppTip_ButtonClicked(const QString &caption)
{
    if (caption != DeferCaption)
        return;
    QTreeWidgetItem *row = AnnouncedRow();
    if (!row) {
        EndScheduled();
        return;
    }
    selectConfigurationRow(row);
    DoDefer();
}

void frmMain::AppTip_TipClosing(const QString &)
{
    // Only the announcement of a scheduled run starts anything.
    const QObject *label = AppTip ? NamedControls::find(AppTip, QStringLiteral("TipText")) : nullptr;
    if (!label || !label->property("text").toString().startsWith(announcementText()))
        return;
    QTreeWidgetItem *row = AnnouncedRow();
    if (!row || row->text(Status) == Deferred) {
        EndScheduled();
        return;
    }
    // A window, a run started meanwhile or a configuration being edited: announced again later.
    if (modSchedule::BusyBesidesScheduled()) {
        QueueScheduled(qint16(lvConfig->indexOfTopLevelItem(row) + 1));
        EndScheduled();
        return;
    }
    RunAnnounced(row);
}

void frmMain::RunAnnounced(QTreeWidgetItem *row)
{
    selectConfigurationRow(row);
    const QString name = row->text(Name);
    lvConfig_ItemClick();
    if (!modFunctions::OpenBackup()) {
        RunLog::applicationError(QStringLiteral("The configuration ") + name +
                                 QStringLiteral(" could not be opened: its scheduled backup did not run."));
        EndScheduled();
        return;
    }
    // The run stays unattended; its end clears InScheduled.
    DoBackup();
}

void frmMain::DoDefer()
{
    if (!RunState::EditingBackup) {
        const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
        if (!selected.isEmpty())
            writeStatus(rowFile(*selected.first()), Deferred);
    } else {
        auto *panel = findChild<SchedulePanel *>();
        const bool deferred = panel->chkDeferred->isChecked();
        panel->enableSchedule(!deferred);
        panel->OptManual[0]->setEnabled(!deferred);
        panel->OptManual[1]->setEnabled(!deferred);
        writeStatus(modProfile::ZVBFile, deferred ? Deferred : OK);
    }
    // The announcement is over before the list shows the status: the selected row's
    // summary follows it.
    RunState::InScheduled = false;
    currentLeavesQueue(*lvConfig);
    ZVBFileList(true);
}

void frmMain::DoResetStatus()
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    if (!selected.isEmpty())
        writeStatus(rowFile(*selected.first()), OK);
    currentLeavesQueue(*lvConfig);
    ZVBFileList(true);
}

void frmMain::miBDefer_Click()
{
    if (RunState::EditingBackup)
        findChild<SchedulePanel *>()->chkDeferred->setChecked(true);
    else if (!lvConfig->selectedItems().isEmpty())
        DoDefer();
}

void frmMain::miBResetStatus_Click()
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    if (RunState::EditingBackup)
        findChild<SchedulePanel *>()->chkDeferred->setChecked(false);
    else if (!selected.isEmpty())
        DoResetStatus();
    if (!selected.isEmpty() && selected.first()->text(Status) != Damaged)
        selected.first()->setText(Status, OK);
}
