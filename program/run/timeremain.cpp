#include "program/run/timeremain.h"

#include "program/run/runtimer.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace TimeRemain {

namespace {

constexpr qint64 RefreshMilliseconds = 2000;
// The time an operation has run before its estimate means something.
constexpr qint64 EstimatingSeconds = 2;
// Below this the estimate is the archive's finishing, which it does not measure.
constexpr qint64 FinishingSeconds = 2;

// The run's start, while a run goes on.
RunTimer RunStart;
// The operation's start, from which the estimate is made.
RunTimer WorkStart;
// What the elapsed time counts from: the run's start, else the operation's.
RunTimer ElapsedFrom;
// The estimate, none until one is made for the operation.
std::optional<qint64> RemainingSeconds;
std::optional<qint64> LastEstimateTick;

QString clockText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString remainingText()
{
    if (!RemainingSeconds)
        return QStringLiteral("estimating...");
    if (*RemainingSeconds < FinishingSeconds)
        return QStringLiteral("finishing...");
    return clockText(*RemainingSeconds);
}

} // namespace

void BeginRun()
{
    RunStart.reset();
    BeginProgress();
    RunStart = WorkStart;
}

void EndRun()
{
    RunStart.reset();
}

void BeginProgress()
{
    WorkStart.start();
    ElapsedFrom = RunStart.isStarted() ? RunStart : WorkStart;
    RemainingSeconds.reset();
    LastEstimateTick = tick();
}

QString TimeRemaining(const QString &CurrentPercentage)
{
    if (!ElapsedFrom.isStarted())
        return {};
    if (!LastEstimateTick)
        LastEstimateTick = tick();
    const qint64 elapsed = ElapsedFrom.seconds();
    QString text = QStringLiteral("Elapsed Time: ") + clockText(elapsed);
    bool ok = false;
    double percent = QLocale().toDouble(CurrentPercentage, &ok);
    if (!ok)
        percent = QLocale::c().toDouble(CurrentPercentage, &ok);
    if (ok && percent > 0) {
        const qint64 working = WorkStart.seconds();
        if (tick() - *LastEstimateTick > RefreshMilliseconds && working >= EstimatingSeconds) {
            // Halves go to the even neighbour.
            RemainingSeconds = qint64(std::nearbyint(double(working) / percent * (100 - qMin(percent, 100.0))));
            LastEstimateTick = tick();
        }
        // At its end the operation has nothing left, whatever the last estimate said.
        text += QStringLiteral("  Time Remaining: ") + (percent >= 100 ? clockText(0) : remainingText());
    }
    return text;
}

} // namespace TimeRemain
