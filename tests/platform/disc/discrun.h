#pragma once

#include "platform/disc/discengine.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// Starts an operation with `start` and waits for its end: "complete", "cancelled",
// "erased", "error CODE: DEVICE ERROR DATA", "refused: …" when it did not start, or
// "ends: N" when it did not end in exactly one event.
inline QString runToEnd(DiscEngine &engine, const std::function<bool()> &start,
                        int limitMilliseconds = 30000)
{
    QSignalSpy complete(&engine, &DiscEngine::WritingComplete);
    QSignalSpy cancelled(&engine, &DiscEngine::WritingCancelled);
    QSignalSpy error(&engine, &DiscEngine::WriteError);
    QSignalSpy erased(&engine, &DiscEngine::EraseComplete);
    if (!start())
        return QStringLiteral("refused: ") + engine.DeviceErrorData();
    const auto ends = [&] { return int(complete.size() + cancelled.size() + error.size() + erased.size()); };
    QElapsedTimer timer;
    timer.start();
    while (ends() == 0 && timer.elapsed() < limitMilliseconds)
        QTest::qWait(20);
    QTest::qWait(300); // nothing follows the end
    if (ends() != 1)
        return QStringLiteral("ends: %1").arg(ends());
    if (!complete.isEmpty())
        return QStringLiteral("complete");
    if (!cancelled.isEmpty())
        return QStringLiteral("cancelled");
    if (!erased.isEmpty())
        return QStringLiteral("erased");
    return QStringLiteral("error %1: %2").arg(error[0][0].toInt()).arg(engine.DeviceErrorData());
}
