#include "program/run/timeremain.h"

#include "platform/clock/clock.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <optional>

namespace TimeRemain {

namespace {

constexpr qint64 RefreshMilliseconds = 2000;

std::optional<QDateTime> &start()
{
    static std::optional<QDateTime> sStart;
    return sStart;
}

qint64 RemainingSeconds = 0;
std::optional<qint64> LastEstimateTick;

QString clockText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

void BeginProgress()
{
    // Whole seconds, as the start is kept as a date-and-time text.
    QDateTime now = Clock::now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    start() = now;
}

QString TimeRemaining(const QString &CurrentPercentage)
{
    if (!start())
        return {};
    if (!LastEstimateTick)
        LastEstimateTick = tick();
    const qint64 elapsed = qMax<qint64>(0, start()->secsTo(Clock::now()));
    QString text = QStringLiteral("Elapsed Time: ") + clockText(elapsed);
    bool ok = false;
    double percent = QLocale().toDouble(CurrentPercentage, &ok);
    if (!ok)
        percent = QLocale::c().toDouble(CurrentPercentage, &ok);
    if (ok && percent > 0) {
        if (tick() - *LastEstimateTick > RefreshMilliseconds) {
            // Halves go to the even neighbour.
            RemainingSeconds = qint64(std::nearbyint(double(elapsed) / percent * (100 - percent)));
            LastEstimateTick = tick();
        }
        text += QStringLiteral("  Time Remaining: ") + clockText(qMax<qint64>(0, RemainingSeconds));
    }
    return text;
}

} // namespace TimeRemain
