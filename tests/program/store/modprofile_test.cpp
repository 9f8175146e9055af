/*
 * Exercises the way of a configuration between a form and its INI file: Initialize fills a
 * ConfigHost from the file, SaveChanges writes the host back, and the tests compare controls,
 * recorded calls and file contents. Which sections take part depends on the name the host is built
 * with (frmMain, frmWizard or frmTemplate) and on the template flag. StoreTest gives its tests a
 * folder and schedule functions of their own, and sets RunState::ConfigChanged first, so that a
 * save clearing it can be told from one that failed. The failure tests swap the writer, limit the
 * file size or use another user's folder, and look at what is left and what the user is told.
 */
#include "tests/program/store/confighost.h"
#include "tests/testmain/filebytes.h"
#include "tests/testmain/testfilewriter.h"
#include "tests/testmain/filesizelimit.h"
#include "tests/testmain/testenvironment.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/store/modprofile.h"
#include "program/store/refusalnotice.h"
#include "program/store/runstate.h"
#include "tests/testmain/testscheduleshare.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Replaces the whole file; the text is on disk on return, as the QFile closes when it goes out of
// scope. ASSERT_TRUE needs a void function and leaves only this helper, so after a failed open the
// calling test still goes on.
void writeProfileText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Every key of every section, in file order: "Section/Key=value" lines.
std::string flatten(const QString &path)
{
    // Reading through the parser means that key order and values count but the layout of the text
    // does not. A section without keys leaves no line.
    const IniFile file = IniFile::load(path);
    QStringList lines;
    for (const QString &section : file.sections()) {
        for (const QString &key : file.keys(section))
            lines << section + u'/' + key + u'=' + file.value(section, key);
    }
    return lines.join(u'\n').toStdString();
}

// The schedule functions, the file writer and ConfigChanged are shared by the whole process, so
// SetUp and TearDown have to bracket every test that changes them.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // True at the start, so a save that succeeds visibly turns it to false and one that fails
        // must leave it as it is.
        RunState::ConfigChanged = true;
        TestScheduleShare::setScheduleStore({
            [this](const QString &file, bool toDisplay) {
                // Records the file name without its folder and the flag as a digit, for example
                // "Order.ZVB 1".
                scheduleLoads << QStringLiteral("%1 %2").arg(QFileInfo(file).fileName()).arg(toDisplay);
                // Reads Required back into the box only for a host the test has named. The round
                // trip needs this, since the save function below takes the value from that box.
                if (whenPanel)
                    whenPanel->chkRequired->setChecked(modProfile::GetProfileValue("When", "Required", file) != 0);
            },
            [](IniFile &document, QWidget *form) {
                // Puts its keys into Backup as well as When, so in a saved file they follow the
                // store's own Status key. The cast further down holds because the tests of this
                // fixture pass a ConfigHost to SaveChanges.
                document.setValue("Backup", "NotBefore", "0");
                document.setValue("Backup", "NotBeforeDate", "2024-03-01");
                document.setValue("When", "OptManual", "False");
                document.setValue("When", "Required",
                                  QString::number(static_cast<ConfigHost *>(form)->chkRequired->isChecked()));
            },
        });
    }
    void TearDown() override
    {
        // The load function captures this fixture, so it must be taken out before the fixture is
        // destroyed.
        TestScheduleShare::setScheduleStore({});
        TestFileWriter::set({});
        RunState::ConfigChanged = false;
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // Saves a host into a file that already exists, so no question is asked.
    bool saveExisting(ConfigHost &host, const QString &file, bool isTemplate = false)
    {
        // An empty file is enough to keep the question away. A file that is already there is left
        // alone, so a test can prepare contents that the save has to respect.
        if (!QFile::exists(file))
            writeProfileText(file, "");
        return modProfile::SaveChanges(&host, file, isTemplate);
    }

    // QTemporaryDir replaces the X's with a unique ending and removes the folder with its contents
    // on destruction; SetUp checks that it could be made.
    QTemporaryDir folder{TestEnvironment::root() + QStringLiteral("/store-XXXXXX")};
    QStringList scheduleLoads;
    // The host whose When panel the schedule loads into.
    ConfigHost *whenPanel = nullptr;
};

