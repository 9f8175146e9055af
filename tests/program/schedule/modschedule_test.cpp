/*
 * Checks how a schedule travels between a window's controls, a configuration file and the record
 * behind modSchedule::SI(). ScheduleHost stands in for a window with the schedule controls;
 * SaveSchedule takes a window and writes its values, while LoadSchedule with true fills the
 * controls and with false fills the record. CalcNextBackup on a path reads the file and answers
 * from the clock, so the tests set the clock first. The later tests follow stored dates through
 * languages, unreadable texts and the hour a zone's clocks show twice. The clock, the default
 * locale and the current record are shared state that one test step leaves to the next.
 */
#include "program/schedule/modschedule.h"

#include "platform/ole/componenterror.h"
#include "platform/profile/inifile.h"
#include "platform/system/regionalformat.h"
#include "program/schedule/datetext.h"
#include "program/store/runlog.h"
#include "tests/program/schedule/scheduletestsupport.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

// A window carrying the schedule controls of the When panel under their names, with the
// panel's own reaction: Daily and the weekday boxes clear each other.
class ScheduleHost : public QWidget
{
public:
    explicit ScheduleHost(const char *name)
    {
        // The object name tells the code under test which window it deals with: "frmMain" is the
        // one a load fills and whose Last successful box is saved.
        setObjectName(QString::fromLatin1(name));
        // Radio buttons under one parent exclude each other. With separate parents for the two
        // pairs, choosing optEach does not uncheck Manual or Scheduled.
        auto *manualGroup = new QWidget(this);
        auto *modeGroup = new QWidget(this);
        LastSuccessful = add<QLineEdit>(this, "LastSuccessful");
        OptManual[0] = add<QRadioButton>(manualGroup, "OptManual_0");
        OptManual[1] = add<QRadioButton>(manualGroup, "OptManual_1");
        OptManual[0]->setChecked(true);
        optAlways = add<QRadioButton>(modeGroup, "optAlways");
        optEach = add<QRadioButton>(modeGroup, "optEach");
        optAlways->setChecked(true);
        dtAlwaysAt = add<QTimeEdit>(this, "dtAlwaysAt");
        txEvery = add<QLineEdit>(this, "txEvery");
        cmbEvery = add<QComboBox>(this, "cmbEvery");
        cmbEvery->setEditable(true);
        // The position in this list is the number stored as EveryUnit, so Weeks is saved as 1 and
        // Hours as 3. The starting entry, 2, is Days.
        cmbEvery->addItems({"Months", "Weeks", "Days", "Hours", "Minutes"});
        cmbEvery->setCurrentIndex(2);
        chkDaily = add<QCheckBox>(this, "chkDaily");
        for (int k = 1; k <= 7; ++k)
            chkDays[k] = add<QCheckBox>(this, ("chkDays_" + std::to_string(k)).c_str());
        chkRequired = add<QCheckBox>(this, "chkRequired");
        chkRetryAfterError = add<QCheckBox>(this, "chkRetryAfterError");
        chkNotBefore = add<QCheckBox>(this, "chkNotBefore");
        dtNotBefore = add<QDateEdit>(this, "dtNotBefore");

        // Runs when Daily is ticked and when it is unticked, and clears the weekday boxes in both
        // cases. A load therefore has to set Daily before the weekdays, or it would wipe the days
        // it has just ticked.
        connect(chkDaily, &QCheckBox::toggled, this, [this] {
            if (inWeekday)
                return;
            // Clearing a ticked weekday box sends its own toggled signal. Without this flag that
            // handler would untick Daily in turn, and a click on Daily would undo itself.
            inDaily = true;
            for (int k = 1; k <= 7; ++k)
                chkDays[k]->setChecked(false);
            inDaily = false;
        });
        for (int k = 1; k <= 7; ++k) {
            connect(chkDays[k], &QCheckBox::toggled, this, [this] {
                if (inDaily)
                    return;
                // The mirror of inDaily: unticking Daily here would otherwise run its handler,
                // which clears the weekday boxes, including the one that was just ticked.
                inWeekday = true;
                chkDaily->setChecked(false);
                inWeekday = false;
            });
        }
    }

    // Box k gives bit k - 1, the numbering the file uses for Days: boxes 2 and 6 give 2 + 32 = 34.
    int weekdayBits() const
    {
        int bits = 0;
        for (int k = 1; k <= 7; ++k)
            bits |= chkDays[k]->isChecked() ? 1 << (k - 1) : 0;
        return bits;
    }

    // Every schedule control's value, for comparing two windows.
    QStringList values() const
    {
        // LastSuccessful is left out on purpose of the comparison: a wizard's box is not saved, so
        // two windows with the same schedule may differ in it. The flags come out as 1 or 0.
        return {"Manual=" + QString::number(OptManual[0]->isChecked()),
                "Scheduled=" + QString::number(OptManual[1]->isChecked()),
                "optAlways=" + QString::number(optAlways->isChecked()),
                "optEach=" + QString::number(optEach->isChecked()),
                "dtAlwaysAt=" + dtAlwaysAt->time().toString("HH:mm:ss"),
                "txEvery=" + txEvery->text(),
                "cmbEvery=" + QString::number(cmbEvery->currentIndex()),
                "chkDaily=" + QString::number(chkDaily->isChecked()),
                "chkDays=" + QString::number(weekdayBits()),
                "chkRequired=" + QString::number(chkRequired->isChecked()),
                "chkRetryAfterError=" + QString::number(chkRetryAfterError->isChecked()),
                "chkNotBefore=" + QString::number(chkNotBefore->isChecked()),
                "dtNotBefore=" + dtNotBefore->date().toString(Qt::ISODate)};
    }

