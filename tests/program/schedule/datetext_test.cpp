#include "program/schedule/datetext.h"

#include "tests/program/schedule/scheduletestsupport.h"

namespace {

class DateTexts : public ScheduleTest
{
};

const QList<QLocale> locales{QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::English, QLocale::UnitedKingdom),
                             QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::French, QLocale::France),
                             QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()};

// Written in a locale, a date reads back to the same second in that locale.
TEST_F(DateTexts, WrittenTextsReadBackToTheSameInstant)
{
    const QList<QDateTime> instants{at("2026-03-07 22:00:05"), at("2026-03-07 00:00:00"), at("2031-12-31 23:59:59"),
                                    at("1999-01-02 03:04:05"), at("2026-10-25 01:30:00")};
    for (const QLocale &locale : locales) {
        QLocale::setDefault(locale);
        for (const QDateTime &instant : instants) {
            for (const QString &text : {DateText::generalDate(instant), DateText::runTime(instant)}) {
                const std::optional<QDateTime> read = DateText::read(text);
                ASSERT_TRUE(read) << locale.name().toStdString() << " " << text.toStdString();
                EXPECT_EQ(*read, instant) << locale.name().toStdString() << " " << text.toStdString();
            }
        }
    }
}

TEST_F(DateTexts, Forms)
{
    const QDateTime instant = at("2026-03-07 22:00:05");
    EXPECT_EQ(DateText::runTime(instant), "7-Mar-2026 22:00:05");
    EXPECT_EQ(DateText::generalDate(instant), "07/03/2026 22:00:05");
    EXPECT_EQ(DateText::generalDate(at("2026-03-07 00:00:00")), "07/03/2026");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DateText::generalDate(instant), "3/7/2026 10:00:05 PM");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateText::generalDate(instant), "07.03.2026 22:00:05");
    EXPECT_EQ(DateText::runTime(instant), QStringLiteral("7-M\u00e4rz-2026 22:00:05"));
}

TEST_F(DateTexts, TolerantReading)
{
    struct Case
    {
        const char *locale, *text, *expected;
    };
    const Case cases[] = {
        {"en_GB", "2026-03-07T22:00:05", "2026-03-07 22:00:05"},
        {"de_DE", "2026-03-07 22:00:05", "2026-03-07 22:00:05"},
        {"en_US", "2026-03-07", "2026-03-07 00:00:00"},
        {"de_DE", "7-Mar-2026 22:00:05", "2026-03-07 22:00:05"},
        {"en_US", "3/7/26 10:00 PM", "2026-03-07 22:00:00"},
        {"en_US", "3/7/31", "1931-03-07 00:00:00"},
        {"en_GB", "07/03/2026 22:00", "2026-03-07 22:00:00"},
        {"en_GB", "22:00:05", "1899-12-30 22:00:05"},
        {"en_GB", "  07/03/2026  ", "2026-03-07 00:00:00"},
        {"en_GB", "29/03/2026 01:30:00", "2026-03-29 02:30:00"},
        {"en_GB", "2026-03-07T21:00:05Z", "2026-03-07 21:00:05"},
        {"en_GB", "2026-07-07T21:00:05Z", "2026-07-07 22:00:05"},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const std::optional<QDateTime> read = DateText::read(QString::fromLatin1(c.text));
        ASSERT_TRUE(read) << c.locale << " " << c.text;
        EXPECT_EQ(*read, at(c.expected)) << c.locale << " " << c.text;
    }
    for (const char *text : {"", "Never Run", "Running", "32/13/2026", "tomorrow"})
        EXPECT_FALSE(DateText::read(QString::fromLatin1(text))) << text;
}

} // namespace
