/*
 * Checks the writing of dates as text and the reading of text back into dates, under several
 * locales and, for local time, in the London zone. The functions under test take their locale from
 * QLocale's default and their zone from the process, so a test sets these first and the fixtures
 * put them back. Most checks go from a table of texts to the expected QDateTime; others write a
 * date and compare the text. The London tests add the hours that the clocks skip or show twice.
 */
#include "platform/system/regionalformat.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <ctime>

namespace {

class RegionalFormatTest : public ::testing::Test
{
protected:
    // The default locale belongs to the whole process; left as a test set it, it would change what
    // later tests read and write.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RegionalFormatTest, GeneralDateUsesTheLocaleAndReadsBack)
{
    struct Case { QLocale locale; QString evening; QString midnight; };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "8/27/2003 9:59:56 PM", "1/5/2004"},
        {QLocale(QLocale::German, QLocale::Germany), "27.08.2003 21:59:56", "05.01.2004"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "27/08/2003 21:59:56", "05/01/2004"},
        // Long times that name their zone in brackets lose the whole mention, not the
        // letters alone.
        {QLocale(QLocale::Catalan, QLocale::Spain), "27/8/2003 21:59:56", "5/1/2004"},
        {QLocale(QLocale::Cantonese, QLocale::HongKong), "2003/8/27 下午9:59:56", "2004/1/5"},
        // A day period (B) cannot be written; the hour then counts to 24.
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "2003/8/27 21:59:56", "2004/1/5"},
    };
    // Both values are local times without a named zone, matching texts that name none. The second
    // is exactly midnight, which is written as a date alone and must still read back as 00:00.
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
    // Month comes before day here, so 13/45/2003 fails on both numbers. A bad time spoils the
    // whole text: 8/27/2003 with hour 25 gives no value, not the date alone. Plain numbers such as
    // 5 and 42.5 are no dates either.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char *text : {"", "   ", "Manual", "Never Run", "5", "42.5", "13/45/2003", "8/27/2003 25:00:00 PM"})
        EXPECT_FALSE(RegionalFormat::toDateTime(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_TRUE(RegionalFormat::toDateTime(QStringLiteral("  8/27/2003  ")).has_value()) << "blanks around";
}

// London time, with its changes to and from summer time.
class RegionalFormatLondon : public RegionalFormatTest
{
protected:
    void SetUp() override
    {
        // Kept before the change, so that TearDown can give the process its former zone back.
        m_zone = qgetenv("TZ");
        setZone("Europe/London");
    }
    // This override replaces the base one, so the base has to be called for the locale to be reset
    // as well.
    void TearDown() override
    {
        setZone(m_zone);
        RegionalFormatTest::TearDown();
    }

    // Reads the text as local time, which is London time once SetUp has run; a test compares
    // instants with it.
    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

private:
    static void setZone(const QByteArray &zone)
    {
        // qgetenv gives an empty array for a variable that is not set, so an empty zone is
        // restored by removing TZ.
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        // The C library keeps the zone rules it has loaded; without this call the new TZ might not
        // take effect.
        tzset();
    }

    QByteArray m_zone;
};

TEST_F(RegionalFormatLondon, TolerantReading)
{
    struct Case
    {
        const char *locale, *text, *expected;
    };
    // The locale decides the order of day and month: 3/7/26 in en_US and 07/03/2026 in en_GB are
    // both 7 March. Two-digit years fall in different centuries, 26 in 2026 but 31 in 1931. A time
    // alone gets the day 1899-12-30. London skips 01:30 on 29 March 2026, so that text reads an
    // hour later, as 02:30. A trailing Z means UTC: 21:00:05Z stays 21:00:05 in March and becomes
    // 22:00:05 in July.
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
        {"en_GB", "2026 07 07 21:00:05", "2026-07-07 21:00:05"},
        {"en_US", "Tuesday, July 7, 2026", "2026-07-07 00:00:00"},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const std::optional<QDateTime> read = RegionalFormat::toDateTime(QString::fromLatin1(c.text));
        // ASSERT leaves the test here, so the next line does not dereference an empty optional.
        ASSERT_TRUE(read) << c.locale << " " << c.text;
        EXPECT_EQ(*read, at(c.expected)) << c.locale << " " << c.text;
    }
    // The locale is still the en_US of the last case; 32/13/2026 has no possible month in either
    // order.
    for (const char *text : {"", "Never Run", "Running", "32/13/2026", "tomorrow"})
        EXPECT_FALSE(RegionalFormat::toDateTime(QString::fromLatin1(text))) << text;
}

TEST_F(RegionalFormatLondon, WrittenFormsShowTheLocalTime)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // In UTC this is 21:00:05, so the texts below show 22:00:05 only if the value is turned into
    // local time before it is written. The midnight check needs the same order: local midnight is
    // 23:00 UTC on 6 July, yet the text must give 7 July and leave the time out.
    const QDateTime summerEvening = at("2026-07-07 22:00:05");
    EXPECT_EQ(RegionalFormat::generalDate(summerEvening.toUTC()), "07/07/2026 22:00:05");
    EXPECT_EQ(RegionalFormat::sortableDate(summerEvening.toUTC()), "2026 07 07 22:00:05");
    EXPECT_EQ(RegionalFormat::generalDate(at("2026-07-07 00:00:00").toUTC()), "07/07/2026");
}

// On 25 October 2026 London's clocks go back from 02:00 to 01:00: 01:30 is shown twice.
// A text of that hour reads as its first showing whatever the conversion before it (the
// C library's own answer follows its last one), in every form; its last showing is the
// instant an hour later. A time shown once, or skipped, has no other showing.
TEST_F(RegionalFormatLondon, ATimeTheClocksShowTwiceReadsAsItsFirstShowing)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // 00:30 UTC is 01:30 in summer time and 01:30 UTC is 01:30 in winter time: one clock reading,
    // two instants an hour apart.
    const QDateTime first = QDateTime::fromString("2026-10-25T00:30:00Z", Qt::ISODate);
    const QDateTime second = QDateTime::fromString("2026-10-25T01:30:00Z", Qt::ISODate);
    for (const char *text : {"25-Oct-2026 01:30:00", "25/10/2026 01:30:00", "2026-10-25T01:30:00", "2026 10 25 01:30:00"}) {
        for (const QDateTime &before : {first, second}) {
            // The conversion before: the local time of either showing.
            EXPECT_EQ(before.toLocalTime().time(), QTime(1, 30));
            const std::optional<QDateTime> read = RegionalFormat::toDateTime(QString::fromLatin1(text));
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(read->toUTC(), first) << text << " after " << before.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(RegionalFormat::localInstant(QDate(2026, 10, 25), QTime(1, 30)).toUTC(), first);
    EXPECT_EQ(RegionalFormat::lastShowing(first).toUTC(), second);
    EXPECT_EQ(RegionalFormat::lastShowing(second).toUTC(), second);
    // In local time these are 00:59:59, the last second before the repeated hour; 02:00, the first
    // moment after it; and 02:30 on the spring day, past the skipped hour. Each must come back
    // unchanged.
    for (const char *once : {"2026-10-24T23:59:59Z", "2026-10-25T02:00:00Z", "2026-03-29T01:30:00Z"}) {
        const QDateTime instant = QDateTime::fromString(QString::fromLatin1(once), Qt::ISODate);
        EXPECT_EQ(RegionalFormat::lastShowing(instant).toUTC(), instant) << once;
    }
}

} // namespace
