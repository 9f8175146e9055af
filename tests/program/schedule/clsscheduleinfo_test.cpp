/*
 * Checks the next-run calculation of a schedule record against tables of clock times and expected
 * answers. Small builders make a record of one kind (manual, daily, on weekdays, at an interval),
 * a row pairs it with the time the clock shows, and check() sets the clock, asks CalcNextBackup
 * and compares the text. The clock has to be set before the question, because the answer is
 * counted from it. Where local text cannot tell two instants apart, or the expected date comes
 * from the date command, a test runs its own loop. The time zone belongs to the whole process, so
 * tests for other zones switch it before using their rows.
 */
#include "program/schedule/clsscheduleinfo.h"

#include "program/schedule/datetext.h"
#include "tests/program/schedule/scheduletestsupport.h"

#include <QProcess>

namespace {

// 9 March 2026 is a Monday. Weekday bits: Sunday 1, Monday 2, Tuesday 4, Wednesday 8,
// Thursday 16, Friday 32, Saturday 64.
struct Case
{
    // Printed when the row fails. The rows of a table share one comparison line, so this text is
    // what leads from a failure to its row.
    const char *what;
    // Local time where check() runs the row, but UTC with a trailing Z in
    // TheHourTheClocksShowTwice. The expected field differs in the same way: a run text such as
    // "9-Mar-2026 22:00:00" for check(), a UTC instant there.
    const char *now;
    clsScheduleInfo schedule;
    const char *expected;
    // Minutes as text, the least time between now and a run that is due already. A row that leaves
    // it out gets one minute, which is why so many overdue rows end in 08:01:00.
    const char *delay = "1";
};

// A complete daily schedule for 22:00 is filled in beside the manual flag, so the answer "Manual"
// shows that the flag takes precedence over a schedule that would otherwise give a date.
clsScheduleInfo manual()
{
    clsScheduleInfo info;
    info.setOptManual(true);
    info.setOptAlways(true);
    info.setDaily("1");
    info.setAlwaysAt("01/01/2000 22:00:00");
    return info;
}

// The time of day is what counts in alwaysAt: the rows pass 1 January 2000 and expect dates in
// 2026 to 2028. The text "Never Run" stands for a record without a success and is not read as a
// date.
clsScheduleInfo daily(const char *alwaysAt, bool required = false, const char *last = "Never Run")
{
    clsScheduleInfo info;
    info.setOptAlways(true);
    info.setDaily("1");
    info.setAlwaysAt(QString::fromLatin1(alwaysAt));
    info.setRequired(required);
    info.setLastSuccessful(QString::fromLatin1(last));
    return info;
}

// Starts from the daily record for its 22:00 run time, then puts Daily to "0" so that the weekday
// bits decide.
clsScheduleInfo weekdays(qint16 days, bool required = false, const char *last = "Never Run")
{
    clsScheduleInfo info = daily("01/01/2000 22:00:00", required, last);
    info.setDaily("0");
    info.setDays(days);
    return info;
}

// optAlways is left at the false of a new record, which is what makes this an interval schedule;
// NewRecordIsEmpty below holds that default in place.
clsScheduleInfo every(qint32 count, qint16 unit, const char *last = "Never Run",
                      qint16 notBefore = 0, const char *notBeforeDate = "")
{
    clsScheduleInfo info;
    info.setEvery(count);
    info.setEveryUnit(unit);
    info.setLastSuccessful(QString::fromLatin1(last));
    info.setNotBefore(notBefore);
    info.setNotBeforeDate(QString::fromLatin1(notBeforeDate));
    return info;
}

// The order is the stored EveryUnit number, from Months 0 to Minutes 4, and matches the order of
// the interval list on the panel. Moving an entry would change what the rows ask for.
enum Unit : qint16 { Months, Weeks, Days, Hours, Minutes };

class NextRun : public ScheduleTest
{
protected:
    // Uses EXPECT and not ASSERT, so one wrong row does not hide the rows after it. The clock
    // stays at the last row's time when it returns.
    void check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            setNow(c.now);
            EXPECT_EQ(c.schedule.CalcNextBackup(QString::fromLatin1(c.delay)).text, c.expected) << c.what;
        }
    }
};

