#pragma once

#include <QColor>

// Colours that read on their background: the contrast of two colours measured by their
// relative luminance, as the accessibility guidelines measure it, and the colour the
// program gives a text or a picture (an error's red, a near run's orange) made to read on
// the background of the desktop's scheme of the moment.
namespace ReadableColour {

// The least contrast a text or a picture needs against its background.
inline constexpr double Readable = 4.5;

double luminance(const QColor &colour);
// From 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b);

// The colour itself when it reads on the background; else the same colour lightened (on a
// dark background) or darkened (on a light one) just as far as it takes to read. An
// invalid colour stays invalid.
QColor on(const QColor &colour, const QColor &background);

} // namespace ReadableColour
