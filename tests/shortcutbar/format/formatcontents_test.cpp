/*
 * Tests how a format is saved to bytes and loaded again. The bytes are a property bag whose keys
 * hold the plain values, with the gradient and the font definition stored as bags of their own
 * inside it. Name and parents stay outside the saved form, so a load leaves them to the target
 * format. Values at their load default are left out, and a missing key brings that default back. A
 * load announces itself with a single Changed, and the failure tests pin down what remains when it
 * stops early.
 */
#include "shortcutbar/format/cformatdef.h"

#include "platform/ole/propertybag.h"
#include "tests/shortcutbar/format/reportedfixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

PropertyBag bagOf(const QByteArray &bytes)
{
    PropertyBag bag;
    bag.setContents(bytes);
    return bag;
}

// A format with every saved value away from its default.
void fill(cFormatDef &format)
{
    // Name and parents are left unset here because they are not part of the saved bytes. Padding 0
    // is a defined value, different from the undefined one a new format has.
    format.BackGradient().setGradientType(ucsGrdVertical);
    format.BackGradient().setColor(0x000000FF);
    format.BackGradient().setSecondColor(0x80000014);
    format.setBorder(ucsFbdFixed);
    format.setBorderColor(0x00102030);
    format.setBorderSunken(ucsTriTrue);
    format.FontDef().setName("Courier New");
    format.FontDef().setSize(9.75);
    format.FontDef().setStrikethrough(ucsTriFalse);
    format.setForeColor(0x80000008);
    format.setHorAlignment(ucsFhaCenter);
    format.setVertAlignment(ucsFvaBottom);
    format.setOffsetX(-7);
    format.setOffsetY(128);
    format.setPadding(0);
    format.setVisible(true);
}

using FormatContentsTest = ReportedFixture;

TEST_F(FormatContentsTest, RoundTripCopiesTheSavedValuesAndKeepsNameAndParents)
{
    cFormatDef source;
    fill(source);
    source.setName("Source");
    const QByteArray bytes = source.Contents();

    auto parent = std::make_shared<cFormatDef>();
    const auto parentFont = OleFont::create();
    cFormatDef target;
    target.setName("Target");
    target.setParentFmt(parent);
    target.setParentFont(parentFont);
    QSignalSpy spy(&target, &cFormatDef::Changed);
    target.setContents(bytes);

    // The nested definitions announce each assignment, but the format holds that back during a
    // load and raises Changed once.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(target.Contents(), bytes);
    EXPECT_EQ(target.Name(), "Target");
    EXPECT_EQ(target.ParentFmt(), parent);
    EXPECT_EQ(target.OffsetX(), -7);
    EXPECT_EQ(target.BackGradient().SecondColor(), 0x80000014u);
    EXPECT_EQ(target.FontDef().Description(), "Courier New, 9.75pt, Not Strikethrough");
    // The saved bytes contain no VS key, so true comes from the load default and replaces the
    // false a new format starts with.
    EXPECT_TRUE(target.Visible());
}

TEST_F(FormatContentsTest, SavedFormHoldsTheKeysWithTheNestedDefinitions)
{
    cFormatDef format;
    fill(format);
    const PropertyBag bag = bagOf(format.Contents());
    // Colours are stored as signed 32-bit numbers, so one with the high bit set needs the cast:
    // 0x80000008 is read back as -2147483640.
    const std::pair<const char *, qint32> keys[] = {
        {"O", ucsFbdFixed},  {"R", 0x00102030}, {"BS", ucsTriTrue}, {"C", qint32(0x80000008)},
        {"H", ucsFhaCenter}, {"V", ucsFvaBottom}, {"X", -7},         {"Y", 128},
        {"P", 0},
    };
    for (const auto &[key, value] : keys)
        EXPECT_EQ(bag.readProperty(key).toInt(), value) << key;
    EXPECT_FALSE(bag.readProperty("VS").isValid()) << "Visible true is the default";

    // Keys have a meaning only within their own bag. B is the gradient in the format's bag but
    // bold in the font definition's, and S is the second colour in one nested bag and the size in
    // the other.
    const PropertyBag gradient = bagOf(bag.readProperty("B").toByteArray());
    EXPECT_EQ(gradient.readProperty("T").toInt(), ucsGrdVertical);
    EXPECT_EQ(gradient.readProperty("C").toInt(), 0xFF);
    EXPECT_EQ(gradient.readProperty("S").toInt(), qint32(0x80000014));
    const PropertyBag fontDef = bagOf(bag.readProperty("FD").toByteArray());
    EXPECT_EQ(fontDef.readProperty("N").toString(), "Courier New");
    EXPECT_EQ(fontDef.readProperty("S").toDouble(), 9.75);
    EXPECT_EQ(fontDef.readProperty("ST").toInt(), ucsTriFalse);
    EXPECT_FALSE(fontDef.readProperty("B").isValid());
}

