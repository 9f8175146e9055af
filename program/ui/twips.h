#pragma once

#include <cmath>

// Window measures: the program places its windows in twips, 1440 to the inch. At the
// usual 96 dots per inch that is 15 twips to the pixel; a desktop set to draw its text
// larger (a higher logical resolution) has fewer twips to the pixel, so every designed
// window grows with its text and the captions keep their room.
namespace Twips {

// Twips to the pixel on the primary screen: 15, or fewer where the logical resolution is
// above 96 dots per inch; 15 before the application exists.
double perPixel();

// The nearest whole number, a half going to the even neighbour (the rounding of every
// conversion of a measure to a whole number).
inline int round(double value)
{
    return int(std::nearbyint(value));
}

inline int toPixels(double twips)
{
    return round(twips / perPixel());
}

inline int fromPixels(int pixels)
{
    return round(pixels * perPixel());
}

} // namespace Twips
