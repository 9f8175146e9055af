/*
 * Tests a font definition, a set of six values that may each be undefined and that are laid over a
 * source font. ExtractDelta goes the other way and keeps what distinguishes one font from another,
 * so extracting and then applying gives the wanted font back. The remaining tests cover the text
 * description, the Changed signals and the saved form, including loads that fail. The definition
 * under test belongs to the format in the fixture, which must therefore outlive it.
 */
#include "shortcutbar/format/cformatdef.h"

#include "platform/ole/propertybag.h"
#include "tests/shortcutbar/format/reportedfixture.h"

#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Font definitions exist only inside formats.
struct FontDefTest : ReportedFixture
{
    cFormatDef format;
    cFontDef &def = format.FontDef();

    // Assigns all six values, so nothing from an earlier case in a loop can leak into the next
    // one.
    void define(const QString &name, double size, UcsTriState bold, UcsTriState italic, UcsTriState underline,
                UcsTriState strikethrough)
    {
        def.setName(name);
        def.setSize(size);
        def.setBold(bold);
        def.setItalic(italic);
        def.setUnderline(underline);
        def.setStrikethrough(strikethrough);
    }
    void expectValues(const QString &name, double size, UcsTriState bold, UcsTriState italic,
                      UcsTriState underline, UcsTriState strikethrough)
    {
        EXPECT_EQ(def.Name(), name);
        EXPECT_EQ(def.Size(), size);
        EXPECT_EQ(def.Bold(), bold);
        EXPECT_EQ(def.Italic(), italic);
        EXPECT_EQ(def.Underline(), underline);
        EXPECT_EQ(def.Strikethrough(), strikethrough);
    }
};

// Short names keep the case tables below readable as rows of states.
constexpr double Undefined = cFontDef::UndefinedSize;
constexpr auto U = ucsTri_Undefined;
constexpr auto T = ucsTriTrue;
constexpr auto F = ucsTriFalse;

OleFontPtr font(const QString &name, double size, bool bold = false, bool italic = false)
{
    auto result = OleFont::create();
    result->setName(name);
    result->setSize(size);
    result->setBold(bold);
    result->setItalic(italic);
    return result;
}

TEST_F(FontDefTest, DescriptionNamesTheDefinedValuesInOrder)
{
    struct Case
    {
        QString name;
        double size;
        UcsTriState bold, italic, underline, strikethrough;
        QString text;
    };
    // Undefined values are left out, but zero and negative sizes count as defined and are written.
    // A state outside the enumeration, such as 5, reads as true because it is neither undefined
    // nor false.
    const QList<Case> cases = {
        {"", Undefined, U, U, U, U, ""},
        {"Tahoma", 8, F, U, U, U, "Tahoma, 8pt, Not Bold"},
        {"", Undefined, U, U, T, U, "Underlined"},
        {"", 0, U, U, U, U, "0pt"},
        {"", -3.5, U, U, U, U, "-3.5pt"},
        {"", Undefined, UcsTriState(5), U, U, U, "Bold"},
        {"Arial", 10.25, T, F, F, T, "Arial, 10.25pt, Bold, Not Italic, Not Underlined, Strikethrough"},
    };
    for (const auto &c : cases) {
        define(c.name, c.size, c.bold, c.italic, c.underline, c.strikethrough);
        EXPECT_EQ(def.Description(), c.text);
    }
}

TEST_F(FontDefTest, DescriptionWritesTheSizeInTheUserLocale)
{
    // The default constructor takes the current default locale, so this copy must be made before
    // the default changes. Leaving German in place would turn 10.25pt into 10,25pt for tests that
    // run later in the same process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    define("", 12345.5, U, U, U, U);
    EXPECT_EQ(def.Description(), "12345,5pt");
    QLocale::setDefault(saved);
}