    QLineEdit *LastSuccessful, *txEvery;
    // OptManual[0] is the Manual choice and OptManual[1] the scheduled one; likewise optAlways
    // means a time of day and optEach an interval.
    QRadioButton *OptManual[2], *optAlways, *optEach;
    // The constructor puts a QTimeEdit and a QDateEdit here; their common base lets tests set a
    // full date and time on either.
    QDateTimeEdit *dtAlwaysAt, *dtNotBefore;
    QComboBox *cmbEvery;
    // chkDays has eight places so that the index equals the number in the control's name, 1 to 7.
    // Place 0 stays null and must not be dereferenced.
    QCheckBox *chkDaily, *chkDays[8] = {}, *chkRequired, *chkRetryAfterError, *chkNotBefore;

private:
    // The parent owns the control and deletes it, so the pointers kept in the window need no
    // clean-up. The name has to match what the code under test looks for, since controls are found
    // by it.
    template <class Control>
    static Control *add(QWidget *parent, const char *name)
    {
        auto *control = new Control(parent);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }

    bool inDaily = false;
    bool inWeekday = false;
};

class Schedules : public ScheduleTest
{
protected:
    // The clock stands at 08:00 on Monday 9 March 2026 unless a test moves it, so a run at 22:00
    // is still ahead that day.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        setNow("2026-03-09 08:00:00");
    }

    // Builds the path without creating anything, which a test uses for a file that does not exist.
    static QString configuration(const char *name) { return TestEnvironment::root() + "/" + name; }

    // Replaces whatever an earlier step left under the name, so a loop can reuse one path for
    // different contents.
    static QString write(const char *name, const QString &text)
    {
        const QString path = configuration(name);
        // The file is closed when this object goes out of scope on return, so the text is on disk
        // before the caller hands the path on.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // Keeps the order in which the section lists its keys, so comparing the result checks the
    // order of writing as well as the values.
    static QStringList keyValues(const IniFile &ini, const QString &section)
    {
        QStringList pairs;
        for (const QString &key : ini.keys(section))
            pairs << key + "=" + ini.value(section, key);
        return pairs;
    }

    // LoadSchedule is given no window, yet this is the one it fills: it is found by its object
    // name, and renaming it makes a load throw, as MissingControlsAreUnexpectedErrors shows.
    ScheduleHost main{"frmMain"};
};

TEST_F(Schedules, SaveWritesTheKeysInOrder)
{
    main.LastSuccessful->setText("7-Mar-2026 22:00:05");
    main.OptManual[1]->setChecked(true);
    main.dtAlwaysAt->setTime(QTime(22, 0));
    main.txEvery->setText("3");
    main.cmbEvery->setCurrentIndex(1);
    main.chkRequired->setChecked(true);
    // Boxes 2 and 6 are Monday and Friday, bits 2 and 32, which the file shows as Days=34.
    main.chkDays[2]->setChecked(true);
    main.chkDays[6]->setChecked(true);
    main.chkNotBefore->setChecked(true);
    main.dtNotBefore->setDate(QDate(2026, 3, 20));

    IniFile document;
    document.setValue("Backup", "Status", "OK");
    ASSERT_TRUE(modSchedule::SaveSchedule(document, &main));
    EXPECT_EQ(document.sections(), QStringList({"Backup", "When"}));
    // AlwaysAt is stored with the date 1 January 2000 in front, though a time of day is all it
    // means. There is no Daily key while weekdays are ticked.
    EXPECT_EQ(keyValues(document, "When"),
              QStringList({"LastSuccessful=7-Mar-2026 22:00:05", "OptManual=False", "OptAlways=True",
                           "AlwaysAt=1-Jan-2000 22:00:00", "Every=3", "EveryUnit=1", "Default=False", "Required=1",
                           "RetryAfterError=0", "Days=34"}));
    // NotBefore and its date belong to the Backup section, where they are added after the Status
    // key that was there already.
    EXPECT_EQ(keyValues(document, "Backup"), QStringList({"Status=OK", "NotBefore=1", "NotBeforeDate=20-Mar-2026 00:00:00"}));
    EXPECT_EQ(modSchedule::m_Form(), &main);

    // Daily writes Days "0" and then Daily; all seven weekdays make 127.
    main.chkDaily->setChecked(true);
    main.optEach->setChecked(true);
    // With no entry selected in the list the save writes EveryUnit=2, days, instead of -1.
    // Choosing optEach above turns OptAlways to False and Default to True.
    main.cmbEvery->setCurrentIndex(-1);
    ASSERT_TRUE(modSchedule::SaveSchedule(document, &main));
    // The first key, LastSuccessful, is skipped because it has not changed since the comparison
    // above.
    EXPECT_EQ(keyValues(document, "When").mid(1),
              QStringList({"OptManual=False", "OptAlways=False", "AlwaysAt=1-Jan-2000 22:00:00", "Every=3",
                           "EveryUnit=2", "Default=True", "Required=1", "RetryAfterError=0", "Days=0", "Daily=1"}));
    // Ticking the first box unticks Daily through the panel's own reaction. The next save into the
    // same document therefore has to remove the Daily key written before, not just leave it
    // unwritten. The bits 1 to 64 add up to 127.
    for (int k = 1; k <= 7; ++k)
        main.chkDays[k]->setChecked(true);
    ASSERT_TRUE(modSchedule::SaveSchedule(document, &main));
    EXPECT_EQ(document.value("When", "Days"), "127");
    EXPECT_FALSE(document.contains("When", "Daily"));
}

TEST_F(Schedules, LastSuccessfulIsSavedOnlyFromTheMainWindow)
{
    // Differs from the main window in its name alone; its box holds a proper date, and the key is
    // still not written.
    ScheduleHost wizard("frmWizard");
    wizard.LastSuccessful->setText("7-Mar-2026 22:00:05");
    IniFile fromWizard;
    modSchedule::SaveSchedule(fromWizard, &wizard);
    EXPECT_FALSE(fromWizard.contains("When", "LastSuccessful"));

    IniFile fromMain;
    // The words "Never Run" are stored as they stand. Clearing the box afterwards and saving into
    // the same document shows that an empty box takes the existing key away.
    main.LastSuccessful->setText("Never Run");
    modSchedule::SaveSchedule(fromMain, &main);
    EXPECT_EQ(fromMain.value("When", "LastSuccessful"), "Never Run");
    main.LastSuccessful->clear();
    modSchedule::SaveSchedule(fromMain, &main);
    EXPECT_FALSE(fromMain.contains("When", "LastSuccessful"));
}

