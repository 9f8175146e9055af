#pragma once

class QWidget;

// Containers whose controls stand at fixed places, as a designer left them, so that code
// can move and scale each control itself. A panel built with a layout manager becomes
// one: the layout places its controls once at the container's current size, then goes,
// and every control keeps the place it was given.
namespace FixedPlacement {

// Takes the container's layout away (nested layouts with it), leaving its controls where
// the layout put them at the container's present size. A container without a layout is
// left as it is.
void freeze(QWidget *container);

} // namespace FixedPlacement
