/*
 * Checks how the filter page turns dates, sizes and attribute ticks into the bounds a ZipEngine
 * holds, and how it loads, saves and validates them. The usual path is to set widgets or
 * properties, call SetXZip and read the engine's fields, so SetXZip has to be called again after a
 * change on the page. Relative dates depend on today, so tests with fixed expected dates hold a
 * FixedClock for as long as they need it. The preview test at the end runs the engine over files
 * with known times and compares its choice with that of the find program.
 */
#include "tests/program/settings/pagehost.h"
#include "tests/testmain/testclock.h"

#include "platform/clock/clock.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "program/settings/filteroptions.h"
#include "program/store/runstate.h"
#include "program/ui/backcolour.h"
#include "program/ui/dtpicker.h"
#include "program/ui/updown.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// First instant of the day in local time. It serves the From bounds and also both open ends, 1601
// and 9999.
QDateTime midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The last instant of the day: a To date takes in its whole day.
QDateTime dayEnd(const QDate &date)
{
    return QDateTime(date, QTime(23, 59, 59, 999));
}

// Formats through RegionalFormat and not with a fixed pattern, so the page is given a date in the
// regional form.
QString general(const QDate &date)
{
    return RegionalFormat::generalDate(midnight(date));
}

// One value per top-level row, in row order. A partly checked row would count as unticked.
QList<bool> ticks(const QTreeWidget *list)
{
    QList<bool> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << (list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return result;
}

// Switches to the relative mode, then fills in count and unit. The unit is a row index of the
// combo box, so its rows and the FilterOptions unit values must keep the same order.
void selectChangedInLast(FilterOptions &page, const QString &count, int unit)
{
    child<QRadioButton>(&page, "optDates_1")->setChecked(true);
    child<QLineEdit>(&page, "txChangedLast")->setText(count);
    child<QComboBox>(&page, "cboChangedLast")->setCurrentIndex(unit);
}

// Holds the clock at one moment for the lifetime of the object. The time is 15:42 and not
// midnight, so a bound that kept the time of day would differ from midnight() and fail the check.
class FixedClock
{
public:
    explicit FixedClock(const QDate &today) { TestClock::setFixed(QDateTime(today, QTime(15, 42))); }
    // Being in the destructor, this also runs when a fatal assertion leaves the test early, so a
    // fixed date cannot leak into the next test.
    ~FixedClock() { TestClock::setSource({}); }
};

TEST(FilterOptions, CreationState)
{
    FilterOptions page;
    EXPECT_TRUE(child<QRadioButton>(&page, "optDates_0")->isChecked());
    for (const char *name : {"txMinDateToProcess", "txMaxDateToProcess"}) {
        auto *picker = child<DTPicker>(&page, name);
        // A null value is how the picker says that no date is chosen; the field is enabled all the
        // same.
        EXPECT_TRUE(picker->Value().isNull()) << name;
        EXPECT_TRUE(picker->isEnabled()) << name;
        // The same two dates return below as the engine's open ends when no date is chosen.
        EXPECT_EQ(picker->MinDate(), QDate(1601, 1, 1));
        EXPECT_EQ(picker->MaxDate(), QDate(9999, 12, 31));
    }
    auto *count = child<QLineEdit>(&page, "txChangedLast");
    EXPECT_EQ(count->text(), "1");
    // The page starts in range mode, so the fields of the relative mode are disabled and the count
    // box takes the button colour.
    EXPECT_FALSE(count->isEnabled());
    EXPECT_EQ(BackColour::of(*count), BackColour::buttonFace());
    EXPECT_FALSE(child<QWidget>(&page, "updownChangedLast")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&page, "cboChangedLast")->currentText(), "days");
    EXPECT_EQ(ticks(page.RequiredAttributes()), QList<bool>(7, false));
    // Only the second exclude row starts ticked, and it alone gives the 16 expected from
    // MustLackAttributes below.
    EXPECT_EQ(ticks(page.ExcludedAttributes()), QList<bool>({false, true, false, false, false, false, false}));
    EXPECT_EQ(page.MinDateToProcess(), "");

    ZipEngine engine;
    page.SetXZip(engine);
    EXPECT_EQ(engine.FromFileDate(), midnight({1601, 1, 1}));
    EXPECT_EQ(engine.ToFileDate(), midnight({9999, 12, 31}));
    // Empty size boxes give 0 at both ends. As a maximum, 0 means no limit: the preview test takes
    // a file of 3 GiB with that box empty.
    EXPECT_EQ(engine.MinFileBytes(), 0);
    EXPECT_EQ(engine.MaxFileBytes(), 0);
    EXPECT_EQ(engine.MustHaveAttributes(), 0);
    EXPECT_EQ(engine.MustLackAttributes(), 16);

    // With the seven rows ticked, the result 2111 is 63 + 2048, a number with seven bits set, one
    // for each row.
    for (int i = 0; i < 7; ++i)
        page.RequiredAttributes()->topLevelItem(i)->setCheckState(0, Qt::Checked);
    page.SetXZip(engine);
    EXPECT_EQ(engine.MustHaveAttributes(), 2111);
}