// A schedule saved from one window and loaded back comes out the same, on the panel
// and in a record, whatever the locale.
TEST_F(Schedules, SavedAndLoadedBackThroughFileAndPanel)
{
    struct Case
    {
        const char *what;
        // Works on the window that is saved, and the function below it on the record that is
        // expected from the load. The second runs after the fields common to the cases are filled,
        // so it states only what differs.
        std::function<void(ScheduleHost &)> set;
        std::function<void(clsScheduleInfo &)> expected;
    };
    const std::vector<Case> cases{
        {"daily, required",
         [](ScheduleHost &h) {
             h.OptManual[1]->setChecked(true);
             h.optAlways->setChecked(true);
             h.dtAlwaysAt->setTime(QTime(21, 45, 30));
             h.chkDaily->setChecked(true);
             h.chkRequired->setChecked(true);
             h.dtNotBefore->setDate(QDate(2026, 12, 31));
         },
         [](clsScheduleInfo &r) {
             r.setOptManual(false);
             r.setOptAlways(true);
             r.setDaily("1");
             r.setRequired(true);
         }},
        {"weekdays, retry after error",
         [](ScheduleHost &h) {
             h.OptManual[1]->setChecked(true);
             h.dtAlwaysAt->setTime(QTime(6, 0));
             h.chkDays[1]->setChecked(true);
             h.chkDays[4]->setChecked(true);
             h.chkDays[7]->setChecked(true);
             h.chkRetryAfterError->setChecked(true);
             h.dtNotBefore->setDate(QDate(2031, 1, 2));
         },
         [](clsScheduleInfo &r) {
             r.setOptManual(false);
             r.setOptAlways(true);
             r.setDaily("0");
             r.setDays(1 | 8 | 64);
             r.setRetryAfterError(true);
         }},
        {"every 6 hours, not before a date",
         [](ScheduleHost &h) {
             h.OptManual[1]->setChecked(true);
             h.optEach->setChecked(true);
             h.txEvery->setText("6");
             h.cmbEvery->setCurrentIndex(3);
             h.chkNotBefore->setChecked(true);
             h.dtNotBefore->setDate(QDate(2026, 4, 1));
         },
         [](clsScheduleInfo &r) {
             r.setOptManual(false);
             r.setIsDefault(true);
             r.setEveryUnit(3);
             r.setDaily("0");
             r.setNotBefore(1);
         }},
        {"manual", [](ScheduleHost &h) { h.dtNotBefore->setDate(QDate(2026, 1, 1)); },
         [](clsScheduleInfo &r) {
             r.setOptManual(true);
             r.setOptAlways(true);
             r.setDaily("0");
         }},
    };
    for (const char *locale : {"en_GB", "en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Case &c : cases) {
            const std::string what = std::string(locale) + " " + c.what;
            ScheduleHost wizard("frmWizard");
            // Set before the case's own settings, so a case can replace it, as the interval of 6
            // hours does; elsewhere it shows that an interval not in use is stored too.
            wizard.txEvery->setText("2");
            c.set(wizard);
            const QString path = configuration("Saved.ZVB");
            // Starting without a file keeps a key left by the case before from standing in for one
            // that this save failed to write.
            QFile::remove(path);
            ASSERT_TRUE(modSchedule::SaveSchedule(path, &wizard)) << what;

            modSchedule::LoadSchedule(path, true);
            // The wizard was set up and saved while the main window was filled by the load, so
            // equality covers both directions. As the wizard stores no LastSuccessful, the main
            // window shows "Never Run".
            EXPECT_EQ(main.values(), wizard.values()) << what;
            EXPECT_EQ(main.LastSuccessful->text(), "Never Run") << what;

            modSchedule::LoadSchedule(path, false);
            ASSERT_NE(modSchedule::SI(), nullptr);
            clsScheduleInfo expected;
            expected.setLastSuccessful("Never Run");
            expected.setEvery(wizard.txEvery->text().toInt());
            expected.setEveryUnit(qint16(wizard.cmbEvery->currentIndex()));
            expected.setIsDefault(!wizard.optAlways->isChecked());
            // Taken as the text the file holds, so the comparison below does not depend on how the
            // date is written; the two checks after it compare what those texts mean with the
            // controls.
            expected.setAlwaysAt(IniFile::load(path).value("When", "AlwaysAt"));
            expected.setNotBeforeDate(IniFile::load(path).value("Backup", "NotBeforeDate"));
            c.expected(expected);
            EXPECT_TRUE(*modSchedule::SI() == expected) << what;
            EXPECT_EQ(RegionalFormat::toDateTime(modSchedule::SI()->AlwaysAt())->time(), wizard.dtAlwaysAt->time()) << what;
            EXPECT_EQ(RegionalFormat::toDateTime(modSchedule::SI()->NotBeforeDate())->date(), wizard.dtNotBefore->date()) << what;

            // Saved again from the main window, the file says the same.
            const QString again = configuration("Again.ZVB");
            QFile::remove(again);
            // The load has put "Never Run" into the box, and the main window would save it.
            // Emptied, it leaves the key out and the two files can be equal.
            main.LastSuccessful->clear();
            ASSERT_TRUE(modSchedule::SaveSchedule(again, &main));
            EXPECT_EQ(keyValues(IniFile::load(again), "When"), keyValues(IniFile::load(path), "When")) << what;
            EXPECT_EQ(keyValues(IniFile::load(again), "Backup"), keyValues(IniFile::load(path), "Backup")) << what;
        }
    }
}

