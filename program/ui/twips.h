#pragma once

#include <cmath>

// Window measures: the program places its windows in twips, 15 to the pixel.
namespace Twips {

inline constexpr int PerPixel = 15;

// The nearest whole number, a half going to the even neighbour (the rounding of every
// conversion of a measure to a whole number).
inline int round(double value)
{
    return int(std::nearbyint(value));
}

inline int toPixels(double twips)
{
    return round(twips / PerPixel);
}

inline int fromPixels(int pixels)
{
    return pixels * PerPixel;
}

} // namespace Twips
