#include "program/schedule/clsscheduleinfo.h"

#include "platform/clock/clock.h"
#include "platform/profile/inifile.h"
#include "platform/system/regionalformat.h"
#include "program/schedule/datetext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum class Unit { Months = 0, Weeks = 1, Days = 2, Hours = 3, Minutes = 4 };

// The clock to the whole second.
QDateTime currentSecond()
{
    return QDateTime::fromSecsSinceEpoch(Clock::now().toSecsSinceEpoch());
}

// The second of `at`, or the current one when `at` is not valid.
QDateTime secondOf(const QDateTime &at)
{
    return at.isValid() ? QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch()) : currentSecond();
}

// The start-up delay in whole minutes. Anything that is not a positive number gives no
// delay; the delay is capped at a year.
qint64 delayMinutes(const QString &requiredDelay)
{
    constexpr double MinutesInYear = 365.0 * 24 * 60;
    const double minutes = Profile::toNumber(requiredDelay);
    return qint64(std::trunc(std::clamp(minutes, 0.0, MinutesInYear)));
}

// Weekday 1 Sunday ... 7 Saturday.
int weekdayNumber(const QDate &day)
{
    return day.dayOfWeek() % 7 + 1;
}

const QString NeverRunText = QStringLiteral("Never Run");

// 30 December 1899, 00:00: before every real run.
QDateTime zeroOfDateScale()
{
    return RegionalFormat::localInstant(QDate(1899, 12, 30), QTime(0, 0));
}

// Whether two instants show the same local date and time, to the second.
bool sameWallClock(const QDateTime &one, const QDateTime &other)
{
    const QDateTime a = one.toLocalTime();
    const QDateTime b = other.toLocalTime();
    return a.date() == b.date() && a.time().msecsSinceStartOfDay() / 1000 == b.time().msecsSinceStartOfDay() / 1000;
}

QDateTime runTimeOn(const QDate &day, const QTime &at)
{
    return RegionalFormat::localInstant(day, at);
}

} // namespace

clsScheduleInfo::NextRun clsScheduleInfo::CalcNextBackup(const QString &requiredDelay, const QDateTime &at) const
{
    if (mvarOptManual)
        return {QStringLiteral("Manual"), {}};
    const QDateTime now = secondOf(at);
    const QDateTime catchUp = now.addSecs(60 * delayMinutes(requiredDelay));
    const std::optional<QDateTime> next =
        mvaroptAlways ? nextAtTimeOfDay(now, catchUp) : nextAtInterval(now, catchUp);
    if (!next)
        return {};
    return {DateText::runTime(*next), *next};
}

clsScheduleInfo::NextRun clsScheduleInfo::CatchUpRun(const QString &requiredDelay, const QDateTime &at)
{
    const QDateTime catchUp = secondOf(at).addSecs(60 * delayMinutes(requiredDelay));
    return {DateText::runTime(catchUp), catchUp};
}

std::optional<QDateTime> clsScheduleInfo::lastRun(const QDateTime &now) const
{
    const std::optional<QDateTime> recorded = recordedLastRun(now);
    if (!recorded || *recorded <= now)
        return recorded;
    return mvarClockBehindSince.isValid() && mvarClockBehindSince <= now ? mvarClockBehindSince : now;
}

bool clsScheduleInfo::LastRunAhead() const
{
    const QDateTime now = currentSecond();
    const std::optional<QDateTime> recorded = recordedLastRun(now);
    return recorded && *recorded > now;
}

std::optional<QDateTime> clsScheduleInfo::recordedLastRun(const QDateTime &now) const
{
    // The text keeps the wall-clock time only: a run in the second showing of a time the
    // clocks show twice would otherwise count an hour early, and be due again at once.
    const std::optional<QDateTime> first = RegionalFormat::toDateTime(mvarLastSuccessful);
    if (!first)
        return std::nullopt;
    if (lastRunInstantHolds(*first))
        return mvarLastSuccessfulAt;
    const QDateTime last = RegionalFormat::lastShowing(*first);
    return last <= now ? last : *first;
}

bool clsScheduleInfo::lastRunUnreadable() const
{
    const QString text = mvarLastSuccessful.trimmed();
    return !text.isEmpty() && text != NeverRunText && !RegionalFormat::toDateTime(mvarLastSuccessful);
}

bool clsScheduleInfo::lastRunInstantHolds(const QDateTime &text) const
{
    // The instant on record counts while the text still shows it (a program that does not
    // keep the instant may have written the text since).
    return mvarLastSuccessfulAt.isValid() && sameWallClock(mvarLastSuccessfulAt, text);
}

bool clsScheduleInfo::served(const QDateTime &runTime, const QDateTime &now) const
{
    const std::optional<QDateTime> last = lastRun(now);
    if (last && *last >= runTime)
        return true;
    const std::optional<QDateTime> text = RegionalFormat::toDateTime(mvarLastSuccessful);
    return text && lastRunInstantHolds(*text) && mvarLastStartedAt.isValid() && mvarLastStartedAt >= runTime &&
           mvarLastStartedAt < runTime.addDays(1);
}

bool clsScheduleInfo::hasPassed(const QDateTime &runTime, const QDateTime &now) const
{
    return now > runTime || served(runTime, now);
}

bool clsScheduleInfo::AwaitsFirstInterval() const
{
    const QString last = mvarLastSuccessful.trimmed();
    return !mvarOptManual && !mvaroptAlways && mvarEvery > 0 && (last.isEmpty() || last == NeverRunText);
}

