/*
 * Pins the wording, rounding and red marking of the lines RunResults makes for a preview or a
 * finished run. The fixture sets a US English default locale, because digit grouping and dates
 * follow it, and keeps a RunWindow whose fake CD page names the disc writers. The preview tests
 * install fake drives first, then fill a PreviewFigures and compare the lines returned.
 */
#include "program/mainwindow/frmmain.h"
#include "program/run/runresults.h"
#include "tests/program/run/runwindow.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using RunResults::ResultLine;

constexpr qint64 MB = 1024 * 1024;

// The lines as text, an error line marked "(red) ".
QStringList texts(const QList<ResultLine> &lines)
{
    QStringList result;
    for (const ResultLine &line : lines)
        result << (line.error ? QStringLiteral("(red) ") : QString()) + line.text;
    return result;
}

class RunResultsTest : public ::testing::Test
{
protected:
    // The window member is built before this runs and destroyed after TearDown, so the US locale
    // covers the test body but not the window's making or end.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    RunWindow run;
};

QList<ResultLine> framed(const QList<ResultLine> &middle, const ResultLine &freeSpace)
{
    // An empty ResultLine is a blank line. The 8 is the 10 files counted less the 2 left out, as
    // PreviewSummaryLines sets them.
    QList<ResultLine> lines{{}, {"=================Summary==================="}, {}, {"    Total number of Files: 8"}};
    lines << middle << ResultLine{} << freeSpace << ResultLine{} << ResultLine{QString(43, u'=')};
    return lines;
}

// The summary as text for the kinds of destination, splitting, and an unknown estimate.
TEST_F(RunResultsTest, PreviewSummaryLines)
{
    FakeDrives &drives = FakeDrives::install();
    drives.add("/fixed", DriveInfo::Fixed, "/dev/sda1", 10 * MB);
    drives.add("/media/usb", DriveInfo::Removable, "/dev/sdb1", MB); // capacity 2 MB
    drives.add("/media/cd", DriveInfo::CdRom, "/dev/sr0", MB);
    drives.add("/media/dvd", DriveInfo::CdRom, "/dev/sr1", MB);
    drives.add("/media/card", DriveInfo::Removable, "/dev/sdc1", 0); // capacity unreadable
    // Of the two disc drives one can write, so /media/cd gets a disk estimate and /media/dvd none,
    // though their space is the same.
    run.cd->writers = {"/dev/sr0"};

    // 3000 * 1024 + 1000 bytes less the 1000 left out are exactly 3,000 Kb.
    const ResultLine estimate{"    Estimated compressed Size using current settings: 3,000Kb"};
    const ResultLine disksUnknown{"    Disks required for backup cannot be calculated using present media", true};
    struct Case
    {
        const char *name;
        QString destination;
        qint64 output;
        bool splitting;
        QString splitSize;
        QList<ResultLine> middle;
        ResultLine freeSpace;
    };
    // 3,000 Kb need 5 disks at a split size of 700 Kb, but 2 at the 2,048 Kb capacity. A split
    // size of 4096 is above that capacity, so the capacity counts and the split line goes. The
    // last case is exactly 1,400 Kb, 2 disks; counting the 1000 left-out bytes would make it 3.
    const Case cases[] = {
        {"fixed disk", "/fixed/backups", 3000 * 1024 + 1000, false, "0", {{}, estimate},
         {"    Target Disk Free Space: 10 MB"}},
        {"removable, by capacity", "/media/usb/b", 3000 * 1024 + 1000, false, "0",
         {{}, estimate, {}, {"    Estimated disks required for backup: 2"}}, {"    Target Disk Free Space: 1,024 Kb", true}},
        {"removable, split size in force", "/media/usb/b", 3000 * 1024 + 1000, true, "700",
         {{}, estimate, {}, {"    Estimated disks required for backup: 5"}, {"    (Using split size of 700Kb)"}},
         {"    Target Disk Free Space: 1,024 Kb", true}},
        {"split size above the capacity", "/media/usb/b", 3000 * 1024 + 1000, true, "4096",
         {{}, estimate, {}, {"    Estimated disks required for backup: 2"}}, {"    Target Disk Free Space: 1,024 Kb", true}},
        {"a disc writer", "/media/cd", 3000 * 1024 + 1000, false, "0",
         {{}, estimate, {}, {"    Estimated disks required for backup: 2"}}, {"    Target Disk Free Space: 1,024 Kb", true}},
        {"a disc drive that writes nothing", "/media/dvd", 3000 * 1024 + 1000, false, "0", {{}, estimate},
         {"    Target Disk Free Space: 1,024 Kb", true}},
        {"unreadable capacity", "/media/card", 3000 * 1024 + 1000, false, "0", {{}, estimate, {}, disksUnknown},
         {"    Target Disk Free Space: 0 Kb", true}},
        {"output 0", "/media/usb", 0, true, "700",
         {{}, {"    Total size of files (no filters, no compression): 12,056Kb"}},
         {"    Target Disk Free Space: 1,024 Kb"}},
        {"exactly twice the split size", "/media/usb/b", 2 * 700 * 1024 + 1000, true, "700",
         {{}, {"    Estimated compressed Size using current settings: 1,400Kb"}, {},
          {"    Estimated disks required for backup: 2"}, {"    (Using split size of 700Kb)"}},
         {"    Target Disk Free Space: 1,024 Kb", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResults::PreviewFigures figures;
        figures.filesTotal = 10;
        figures.previewFileCount = 2;
        figures.bytesTotal = 12345678;
        figures.bytesOutput = c.output;
        // With an output of 0 nothing is left out, and the summary gives the unfiltered 12345678
        // bytes, 12,056 Kb, instead of an estimate.
        figures.previewByteCount = c.output > 0 ? 1000 : 0;
        figures.destination = c.destination;
        figures.splitting = c.splitting;
        figures.splitSize = c.splitSize;
        EXPECT_EQ(texts(RunResults::PreviewSummary(figures)), texts(framed(c.middle, c.freeSpace)));
    }
}

// The free space is weighed against the whole output, the left-out bytes included.
TEST_F(RunResultsTest, FreeSpaceLineRedOnTheWholeOutput)
{
    FakeDrives::install().add("/fixed", DriveInfo::Fixed, "/dev/sda1", MB);
    RunResults::PreviewFigures figures;
    figures.destination = "/fixed";
    // One byte more than is free. Less the 4096 left out it would fit, so red shows they are not
    // taken off.
    figures.bytesOutput = MB + 1;
    figures.previewByteCount = 4096;
    // For a fixed disk, four heading lines, a blank, the estimate and another blank come before
    // the free space line, at index 7.
    EXPECT_TRUE(RunResults::PreviewSummary(figures).at(7).error);
    figures.bytesOutput = MB;
    EXPECT_FALSE(RunResults::PreviewSummary(figures).at(7).error);
}

TEST(RunResults, DiskCount)
{
    struct Row
    {
        qint64 bytes, size, disks;
    };
    // A part of a disk counts as a whole one: 101 bytes at 100 each take 2. Zero and negative
    // sizes still give 1.
    for (const Row &row : {Row{1, 100, 1}, Row{100, 100, 1}, Row{101, 100, 2}, Row{200, 100, 2}, Row{0, 100, 1},
                           Row{-5, 100, 1}, Row{qint64(5) << 40, qint64(1) << 30, 5120}}) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(RunResults::DiskCount(row.bytes, row.size), row.disks);
    }
}

// Whole kilobytes to the nearest, as the run's lines and its chart give them: a backup
// under half a kilobyte is 0 Kb in both.
TEST(RunResults, WholeKilobytes)
{
    struct Row
    {
        qint64 bytes, kilobytes;
    };
    // Half a kilobyte goes up: 512 gives 1, and 1536, one and a half, gives 2.
    for (const Row &row : {Row{0, 0}, Row{3, 0}, Row{511, 0}, Row{512, 1}, Row{1023, 1}, Row{1536, 2},
                           Row{2047, 2}, Row{qint64(5) << 30, qint64(5) << 20}}) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(RunResults::WholeKilobytes(row.bytes), row.kilobytes);
    }
}

