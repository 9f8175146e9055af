#pragma once

#include <QString>

namespace modFunctions {

// True while a secondary window of the program is showing: any visible loaded window
// but the main window, the splash window and the slide-in notice. Scheduled runs wait
// meanwhile.
bool InModalForm();

// True when a window of that name (case included) is loaded.
bool IsLoaded(const QString &strFormName);

// Deletes the file; any failure is passed over.
void KillFile(const QString &sFilename);

// Waits that many seconds while events keep being processed (timers tick, input is
// handled): callers must expect any handler to run meanwhile. 0 or less processes the
// pending events and returns.
void SafeSleep(float inWaitSeconds);

} // namespace modFunctions