// The When panel's controls beside the store's own (chkRequired is the host's).
void addScheduleControls(ConfigHost &host)
{
    // Radio buttons with the same parent exclude each other, so each pair gets a parent of its
    // own. With one parent, ticking OptManual_1 would untick optAlways.
    auto *manualGroup = new QWidget(&host);
    auto *modeGroup = new QWidget(&host);
    // Only names the control. The parent passed to its constructor owns it, so nothing here has to
    // be deleted.
    const auto add = [](QWidget *control, const QString &name) { control->setObjectName(name); };
    add(new QLineEdit(&host), "LastSuccessful");
    add(new QRadioButton(manualGroup), "OptManual_0");
    add(new QRadioButton(manualGroup), "OptManual_1");
    add(new QRadioButton(modeGroup), "optAlways");
    add(new QRadioButton(modeGroup), "optEach");
    add(new QDateTimeEdit(&host), "dtAlwaysAt");
    add(new QLineEdit(&host), "txEvery");
    auto *units = new QComboBox(&host);
    units->addItems({"Months", "Weeks", "Days", "Hours", "Minutes"});
    add(units, "cmbEvery");
    add(new QCheckBox(&host), "chkDaily");
    for (int k = 1; k <= 7; ++k)
        add(new QCheckBox(&host), QStringLiteral("chkDays_%1").arg(k));
    add(new QCheckBox(&host), "chkRetryAfterError");
    add(new QCheckBox(&host), "chkNotBefore");
    add(new QDateTimeEdit(&host), "dtNotBefore");
}

// With no functions of its own put in place, the store has the schedule module load the
// When panel and write it back, so a save keeps the configuration's schedule.
TEST(StoreSchedule, KeptThroughALoadAndASave)
{
    QTemporaryDir folder{TestEnvironment::root() + QStringLiteral("/store-XXXXXX")};
    const QString file = folder.filePath("Nightly.ZVB");
    writeProfileText(file, "[Backup]\nNotBefore=0\n[When]\nLastSuccessful=never yet\nOptManual=False\nOptAlways=False\n"
                    "Every=3\nEveryUnit=3\nRequired=1\nDays=34\n");
    ConfigHost host("frmMain");
    // The panel's controls must exist before the load, which has to find them to fill them in.
    addScheduleControls(host);
    host.addConfiguration("Nightly", "OK");
    modProfile::Initialize(&host, file, false, false);
    EXPECT_EQ(host.findChild<QLineEdit *>("txEvery")->text(), "3");
    EXPECT_TRUE(host.findChild<QRadioButton *>("OptManual_1")->isChecked());

    ASSERT_TRUE(modProfile::SaveChanges(&host, file, false));
    // LastSuccessful holds a text that is no date, and it too has to come back letter for letter.
    const QList<std::pair<const char *, const char *>> kept{
        {"LastSuccessful", "never yet"}, {"OptManual", "False"}, {"OptAlways", "False"}, {"Every", "3"},
        {"EveryUnit", "3"}, {"Required", "1"}, {"Days", "34"}};
    for (const auto &[key, value] : kept)
        EXPECT_EQ(modProfile::GetProfileString("When", key, file), value) << key;
    EXPECT_EQ(modProfile::GetProfileString("Backup", "NotBefore", file), "0");
    // A plain TEST has no TearDown, so the flag shared by the process is put back by hand.
    RunState::ConfigChanged = false;
}

TEST_F(StoreTest, ConfigurationSavedFromOneHostLoadsIntoAnotherUnchanged)
{
    const QString first = path("Office.ZVB");
    ConfigHost source("frmMain");
    source.fill();
    source.addConfiguration("Office", "OK");
    ASSERT_TRUE(saveExisting(source, first));

    ConfigHost target("frmMain");
    // Without this the schedule load would not set the target's Required box, and the second file
    // would get the box's own state instead of the value in the first.
    whenPanel = &target;
    target.addConfiguration("Office", "OK");
    modProfile::Initialize(&target, first, false, false);
    EXPECT_EQ(target.txtDest->text(), "/srv/backups");
    EXPECT_EQ(target.txtFileName->text(), "nightly.zip");
    EXPECT_EQ(target.KeepLast->text(), "3");
    EXPECT_EQ(target.cmbIfExist->currentIndex(), 2);
    EXPECT_TRUE(target.chkCustom->isChecked());
    EXPECT_EQ(target.txtCusDir->text(), "weekly set");
    EXPECT_TRUE(target.optOr->isChecked());
    EXPECT_TRUE(target.chkDated->isChecked());
    EXPECT_EQ(target.cmbSep->currentText(), "Space");
    EXPECT_EQ(target.sources(), source.sources());
    // Compares what each page holds, in the order the store goes through the pages.
    for (const QString &name : OptionPage::storeOrder())
        EXPECT_EQ(target.page(name).values, source.page(name).values) << name.toStdString();

    // The copy goes into another folder because its name must stay Office: the status is taken
    // from the list row named like the file. Under another name it would find no row, and the new
    // file has no earlier status to keep.
    QDir().mkdir(path("copy"));
    const QString second = path("copy/Office.ZVB");
    ASSERT_TRUE(saveExisting(target, second));
    // Saving what was loaded must give the same keys, values and order, so nothing is lost or
    // moved on the way through the controls.
    EXPECT_EQ(flatten(second), flatten(first));
    EXPECT_EQ(IniFile::load(first).sections(),
              QStringList({"Backup", "When", "Destination", "Entries", "GeneralOptions", "FileOptions",
                           "ZipOptions", "SpanningOptions", "FilterOptions", "CDRWOptions"}));
    // The names are compared as they are stored, so a change of spelling, also of DateSeperator,
    // is a change of the file format. BaseDir carries the same folder as Destination.
    EXPECT_EQ(IniFile::load(first).keys("Destination"),
              QStringList({"Required", "Destination", "FileName", "KeepLast", "IfExist", "CustomDir", "CustomName",
                           "And", "Or", "DateSeperator", "DatedDirectories", "BaseDir"}));
    EXPECT_EQ(IniFile::load(first).keys("Backup"), QStringList({"Status", "NotBefore", "NotBeforeDate"}));
    const QByteArray text = fileBytes(first);
    // Check boxes are stored as 1 or 0, the And and Or buttons as True or False. The parser would
    // hide such a difference in form, so the bytes themselves are compared.
    EXPECT_TRUE(text.contains("[Destination]\nRequired=1\nDestination=/srv/backups\nFileName=nightly.zip\n"
                              "KeepLast=3\nIfExist=2\nCustomDir=1\nCustomName=weekly set\nAnd=False\nOr=True\n"
                              "DateSeperator=Space\nDatedDirectories=1\nBaseDir=/srv/backups\n"))
        << text.toStdString();
    // Entries are numbered from 1 without gaps, which the load depends on because it stops at the
    // first missing number.
    EXPECT_TRUE(text.contains("[Entries]\n1=/home/ann/Documents\n2=/home/ann/Pictures/2023\n3=/etc/fstab\n"));
}

