#pragma once

#include <QList>

class QComboBox;

// The write speeds offered for a writer, from its highest: steps of 4 down to 4, then
// halves (rounded half to even) down to 1x. The CD options page and the disc-writer
// window fill their speed lists by this one rule.
namespace WriteSpeeds {

// The speeds for a writer whose highest speed is maximum; none for 0 or less.
QList<int> fromMaximum(int maximum);

// Fills the list: a row "48x" (the speed as the row's data) per speed, or the single row
// "Default" when the maximum is 0 or less; the first row selected.
void LoadWriteSpeedCombo(QComboBox &box, int maximum);

} // namespace WriteSpeeds
