#pragma once

class QWidget;

// Controls a design places at fixed heights in twips (buttons, fields, list and spin boxes,
// check and option buttons) grow with the text they show: in a larger desktop font none
// stays lower than one line of its text with the style's frame around it. Each keeps that
// height as its smallest, so a window that places it again (on a resize) cannot squeeze it
// back; a control with room enough keeps its design height. A bar or panel of the design
// that holds a grown control grows with it, keeping the room below it the design gave.
namespace TextHeights {

// Gives every such control of the window, placed without a layout, its smallest height.
void keepWhole(QWidget &window);

} // namespace TextHeights
