/*
 * Checks that a date written as text for the user reads back as the same second under many
 * languages, and pins the exact form of a run time. Writing and reading both go by the default
 * locale, so a test sets that first, then writes an instant and hands the text to
 * RegionalFormat::toDateTime.
 */
#include "program/schedule/datetext.h"

#include "platform/system/regionalformat.h"
#include "tests/program/schedule/scheduletestsupport.h"

namespace {

class DateTexts : public ScheduleTest
{
};

// These differ in the order of day and month: 7 March is 3/7 in the United States and 07/03 in the
// United Kingdom, so a reader using the wrong order would return another date.
const QList<QLocale> locales{QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::English, QLocale::UnitedKingdom),
                             QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::French, QLocale::France),
                             QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()};

// Written in a locale, a date reads back to the same second in that locale.
TEST_F(DateTexts, WrittenTextsReadBackToTheSameInstant)
{
    // Midnight, the last second of a year and single-digit fields are included. In London 01:30 on
    // 25 October 2026 is shown twice, so its text alone names two instants.
    const QList<QDateTime> instants{at("2026-03-07 22:00:05"), at("2026-03-07 00:00:00"), at("2031-12-31 23:59:59"),
                                    at("1999-01-02 03:04:05"), at("2026-10-25 01:30:00")};
    for (const QLocale &locale : locales) {
        QLocale::setDefault(locale);
        for (const QDateTime &instant : instants) {
            for (const QString &text : {RegionalFormat::generalDate(instant), DateText::runTime(instant)}) {
                const std::optional<QDateTime> read = RegionalFormat::toDateTime(text);
                // An assertion, because the next line dereferences the optional.
                ASSERT_TRUE(read) << locale.name().toStdString() << " " << text.toStdString();
                EXPECT_EQ(*read, instant) << locale.name().toStdString() << " " << text.toStdString();
            }
        }
    }
}

// Every month's abbreviation (some end in a dot, some carry accents) reads back, in more
// locales than the ones above: a next run that cannot be read back would never come.
TEST_F(DateTexts, EveryMonthReadsBackInManyLocales)
{
    const QList<QLocale> more{QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::Italian, QLocale::Italy),
                              QLocale(QLocale::Dutch, QLocale::Netherlands), QLocale(QLocale::Polish, QLocale::Poland),
                              QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::Portuguese, QLocale::Brazil),
                              QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::Chinese, QLocale::China)};
    for (const QLocale &locale : locales + more) {
        QLocale::setDefault(locale);
        for (int month = 1; month <= 12; ++month) {
            // Day 28 exists in February too, so no month needs a case of its own.
            const QDateTime instant(QDate(2026, month, 28), QTime(21, 5, 9));
            const QString text = DateText::runTime(instant);
            const std::optional<QDateTime> read = RegionalFormat::toDateTime(text);
            // An empty optional ends the condition before it is dereferenced, and the loop goes on
            // to report other months that fail.
            EXPECT_TRUE(read && *read == instant) << locale.name().toStdString() << " " << text.toStdString();
        }
    }
}

TEST_F(DateTexts, Forms)
{
    const QDateTime instant = at("2026-03-07 22:00:05");
    EXPECT_EQ(DateText::runTime(instant), "7-Mar-2026 22:00:05");
    // The month name follows the default locale, while the order, the dashes and the 24-hour time
    // stay as they were.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateText::runTime(instant), QStringLiteral("7-M\u00e4rz-2026 22:00:05"));
}

} // namespace
