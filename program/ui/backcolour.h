#pragma once

#include <QColor>

class QWidget;

// The back colour of a field (text box, list): the colour behind its text, which is the
// Base role of the control's own palette.
namespace BackColour {

void set(QWidget &control, const QColor &colour);
QColor of(const QWidget &control);

// The ordinary back colour of a field, and the button face a disabled field is shown in.
QColor window();
QColor buttonFace();
// The back colour of a field whose entry a check refused.
QColor failed();

} // namespace BackColour
