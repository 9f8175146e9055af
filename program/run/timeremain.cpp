#include "program/run/timeremain.h"

#include "platform/clock/clock.h"

#include <QDateTime>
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

std::optional<QDateTime> &start()
{
    static std::optional<QDateTime> sStart;
    return sStart;
}

std::optional<QDateTime> RunStart;
// The operation's start, from which the estimate is made.
QDateTime WorkStart;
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

// The present time to the whole second, as the start is kept as a date-and-time text.
QDateTime wholeSecondNow()
{
    QDateTime now = Clock::now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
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
    WorkStart = wholeSecondNow();
    start() = RunStart ? *RunStart : WorkStart;
    RemainingSeconds.reset();
    LastEstimateTick = tick();
}

QString TimeRemaining(const QString &CurrentPercentage)
{
    if (!start())
        return {};
    if (!LastEstimateTick)
        LastEstimateTick = tick();
    const QDateTime now = Clock::now();
    const qint64 elapsed = qMax<qint64>(0, start()->secsTo(now));
    QString text = QStringLiteral("Elapsed Time: ") + clockText(elapsed);
    bool ok = false;
    double percent = QLocale().toDouble(CurrentPercentage, &ok);
    if (!ok)
        percent = QLocale::c().toDouble(CurrentPercentage, &ok);
    if (ok && percent > 0) {
        const qint64 working = qMax<qint64>(0, WorkStart.secsTo(now));
        if (tick() - *LastEstimateTick > RefreshMilliseconds && working >= EstimatingSeconds) {
            // Halves go to the even neighbour.
            RemainingSeconds = qint64(std::nearbyint(double(working) / percent * (100 - qMin(percent, 100.0))));
            LastEstimateTick = tick();
        }
        text += QStringLiteral("  Time Remaining: ") + remainingText();
    }
    return text;
}

} // namespace TimeRemain
