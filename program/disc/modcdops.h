#pragma once

#include <QString>

class DiscEngine;

// The drive door and the reload of a freshly written disc, through the disc engine:
// a drive is named by its identity (`DiscEngine::DeviceDriveLetter`).
namespace modCDOps {

// Opens (closes) the door of the engine's writer with that identity, which becomes
// the engine's selected writer. 0 on success, 1 when there is no such writer or the
// door cannot be driven.
int openCD(DiscEngine &engine, const QString &dRv);
int closeCD(DiscEngine &engine, const QString &dRv);

// How long the reload waits. Between rounds window messages keep flowing.
struct ReloadTimes
{
    int doorMilliseconds = 5000;   // the door stays open
    int pauseMilliseconds = 500;   // between two questions to the drive
    int limitMilliseconds = 120000; // for the disc to become ready, and again for its root
};

// Opens and closes the door of the writer `dRv` (a pseudo-drive has none), then waits
// until the disc is ready and its last session's root can be listed. False when either
// wait reached its limit; the verification that follows then reports the failure.
bool ReloadCD(DiscEngine &engine, const QString &dRv, const ReloadTimes &times = {});

} // namespace modCDOps
