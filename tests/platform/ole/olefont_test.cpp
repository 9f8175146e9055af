/*
 * Checks a font object whose attributes announce their changes and which converts to and from
 * QFont. Weight and boldness are two views of one state, the size is kept as a whole number of
 * ten-thousandths, and a clone shares nothing that a later write could change in the original.
 */
#include "platform/ole/olefont.h"

#include "platform/ole/fontmapper.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(OleFont, BoldAndWeightFollowEachOther)
{
    OleFont font;
    EXPECT_EQ(font.weight(), 400);
    EXPECT_FALSE(font.bold());
    font.setBold(true);
    EXPECT_EQ(font.weight(), 700);
    // Bold is derived from the weight: 600 counts as bold and 550 does not, although setBold
    // itself writes 700.
    font.setWeight(600);
    EXPECT_TRUE(font.bold());
    font.setWeight(550);
    EXPECT_FALSE(font.bold());
    font.setWeight(900);
    // Turning bold off goes back to 400, not to any weight set earlier.
    font.setBold(false);
    EXPECT_EQ(font.weight(), 400);
}

TEST(OleFont, EveryWriteAnnouncesItsAttributeEvenWithTheSameValue)
{
    OleFont font;
    QSignalSpy spy(&font, &OleFont::fontChanged);
    // The font is not bold to begin with, so this write changes nothing and must be announced all
    // the same.
    font.setBold(false);
    font.setCharset(0);
    font.setItalic(true);
    font.setName(font.name());
    font.setSize(10);
    font.setStrikethrough(true);
    font.setUnderline(true);
    font.setWeight(600);
    QStringList names;
    for (const auto &call : spy)
        names << call.at(0).toString();
    EXPECT_EQ(names, QStringList({"Bold", "Charset", "Italic", "Name", "Size", "Strikethrough",
                                  "Underline", "Weight"}));
}

TEST(OleFont, SizeIsFixedPointWithFourDecimals)
{
    OleFont font;
    EXPECT_EQ(font.sizeTenThousandths(), 82500);
    // 8.123456 becomes 81234.56 ten-thousandths and rounds up to 81235; 8.12354 further down
    // becomes 81235.4 and rounds down to the same number.
    font.setSize(8.123456);
    EXPECT_EQ(font.sizeTenThousandths(), 81235);
    EXPECT_DOUBLE_EQ(font.size(), 8.1235);
    font.setSize(8.12354);
    EXPECT_EQ(font.sizeTenThousandths(), 81235);
}

TEST(OleFont, CloneIsAnEqualObjectOfItsOwn)
{
    auto font = OleFont::create();
    font->setName("Tahoma");
    font->setSize(9);
    font->setWeight(600);
    font->setCharset(2);
    font->setUnderline(true);
    const auto copy = font->clone();
    EXPECT_NE(copy, font);
    EXPECT_TRUE(copy->isEqual(*font));
    // Names are compared with their case, so this alone makes the copy differ; the original keeps
    // its spelling.
    copy->setName("tahoma");
    EXPECT_FALSE(copy->isEqual(*font));
    EXPECT_EQ(font->name(), "Tahoma");
}

TEST(OleFont, DrawsAtTheSizeOfNinetySixDotsPerInch)
{
    OleFont font;
    font.setName("Arial");
    font.setSize(8.25);
    font.setItalic(true);
    font.setStrikethrough(true);
    QFont drawn = font.toQFont();
    // Points turn into pixels as size * 96 / 72: 8.25 gives 11, and 12 gives 16 below.
    EXPECT_EQ(drawn.pixelSize(), 11);
    EXPECT_EQ(QFontInfo(drawn).family(), FontMapper::family("Arial")); // Arial or its stand-in
    EXPECT_TRUE(drawn.italic());
    EXPECT_TRUE(drawn.strikeOut());
    EXPECT_EQ(drawn.weight(), QFont::Normal);
    // Weight 0 stands for no particular weight and is drawn as normal.
    font.setWeight(0);
    EXPECT_EQ(font.toQFont().weight(), QFont::Normal);
    font.setBold(true);
    font.setSize(12);
    drawn = font.toQFont();
    EXPECT_EQ(drawn.weight(), QFont::Bold);
    EXPECT_EQ(drawn.pixelSize(), 16);
}

TEST(OleFont, TakesTheLookOfAWidgetFont)
{
    QFont widgetFont("Tahoma");
    widgetFont.setPointSizeF(8.25);
    widgetFont.setBold(true);
    const auto font = OleFont::fromQFont(widgetFont);
    EXPECT_EQ(font->name(), "Tahoma");
    EXPECT_EQ(font->sizeTenThousandths(), 82500);
    EXPECT_TRUE(font->bold());
}

} // namespace
