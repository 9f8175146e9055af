#include "program/ui/readablecolour.h"

#include <algorithm>
#include <cmath>

namespace ReadableColour {
namespace {

// A share of the way from one colour to the other, in whole channels as a screen shows it.
QColor blended(const QColor &from, const QColor &to, double share)
{
    const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

double luminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor on(const QColor &colour, const QColor &background)
{
    if (!colour.isValid() || !background.isValid() || contrast(colour, background) >= Readable)
        return colour;
    // Towards white or black, whichever stands out more from the background: one of them
    // reads on any background.
    const QColor extreme = contrast(Qt::white, background) >= contrast(Qt::black, background) ? QColor(Qt::white)
                                                                                              : QColor(Qt::black);
    // The least share of the extreme that reads; the contrast grows with the share.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (contrast(blended(colour, extreme, middle), background) >= Readable ? high : low) = middle;
    }
    QColor readable = blended(colour, extreme, high);
    readable.setAlpha(colour.alpha());
    return readable;
}

} // namespace ReadableColour