QList<std::pair<QString, QString>> clsScheduleInfo::UnreadableDates() const
{
    QList<std::pair<QString, QString>> unreadable;
    if (mvarOptManual)
        return unreadable;
    if (lastRunUnreadable())
        unreadable.append({QStringLiteral("LastSuccessful"), mvarLastSuccessful});
    if (mvaroptAlways && !RegionalFormat::toDateTime(mvarAlwaysAt))
        unreadable.append({QStringLiteral("AlwaysAt"), mvarAlwaysAt});
    if (!mvaroptAlways && mvarNotBefore != 0 && !RegionalFormat::toDateTime(mvarNotBeforeDate))
        unreadable.append({QStringLiteral("NotBeforeDate"), mvarNotBeforeDate});
    return unreadable;
}

std::optional<QDateTime> clsScheduleInfo::nextAtTimeOfDay(const QDateTime &now,
                                                          const QDateTime &catchUp) const
{
    // Without a readable run time there is nothing to schedule.
    const std::optional<QDateTime> alwaysAt = RegionalFormat::toDateTime(mvarAlwaysAt);
    if (!alwaysAt)
        return std::nullopt;
    const QTime at = alwaysAt->time();
    if (Profile::toNumber(mvarDaily) != 0)
        return nextDaily(now, catchUp, at);
    return nextOnWeekdays(now, catchUp, at);
}

// Daily: today's run time while it is still ahead (or exactly now), else tomorrow's. A
// required schedule is caught up when the most recent run time that has gone by was not
// served.
std::optional<QDateTime> clsScheduleInfo::nextDaily(const QDateTime &now, const QDateTime &catchUp,
                                                    const QTime &at) const
{
    const QDate today = now.date();
    const bool todayPassed = hasPassed(runTimeOn(today, at), now);
    const QDateTime mostRecent = runTimeOn(todayPassed ? today : today.addDays(-1), at);
    if (mvarRequired && !served(mostRecent, now))
        return catchUp;
    return runTimeOn(todayPassed ? today.addDays(1) : today, at);
}

bool clsScheduleInfo::isChosenWeekday(const QDate &day) const
{
    // Only the seven weekday bits of a value 0 to 255 count.
    const int bits = (mvarDays >= 0 && mvarDays <= 255) ? mvarDays : 0;
    return bits & (1 << (weekdayNumber(day) - 1));
}

// On the chosen weekdays: the first chosen day from today (while today's run time is
// still ahead) or from tomorrow. A required schedule is caught up when the most recent
// chosen run time that has gone by was not served; one that never ran is caught up once
// today's run time has passed.
std::optional<QDateTime> clsScheduleInfo::nextOnWeekdays(const QDateTime &now, const QDateTime &catchUp,
                                                         const QTime &at) const
{
    const QDate today = now.date();
    const bool todayPassed = hasPassed(runTimeOn(today, at), now);
    const int firstOffset = todayPassed ? 1 : 0;
    if (mvarRequired) {
        const std::optional<QDateTime> last = lastRun(now);
        if (!last && todayPassed)
            return catchUp;
        if (last) {
            for (int back = 1 - firstOffset; back <= 7; ++back) {
                const QDate day = today.addDays(-back);
                if (isChosenWeekday(day)) {
                    if (!served(runTimeOn(day, at), now))
                        return catchUp;
                    break;
                }
            }
        }
    }
    for (int ahead = firstOffset; ahead <= 7; ++ahead) {
        const QDate day = today.addDays(ahead);
        if (isChosenWeekday(day))
            return runTimeOn(day, at);
    }
    // No weekday chosen.
    return runTimeOn(today.addDays(8), at);
}

std::optional<qint32> clsScheduleInfo::storedInterval(const QString &text)
{
    bool number = false;
    const double value = std::nearbyint(Profile::toNumber(text, &number));
    if (!number)
        return std::nullopt;
    return qint32(std::clamp<double>(value, std::numeric_limits<qint32>::min(), LongestInterval));
}

// At an interval: Every units after the last successful run (or, when none is on record,
// after the instant the first interval counts from, else now; long ago when its date
// cannot be read, so that the run is caught up), not before
// the not-before date when it applies, and never before the delay from now has passed.
std::optional<QDateTime> clsScheduleInfo::nextAtInterval(const QDateTime &now,
                                                         const QDateTime &catchUp) const
{
    if (mvarEvery <= 0)
        return std::nullopt;
    const QDateTime firstFrom = mvarIntervalFrom.isValid() ? mvarIntervalFrom.toLocalTime() : now;
    const QDateTime base = lastRun(now).value_or(lastRunUnreadable() ? zeroOfDateScale() : firstFrom);
    const qint64 every = mvarEvery;
    // Months, weeks and days keep the time of day on the clock.
    const auto onClock = [&base](const QDate &day) { return runTimeOn(day, base.time()); };
    QDateTime target;
    switch (Unit(mvarEveryUnit)) {
    case Unit::Months: target = onClock(base.date().addMonths(mvarEvery)); break;
    case Unit::Weeks: target = onClock(base.date().addDays(7 * every)); break;
    case Unit::Days: target = onClock(base.date().addDays(every)); break;
    case Unit::Hours: target = base.addSecs(3600 * every); break;
    case Unit::Minutes: target = base.addSecs(60 * every); break;
    default: target = zeroOfDateScale(); break;
    }
    // A target past the end of the calendar never comes.
    const bool knownUnit = mvarEveryUnit >= qint16(Unit::Months) && mvarEveryUnit <= qint16(Unit::Minutes);
    if (knownUnit && (!target.isValid() || target <= base || target.date().year() > 9999))
        return std::nullopt;
    QDateTime candidate = target;
    if (mvarNotBefore != 0) {
        const std::optional<QDateTime> notBefore = RegionalFormat::toDateTime(mvarNotBeforeDate);
        if (notBefore && *notBefore > target)
            candidate = *notBefore;
    }
    return candidate < catchUp ? catchUp : candidate;
}
