#include "platform/system/regionalformat.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class RegionalFormatTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RegionalFormatTest, GeneralDateUsesTheLocaleAndReadsBack)
{
    struct Case { QLocale locale; QString evening; QString midnight; };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "8/27/2003 9:59:56 PM", "1/5/2004"},
        {QLocale(QLocale::German, QLocale::Germany), "27.08.2003 21:59:56", "05.01.2004"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "27/08/2003 21:59:56", "05/01/2004"},
    };
    const QDateTime evening(QDate(2003, 8, 27), QTime(21, 59, 56));
    const QDateTime midnight(QDate(2004, 1, 5), QTime(0, 0));
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(RegionalFormat::generalDate(evening), c.evening);
        EXPECT_EQ(RegionalFormat::generalDate(midnight), c.midnight) << "no time at midnight";
        EXPECT_EQ(RegionalFormat::toDateTime(c.evening), evening) << c.evening.toStdString();
        EXPECT_EQ(RegionalFormat::toDateTime(c.midnight), midnight) << c.midnight.toStdString();
        // Forms the program writes itself read the same in every locale.
        EXPECT_EQ(RegionalFormat::toDateTime(QStringLiteral("2003 08 27 21:59:56")), evening);
        EXPECT_EQ(RegionalFormat::toDateTime(QStringLiteral("27-Aug-2003 21:59:56")), evening);
        EXPECT_EQ(RegionalFormat::toDateTime(QStringLiteral("2003-08-27T21:59:56")), evening);
    }
    EXPECT_EQ(RegionalFormat::sortableDate(evening), QStringLiteral("2003 08 27 21:59:56"));
}

TEST_F(RegionalFormatTest, TextThatIsNoDateGivesNoValue)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char *text : {"", "   ", "Manual", "Never Run", "5", "42.5", "13/45/2003", "8/27/2003 25:00:00 PM"})
        EXPECT_FALSE(RegionalFormat::toDateTime(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_TRUE(RegionalFormat::toDateTime(QStringLiteral("  8/27/2003  ")).has_value()) << "blanks around";
}

} // namespace