TEST_F(Schedules, FileWithoutScheduleKeysOnThePanel)
{
    // The controls are moved away from what an empty file should show, so a field that the load
    // forgets would keep its old value and fail below.
    main.LastSuccessful->setText("7-Mar-2026 22:00:05");
    main.OptManual[1]->setChecked(true);
    main.optAlways->setChecked(true);
    main.dtAlwaysAt->setTime(QTime(5, 6, 7));
    main.txEvery->setText("5");
    main.cmbEvery->setCurrentIndex(4);
    main.chkDays[3]->setChecked(true);
    main.chkRequired->setChecked(true);
    main.chkRetryAfterError->setChecked(true);
    main.chkNotBefore->setChecked(true);
    main.dtNotBefore->setDate(QDate(2026, 5, 5));

    modSchedule::LoadSchedule(write("Empty.ZVB", "[Backup]\nStatus=OK\n"), true);
    EXPECT_EQ(main.LastSuccessful->text(), "Never Run");
    // Without its key OptManual counts as manual, and without its key OptAlways counts as an
    // interval, so optEach is the button that is checked.
    EXPECT_TRUE(main.OptManual[0]->isChecked());
    EXPECT_FALSE(main.OptManual[1]->isChecked());
    EXPECT_TRUE(main.optEach->isChecked());
    EXPECT_FALSE(main.optAlways->isChecked());
    EXPECT_FALSE(main.chkDaily->isChecked() || main.chkRequired->isChecked() || main.chkRetryAfterError->isChecked()
                 || main.chkNotBefore->isChecked());
    EXPECT_EQ(main.weekdayBits(), 0);
    // Nothing of the configuration shown before stays: the fields without a value are
    // cleared, the interval's unit shows days as a save without one writes.
    EXPECT_EQ(main.dtAlwaysAt->time(), QTime(0, 0));
    EXPECT_EQ(main.txEvery->text(), "");
    EXPECT_EQ(main.cmbEvery->currentIndex(), 2);
    EXPECT_EQ(main.dtNotBefore->date(), QDate(2000, 1, 1));

    // A missing file reads as one without keys.
    modSchedule::LoadSchedule(configuration("Missing.ZVB"), false);
    // Not the same as a new record: a load fills in "Never Run", manual and Daily "0", where a new
    // record has an empty text, false and an empty text.
    clsScheduleInfo defaults;
    defaults.setLastSuccessful("Never Run");
    defaults.setOptManual(true);
    defaults.setDaily("0");
    EXPECT_TRUE(*modSchedule::SI() == defaults);
}

TEST_F(Schedules, WeekdayBitsOnThePanel)
{
    // A number outside 0 to 127 ticks nothing. It is not cut to its low seven bits: 255 would give
    // 127 that way and 128 would give 0, but the panel shows 0 for both, as it does for texts that
    // are no number.
    const QList<std::pair<const char *, int>> cases{{"34", 2 | 32}, {"0", 0},    {"127", 127}, {"1", 1},
                                                    {"64", 64},    {"128", 0}, {"255", 0},   {"-1", 0},
                                                    {"", 0},       {"x", 0}};
    for (const auto &[days, bits] : cases) {
        // The boxes of the configuration shown before never stay ticked.
        for (int k = 1; k <= 7; ++k)
            main.chkDays[k]->setChecked(k == 6);
        modSchedule::LoadSchedule(write("Days.ZVB", QString("[When]\nOptManual=False\nDays=%1\n").arg(days)), true);
        EXPECT_EQ(main.weekdayBits(), bits) << days;
    }
    // Daily comes first, so the stored weekdays survive the panel's clearing.
    main.chkDaily->setChecked(true);
    modSchedule::LoadSchedule(write("Days.ZVB", "[When]\nDaily=0\nDays=4\n"), true);
    EXPECT_EQ(main.weekdayBits(), 4);
    // Box 3 is still ticked from the load before. Ticking Daily clears it, so applying Days=0
    // afterwards changes no box, sends no signal and leaves Daily ticked.
    modSchedule::LoadSchedule(write("Days.ZVB", "[When]\nDaily=1\nDays=0\n"), true);
    EXPECT_TRUE(main.chkDaily->isChecked());
    EXPECT_EQ(main.weekdayBits(), 0);
}

// Case matters in these texts. Manual is switched off by "False" alone, and the time of day is
// switched on by "True" alone; another spelling or a missing key leaves the schedule manual, or at
// an interval.
TEST_F(Schedules, StoredFlagsAreComparedExactly)
{
    struct Case
    {
        const char *keys;
        bool manual, always;
    };
    const Case cases[] = {
        {"OptManual=False\nOptAlways=True\n", false, true},
        {"OptManual=false\nOptAlways=true\n", true, false},
        {"OptManual=FALSE\n", true, false},
        {"OptAlways=True\n", true, true},
        {"OptManual=False\nOptAlways=False\n", false, false},
    };
    for (const Case &c : cases) {
        const QString path = write("Flags.ZVB", QString("[When]\n") + c.keys);
        modSchedule::LoadSchedule(path, true);
        EXPECT_EQ(main.OptManual[0]->isChecked(), c.manual) << c.keys;
        EXPECT_EQ(main.OptManual[1]->isChecked(), !c.manual) << c.keys;
        EXPECT_EQ(main.optAlways->isChecked(), c.always) << c.keys;
        EXPECT_EQ(main.optEach->isChecked(), !c.always) << c.keys;
        // The same file is read again into the record, which has to agree with the panel about
        // both flags.
        modSchedule::LoadSchedule(path, false);
        EXPECT_EQ(modSchedule::SI()->OptManual(), c.manual) << c.keys;
        EXPECT_EQ(modSchedule::SI()->optAlways(), c.always) << c.keys;
    }
}

