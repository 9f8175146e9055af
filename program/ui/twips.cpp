/*
 * Derives the twips-to-pixel factor from the primary screen's logical resolution, read anew on
 * each call.
 */
#include "program/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace Twips {

namespace {
constexpr double TwipsPerInch = 1440;
constexpr double DesignDotsPerInch = 96;
} // namespace

double perPixel()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dotsPerInch = screen ? screen->logicalDotsPerInchY() : DesignDotsPerInch;
    // 120 dots per inch give 12; 72 count as 96 and give 15.
    return TwipsPerInch / qMax(dotsPerInch, DesignDotsPerInch);
}

} // namespace Twips
