#pragma once

#include "program/schedule/clsscheduleinfo.h"

#include <QString>

class ListView;
class QTreeWidgetItem;

// The main window's configuration list "lvConfig": one row per configuration file with
// its status, last successful run, next run and destination, and an icon by status. The
// scheduler tick works from these rows.
namespace ConfigurationList {

// The list's columns.
enum Column { Name = 0, Status = 1, LastSuccessful = 2, NextRun = 3, Destination = 4 };

// Texts of the status and run cells, compared exactly.
inline const QString NeverRun = QStringLiteral("Never Run ");
inline const QString OK = QStringLiteral("OK");
inline const QString Error = QStringLiteral("Error");
inline const QString Queued = QStringLiteral("Queued");
inline const QString Deferred = QStringLiteral("Deferred");
inline const QString Manual = QStringLiteral("Manual");
inline const QString Running = QStringLiteral("Running");
inline const QString Previewing = QStringLiteral("Previewing");
// A configuration file that holds no settings (Status column; wording of ours).
inline const QString Damaged = QStringLiteral("Damaged");
// A configuration whose last run the program did not finish: it ended during the run
// (Status column; wording of ours). Shown until a run of it ends; the file keeps the
// status of the run before.
inline const QString Unfinished = QStringLiteral("Unfinished");

// The folder of the configuration files.
QString folder();

// The configuration file of a row: its name followed by ".ZVB" in that folder.
QString rowFile(const QTreeWidgetItem &row);

// The next run a configuration file gives as of `at` (now when not valid): "Manual"
// unless its schedule is switched on, empty while it is deferred, else the schedule's next
// run with the options' start-up delay for required runs.
clsScheduleInfo::NextRun NextRunOf(const QString &path, const QDateTime &at = {});

// Shows the next run in the row's Next Run cell, keeping the instant it stands for and
// the clock it was reckoned on.
void showNextRun(QTreeWidgetItem &row, const clsScheduleInfo::NextRun &next);

// Whether the row's next run was reckoned on a clock that has since been set back by more
// than the margin: it lies as far too late as the clock went back.
bool reckonedBeforeClockSetBack(const QTreeWidgetItem &row, const QDateTime &now, qint64 marginSeconds);

// The instant of the row's next run: the one kept for the cell while the cell shows its
// text, else the cell's text read as a date; none when the text holds no date.
std::optional<QDateTime> nextRunAt(const QTreeWidgetItem &row);

// A configuration file that is there but is no configuration: empty, without a single
// section, or not text at all. It is listed as damaged, never run, and never written to.
bool isDamaged(const QString &path);
// What a run of a damaged configuration says.
QString damagedText(const QString &path);

// True while the row's configuration is being run or previewed.
bool isRunning(const QTreeWidgetItem &row);

// The result of a run that the configuration file could not take (read-only, its folder
// cannot be written, its disk is full): its status and, after a success, the run's start
// and end. The list shows them in place of the stored ones and the schedule counts from
// them, until the file takes a result again (an empty status forgets them).
void setUnsavedResult(const QString &path, const QString &status,
                      const clsScheduleInfo::SuccessfulRun &lastSuccess = {});

// The configuration's own status, as the list shows it when it is not queued.
QString ownStatus(const QString &path);

// Takes a queued row out of the queue; reading the row again shows its own status.
void leaveQueue(QTreeWidgetItem &row);

// A configuration whose run failed is retried by the schedule (when it asks for retries)
// no sooner than this after the failure: a run that cannot succeed until something is
// put right (a destination drive unplugged, a share or a folder that cannot be written,
// a full disk) is not started again and again, flooding the log.
constexpr qint64 RetryPauseSeconds = 5 * 60;

// Records how a run of the configuration file ended: after a failure its next run is
// at least RetryPauseSeconds away; a success forgets the failure.
void noteRunEnd(const QString &path, bool failed);

} // namespace ConfigurationList

namespace modFunctions {

// Refills the list from the configuration files (RefreshCurrentItem false), or re-reads
// its current row from its file (true). The selected configuration stays selected: a
// refill finds it again by its key, and only when it is gone selects the row at its old
// position. The list is then sorted again by its sort column.
void ZVBFileList(ListView &lvConfig, bool RefreshCurrentItem);

} // namespace modFunctions