TEST_F(Schedules, NumbersThatAreNotNumbers)
{
    // Starts on Weeks, so the 2 expected below shows that the load moved the list to Days for a
    // unit it does not have.
    main.cmbEvery->setCurrentIndex(1);
    const QString path = write("Odd.ZVB", "[When]\nEvery=abc\nEveryUnit=9\nDefault=false\nRequired=yes\n");
    modSchedule::LoadSchedule(path, true);
    // The panel shows the stored text as it is, while the record below reads the same text as 0,
    // which CalcNextBackup answers with an empty text.
    EXPECT_EQ(main.txEvery->text(), "abc");
    EXPECT_EQ(main.cmbEvery->currentIndex(), 2);
    EXPECT_FALSE(main.chkRequired->isChecked());

    modSchedule::LoadSchedule(path, false);
    EXPECT_EQ(modSchedule::SI()->Every(), 0);
    // The record keeps a unit that the list does not offer, here 9, where the panel falls back to
    // days.
    EXPECT_EQ(modSchedule::SI()->EveryUnit(), 9);
    // The lower-case "false" is not taken as False here, so the flag reads as set; "yes" in turn
    // does not set Required.
    EXPECT_TRUE(modSchedule::SI()->IsDefault());
    EXPECT_FALSE(modSchedule::SI()->Required());

    // Blanks around the number do not matter for Every.
    modSchedule::LoadSchedule(write("Odd.ZVB", "[When]\nEvery= 12 \nEveryUnit=4\nDays=99999\n"), false);
    EXPECT_EQ(modSchedule::SI()->Every(), 12);
    EXPECT_EQ(modSchedule::SI()->EveryUnit(), 4);
    EXPECT_EQ(modSchedule::SI()->Days(), 0); // out of the 16-bit range: no number
}

TEST_F(Schedules, QuickBackupFileIsNeverLoaded)
{
    const QString scheduled = "[When]\nOptManual=False\nOptAlways=True\nDaily=1\nAlwaysAt=01/01/2000 22:00:00\n";
    // Loads an ordinary file first, so there is a record whose interval of 4 would be gone if one
    // of the loads below took effect.
    modSchedule::LoadSchedule(write("Other.ZVB", "[When]\nEvery=4\n"), false);
    const clsScheduleInfo *before = modSchedule::SI();
    const QStringList shown = main.values();
    for (const char *name : {"QuickBackup.ZVB", "quickbackup.zvb", "QUICKBACKUP.Zvb"}) {
        const QString path = write(name, scheduled);
        // Each spelling of the name is turned away on both ways in, for the panel and for the
        // record, although the file holds a complete schedule.
        modSchedule::LoadSchedule(path, true);
        modSchedule::LoadSchedule(path, false);
        EXPECT_EQ(main.values(), shown) << name;
        EXPECT_EQ(modSchedule::SI(), before);
        EXPECT_EQ(modSchedule::SI()->Every(), 4);
        // The answer comes from the name of the file: its contents alone would give today at
        // 22:00, as the differently named copy at the end does.
        EXPECT_EQ(modSchedule::CalcNextBackup(path, "1").text, "Manual") << name;
    }
    EXPECT_EQ(modSchedule::CalcNextBackup(write("QuickBackup.ZVB.old", scheduled), "1").text, "9-Mar-2026 22:00:00");
}

TEST_F(Schedules, NextRunOfAConfigurationFile)
{
    // The success at 21:00 on 8 March is an hour before that day's 22:00, so the required run was
    // missed. It is caught up at 08:00 plus the delay of 3 minutes.
    const QString path = write("Nightly.ZVB", "[When]\nLastSuccessful=8-Mar-2026 21:00:00\nOptManual=False\n"
                                              "OptAlways=True\nAlwaysAt=01/01/2000 22:00:00\nRequired=1\nDays=0\nDaily=1\n");
    EXPECT_EQ(modSchedule::CalcNextBackup(path, "3").text, "9-Mar-2026 08:03:00");
    // Asking for the next run of a path also leaves that file's schedule as the current record, so
    // a caller that needs the earlier one has to load it again.
    EXPECT_EQ(modSchedule::SI()->LastSuccessful(), "8-Mar-2026 21:00:00");
    EXPECT_EQ(modSchedule::CalcNextBackup(write("Manual.ZVB", "[Backup]\nStatus=OK\n"), "3").text, "Manual");
}

TEST_F(Schedules, SavingIntoAnExistingFileReplacesOnlyTheScheduleKeys)
{
    // Holds the keys a save should drop or replace (NotBefore, LastSuccessful, Daily, Days) among
    // others it has to leave alone.
    const QString path = write("Existing.ZVB", "[Backup]\nStatus=Deferred\nNotBefore=1\n[When]\nLastSuccessful=x\n"
                                               "Daily=1\nDays=0\n[Destination]\nBaseDir=/b\n");
    ScheduleHost wizard("frmWizard");
    wizard.OptManual[1]->setChecked(true);
    wizard.chkDays[2]->setChecked(true);
    ASSERT_TRUE(modSchedule::SaveSchedule(path, &wizard));
    const IniFile saved = IniFile::load(path);
    EXPECT_EQ(saved.sections(), QStringList({"Backup", "When", "Destination"}));
    EXPECT_EQ(saved.value("Backup", "Status"), "Deferred");
    EXPECT_EQ(saved.value("Backup", "NotBefore"), "0");
    EXPECT_EQ(saved.value("When", "Days"), "2");
    // Removed because weekdays are ticked now, as LastSuccessful is because a wizard saves none. A
    // key kept from the old schedule would contradict the new one.
    EXPECT_FALSE(saved.contains("When", "Daily"));
    EXPECT_FALSE(saved.contains("When", "LastSuccessful"));
    EXPECT_EQ(saved.value("Destination", "BaseDir"), "/b");
}

