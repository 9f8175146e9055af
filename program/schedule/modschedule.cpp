#include "program/schedule/modschedule.h"

#include "platform/clock/clock.h"
#include "platform/ole/variantconvert.h"
#include "platform/profile/inifile.h"
#include "platform/system/regionalformat.h"
#include "program/run/destinationpaths.h"
#include "program/schedule/datetext.h"
#include "program/store/runlog.h"
#include "program/store/programwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>

#include <limits>

namespace modSchedule {

const QString QuickBackupFileName = QStringLiteral("QuickBackup.ZVB");

namespace {

const QString When = QStringLiteral("When");
const QString Backup = QStringLiteral("Backup");
const QString NeverRun = QStringLiteral("Never Run");
// Beside LastSuccessful, which keeps the wall-clock time as earlier versions read it.
const QString LastSuccessfulInstant = QStringLiteral("LastSuccessfulUTC");
// The instant that run started (UTC).
const QString LastStartedInstant = QStringLiteral("LastStartedUTC");
// The instant the first interval of a schedule that never ran counts from (UTC).
const QString IntervalFromInstant = QStringLiteral("IntervalFrom");
// The instant a schedule whose last successful run lay ahead of the clock goes on from (UTC).
const QString ClockBehindInstant = QStringLiteral("ClockBehindSince");
const QString MainWindowName = QStringLiteral("frmMain");
constexpr int WeekdayCount = 7;
constexpr int DaysUnit = 2; // the interval unit saved when none is chosen

std::optional<clsScheduleInfo> &record()
{
    static std::optional<clsScheduleInfo> current;
    return current;
}

QPointer<QWidget> &form()
{
    static QPointer<QWidget> current;
    return current;
}

bool isQuickBackupFile(const QString &path)
{
    return modCommon::ReturnFileName(path).compare(QuickBackupFileName, Qt::CaseInsensitive) == 0;
}

// A stored whole number that fits a 16-bit field; anything else reads as nothing.
std::optional<qint16> toShort(const QString &stored)
{
    const std::optional<qint32> number = Profile::toWhole(stored, std::numeric_limits<qint16>::min(),
                                                          std::numeric_limits<qint16>::max());
    return number ? std::optional<qint16>(qint16(*number)) : std::nullopt;
}

QString zeroOne(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The keys this module owns, in the order they are written.
const QList<std::pair<QString, QString>> &scheduleKeys()
{
    static const QList<std::pair<QString, QString>> keys{
        {When, QStringLiteral("LastSuccessful")}, {When, QStringLiteral("OptManual")},
        {When, QStringLiteral("OptAlways")},      {When, QStringLiteral("AlwaysAt")},
        {When, QStringLiteral("Every")},          {When, QStringLiteral("EveryUnit")},
        {When, QStringLiteral("Default")},        {When, QStringLiteral("Required")},
        {When, QStringLiteral("RetryAfterError")}, {When, QStringLiteral("Days")},
        {When, QStringLiteral("Daily")},          {Backup, QStringLiteral("NotBefore")},
        {Backup, QStringLiteral("NotBeforeDate")}};
    return keys;
}

clsScheduleInfo readRecord(const IniFile &ini)
{
    clsScheduleInfo info;
    const QString lastSuccessful = ini.value(When, QStringLiteral("LastSuccessful"));
    info.setLastSuccessful(lastSuccessful.isEmpty() ? NeverRun : lastSuccessful);
    info.setLastSuccessfulAt(QDateTime::fromString(ini.value(When, LastSuccessfulInstant), Qt::ISODate));
    info.setLastStartedAt(QDateTime::fromString(ini.value(When, LastStartedInstant), Qt::ISODate));
    info.setIntervalFrom(QDateTime::fromString(ini.value(When, IntervalFromInstant), Qt::ISODate));
    info.setClockBehindSince(QDateTime::fromString(ini.value(When, ClockBehindInstant), Qt::ISODate));
    info.setOptManual(ini.value(When, QStringLiteral("OptManual")) != QStringLiteral("False"));
    const QString alwaysAt = ini.value(When, QStringLiteral("AlwaysAt"));
    if (!alwaysAt.isEmpty())
        info.setAlwaysAt(alwaysAt);
    info.setOptAlways(ini.value(When, QStringLiteral("OptAlways")) == QStringLiteral("True"));
    if (const std::optional<qint32> every = clsScheduleInfo::storedInterval(ini.value(When, QStringLiteral("Every"))))
        info.setEvery(*every);
    if (const std::optional<qint16> unit = toShort(ini.value(When, QStringLiteral("EveryUnit"))))
        info.setEveryUnit(*unit);
    const QString isDefault = ini.value(When, QStringLiteral("Default"));
    if (!isDefault.isEmpty())
        info.setIsDefault(isDefault != QStringLiteral("False"));
    info.setDaily(QString::number(Profile::toNumber(ini.value(When, QStringLiteral("Daily")))));
    info.setDays(toShort(ini.value(When, QStringLiteral("Days"))).value_or(0));
    info.setNotBefore(toShort(ini.value(Backup, QStringLiteral("NotBefore"))).value_or(0));
    info.setRequired(Profile::toNumber(ini.value(When, QStringLiteral("Required"))) != 0);
    info.setRetryAfterError(Profile::toNumber(ini.value(When, QStringLiteral("RetryAfterError"))) != 0);
    const QString notBeforeDate = ini.value(Backup, QStringLiteral("NotBeforeDate"));
    if (!notBeforeDate.isEmpty())
        info.setNotBeforeDate(notBeforeDate);
    return info;
}

// A schedule at an interval that never ran and has no instant on record for its first
// interval begins it now, at the first calculation that sees it (the list's, as the
// configuration is saved, or at the program's start for a file written otherwise): the
// instant is recorded, so that later calculations count from it.
void recordFirstInterval(const QString &file, clsScheduleInfo &schedule)
{
    if (!schedule.AwaitsFirstInterval() || schedule.IntervalFrom().isValid())
        return;
    const QString now = Clock::now().toUTC().toString(Qt::ISODate);
    schedule.setIntervalFrom(QDateTime::fromString(now, Qt::ISODate));
    Profile::rewrite(file, Profile::Missing::Leave,
                     [&now](IniFile &configuration) { return configuration.setValue(When, IntervalFromInstant, now); });
}

// A stored date that cannot be read is told in the application log, once a session for
// each file, key and text: the list asks for next runs again and again.
void reportUnreadableDates(const QString &file, const clsScheduleInfo &schedule)
{
    static QSet<QString> told;
    QStringList lines;
    for (const auto &[key, text] : schedule.UnreadableDates()) {
        if (told.contains(file + u'\n' + key + u'\n' + text))
            continue;
        told.insert(file + u'\n' + key + u'\n' + text);
        lines << QStringLiteral("The date stored as %1 in %2 cannot be read: \"%3\"").arg(key, file, text);
    }
    if (!lines.isEmpty())
        RunLog::appendToApplicationLog(lines);
}

// A last successful run on record ahead of the clock (the clock was set back) would hold
// the schedule back until the clock passes it. The schedule goes on from the instant the
// program first found it so, kept in the configuration's file beside the last run (a new
// success drops it), so that a run missed while the program was not running is caught up
// at its next start, whenever that is; the clock set back below that instant too, from
// then. A file that cannot take the instant keeps it for the session. Whether the instant
// is new (the caller says so, with what follows); `stored`: whether the file took it.
bool noteClockBehind(const QString &file, clsScheduleInfo &schedule, bool &stored)
{
    static QHash<QString, QDateTime> unstored;
    if (schedule.OptManual() || !schedule.LastRunAhead())
        return false;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(Clock::now().toSecsSinceEpoch());
    const QString key = file + u'\n' + schedule.LastSuccessful();
    QDateTime since = schedule.ClockBehindSince();
    if (!since.isValid() || since > now)
        since = unstored.value(key);
    if (since.isValid() && since <= now) {
        schedule.setClockBehindSince(since);
        return false;
    }
    schedule.setClockBehindSince(now);
    const QString instant = now.toUTC().toString(Qt::ISODate);
    stored = Profile::rewrite(file, Profile::Missing::Leave, [&instant](IniFile &configuration) {
        return configuration.setValue(When, ClockBehindInstant, instant);
    });
    if (stored)
        unstored.remove(key);
    else
        unstored.insert(key, now);
    return true;
}

// What the application log says of a schedule that noteClockBehind() found going on from now.
QString clockBehindText(const QString &file, const clsScheduleInfo &schedule, const clsScheduleInfo::NextRun &next,
                        bool stored)
{
    const QString now = DateText::runTime(schedule.ClockBehindSince());
    QString text = QStringLiteral("The clock (%1) is behind the last successful run of %2 (%3): its schedule goes on "
                                  "from %1, as if that run had ended then")
                       .arg(now, file, DateText::shown(schedule.LastSuccessful()));
    // A missed run is caught up at an interval, and when required at a time of day.
    if (next.at.isValid())
        text += QStringLiteral("; its next run is at ") + next.text +
                (schedule.Required() || !schedule.optAlways()
                     ? QStringLiteral(", or at the first start after it when the program is not running then")
                     : QString());
    return text + (stored ? QStringLiteral(".")
                          : QStringLiteral(". That instant could not be written to the configuration: a later start "
                                           "goes on from its own time."));
}

// Selects one of two option buttons and clears the other.
void choose(QRadioButton *selected, QRadioButton *other)
{
    selected->setChecked(true);
    other->setChecked(false);
}

// A picker shows the stored date, or the value it had before any configuration set it:
// nothing of the configuration opened before may stay in it.
void setDate(QDateTimeEdit &picker, const QString &stored)
{
    static const QDateTime unset(QDate(2000, 1, 1), QTime(0, 0));
    picker.setDateTime(RegionalFormat::toDateTime(stored).value_or(unset));
}

// Shows exactly the weekdays whose bits are set; a value outside 0 to 127 ticks none.
void showWeekdays(const QWidget *window, double days)
{
    for (int index = 1; index <= WeekdayCount; ++index)
        NamedControls::require<QCheckBox>(window, QStringLiteral("chkDays"), index).setChecked(false);
    if (days < 0 || days >= 1 << WeekdayCount)
        return;
    const int bits = int(days);
    for (int index = WeekdayCount; index >= 1; --index) {
        if (bits & (1 << (index - 1)))
            NamedControls::require<QCheckBox>(window, QStringLiteral("chkDays"), index).setChecked(true);
    }
}

// Sets the controls in the order the schedule panel expects: each assignment runs the
// panel's reactions, and the weekdays come after Daily so that they survive.
void showSchedule(const IniFile &ini, const QWidget *window)
{
    const auto lineEdit = [window](const QString &name) { return &NamedControls::require<QLineEdit>(window, name); };
    const auto checkBox = [window](const QString &name) { return &NamedControls::require<QCheckBox>(window, name); };
    const auto radio = [window](const QString &name, int index = -1) {
        return index < 0 ? &NamedControls::require<QRadioButton>(window, name)
                         : &NamedControls::require<QRadioButton>(window, name, index);
    };
    const auto number = [&ini](const QString &section, const QString &key) {
        return Profile::toNumber(ini.value(section, key));
    };

    const QString lastSuccessful = ini.value(When, QStringLiteral("LastSuccessful"));
    lineEdit(QStringLiteral("LastSuccessful"))->setText(lastSuccessful.isEmpty() ? NeverRun : DateText::shown(lastSuccessful));

    const bool manual = ini.value(When, QStringLiteral("OptManual")) != QStringLiteral("False");
    QRadioButton *manualButton = radio(QStringLiteral("OptManual"), 0);
    QRadioButton *scheduledButton = radio(QStringLiteral("OptManual"), 1);
    manual ? choose(manualButton, scheduledButton) : choose(scheduledButton, manualButton);

    setDate(NamedControls::require<QDateTimeEdit>(window, QStringLiteral("dtAlwaysAt")),
            ini.value(When, QStringLiteral("AlwaysAt")));

    const bool always = ini.value(When, QStringLiteral("OptAlways")) == QStringLiteral("True");
    always ? choose(radio(QStringLiteral("optAlways")), radio(QStringLiteral("optEach")))
           : choose(radio(QStringLiteral("optEach")), radio(QStringLiteral("optAlways")));

    // A number too large for the pages is shown at the longest interval they take; none
    // clears the box, so nothing of the configuration shown before stays in it.
    const QString every = ini.value(When, QStringLiteral("Every"));
    const std::optional<qint32> interval = clsScheduleInfo::storedInterval(every);
    lineEdit(QStringLiteral("txEvery"))
        ->setText(interval && *interval == clsScheduleInfo::LongestInterval ? QString::number(*interval) : every);

    // No unit, or none the list holds, shows the unit a save writes for none.
    const std::optional<qint16> unit = toShort(ini.value(When, QStringLiteral("EveryUnit")));
    auto &unitList = NamedControls::require<QComboBox>(window, QStringLiteral("cmbEvery"));
    unitList.setCurrentIndex(unit && *unit >= -1 && *unit < unitList.count() ? *unit : DaysUnit);

    checkBox(QStringLiteral("chkDaily"))->setChecked(number(When, QStringLiteral("Daily")) != 0);
    showWeekdays(window, number(When, QStringLiteral("Days")));
    checkBox(QStringLiteral("chkNotBefore"))->setChecked(number(Backup, QStringLiteral("NotBefore")) != 0);
    checkBox(QStringLiteral("chkRequired"))->setChecked(number(When, QStringLiteral("Required")) != 0);
    checkBox(QStringLiteral("chkRetryAfterError"))->setChecked(number(When, QStringLiteral("RetryAfterError")) != 0);

    setDate(NamedControls::require<QDateTimeEdit>(window, QStringLiteral("dtNotBefore")),
            ini.value(Backup, QStringLiteral("NotBeforeDate")));
}

} // namespace

void LoadSchedule(const QString &sZVBFile, bool bToDisplay)
{
    if (isQuickBackupFile(sZVBFile))
        return;
    const IniFile ini = IniFile::load(sZVBFile);
    if (!bToDisplay) {
        record() = readRecord(ini);
        return;
    }
    const QWidget *mainWindow = ProgramWindows::find(MainWindowName);
    if (!mainWindow)
        NamedControls::raiseNotFound(MainWindowName);
    showSchedule(ini, mainWindow);
}

bool SaveSchedule(IniFile &configuration, QWidget *pForm)
{
    form() = pForm;
    for (const auto &[section, key] : scheduleKeys())
        configuration.removeKey(section, key);

    bool stored = true;
    const auto write = [&configuration, &stored](const QString &section, const QString &key,
                                                 const QString &value) {
        stored = configuration.setValue(section, key, value) && stored;
    };

    if (pForm && pForm->objectName() == MainWindowName) {
        const QString lastSuccessful = GetControl<QLineEdit>(QStringLiteral("LastSuccessful"))->text();
        if (!lastSuccessful.isEmpty())
            write(When, QStringLiteral("LastSuccessful"), DateText::stored(lastSuccessful));
    }
    write(When, QStringLiteral("OptManual"), VariantConvert::boolText(GetControl<QRadioButton>(QStringLiteral("OptManual"), 0)->isChecked()));
    write(When, QStringLiteral("OptAlways"), VariantConvert::boolText(GetControl<QRadioButton>(QStringLiteral("optAlways"))->isChecked()));
    write(When, QStringLiteral("AlwaysAt"),
          RegionalFormat::storedForm(GetControl<QDateTimeEdit>(QStringLiteral("dtAlwaysAt"))->dateTime()));
    write(When, QStringLiteral("Every"), GetControl<QLineEdit>(QStringLiteral("txEvery"))->text());
    const int unit = GetControl<QComboBox>(QStringLiteral("cmbEvery"))->currentIndex();
    write(When, QStringLiteral("EveryUnit"), QString::number(unit == -1 ? DaysUnit : unit));
    write(When, QStringLiteral("Default"), VariantConvert::boolText(!GetControl<QRadioButton>(QStringLiteral("optAlways"))->isChecked()));
    write(When, QStringLiteral("Required"), zeroOne(GetControl<QCheckBox>(QStringLiteral("chkRequired"))->isChecked()));
    write(When, QStringLiteral("RetryAfterError"),
          zeroOne(GetControl<QCheckBox>(QStringLiteral("chkRetryAfterError"))->isChecked()));
    if (GetControl<QCheckBox>(QStringLiteral("chkDaily"))->isChecked()) {
        write(When, QStringLiteral("Days"), QStringLiteral("0"));
        write(When, QStringLiteral("Daily"), zeroOne(true));
    } else {
        int days = 0;
        for (int i = 0; i < WeekdayCount; ++i) {
            if (GetControl<QCheckBox>(QStringLiteral("chkDays"), i + 1)->isChecked())
                days += 1 << i;
        }
        write(When, QStringLiteral("Days"), QString::number(days));
    }
    write(Backup, QStringLiteral("NotBefore"), zeroOne(GetControl<QCheckBox>(QStringLiteral("chkNotBefore"))->isChecked()));
    write(Backup, QStringLiteral("NotBeforeDate"),
          RegionalFormat::storedForm(GetControl<QDateTimeEdit>(QStringLiteral("dtNotBefore"))->dateTime()));
    return stored;
}

bool SaveSchedule(const QString &sZVBFile, QWidget *pForm)
{
    return Profile::rewrite(sZVBFile, Profile::Missing::Create,
                            [pForm](IniFile &configuration) { return SaveSchedule(configuration, pForm); });
}

bool RecordLastSuccessful(const QString &sZVBFile, const clsScheduleInfo::SuccessfulRun &run)
{
    return Profile::rewrite(sZVBFile, Profile::Missing::Leave,
                            [&run](IniFile &configuration) { return RecordLastSuccessful(configuration, run); });
}

bool RecordLastSuccessful(IniFile &configuration, const clsScheduleInfo::SuccessfulRun &run)
{
    // The schedule goes on from this run, whatever the clock did before it.
    configuration.removeKey(When, ClockBehindInstant);
    configuration.removeKey(When, LastStartedInstant);
    return configuration.setValue(When, QStringLiteral("LastSuccessful"), RegionalFormat::storedForm(run.finished)) &&
           configuration.setValue(When, LastSuccessfulInstant, run.finished.toUTC().toString(Qt::ISODate)) &&
           (!run.started.isValid() ||
            configuration.setValue(When, LastStartedInstant, run.started.toUTC().toString(Qt::ISODate)));
}

clsScheduleInfo::NextRun CalcNextBackup(const QString &sZVBFile, const QString &requiredDelay,
                                        const clsScheduleInfo::SuccessfulRun &lastSuccess, const QDateTime &at)
{
    // The quick backup is only ever run by hand.
    if (isQuickBackupFile(sZVBFile))
        return {QStringLiteral("Manual"), {}};
    LoadSchedule(sZVBFile, false);
    if (lastSuccess.finished.isValid()) {
        // Held to the second, as the file would hold them: to the clock, read later in the
        // second the run ended, that run is no later than now.
        const auto held = [](const QDateTime &instant) {
            return instant.isValid() ? QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch()) : QDateTime();
        };
        record()->setLastSuccessful(RegionalFormat::storedForm(held(lastSuccess.finished)));
        record()->setLastSuccessfulAt(held(lastSuccess.finished).toUTC());
        record()->setLastStartedAt(held(lastSuccess.started).toUTC());
    }
    reportUnreadableDates(sZVBFile, *record());
    recordFirstInterval(sZVBFile, *record());
    bool stored = false;
    const bool behind = noteClockBehind(sZVBFile, *record(), stored);
    const clsScheduleInfo::NextRun next = record()->CalcNextBackup(requiredDelay, at);
    if (behind)
        RunLog::appendToApplicationLog({clockBehindText(sZVBFile, *record(), next, stored)});
    return next;
}

const clsScheduleInfo *SI()
{
    return record() ? &*record() : nullptr;
}

QWidget *m_Form()
{
    return form();
}

} // namespace modSchedule