TEST_F(NextRun, ManualSchedule)
{
    check({{"manual wins over everything", "2026-03-09 23:00:00", manual(), "Manual"}});
    // Nothing but the manual flag is set here: no run time, interval or last success is needed for
    // the answer.
    clsScheduleInfo fresh;
    fresh.setOptManual(true);
    EXPECT_EQ(fresh.CalcNextBackup("1").text, "Manual");
}

TEST_F(NextRun, Daily)
{
    // A run time equal to now is still to come; one second later the answer moves to the next day.
    // That next day is a calendar step: after 28 February at 23:00 it is the 29th in 2028 and 1
    // March in 2027. A run time that cannot be read gives an empty text instead of a guessed date.
    check({
        {"at the run time itself", "2026-03-09 22:00:00", daily("01/01/2000 22:00:00"), "9-Mar-2026 22:00:00"},
        {"one second after it", "2026-03-09 22:00:01", daily("01/01/2000 22:00:00"), "10-Mar-2026 22:00:00"},
        {"date without time is midnight", "2026-03-09 08:00:00", daily("01/01/2000"), "10-Mar-2026 00:00:00"},
        {"the year ends", "2026-12-31 23:00:00", daily("01/01/2000 22:00:00"), "1-Jan-2027 22:00:00"},
        {"February, leap year", "2028-02-28 23:00:00", daily("01/01/2000 22:00:00"), "29-Feb-2028 22:00:00"},
        {"February, common year", "2027-02-28 23:00:00", daily("01/01/2000 22:00:00"), "1-Mar-2027 22:00:00"},
        {"unreadable run time", "2026-03-09 08:00:00", daily("soon"), ""},
    });
}

