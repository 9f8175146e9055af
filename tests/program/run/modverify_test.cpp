/*
 * Checks what is examined before a backup starts: VerifyErrors(), which finds missing or unusable
 * settings and marks them, and SanityCheck(), which returns warnings as one text. Both are driven
 * by tables in which each row changes a valid or quiet configuration and states the outcome in
 * full. Each row of these tables gets a new main window, so no mark or setting passes from one row
 * to the next. Boxes are caught by a recorder, which lets the tests compare their texts and order.
 * A further test gives VerifyErrors() a bare widget with stub option pages in place of the main
 * window.
 */
#include "program/run/modverify.h"

#include "platform/clock/clock.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/settings/fileoptions.h"
#include "program/settings/frmsfx.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/namedcontrols.h"
#include "program/ui/backcolour.h"
#include "tests/program/run/runwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString NoSource = "You must specify at least one file or directory for the backup!";
const QString NoDest = "You must specify the destination directory.";
const QString NoName = "You must specify the destination filename.";
const QString BadName = "The destination filename must be a plain file name with an extension, such as Backup.zip "
                        "(no \"/\", \"*\", \"?\", \"[\" or \"]\").";
const QString NoCustom = "You must specify a name if using custom directories.";
const QString NoDays = "You must select day(s) for backup!";
const QString NoSplit = "You must specify Size for the split files!";

// The key of the picture a tab of the main window shows, among the keys the checks use.
QString tabPicture(const QTabWidget &tabs, int tab)
{
    // Both sides are brought to 16 by 16 pixels and the same format, because images of different
    // formats do not compare equal even when they look the same.
    const QImage shown = tabs.tabIcon(tab).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const char *key : {"From16", "From16Cross", "To16", "To16Cross", "Settings", "SettingsCross", "When16",
                            "When16Cross"})
        if (MainWindowPictures::menuPicture(key, 16).toImage().convertToFormat(QImage::Format_ARGB32) == shown)
            return key;
    // Either text matches no expected key, so a tab without a known picture fails the test and
    // shows which of the two it was.
    return shown.isNull() ? "(none)" : "(other)";
}

bool isRed(const QWidget &field)
{
    return BackColour::of(field) == BackColour::failed();
}

// The main window with helpers to fill its panels.
struct VerifyStand
{
    RunWindow run;
    QWidget &control(const char *name) { return NamedControls::require(run.window, name); }
    QLineEdit &edit(const char *name) { return NamedControls::require<QLineEdit>(run.window, name); }
    QAbstractButton &button(const QString &name) { return NamedControls::require<QAbstractButton>(run.window, name); }

    // A configuration every rule accepts.
    void fillValid()
    {
        // One source, a destination folder and a plain archive name are enough; rows then take one
        // of them away or switch on an option that asks for more.
        run.addSource("/srv/data");
        run.setDestination("/backups", "Data.zip");
    }
};

// One row of the table: how the window is filled, and everything VerifyErrors() must then have
// done to it.
struct VerifyCase
{
    const char *name;
    std::function<void(VerifyStand &)> setUp;
    // Passed for both arguments, so a silent row neither shows boxes nor sets the focus.
    bool messages; // ShowMessage and SetFocus
    bool failed;
    // In the order shown; an empty list means that no box at all may appear.
    QStringList boxes;
    // Fields expected in the failed colour. The test looks at three fields, and those of them not
    // named here must not be red.
    QStringList red;
    QStringList pictures; // tabs 1 to 4
    int tab;              // the selected tab afterwards; the test starts on tab 0
};

