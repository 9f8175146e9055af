#include "program/schedule/configurationlist.h"

#include "platform/clock/clock.h"
#include "platform/profile/inifile.h"
#include "platform/system/apppath.h"
#include "platform/system/regionalformat.h"
#include "program/run/destinationpaths.h"
#include "program/schedule/datetext.h"
#include "program/schedule/modschedule.h"
#include "program/store/appsettings.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modprofile.h"
#include "program/store/openbackup.h"
#include "program/store/programkeys.h"
#include "program/store/trustedfiles.h"
#include "program/ui/listview.h"
#include "program/ui/mlistview.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace ConfigurationList {

namespace {

const QString Extension = QStringLiteral(".ZVB");
const QString BackupSection = QStringLiteral("Backup");
const QString WhenSection = QStringLiteral("When");
// The instant a Next Run cell stands for.
constexpr int NextRunInstantRole = Qt::UserRole;
constexpr int NextRunReckonedRole = Qt::UserRole + 1;

QString stored(const IniFile &file, const QString &section, const QString &key)
{
    return modProfile::GetProfileString(file, section, key);
}

// The results of runs that their configuration files could not take, by absolute path.
struct UnsavedResult
{
    QString status;
    // The run when it succeeded.
    clsScheduleInfo::SuccessfulRun lastSuccess;
};

QHash<QString, UnsavedResult> &unsavedResults()
{
    static QHash<QString, UnsavedResult> results;
    return results;
}

UnsavedResult unsavedResult(const QString &path)
{
    return unsavedResults().value(QFileInfo(path).absoluteFilePath());
}

// When each configuration's last run failed, by its absolute path (this session only).
QHash<QString, QDateTime> &failedRuns()
{
    static QHash<QString, QDateTime> failures;
    return failures;
}

// The status the list shows: the one a run could not store, else the file's. "Queued",
// which earlier versions saved from the list, is no status of the configuration: it
// reads as the last run's result that the file still shows.
QString statusOf(const IniFile &file, const QString &path)
{
    if (const UnsavedResult unsaved = unsavedResult(path); !unsaved.status.isEmpty())
        return unsaved.status;
    if (!file.contains(BackupSection, QStringLiteral("Status")))
        return NeverRun;
    const QString saved = stored(file, BackupSection, QStringLiteral("Status"));
    if (saved != Queued)
        return saved;
    return stored(file, WhenSection, QStringLiteral("LastSuccessful")).isEmpty() ? NeverRun : OK;
}

// The status the list shows: a run the program did not finish, until a run ends (whose
// result the file or the program then holds), else the status. A deferral stays shown.
QString shownStatus(const IniFile &file, const QString &path, const QString &status)
{
    const bool unfinished = status != Deferred && unsavedResult(path).status.isEmpty() &&
                            file.contains(BackupSection, ProgramKeys::Unfinished);
    return unfinished ? Unfinished : status;
}

// A retry after an error waits out the pause from the failure.
clsScheduleInfo::NextRun pacedRetry(const clsScheduleInfo::NextRun &next, const QString &path)
{
    const auto failed = failedRuns().constFind(QFileInfo(path).absoluteFilePath());
    if (failed == failedRuns().cend())
        return next;
    const QDateTime earliest = failed->addSecs(RetryPauseSeconds);
    if (next.at.isValid() && next.at < earliest)
        return {DateText::runTime(earliest), earliest};
    return next;
}

clsScheduleInfo::NextRun nextRun(const IniFile &file, const QString &path, const QString &status,
                                 const QDateTime &at = {})
{
    if (stored(file, WhenSection, QStringLiteral("OptManual")) != QStringLiteral("False"))
        return {Manual, {}};
    if (status == Deferred)
        return {};
    const QString delay = modFunctions::BackupOption(QStringLiteral("RequiredDelay"));
    clsScheduleInfo::NextRun next = modSchedule::CalcNextBackup(path, delay, unsavedResult(path).lastSuccess, at);
    // A run the program did not finish is caught up once, as a missed required run is.
    if (next.at.isValid() && file.contains(BackupSection, ProgramKeys::Unfinished))
        next = clsScheduleInfo::CatchUpRun(delay, at);
    return status == Error ? pacedRetry(next, path) : next;
}

// Large and small icon numbers by status.
std::pair<int, int> iconsOf(const QString &status)
{
    if (status == Deferred)
        return {3, 12};
    if (status == OK)
        return {4, 13};
    if (status == Error || status == Unfinished)
        return {5, 14};
    return {1, 10};
}

// The destination folder by the list's form of the destination rule, then the archive's
// file name.
QString destinationOf(const IniFile &file, const QString &path)
{
    const QString base = DestinationRule::folder(DestinationRule::Settings::fromConfigurationFile(path),
                                                 DestinationRule::Use::ConfigurationList);
    return DestinationRule::withTrailingSeparator(base) + file.value(QStringLiteral("Destination"),
                                                                     QStringLiteral("FileName"));
}

bool holdsNoConfiguration(const IniFile &file, IniFile::LoadResult loaded)
{
    return loaded == IniFile::LoadResult::Loaded && (file.sections().isEmpty() || file.toText().contains(QChar(0)));
}

// A damaged file shows no run, no schedule and no destination: it holds none.
void showAsDamaged(QTreeWidgetItem &row)
{
    row.setText(Status, Damaged);
    const auto [large, small] = iconsOf(Error);
    ListView::setItemIcons(&row, large, small);
    for (const Column column : {LastSuccessful, Destination})
        row.setText(column, QString());
    showNextRun(row, {});
    row.setData(LastSuccessful, Qt::FontRole, QVariant());
    row.setData(LastSuccessful, Qt::ForegroundRole, QVariant());
}

// Fills the row's cells and icons from its configuration file. A queued row stays
// queued, whatever its file says.
void readRow(QTreeWidgetItem &row, bool queued)
{
    const QString path = rowFile(row);
    IniFile::LoadResult loaded = IniFile::LoadResult::Missing;
    const IniFile file = IniFile::load(path, &loaded);
    if (holdsNoConfiguration(file, loaded)) {
        showAsDamaged(row);
        return;
    }
    const QString status = statusOf(file, path);
    const QString shown = shownStatus(file, path, status);
    row.setText(Status, queued ? Queued : shown);
    const auto [large, small] = iconsOf(shown);
    ListView::setItemIcons(&row, large, small);
    const QDateTime unsavedSuccess = unsavedResult(path).lastSuccess.finished;
    const QString lastSuccessful = stored(file, WhenSection, QStringLiteral("LastSuccessful"));
    if (unsavedSuccess.isValid())
        row.setText(LastSuccessful, DateText::runTime(unsavedSuccess));
    else if (!lastSuccessful.isEmpty())
        row.setText(LastSuccessful, DateText::shown(lastSuccessful));
    else if (isRunning(row))
        // A run that ended without a success leaves no text of its own: its "Running"
        // would otherwise stay and keep the scheduler away from the row.
        row.setText(LastSuccessful, QString());
    // A row read from its file is no longer marked as running.
    row.setData(LastSuccessful, Qt::FontRole, QVariant());
    row.setData(LastSuccessful, Qt::ForegroundRole, QVariant());
    showNextRun(row, nextRun(file, path, status));
    row.setText(Destination, destinationOf(file, path));
}

// The configuration files of the folder: plain files whose names end in ".ZVB" (case
// kept), hidden ones left out, and those the program may not trust.
QStringList configurationFiles()
{
    QStringList names;
    const QDir configurations(folder());
    for (const QString &name : configurations.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (name.endsWith(Extension) && name.size() > Extension.size()
            && TrustedFiles::trusted(configurations.filePath(name), QStringLiteral("The configuration")))
            names << name;
    return names;
}

void sortByColumn(ListView &list)
{
    const int column = list.sortKey();
    if (column < 0 || column >= list.columnCount())
        return;
    const QString header = list.columnText(column);
    const int order = int(list.sortOrder());
    if (header == u"Name" || header == u"Status" || header == u"Destination")
        MListView::SortColumn(list, column + 1, MListView::SortText, order);
    else if (header == u"Last Successful" || header == u"Next Run")
        MListView::SortColumn(list, column + 1, MListView::SortDates, order);
}

} // namespace

QString folder()
{
    return AppPath::inProgramFolder(QStringLiteral("Configurations"));
}

QString rowFile(const QTreeWidgetItem &row)
{
    return modFunctions::ConfigurationPath(row.text(Name));
}

clsScheduleInfo::NextRun NextRunOf(const QString &path, const QDateTime &at)
{
    const IniFile file = IniFile::load(path);
    return nextRun(file, path, statusOf(file, path), at);
}

void showNextRun(QTreeWidgetItem &row, const clsScheduleInfo::NextRun &next)
{
    row.setText(NextRun, next.text);
    row.setData(NextRun, NextRunInstantRole, next.at);
    row.setData(NextRun, NextRunReckonedRole, Clock::now());
}

bool reckonedBeforeClockSetBack(const QTreeWidgetItem &row, const QDateTime &now, qint64 marginSeconds)
{
    const QDateTime reckoned = row.data(NextRun, NextRunReckonedRole).toDateTime();
    return reckoned.isValid() && now < reckoned.addSecs(-marginSeconds);
}

std::optional<QDateTime> nextRunAt(const QTreeWidgetItem &row)
{
    const QString text = row.text(NextRun);
    const QDateTime kept = row.data(NextRun, NextRunInstantRole).toDateTime();
    if (kept.isValid() && DateText::runTime(kept) == text)
        return kept;
    return RegionalFormat::toDateTime(text);
}

void setUnsavedResult(const QString &path, const QString &status, const clsScheduleInfo::SuccessfulRun &lastSuccess)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (status.isEmpty()) {
        unsavedResults().remove(key);
        return;
    }
    // A failure keeps the last success that was not stored.
    const clsScheduleInfo::SuccessfulRun kept =
        lastSuccess.finished.isValid() ? lastSuccess : unsavedResults().value(key).lastSuccess;
    unsavedResults().insert(key, {status, kept});
}

