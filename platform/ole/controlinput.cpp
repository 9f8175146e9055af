/*
 * Translates between Qt's key, modifier and button values and the codes handed to control hosts.
 * Both key directions handle letters, digits and function keys by arithmetic and share the
 * NamedKeys table for the rest, so a new entry there serves both.
 */
#include "platform/ole/controlinput.h"

#include <array>
#include <utility>

namespace ControlInput {
namespace {

// Keys whose codes are not a plain run of letters, digits or function keys.
constexpr std::array<std::pair<int, short>, 30> NamedKeys = {{
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
}};

} // namespace

short keyCode(int key)
{
    // Qt numbers these keys by their ASCII capitals and digits, which are the key codes too: Key_A
    // is 65 in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return short(key);
    // Both runs are unbroken, so the offset carries over: F5 is 0x70 + 4 = 0x74, and F24 ends at
    // 0x87.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return short(0x70 + (key - Qt::Key_F1));
    for (const auto &[qt, code] : NamedKeys) {
        if (qt == key)
            return code;
    }
    return 0;
}

Qt::Key qtKey(short code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return Qt::Key(code);
    if (code >= 0x70 && code <= 0x87)
        return Qt::Key(Qt::Key_F1 + (code - 0x70));
    // The first match wins, so the table's order matters where two keys share a code: 0x09 gives
    // Key_Tab, not Key_Backtab, and 0x0D gives Key_Return, not Key_Enter.
    for (const auto &[qt, named] : NamedKeys) {
        if (named == code)
            return Qt::Key(qt);
    }
    return Qt::Key_unknown;
}

short shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up, so Ctrl with Shift gives 2 + 1 = 3; other modifiers, such as Meta, leave no
    // trace.
    short state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        state |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        state |= AltMask;
    return state;
}

short buttons(Qt::MouseButtons pressed)
{
    // Left and middle together give 1 + 4 = 5; further buttons are ignored.
    short state = 0;
    if (pressed & Qt::LeftButton)
        state |= LeftButton;
    if (pressed & Qt::RightButton)
        state |= RightButton;
    if (pressed & Qt::MiddleButton)
        state |= MiddleButton;
    return state;
}

} // namespace ControlInput
