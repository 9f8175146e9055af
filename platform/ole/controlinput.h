#pragma once

#include <Qt>

// The codes that controls hand their hosts in key and mouse events: key codes are the
// classic virtual-key numbers (A is 65, Down 40), the shift state and the mouse buttons
// are bit sets (Shift 1, Ctrl 2, Alt 4; left 1, right 2, middle 4).
namespace ControlInput {

constexpr short ShiftMask = 1;
constexpr short CtrlMask = 2;
constexpr short AltMask = 4;

constexpr short LeftButton = 1;
constexpr short RightButton = 2;
constexpr short MiddleButton = 4;

// The key code of a Qt key; 0 for a key that has none.
short keyCode(int qtKey);
// The Qt key of a key code; Qt::Key_unknown for a code that has none.
Qt::Key qtKey(short keyCode);

short shiftState(Qt::KeyboardModifiers modifiers);
short buttons(Qt::MouseButtons buttons);

} // namespace ControlInput