TEST(FilterOptions, HandWrittenSectionLoadsAndSavesInItsOrder)
{
    Recorder recorder;
    PageHost host("frmMain");
    FilterOptions &page = *host.filter;
    const QString from = general({2024, 3, 5});
    const QString to = general({2025, 11, 30});
    // Read in the regional form an older file holds; kept in the one stored form.
    const QString storedFrom = QStringLiteral("5-Mar-2024");
    const QString storedTo = QStringLiteral("30-Nov-2025");
    // The keys are out of saving order, and RequiredAtt4 is given in lower case: only the exact
    // text "True" ticks a row, so row 4 must stay unticked.
    ConfigFile config("[FilterOptions]\n"
                      "ExcludedAtt3=True\nRequiredAtt1=True\nRequiredAtt4=true\n"
                      "cboChangedLast=2\ntxChangedLast=6\noptDates=True\n"
                      "MaxDateToProcess="
                      + to + "\nMinDateToProcess=" + from
                      + "\nMinSizeToProcess=10\nMaxSizeToProcess=4194304\n");
    // Outside a load, setting these fields marks a change, as a later test shows; under the flag
    // the count stays at 0.
    RunState::OverrideChanged = true;
    page.LoadSettings(config.path());
    RunState::OverrideChanged = false;
    EXPECT_EQ(recorder.marks, 0);

    EXPECT_TRUE(child<QRadioButton>(&page, "optDates_1")->isChecked());
    // optDates=True chooses the relative mode, which disables the pickers, but they keep the dates
    // they were given.
    EXPECT_FALSE(child<DTPicker>(&page, "txMinDateToProcess")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(&page, "txChangedLast")->isEnabled());
    EXPECT_EQ(page.MinDateToProcess(), storedFrom);
    EXPECT_EQ(page.MaxDateToProcess(), storedTo);
    EXPECT_EQ(page.MinSizeToProcess(), "10");
    EXPECT_EQ(ticks(page.RequiredAttributes()), QList<bool>({true, false, false, false, false, false, false}));
    EXPECT_EQ(ticks(page.ExcludedAttributes()), QList<bool>({false, false, true, false, false, false, false}));

    QStringList expected = {"MinDateToProcess=" + storedFrom, "MaxDateToProcess=" + storedTo, "optDates=True",
                            "txChangedLast=6",           "cboChangedLast=2",       "MinSizeToProcess=10",
                            "MaxSizeToProcess=4194304"};
    // Keys count from 1 and rows from 0, so RequiredAtt1 is row 0 and ExcludedAtt3 is row 2. A
    // line is written for unticked rows too, fourteen in total.
    for (const char *list : {"RequiredAtt", "ExcludedAtt"}) {
        for (int i = 1; i <= 7; ++i) {
            const bool ticked = (QString(list) == "RequiredAtt" && i == 1) || (QString(list) == "ExcludedAtt" && i == 3);
            expected << QStringLiteral("%1%2=%3").arg(list).arg(i).arg(ticked ? "True" : "False");
        }
    }
    EXPECT_EQ(savedByConfigParser([&](IniFile &d) { page.SaveSettings(d); }, "FilterOptions",
                                  config.folder() + "/saved.zvb"),
              expected);

    // Back to the range: the dates kept while disabled come back enabled.
    child<QRadioButton>(&page, "optDates_0")->setChecked(true);
    EXPECT_TRUE(child<DTPicker>(&page, "txMinDateToProcess")->isEnabled());
    EXPECT_EQ(page.MinDateToProcess(), storedFrom);
    ZipEngine engine;
    page.SetXZip(engine);
    EXPECT_EQ(engine.FromFileDate(), midnight({2024, 3, 5}));
    EXPECT_EQ(engine.ToFileDate(), dayEnd({2025, 11, 30}));
    // Sizes are entered in units of 1024 bytes: 10 becomes 10240, and 4194304 becomes 4294967296,
    // one more than 32 bits can hold.
    EXPECT_EQ(engine.MinFileBytes(), 10240);
    EXPECT_EQ(engine.MaxFileBytes(), 4294967296LL);
}