TEST_F(FormatContentsTest, ANewFormatSavesOnlyItsDefinitionsAndVisibility)
{
    cFormatDef format;
    const PropertyBag bag = bagOf(format.Contents());
    for (const char *key : {"O", "R", "BS", "C", "H", "V", "X", "Y", "P"})
        EXPECT_FALSE(bag.readProperty(key).isValid()) << key;
    // A new format is not visible, while a missing key loads as visible, so false has to be
    // written out.
    EXPECT_EQ(bag.readProperty("VS"), QVariant(false));
    const PropertyBag gradient = bagOf(bag.readProperty("B").toByteArray());
    const PropertyBag fontDef = bagOf(bag.readProperty("FD").toByteArray());
    for (const char *key : {"T", "C", "S"})
        EXPECT_FALSE(gradient.readProperty(key).isValid()) << key;
    for (const char *key : {"N", "S", "B", "I", "U", "ST"})
        EXPECT_FALSE(fontDef.readProperty(key).isValid()) << key;
}

TEST_F(FormatContentsTest, MissingKeysLoadTheirDefaults)
{
    cFormatDef format;
    fill(format);
    // An empty but valid bag resets all the values set by fill.
    format.setContents(PropertyBag().contents());
    cFormatDef fresh;
    // Loading without a VS key gives true, so the new format must be made visible before the two
    // can match.
    fresh.setVisible(true);
    EXPECT_EQ(format.Contents(), fresh.Contents());
    EXPECT_EQ(format.Border(), ucsFbd_Undefined);
    EXPECT_EQ(format.Padding(), cFormatDef::UndefinedLong);
    EXPECT_EQ(format.BackGradient().GradientType(), ucsGrdSolid);
    EXPECT_EQ(format.FontDef().Description(), "");
}

TEST_F(FormatContentsTest, StoredGradientTypesLoadAsTheyAre)
{
    struct Case
    {
        QVariant type;
        UcsGradientType loaded;
    };
    // Unlike the format's clamped setters, a load takes the stored number as it is: 7 stays 7
    // although no enumerator has that value.
    const QList<Case> cases = {{1, ucsGrdHorizontal}, {-1, ucsGrd_Undefined}, {7, UcsGradientType(7)}};
    for (const auto &c : cases) {
        PropertyBag gradient;
        gradient.writeProperty("T", c.type);
        PropertyBag bag;
        bag.writeProperty("B", gradient.contents());
        cFormatDef format;
        // Set away from the default so the check below proves that a missing colour key overwrites
        // it.
        format.BackGradient().setColor(0xFF);
        format.setContents(bag.contents());
        EXPECT_EQ(format.BackGradient().GradientType(), c.loaded);
        EXPECT_EQ(format.BackGradient().Color(), cGradientDef::DefaultColor);
        EXPECT_EQ(format.BackGradient().SecondColor(), cGradientDef::DefaultColor);
    }
}