TEST_F(FontDefTest, EveryAssignmentRaisesChangedEvenOfTheSameValue)
{
    QSignalSpy spy(&def, &cFontDef::Changed);
    def.setName("");
    def.setSize(Undefined);
    def.setBold(U);
    def.setItalic(U);
    def.setUnderline(U);
    def.setStrikethrough(U);
    EXPECT_EQ(spy.count(), 6);
    // Equal fonts give an empty delta, yet all six values are still written and announced, taking
    // the count from 6 to 12. The load below adds six more.
    def.ExtractDelta(font("Arial", 9), font("Arial", 9));
    EXPECT_EQ(spy.count(), 12);
    def.setContents(def.Contents());
    EXPECT_EQ(spy.count(), 18);
}

TEST_F(FontDefTest, ApplyToLaysTheDefinedValuesOverACopyOfTheSource)
{
    auto source = font("Verdana", 11, true, true);
    source->setWeight(600);
    source->setCharset(161);
    // A snapshot for the last check, which shows that applying does not write to the source.
    const auto before = source->clone();

    const auto copy = def.ApplyTo(source);
    // This compares the pointers, while the next check compares what the fonts hold.
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy->isEqual(*source)) << "a new definition copies the source";

    // Size 0 is applied as a real size, whereas the undefined bold leaves the source's weight of
    // 600 alone.
    define("Tahoma", 0, U, F, T, UcsTriState(7));
    const auto applied = def.ApplyTo(source);
    EXPECT_EQ(applied->name(), "Tahoma");
    EXPECT_EQ(applied->size(), 0.0);
    EXPECT_EQ(applied->weight(), 600) << "an undefined Bold keeps the source's weight";
    EXPECT_FALSE(applied->italic());
    EXPECT_TRUE(applied->underline());
    EXPECT_TRUE(applied->strikethrough()) << "any defined value but false is true";
    EXPECT_EQ(applied->charset(), 161);

    def.setBold(T);
    // A defined bold replaces the weight outright: 600 becomes BoldWeight here and NormalWeight
    // below, not something relative to the source.
    EXPECT_EQ(def.ApplyTo(source)->weight(), OleFont::BoldWeight);
    def.setBold(F);
    EXPECT_EQ(def.ApplyTo(source)->weight(), OleFont::NormalWeight);
    EXPECT_TRUE(source->isEqual(*before));
}

TEST_F(FontDefTest, ApplyToWithoutSourceOrWithASizeNoFontHoldsIsReported)
{
    expectReported(91, "CopyFont", [&] { def.ApplyTo(nullptr); });
    // The setter accepts the size without complaint. The error comes when the definition is
    // applied to a font.
    def.setSize(1e300);
    expectReported(6, "ApplyTo", [&] { def.ApplyTo(font("Arial", 8)); });
}

TEST_F(FontDefTest, ExtractDeltaKeepsOnlyTheDifferences)
{
    struct Case
    {
        const char *what;
        OleFontPtr dest, src;
        QString name;
        double size;
        UcsTriState bold, italic;
    };
    // Names are compared with regard to case and sizes to four decimals, so 9.00001 equals 9 but
    // 9.0001 does not. Without a source, name and size are always taken, while a style is recorded
    // when it is on: a plain font leaves bold undefined rather than false.
    const QList<Case> cases = {
        {"equal fonts", font("Arial", 9, true), font("Arial", 9, true), "", Undefined, U, U},
        {"names differing in case", font("arial", 9), font("Arial", 9), "arial", Undefined, U, U},
        {"sizes equal to four decimals", font("Arial", 9.00001), font("Arial", 9), "", Undefined, U, U},
        {"sizes differing in the fourth decimal", font("Arial", 9.0001), font("Arial", 9), "", 9.0001, U, U},
        {"styles switched off and on", font("Arial", 9, false, true), font("Arial", 9, true, false), "",
         Undefined, F, T},
        {"no source, plain font", font("Arial", 9), nullptr, "Arial", 9, U, U},
        {"no source, bold font", font("Arial", 9, true), nullptr, "Arial", 9, T, U},
    };
    for (const auto &c : cases) {
        // Starting with all values defined shows that the extraction clears those that do not
        // differ.
        define("Old", 30, T, T, T, T);
        def.ExtractDelta(c.dest, c.src);
        SCOPED_TRACE(c.what);
        expectValues(c.name, c.size, c.bold, c.italic, U, U);
    }
}

