#pragma once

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

// The pause after a column: a sleep. It stands alone (columnsleep.cpp, see
// pendrel_stand_alone) so that a test binary can link a pause of its own in its place.
namespace ColumnSleep {
void sleep(int milliseconds);
} // namespace ColumnSleep

} // namespace modCredits