QString ownStatus(const QString &path)
{
    return statusOf(IniFile::load(path), path);
}

void leaveQueue(QTreeWidgetItem &row)
{
    if (row.text(Status) == Queued)
        row.setText(Status, QString());
}

bool isDamaged(const QString &path)
{
    IniFile::LoadResult loaded = IniFile::LoadResult::Missing;
    const IniFile file = IniFile::load(path, &loaded);
    return holdsNoConfiguration(file, loaded);
}

QString damagedText(const QString &path)
{
    return QStringLiteral("The configuration ") + path +
           QStringLiteral(" is damaged (it is empty or holds no settings that can be read): it cannot be run.");
}

void noteRunEnd(const QString &path, bool failed)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (failed)
        failedRuns().insert(key, Clock::now());
    else
        failedRuns().remove(key);
}

bool isRunning(const QTreeWidgetItem &row)
{
    const QString text = row.text(LastSuccessful);
    return text == Running || text == Previewing;
}

} // namespace ConfigurationList

namespace modFunctions {

void ZVBFileList(ListView &lvConfig, bool RefreshCurrentItem)
{
    using namespace ConfigurationList;
    if (RefreshCurrentItem && lvConfig.rowCount() == 0)
        return;
    QTreeWidgetItem *current = lvConfig.currentItem();
    const int CurSel = current && current->isSelected() ? lvConfig.indexOfTopLevelItem(current) : -1;
    const QString selectedKey = CurSel >= 0 ? ListView::itemKey(current) : QString();

    if (RefreshCurrentItem) {
        // Without a current row there is nothing to refresh.
        if (!current)
            return;
        readRow(*current, current->text(Status) == Queued);
    } else {
        // The queue lives in the rows: it outlasts the refill. Only the run of a queued
        // configuration, a deferral or a reset of its status takes it out.
        QSet<QString> queued;
        for (int index = 0; index < lvConfig.rowCount(); ++index) {
            const QTreeWidgetItem *row = lvConfig.topLevelItem(index);
            if (row->text(Status) == Queued)
                queued << ListView::itemKey(row);
        }
        lvConfig.clear();
        for (const QString &fileName : configurationFiles()) {
            const QString name = fileName.chopped(Extension.size());
            QTreeWidgetItem *row = lvConfig.addItem(name);
            // The key keeps the name's full stop: "Weekly." for Weekly.ZVB.
            ListView::setItemKey(row, name + u'.');
            readRow(*row, queued.contains(name + u'.'));
        }
    }

    MListView::SetupListView(lvConfig, true, false);
    sortByColumn(lvConfig);

    // The configuration selected before, wherever the refill and the sort put it; by its
    // position only when it is gone.
    QTreeWidgetItem *selected = nullptr;
    if (CurSel >= 0) {
        selected = RefreshCurrentItem ? current : lvConfig.itemByKey(selectedKey);
        if (!selected)
            selected = lvConfig.topLevelItem(CurSel);
    }
    lvConfig.clearSelection();
    if (selected) {
        lvConfig.setCurrentItem(selected);
        selected->setSelected(true);
        lvConfig.scrollToItem(selected);
        if (MainWindowLink *link = MainWindowLink::find())
            link->SetWithIni();
    }
}

} // namespace modFunctions