TEST_F(Schedules, MissingControlsAreUnexpectedErrors)
{
    // A window without a single schedule control, so the save cannot collect its values.
    QWidget bare;
    bare.setObjectName("frmWizard");
    const QString path = write("Kept.ZVB", "[When]\nDays=8\n");
    EXPECT_THROW(modSchedule::SaveSchedule(path, &bare), ComponentError);
    // The error comes before the file is written, so the old schedule is still whole and not half
    // replaced.
    EXPECT_EQ(IniFile::load(path).value("When", "Days"), "8");
    EXPECT_THROW(modSchedule::GetControl<QCheckBox>("chkNoSuchBox"), ComponentError);
    // The weekday boxes end at 7. An index without a control throws like an unknown name, so
    // callers get an exception instead of a null pointer.
    EXPECT_THROW(modSchedule::GetControl<QCheckBox>("chkDays", 8), ComponentError);

    main.setObjectName("frmOther");
    EXPECT_THROW(modSchedule::LoadSchedule(path, true), ComponentError);
}

} // namespace

namespace {

// Stored numbers that are not finite or do not fit their field read as the field's
// default, as other texts that are no number do; the panel is left as it was for them.
TEST_F(Schedules, NumbersOutOfRangeReadAsNoNumber)
{
    // A new record gives the default unit, so the comparison follows the class if that default is
    // changed.
    const clsScheduleInfo defaults;
    // 1e300 is finite, so it is cut down to the longest interval instead of being dropped. 40000
    // is above 32767, the most a 16-bit field holds, and becomes 0, as nan and -inf do in their
    // fields.
    const QString path = write("Odd.ZVB", "[When]\nEvery=1e300\nEveryUnit=nan\nDays=40000\n[Backup]\nNotBefore=-inf\n");
    modSchedule::LoadSchedule(path, false);
    ASSERT_NE(modSchedule::SI(), nullptr);
    // An interval beyond what the pages take is held at the longest one.
    EXPECT_EQ(modSchedule::SI()->Every(), clsScheduleInfo::LongestInterval);
    EXPECT_EQ(modSchedule::SI()->EveryUnit(), defaults.EveryUnit());
    EXPECT_EQ(modSchedule::SI()->Days(), 0);
    EXPECT_EQ(modSchedule::SI()->NotBefore(), 0);

    // Hours is chosen beforehand, so the result shows that an infinite unit puts the list on Days.
    main.cmbEvery->setCurrentIndex(3);
    const QString infinite = write("Infinite.ZVB", "[When]\nEveryUnit=inf\nDays=nan\n");
    modSchedule::LoadSchedule(infinite, true);
    EXPECT_EQ(main.cmbEvery->currentIndex(), 2);
    EXPECT_EQ(main.weekdayBits(), 0);

    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Plain rounding up would
    // give 3 for the first, and cutting off would give 3 for the second.
    const QString whole = write("Whole.ZVB", "[When]\nEvery=2.5\nEveryUnit=1.0\nDays=3.5\n");
    modSchedule::LoadSchedule(whole, false);
    EXPECT_EQ(modSchedule::SI()->Every(), 2);
    EXPECT_EQ(modSchedule::SI()->EveryUnit(), 1);
    EXPECT_EQ(modSchedule::SI()->Days(), 4);
}

// Saving the schedule into a file that cannot be read whole changes nothing.
TEST_F(Schedules, SaveIntoAFileThatCannotBeReadLeavesIt)
{
    const QString path = configuration("Loop.ZVB");
    // A link that points to itself exists as a directory entry, but opening it fails in an endless
    // chain. That makes a file that is there yet cannot be read, without depending on permissions.
    ASSERT_TRUE(QFile::link(path, path));
    EXPECT_FALSE(modSchedule::SaveSchedule(path, &main));
    // The link still being there shows that the save did not put a fresh file in its place.
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), path);
    QFile::remove(path);
}

// A configuration saved from the main window under one session language, after a run
// that put its end into the Last successful box, gives the same next run under another:
// the file keeps its dates in one form whatever the language, and the box shows them in
// the session's own.
TEST_F(Schedules, NextRunIsTheSameUnderEveryLanguage)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // Both directions are tried, since writing under German and reading under C exercises other
    // month names than the reverse.
    const QList<std::pair<QLocale, QLocale>> languages{{german, QLocale::c()}, {QLocale::c(), german}};
    for (const auto &[writer, reader] : languages) {
        const std::string what = writer.name().toStdString() + " then " + reader.name().toStdString();
        QLocale::setDefault(writer);
        main.OptManual[1]->setChecked(true);
        main.optEach->setChecked(true);
        main.txEvery->setText("1");
        main.cmbEvery->setCurrentIndex(2);
        main.dtAlwaysAt->setDateTime(at("2000-01-01 22:00:00"));
        main.chkNotBefore->setChecked(false);
        main.dtNotBefore->setDateTime(at("2026-12-20 00:00:00"));
        // Under German the box holds the German month name, yet the file checked below says
        // 14-Dec-2026. The save therefore has to read the box in the session's language and write
        // the date in the fixed form.
        main.LastSuccessful->setText(DateText::runTime(at("2026-12-14 02:16:46")));
        const QString path = configuration("Daily.ZVB");
        QFile::remove(path);
        ASSERT_TRUE(modSchedule::SaveSchedule(path, &main)) << what;
        const IniFile saved = IniFile::load(path);
        EXPECT_EQ(saved.value("When", "LastSuccessful"), "14-Dec-2026 02:16:46") << what;
        EXPECT_EQ(saved.value("When", "AlwaysAt"), "1-Jan-2000 22:00:00") << what;
        EXPECT_EQ(saved.value("Backup", "NotBeforeDate"), "20-Dec-2026 00:00:00") << what;

        // One day after the success is 02:16:46 on 15 December, still ahead of this clock, so the
        // delay of 0 does not come into it.
        setNow("2026-12-15 01:00:00");
        const QString written = modSchedule::CalcNextBackup(path, "0").text;
        QLocale::setDefault(reader);
        const QString read = modSchedule::CalcNextBackup(path, "0").text;
        // The first answer was written in the writer's language and is read here after the switch
        // to the reader's. Comparing instants is needed, because the two texts may differ in the
        // month name.
        const std::optional<QDateTime> writtenRun = RegionalFormat::toDateTime(written);
        ASSERT_TRUE(writtenRun) << what << " " << written.toStdString();
        EXPECT_EQ(*writtenRun, at("2026-12-15 02:16:46")) << what;
        EXPECT_EQ(RegionalFormat::toDateTime(read), writtenRun) << what << " " << read.toStdString();

        modSchedule::LoadSchedule(path, true);
        EXPECT_EQ(main.LastSuccessful->text(), DateText::runTime(at("2026-12-14 02:16:46"))) << what;
        EXPECT_EQ(main.dtNotBefore->dateTime(), at("2026-12-20 00:00:00")) << what;
    }
}