TEST_F(StoreTest, LoadCallsThePagesTheScheduleAndTheMainWindowInOrder)
{
    const QString file = path("Order.ZVB");
    writeProfileText(file, "[Backup]\nStatus=OK\n");
    ConfigHost host("frmMain");
    // The file has no Entries section, so this entry must be gone after the load, not kept beside
    // the new ones.
    host.setSources({"/old/entry"});
    modProfile::Initialize(&host, file, false, false);

    // The pages load before the main window is told, so SetWithIni and SetCaption see a host whose
    // pages are filled. The schedule's load goes to a list of its own, so its place among these
    // calls is not checked here.
    EXPECT_EQ(host.calls, QStringList({"GeneralOptions.LoadSettings", "FileOptions.LoadSettings",
                                       "ZipOptions.LoadSettings", "SpanningOptions.LoadSettings",
                                       "FilterOptions.LoadSettings", "CDRWOptions.LoadSettings", "SetWithIni",
                                       "SetCaption"}));
    EXPECT_EQ(scheduleLoads, QStringList({"Order.ZVB 1"}));
    EXPECT_EQ(host.statusTexts, QStringList({"Loading Configuration...", "Ready..."}));
    // InInitialize is raised while the pages load and lowered by the end, so a page can tell a
    // load from a change made by the user.
    EXPECT_TRUE(host.general->loadedDuringInitialize);
    EXPECT_FALSE(modProfile::InInitialize);
    EXPECT_EQ(host.dirSource->enumerated, 1);
    EXPECT_TRUE(host.sources().isEmpty());
}

