#include "platform/ole/variantconvert.h"

#include <QDate>
#include <QObject>
#include <gtest/gtest.h>

TEST(VariantConvert, NumbersRoundHalvesToEvenAndTextsMustSpellThem)
{
    struct Case
    {
        QVariant value;
        std::optional<qint32> number;
        bool overflow;
    };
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
        {QVariant(), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        bool overflow = true;
        EXPECT_EQ(VariantConvert::toLong(c.value, &overflow), c.number);
        EXPECT_EQ(overflow, c.overflow);
    }
}

TEST(VariantConvert, BitsTakeTheWholeUnsignedRange)
{
    EXPECT_EQ(VariantConvert::toBits(0x80000018u), 0x80000018u);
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
    EXPECT_EQ(VariantConvert::toText(QString()), QString());
    EXPECT_EQ(VariantConvert::toText(QVariant()), std::nullopt);
    QObject object;
    EXPECT_EQ(VariantConvert::toText(QVariant::fromValue(&object)), std::nullopt);
}
