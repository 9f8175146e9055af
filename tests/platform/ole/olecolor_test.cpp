#include "platform/ole/olecolor.h"

#include <gtest/gtest.h>

namespace {

TEST(OleColors, TranslatesEveryForm)
{
    struct Case
    {
        OleColor color;
        std::optional<ColorRef> expected;
    };
    const Case cases[] = {
        {0x00FF00FF, 0x00FF00FF},   // plain RGB stays
        {0x00000000, 0x00000000},
        {0x02123456, 0x00123456},   // palette-relative RGB without a palette
        {0x80000005, 0x00FFFFFF},   // window background
        {0x80000008, 0x00000000},   // window text
        {0x8000000F, 0x00C8D0D4},   // button face 212, 208, 200
        {0x8000000D, 0x006A240A},   // highlight 10, 36, 106
        {0x8000000E, 0x00FFFFFF},   // highlight text
        {0x80000018, 0x00E1FFFF},   // info background 255, 255, 225
        {0x8000001E, 0x00C8D0D4},   // the last index of the table
        {0x8000001F, std::nullopt}, // past the table
        {0x80010005, std::nullopt}, // junk between the flag and the index
        {0x01000005, std::nullopt}, // palette index without a palette
        {0x40FF0000, std::nullopt}, // unknown high byte
        {0xFFFFFFFF, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::number(c.color, 16).toStdString());
        EXPECT_EQ(OleColors::translate(c.color), c.expected);
        EXPECT_EQ(OleColors::toColorRef(c.color), c.expected.value_or(0));
    }
}

TEST(OleColors, SystemNamesTheIndexAndConvertsToPainterColours)
{
    EXPECT_EQ(OleColors::system(OleColors::ButtonFace), 0x8000000Fu);
    EXPECT_EQ(OleColors::systemColor(-1), 0u);
    EXPECT_EQ(OleColors::toColor(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(OleColors::toColor(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(OleColors::toColor(0x7F000000), QColor(0, 0, 0));
    EXPECT_EQ(OleColors::fromColor(QColor(10, 36, 106)), 0x006A240Au);
}

} // namespace