TEST_F(StoreTest, LoadEdgeCasesOfTheStoresSections)
{
    // One file text with the check for what it must leave in the host. The host starts from the
    // values set in the loop below, so "keeps" and "clears" give different results.
    struct Case
    {
        const char *name;
        QByteArray file;
        std::function<void(ConfigHost &)> check;
    };
    // Missing and empty are not the same: without an IfExist key the index becomes 0, while an
    // empty one leaves it at 3. For KeepLast both give 0. FileName is taken even when empty,
    // whereas an empty BaseDir, CustomName or DateSeperator leaves its control alone.
    const Case cases[] = {
        {"KeepLast missing gives 0", "[Destination]\nFileName=a.zip\n",
         [](ConfigHost &h) { EXPECT_EQ(h.KeepLast->text(), "0"); }},
        {"KeepLast empty gives 0", "[Destination]\nKeepLast=\n",
         [](ConfigHost &h) { EXPECT_EQ(h.KeepLast->text(), "0"); }},
        {"IfExist empty keeps the index", "[Destination]\nIfExist=\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 3); }},
        {"IfExist missing selects the first entry", "[Destination]\nFileName=a.zip\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 0); }},
        {"IfExist outside the list keeps the index", "[Destination]\nIfExist=9\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 3); }},
        {"IfExist that is no number keeps the index", "[Destination]\nIfExist=many\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 3); }},
        {"CustomDir and DatedDirectories missing clear the boxes", "[Destination]\nFileName=a.zip\n",
         [](ConfigHost &h) {
             EXPECT_FALSE(h.chkCustom->isChecked());
             EXPECT_FALSE(h.chkDated->isChecked());
         }},
        {"CustomDir and DatedDirectories empty clear the boxes", "[Destination]\nCustomDir=\nDatedDirectories=\n",
         [](ConfigHost &h) {
             EXPECT_FALSE(h.chkCustom->isChecked());
             EXPECT_FALSE(h.chkDated->isChecked());
         }},
        {"And and Or both False change neither button", "[Destination]\nAnd=False\nOr=False\n",
         [](ConfigHost &h) { EXPECT_TRUE(h.optOr->isChecked()); }},
        {"And True selects And", "[Destination]\nAnd=True\nOr=False\n",
         [](ConfigHost &h) { EXPECT_TRUE(h.optAnd->isChecked()); }},
        {"empty BaseDir, CustomName and DateSeperator keep the controls",
         "[Destination]\nBaseDir=\nCustomName=\nDateSeperator=\n",
         [](ConfigHost &h) {
             EXPECT_EQ(h.txtDest->text(), "/srv/backups");
             EXPECT_EQ(h.txtCusDir->text(), "weekly set");
             EXPECT_EQ(h.cmbSep->currentText(), "Space");
         }},
        {"FileName is taken also when empty", "[Destination]\nFileName=\n",
         [](ConfigHost &h) { EXPECT_EQ(h.txtFileName->text(), ""); }},
        {"DateSeperator that is no entry keeps the list", "[Destination]\nDateSeperator=/\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbSep->currentText(), "Space"); }},
        {"entries stop at the first gap", "[Entries]\n1=/a\n2=/b\n4=/d\n",
         [](ConfigHost &h) { EXPECT_EQ(h.sources(), QStringList({"/a", "/b"})); }},
        {"an empty first entry loads none", "[Entries]\n1=\n2=/b\n",
         [](ConfigHost &h) { EXPECT_TRUE(h.sources().isEmpty()); }},
        {"status Deferred ticks Deferred", "[Backup]\nStatus=Deferred\n",
         [](ConfigHost &h) { EXPECT_TRUE(h.chkDeferred->isChecked()); }},
        {"another status clears Deferred", "[Backup]\nStatus=OK\n",
         [](ConfigHost &h) { EXPECT_FALSE(h.chkDeferred->isChecked()); }},
        {"no status clears Deferred", "[Destination]\nFileName=a.zip\n",
         [](ConfigHost &h) { EXPECT_FALSE(h.chkDeferred->isChecked()); }},
        {"numbers that are not finite or too large clear the boxes",
         "[Destination]\nCustomDir=1e300\nDatedDirectories=nan\n",
         [](ConfigHost &h) {
             // 1e300 does not fit an int and nan is no number at all; both must end as an unticked
             // box instead of an undefined conversion.
             EXPECT_FALSE(h.chkCustom->isChecked());
             EXPECT_FALSE(h.chkDated->isChecked());
         }},
        {"a whole number in another form ticks", "[Destination]\nCustomDir=1.0\nDatedDirectories=1e0\n",
         [](ConfigHost &h) {
             // 1.0 and 1e0 both have the value 1, so the text is read as a number, not compared
             // with "1".
             EXPECT_TRUE(h.chkCustom->isChecked());
             EXPECT_TRUE(h.chkDated->isChecked());
         }},
        {"IfExist not finite or too large keeps the index", "[Destination]\nIfExist=-inf\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 3); }},
        {"IfExist far out of range keeps the index", "[Destination]\nIfExist=1e300\n",
         [](ConfigHost &h) { EXPECT_EQ(h.cmbIfExist->currentIndex(), 3); }},
    };
    const QString file = path("Edge.ZVB");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeProfileText(file, c.file);
        // A new host for each case, so what one case changed cannot help the next one pass.
        ConfigHost host("frmMain");
        host.fill();
        // Set after fill, which selects 2. The 3 differs from that and from 0, so keeping the
        // index and falling back to the first entry cannot be mixed up.
        host.cmbIfExist->setCurrentIndex(3);
        // Ticked beforehand, so the cases that expect it cleared prove that the load did it.
        host.chkDeferred->setChecked(true);
        modProfile::Initialize(&host, file, false, false);
        c.check(host);
    }
}

TEST_F(StoreTest, ValuesReadThroughTheProfileBuffer)
{
    const QString file = path("Values.ZVB");
    writeProfileText(file, "[Backup]\nLong=" + QByteArray(300, 'x') + "\nQuoted=\"a b\"\n[Numbers]\nN=12\nE=\nT=text\n");
    // At most 254 of the 300 characters come back.
    EXPECT_EQ(modProfile::GetProfileString("Backup", "Long", file), QString(254, u'x'));
    // Section and key are found whatever their case, and the quotes around the value are removed.
    EXPECT_EQ(modProfile::GetProfileString("backup", "QUOTED", file), "a b");
    EXPECT_EQ(modProfile::GetProfileString("Backup", "Missing", file), "");
    EXPECT_EQ(modProfile::GetProfileString("Backup", "Long", path("none.ZVB")), "");
    EXPECT_EQ(modProfile::GetProfileValue("Numbers", "N", file), 12);
    // An empty and a missing number both read as 0, so a caller that must tell them apart needs
    // the string.
    EXPECT_EQ(modProfile::GetProfileValue("Numbers", "E", file), 0);
    EXPECT_EQ(modProfile::GetProfileValue("Numbers", "Missing", file), 0);

    // The buffer's end never splits a character of two UTF-16 units.
    const QString laugh = QStringLiteral("\U0001F600");
    writeProfileText(file, "[A]\nAt253=" + QString(253, u'x').toUtf8() + laugh.toUtf8() + "tail\n"
                    "At252=" + QString(252, u'x').toUtf8() + laugh.toUtf8() + "tail\n"
                    "[N]\nNaN=nan\nInf=-inf\nHuge=1e300\nTooHuge=1e400\n");
    // The emoji takes two UTF-16 units, numbers 254 and 255 here. Only the first would fit into
    // 254, so the whole character is dropped and 253 units remain.
    EXPECT_EQ(modProfile::GetProfileString("A", "At253", file), QString(253, u'x'));
    // Here 252 + 2 = 254, so the emoji just fits and only the tail is cut.
    EXPECT_EQ(modProfile::GetProfileString("A", "At252", file), QString(252, u'x') + laugh);
    EXPECT_EQ(modProfile::GetProfileValue("N", "NaN", file), 0);
    EXPECT_EQ(modProfile::GetProfileValue("N", "Inf", file), 0);
    // 1e300 is large but still a finite double and is returned as it is; 1e400 is beyond the range
    // of a double and gives 0, like nan and -inf.
    EXPECT_EQ(modProfile::GetProfileValue("N", "Huge", file), 1e300);
    EXPECT_EQ(modProfile::GetProfileValue("N", "TooHuge", file), 0);
}

// Paths longer than the profile buffer come back whole, so a save after a load keeps them.
TEST_F(StoreTest, LongPathsSurviveALoadAndASave)
{
    // 11 + 40 + 1 + 120 + 1 + 120 = 293 characters, beyond the 254 that GetProfileString returns.
    // Each folder name stays below the usual limit of 255 bytes.
    const QString deep = "/home/user/" + QString(40, u'd') + "/" + QString(120, u'e') + "/" + QString(120, u'f');
    ASSERT_GT(deep.size(), 254);
    ConfigHost source("frmMain");
    source.fill();
    source.txtDest->setText(deep);
    source.txtCusDir->setText(QString(300, u'c'));
    source.txtFileName->setText(QString(260, u'n') + ".zip");
    // The part that tells this entry from its folder stands at the very end, where a cut at 254
    // characters would lose it.
    source.setSources({deep + "/a", "/short"});
    const QString file = path("Deep.ZVB");
    ASSERT_TRUE(saveExisting(source, file));

    ConfigHost target("frmMain");
    modProfile::Initialize(&target, file, false, false);
    EXPECT_EQ(target.sources(), source.sources());
    EXPECT_EQ(target.txtDest->text(), deep);
    EXPECT_EQ(target.txtCusDir->text(), source.txtCusDir->text());
    EXPECT_EQ(target.txtFileName->text(), source.txtFileName->text());
}

TEST_F(StoreTest, SaveWritesThePagesInOrderAndMarksTheConfigurationSaved)
{
    ConfigHost host("frmMain");
    host.fill();
    ASSERT_TRUE(saveExisting(host, path("Pages.ZVB")));
    // ZVBFileList comes after the last page, so the list is refreshed once the pages have been
    // saved.
    EXPECT_EQ(host.calls, QStringList({"GeneralOptions.SaveSettings", "FileOptions.SaveSettings",
                                       "ZipOptions.SaveSettings", "SpanningOptions.SaveSettings",
                                       "FilterOptions.SaveSettings", "CDRWOptions.SaveSettings", "ZVBFileList(1)"}));
    EXPECT_EQ(host.statusTexts, QStringList({"Saving Configuration...", "Ready..."}));
    EXPECT_FALSE(RunState::ConfigChanged);
    // After the save, controls are looked up in this host, whatever the case of the name; an
    // unknown name gives null.
    EXPECT_EQ(modProfile::GetControl("txtDest"), host.txtDest);
    EXPECT_EQ(modProfile::GetControl("TXTDEST"), host.txtDest);
    EXPECT_EQ(modProfile::GetControl("nothing"), nullptr);
}

TEST_F(StoreTest, ThreeEntriesSavedAfterFiveLeaveOnlyThree)
{
    const QString file = path("Shrink.ZVB");
    ConfigHost host("frmMain");
    host.setSources({"/1", "/2", "/3", "/4", "/5"});
    ASSERT_TRUE(saveExisting(host, file));
    host.setSources({"/a", "/b", "/c"});
    ASSERT_TRUE(saveExisting(host, file));
    // The keys 4 and 5 of the first save must go. The load reads on until a number is missing, so
    // leftovers would come back as entries behind /c.
    EXPECT_EQ(IniFile::load(file).keys("Entries"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(IniFile::load(file).value("Entries", "3"), "/c");
}

TEST_F(StoreTest, StatusComesFromTheRowOfTheConfigurationBeingSaved)
{
    ConfigHost host("frmMain");
    host.addConfiguration("Alpha", "OK");
    host.addConfiguration("Beta", "Error");
    // Selects Beta, whose status is Error, while Alpha is saved. A save that took the status from
    // the selected row would store Error.
    host.lvConfig->setCurrentItem(host.lvConfig->topLevelItem(1));
    ASSERT_TRUE(saveExisting(host, path("Alpha.ZVB")));
    EXPECT_EQ(IniFile::load(path("Alpha.ZVB")).value("Backup", "Status"), "OK");
    // The saved configuration is selected and its row is the one refreshed.
    EXPECT_EQ(host.lvConfig->currentItem()->text(0), "Alpha");
    EXPECT_EQ(host.refreshedRows, QStringList({"Alpha"}));

    // Not in the list: the status the file had is kept.
    writeProfileText(path("Gamma.ZVB"), "[Backup]\nStatus=Deferred\n");
    // The file exists already, so saveExisting does not empty it and the earlier status is there
    // to be kept.
    ASSERT_TRUE(saveExisting(host, path("Gamma.ZVB")));
    EXPECT_EQ(IniFile::load(path("Gamma.ZVB")).value("Backup", "Status"), "Deferred");
}

// What the configuration's runs left (its record of the archives it wrote, their seals,
// its last success) stays through a save from the main window: a record that lost a key
// would know its archives less well (an archive that lost its seal is read whole again).
TEST_F(StoreTest, ASaveFromTheMainWindowKeepsWhatTheRunsLeft)
{
    const QString file = path("Kept.ZVB");
    // Written as "Section/Key=value". Lines of one section must stand together, because the loop
    // below writes a heading whenever the section changes, and a section named again later would
    // get a second one.
    const QStringList left{"Backup/Archives=/d/Kept.zip|20:aa",  "Backup/SplitPieces=20:aa|10:bb",
                           "Backup/Seals=20:aa|20:1:10:cc:aa", "Backup/Volumes=Disc 1",
                           "When/LastSuccessful=2024-03-01 10:00:00"};
    QByteArray text;
    QString section;
    for (const QString &line : left) {
        // The assignment inside the expression both remembers the new section and writes its
        // heading.
        if (line.section(u'/', 0, 0) != section)
            text += ('[' + (section = line.section(u'/', 0, 0)) + "]\n").toUtf8();
        // Everything after the first slash is taken, so slashes in the value, as in /d/Kept.zip,
        // stay in it.
        text += (line.section(u'/', 1) + '\n').toUtf8();
    }
    writeProfileText(file, text);
    ConfigHost host("frmMain");
    host.fill();
    ASSERT_TRUE(saveExisting(host, file));
    const IniFile saved = IniFile::load(file);
    for (const QString &line : left) {
        const QString key = line.section(u'=', 0, 0);
        // The key is split at its slash and the value starts after the first equals sign, the same
        // way the text was put together. On a failure the whole file is printed.
        EXPECT_EQ(saved.value(key.section(u'/', 0, 0), key.section(u'/', 1)), line.section(u'=', 1)) << flatten(file);
    }
}

TEST_F(StoreTest, WizardSavesNeverRunAndIgnoresStatusOnLoad)
{
    ConfigHost wizard("frmWizard");
    wizard.fill();
    ASSERT_TRUE(saveExisting(wizard, path("New.ZVB")));
    // The blank after "Never Run" is part of the stored value, so the raw bytes are compared.
    // Status is also the first key of the first section.
    EXPECT_TRUE(fileBytes(path("New.ZVB")).startsWith("[Backup]\nStatus=Never Run \n"));
    EXPECT_TRUE(wizard.calls.filter("SetWithIni").isEmpty());

    // The quick-backup file into the wizard: destination and pages, not the entries.
    const QString quick = path("QuickBackup.ZVB");
    writeProfileText(quick, "[Backup]\nStatus=Deferred\n[Destination]\nFileName=quick.zip\n[Entries]\n1=/q\n"
                     "[ZipOptions]\nAlpha=fast\n");
    ConfigHost other("frmWizard");
    other.setSources({"/kept"});
    modProfile::Initialize(&other, quick, true, false);
    EXPECT_EQ(other.txtFileName->text(), "quick.zip");
    EXPECT_EQ(other.page("ZipOptions").values.value("Alpha"), "fast");
    // The file does list /q, but entries are not loaded into the wizard here, and its own source
    // stays.
    EXPECT_EQ(other.sources(), QStringList({"/kept"}));
    // The file says Deferred, which would tick this box in the main window.
    EXPECT_FALSE(other.chkDeferred->isChecked());
    EXPECT_EQ(other.dirSource->enumerated, 0);
    EXPECT_TRUE(other.calls.filter("SetWithIni").isEmpty());
}

TEST_F(StoreTest, TemplatesHoldTheDescriptionAndThePagesOnly)
{
    const QString file = path("Templates/Office.ZVT");
    ConfigHost editor("frmTemplate");
    editor.fill();
    // A missing template file and its folder are created without a question.
    Answering answers(QMessageBox::No);
    ASSERT_TRUE(modProfile::SaveChanges(&editor, file, true));
    EXPECT_TRUE(answers.shown.isEmpty());
    // The sections Backup, When, Destination and Entries are absent, so a template cannot carry
    // one configuration's sources or schedule into another.
    EXPECT_EQ(IniFile::load(file).sections(),
              QStringList({"Template", "GeneralOptions", "FileOptions", "ZipOptions", "SpanningOptions",
                           "FilterOptions", "CDRWOptions"}));
    EXPECT_EQ(IniFile::load(file).keys("Template"), QStringList({"Description"}));

    // A template chosen in the wizard changes neither its sources nor its destination.
    ConfigHost wizard("frmWizard");
    // These values are set before the load so that an overwritten one would be noticed; the pages,
    // by contrast, must take over the template's values.
    wizard.setSources({"/mine"});
    wizard.txtFileName->setText("mine.zip");
    wizard.txtDescription->setPlainText("untouched");
    modProfile::Initialize(&wizard, file, true, true);
    EXPECT_EQ(wizard.sources(), QStringList({"/mine"}));
    EXPECT_EQ(wizard.txtFileName->text(), "mine.zip");
    EXPECT_EQ(wizard.txtDescription->toPlainText(), "untouched");
    EXPECT_EQ(wizard.page("FilterOptions").values, editor.page("FilterOptions").values);
    EXPECT_TRUE(scheduleLoads.isEmpty());

    // The template editor takes the description, also an empty one.
    ConfigHost other("frmTemplate");
    modProfile::Initialize(&other, file, true, true);
    EXPECT_EQ(other.txtDescription->toPlainText(), "Office documents");
    // The editor still shows "Office documents" from the load before, so an empty description has
    // to clear it. This differs from an empty BaseDir, which leaves its control alone.
    writeProfileText(file, "[Template]\nDescription=\n");
    modProfile::Initialize(&other, file, true, true);
    EXPECT_EQ(other.txtDescription->toPlainText(), "");
}

TEST_F(StoreTest, MissingConfigurationIsCreatedOnlyWhenTheUserAgrees)
{
    // Neither the file nor its folder exists yet; agreeing to the question has to make both.
    const QString file = path("Fresh/New.ZVB");
    ConfigHost host("frmMain");
    {
        Answering answers(QMessageBox::No);
        EXPECT_FALSE(modProfile::SaveChanges(&host, file, false));
        EXPECT_EQ(answers.shown, QStringList({file + " does not exist.  Do you wish to create it?"}));
    }
    EXPECT_FALSE(QFile::exists(file));
    // A refusal counts as not saved: the flag stays set, so the changes are still known to be
    // unsaved, and the status text returns to "Ready...".
    EXPECT_TRUE(RunState::ConfigChanged);
    EXPECT_EQ(host.statusTexts.last(), "Ready...");
    {
        Answering answers(QMessageBox::Yes);
        EXPECT_TRUE(modProfile::SaveChanges(&host, file, false));
    }
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(RunState::ConfigChanged);
    // Without a file name there is nothing to save to, so the result is false.
    EXPECT_FALSE(modProfile::SaveChanges(&host, QString(), false));
}

TEST_F(StoreTest, FailedSaveKeepsTheOldFileAndTheChangedFlag)
{
    const QString file = path("Kept.ZVB");
    ConfigHost host("frmMain");
    host.fill();
    ASSERT_TRUE(saveExisting(host, file));

    // An entry holding a line break is stored too (as a file URI of its bytes).
    host.setSources({"/one", "/two\nlines", "/three"});
    host.txtDest->setText("/elsewhere");
    {
        Answering answers(QMessageBox::Ok);
        EXPECT_TRUE(modProfile::SaveChanges(&host, file, false));
        EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.join(" / ").toStdString();
    }
    // Taken after the second save, so the file that has to survive is the one with /elsewhere and
    // three entries.
    const QByteArray before = fileBytes(file);
    EXPECT_TRUE(before.contains("\n2=file:///two%0Alines\n")) << before.constData();
    // The save above cleared the flag; it is set again so the failing save can be seen to leave it
    // alone.
    RunState::ConfigChanged = true;

    // The file cannot be written: the writer gives up after half of the text.
    host.setSources({"/one"});
    // Stands in for the real writer: it leaves half of the text in a file beside the target and
    // reports failure. The save has to go by that result.
    TestFileWriter::set([](const IniFile &document, const QString &target) {
        QFile partial(target + ".partial");
        partial.open(QIODevice::WriteOnly);
        const QByteArray text = document.toText().toUtf8();
        partial.write(text.left(text.size() / 2));
        return false;
    });
    {
        Answering answers(QMessageBox::Ok);
        EXPECT_FALSE(modProfile::SaveChanges(&host, file, false));
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_TRUE(answers.shown.first().contains(file));
    }
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_TRUE(RunState::ConfigChanged);
    // Two saves succeeded before this one, so a third call would mean that the failed save
    // refreshed the list as well.
    EXPECT_EQ(host.calls.count("ZVBFileList(1)"), 2);
}

// A disk that refuses the new text (here a file-size limit) leaves the old file byte for
// byte, whether the configuration is smaller than Qt's write buffer or larger: the user
// is told and the configuration stays changed.
TEST_F(StoreTest, SaveTheDiskRefusesKeepsTheOldFile)
{
    struct Case { const char *name; int sources; rlim_t limit; };
    // The large case has 2000 entries of more than 47 characters each, over 94000 bytes against a
    // limit of 40000. The small one passes 1000 bytes mostly through the long destination set
    // below.
    const Case cases[] = {{"small", 3, 1000}, {"large", 2000, 40000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("Refused-%1.ZVB").arg(c.name));
        ConfigHost host("frmMain");
        host.fill();
        ASSERT_TRUE(saveExisting(host, file));
        const QByteArray before = fileBytes(file);
        // The old file must fit under the limit, so that only the new text can be refused.
        ASSERT_LT(before.size(), qsizetype(c.limit));

        QStringList sources;
        for (int i = 0; i < c.sources; ++i)
            sources << QStringLiteral("/home/user/Documents/a folder with a long name %1").arg(i);
        host.setSources(sources);
        // The folder is stored twice, as Destination and as BaseDir, so this alone adds more than
        // 600 bytes.
        host.txtDest->setText("/media/elsewhere/" + QString(300, u'd'));
        RunState::ConfigChanged = true;
        {
            // The limit ends with this block, before the old file is read again and before the
            // next case writes its own.
            FileSizeLimit limit(c.limit);
            Answering answers(QMessageBox::Ok);
            EXPECT_FALSE(modProfile::SaveChanges(&host, file, false));
            ASSERT_EQ(answers.shown.size(), 1);
            EXPECT_TRUE(answers.shown.first().contains("The configuration was not saved."));
            EXPECT_EQ(answers.icons.first(), QMessageBox::Critical);
        }
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_TRUE(RunState::ConfigChanged);
        // Only the configuration itself may be left under this name: an unfinished copy with an
        // added ending would match the pattern too.
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("Refused-%1*").arg(c.name)}, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(file).fileName()});
    }
}

// A template saved by a user who is there into a folder the program may not use (below
// another user's folder) is one box: it names the templates folder and says the template
// was not saved. Nothing is made there.
TEST_F(StoreTest, ATemplateSavedIntoARefusedFolderIsOneBoxNamingTheTemplatesFolder)
{
    // Giving a folder to another user needs root, so without it the test is skipped and not
    // counted as failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder is made as root";
    const QString his = path("his");
    ASSERT_TRUE(QDir().mkpath(his));
    ASSERT_TRUE(TestEnvironment::giveToUser(his));
    ConfigHost host("frmTemplate");
    host.fill();
    // Turned on for this test only, as the case is about a user who is there to read the box.
    RefusalNotice::setAttended(true);
    QStringList shown;
    {
        Answering answers(QMessageBox::Ok);
        EXPECT_FALSE(modProfile::SaveChanges(&host, his + "/Templates/New.ZVT", true));
        // A box said later, once the program is back in its event loop, counts too.
        QCoreApplication::processEvents();
        // A second round picks up what the handling of the first one may have queued.
        QCoreApplication::processEvents();
        // Copied out because answers ends with the block.
        shown = answers.shown;
    }
    // Reset before the ASSERT_EQ below, which leaves the test when it fails and would otherwise
    // pass the setting on to later tests.
    RefusalNotice::setAttended(false);
    ASSERT_EQ(shown.size(), 1) << shown.join("\n---\n").toStdString();
    // Two folders are named: the templates folder that was wanted and, as the reason, the one
    // above it that belongs to the other user.
    EXPECT_TRUE(shown.first().startsWith("The templates folder " + his + "/Templates was not opened: the folder " + his +
                                         " belongs to another user"))
        << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith("\nThe template was not saved.")) << shown.first().toStdString();
    // Root could have created the folder regardless of ownership, so its absence shows that the
    // program itself held back.
    EXPECT_FALSE(QFileInfo::exists(his + "/Templates"));
}

} // namespace
