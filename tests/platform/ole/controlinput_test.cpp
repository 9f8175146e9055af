/*
 * Checks the translation between Qt's input values and the classic numeric ones. Key codes are
 * tried in both directions from one table, while modifiers and mouse buttons are tried as sums of
 * bits.
 */
#include "platform/ole/controlinput.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlInput, KeysHaveTheirClassicCodesBothWays)
{
    const std::pair<Qt::Key, short> cases[] = {
        {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_0, 48}, {Qt::Key_9, 57},
        {Qt::Key_F1, 112}, {Qt::Key_F12, 123}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38},
        {Qt::Key_Right, 39}, {Qt::Key_Down, 40}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35}, {Qt::Key_Home, 36}, {Qt::Key_Return, 13}, {Qt::Key_Escape, 27},
        {Qt::Key_Space, 32}, {Qt::Key_Delete, 46}, {Qt::Key_Shift, 16},
    };
    for (const auto &[key, code] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ControlInput::keyCode(key), code);
        EXPECT_EQ(ControlInput::qtKey(code), key);
    }
    // Enter shares code 13 with Return, so the way back is not unique: the table above expects 13
    // to become Return.
    EXPECT_EQ(ControlInput::keyCode(Qt::Key_Enter), 13);
    EXPECT_EQ(ControlInput::keyCode(Qt::Key_unknown), 0);
    EXPECT_EQ(ControlInput::qtKey(0), Qt::Key_unknown);
}

TEST(ControlInput, ShiftStateAndButtonsAreBitSets)
{
    EXPECT_EQ(ControlInput::shiftState(Qt::NoModifier), 0);
    // Shift counts 1 and Alt 4, together 5; Control counts 2, and the keypad modifier below adds
    // nothing to it.
    EXPECT_EQ(ControlInput::shiftState(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(ControlInput::shiftState(Qt::ControlModifier | Qt::KeypadModifier), 2);
    EXPECT_EQ(ControlInput::buttons(Qt::RightButton), 2);
    EXPECT_EQ(ControlInput::buttons(Qt::LeftButton | Qt::MiddleButton), 5);
}

} // namespace