TEST(VerifyErrors, PanelStatesGiveTheirMessagesMarksAndTabs)
{
    const QStringList valid = {"From16", "To16", "Settings", "When16"};
    // Tabs 1 to 4 are From, To, the options and When. With several failures the last one decides
    // the tab: with nothing filled in, From and To both fail and tab 2 is selected; with From and
    // the Zip page failing it is tab 3. A silent check still marks fields and pictures and can
    // move to To or When, but a failure in From alone leaves the selection where it was.
    const std::vector<VerifyCase> cases = {
        {"all valid", [](VerifyStand &t) { t.fillValid(); }, true, false, {}, {}, valid, 0},
        {"nothing filled in", [](VerifyStand &) {}, true, true, {NoSource, NoDest, NoName}, {"txtDest", "txtFileName"},
         {"From16Cross", "To16Cross", "Settings", "When16"}, 2},
        {"silent: destination empty selects To",
         [](VerifyStand &t) {
             t.fillValid();
             // Everything else stays valid, so the red mark and the crossed picture can come only
             // from this field.
             t.edit("txtDest").clear();
         },
         false, true, {}, {"txtDest"}, {"From16", "To16Cross", "Settings", "When16"}, 2},
        {"silent: From alone changes no tab",
         [](VerifyStand &t) { t.run.setDestination("/backups", "Data.zip"); }, false, true, {}, {},
         {"From16Cross", "To16", "Settings", "When16"}, 0},
        {"an include pattern stands for the sources",
         [](VerifyStand &t) {
             t.run.setDestination("/backups", "Data.zip");
             // No source is added in this row: the pattern alone has to satisfy the rule for From.
             t.run.window->findChild<FileOptions *>("FileOptions")->setIncludeListText("*.txt");
         },
         true, false, {}, {}, valid, 0},
        {"custom folder without a name",
         [](VerifyStand &t) {
             t.fillValid();
             t.button("chkCustom").setChecked(true);
         },
         true, true, {NoCustom}, {"txtCusDir"}, {"From16", "To16Cross", "Settings", "When16"}, 2},
        {"silent: scheduled without days selects When",
         [](VerifyStand &t) {
             t.fillValid();
             t.button(NamedControls::arrayMemberName("OptManual", 1)).setChecked(true);
             // Scheduled mode is on but no day is ticked, which is what fails the When tab.
             t.button("optAlways").setChecked(true);
         },
         false, true, {}, {}, {"From16", "To16", "Settings", "When16Cross"}, 4},
        {"scheduled on a Tuesday",
         [](VerifyStand &t) {
             t.fillValid();
             t.button(NamedControls::arrayMemberName("OptManual", 1)).setChecked(true);
             t.button("optEach").setChecked(true);
             // The same scheduled mode passes as soon as one day is ticked; member 3 of chkDays is
             // the Tuesday of the row's name.
             t.button(NamedControls::arrayMemberName("chkDays", 3)).setChecked(true);
         },
         true, false, {}, {}, valid, 0},
        {"From and the Zip page: one box each, ends on Options",
         [](VerifyStand &t) {
             t.run.setDestination("/backups", "Data.zip");
             auto *zip = t.run.window->findChild<ZipOptions *>("ZipOptions");
             zip->setSplitting(1);
             // Splitting is on with an empty size, which the Zip page refuses with its own box.
             // From fails as well, so the row shows that the first failure does not end the check.
             zip->setSplitSize("");
         },
         true, true, {NoSource, NoSplit}, {}, {"From16Cross", "To16", "SettingsCross", "When16"}, 3},
    };
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        VerifyStand stand;
        RunWindow &run = stand.run;
        c.setUp(stand);
        // Set after the row's setup, so the tab found afterwards is the doing of VerifyErrors()
        // and not of a setter.
        run.window->SSTab1->setCurrentIndex(0);
        // Made only now, so boxes shown during the setup do not count.
        MessageRecorder recorder;
        // The result is true when something is wrong, the reverse of what a caller might expect
        // from a check.
        EXPECT_EQ(modVerify::VerifyErrors(run.window, c.messages, c.messages), c.failed);
        EXPECT_EQ(recorder.boxes, c.boxes);
        // Each field is checked both ways: red when the row lists it, and not red when it does
        // not.
        for (const char *name : {"txtDest", "txtFileName", "txtCusDir"})
            EXPECT_EQ(isRed(stand.control(name)), c.red.contains(name)) << name;
        QStringList pictures;
        // Tab 0 is left out, as the expected pictures cover tabs 1 to 4 only.
        for (int tab = 1; tab <= 4; ++tab)
            pictures << tabPicture(*run.window->SSTab1, tab);
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(run.window->SSTab1->currentIndex(), c.tab);
        EXPECT_EQ(modVerify::GetControl("SSTab1"), run.window->SSTab1);
    }
}

// The archive's name also names the copies the run renames and deletes: only a plain
// name with an extension passes.
TEST(VerifyErrors, ArchiveNameMustBeAPlainFileName)
{
    VerifyStand stand;
    stand.fillValid();
    // The rule takes .zip and .exe in upper or lower case, but only with something before the dot:
    // ".zip" fails for want of a name, "zip" and "Data" for want of an extension, and "Data.zipx"
    // because the extension must match as a whole. Slashes, wildcards and brackets fail wherever
    // they stand.
    const std::vector<std::pair<QString, bool>> names = {
        {"Data.zip", true},   {"DATA.ZIP", true},     {"a.exe", true},        {".zip", false},
        {"zip", false},       {"Data", false},        {"sub/Data.zip", false}, {"*.zip", false},
        {"Data?.zip", false}, {"Data[1].zip", false}, {"..", false},          {"Data.zipx", false},
    };
    for (const auto &[name, passes] : names) {
        SCOPED_TRACE(name.toStdString());
        stand.edit("txtFileName").setText(name);
        MessageRecorder recorder;
        EXPECT_EQ(modVerify::VerifyErrors(stand.run.window, true, true), !passes);
        // A bad name brings exactly one box, and not also the one for a missing name.
        EXPECT_EQ(recorder.boxes, passes ? QStringList() : QStringList{BadName});
        EXPECT_EQ(isRed(stand.edit("txtFileName")), !passes);
    }
}

