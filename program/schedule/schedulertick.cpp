#include "program/schedule/schedulertick.h"

#include "platform/clock/clock.h"
#include "program/mainwindow/frmmain.h"
#include "program/schedule/configurationlist.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/mlistview.h"
#include "program/ui/windowhelpers.h"

#include <QColor>
#include <QFont>

namespace modSchedule {

namespace {

using namespace ConfigurationList;

constexpr qint64 DueMinute = 60;

// The colour of a next run by how near it is; past runs are red. A run more than an hour
// away has the list's own text colour (invalid here).
QColor nearnessColour(const QDateTime &nextRun, const QDateTime &now)
{
    if (nextRun < now.addSecs(15 * 60))
        return QColor(255, 0, 0);
    if (nextRun < now.addSecs(30 * 60))
        return QColor(255, 128, 0);
    if (nextRun < now.addSecs(60 * 60))
        return QColor(0, 64, 0);
    return QColor();
}

// Writes the colour into the Next Run cell unless it has it already; the list's own
// colour (invalid) also ends its bold. True when the cell changed.
bool setNextRunColour(QTreeWidgetItem &row, const QColor &colour)
{
    if (row.data(NextRun, Qt::ForegroundRole).value<QColor>() == colour)
        return false;
    if (colour.isValid()) {
        row.setForeground(NextRun, colour);
        return true;
    }
    row.setData(NextRun, Qt::ForegroundRole, QVariant());
    QFont font = row.font(NextRun);
    font.setBold(false);
    row.setFont(NextRun, font);
    return true;
}

bool isSkippedNextRun(const QString &text)
{
    return text.isEmpty() || text == Manual || text == Running || text == Previewing;
}

// A configuration whose last run failed is started again only when it says so.
bool isReady(const QTreeWidgetItem &row)
{
    // A run not finished is shown over the status the configuration keeps, which decides.
    const QString status = row.text(Status) == Unfinished ? ownStatus(rowFile(row)) : row.text(Status);
    if (status == Error)
        return modProfile::GetProfileValue(QStringLiteral("When"), QStringLiteral("RetryAfterError"), rowFile(row)) != 0;
    return status != Queued && status != Deferred && status != Damaged;
}

} // namespace

bool BusyBesidesScheduled()
{
    return modFunctions::InModalForm() || RunState::bBakNow || RunState::EditingBackup;
}

bool ProgramBusy()
{
    return RunState::InScheduled || BusyBesidesScheduled();
}

void CheckTime()
{
    static bool InCheckTime = false;
    auto *form = qobject_cast<frmMain *>(ProgramWindows::mainWindow());
    if (InCheckTime || !form || !form->lvConfig)
        return;
    struct TickScope
    {
        TickScope() { InCheckTime = true; }
        ~TickScope() { InCheckTime = false; }
    } tickScope;
    ListView &list = *form->lvConfig;
    // One moment for the whole tick: a next run reckoned again during it is reckoned from
    // that moment too, so that a run caught up at once is due at this very tick, whatever
    // second the clock reaches meanwhile.
    const QDateTime now = Clock::now();

    QTreeWidgetItem *earliest = nullptr;
    QDateTime earliestRun;
    bool ToRefresh = false;
    for (int index = 0; index < list.rowCount(); ++index) {
        QTreeWidgetItem *row = list.topLevelItem(index);
        const qint16 position = qint16(index + 1);
        if (!isReady(*row)) {
            if (row->text(Status) != Queued)
                ToRefresh |= setNextRunColour(*row, QColor());
            else if (!ProgramBusy()) {
                form->DoScheduled(position);
                if (list.topLevelItem(index) != row)
                    break;
            }
            continue;
        }
        if (isSkippedNextRun(row->text(NextRun)))
            continue;
        // A next run reckoned before the clock was set back lies as far ahead as the clock
        // went back: it is reckoned again.
        if (reckonedBeforeClockSetBack(*row, now, DueMinute))
            showNextRun(*row, NextRunOf(rowFile(*row), now));
        std::optional<QDateTime> nextRun = nextRunAt(*row);
        // A due minute that went by without a tick (the computer slept, a box was up)
        // would never come again: the schedule decides anew whether the missed run is
        // caught up or the next one awaited.
        if (nextRun && nextRun->addSecs(DueMinute) < now && !isRunning(*row)) {
            const QString missed = row->text(NextRun);
            showNextRun(*row, NextRunOf(rowFile(*row), now));
            nextRun = isSkippedNextRun(row->text(NextRun)) ? std::nullopt : nextRunAt(*row);
            // A run the schedule does not catch up is dropped: the log says so.
            if (!nextRun || *nextRun > now)
                RunLog::applicationError(QStringLiteral("The scheduled backup ") + row->text(Name) +
                                         QStringLiteral(" (") + missed +
                                         QStringLiteral(") was not started: its time went by while the schedule "
                                                        "could not be checked."));
            if (!nextRun)
                continue;
        }
        // A text that is no date is no next run.
        if (!nextRun)
            continue;

        ToRefresh |= setNextRunColour(*row, nearnessColour(*nextRun, now));
        if (!earliest || earliestRun > *nextRun) {
            earliest = row;
            earliestRun = *nextRun;
        }
        if (*nextRun <= now && now <= nextRun->addSecs(DueMinute)) {
            if (!ProgramBusy()) {
                form->DoScheduled(position);
                break;
            }
            if (!isRunning(*row)) {
                form->QueueScheduled(position);
                // The queue's message box lets the user change the list meanwhile.
                if (list.topLevelItem(index) != row)
                    break;
            }
        }
    }

    if (earliest && !RunState::bBakNow && list.indexOfTopLevelItem(earliest) >= 0)
        // A long name is shortened in the panel, never the time after it.
        form->setStatusPanel(2,
                             QStringLiteral("Next backup - ") + earliest->text(Name) + QStringLiteral(" (") +
                                 earliest->text(NextRun) + u')',
                             int(earliest->text(NextRun).size()) + 2);
    if (ToRefresh) {
        list.viewport()->update();
        MListView::SetupListView(list, true, false);
    }
}

} // namespace modSchedule