// Files written before dates were kept in one form hold them in the session language of
// their day, with that language's month names or its numbers: each still gives its own
// next run, under another language too. A text that holds no date is told in the
// application log and counts as a run long past (caught up now), never as now.
TEST_F(Schedules, OlderAndUnreadableStoredDates)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    setNow("2026-12-15 01:00:00");
    // One run a day, so a date that is read correctly shows up in the answer as the same time on
    // the next day.
    const auto interval = [](const QString &lastSuccessful) {
        return "[When]\nLastSuccessful=" + lastSuccessful +
               "\nOptManual=False\nOptAlways=False\nEvery=1\nEveryUnit=2\n[Backup]\nNotBefore=0\n";
    };
    struct Case
    {
        QString stored;
        QLocale reader;
        const char *expected;
    };
    // The rows from 14 December expect 02:16:46 on the 15th. A text that cannot be read expects
    // the clock's own 01:00, as an overdue run with a delay of 0 does, and "Never Run" expects a
    // day from now.
    const QList<Case> cases{
        {"14-Dez.-2026 02:16:46", german, "2026-12-15 02:16:46"},
        {"14-Dez.-2026 02:16:46", QLocale::c(), "2026-12-15 02:16:46"},
        {"14-Dec-2026 02:16:46", german, "2026-12-15 02:16:46"},
        {"14-d\u00e9c.-2026 02:16:46", QLocale::c(), "2026-12-15 02:16:46"},
        {"14.12.2026 02:16:46", german, "2026-12-15 02:16:46"},
        {"14/12/2026 02:16:46", QLocale(QLocale::English, QLocale::UnitedKingdom), "2026-12-15 02:16:46"},
        // Unreadable: caught up at once, not a day from now.
        {"14-Xyz-2026 02:16:46", QLocale::c(), "2026-12-15 01:00:00"},
        {"yesterday", german, "2026-12-15 01:00:00"},
        // Never run: the first interval counts from now, as the When page tells.
        {"Never Run", QLocale::c(), "2026-12-16 01:00:00"},
    };
    // Removed first, because the messages are counted below and lines from earlier tests would add
    // to the count.
    QFile::remove(RunLog::applicationLogPath());
    for (const Case &c : cases) {
        QLocale::setDefault(c.reader);
        const QString path = write("Interval.ZVB", interval(c.stored));
        const QString next = modSchedule::CalcNextBackup(path, "0").text;
        EXPECT_EQ(RegionalFormat::toDateTime(next), at(c.expected))
            << c.stored.toStdString() << " under " << c.reader.name().toStdString() << ": " << next.toStdString();
    }
    QFile log(RunLog::applicationLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // Two rows hold a text that is no date, "14-Xyz-2026 02:16:46" and "yesterday"; "Never Run" is
    // a known text and is not reported.
    EXPECT_EQ(logged.count("cannot be read"), 2) << logged.toStdString();
    EXPECT_TRUE(logged.contains("The date stored as LastSuccessful in " + configuration("Interval.ZVB") +
                                " cannot be read: \"14-Xyz-2026 02:16:46\"|True"))
        << logged.toStdString();
    // Told once a session, however often the list asks.
    modSchedule::CalcNextBackup(write("Interval.ZVB", interval("14-Xyz-2026 02:16:46")), "0");
    // The first readAll left the position at the end of the file, so without going back the count
    // would start after the messages.
    log.seek(0);
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("cannot be read"), 2);
}

} // namespace