// The seconds a run lasted, in words: no more than a day's worth, nor a day taken off.
TEST(RunResults, DurationText)
{
    struct Row
    {
        qint64 seconds;
        const char *text;
    };
    // Parts that are zero are left out unless all are, a count of 1 takes the singular, and a
    // space ends the text. Hours run on past a day: 90061 seconds give 25 hours.
    const Row rows[] = {
        {1180, "Backup Duration: 19 Minutes 40 Seconds "}, // 23:50:30 to 00:10:10
        {40, "Backup Duration: 40 Seconds "},
        {3600, "Backup Duration: 1 Hour "},
        {3605, "Backup Duration: 1 Hour 5 Seconds "},
        {120, "Backup Duration: 2 Minutes "},
        {0, "Backup Duration: 0 Seconds "},
        {1, "Backup Duration: 1 Second "},
        {86399, "Backup Duration: 23 Hours 59 Minutes 59 Seconds "},
        {25 * 3600 + 61, "Backup Duration: 25 Hours 1 Minute 1 Second "},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RunResults::DurationText(row.seconds), row.text) << row.text;
}

TEST_F(RunResultsTest, ResultLines)
{
    // A number that is not negative has a space where a minus sign would stand, hence two spaces
    // before 12 and one before -1.
    EXPECT_EQ(RunResults::ProcessedLine("/b/Data.zip", 12, 15, 3),
              "/b/Data.zip Processed  12 of  15 files ( 3 files skipped)");
    EXPECT_EQ(RunResults::ProcessedLine("/b/Data.zip", 0, -1, 0),
              "/b/Data.zip Processed  0 of -1 files ( 0 files skipped)");
    const QLocale locale;
    const QTime start(22, 0, 5);
    const QTime end(23, 10, 0);
    const QDate date(2026, 3, 7);
    // The first size rounds down to 1,234 Kb, the second up to 1 Kb. The 61 is printed as passed,
    // not worked out from them.
    EXPECT_EQ(RunResults::CompressedLine(1234 * 1024 + 511, 1023, 61, start, end, date),
              "1,234 Kb compressed to 1 Kb (61%), From " + locale.toString(start, QLocale::ShortFormat) + " to " +
                  locale.toString(end, QLocale::ShortFormat) + " on 3/7/2026.");
}

} // namespace