TEST_F(FormatContentsTest, NestedFormatsKeepTheirParentsFontDeltas)
{
    const auto holderFont = OleFont::create();
    holderFont->setName("Verdana");
    holderFont->setSize(10);
    // Builds three formats, each the parent of the next, with the holder's font at the top. It
    // runs twice, so the saved and the loaded formats share that font but nothing else.
    auto chain = [&holderFont] {
        QList<cFormatDefPtr> formats;
        for (int level = 0; level < 3; ++level) {
            formats << std::make_shared<cFormatDef>();
            if (level > 0)
                formats[level]->setParentFmt(formats[level - 1]);
        }
        formats[0]->setParentFont(holderFont);
        return formats;
    };
    const auto saved = chain();
    // Each level changes a different part of the font. Verdana 10 becomes bold at the top, size 12
    // in the middle, and Arial without bold at the leaf.
    saved[0]->FontDef().setBold(ucsTriTrue);
    saved[0]->setForeColor(0xFF);
    saved[1]->FontDef().setSize(12);
    saved[1]->BackGradient().setGradientType(ucsGrd_Undefined);
    saved[2]->FontDef().setName("Arial");
    saved[2]->FontDef().setBold(ucsTriFalse);

    const auto loaded = chain();
    for (int level = 0; level < 3; ++level)
        loaded[level]->setContents(saved[level]->Contents());
    for (int level = 0; level < 3; ++level) {
        // Comparing the rendered contents covers colours and gradient too, not just the font.
        SCOPED_TRACE(level);
        EXPECT_TRUE(loaded[level]->Font()->isEqual(*saved[level]->Font()));
        EXPECT_EQ(loaded[level]->Render()->Contents(), saved[level]->Render()->Contents());
    }
    const auto leafFont = loaded[2]->Font();
    EXPECT_EQ(leafFont->name(), "Arial");
    EXPECT_EQ(leafFont->size(), 12.0);
    EXPECT_FALSE(leafFont->bold());
    // The middle level still gets its bold from the top, so the leaf's false has not travelled
    // upwards.
    EXPECT_TRUE(loaded[1]->Font()->bold());
}

TEST_F(FormatContentsTest, BadBytesAreReportedAndLeaveTheFormatUnchangedAndUsable)
{
    cFormatDef format;
    fill(format);
    const QByteArray before = format.Contents();
    QSignalSpy spy(&format, &cFormatDef::Changed);

    // The bytes are rejected before anything is applied, hence no Changed. In the literal, the
    // letter g ends the second escape; a letter from a to f there would become part of it.
    expectReported(PropertyBag::InvalidContents, "Contents", [&] { format.setContents("\x01\x02garbage"); });
    EXPECT_EQ(format.Contents(), before);
    EXPECT_EQ(spy.count(), 0);

    // Padding moves from 0 to 5. If the failed load had left the signal held back, the count would
    // stay at 0.
    format.setPadding(5);
    EXPECT_EQ(spy.count(), 1) << "the format still raises Changed";
    format.setContents(before);
    EXPECT_EQ(format.Padding(), 0);
}

TEST_F(FormatContentsTest, ALoadFailingPartWayKeepsWhatItAppliedAndRaisesChangedAgain)
{
    // The border key O is read before the colour key C, so the border is already applied when the
    // text value fails to convert.
    PropertyBag bag;
    bag.writeProperty("O", qint32(ucsFbdDouble3D));
    bag.writeProperty("C", QStringLiteral("red"));
    cFormatDef format;
    format.setForeColor(0x00ABCDEF);
    QSignalSpy spy(&format, &cFormatDef::Changed);

    expectReported(13, "Contents", [&] { format.setContents(bag.contents()); });
    EXPECT_EQ(format.Border(), ucsFbdDouble3D);
    EXPECT_EQ(format.ForeColor(), 0x00ABCDEFu) << "the keys after the failure keep their values";
    EXPECT_EQ(spy.count(), 1) << "what was applied is announced";
    format.setOffsetX(3);
    EXPECT_EQ(spy.count(), 2);

    PropertyBag badGradient;
    badGradient.writeProperty("B", QByteArray("no bag"));
    expectReported(PropertyBag::InvalidContents, "Contents", [&] { format.setContents(badGradient.contents()); });
    format.setOffsetX(4);
    // Counting on from 2, the failed gradient load raises one more and the new offset another.
    // Here the outer bag is valid, so the failure comes after loading has begun.
    EXPECT_EQ(spy.count(), 4);
}

} // namespace