TEST_F(NextRun, DailyRequiredCatchUp)
{
    // A required run counts as taken when the last success is at or after the latest run time gone
    // by; otherwise the answer is now plus the delay. At 22:30 a success of 21:59:59 has missed
    // today's 22:00, so one minute of delay gives 22:31, while a success at 22:00:00 sharp serves
    // it and the answer is tomorrow. An empty, non-numeric or negative delay counts as 0, and 2.9
    // is cut to 2 minutes.
    check({
        {"last run exactly at today's run time", "2026-03-09 22:00:01",
         daily("01/01/2000 22:00:00", true, "9-Mar-2026 22:00:00"), "10-Mar-2026 22:00:00"},
        {"missed today's run", "2026-03-09 22:30:00",
         daily("01/01/2000 22:00:00", true, "9-Mar-2026 21:59:59"), "9-Mar-2026 22:31:00"},
        {"ran at yesterday's run time", "2026-03-09 08:00:00",
         daily("01/01/2000 22:00:00", true, "8-Mar-2026 22:00:00"), "9-Mar-2026 22:00:00"},
        {"missed yesterday's run", "2026-03-09 08:00:00",
         daily("01/01/2000 22:00:00", true, "8-Mar-2026 21:59:59"), "9-Mar-2026 08:01:00"},
        {"never ran, before the run time", "2026-03-09 08:00:00",
         daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:05:00", "5"},
        {"never ran, after the run time", "2026-03-09 23:00:00",
         daily("01/01/2000 22:00:00", true), "9-Mar-2026 23:05:00", "5"},
        {"no delay catches up now", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:00:00", "0"},
        {"a delay above an hour", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 09:30:00", "90"},
        {"a delay past midnight", "2026-03-09 23:30:00", daily("01/01/2000 22:00:00", true), "10-Mar-2026 00:15:00", "45"},
        {"an empty delay", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:00:00", ""},
        {"a delay that is no number", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:00:00", "soon"},
        {"a negative delay", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:00:00", "-5"},
        {"a delay with a fraction", "2026-03-09 08:00:00", daily("01/01/2000 22:00:00", true), "9-Mar-2026 08:02:00", "2.9"},
    });
}

TEST_F(NextRun, OnChosenWeekdays)
{
    // Today is a candidate while its run time has not gone by, so Monday alone gives today at
    // 22:00:00 and a week later at 23:00. With no day chosen the answer is eight days on, 9 to 17
    // March. The sum 128 | 1 still means Sunday, but 300 chooses nothing although its low byte (32
    // + 8 + 4) would name three weekdays.
    check({
        {"Monday after its time: Wednesday", "2026-03-09 23:00:00", weekdays(2 | 8), "11-Mar-2026 22:00:00"},
        {"Monday before its time: today", "2026-03-09 08:00:00", weekdays(2 | 8), "9-Mar-2026 22:00:00"},
        {"Monday at its time: today", "2026-03-09 22:00:00", weekdays(2), "9-Mar-2026 22:00:00"},
        {"Wednesday before its time: today", "2026-03-11 08:00:00", weekdays(2 | 8), "11-Mar-2026 22:00:00"},
        {"Wednesday after its time: Monday", "2026-03-11 23:00:00", weekdays(2 | 8), "16-Mar-2026 22:00:00"},
        {"only today, after its time: a week on", "2026-03-09 23:00:00", weekdays(2), "16-Mar-2026 22:00:00"},
        {"no weekday chosen", "2026-03-09 08:00:00", weekdays(0), "17-Mar-2026 22:00:00"},
        {"bits above Saturday do not count", "2026-03-09 08:00:00", weekdays(128 | 1), "15-Mar-2026 22:00:00"},
        {"a value beyond one byte chooses nothing", "2026-03-09 08:00:00", weekdays(300), "17-Mar-2026 22:00:00"},
        {"across the year end", "2026-12-31 08:00:00", weekdays(2), "4-Jan-2027 22:00:00"},
        {"across a leap February", "2028-02-27 23:00:00", weekdays(4), "29-Feb-2028 22:00:00"},
    });
}

TEST_F(NextRun, OnChosenWeekdaysRequired)
{
    // Without a success on record, a catch-up needs today's run time to have gone by, and then
    // comes even on a day that is not chosen; before that time the next chosen day is the answer.
    // With a success, the latest chosen run time decides: on Tuesday 10 March a success of 2 March
    // has missed Monday the 9th and gives 08:01, while one at 22:00:05 on the 9th has served it.
    check({
        {"never ran, after today's time", "2026-03-09 23:00:00", weekdays(8, true), "9-Mar-2026 23:01:00"},
        {"never ran, after today's time on a day not chosen", "2026-03-10 23:00:00", weekdays(8, true),
         "10-Mar-2026 23:01:00"},
        {"never ran, before today's time", "2026-03-09 08:00:00", weekdays(8, true), "11-Mar-2026 22:00:00"},
        {"missed last Monday", "2026-03-10 08:00:00", weekdays(2, true, "2-Mar-2026 22:00:00"), "10-Mar-2026 08:01:00"},
        {"ran last Monday", "2026-03-10 08:00:00", weekdays(2, true, "9-Mar-2026 22:00:05"), "16-Mar-2026 22:00:00"},
        {"missed today's run", "2026-03-09 23:00:00", weekdays(2 | 8, true, "9-Mar-2026 21:00:00"), "9-Mar-2026 23:01:00"},
        {"today's run still ahead, last one taken", "2026-03-09 08:00:00",
         weekdays(2, true, "2-Mar-2026 22:00:00"), "9-Mar-2026 22:00:00"},
        {"not required: no catch-up", "2026-03-10 08:00:00", weekdays(2, false, "2-Mar-2026 22:00:00"), "16-Mar-2026 22:00:00"},
    });
}

TEST_F(NextRun, AtAnInterval)
{
    // The target is the last success plus the interval, and the answer is the later of the target
    // and now plus the delay. Hourly since 1 March 10:00 has a target long gone by, so 08:00 plus
    // 1 minute wins. Without a success the count starts now: 08:01 for one minute, moved to 08:05
    // by a delay of 5. A count below 1 or a date beyond the calendar gives an empty text; an
    // unknown unit answers as if its target had gone by.
    check({
        {"a count of 0", "2026-03-09 08:00:00", every(0, Days, "8-Mar-2026 10:00:00"), ""},
        {"a negative count", "2026-03-09 08:00:00", every(-3, Days, "8-Mar-2026 10:00:00"), ""},
        {"a month after 31 January", "2026-02-01 08:00:00", every(1, Months, "31-Jan-2026 10:00:00"), "28-Feb-2026 10:00:00"},
        {"a month after 31 January, leap year", "2028-02-01 08:00:00", every(1, Months, "31-Jan-2028 10:00:00"),
         "29-Feb-2028 10:00:00"},
        {"a month across the year end", "2026-12-16 08:00:00", every(1, Months, "15-Dec-2026 10:00:00"), "15-Jan-2027 10:00:00"},
        {"two weeks across the year end", "2026-12-26 08:00:00", every(2, Weeks, "25-Dec-2026 10:00:00"), "8-Jan-2027 10:00:00"},
        {"three days over 29 February", "2028-02-28 08:00:00", every(3, Days, "27-Feb-2028 12:00:00"), "1-Mar-2028 12:00:00"},
        {"five hours past midnight", "2026-03-09 23:00:00", every(5, Hours, "9-Mar-2026 22:00:00"), "10-Mar-2026 03:00:00"},
        {"never ran: counted from now", "2026-03-09 08:00:00", every(1, Minutes), "9-Mar-2026 08:05:00", "5"},
        {"never ran, every day", "2026-03-09 08:00:00", every(1, Days), "10-Mar-2026 08:00:00"},
        {"several intervals ago", "2026-03-09 08:00:00", every(1, Hours, "1-Mar-2026 10:00:00"), "9-Mar-2026 08:01:00"},
        {"an unknown unit", "2026-03-09 08:00:00", every(1, 7, "8-Mar-2026 10:00:00"), "9-Mar-2026 08:01:00"},
        {"beyond the calendar", "2026-03-09 08:00:00", every(2147483647, Months, "8-Mar-2026 10:00:00"), ""},
    });
}

// The clock set back below the last successful run on record (it ran on 5 March, the clock
// now shows 2 March): the schedule goes on from the clock, counting from when the program
// found the clock behind (else now); it never waits for the clock to pass the last run.
TEST_F(NextRun, TheClockSetBackBelowTheLastRun)
{
    // Takes the schedule by value, so the caller's record is not changed and the altered copy can
    // stand directly in a row.
    const auto behindSince = [](clsScheduleInfo schedule, const char *since) {
        schedule.setClockBehindSince(at(since));
        return schedule;
    };
    // Behind since 9:50, twenty minutes give 10:10, not 10:20. A since of 3 March lies ahead of
    // the clock itself and is ignored, so the count starts at 10:00. For a run at a time of day, a
    // success dated later than the run time gone by serves it: at 23:00 on 2 March nothing is
    // caught up, though the run is required, and 3 March is next.
    check({
        {"every 20 minutes", "2026-03-02 10:00:00", every(20, Minutes, "5-Mar-2026 10:00:00"), "2-Mar-2026 10:20:00"},
        {"every 20 minutes, behind since 9:50", "2026-03-02 10:00:00",
         behindSince(every(20, Minutes, "5-Mar-2026 10:00:00"), "2026-03-02 09:50:00"), "2-Mar-2026 10:10:00"},
        {"behind since an instant the clock went back below too", "2026-03-02 10:00:00",
         behindSince(every(20, Minutes, "5-Mar-2026 10:00:00"), "2026-03-03 09:50:00"), "2-Mar-2026 10:20:00"},
        {"every day", "2026-03-02 10:00:00", every(1, Days, "5-Mar-2026 10:00:00"), "3-Mar-2026 10:00:00"},
        {"daily, today's run time ahead", "2026-03-02 08:00:00", daily("01/01/2000 22:00:00", true, "5-Mar-2026 22:00:00"),
         "2-Mar-2026 22:00:00"},
        {"daily, today's run time gone by", "2026-03-02 23:00:00",
         daily("01/01/2000 22:00:00", true, "5-Mar-2026 22:00:00"), "3-Mar-2026 22:00:00"},
        {"on Mondays", "2026-03-02 08:00:00", weekdays(2, true, "9-Mar-2026 22:00:00"), "2-Mar-2026 22:00:00"},
    });
    setNow("2026-03-02 10:00:00");
    // The comparison is strict: a success in the very second the clock shows is not ahead, and
    // neither is a record without a success.
    EXPECT_TRUE(every(20, Minutes, "5-Mar-2026 10:00:00").LastRunAhead());
    EXPECT_FALSE(every(20, Minutes, "2-Mar-2026 10:00:00").LastRunAhead());
    EXPECT_FALSE(every(20, Minutes).LastRunAhead());
}

// The clock set back while a run went on (by hand, a time sync): the run finished before
// the run time it started at. A run at a time of day serves the run time it started at, or
// in the day after it: that run time is not run again, nor caught up. A start not on record
// beside the end it belongs to (the text written since by a program that keeps no instant),
// and run times other than the one it started in, count as before.
TEST_F(NextRun, TheClockSetBackWhileTheRunWentOn)
{
    // 9 March 2026 is a Monday; the run starts at 22:00:05 and ends 40 minutes later, on a
    // clock set back an hour meanwhile.
    const auto ran = [](clsScheduleInfo schedule, const char *started, const char *finished, const char *text = nullptr) {
        // Without a text of its own the row gets the one made from the finish, so text and instant
        // agree and the start beside them counts. A differing text makes the record look rewritten
        // after the run.
        schedule.setLastSuccessful(text ? QString::fromLatin1(text) : DateText::runTime(at(finished)));
        schedule.setLastSuccessfulAt(at(finished).toUTC());
        schedule.setLastStartedAt(at(started).toUTC());
        return schedule;
    };
    // A run of 40 minutes from 22:00:05 would end at 22:40:05; with the clock an hour back it ends
    // at 21:40:05, before the 22:00 it served.
    const char *started = "2026-03-09 22:00:05";
    const char *finished = "2026-03-09 21:40:05";
    // Going by the finish alone, tonight's 22:00 would still lie ahead at 21:40:06; the start at
    // 22:00:05 marks it as served and moves the answer to 10 March. The text 21:45:00 does not
    // match the recorded finish of 21:40:05, so the start is dropped and 22:00 tonight is back. A
    // start on 10 March at 22:00:05 is more than a day after tonight's run time and does not serve
    // it either.
    check({
        {"daily, as the run ends", "2026-03-09 21:40:06", ran(daily("01/01/2000 22:00:00"), started, finished),
         "10-Mar-2026 22:00:00"},
        {"daily, required, as the run ends", "2026-03-09 21:40:06",
         ran(daily("01/01/2000 22:00:00", true), started, finished), "10-Mar-2026 22:00:00"},
        {"daily, required, once the clock has passed the run time again", "2026-03-09 22:00:30",
         ran(daily("01/01/2000 22:00:00", true), started, finished), "10-Mar-2026 22:00:00"},
        {"on Mondays, required", "2026-03-09 22:00:30", ran(weekdays(2, true), started, finished),
         "16-Mar-2026 22:00:00"},
        {"a text written since", "2026-03-09 21:40:06",
         ran(daily("01/01/2000 22:00:00"), started, finished, "9-Mar-2026 21:45:00"), "9-Mar-2026 22:00:00"},
        {"started a day after the run time ahead", "2026-03-09 21:40:06",
         ran(daily("01/01/2000 22:00:00"), "2026-03-10 22:00:05", finished), "9-Mar-2026 22:00:00"},
    });
}

TEST_F(NextRun, NotBeforeDate)
{
    // The date is one more lower bound: the latest of target, not-before date and now plus delay
    // wins. In the third row the target of 2 March has gone by and the date says 08:00:30, so the
    // 08:01:00 of the delay is the answer. Dates with slashes are read day first here, and the ISO
    // form with a T is accepted too. The bound also holds for an unknown unit.
    check({
        {"later than the target", "2026-03-09 08:00:00", every(1, Days, "9-Mar-2026 07:00:00", 1, "20/03/2026 09:00:00"),
         "20-Mar-2026 09:00:00"},
        {"earlier than the target", "2026-03-09 08:00:00", every(1, Days, "9-Mar-2026 07:00:00", 1, "01/03/2026"),
         "10-Mar-2026 07:00:00"},
        {"later than a passed target but before the delay", "2026-03-09 08:00:00",
         every(1, Days, "1-Mar-2026 07:00:00", 1, "09/03/2026 08:00:30"), "9-Mar-2026 08:01:00"},
        {"switched off", "2026-03-09 08:00:00", every(1, Days, "9-Mar-2026 07:00:00", 0, "20/03/2026 09:00:00"),
         "10-Mar-2026 07:00:00"},
        {"switched on without a date", "2026-03-09 08:00:00", every(1, Days, "9-Mar-2026 07:00:00", 1, ""),
         "10-Mar-2026 07:00:00"},
        {"an unknown unit with a later not-before date", "2026-03-09 08:00:00",
         every(1, 9, "8-Mar-2026 10:00:00", 1, "2026-04-01T06:30:00"), "1-Apr-2026 06:30:00"},
    });
}

// London goes to summer time at 01:00 on 29 March 2026 and back at 02:00 on 25 October.
TEST_F(NextRun, SummerTimeChanges)
{
    // Days and weeks keep the time on the clock, while hours count elapsed time. One hour after
    // 00:30 on 29 March is 02:30 on the clock, because 01:00 to 02:00 is skipped; two hours after
    // 00:30 on 25 October is 01:30, because that hour is shown twice. A daily run time inside the
    // skipped hour moves on by the hour, from 01:30 to 02:30.
    check({
        {"daily wall-clock time after the spring change", "2026-03-28 23:00:00", daily("01/01/2000 22:00:00"),
         "29-Mar-2026 22:00:00"},
        {"daily run time the clocks skip", "2026-03-28 23:00:00", daily("01/01/2000 01:30:00"), "29-Mar-2026 02:30:00"},
        {"daily wall-clock time after the autumn change", "2026-10-24 23:00:00", daily("01/01/2000 22:00:00"),
         "25-Oct-2026 22:00:00"},
        {"required daily run taken before the change", "2026-03-29 08:00:00",
         daily("01/01/2000 22:00:00", true, "28-Mar-2026 22:00:00"), "29-Mar-2026 22:00:00"},
        {"an hour over the spring change", "2026-03-29 00:45:00", every(1, Hours, "29-Mar-2026 00:30:00"),
         "29-Mar-2026 02:30:00"},
        {"two elapsed hours over the autumn change", "2026-10-25 00:45:00", every(2, Hours, "25-Oct-2026 00:30:00"),
         "25-Oct-2026 01:30:00"},
        {"a day over the autumn change keeps the time", "2026-10-24 13:00:00", every(1, Days, "24-Oct-2026 12:00:00"),
         "25-Oct-2026 12:00:00"},
        {"a week over the spring change keeps the time", "2026-03-25 13:00:00", every(1, Weeks, "24-Mar-2026 12:00:00"),
         "31-Mar-2026 12:00:00"},
    });
}

// New York changes at 02:00 (8 March and 1 November 2026), inside the night's run times.
TEST_F(NextRun, SummerTimeChangesInNewYork)
{
    // The C library takes up a changed TZ when tzset is called. Both calls come before check(),
    // because the rows hold local times as text and mean these instants in this zone alone.
    qputenv("TZ", "America/New_York");
    tzset();
    // Ninety minutes after 00:30 on 1 November is 02:00 summer time, which the clocks show as
    // 01:00. The skipped hour moves times of day and whole days alike: 02:30 on 8 March becomes
    // 03:30, and 02:15 becomes 03:15. The month from 8 February keeps its 23:30, since the change
    // lies earlier that day.
    check({
        {"daily run time the clocks skip", "2026-03-07 23:00:00", daily("01/01/2000 02:30:00"), "8-Mar-2026 03:30:00"},
        {"the skipped Sunday on its weekday", "2026-03-07 23:00:00", weekdays(1), "8-Mar-2026 22:00:00"},
        {"weekday run time the clocks skip", "2026-03-07 23:00:00",
         [] { clsScheduleInfo info = weekdays(1); info.setAlwaysAt("01/01/2000 02:15:00"); return info; }(),
         "8-Mar-2026 03:15:00"},
        {"an hour over the spring change", "2026-03-08 01:45:00", every(1, Hours, "8-Mar-2026 01:30:00"),
         "8-Mar-2026 03:30:00"},
        {"a day into the skipped hour moves past it", "2026-03-07 03:00:00", every(1, Days, "7-Mar-2026 02:30:00"),
         "8-Mar-2026 03:30:00"},
        {"a month keeps the time over the change", "2026-03-01 12:00:00", every(1, Months, "8-Feb-2026 23:30:00"),
         "8-Mar-2026 23:30:00"},
        {"ninety minutes over the autumn change", "2026-11-01 00:45:00", every(90, Minutes, "1-Nov-2026 00:30:00"),
         "1-Nov-2026 01:00:00"},
        {"required daily run missed before the autumn change", "2026-11-01 08:00:00",
         daily("01/01/2000 06:00:00", true, "31-Oct-2026 06:00:00"), "1-Nov-2026 08:01:00"},
    });
}

// Berlin's clocks go back from 03:00 to 02:00 on 31 October 2027: 02:30 is shown twice,
// and a run of either showing is stored as the same text. Times are given in UTC (02:30
// CEST is 00:30, 02:30 CET 01:30). A run time that a success came at or after has been
// served; a last run is the latest showing of its text that has come.
TEST_F(NextRun, TheHourTheClocksShowTwice)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // The Z at the end of the text makes the result a UTC time, so it does not depend on the zone
    // set above.
    const auto utc = [](const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    // One stored text serves the rows of both showings; what separates them is the clock, which
    // tells whether the second showing has come yet.
    const clsScheduleInfo ranDaily = daily("01/01/2000 02:30:00", true, "31-Oct-2027 02:30:00");
    const clsScheduleInfo ranHourly = every(1, Hours, "31-Oct-2027 02:30:00");
    // Five seconds after 00:30 UTC the second 02:30 is still ahead, so the stored 02:30 is the
    // first showing and an hour later is 01:30 UTC. Five seconds after 01:30 UTC the same text
    // means the second showing, and the answer is 02:30 UTC. The daily run is served by the first
    // showing and does not come again in the second.
    const std::vector<Case> cases = {
        {"daily, its run ended within its second", "2027-10-31T00:30:00Z", ranDaily, "2027-11-01T01:30:00Z"},
        {"daily, in the second showing", "2027-10-31T01:30:00Z", ranDaily, "2027-11-01T01:30:00Z"},
        {"daily, not yet run, before the first showing", "2027-10-30T23:00:00Z",
         daily("01/01/2000 02:30:00", false, "30-Oct-2027 02:30:00"), "2027-10-31T00:30:00Z"},
        {"hourly after a run in the first showing", "2027-10-31T00:30:05Z", ranHourly, "2027-10-31T01:30:00Z"},
        {"hourly after a run in the second showing", "2027-10-31T01:30:05Z", ranHourly, "2027-10-31T02:30:00Z"},
        {"a day after a run in the second showing", "2027-10-31T01:40:00Z", every(1, Days, "31-Oct-2027 02:30:00"),
         "2027-11-01T01:30:00Z"},
    };
    for (const Case &c : cases) {
        // These rows give UTC, so the clock is set from the converted instant and check(), which
        // takes local text, is not used.
        TestClock::setFixed(utc(c.now).toLocalTime());
        const clsScheduleInfo::NextRun next = c.schedule.CalcNextBackup(QString::fromLatin1(c.delay));
        // The instant is compared as well as the text, because both showings of 02:30 have the
        // same text and a run an hour off would pass on the text alone.
        EXPECT_EQ(next.at.toUTC(), utc(c.expected)) << c.what;
        EXPECT_EQ(next.text, DateText::runTime(utc(c.expected))) << c.what;
    }
}

// Month steps agree with GNU date: the same day of the month, or the last day of a
// shorter month (which date itself does not clamp to, so its month end is asked for).
TEST_F(NextRun, MonthsAgreeWithGnuDate)
{
    // Asks date in UTC, where no summer time shifts a step, and waits for the process to end
    // before reading its output. If date fails or prints something else, the parsed QDate is
    // invalid, which the assertion in the loop catches for the month bounds.
    const auto gnuDate = [](const QString &expression) {
        QProcess date;
        date.start("date", {"-u", "-d", expression, "+%Y-%m-%d"});
        date.waitForFinished();
        return QDate::fromString(QString::fromLatin1(date.readAllStandardOutput()).trimmed(), Qt::ISODate);
    };
    // The pairs mix month ends that have to be clamped, year ends and steps of more than a year.
    // For example 31 May 2026 plus 13 months is 30 June 2027, and 29 February 2028 plus 12 is 28
    // February 2029.
    const QList<std::pair<QDate, int>> cases{
        {{2026, 1, 31}, 1},  {{2028, 1, 31}, 1}, {{2028, 2, 29}, 12}, {{2026, 3, 31}, 1},
        {{2026, 11, 30}, 3}, {{2026, 10, 31}, 4}, {{2026, 12, 15}, 1}, {{2026, 12, 31}, 2},
        {{2026, 5, 31}, 13}, {{2027, 8, 31}, 6}, {{2027, 2, 28}, 12}, {{2026, 7, 9}, 25}};
    for (const auto &[start, months] : cases) {
        // Month steps are asked from the first of the month, a day that exists in any month, so
        // date has nothing to carry over into the month after.
        const QString firstOfMonth = QDate(start.year(), start.month(), 1).toString(Qt::ISODate);
        const QDate monthStart = gnuDate(QStringLiteral("%1 +%2 month").arg(firstOfMonth).arg(months));
        // The end of the target month is the first of the month after it, less one day: for
        // January 2026 plus 1, 1 January plus 2 months is 1 March, and a day less is 28 February.
        const QDate monthEnd = gnuDate(QStringLiteral("%1 +%2 month -1 day").arg(firstOfMonth).arg(months + 1));
        ASSERT_TRUE(monthStart.isValid() && monthEnd.isValid());
        // Day 31 is beyond the 28 of February 2026, so the month end is expected; day 15 exists in
        // the target month, and date's own month step is used.
        const QDate expected = start.day() <= monthEnd.day()
            ? gnuDate(QStringLiteral("%1 +%2 month").arg(start.toString(Qt::ISODate)).arg(months))
            : monthEnd;

        // Noon is two hours after the last run put into the record below, so the target is at
        // least a month ahead and the delay of one minute has no say in the result.
        TestClock::setFixed(QDateTime(start, QTime(12, 0)));
        // The byte array behind constData() lives until the end of this statement; every() has
        // made its own QString from it by then.
        const clsScheduleInfo info =
            every(months, Months, QDateTime(start, QTime(10, 0)).toString("d-MMM-yyyy HH:mm:ss").toLatin1().constData());
        EXPECT_EQ(info.CalcNextBackup("1").text, QDateTime(expected, QTime(10, 0)).toString("d-MMM-yyyy HH:mm:ss"))
            << start.toString(Qt::ISODate).toStdString() << " +" << months;
    }
}

// Runs without the fixture, as no clock is involved. The builders above rely on these defaults
// wherever they leave a setter out.
TEST(clsScheduleInfo, NewRecordIsEmpty)
{
    const clsScheduleInfo info;
    EXPECT_FALSE(info.RetryAfterError() || info.optAlways() || info.Required() || info.IsDefault() || info.OptManual());
    // Joined with |, the values give 0 when none of them has a bit set, so one comparison covers
    // them; a failure does not say which one it was.
    EXPECT_EQ(info.Days() | info.NotBefore() | info.Incremental() | info.EveryUnit(), 0);
    EXPECT_EQ(info.Every(), 0);
    EXPECT_TRUE(info.NotBeforeDate().isEmpty() && info.Daily().isEmpty() && info.AlwaysAt().isEmpty()
                && info.LastSuccessful().isEmpty());
}

} // namespace