TEST(FilterOptions, MissingSectionGivesDefaultsAndMissingFileKeeps)
{
    FilterOptions page;
    ConfigFile config("[FilterOptions]\noptDates=True\ntxChangedLast=5\ncboChangedLast=3\nMinDateToProcess="
                      + general({2020, 1, 2}) + "\nMinSizeToProcess=7\n");
    page.LoadSettings(config.path());
    // Finds no file and must leave the values of the load before it standing.
    page.LoadSettings(config.missing());
    EXPECT_EQ(child<QLineEdit>(&page, "txChangedLast")->text(), "5");
    // The section was there but had no attribute keys, and that already cleared the tick a new
    // page starts with.
    EXPECT_EQ(ticks(page.ExcludedAttributes())[1], false);

    // A second page is needed, since the first has lost its starting tick and could not show that
    // it survives.
    FilterOptions fresh;
    fresh.LoadSettings(config.missing());
    EXPECT_EQ(ticks(fresh.ExcludedAttributes())[1], true); // "Folder" still ticked

    config.write("[Other]\nA=1\n");
    // A file without the section brings back count 1, the first unit and the range mode, but not
    // the starting "Folder" tick: an absent attribute key reads as unticked.
    page.LoadSettings(config.path());
    EXPECT_TRUE(child<QRadioButton>(&page, "optDates_0")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&page, "txChangedLast")->text(), "1");
    EXPECT_EQ(child<QComboBox>(&page, "cboChangedLast")->currentIndex(), 0);
    EXPECT_EQ(page.MinDateToProcess(), "");
    EXPECT_EQ(page.MaxDateToProcess(), "");
    EXPECT_EQ(page.MinSizeToProcess(), "");
    EXPECT_EQ(ticks(page.RequiredAttributes()), QList<bool>(7, false));
    EXPECT_EQ(ticks(page.ExcludedAttributes()), QList<bool>(7, false));

    config.write("[FilterOptions]\noptDates=true\n");
    // Chooses the relative mode beforehand, so the range mode found after the load must come from
    // the load itself.
    selectChangedInLast(page, "3", 1);
    page.LoadSettings(config.path());
    EXPECT_TRUE(child<QRadioButton>(&page, "optDates_0")->isChecked()); // the case counts
}

