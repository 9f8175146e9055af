#pragma once

#include <QIcon>

// The symbols of the toolbars' commands that the style would draw in one fixed colour: drawn
// afresh whenever they are shown, in the button text colour of the desktop's palette of the
// moment (greyed: its greyed text colour), so that they read on a toolbar in any scheme,
// light, dark or high contrast.
namespace CommandSymbols {

enum class Symbol {
    // A triangle pointing right.
    Run,
    // A square.
    Stop,
    // A diagonal cross: leaving a window.
    Exit,
};

QIcon icon(Symbol symbol);

} // namespace CommandSymbols
