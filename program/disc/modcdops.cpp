#include "program/disc/modcdops.h"

#include "platform/disc/discengine.h"
#include "program/ui/windowhelpers.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>

namespace modCDOps {

namespace {

bool selectDrive(DiscEngine &engine, const QString &dRv)
{
    for (int i = 0; i < engine.DeviceCount(); ++i)
        if (engine.DeviceDriveLetter(i) == dRv)
            return engine.SelectDevice(i);
    return false;
}

// Asks `done` until it is true, pausing between rounds; false at the limit.
bool waitFor(const std::function<bool()> &done, const ReloadTimes &times)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() >= times.limitMilliseconds)
            return false;
        modFunctions::SafeSleep(float(times.pauseMilliseconds) / 1000.0f);
    }
    return true;
}

} // namespace

int openCD(DiscEngine &engine, const QString &dRv)
{
    return selectDrive(engine, dRv) && engine.EjectTray() ? 0 : 1;
}

int closeCD(DiscEngine &engine, const QString &dRv)
{
    return selectDrive(engine, dRv) && engine.CloseTray() ? 0 : 1;
}

bool ReloadCD(DiscEngine &engine, const QString &dRv, const ReloadTimes &times)
{
    // A pseudo-drive is a file: it has no door, and nothing to wait for.
    if (!QFileInfo(dRv).isFile()) {
        openCD(engine, dRv);
        modFunctions::SafeSleep(float(times.doorMilliseconds) / 1000.0f);
        closeCD(engine, dRv);
    } else if (!selectDrive(engine, dRv)) {
        return false;
    }
    return waitFor([&] { return engine.MediaReady(); }, times)
        && waitFor([&] { return engine.ListDiscRoot(nullptr); }, times);
}

} // namespace modCDOps