namespace {

// Interval schedules across the night the clocks go back, run after run as the scheduler
// meets them: each run is recorded as a run records it, and the file is read again every
// few minutes in between, also in the hour the clocks show twice and after its second
// showing. Each next run is one interval of real time after the last.
TEST_F(Schedules, IntervalsCountRealTimeAcrossTheHourShownTwice)
{
    struct Case
    {
        const char *zone;
        // Stored as Every with the unit 3, hours, and used again as seconds for the expected time.
        int hours;
        // The first run, in UTC; the runs that follow cross the change.
        const char *first;
        int runs;
    };
    // The starts are chosen so that a run falls into each showing. On Lord Howe, hourly from 12:40
    // UTC puts a run at 14:40 UTC, the first 01:40, and from 13:10 UTC one at 15:10 UTC, the
    // second 01:40. In Berlin the two-hour rows meet 02:15 in the first and the second showing,
    // and the hourly row meets 02:45 in both.
    const Case cases[] = {
        // The clocks go back half an hour, from 02:00 to 01:30, on 4 April 2027 (15:00 UTC).
        {"Australia/Lord_Howe", 1, "2027-04-03T12:40:00Z", 5},
        {"Australia/Lord_Howe", 1, "2027-04-03T13:10:00Z", 5},
        // From 03:00 to 02:00 on 31 October 2027 (01:00 UTC).
        {"Europe/Berlin", 2, "2027-10-30T22:15:00Z", 4},
        {"Europe/Berlin", 2, "2027-10-30T23:15:00Z", 4},
        {"Europe/Berlin", 1, "2027-10-30T22:45:00Z", 6},
    };
    for (const Case &c : cases) {
        // Made before a local time is formed in this pass, since toLocalTime and the stored texts
        // go by it.
        const ScopedTimeZone zone(c.zone);
        const qint64 interval = 3600LL * c.hours;
        const QString path = write("Interval.ZVB", QString("[When]\nOptManual=False\nOptAlways=False\nEvery=%1\n"
                                                           "EveryUnit=3\n[Backup]\nNotBefore=0\n")
                                                       .arg(c.hours));
        QDateTime run = QDateTime::fromString(QString::fromLatin1(c.first), Qt::ISODate);
        for (int n = 0; n < c.runs; ++n) {
            TestClock::setFixed(run.toLocalTime());
            // Writes the end of the run and leaves the first member empty. The clock was set to
            // the same instant just before, so the run is not recorded as ahead of it.
            ASSERT_TRUE(modSchedule::RecordLastSuccessful(path, {{}, run.toLocalTime()}));
            const QDateTime due = run.addSecs(interval);
            // From 5 seconds after the run in steps of 5 minutes: twelve readings for an interval
            // of one hour. A reading that took the stored text for the wrong showing would be off
            // by the size of the clock change.
            for (QDateTime now = run.addSecs(5); now < due; now = now.addSecs(300)) {
                TestClock::setFixed(now.toLocalTime());
                const clsScheduleInfo::NextRun next = modSchedule::CalcNextBackup(path, "0");
                // Compared as ISO text, so a failure prints both instants in a readable form.
                ASSERT_EQ(next.at.toUTC().toString(Qt::ISODate), due.toUTC().toString(Qt::ISODate))
                    << c.zone << ": after the run at " << run.toUTC().toString(Qt::ISODate).toStdString()
                    << " read at " << now.toUTC().toString(Qt::ISODate).toStdString()
                    << " (stored " << IniFile::load(path).value("When", "LastSuccessful").toStdString() << ")";
                ASSERT_EQ(next.text, DateText::runTime(due));
            }
            // The next run starts exactly when it was due, so an error in one answer would not be
            // carried into the next round.
            run = due;
        }
    }
}

// The run's time stays in the form earlier versions read; the instant beside it counts only
// while that text still shows it (a version that keeps no instant may have written the text
// since, or the program a text of its own).
TEST_F(Schedules, TheRecordedInstantBesideTheTextEarlierVersionsRead)
{
    const ScopedTimeZone zone("Europe/Berlin");
    // 02:15 in its first showing, summer time.
    const QDateTime firstShowing = QDateTime::fromString("2027-10-31T00:15:00Z", Qt::ISODate);
    const QString path = write("Interval.ZVB", "[When]\nOptManual=False\nOptAlways=False\nEvery=1\nEveryUnit=3\n");
    ASSERT_TRUE(modSchedule::RecordLastSuccessful(path, {{}, firstShowing.toLocalTime()}));
    const IniFile stored = IniFile::load(path);
    EXPECT_EQ(stored.value("When", "LastSuccessful"), "31-Oct-2027 02:15:00");
    EXPECT_EQ(RegionalFormat::toDateTime(stored.value("When", "LastSuccessful")), firstShowing);
    // A second key holds the instant in UTC, because the local text 02:15:00 is the same in both
    // showings.
    EXPECT_EQ(stored.value("When", "LastSuccessfulUTC"), "2027-10-31T00:15:00Z");

    // The rows are run after the recording above; the first keeps the recorded text, the others
    // stand for a text written later by something else.
    struct Case
    {
        const char *lastSuccessful;
        const char *now;
        const char *expected;
    };
    const Case cases[] = {
        // The instant settles the showing, also once the second showing has come: the run
        // due an hour after it (01:15 UTC) is due now, not an hour from now.
        {"31-Oct-2027 02:15:00", "2027-10-31T01:20:00Z", "2027-10-31T01:20:00Z"},
        // A text written since in the second showing: the instant no longer counts.
        {"31-Oct-2027 02:10:00", "2027-10-31T01:20:00Z", "2027-10-31T02:10:00Z"},
        {"31-Oct-2027 03:15:00", "2027-10-31T02:20:00Z", "2027-10-31T03:15:00Z"},
    };
    for (const Case &c : cases) {
        // Replaces the text alone. The recorded instant of 00:15 UTC stays in the file, so the
        // rows check whether it is used or passed over.
        Profile::writeString(path, "When", "LastSuccessful", c.lastSuccessful);
        TestClock::setFixed(QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate).toLocalTime());
        EXPECT_EQ(modSchedule::CalcNextBackup(path, "0").at.toUTC().toString(Qt::ISODate), c.expected)
            << c.lastSuccessful;
    }
}

// A success the configuration file could not take stands for the one the file would hold,
// to the second: the list, reading it in the very second the run ended, finds no run ahead
// of its clock (the clock was not set back) and counts the interval from that second.
TEST_F(Schedules, ASuccessTheFileCouldNotTakeIsNoRunAheadOfTheClock)
{
    // The extra 600 milliseconds are more than the stored form can hold. If they were kept, the
    // success would not equal the second in the file, and the answer would be 10:20:00.600.
    const QDateTime ended = at("2026-03-10 10:00:00").addMSecs(600);
    TestClock::setFixed(ended);
    // The file still holds the success of the day before. Going by that, the 20 minutes would be
    // long over and the run due at once, so the expected 10:20 shows that the success passed in is
    // the one used.
    const QString path = write("Unsaved.ZVB", "[When]\nLastSuccessful=9-Mar-2026 10:00:00\nOptManual=False\n"
                                              "OptAlways=False\nEvery=20\nEveryUnit=4\n");
    QFile::remove(RunLog::applicationLogPath());
    EXPECT_EQ(modSchedule::CalcNextBackup(path, "0", {{}, ended}).at, at("2026-03-10 10:20:00"));
    QFile log(RunLog::applicationLogPath());
    // A log that does not exist reads as empty, since nothing having been written is the outcome
    // wanted here.
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    EXPECT_FALSE(logged.contains("is behind")) << logged.toStdString();
}

} // namespace