// The template editor carries option pages only: they are all asked, nothing else.
TEST(VerifyErrorsTemplate, ChecksPagesOnly)
{
    // A stub page that does nothing but note how it was asked and give a fixed answer. The empty
    // overrides are there only to complete the interface.
    class Page : public OptionPage
    {
    public:
        // The list is held by reference and shared by the pages, so it records the order across
        // them as well as the arguments.
        Page(const char *name, QWidget *host, bool fails, QStringList &asked)
            : OptionPage(host), m_fails(fails), m_asked(asked)
        {
            setObjectName(name);
        }
        void LoadSettings(const QString &) override {}
        void SaveSettings(IniFile &) override {}
        void SetXZip(ZipEngine &) override {}
        bool Validate(bool ShowMessage, bool SetFocus) override
        {
            // The flags are written as numbers, so a page asked with both set notes
            // "GeneralOptions 1 1".
            m_asked << QStringLiteral("%1 %2 %3").arg(objectName()).arg(ShowMessage).arg(SetFocus);
            // Follows the pages' convention: true means the page found an error.
            return m_fails;
        }
        void CallSetupInfoTips() override {}

    private:
        bool m_fails;
        QStringList &m_asked;
    };
    QWidget editor;
    editor.setObjectName("frmTemplate");
    QStringList asked;
    // Failing, passing, failing: the two pages after the first are still asked, so a failure does
    // not cut the round short. The editor is the pages' parent and deletes them.
    new Page("GeneralOptions", &editor, true, asked);
    new Page("FileOptions", &editor, false, asked);
    new Page("ZipOptions", &editor, true, asked);
    MessageRecorder recorder;
    EXPECT_TRUE(modVerify::VerifyErrors(&editor, true, true));
    EXPECT_EQ(asked, QStringList({"GeneralOptions 1 1", "FileOptions 1 1", "ZipOptions 1 1"}));
    // The stubs show nothing themselves, so a box here could only come from the main window's
    // rules, which must not run for the template editor.
    EXPECT_TRUE(recorder.boxes.isEmpty());
    // VerifyErrors() leaves the form it was given in m_Form.
    EXPECT_EQ(modVerify::m_Form, &editor);
}

// The warnings, byte for byte, for a table of settings.
struct SanityStand
{
    // Sets up a quiet start: a removable destination, with wiping, verifying, subfolders and
    // spanning all off, so SanityCheck() has nothing to say until a row changes something.
    SanityStand()
    {
        drives = &FakeDrives::install();
        // The temporary folder's drive: 500 MB free.
        drives->add("/", DriveInfo::Fixed, "/dev/sda1", qint64(500) << 20);
        drives->add("/media/usb", DriveInfo::Removable, "/dev/sdb1", qint64(1) << 30);
        drives->add("/media/cdrom", DriveInfo::CdRom, "/dev/sr0");
        // The same device as the CD drive above, so /media/cdrom counts as able to write discs and
        // /media/usb does not.
        run.cd->writers = {"/dev/sr0"};
        general = run.window->findChild<GeneralOptions *>("GeneralOptions");
        zip = run.window->findChild<ZipOptions *>("ZipOptions");
        spanning = run.window->findChild<SpanningOptions *>("SpanningOptions");
        run.setDestination("/media/usb/backups", "Data.zip");
        general->setchkWipeTarget(0);
        general->setAutoVerify(0);
        general->setProcessSubfolders(0);
        spanning->setSpanNever(true);
    }
    // The pages' own boxes (the wipe option asks before it is set) answered unseen.
    MessageRecorder recorder;
    // Declared after the recorder, so the window is built and taken down while the recorder is in
    // place. The order of these two members matters.
    RunWindow run;
    FakeDrives *drives = nullptr;
    GeneralOptions *general = nullptr;
    ZipOptions *zip = nullptr;
    SpanningOptions *spanning = nullptr;
};

