/*
 * Checks how mdGlobals copies one font's attributes onto another and how it turns variants into
 * text. The font tests watch fontChanged to see which attributes were written and in what order,
 * and use the reporting fixture for missing fonts. The text tests compare a table of values, then
 * switch the default locale to check decimal signs and dates.
 */
#include "shortcutbar/format/mdglobals.h"

#include "tests/shortcutbar/format/reportedfixture.h"

#include <QDate>
#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

OleFontPtr unusualFont()
{
    auto font = OleFont::create();
    font->setName("Courier New");
    // The unit is a ten-thousandth, so this is size 12.3457, a fraction that a copy through a
    // coarser size would lose.
    font->setSizeTenThousandths(123457);
    font->setItalic(true);
    font->setStrikethrough(true);
    font->setCharset(2);
    font->setWeight(600);
    return font;
}

QStringList changesOf(const QSignalSpy &spy)
{
    QStringList names;
    for (const auto &arguments : spy)
        names << arguments.at(0).toString();
    return names;
}

using CopyFontTest = ReportedFixture;

TEST_F(CopyFontTest, DestinationKeepsItsIdentityAndTakesEveryAttributeInOrder)
{
    const auto source = unusualFont();
    const auto destination = OleFont::create();
    // The source leaves underline at its default, so the copy has to clear this flag as well as
    // set others.
    destination->setUnderline(true);
    QSignalSpy spy(destination.get(), &OleFont::fontChanged);

    mdGlobals::CopyFont(destination, source);

    EXPECT_TRUE(destination->isEqual(*source));
    // Bold (600 is bold) wrote weight 700 first; the weight written last restores 600.
    EXPECT_EQ(destination->weight(), 600);
    EXPECT_EQ(changesOf(spy), QStringList({"Bold", "Charset", "Italic", "Name", "Size", "Strikethrough",
                                           "Underline", "Weight"}));
}

TEST_F(CopyFontTest, IntoItselfLeavesTheFontAsItWas)
{
    const auto font = unusualFont();
    const auto before = font->clone();
    QSignalSpy spy(font.get(), &OleFont::fontChanged);
    // With one object on both sides, writing Bold also changes the source: a weight read only
    // after that would be 700, not 600.
    mdGlobals::CopyFont(font, font);
    EXPECT_TRUE(font->isEqual(*before));
    // Eight signals, one for each attribute in the list above, though no value ends up different:
    // writing an equal value still signals.
    EXPECT_EQ(spy.count(), 8);
}

TEST_F(CopyFontTest, AMissingFontIsReportedAndWritesNothing)
{
    const auto font = unusualFont();
    const auto before = font->clone();
    expectReported(91, "CopyFont", [&] { mdGlobals::CopyFont(font, nullptr); });
    // The font is now the destination, so the comparison below also shows that a missing source or
    // destination leaves it unwritten.
    expectReported(91, "CopyFont", [&] { mdGlobals::CopyFont(nullptr, font); });
    EXPECT_TRUE(font->isEqual(*before));
}

struct C2StrCase
{
    const char *what;
    QVariant value;
    QString text;
};

TEST(C2Str, GivesTheTextFormOrAnEmptyTextWithoutRaising)
{
    const QList<C2StrCase> cases = {
        {"whole number", 12, "12"},
        {"negative 64-bit number", qint64(-9000000000), "-9000000000"},
        {"text", QString("Key 1"), "Key 1"},
        {"Empty", QVariant(), ""},
        {"Null", QVariant::fromValue(nullptr), ""},
        {"array", QVariantList({1, 2}), ""},
        {"byte block", QByteArray("ab"), ""},
        {"True", true, "True"},
        {"False", false, "False"},
        {"whole double", 3.0, "3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mdGlobals::C2Str(c.value), c.text) << c.what;
}

TEST(C2Str, NumbersAndDatesFollowTheUserLocaleWithoutGroupSeparators)
{
    const QLocale saved;
    // The default locale belongs to the whole process, so it is put back at the end; EXPECT checks
    // do not return early, so a failed one still reaches that line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(mdGlobals::C2Str(1.5), "1,5");
    EXPECT_EQ(mdGlobals::C2Str(1234567.25), "1234567,25");
    // The expected date is built by QLocale itself, because the short form depends on the locale
    // data Qt uses.
    EXPECT_EQ(mdGlobals::C2Str(QDate(2024, 3, 9)), QLocale().toString(QDate(2024, 3, 9), QLocale::ShortFormat));
    QLocale::setDefault(saved);
}

} // namespace
