#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The schedule of one backup configuration, held for one calculation of its next run.
// A new record holds false flags, zero numbers and empty texts.
class clsScheduleInfo
{
public:
    // A configuration whose last run failed stays eligible for scheduled runs.
    void setRetryAfterError(bool value) { mvarRetryAfterError = value; }
    bool RetryAfterError() const { return mvarRetryAfterError; }

    // The chosen weekdays: bit w-1 for weekday w (1 Sunday ... 7 Saturday).
    void setDays(qint16 value) { mvarDays = value; }
    qint16 Days() const { return mvarDays; }

    // True: at a time of day (daily or on chosen weekdays); false: at an interval.
    void setOptAlways(bool value) { mvaroptAlways = value; }
    bool optAlways() const { return mvaroptAlways; }

    // A successful run by the wall clock: when it started and when it finished. A clock set
    // back while it ran has it finish before it started.
    struct SuccessfulRun
    {
        QDateTime started;
        QDateTime finished;
    };

    // A next run: its text, "d-mmm-yyyy hh:nn:ss", "Manual", or empty when there is none;
    // and for a date the instant it stands for (on the night the clocks go back one text
    // names two instants).
    struct NextRun
    {
        QString text;
        QDateTime at;
    };

    // The next run as of `at` (its second; now when not valid). requiredDelay is the
    // start-up delay for required runs as the application options hold it: a text giving
    // whole minutes.
    NextRun CalcNextBackup(const QString &requiredDelay, const QDateTime &at = {}) const;
    // The run that catches up a missed required run: `at` (now when not valid) plus the
    // start-up delay.
    static NextRun CatchUpRun(const QString &requiredDelay, const QDateTime &at = {});

    // A missed run at a time of day is caught up.
    void setRequired(bool value) { mvarRequired = value; }
    bool Required() const { return mvarRequired; }

    void setNotBeforeDate(const QString &value) { mvarNotBeforeDate = value; }
    const QString &NotBeforeDate() const { return mvarNotBeforeDate; }

    // Nonzero: an interval schedule does not run before NotBeforeDate.
    void setNotBefore(qint16 value) { mvarNotBefore = value; }
    qint16 NotBefore() const { return mvarNotBefore; }

    void setIncremental(qint16 value) { mvarIncremental = value; }
    qint16 Incremental() const { return mvarIncremental; }

    // The text of a number: nonzero runs every day, zero on the chosen weekdays.
    void setDaily(const QString &value) { mvarDaily = value; }
    const QString &Daily() const { return mvarDaily; }

    void setIsDefault(bool value) { mvarIsDefault = value; }
    bool IsDefault() const { return mvarIsDefault; }

    // The interval: Every units of EveryUnit (0 months, 1 weeks, 2 days, 3 hours, 4 minutes).
    // The longest interval the pages take: in every unit it stays inside the calendar.
    static constexpr qint32 LongestInterval = 9999;
    // A stored interval: its number, one above LongestInterval brought down to it; none
    // when the text is no number.
    static std::optional<qint32> storedInterval(const QString &text);
    void setEvery(qint32 value) { mvarEvery = value; }
    qint32 Every() const { return mvarEvery; }
    void setEveryUnit(qint16 value) { mvarEveryUnit = value; }
    qint16 EveryUnit() const { return mvarEveryUnit; }

    // A date-and-time text whose time of day is the run time.
    void setAlwaysAt(const QString &value) { mvarAlwaysAt = value; }
    const QString &AlwaysAt() const { return mvarAlwaysAt; }

    // Run only by hand: there is no next run.
    void setOptManual(bool value) { mvarOptManual = value; }
    bool OptManual() const { return mvarOptManual; }

    // The time of the last successful run as text, or "Never Run".
    void setLastSuccessful(const QString &value) { mvarLastSuccessful = value; }
    const QString &LastSuccessful() const { return mvarLastSuccessful; }

