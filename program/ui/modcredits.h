#pragma once

#include <functional>

class ColumnPauseSeam;
class QImage;
class QWidget;

// The about box's logo, drawn as a fan of lines: for every pixel of the logo picture a
// line from the middle of the picture's right edge to the pixel's place, in its colour,
// column by column from the left, with a pause after each column of half the benchmark.
namespace modCredits {

// Draws what picLogo shows (a child of form, placed in pixels) into canvas, the
// persistent image form paints, updating form and letting pending events run after
// each column.
void DrawLogo(QWidget &form, QImage &canvas, QWidget &picLogo);

// The pause after a column, in milliseconds, for a benchmark.
int ColumnPause(int benchmark);

// The pause after a column: a sleep, unless the tests' seam
// (tests/program/ui/columnpauseseam.h) put something in its place.
class ColumnSleep
{
public:
    static void sleep(int milliseconds);

private:
    friend class ::ColumnPauseSeam;
    static std::function<void(int milliseconds)> s_replacement;
};

} // namespace modCredits
