#pragma once

#include <QCursor>
#include <QPixmap>

// The wizard's own pictures: the picture of each step, the cursor of each step label (an
// arrow with a small picture of its step) and the template list's two item pictures.
namespace WizardPictures {

// The picture of step 0 to 11, size pixels square.
QPixmap stepPicture(int step, int size);

// The cursor of the step label of step 1 to 11 (the cursors numbered 101 to 111).
QCursor stepCursor(int step);

// A template list item's picture, normal or selected.
QPixmap templatePicture(bool selected, int size);

} // namespace WizardPictures