    // The instant of the last successful run where it is on record (invalid when not). The
    // text keeps the wall-clock time only, which names two instants in the hour the clocks
    // show twice; the instant settles which, as long as the text shows its time.
    void setLastSuccessfulAt(const QDateTime &value) { mvarLastSuccessfulAt = value; }
    const QDateTime &LastSuccessfulAt() const { return mvarLastSuccessfulAt; }
    // The instant that last successful run started (invalid when not on record); it counts
    // while the instant of its end does. A run at a time of day serves the run time it
    // started at (or in the day after it), also when the clock was set back while it ran
    // and it finished before that run time.
    void setLastStartedAt(const QDateTime &value) { mvarLastStartedAt = value; }
    const QDateTime &LastStartedAt() const { return mvarLastStartedAt; }

    // The instant the first interval of a schedule that has never run counts from: when the
    // program first calculated its next run, as it was saved or at a start (invalid when
    // not on record).
    void setIntervalFrom(const QDateTime &value) { mvarIntervalFrom = value; }
    const QDateTime &IntervalFrom() const { return mvarIntervalFrom; }
    // A schedule at an interval that has no run on record: its first interval counts from
    // IntervalFrom.
    bool AwaitsFirstInterval() const;
    // Whether the last successful run on record lies ahead of the clock: the clock was set
    // back since.
    bool LastRunAhead() const;
    // When the program first found the last successful run ahead of its clock, as the
    // configuration's file keeps it (invalid when it has not). Such a run counts as having
    // come at that instant, or now when the instant is not on hand or lies ahead too: the
    // schedule goes on from the clock.
    void setClockBehindSince(const QDateTime &value) { mvarClockBehindSince = value; }
    const QDateTime &ClockBehindSince() const { return mvarClockBehindSince; }

    // The stored dates this schedule uses that hold text but no readable date, as pairs of
    // key and text. An unreadable last run counts as long past (the run is caught up),
    // never as now.
    QList<std::pair<QString, QString>> UnreadableDates() const;

    bool operator==(const clsScheduleInfo &) const = default;

private:
    std::optional<QDateTime> nextAtTimeOfDay(const QDateTime &now, const QDateTime &catchUp) const;
    std::optional<QDateTime> nextDaily(const QDateTime &now, const QDateTime &catchUp, const QTime &at) const;
    std::optional<QDateTime> nextOnWeekdays(const QDateTime &now, const QDateTime &catchUp, const QTime &at) const;
    std::optional<QDateTime> nextAtInterval(const QDateTime &now, const QDateTime &catchUp) const;
    // The moment of the last successful run as recorded; nothing when none is on record. Of
    // the two instants a time shown twice stands for, the one on record, else the later one
    // that has come by now.
    std::optional<QDateTime> recordedLastRun(const QDateTime &now) const;
    // The moment the schedule counts from as the last successful run: the recorded one,
    // unless the clock has not reached it (see ClockBehindSince).
    std::optional<QDateTime> lastRun(const QDateTime &now) const;
    // Whether the instant on record settles the last successful run: the text still shows it.
    bool lastRunInstantHolds(const QDateTime &text) const;
    // Whether a successful run served the run time: one came at or after it, or the last one
    // started in it (see LastStartedAt).
    bool served(const QDateTime &runTime, const QDateTime &now) const;
    // Whether the run time has gone by: now is after it, or it was served.
    bool hasPassed(const QDateTime &runTime, const QDateTime &now) const;
    // A last successful run is on record ("Never Run" or nothing is none) but its text
    // holds no date.
    bool lastRunUnreadable() const;
    bool isChosenWeekday(const QDate &day) const;

    bool mvarRetryAfterError = false;
    qint16 mvarDays = 0;
    bool mvaroptAlways = false;
    bool mvarRequired = false;
    QString mvarNotBeforeDate;
    qint16 mvarNotBefore = 0;
    qint16 mvarIncremental = 0;
    QString mvarDaily;
    bool mvarIsDefault = false;
    qint32 mvarEvery = 0;
    qint16 mvarEveryUnit = 0;
    QString mvarAlwaysAt;
    bool mvarOptManual = false;
    QString mvarLastSuccessful;
    QDateTime mvarLastSuccessfulAt;
    QDateTime mvarLastStartedAt;
    QDateTime mvarIntervalFrom;
    QDateTime mvarClockBehindSince;
};
