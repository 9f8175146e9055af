/*
 * Defines `ColumnSleep::sleep` to call the pause a test has set, or else to block the calling
 * thread.
 */
#include "tests/testmain/testcolumnsleep.h"

#include "program/ui/modcredits.h"

#include <QThread>

namespace TestColumnSleep {

namespace {

std::function<void(int milliseconds)> &installedTestPause()
{
    static std::function<void(int milliseconds)> current;
    return current;
}

} // namespace

void set(std::function<void(int milliseconds)> pause)
{
    installedTestPause() = std::move(pause);
}

} // namespace TestColumnSleep

void modCredits::ColumnSleep::sleep(int milliseconds)
{
    // The installed pause gets zero and negative values too; the real sleep skips them, as -1 cast
    // to ulong would become a huge wait.
    if (const auto &installed = TestColumnSleep::installedTestPause())
        installed(milliseconds);
    else if (milliseconds > 0)
        QThread::msleep(ulong(milliseconds));
}