TEST_F(FontDefTest, ExtractDeltaThenApplyToGivesBackTheFont)
{
    auto wanted = font("Courier New", 13.5, true, false);
    wanted->setUnderline(true);
    const auto source = font("Tahoma", 8, false, true);
    def.ExtractDelta(wanted, source);
    const auto result = def.ApplyTo(source);
    EXPECT_EQ(result->name(), wanted->name());
    // Sizes are compared in ten-thousandths, the same precision at which ExtractDelta tells them
    // apart.
    EXPECT_EQ(result->sizeTenThousandths(), wanted->sizeTenThousandths());
    EXPECT_EQ(result->bold(), wanted->bold());
    EXPECT_EQ(result->italic(), wanted->italic());
    EXPECT_EQ(result->underline(), wanted->underline());
    EXPECT_EQ(result->strikethrough(), wanted->strikethrough());
}

TEST_F(FontDefTest, ContentsRoundTripsAndLeavesOutUndefinedValues)
{
    // Handed in as the default, this value comes back when a key is missing. An empty string or an
    // undefined marker saved under the key would therefore fail the check.
    const QVariant absent = QStringLiteral("absent");
    PropertyBag bag;
    bag.setContents(def.Contents());
    for (const char *key : {"N", "S", "B", "I", "U", "ST"})
        EXPECT_EQ(bag.readProperty(key, absent), absent) << key;

    // A negative size and the out-of-range state 3 must survive unchanged, so saving may not
    // normalise them.
    define("Segoe UI", -0.5, T, F, UcsTriState(3), U);
    const QByteArray bytes = def.Contents();
    cFormatDef fresh;
    fresh.FontDef().setContents(bytes);
    EXPECT_EQ(fresh.FontDef().Contents(), bytes);
    EXPECT_EQ(fresh.FontDef().Description(), def.Description());
    EXPECT_EQ(fresh.FontDef().Underline(), UcsTriState(3));
}

TEST_F(FontDefTest, LoadingReplacesEveryValueAndMissingKeysBecomeUndefined)
{
    PropertyBag bag;
    bag.writeProperty("N", QStringLiteral("Tahoma"));
    // These values must all go: the bag holds a name and nothing else, and a load does not merge
    // with what was there.
    define("Arial", 10, T, T, T, T);
    def.setContents(bag.contents());
    expectValues("Tahoma", Undefined, U, U, U, U);
}

TEST_F(FontDefTest, BadBytesAreReportedAndTheDefinitionStaysUsable)
{
    define("Arial", 10, T, U, U, U);
    // Bytes that are no bag fail before the first value is assigned, so the definition keeps all
    // it had.
    expectReported(PropertyBag::InvalidContents, "Contents", [&] { def.setContents("not a bag"); });
    expectValues("Arial", 10, T, U, U, U);

    // A value of the wrong kind fails at its key: the ones before it are replaced.
    PropertyBag bag;
    bag.writeProperty("N", QStringLiteral("Tahoma"));
    bag.writeProperty("B", QStringLiteral("heavy"));
    expectReported(13, "Contents", [&] { def.setContents(bag.contents()); });
    // The name was replaced and the missing size became undefined before the load stopped at bold,
    // which keeps its old true.
    expectValues("Tahoma", Undefined, T, U, U, U);

    PropertyBag good;
    good.writeProperty("I", ucsTriTrue);
    def.setContents(good.contents());
    // The next good load clears the half-loaded name and bold, so a failure leaves nothing behind
    // that needs resetting.
    expectValues("", Undefined, U, T, U, U);
}

} // namespace
