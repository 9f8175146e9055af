/*
 * Pins down how loosely typed QVariant values become numbers, bit masks, truth values, text and
 * bytes. The optional-returning forms answer std::nullopt when a value does not convert, and
 * toLong also reports through a flag whether the range was the cause. The raising forms turn the
 * same two outcomes into error numbers, checked through errorNumberOf. Text depends on the default
 * QLocale, so one test swaps that process-wide setting through a scoped guard.
 */
#include "platform/ole/variantconvert.h"

#include "tests/platform/ole/errornumber.h"

#include <QDate>
#include <QObject>
#include <gtest/gtest.h>

#include <limits>

TEST(VariantConvert, NumbersRoundHalvesToEvenAndTextsMustSpellThem)
{
    struct Case
    {
        QVariant value;
        std::optional<qint32> number;
        // Separates a number outside qint32 from a value that is no number; both give
        // std::nullopt.
        bool overflow;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. An invalid QVariant counts
    // as 0 while a null string fails, and infinity overflows as a double but is a mismatch when
    // spelt as text.
    const Case cases[] = {
        {2.5, 2, false},
        {3.5, 4, false},
        {-2.5, -2, false},
        {QStringLiteral(" 42 "), 42, false},
        {QStringLiteral("4x"), std::nullopt, false},
        {QString(), std::nullopt, false},
        {true, -1, false},
        {false, 0, false},
        {2147483648.0, std::nullopt, true},
        {QVariant(), 0, false},
        {qint64(-2147483648LL), std::numeric_limits<qint32>::min(), false},
        {-2147483649.0, std::nullopt, true},
        {std::numeric_limits<double>::infinity(), std::nullopt, true},
        {QStringLiteral("inf"), std::nullopt, false},
        {QByteArray("12"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Starts as true so that a conversion which leaves the flag unwritten fails the cases
        // expecting false.
        bool overflow = true;
        EXPECT_EQ(VariantConvert::toLong(c.value, &overflow), c.number);
        EXPECT_EQ(overflow, c.overflow);
    }
}

TEST(VariantConvert, BitsTakeTheWholeUnsignedRange)
{
    EXPECT_EQ(VariantConvert::toBits(0x80000018u), 0x80000018u);
    // The cast gives -2147483624, whose 32 bits must come back unchanged instead of being refused
    // as negative.
    EXPECT_EQ(VariantConvert::toBits(qint32(0x80000018u)), 0x80000018u);
    EXPECT_EQ(VariantConvert::toBits(4294967295.0), 0xFFFFFFFFu);
    EXPECT_EQ(VariantConvert::toBits(4294967296.0), std::nullopt);
    EXPECT_EQ(VariantConvert::toBits(QStringLiteral("red")), std::nullopt);
}

TEST(VariantConvert, TruthValuesAndTexts)
{
    EXPECT_EQ(VariantConvert::toBool(QStringLiteral("tRUE")), true);
    EXPECT_EQ(VariantConvert::toBool(QStringLiteral("False")), false);
    EXPECT_EQ(VariantConvert::toBool(QStringLiteral("0")), false);
    EXPECT_EQ(VariantConvert::toBool(-1), true);
    EXPECT_EQ(VariantConvert::toBool(QStringLiteral("yes")), std::nullopt);

    EXPECT_EQ(VariantConvert::toText(12), QStringLiteral("12"));
    EXPECT_EQ(VariantConvert::toText(true), QStringLiteral("True"));
    // QString equality treats null and empty alike, so these checks accept either.
    EXPECT_EQ(VariantConvert::toText(QString()), QString());
    EXPECT_EQ(VariantConvert::toText(QVariant()), QString());
    QObject object;
    EXPECT_EQ(VariantConvert::toText(QVariant::fromValue(&object)), std::nullopt);
}

// Switches the user's locale for one test.
struct GermanLocale
{
    // Initialised before the constructor body runs, so it holds the previous default locale for
    // the destructor to restore.
    const QLocale saved;
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(saved); }
};

TEST(VariantConvert, TextsAreReadAndWrittenInTheUserLocaleAndTheBytesOfANumberAreNoText)
{
    const GermanLocale german;
    EXPECT_EQ(VariantConvert::toDouble(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(VariantConvert::toDouble(QStringLiteral("2.25")), 2.25) << "the plain form still reads";
    // The German dot groups thousands here, whereas in "2.25" it can only be a decimal point.
    EXPECT_EQ(VariantConvert::toDouble(QStringLiteral("1.234,5")), 1234.5);
    EXPECT_EQ(VariantConvert::toText(1234567.25), QStringLiteral("1234567,25"));
    // Widened to double, 0.1f is about 0.100000001490116, so the text must keep to float
    // precision.
    EXPECT_EQ(VariantConvert::toText(0.1f), QStringLiteral("0,1"));
    EXPECT_EQ(VariantConvert::numberText(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(VariantConvert::numberText(1.0 / 3, 3), QStringLiteral("0,333"));
    // The largest quint64 fits neither qint64 nor a double exactly; a detour through either would
    // change the digits.
    EXPECT_EQ(VariantConvert::toText(quint64(18446744073709551615ULL)), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(VariantConvert::toText(QByteArray("ab")), std::nullopt);
    EXPECT_EQ(VariantConvert::toText(QVariantList({1, 2})), std::nullopt);
}

TEST(VariantConvert, TheThrowingFormsRaiseTypeMismatchOrOverflow)
{
    EXPECT_EQ(VariantConvert::conversionError(false).description(), QStringLiteral("Type mismatch"));
    EXPECT_EQ(VariantConvert::conversionError(true).description(), QStringLiteral("Overflow"));
    constexpr long mismatch = 13;
    constexpr long overflow = 6;
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toLongOrRaise(QStringLiteral("x")); }), mismatch);
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toLongOrRaise(3e9); }), overflow);
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toDoubleOrRaise(QVariant::fromValue(nullptr)); }), mismatch);
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toBoolOrRaise(QStringLiteral("yes")); }), mismatch);
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toTextOrRaise(QVariantList()); }), mismatch);
    EXPECT_EQ(errorNumberOf([] { VariantConvert::toBytesOrRaise(QStringLiteral("ab")); }), mismatch);

    EXPECT_EQ(VariantConvert::toLongOrRaise(QStringLiteral("-7")), -7);
    EXPECT_EQ(VariantConvert::toDoubleOrRaise(QVariant()), 0.0);
    EXPECT_FALSE(VariantConvert::toBoolOrRaise(QVariant()));
    // Any nonzero value is true, even 0.25, which would round to 0 as a long.
    EXPECT_TRUE(VariantConvert::toBoolOrRaise(0.25));
    EXPECT_EQ(VariantConvert::toTextOrRaise(false), QStringLiteral("False"));
    EXPECT_EQ(VariantConvert::toBytesOrRaise(QByteArray("ab")), QByteArray("ab"));
}
