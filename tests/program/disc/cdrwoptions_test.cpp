/*
 * Drives the CD page through its controls and properties, with two scripted writers and three
 * fixed mounts instead of the machine's own, and checks what it lists, stores, enables and
 * reports. Tests about the page alone create it bare; those where the destination, the General
 * page or the kind of window matters put it in a named host. The backend must be installed before
 * a page is made, as the writer list is filled by the time the constructor returns. RunState is
 * shared by the whole process: while OverrideChanged is up, as during a load, the page shows no
 * messages and marks no change.
 */
#include "tests/platform/disc/scripteddrive.h"
#include "tests/program/disc/cdpagehost.h"
#include "tests/program/settings/pagehost.h"

#include "platform/disc/discengine.h"
#include "platform/system/driveinfo.h"
#include "program/disc/cdrwoptions.h"
#include "program/disc/discstep.h"
#include "program/disc/enablecdwriting.h"
#include "program/disc/writerlists.h"
#include "program/settings/generaloptions.h"
#include "program/store/runstate.h"
#include "tests/testmain/testdriveinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Two scripted writers, "/dev/scripted0" and "/dev/scripted1", each with a script of its
// own (the highest write speed of its disc among it).
class TwoWriters : public DiscBackend
{
public:
    // The two maxima differ so that the speed list tells which writer is selected: 48 gives
    // fourteen rows from 48x down, 10 gives only 10x, 6x, 2x and 1x.
    explicit TwoWriters(int maximum0 = 48, int maximum1 = 10)
    {
        scripts[0].medium.maxSpeed = maximum0;
        scripts[1].medium.maxSpeed = maximum1;
        TestDiscBackend::install(this);
    }
    // Takes the pointer out again, so that nothing reaches this backend once it is gone.
    ~TwoWriters() override { TestDiscBackend::install(nullptr); }
    // The installed pointer is the address of this one object, and the destructor of a copy would
    // uninstall the backend while the first is still in use.
    TwoWriters(const TwoWriters &) = delete;
    TwoWriters &operator=(const TwoWriters &) = delete;

    // The identity is the part the tests rely on: it heads the row in the writer list, it is what
    // a destination is compared with, and Mounts names the second one as the device behind
    // "/media/disc".
    QList<DiscDevice> scan() override
    {
        QList<DiscDevice> devices;
        for (int i = 0; i < 2; ++i) {
            DiscDevice device;
            device.address = QStringLiteral("scripted:%1").arg(i);
            device.identity = QStringLiteral("/dev/scripted%1").arg(i);
            device.vendor = QStringLiteral("VENDOR%1").arg(i);
            device.product = QStringLiteral("PRODUCT%1").arg(i);
            devices << device;
        }
        return devices;
    }

    std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *) override
    {
        // The last character of the identity picks the script: "/dev/scripted1" gets scripts[1],
        // anything else scripts[0]. A third writer would therefore need another way of choosing.
        return std::make_unique<ScriptedDrive>(device, scripts[device.identity.endsWith(u'1') ? 1 : 0]);
    }

    DriveScript scripts[2];
};

// Mounts of our own: a disc mounted from the second writer, the system's root, a folder.
class Mounts : public DriveInfoProvider
{
public:
    // The three mounts cover the ways a path can resolve: to a listed writer ("/media/disc"), to a
    // disc in a drive that is not among the writers ("/media/other" on "/dev/sr7"), and to an
    // ordinary file system, which is where any other absolute path ends up through "/".
    QList<DriveInfo> drives() const override
    {
        auto mount = [](const char *root, const char *device, const char *type) {
            DriveInfo info;
            info.rootPath = QString::fromLatin1(root);
            info.device = QString::fromLatin1(device);
            info.fileSystemType = QString::fromLatin1(type);
            info.kind = classifyDrive(info.fileSystemType, false);
            return info;
        };
        return {mount("/", "/dev/sda1", "ext4"), mount("/media/disc", "/dev/scripted1", "iso9660"),
                mount("/media/other", "/dev/sr7", "iso9660")};
    }
};

using Host = CDPageHost;

// Gives each test the writers, the mounts and a recorder of messages and change marks, and puts
// the process-wide state back afterwards.
class CDRWOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDriveInfo::install(std::make_unique<Mounts>());
        // The flag is static and outlives a test; left up by one, it would silence the messages
        // and change marks that the next one expects.
        RunState::OverrideChanged = false;
    }
    void TearDown() override
    {
        TestDriveInfo::install(nullptr);
        RunState::OverrideChanged = false;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the two writers are in
    // place for the whole test body.
    TwoWriters writers;
    Recorder recorder;
};

