/*
 * Defines TimeRemain::tick() for the test binaries, asking the source held in one static or else a
 * running timer.
 */
#include "tests/testmain/testtimeremain.h"

#include "program/run/timeremain.h"

#include <QElapsedTimer>

namespace TestTimeRemain {

namespace {

std::function<qint64()> &installedTestTicks()
{
    static std::function<qint64()> current;
    return current;
}

} // namespace

void setTickSource(std::function<qint64()> source)
{
    installedTestTicks() = std::move(source);
}

} // namespace TestTimeRemain

qint64 TimeRemain::tick()
{
    if (const auto &installed = TestTimeRemain::installedTestTicks())
        return installed();
    static QElapsedTimer sinceFirst;
    // A QElapsedTimer is invalid until started, so the first call without a source starts the
    // count.
    if (!sinceFirst.isValid())
        sinceFirst.start();
    return sinceFirst.elapsed();
}
