/*
 * Feeds broken text to the settings pages, first as stored config lines and then as typed text,
 * and checks what the pages and the engine make of it. A table row becomes a config file of its
 * own, which the three pages of a new PageHost load and pass on through SetXZip before the row's
 * check runs. The typed texts go straight into a FilterOptions page without a host.
 */
#include "tests/program/settings/pagehost.h"

#include "platform/zip/zipengine.h"
#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/spanningoptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Stored values no page writes, and typed counts: loading and writing the engine go on,
// each value read as the nearest sound one.
TEST(OptionPages, MalformedStoredValuesNeverEndTheProgram)
{
    struct Case
    {
        const char *section;
        const char *stored; // lines of the section
        std::function<void(PageHost &, ZipEngine &)> check;
    };
    const Case cases[] = {
        {"FileOptions", "SkipOpenFiles=abc\nIncludeList=99999999999\nExcludeList=-1\nResetArchived=0.3\n"
                        "IncludeVolumeName=1e400",
         [](PageHost &h, ZipEngine &e) {
             // Flags end as 0 or 1: abc gives 0, 99999999999 and -1 count as set, and 0.3 comes
             // out as 0.
             EXPECT_EQ(h.file->SkipOpenFiles(), 0);
             EXPECT_EQ(h.file->IncludeList(), 1);
             EXPECT_EQ(h.file->ExcludeList(), 1);
             EXPECT_EQ(h.file->ResetArchived(), 0);
             EXPECT_TRUE(e.TakeLockedFiles());
         }},
        {"FilterOptions", "optDates=True\ncboChangedLast=x\ntxChangedLast=abc",
         [](PageHost &h, ZipEngine &e) {
             EXPECT_EQ(h.filter->findChild<QComboBox *>("cboChangedLast")->currentIndex(), 0);
             // The unreadable count acts as zero, so nothing is taken off today's date.
             EXPECT_EQ(e.FromFileDate().date(), QDate::currentDate());
             EXPECT_TRUE(h.filter->Validate(false, false));
         }},
        {"FilterOptions", "optDates=True\ncboChangedLast=7\ntxChangedLast=-3",
         [](PageHost &h, ZipEngine &) {
             EXPECT_EQ(h.filter->findChild<QComboBox *>("cboChangedLast")->currentIndex(), 0);
         }},
        {"FilterOptions", "optDates=True\ncboChangedLast=-1\ntxChangedLast=99999999999999999999999",
         [](PageHost &h, ZipEngine &e) {
             EXPECT_EQ(h.filter->findChild<QComboBox *>("cboChangedLast")->currentIndex(), 0);
             // Unlike abc, a count too long for 64 bits pushes the start back to the earliest
             // date, and Validate then refuses the page.
             EXPECT_EQ(e.FromFileDate().date(), QDate(1601, 1, 1));
             EXPECT_FALSE(h.filter->Validate(false, false));
         }},
        {"FilterOptions", "optDates=True\ncboChangedLast=2.6\ntxChangedLast=1",
         [](PageHost &h, ZipEngine &) {
             // 2.6 is rounded to 3; cutting off the fraction would give 2.
             EXPECT_EQ(h.filter->findChild<QComboBox *>("cboChangedLast")->currentIndex(), 3);
         }},
        {"FilterOptions", "MinDateToProcess=not a date\nMaxDateToProcess=31/31/31000\n"
                          "MinSizeToProcess=abc\nMaxSizeToProcess=999999999999999999999999",
         [](PageHost &h, ZipEngine &e) {
             EXPECT_EQ(h.filter->MinDateToProcess(), "");
             EXPECT_EQ(h.filter->MaxDateToProcess(), "");
             EXPECT_EQ(e.FromFileDate().date(), QDate(1601, 1, 1));
             EXPECT_EQ(e.MinFileBytes(), 0);
             // The oversized maximum has no exact value to expect, but it must not wrap to zero or
             // below.
             EXPECT_GT(e.MaxFileBytes(), 0);
         }},
        {"FilterOptions", "MinDateToProcess=1500-01-01\nMaxDateToProcess=2024-02-30",
         [](PageHost &h, ZipEngine &e) {
             // 1500-01-01 is a real date but lies before 1601, so it is dropped just as an
             // unreadable one is.
             EXPECT_EQ(h.filter->MinDateToProcess(), "");
             EXPECT_EQ(e.FromFileDate().date(), QDate(1601, 1, 1));
             EXPECT_EQ(e.ToFileDate().date(), QDate(9999, 12, 31));
         }},
        {"SpanningOptions", "SpanAlways=maybe\nSpanNever=12abc\nExtraUnicode=70000\nExtraFileTimes=x",
         [](PageHost &h, ZipEngine &e) {
             EXPECT_FALSE(h.spanning->SpanAlways());
             // Leading digits are not enough: 12abc does not become 12 and switch the flag on.
             EXPECT_FALSE(h.spanning->SpanNever());
             EXPECT_EQ(h.spanning->ExtraUnicode(), 1);
             EXPECT_EQ(h.spanning->ExtraFileTimes(), 0);
             EXPECT_EQ(e.ExtraHeaderFlags(), 8);
         }},
    };
    for (const Case &c : cases) {
        PageHost host("frmMain");
        ConfigFile config(QStringLiteral("[%1]\n%2\n").arg(c.section, c.stored));
        ZipEngine engine;
        for (OptionPage *page : QList<OptionPage *>{host.file, host.filter, host.spanning}) {
            page->LoadSettings(config.path());
            page->SetXZip(engine);
        }
        c.check(host, engine);
    }

    // Counts typed into the box.
    for (const char *typed : {"abc", "-1", "1e3", "٣", "18446744073709551617"}) {
        FilterOptions page;
        page.findChild<QRadioButton *>("optDates_1")->setChecked(true);
        // The last text is 2^64 + 1, which would wrap to 1 in 64 bits; the one before it is a
        // digit outside ASCII, hence fromUtf8.
        page.findChild<QLineEdit *>("txChangedLast")->setText(QString::fromUtf8(typed));
        ZipEngine engine;
        page.SetXZip(engine);
        EXPECT_TRUE(engine.FromFileDate().isValid()) << typed;
    }
}

} // namespace