// Going back by months or years can land on a day that the month does not have. The surplus days
// then run on into the next month; the date is not cut back to the month's last day.
TEST(FilterOptions, ChangedInLastRunsOnPastTheMonthsEnd)
{
    struct Case
    {
        QDate today;
        const char *count;
        int unit;
        QDate from;
    };
    // 31 March 2026 less one month is 31 February; that month has 28 days, so three are left over
    // and give 3 March. In the leap year 2028 two are left over: 2 March. 31 January 2026 less 14
    // months is 31 November 2024, one day too many, hence 1 December. 29 February 2028 less one
    // year gives 1 March 2027.
    const Case cases[] = {
        {{2026, 1, 10}, "2", FilterOptions::Weeks, {2025, 12, 27}},
        {{2026, 1, 10}, "10", FilterOptions::Days, {2025, 12, 31}},
        {{2026, 3, 31}, "1", FilterOptions::Months, {2026, 3, 3}},   // 31 February 2026
        {{2028, 3, 31}, "1", FilterOptions::Months, {2028, 3, 2}},   // 31 February 2028
        {{2026, 2, 15}, "3", FilterOptions::Months, {2025, 11, 15}},
        {{2026, 1, 31}, "14", FilterOptions::Months, {2024, 12, 1}}, // 31 November 2024
        {{2026, 5, 31}, "0", FilterOptions::Months, {2026, 5, 31}},
        {{2026, 12, 11}, "1", FilterOptions::Years, {2025, 12, 11}},
        {{2028, 2, 29}, "1", FilterOptions::Years, {2027, 3, 1}},
        {{2028, 2, 29}, "4", FilterOptions::Years, {2024, 2, 29}},
        {{2026, 6, 1}, "900", FilterOptions::Years, {1601, 1, 1}},   // nothing before the earliest date
        {{2026, 6, 1}, "99999999999999999999", FilterOptions::Weeks, {1601, 1, 1}},
    };
    FilterOptions page;
    ZipEngine engine;
    // Two rows check the lower limit. 2026 less 900 years is 1126, and the count of twenty digits
    // does not fit into 64 bits; both must end at 1 January 1601 and not wrap round to some other
    // date.
    for (const Case &c : cases) {
        // Lives for one row only. The page was built before it, so today's date cannot have been
        // fixed when the page was created.
        FixedClock clock(c.today);
        selectChangedInLast(page, QString::fromLatin1(c.count), c.unit);
        page.SetXZip(engine);
        EXPECT_EQ(engine.FromFileDate(), midnight(c.from)) << c.today.toString(Qt::ISODate).toStdString() << " - "
                                                            << c.count << " unit " << c.unit;
        EXPECT_EQ(engine.ToFileDate(), midnight({9999, 12, 31}));
    }
}

TEST(FilterOptions, ChangedInLastAlwaysWritesBothEnds)
{
    FixedClock clock({2026, 4, 20});
    FilterOptions page;
    ZipEngine engine;
    // Leaves an old range in the engine first, so that the relative mode below has something to
    // overwrite.
    page.setMinDateToProcess(general({2019, 1, 1}));
    page.setMaxDateToProcess(general({2020, 12, 31}));
    page.SetXZip(engine);
    EXPECT_EQ(engine.ToFileDate(), dayEnd({2020, 12, 31}));

    // Two weeks before 20 April is 6 April. The To date of 2020 must give way to the open end, or
    // the two bounds would exclude every file.
    selectChangedInLast(page, "2", FilterOptions::Weeks);
    page.SetXZip(engine);
    EXPECT_EQ(engine.FromFileDate(), midnight({2026, 4, 6}));
    EXPECT_EQ(engine.ToFileDate(), midnight({9999, 12, 31}));

    // No window: neither bound.
    child<QLineEdit>(&page, "txChangedLast")->clear();
    page.SetXZip(engine);
    EXPECT_EQ(engine.FromFileDate(), midnight({1601, 1, 1}));
    EXPECT_EQ(engine.ToFileDate(), midnight({9999, 12, 31}));
    child<QLineEdit>(&page, "txChangedLast")->setText("2");
    // The count is back, but index -1 means that no unit is chosen, which again makes no window.
    child<QComboBox>(&page, "cboChangedLast")->setCurrentIndex(-1);
    page.SetXZip(engine);
    EXPECT_EQ(engine.FromFileDate(), midnight({1601, 1, 1}));
}