TEST(SanityCheck, WarningTextsByteForByte)
{
    struct Case
    {
        const char *name;
        std::function<void(SanityStand &)> setUp;
        QString text;
    };
    // Turns on native writing to the CD drive with 700 MB free on the disc, more than the 500 MB
    // of the system area. A row that uses this and changes nothing else would get the space
    // warning.
    const auto native = [](SanityStand &t) {
        t.run.cd->nativeWrite = 1;
        t.run.setDestination("/media/cdrom", "Data.zip");
        t.run.cd->discFree = 700.0 * 1024 * 1024;
    };
    // The expected texts keep their line ends and odd spacing, since the comparison is exact. When
    // a row causes several warnings they are joined in the order in which SanityCheck() makes
    // them, so moving a check there changes the text expected here.
    const std::vector<Case> cases = {
        {"nothing to warn about", [](SanityStand &) {}, ""},
        {"upper-case ZIP", [](SanityStand &t) { t.run.setDestination("/media/usb", "DATA.ZIP"); }, ""},
        {"zipx", [](SanityStand &t) { t.run.setDestination("/media/usb", "Data.zipx"); },
         " - Using an extension other than 'zip'.  (If a Self Extracting \r\n"
         "   backup is intended, check the SFX settings in Zip Options)\r\n"},
        {"self-extractor named zip",
         [](SanityStand &t) { t.zip->Sfx().chkMakeSfx->setChecked(true); },
         " - Using an extension other than 'exe' for a self extracting zip.\r\n"},
        {"self-extractor named dataexe without a dot",
         [](SanityStand &t) {
             t.zip->Sfx().chkMakeSfx->setChecked(true);
             // No dot is needed for this check: a name that merely ends in "exe" raises no warning
             // for a self-extractor, although VerifyErrors() wants a real extension.
             t.run.setDestination("/media/usb", "Dataexe");
         },
         ""},
        {"wipe target on a fixed disk",
         [](SanityStand &t) {
             // The path lies on the fixed "/" drive, which brings the first warning; the second
             // comes because spanning is off and native writing is not set.
             t.run.setDestination("/srv/backups", "Data.zip");
             t.general->setchkWipeTarget(1);
         },
         " - Wipe target is set for a fixed disk drive\r\n"
         " - Wipe target is only effective when spanning (removable) media or CD Writing\r\n"},
        {"wipe target on a removable disk, spanning",
         [](SanityStand &t) {
             t.general->setchkWipeTarget(1);
             // Removable drive and spanning together remove both reasons for the wipe warnings of
             // the row before.
             t.spanning->setSpanRemovable(true);
         },
         ""},
        {"native: disc larger than the system area, everything on",
         [native](SanityStand &t) {
             native(t);
             // Moves the destination off the CD drive that native() chose, so native writing now
             // points at a drive that cannot write discs. The settings below each add a reason for
             // a warning of their own, apart from the space warning, which already follows from
             // 700 MB against 500 MB.
             t.run.setDestination("/media/usb", "Data.zip");
             t.run.cd->autorun = 1;
             t.run.cd->joliet = 0;
             t.run.cd->multiSession = 1;
             t.run.cd->burnProof = false;
             t.general->setProcessSubfolders(1);
             t.general->setAutoVerify(1);
             t.general->setPriority(0);
             // Spanning is what brings the warnings on capacity and on MultiSession, and with
             // automatic verifying also the one on testing by hand.
             t.spanning->setSpanAlways(true);
         },
         " - Using native writing to a drive without CD Writing capabilities.\r\n"
         " - Autorun works best when used in conjunction with SFX files\r\n"
         " - Not using Joliet can cause problems with long filenames and \r\n"
         "   and directories with a depth greater than 8.\r\n"
         " - The available capacity of the current media will determine the \r\n"
         "   amount of data written to each disk.  SplitSize (in Zip Options)\r\n"
         "   can be used to override this behaviour\r\n"
         " - MultiSession cannot be used when spanning disks.  This \r\n"
         "   setting will be ignored\r\n"
         " - System area does not contain enough space to cache a full CD\r\n"
         "    (Space = 500 MB, Capacity = 700 MB)\r\n"
         " - Testing for split archives and spanned CD's must be performed manually\r\n"
         " - Using Idle priority with a non-burnproof drive can cause buffer underrun errors.\r\n"
         "   It is generally advised to use Normal or High priority's for these backups\r\n"},
        {"native: a 100 KB split size is the capacity, and it fits",
         [native](SanityStand &t) {
             native(t);
             t.zip->setSplitting(1);
             // The split size takes the place of the disc's 700 MB as the capacity, so the text
             // says 100 Kb.
             t.zip->setSplitSize("100");
             // mounts[0] is the "/" drive, the first one added. 50 * 1024 is 51,200 bytes, less
             // than the 102,400 of one split part, so the warning appears, with its sizes in Kb
             // and not in MB.
             t.drives->mounts[0].bytesAvailable = 50 * 1024;
         },
         " - System area does not contain enough space to cache a full CD\r\n"
         "    (Space = 50 Kb, Capacity = 100 Kb)\r\n"},
        {"native: the disc fits the system area", [native](SanityStand &t) {
             native(t);
             // 400 MB is less than the 500 MB free, so the space warning goes away and native
             // writing by itself brings no other.
             t.run.cd->discFree = 400.0 * 1024 * 1024;
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SanityStand stand;
        c.setUp(stand);
        // Compared as std::string, so a failure prints the line ends as visible escapes.
        EXPECT_EQ(modVerify::SanityCheck().toStdString(), c.text.toStdString());
    }
}

} // namespace