QStringList rows(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Gives the rows that fillSpeedList makes for a maximum, so that page tests can compare against
// them without spelling them out; the test below pins the rows themselves. It also checks that the
// first row, the fastest, is the one selected.
QStringList speedRows(int maximum)
{
    QComboBox box;
    WriterLists::fillSpeedList(box, maximum);
    EXPECT_EQ(box.currentIndex(), 0);
    return rows(&box);
}

TEST(WriterLists, SpeedListRowsFollowTheHighestSpeed)
{
    // Rows go down from the maximum in steps of 4 while the result stays above 0, then 2x and 1x
    // follow if they are lower than the last step. So 10 gives 10, 6, 2 and then 1; 7 gives 7, 3
    // and then 2 and 1; 5 lands on 1 at once and has no 2x. Zero or less gives the single row
    // "Default".
    const QList<QPair<int, QString>> cases = {
        {48, "48x 44x 40x 36x 32x 28x 24x 20x 16x 12x 8x 4x 2x 1x"},
        {12, "12x 8x 4x 2x 1x"},
        {10, "10x 6x 2x 1x"},
        {7, "7x 3x 2x 1x"},
        {5, "5x 1x"},
        {4, "4x 2x 1x"},
        {3, "3x 2x 1x"},
        {1, "1x"},
        {0, "Default"},
        {-8, "Default"},
    };
    for (const auto &[maximum, expected] : cases)
        EXPECT_EQ(speedRows(maximum).join(u' '), expected) << maximum;
    QComboBox box;
    WriterLists::fillSpeedList(box, 10);
    // Each speed is also kept as a number beside its text, so the second row for 10 holds 6 and
    // not just "6x".
    EXPECT_EQ(box.itemData(1).toInt(), 6);
}

TEST_F(CDRWOptionsTest, WritersAndTheirSpeeds)
{
    CDRWOptions page;
    auto *devices = child<QComboBox>(&page, "cboDevices");
    auto *speeds = child<QComboBox>(&page, "cboWriteSpeed");
    EXPECT_EQ(rows(devices), (QStringList{"/dev/scripted0: PRODUCT0 VENDOR0", "/dev/scripted1: PRODUCT1 VENDOR1"}));
    EXPECT_EQ(page.Device(), 0);
    EXPECT_EQ(page.Speed(), "48x");
    EXPECT_EQ(rows(speeds), speedRows(48));

    // Choosing a writer fills the speed list anew from that writer's maximum.
    devices->setCurrentIndex(1);
    EXPECT_EQ(page.Device(), 1);
    EXPECT_EQ(rows(speeds), speedRows(10));
    page.setSpeed("2x");
    EXPECT_EQ(page.Speed(), "2x");
    // "3x" is not among 10x, 6x, 2x and 1x. An unknown speed leaves the choice where it was; it
    // neither clears the list nor moves to the nearest row.
    page.setSpeed("3x");
    EXPECT_EQ(page.Speed(), "2x");
    // Selecting a writer is selecting it in the engine.
    EXPECT_EQ(page.m_CDWriterXP->MaxWriteSpeed(), 10);
    // The engine can also be found as a child object of the page by this name, so the name has to
    // stay.
    EXPECT_EQ(page.findChild<DiscEngine *>("m_CDWriterXP"), page.m_CDWriterXP.data());
}

TEST_F(CDRWOptionsTest, NoWriterLeavesBothListsEmpty)
{
    class Empty : public DiscBackend
    {
    public:
        QList<DiscDevice> scan() override { return {}; }
        std::unique_ptr<DiscDrive> grab(const DiscDevice &, QString *) override { return nullptr; }
    } empty;
    // Replaces the fixture's writers and has to come before the host, whose page reads the writer
    // list while it is being made.
    TestDiscBackend::install(&empty);
    Host host("frmMain");
    EXPECT_EQ(child<QComboBox>(host.cd, "cboDevices")->count(), 0);
    EXPECT_EQ(child<QComboBox>(host.cd, "cboWriteSpeed")->count(), 0);
    // With no rows Device() still answers 0, the same as for the first writer, so the value alone
    // does not tell whether there is a writer.
    EXPECT_EQ(host.cd->Device(), 0);
    EXPECT_FALSE(host.cd->IsCDRWDriveLetter("/dev/scripted0"));
    host.txtDest->setText("/dev/scripted0");
    // The setter goes through the same check as a click: with no writer found, the box falls back
    // to 0 and one message appears.
    host.cd->setNativeWrite(1);
    EXPECT_EQ(host.cd->NativeWrite(), 0);
    EXPECT_EQ(recorder.messages.size(), 1);
    // The empty backend is a local object, so its pointer is replaced while the object still
    // exists.
    TestDiscBackend::install(&writers);
}

TEST_F(CDRWOptionsTest, WhatCountsAsAWriter)
{
    CDRWOptions page;
    // A text counts if it is exactly a writer's identity, case included, or a path on a mount
    // whose device is a writer: "/media/disc/Backups" resolves to "/dev/scripted1". Mount points
    // match by whole path parts, so "/media/discs" falls to "/" and not to "/media/disc".
    // "/media/other/x" is on a disc, but its drive is no listed writer.
    const QList<QPair<QString, bool>> cases = {
        {"/dev/scripted1", true},     {"/dev/scripted0", true},      {"/media/disc", true},
        {"/media/disc/Backups", true}, {"/dev/SCRIPTED1", false},    {"/dev/scripted", false},
        {"/", false},                  {"", false},                  {"/home/user", false},
        {"/media/other/x", false},     {"/media/discs", false},      {"s", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(page.IsCDRWDriveLetter(text), expected) << text.toStdString();
}

// The writer is the list's choice alone: neither a load nor switching native writing on
// moves it to the writer the destination lies on.
TEST_F(CDRWOptionsTest, TheWriterChoiceStaysApartFromTheDestination)
{
    ConfigFile file("[CDRWOptions]\nNativeWrite=1\n");
    for (const char *destination : {"/dev/scripted1", "/media/disc/Backups"}) {
        Host host("frmMain");
        // The destination has to be set before the load: NativeWrite=1 is checked against it, and
        // with an empty box native writing would go off again.
        host.txtDest->setText(QString::fromLatin1(destination));
        RunState::OverrideChanged = true;
        host.cd->LoadSettings(file.path());
        RunState::OverrideChanged = false;
        EXPECT_EQ(host.cd->NativeWrite(), 1) << destination;
        // Both destinations lie on the second writer, yet the first row stays selected.
        EXPECT_EQ(host.cd->Device(), 0) << destination;
        EXPECT_TRUE(child<QComboBox>(host.cd, "cboDevices")->isEnabled());
    }
    Host host("frmMain");
    host.txtDest->setText("/dev/scripted0");
    auto *devices = child<QComboBox>(host.cd, "cboDevices");
    // Now the other way round: the second writer is chosen while the destination names the first,
    // and neither the three clicks (on, off, on) nor the load below may bring them together. The
    // writer is not among the saved keys, so a load has nothing to restore it from.
    devices->setCurrentIndex(1);
    EXPECT_EQ(host.cd->Device(), 1);
    EXPECT_EQ(host.cd->Speed(), "10x");
    auto *native = child<QCheckBox>(host.cd, "chkNative");
    native->click();
    EXPECT_EQ(host.cd->NativeWrite(), 1);
    EXPECT_EQ(host.cd->Device(), 1);
    native->click();
    native->click();
    EXPECT_EQ(devices->currentIndex(), 1);
    RunState::OverrideChanged = true;
    host.cd->LoadSettings(file.path());
    RunState::OverrideChanged = false;
    EXPECT_EQ(host.cd->Device(), 1);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

// Every setting away from its default, saved: the keys in order, read back by Python's
// configparser, and loaded into a new page.
TEST_F(CDRWOptionsTest, SettingsRoundTrip)
{
    // In the template editor native writing can be switched on without a destination, so no text
    // is set here.
    Host host("frmTemplate");
    CDRWOptions &page = *host.cd;
    page.setNativeWrite(1);
    page.setUseJoliet(0);
    page.setAutorun(1);
    page.setMultiSession(1);
    page.setFinalizeDisc(1);
    page.setTestWrite(1);
    page.setEject(0);
    // An equals sign, a percent sign, brackets and spaces can all carry meaning in such a file;
    // the value has to come back whole and as one value.
    page.setVolIdentifier("Weekly = 50% [x]");
    page.setOnlyWriteCK(1);
    page.setOnlyWriteText("BACKUP_DISC");
    // The replace choice is stored by its row number, so row 2 is saved as Replace=2.
    child<QComboBox>(&page, "cboReplace")->setCurrentIndex(2);
    page.setVerify(1);

    ConfigFile file;
    const QStringList saved =
        savedByConfigParser([&](IniFile &document) { page.SaveSettings(document); }, "CDRWOptions", file.path());
    EXPECT_EQ(saved, (QStringList{"UseJoliet=0", "AutoRun=1", "MultiSession=1", "FinalizeDisc=1", "TestWrite=1",
                                  "Eject=0", "NativeWrite=1", "VolIdentifier=Weekly = 50% [x]", "OnlyWriteCK=1",
                                  "OnlyWriteText=BACKUP_DISC", "Replace=2", "Verify=1"}));

    Host other("frmTemplate");
    other.cd->LoadSettings(file.path());
    for (const char *property : {"NativeWrite", "UseJoliet", "Autorun", "MultiSession", "FinalizeDisc", "TestWrite",
                                 "Eject", "VolIdentifier", "OnlyWriteCK", "OnlyWriteText", "Verify"})
        EXPECT_EQ(other.cd->property(property), page.property(property)) << property;
    EXPECT_EQ(child<QComboBox>(other.cd, "cboReplace")->currentIndex(), 2);

    // A new page saves no replace row as 0.
    Host fresh("frmTemplate");
    EXPECT_EQ(savedByConfigParser([&](IniFile &document) { fresh.cd->SaveSettings(document); }, "CDRWOptions",
                                  file.path()),
              (QStringList{"UseJoliet=1", "AutoRun=0", "MultiSession=0", "FinalizeDisc=0", "TestWrite=0", "Eject=1",
                           "NativeWrite=0", "VolIdentifier=Pendrel", "OnlyWriteCK=0", "OnlyWriteText=", "Replace=0",
                           "Verify=0"}));
}

// A file without the section, and values no page could have written: each reads as a
// missing key, and the load goes on.
TEST_F(CDRWOptionsTest, MissingAndMalformedValuesLoadAsMissingKeys)
{
    ConfigFile file("[Other]\nA=1\n");
    Host host("frmTemplate");
    // A missing key reads as 0 or as empty text, not as the value a new page starts with:
    // UseJoliet and Eject go from 1 to 0, and the volume name from "Pendrel" to nothing.
    host.cd->LoadSettings(file.path());
    for (const char *box : {"NativeWrite", "UseJoliet", "Autorun", "MultiSession", "FinalizeDisc", "TestWrite", "Eject",
                            "OnlyWriteCK"})
        EXPECT_EQ(host.cd->property(box).toInt(), 0) << box;
    EXPECT_EQ(host.cd->VolIdentifier(), "");
    EXPECT_EQ(host.cd->OnlyWriteText(), "");
    EXPECT_EQ(child<QComboBox>(host.cd, "cboReplace")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(host.cd, "cboVerify")->currentText(), "Complete");

    // A missing file changes nothing.
    host.cd->setEject(1);
    // Were an absent file treated like one without keys, Eject would drop back to 0 here.
    host.cd->LoadSettings(file.missing());
    EXPECT_EQ(host.cd->Eject(), 1);

    // A box holds 0, 1 or 2. The text is read as a number and halves go to the even neighbour, so
    // "1.5" becomes 2 and "0.5" becomes 0; spaces around it do not matter. Whatever is no number
    // or lies outside the range, such as "70000", "5" or "-1", becomes 0.
    const QList<QPair<QString, QString>> bad = {{"abc", "0"}, {"70000", "0"}, {"5", "0"}, {"-1", "0"},
                                                {"1.5", "2"}, {"2", "2"},     {"0.5", "0"}, {" 1 ", "1"}};
    for (const auto &[value, expected] : bad) {
        // Good keys stand before and after the bad ones, so a load that stopped partway would show
        // in one of the checks below.
        file.write("[CDRWOptions]\nUseJoliet=1\nEject=" + value + "\nTestWrite=1\nReplace=" + value
                   + "\nVerify=" + value + "\nVolIdentifier=after\n");
        Host loaded("frmTemplate");
        loaded.cd->LoadSettings(file.path());
        EXPECT_EQ(QString::number(loaded.cd->Eject()), expected) << value.toStdString();
        EXPECT_EQ(loaded.cd->UseJoliet(), 1);
        EXPECT_EQ(loaded.cd->TestWrite(), 1);
        EXPECT_EQ(loaded.cd->VolIdentifier(), "after");
    }
    // Verify names one of two rows, Replace one of three; -1 is no row.
    for (const auto &[value, replace, verify] :
         QList<std::tuple<QString, int, int>>{{"1", 1, 1}, {"2", 2, 0}, {"3", 0, 0}, {"7", 0, 0}, {"-1", -1, -1}}) {
        // The same number can be a row in one list and not in the other: 2 selects the third
        // Replace row but is past the end for Verify, which falls back to its first row. Only -1
        // is taken over as it is and leaves both lists without a selection.
        file.write("[CDRWOptions]\nReplace=" + value + "\nVerify=" + value + "\n");
        Host loaded("frmTemplate");
        loaded.cd->LoadSettings(file.path());
        EXPECT_EQ(child<QComboBox>(loaded.cd, "cboReplace")->currentIndex(), replace) << value.toStdString();
        EXPECT_EQ(loaded.cd->Verify(), verify) << value.toStdString();
    }
    // A greyed box reads 2 and is saved so.
    file.write("[CDRWOptions]\nEject=2\n");
    Host greyed("frmTemplate");
    greyed.cd->LoadSettings(file.path());
    // The stored numbers are not Qt's: here 1 is ticked and 2 is greyed, while
    // Qt::PartiallyChecked is 1 and Qt::Checked is 2. A plain cast between them would swap the two
    // states.
    EXPECT_EQ(child<QCheckBox>(greyed.cd, "chkEject")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(greyed.cd->Eject(), 2);
}

TEST_F(CDRWOptionsTest, NativeWritingOnAWriterOnlyAndTheTemporaryFile)
{
    // A destination on no writer: the message, the box off, the interface disabled.
    {
        Host host("frmMain");
        // This path resolves to "/" on "/dev/sda1", which is no writer.
        host.txtDest->setText("/home/user/Backups");
        auto *native = child<QCheckBox>(host.cd, "chkNative");
        native->click();
        EXPECT_EQ(recorder.messages,
                  QStringList{"The currently selected target drive does not appear to be a supported CD Writer. \r\n"
                              "In order to use Native writing, select the writer as the destination."});
        EXPECT_FALSE(native->isChecked());
        EXPECT_FALSE(child<QComboBox>(host.cd, "cboDevices")->isEnabled());
        EXPECT_FALSE(child<QGroupBox>(host.cd, "fraDiscProperties")->isEnabled());
        // The click has been taken back, so it may leave behind neither a ticked temporary file
        // nor a change mark.
        EXPECT_EQ(host.general->PathforTemp(), 0);
        EXPECT_FALSE(RunState::ConfigChanged);
        // Silent while a file loads, and the box still goes off.
        recorder.messages.clear();
        RunState::OverrideChanged = true;
        host.cd->setNativeWrite(1);
        RunState::OverrideChanged = false;
        EXPECT_TRUE(recorder.messages.isEmpty());
        EXPECT_EQ(host.cd->NativeWrite(), 0);
    }
    // A writer destination: the interface on, the temporary file ticked, a change marked.
    {
        Host host("frmMain");
        host.txtDest->setText("/dev/scripted0");
        // Cleared right before the click, so that the mark checked below can only come from it.
        RunState::ConfigChanged = false;
        child<QCheckBox>(host.cd, "chkNative")->click();
        EXPECT_EQ(host.cd->NativeWrite(), 1);
        EXPECT_TRUE(child<QComboBox>(host.cd, "cboDevices")->isEnabled());
        EXPECT_TRUE(child<QLabel>(host.cd, "Label9")->isEnabled());
        // The replace list and the label's frame come on whatever their boxes say.
        EXPECT_TRUE(child<QComboBox>(host.cd, "cboReplace")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(host.cd, "txtOnlyWrite")->isEnabled());
        EXPECT_EQ(host.general->PathforTemp(), 1);
        EXPECT_TRUE(RunState::ConfigChanged);
        EXPECT_TRUE(recorder.messages.isEmpty());
        // Off again: the temporary file stays.
        child<QCheckBox>(host.cd, "chkNative")->click();
        EXPECT_EQ(host.general->PathforTemp(), 1);
        EXPECT_FALSE(child<QComboBox>(host.cd, "cboDevices")->isEnabled());
    }
    // The template editor only switches the interface.
    {
        Host host("frmTemplate");
        // The destination box is empty, and an empty text is no writer. Under this host name the
        // click is accepted all the same, and the General page is left alone.
        child<QCheckBox>(host.cd, "chkNative")->click();
        EXPECT_EQ(host.cd->NativeWrite(), 1);
        EXPECT_TRUE(child<QComboBox>(host.cd, "cboVerify")->isEnabled());
        EXPECT_EQ(host.general->PathforTemp(), 0);
        EXPECT_TRUE(recorder.messages.isEmpty());
    }
}

TEST_F(CDRWOptionsTest, EnableCDWritingOnlyTicksTheTemporaryFile)
{
    Host host("frmWizard");
    // Passing false is what ticks the temporary file; true leaves the box as it stands, which is
    // checked both before and after it has been ticked.
    modFunctions::EnableCDWriting(&host, true);
    EXPECT_EQ(host.general->PathforTemp(), 0);
    modFunctions::EnableCDWriting(&host, false);
    EXPECT_EQ(host.general->PathforTemp(), 1);
    const int marks = recorder.marks;
    modFunctions::EnableCDWriting(&host, false);
    EXPECT_EQ(recorder.marks, marks); // already ticked: nothing runs
    modFunctions::EnableCDWriting(&host, true);
    EXPECT_EQ(host.general->PathforTemp(), 1);
}

TEST_F(CDRWOptionsTest, BoxHandlers)
{
    Host host("frmTemplate");
    CDRWOptions &page = *host.cd;
    // Native writing comes first because the controls below are disabled without it, and Qt
    // ignores click() on a disabled box.
    page.setNativeWrite(1);
    auto *replace = child<QComboBox>(&page, "cboReplace");
    // The replace list is already enabled by native writing, so this first click cannot show much.
    // The second, which turns multi-session off and must disable the list, is the one that proves
    // the handler runs.
    child<QCheckBox>(&page, "chkMultiSession")->click();
    EXPECT_TRUE(replace->isEnabled());
    child<QCheckBox>(&page, "chkMultiSession")->click();
    EXPECT_FALSE(replace->isEnabled());
    page.setOnlyWriteCK(1);
    EXPECT_TRUE(child<QGroupBox>(&page, "fraOnlyWrite")->isEnabled());
    // A greyed box counts as off here: only the value 1 enables the label's frame and the text box
    // in it.
    page.setOnlyWriteCK(2);
    EXPECT_FALSE(child<QLineEdit>(&page, "txtOnlyWrite")->isEnabled());

    // The AutoRun warning: not while a file loads, on a later click, and the box stays on.
    ConfigFile file("[CDRWOptions]\nAutoRun=1\n");
    RunState::OverrideChanged = true;
    page.LoadSettings(file.path());
    RunState::OverrideChanged = false;
    EXPECT_TRUE(recorder.messages.isEmpty());
    // The file has no NativeWrite key, so the load has switched native writing off and disabled
    // the AutoRun box. It has to be on again for the click below to do anything, and AutoRun has
    // to be 0 so that the click turns it on.
    page.setNativeWrite(1);
    page.setAutorun(0);
    child<QCheckBox>(&page, "chkAutoRun")->click();
    EXPECT_EQ(recorder.messages,
              QStringList{"Warning - AutoRun will not run correctly if there are spaces in the destination filename"});
    EXPECT_EQ(page.Autorun(), 1);
    EXPECT_FALSE(page.Validate(true, true));
}

// Every edit of a stored setting marks the configuration changed; a load does not.
TEST_F(CDRWOptionsTest, EditsMarkTheConfigurationChanged)
{
    Host host("frmMain");
    // Without a writer as destination the first edit, the native box, would be refused and leave
    // no mark.
    host.txtDest->setText("/dev/scripted0");
    CDRWOptions &page = *host.cd;
    // The order counts: the native box is first, since the clicks on the other boxes do nothing
    // until it is on. Each edit also moves its control to a new value, such as Verify from row 0
    // to row 1, because Qt sends no change signal when the value stays the same.
    const QList<QPair<const char *, std::function<void()>>> edits = {
        {"native", [&] { child<QCheckBox>(&page, "chkNative")->click(); }},
        {"eject", [&] { child<QCheckBox>(&page, "chkEject")->click(); }},
        {"joliet", [&] { child<QCheckBox>(&page, "chkUseJoliet")->click(); }},
        {"finalize", [&] { child<QCheckBox>(&page, "chkFinalizeDisc")->click(); }},
        {"test", [&] { child<QCheckBox>(&page, "chkTestWrite")->click(); }},
        {"multi", [&] { child<QCheckBox>(&page, "chkMultiSession")->click(); }},
        {"only", [&] { child<QCheckBox>(&page, "chkOnlyWrite")->click(); }},
        {"label", [&] { child<QLineEdit>(&page, "txtOnlyWrite")->setText("X"); }},
        {"volume", [&] { child<QLineEdit>(&page, "txtVolIdentifier")->setText("V"); }},
        {"verify", [&] { child<QComboBox>(&page, "cboVerify")->setCurrentIndex(1); }},
        {"replace", [&] { child<QComboBox>(&page, "cboReplace")->setCurrentIndex(1); }},
    };
    for (const auto &[name, edit] : edits) {
        RunState::ConfigChanged = false;
        edit();
        EXPECT_TRUE(RunState::ConfigChanged) << name;
    }
    // Each of these values differs from what the edits left on the page (Eject 0, Verify 1, volume
    // "V", Replace row 1), so the load does change the controls and would mark the configuration
    // if the flag did not hold it back.
    ConfigFile file("[CDRWOptions]\nNativeWrite=0\nEject=1\nVerify=0\nVolIdentifier=Z\nReplace=2\nAutoRun=1\n");
    RunState::ConfigChanged = false;
    RunState::OverrideChanged = true;
    page.LoadSettings(file.path());
    RunState::OverrideChanged = false;
    EXPECT_FALSE(RunState::ConfigChanged);
    EXPECT_EQ(page.VolIdentifier(), "Z");
}

TEST_F(CDRWOptionsTest, CreatedDisabledButTheNativeBox)
{
    CDRWOptions page;
    EXPECT_TRUE(child<QCheckBox>(&page, "chkNative")->isEnabled());
    for (QWidget *control : page.findChildren<QWidget *>()) {
        // Named controls are checked, apart from windows of their own. In Qt a control inside a
        // disabled parent reports itself disabled too, so disabling a frame is enough for
        // everything in it.
        if (!control->objectName().isEmpty() && control->objectName() != u"chkNative" && !control->isWindow()) {
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    EXPECT_EQ(page.Verify(), 0);
    EXPECT_EQ(page.VolIdentifier(), "Pendrel");
    EXPECT_EQ(page.UseJoliet(), 1);
    EXPECT_EQ(page.Eject(), 1);
    EXPECT_EQ(page.OnlyWriteCK(), 0);
    // Unlike Verify, which starts on its first row, the replace list starts with no row chosen
    // although it has three.
    EXPECT_EQ(child<QComboBox>(&page, "cboReplace")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(&page, "cboReplace")->count(), 3);
    EXPECT_EQ(child<QLineEdit>(&page, "txtVolIdentifier")->maxLength(), 32);
    EXPECT_EQ(child<QCheckBox>(&page, "chkNative")->property("Tag").toString(), "158");
    EXPECT_EQ(child<QComboBox>(&page, "cboVerify")->property("Tag").toString(), "205");
}

TEST_F(CDRWOptionsTest, DesignProperties)
{
    CDRWOptions page;
    // A page that nothing has been set on stores nothing; the four properties read below are all
    // written back.
    EXPECT_TRUE(page.WriteProperties().isEmpty());
    QVariantMap bag{{"BackColor", 255u}, {"Enabled", true}, {"BackStyle", 1}, {"Verify", 1}};
    page.ReadProperties(bag);
    EXPECT_EQ(page.BackColor(), 255u);
    EXPECT_TRUE(page.Enabled());
    EXPECT_EQ(page.Verify(), 1);
    // The keys come out in alphabetical order because a QVariantMap sorts them, whatever order
    // they were put in.
    EXPECT_EQ(page.WriteProperties().keys(), (QStringList{"BackColor", "BackStyle", "Enabled", "Verify"}));
    // The page's own look does not follow the stored font.
    const QFont shown = page.font();
    QFont stored("Courier", 20);
    page.setFontValue(stored);
    EXPECT_EQ(page.font(), shown);
    EXPECT_EQ(page.Font(), stored);
}

// Writing disables the writing controls and shows the hourglass over the main window.
TEST_F(CDRWOptionsTest, EnableControl)
{
    Host host("frmMain");
    host.txtDest->setText("/dev/scripted0");
    // Native writing enables the controls first; otherwise they would be disabled already and the
    // checks after EnableControl(false) would prove nothing.
    host.cd->setNativeWrite(1);
    host.cd->EnableControl(false);
    for (const char *name : {"cboDevices", "cboWriteSpeed", "chkFinalizeDisc", "chkTestWrite", "chkEject", "chkUseJoliet",
                             "chkAutoRun", "txtVolIdentifier"})
        EXPECT_FALSE(child<QWidget>(host.cd, name)->isEnabled()) << name;
    // The verify list is not among the controls that are switched, so it stays usable during a
    // write.
    EXPECT_TRUE(child<QWidget>(host.cd, "cboVerify")->isEnabled());
    EXPECT_EQ(host.cursor().shape(), Qt::WaitCursor);
    host.cd->EnableControl(true);
    EXPECT_TRUE(child<QWidget>(host.cd, "chkEject")->isEnabled());
    EXPECT_EQ(host.cursor().shape(), Qt::ArrowCursor);
}

// The first resize moves nothing; a second to twice the width doubles lefts and widths
// but the widths of check boxes, and keeps the heights of boxes and lists.
TEST_F(CDRWOptionsTest, ASecondResizeToTwiceTheWidthDoublesLeftsAndWidths)
{
    CDRWOptions page;
    // Showing the page delivers its first resize event, so the resize further down counts as the
    // second. The size and the positions are taken after this, as the measure for the comparison.
    page.show();
    const QSize design = page.size();
    QMap<QString, QRect> before;
    // Names starting with "qt_" belong to parts that Qt makes inside its own widgets and lays out
    // itself, so they follow no rule of the page.
    for (QWidget *control : page.findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_"))
            before[control->objectName()] = control->geometry();
    page.resize(design.width() * 2, design.height());
    for (QWidget *control : page.findChildren<QWidget *>()) {
        const QString name = control->objectName();
        if (!before.contains(name))
            continue;
        const QRect &was = before[name];
        const QRect now = control->geometry();
        SCOPED_TRACE(name.toStdString());
        // One pixel of tolerance, because scaled positions are rounded to whole pixels.
        EXPECT_NEAR(now.x(), was.x() * 2.0, 1);
        EXPECT_NEAR(now.width(), qobject_cast<QCheckBox *>(control) ? was.width() : was.width() * 2.0, 1);
        EXPECT_EQ(now.y(), was.y());
        EXPECT_EQ(now.height(), was.height());
    }
}

// The run's disc step goes to the installed step; without one the check fails and a next
// disc ends the run (nothing is erased or written without the step).
TEST_F(CDRWOptionsTest, DiscStepIsHandedOn)
{
    CDRWOptions page;
    // No step is installed yet: the check answers false, and TakeNextDisc reports the run as
    // ended.
    EXPECT_FALSE(page.CheckCDRW());
    EXPECT_TRUE(page.TakeNextDisc().runEnded);
    // Notes each call by name and gives a fixed answer. The comma operator does both in one
    // statement: the name is added first, then the value on its right is returned.
    struct Step : DiscStep
    {
        QStringList calls;
        bool CheckCDRW() override { return calls << "check", true; }
        bool DoEraseCD(CDRWNativeWrite::Presence) override { return calls << "erase", false; }
        bool DoWriteCD() override { return calls << "write", false; }
        CDRWNativeWrite::NextDisc TakeNextDisc() override { return calls << "next", CDRWNativeWrite::NextDisc{false, "refused"}; }
        bool OwnsImported(const QString &) const override { return false; }
    } step;
    // The page was made before the step was installed and still reaches it, so it looks the step
    // up at each call and does not keep the one from its creation.
    DiscStep::install(&step);
    EXPECT_TRUE(page.CheckCDRW());
    EXPECT_FALSE(page.DoEraseCD(CDRWNativeWrite::Presence::AsTheRun));
    EXPECT_FALSE(page.DoWriteCD());
    EXPECT_EQ(page.TakeNextDisc().refusal, "refused");
    // The step is a local object and has to be taken out before it goes; its list of calls can
    // still be read afterwards.
    DiscStep::install(nullptr);
    // Besides the answers, this shows that each request reached the step exactly once and in the
    // order made.
    EXPECT_EQ(step.calls, (QStringList{"check", "erase", "write", "next"}));
}

} // namespace