TEST(FilterOptions, CountThatIsNoWholeNumberFailsValidation)
{
    struct Case
    {
        const char *count;
        bool fails;
    };
    // Validate returns true when the check fails. An empty count passes, since it simply sets no
    // window, but a count of two spaces does not.
    const Case cases[] = {{"3", false}, {"0", false}, {"", false}, {"abc", true}, {"-2", true},
                          {"1.5", true}, {"  ", true},  {"4 weeks", true}};
    for (const char *hostName : {"frmMain", "frmWizard"}) {
        // Recorder and host are new for each row, so messages and calls start empty and the exact
        // comparisons below hold.
        for (const Case &c : cases) {
            Recorder recorder;
            PageHost host(QString::fromLatin1(hostName));
            FilterOptions &page = *host.filter;
            auto *count = child<QLineEdit>(&page, "txChangedLast");
            count->setText(QString::fromLatin1(c.count));
            // The rule belongs to "Changed in last...".
            EXPECT_FALSE(page.Validate(true, true)) << c.count;
            // The text is the one just accepted in range mode; only the mode differs now.
            selectChangedInLast(page, QString::fromLatin1(c.count), FilterOptions::Days);
            EXPECT_EQ(page.Validate(true, true), c.fails) << c.count;
            // The box had the button colour while it was disabled. Enabled, it shows the window
            // colour, or the failure colour if its text was refused.
            EXPECT_EQ(BackColour::of(*count), c.fails ? BackColour::failed() : BackColour::window()) << c.count;
            if (c.fails) {
                EXPECT_EQ(recorder.messages,
                          QStringList({"You must specify a whole number of days, weeks, months or years!"}));
                // Besides the message, the host is asked to bring the page into view, and each
                // kind of window has its own call for that.
                EXPECT_EQ(host.calls, QStringList({host.objectName() == "frmMain" ? "ShowOptions(4)" : "SetStep(9, 1)"}));
                // Such a count reads 0: today.
                ZipEngine engine;
                page.SetXZip(engine);
                EXPECT_EQ(engine.FromFileDate(), midnight(Clock::now().date()));
            } else {
                EXPECT_TRUE(recorder.messages.isEmpty());
            }
        }
    }
}

TEST(FilterOptions, EveryEditMarks)
{
    Recorder recorder;
    PageHost host("frmTemplate");
    FilterOptions &page = *host.filter;
    // The order matters. The first edit enables the count and the unit that the next two change,
    // the 4 typed here is what the up-down steps from below, and the last edit unticks a row that
    // starts ticked.
    const std::function<void()> edits[] = {
        [&] { child<QRadioButton>(&page, "optDates_1")->setChecked(true); },
        [&] { child<QLineEdit>(&page, "txChangedLast")->setText("4"); },
        [&] { child<QComboBox>(&page, "cboChangedLast")->setCurrentIndex(2); },
        [&] { page.setMinDateToProcess(general({2021, 5, 6})); },
        [&] { page.setMaxDateToProcess(general({2022, 5, 6})); },
        [&] { page.setMinSizeToProcess("5"); },
        [&] { page.setMaxSizeToProcess("50"); },
        [&] { page.RequiredAttributes()->topLevelItem(3)->setCheckState(0, Qt::Checked); },
        [&] { page.ExcludedAttributes()->topLevelItem(1)->setCheckState(0, Qt::Unchecked); },
    };
    for (const auto &edit : edits) {
        const int before = recorder.marks;
        edit();
        // One edit may mark more than once, so only the minimum is checked.
        EXPECT_GE(recorder.marks, before + 1);
    }
    // The up-down steps the number its box shows, within 1 to 99.
    auto *updown = child<UpDown>(&page, "updownChangedLast");
    // The first button counts up: the 4 left by the edits becomes 5. At 99 the same click changes
    // nothing.
    updown->findChildren<QToolButton *>().first()->click();
    EXPECT_EQ(child<QLineEdit>(&page, "txChangedLast")->text(), "5");
    child<QLineEdit>(&page, "txChangedLast")->setText("99");
    updown->findChildren<QToolButton *>().first()->click();
    EXPECT_EQ(child<QLineEdit>(&page, "txChangedLast")->text(), "99");

    // Only digits and backspace reach the size boxes.
    auto *size = child<QLineEdit>(&page, "txtMinSizeToProcess");
    // Removes the "5" an earlier edit left, so that the result holds typed characters only.
    size->clear();
    // Sends one key event per character, which is where the filter acts. The letter, the minus and
    // the point are dropped and the four digits stay.
    QTest::keyClicks(size, "1a2-3.4");
    EXPECT_EQ(size->text(), "1234");
    QTest::keyClick(size, Qt::Key_Backspace);
    EXPECT_EQ(size->text(), "123");
}

// The files a preview takes after the page wrote the engine.
QSet<QString> taken(ZipEngine &engine, const QString &folder)
{
    QSet<QString> names;
    // The lambda writes to the local set by reference, so the connection has to be cut before the
    // function returns. Otherwise the next preview on the same engine would write to a set that no
    // longer exists.
    QObject::connect(&engine, &ZipEngine::PreviewingFile64,
                     [&](const QString &, const QString &source, quint32, quint32, int, const QDateTime &,
                         const QDateTime &, const QDateTime &, bool excluded, int) {
                         // isFile() leaves out folders the signal may report, which matches the
                         // "-type f" given to find.
                         if (!excluded && QFileInfo(source).isFile())
                             names << QFileInfo(source).fileName();
                     });
    engine.AddFileSpec(folder);
    // The archive's place is one level above the tree, so it is not among the files being listed.
    engine.setArchivePath(folder + "/../preview.zip");
    engine.StartPreview(false);
    QObject::disconnect(&engine, &ZipEngine::PreviewingFile64, nullptr, nullptr);
    return names;
}

// Lets find act as an independent judge and cuts its paths down to file names, the form in which
// taken() answers.
QSet<QString> found(const QStringList &arguments)
{
    QProcess find;
    // The arguments go to the program directly, with no shell between, so "!" and the date with
    // its space need no quoting.
    find.start("find", arguments);
    EXPECT_TRUE(find.waitForFinished(10000));
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        names << QFileInfo(line).fileName();
    return names;
}

TEST(FilterOptions, PreviewTakesWhatFindFinds)
{
    ConfigFile config;
    const QString folder = config.folder() + "/tree";
    QDir().mkpath(folder);
    // The real date is needed here, since the file times are set relative to it and find works on
    // the same real times.
    const QDate today = QDate::currentDate();
    // 13 and 15 days lie on either side of the two-week window tested below, and the 2019 and 2020
    // files belong to the test with a To date.
    const QList<std::pair<QString, QDateTime>> files = {
        {"2019.txt", QDateTime({2019, 6, 1}, QTime(12, 0))},
        {"2020.txt", QDateTime({2020, 12, 30}, QTime(8, 0))},
        {"15days.txt", QDateTime(today.addDays(-15), QTime(12, 0))},
        {"13days.txt", QDateTime(today.addDays(-13), QTime(12, 0))},
        {"yesterday.txt", QDateTime(today.addDays(-1), QTime(9, 30))},
    };
    for (const auto &[name, modified] : files) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // Runs after the file is closed, because writing to it would set the modified time to now
        // again.
        EXPECT_EQ(QProcess::execute("touch", {"-d", modified.toString("yyyy-MM-dd HH:mm:ss"), file.fileName()}), 0);
    }
    // A sparse file of 3 GiB, changed now.
    QFile sparse(folder + "/sparse.bin");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // 3LL << 30 is 3221225472, too large for a 32-bit int, hence the LL. Setting the length alone
    // spares writing that much data.
    ASSERT_TRUE(sparse.resize(3LL << 30));
    sparse.close();

    FilterOptions page;
    ZipEngine engine;
    page.setMaxDateToProcess(general({2020, 12, 31}));
    page.SetXZip(engine);
    // find stops at the start of 31 December, while the page's To date takes in that whole day.
    // Both give the same set because no file here is dated on that day; the nearest is from 30
    // December.
    EXPECT_EQ(taken(engine, folder), found({folder, "-type", "f", "!", "-newermt", "2020-12-31 00:00:00"}));

    selectChangedInLast(page, "2", FilterOptions::Weeks);
    page.SetXZip(engine);
    const QString since = today.addDays(-14).toString("yyyy-MM-dd") + " 00:00:00";
    const QSet<QString> recent = found({folder, "-type", "f", "-newermt", since});
    // Names the expected files outright as well. Comparing only the two results would also pass if
    // both were empty.
    EXPECT_EQ(recent, QSet<QString>({"13days.txt", "yesterday.txt", "sparse.bin"}));
    EXPECT_EQ(taken(engine, folder), recent);

    // 4194304 units of 1024 bytes are 4 GiB and let the 3 GiB file in; 2097152 are 2 GiB and keep
    // it out.
    page.setMaxSizeToProcess("4194304");
    page.SetXZip(engine);
    EXPECT_TRUE(taken(engine, folder).contains("sparse.bin"));
    page.setMaxSizeToProcess("2097152");
    page.SetXZip(engine);
    EXPECT_EQ(taken(engine, folder), QSet<QString>({"13days.txt", "yesterday.txt"}));
}

} // namespace
