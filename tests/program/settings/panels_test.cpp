#include "tests/program/settings/pagehost.h"
#include "tests/program/store/confighost.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/system/driveinfo.h"
#include "program/run/destinationpaths.h"
#include "program/settings/destinationpanel.h"
#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/frmsfx.h"
#include "program/settings/schedulepanel.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/folderbrowse.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/runstate.h"
#include "program/ui/animatedrects.h"
#include "program/ui/backcolour.h"
#include "program/ui/updown.h"
#include "program/ui/listview.h"
#include "tests/testmain/clickedpart.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testdriveinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The CD page as the panels see it: disc writers by device node and the native
// writing switch; stored like any page.
class CDPageStub : public FakePage, public CDRWDriveLetters, public CDRWNativeWrite
{
public:
    CDPageStub(QWidget *host, QStringList *calls) : FakePage(QStringLiteral("CDRWOptions"), host, calls) {}
    bool IsCDRWDriveLetter(const QString &device) const override
    {
        // The list is mutable because the query is const; keeping each device asked for lets a
        // test check which node the panel looked up, not just the answer it got.
        asked << device;
        return writers.contains(device);
    }
    int NativeWrite() const override { return nativeWrite; }
    void setNativeWrite(int value) override
    {
        // The count rises even when the value stays the same, so a test can tell a needless write
        // of 0 over 0 from no write at all.
        nativeWrite = value;
        ++nativeWriteSets;
    }
    // The remaining answers are fixed and touch no disc, so a test's outcome depends only on the
    // writers list and the native writing value.
    int Autorun() const override { return 0; }
    int UseJoliet() const override { return 1; }
    int MultiSession() const override { return 0; }
    double DiscFreeBytes() const override { return 0; }
    bool BurnProofSupported() const override { return true; }
    void CancelWrite() override {}
    bool DoWriteCD() override { return false; }
    bool DoEraseCD(Presence) override { return true; }
    bool CheckCDRW() override { return true; }
    NextDisc TakeNextDisc() override { return {}; }

    // Device nodes that count as disc writers; while it is empty, no device does.
    QStringList writers;
    mutable QStringList asked;
    int nativeWrite = 0;
    int nativeWriteSets = 0;
};

// The main window as the store, the pages and the panels reach it: the real panels and
// pages, a stand-in General and CD page, the list controls the store needs.
class MainStandIn : public QWidget, public MainWindowLink
{
public:
    MainStandIn()
    {
        // Named before any child is built, so a page that looks at its host's name during
        // construction already finds it.
        setObjectName(QStringLiteral("frmMain"));
        to = new DestinationPanel(this);
        when = new SchedulePanel(this);
        // The two stubs get the address of the same calls list, so their entries end up in one
        // sequence. The list is a member of this class and is destroyed before the QWidget base
        // deletes child widgets, so a stub must not write to it from its destructor.
        general = new FakePage(QStringLiteral("GeneralOptions"), this, &calls);
        file = new FileOptions(this);
        zip = new ZipOptions(this);
        spanning = new SpanningOptions(this);
        filter = new FilterOptions(this);
        cd = new CDPageStub(this, &calls);
        // These three controls have no member here and can be reached only by object name, so
        // renaming one breaks whatever looks it up.
        auto *list = new ListView(this);
        list->setObjectName(QStringLiteral("lvConfig"));
        list->addColumn(QStringLiteral("Name"));
        list->addColumn(QStringLiteral("Status"));
        auto *sources = new QListWidget(this);
        sources->setObjectName(QStringLiteral("lstSource"));
        (new FolderTreeStub(this))->setObjectName(QStringLiteral("dirSource"));
    }

    // The window's own reactions are empty, so a load or save runs through without a real main
    // window and leaves only the panels and pages to check.
    void setStatusText(const QString &) override {}
    void ZVBFileList(bool) override {}
    void SetWithIni() override {}
    void SetCaption() override {}
    void SetNoIni() override {}
    void ShowJustSummary() override {}
    void HideTabs() override {}
    void DoCollapse() override {}
    void BuildSummary(const QString &) override {}
    void ShowEditingTabs() override {}
    void setCollapseVisible(bool) override {}
    void setDiscardVisible(bool) override {}
    void setSaveEnabled(bool) override {}
    void setSortArrow(int, const QString &) override {}
    void DoListType(int) override {}
    void CallSetupInfoTips() override {}
    void ToggleInfoTips() override {}
    int DiscWriterCount() const override { return 0; }
    void setCDRecordableEnabled(bool) override {}
    // Counted instead of carried out: a test can tell a Deferred box ticked by hand, which must
    // arrive here, from one set by a load, which must not.
    void DoDefer() override { ++defers; }

    void load(const QString &path)
    {
        // Raised only for the length of the load and then set to false, whatever it was before, so
        // that edits a test makes afterwards run with it down and can mark the configuration as
        // changed.
        RunState::OverrideChanged = true;
        modProfile::Initialize(this, path, true, false);
        RunState::OverrideChanged = false;
    }

    QStringList calls;
    DestinationPanel *to;
    SchedulePanel *when;
    FakePage *general;
    FileOptions *file;
    ZipOptions *zip;
    SpanningOptions *spanning;
    FilterOptions *filter;
    CDPageStub *cd;
    int defers = 0;
};

// Delivers a key press straight to the box and returns once it is handled. Unlike setText, this
// passes through the box's key handling, which is what a rule on typed characters needs. No key
// release follows.
void typeKey(QWidget *box, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
}

// One panel is walked through a chain of states, each step starting from what the last one left,
// so steps cannot be reordered or dropped on their own.
TEST(DestinationPanel, CustomFolderSwitchResetAndPreview)
{
    MainStandIn main;
    DestinationPanel &to = *main.to;
    Recorder recorder;
    to.txtDest->setText(QStringLiteral("/srv/backups"));
    EXPECT_TRUE(to.chkCustom->isEnabled());
    // The preview ends the destination with a slash even when no subfolder follows.
    EXPECT_EQ(to.txtFullPath->text(), "/srv/backups/");

    // Ticked with an empty name: dated ticked, Or on, And off, red box, "-" chosen.
    const int before = recorder.marks;
    // One tick changes several controls at once, so the mark count is only required to grow, not
    // to reach an exact number.
    to.chkCustom->setChecked(true);
    EXPECT_GT(recorder.marks, before);
    EXPECT_TRUE(to.chkDated->isChecked());
    EXPECT_TRUE(to.optOr->isEnabled());
    EXPECT_FALSE(to.optAnd->isEnabled());
    EXPECT_EQ(to.cmbSep->currentText(), "-");
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::failed());
    // While the name is empty the preview stays at the bare destination, even though the dated box
    // is now ticked.
    EXPECT_EQ(to.txtFullPath->text(), "/srv/backups/");

    to.txtCusDir->setText(QStringLiteral("weekly"));
    EXPECT_TRUE(to.optAnd->isEnabled());
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::window());
    // And puts both folders in the path, the name first and the date below it. The date part comes
    // from the same function the program uses, because a fixed text would be right on one day
    // only.
    to.optAnd->setChecked(true);
    to.cmbSep->setCurrentIndex(2);
    EXPECT_EQ(to.txtFullPath->text(), "/srv/backups/weekly/" + modCommon::GetDateFormat("Space"));
    // Or deselects And; the date folder alone.
    to.optOr->setChecked(true);
    EXPECT_FALSE(to.optAnd->isChecked());
    EXPECT_EQ(to.txtFullPath->text(), "/srv/backups/" + modCommon::GetDateFormat("Space"));
    // Emptying the name disables And; a chosen one would stay chosen.
    to.optAnd->setChecked(true);
    to.txtCusDir->clear();
    EXPECT_FALSE(to.optAnd->isEnabled());
    EXPECT_TRUE(to.optAnd->isChecked());
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::failed());

    // Reset starts from an empty red name box, And chosen and the third separator, so the checks
    // on these show a real change and not values that were already there.
    to.cmdReset->click();
    EXPECT_FALSE(to.chkCustom->isChecked());
    EXPECT_FALSE(to.chkDated->isChecked());
    EXPECT_FALSE(to.optAnd->isChecked());
    EXPECT_FALSE(to.optOr->isChecked());
    EXPECT_FALSE(to.fraCustDir->isEnabled());
    EXPECT_EQ(to.cmbSep->currentText(), "-");
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::window());

    // An empty destination disables the switch and empties the preview.
    to.txtDest->clear();
    EXPECT_FALSE(to.chkCustom->isEnabled());
    EXPECT_EQ(to.txtFullPath->text(), "");
}

TEST(DestinationPanel, ExistingFileActionSetsGrowAndCopies)
{
    MainStandIn main;
    DestinationPanel &to = *main.to;
    Recorder recorder;
    // Entry 2 turns growing on in the Zip page and disables the number of copies; entry 0 undoes
    // both.
    to.cmbIfExist->setCurrentIndex(2);
    EXPECT_EQ(main.zip->GrowExisting(), 1);
    EXPECT_FALSE(to.KeepLast->isEnabled());
    to.cmbIfExist->setCurrentIndex(0);
    EXPECT_EQ(main.zip->GrowExisting(), 0);
    EXPECT_TRUE(to.KeepLast->isEnabled());
    EXPECT_TRUE(to.updownKeepLast->isEnabled());
    // The same entry chosen again by the user still sets the Zip page.
    to.cmbIfExist->setCurrentIndex(2);
    // The Zip page is changed behind the panel's back while entry 2 stays current. Setting the
    // same index again would emit no index change, so the test emits activated itself, which Qt
    // also sends when a user picks the entry already shown.
    main.zip->setGrowExisting(0);
    emit to.cmbIfExist->activated(2);
    EXPECT_EQ(main.zip->GrowExisting(), 1);

    // Copies: digits only.
    to.cmbIfExist->setCurrentIndex(0);
    // Entry 0 has to be chosen first: entry 2 left this box disabled, and a disabled widget
    // ignores key presses. Of the three keys typed, the letter and the minus are dropped, which
    // leaves "4".
    to.KeepLast->clear();
    to.KeepLast->setFocus();
    typeKey(to.KeepLast, Qt::Key_A, QStringLiteral("a"));
    typeKey(to.KeepLast, Qt::Key_Minus, QStringLiteral("-"));
    typeKey(to.KeepLast, Qt::Key_4, QStringLiteral("4"));
    EXPECT_EQ(to.KeepLast->text(), "4");
    EXPECT_EQ(to.updownKeepLast->Min(), 0);
}

TEST(DestinationPanel, BrowseAsksTheDiscWriterOfTheMount)
{
    MainStandIn main;
    DestinationPanel &to = *main.to;
    ConfigFile folders;
    const QString disc = folders.folder() + "/disc";
    // A plain folder that bears the writer's device name, to show that the mount decides and not
    // the path's last part.
    const QString plain = folders.folder() + "/sr0";
    QDir().mkpath(disc + "/set");
    QDir().mkpath(plain);
    main.cd->writers = {QStringLiteral("/dev/sr0")};
    // Both picked folders lie below "/", so the longer mount has to win: disc/set belongs to
    // /dev/sr0, while the folder sr0 falls back to /dev/sda1.
    TestDriveInfo::install(std::make_unique<FakeDrives>(QList<DriveInfo>{
        mountedDrive("/", "/dev/sda1", DriveInfo::Fixed), mountedDrive(disc, "/dev/sr0", DriveInfo::CdRom)}));
    const QString ask = "This drive appears to be a supported CD Writer.  Do you wish to use Native Writing?";

    // One browse: the folder picked (empty means cancelled), the answer to the question, the
    // native writing value before and after, the messages in order, and how often the value was
    // written.
    struct Case
    {
        QString picked;
        QMessageBox::StandardButton answer;
        int nativeBefore;
        QStringList messages;
        int nativeAfter;
        int sets;
    };
    // Saying No asks but writes nothing. In the last row native writing is already off: the
    // message still appears, but the count of 0 requires that the value is not written again.
    const QList<Case> cases = {
        {"", QMessageBox::Yes, 1, {}, 1, 0}, // cancelled: nothing changes
        {disc + "/set", QMessageBox::No, 0, {ask}, 0, 0},
        {disc + "/set", QMessageBox::Yes, 0, {ask, "Using Native Writing"}, 1, 1},
        // A folder on a fixed disk, whatever its name, switches native writing off.
        {plain, QMessageBox::Yes, 1, {"Native Writing disabled"}, 0, 1},
        {plain, QMessageBox::Yes, 0, {"Native Writing disabled"}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        to.txtDest->setText(QStringLiteral("/before"));
        // Assigned directly and not through the setter, which would add to the count. The count
        // and the list of asked devices start afresh for each case.
        main.cd->nativeWrite = c.nativeBefore;
        main.cd->nativeWriteSets = 0;
        main.cd->asked.clear();
        QStringList messages;
        // Serves the folder dialog and the message boxes alike. A message box is a QDialog too, so
        // it has to be recognised first; questions get the case's answer and other boxes OK.
        TestDialogRunner::setHandler([&](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                return int(box->icon() == QMessageBox::Question ? c.answer : QMessageBox::Ok);
            }
            if (c.picked.isEmpty())
                return int(QDialog::Rejected);
            // The path is typed into the dialog's own box and accepted there. Returning the
            // dialog's result, not a fixed Accepted, lets a refusal by the dialog show up in the
            // test.
            dialog.findChild<QLineEdit *>("txtPath")->setText(c.picked);
            dialog.accept();
            return dialog.result();
        });
        to.cmdBrowse_Click();
        // The handler refers to locals of this loop pass, so it must be gone before they are.
        TestDialogRunner::setHandler({});
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(main.cd->nativeWrite, c.nativeAfter);
        EXPECT_EQ(main.cd->nativeWriteSets, c.sets);
        EXPECT_EQ(to.txtDest->text(), c.picked.isEmpty() ? "/before" : c.picked);
        if (!c.picked.isEmpty()) {
            // Calling last() on an empty list is undefined, so the test stops here if no device
            // was asked for.
            ASSERT_FALSE(main.cd->asked.isEmpty());
            EXPECT_EQ(main.cd->asked.last(), c.picked.startsWith(disc) ? "/dev/sr0" : "/dev/sda1");
        }
    }
    // Takes the fake mounts out again, so that later tests do not meet them.
    TestDriveInfo::install(nullptr);
}

// Both handlers give the file name one extension: the To panel's on leaving the box,
// the Zip page's after its self-extractor dialog.
TEST(DestinationPanel, ExtensionRuleThroughBothHandlers)
{
    struct Case
    {
        QString name;
        QString zip;
        QString exe;
    };
    // Only the last extension counts, and its case is ignored but kept when it fits. With the box
    // clear, "backup.zip.exe" loses ".exe" and gains ".zip", giving "backup.zip.zip"; with it
    // ticked the name already fits and stays. An empty name gets no extension.
    const QList<Case> cases = {
        {"backup", "backup.zip", "backup.exe"},
        {"backup.ZIP", "backup.ZIP", "backup.exe"},
        {"backup.exe", "backup.zip", "backup.exe"},
        {"backup.zip.exe", "backup.zip.zip", "backup.zip.exe"},
        {"", "", ""},
    };
    MainStandIn main;
    Recorder recorder;
    TestAnimatedRects::setHandler([](QWidget *, const QRect &, const QRect &) {});
    for (const Case &c : cases) {
        for (const bool ticked : {false, true}) {
            SCOPED_TRACE((c.name + (ticked ? " ticked" : " clear")).toStdString());
            const QString wanted = ticked ? c.exe : c.zip;
            // Both handlers take the wanted extension from this one box on the self-extractor
            // form, so it is set before either runs.
            main.zip->Sfx().chkMakeSfx->setChecked(ticked);
            main.to->txtFileName->setText(c.name);
            main.to->txtFileName_LostFocus();
            EXPECT_EQ(main.to->txtFileName->text(), wanted);

            // The first handler has already corrected the text; without putting the raw name back,
            // the second would start from the right answer and prove nothing.
            main.to->txtFileName->setText(c.name);
            // The cast is unchecked and relies on the self-extractor form being the only dialog
            // opened here; a message box shown on this path would be treated as the wrong type.
            TestDialogRunner::setHandler([](QDialog &dialog) {
                static_cast<frmSfx &>(dialog).cmdOK->click();
                return int(QDialog::Accepted);
            });
            main.zip->cmdSFX_Click();
            TestDialogRunner::setHandler({});
            EXPECT_EQ(main.to->txtFileName->text(), wanted);
        }
    }
}

// Clicked into, the time and the date take the digits typed there, as after Tab: the
// part clicked is replaced (a digit at the cursor inside a full part did not fit).
TEST(SchedulePanel, TimeAndDateTakeDigitsWhereTheyWereClicked)
{
    MainStandIn main;
    SchedulePanel &when = *main.when;
    main.show();
    // Enabled directly, so the test does not depend on the options that normally open these two
    // fields.
    when.dtAlwaysAt->setEnabled(true);
    when.dtNotBefore->setEnabled(true);
    struct Case
    {
        QDateTimeEdit *field;
        QDateTimeEdit::Section part;
        const char *digits;
    };
    const Case cases[] = {{when.dtAlwaysAt, QDateTimeEdit::MinuteSection, "45"},
                          {when.dtAlwaysAt, QDateTimeEdit::HourSection, "11"},
                          {when.dtNotBefore, QDateTimeEdit::DaySection, "25"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString() + " " + c.digits);
        // Each case starts again from 17 May 2031, 9:37, so the parts are already full when
        // clicked and typing has to replace digits, not add them.
        c.field->setDateTime(QDateTime(QDate(2031, 5, 17), QTime(9, 37)));
        main.activateWindow();
        // Focus is taken away first, so that the click itself has to bring the field into focus
        // and choose the part.
        c.field->clearFocus();
        typeIntoClickedPart(*c.field, c.part, QLatin1String(c.digits));
        EXPECT_EQ(c.field->sectionText(c.part), QLatin1String(c.digits)) << c.field->text().toStdString();
    }
    // The time was reset before the hour was typed, so the 45 minutes of the first case are gone:
    // 9:37 becomes 11:37, not 11:45.
    EXPECT_EQ(when.dtAlwaysAt->time(), QTime(11, 37));
    EXPECT_EQ(when.dtNotBefore->date(), QDate(2031, 5, 25));
}

// Follows one panel from Manual to Scheduled and back. OptManual[0] is Manual and OptManual[1] is
// Scheduled. Deferred is enabled at the start although Manual is chosen, but is disabled after the
// return to Manual at the end.
TEST(SchedulePanel, ManualScheduledDailyAndWeekdays)
{
    MainStandIn main;
    SchedulePanel &when = *main.when;
    EXPECT_TRUE(when.OptManual[0]->isChecked());
    EXPECT_TRUE(when.chkDeferred->isEnabled());
    EXPECT_FALSE(when.chkDaily->isEnabled());
    // A box for each day, named as the day, Sunday first.
    for (int day = 1; day <= SchedulePanel::WeekdayCount; ++day)
        EXPECT_EQ(when.chkDays[day]->text(), QLocale::c().dayName(day == 1 ? Qt::Sunday : day - 1)) << day;
    Recorder recorder;

    when.OptManual[1]->setChecked(true);
    EXPECT_TRUE(when.frSchedule->isEnabled());
    EXPECT_TRUE(when.chkDeferred->isEnabled());
    // Only the frame's direct children are looked at; the inner widgets of a compound control are
    // not.
    for (QWidget *control : when.frSchedule->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(when.dtNotBefore->isEnabled());
    // Ticked first because clearing a box that is already clear emits nothing, and the date would
    // then not be disabled.
    when.chkNotBefore->setChecked(true);
    when.chkNotBefore->setChecked(false);
    EXPECT_FALSE(when.dtNotBefore->isEnabled());

    when.chkDaily->setChecked(true);
    int marks = recorder.marks;
    // Day boxes count from 1 for Sunday, so this is Tuesday. Daily and the single days exclude
    // each other, and ticking a day has to clear Daily.
    when.chkDays[3]->setChecked(true);
    EXPECT_FALSE(when.chkDaily->isChecked());
    EXPECT_GT(recorder.marks, marks);
    // A second day is ticked so that Daily has more than one box to clear.
    when.chkDays[6]->setChecked(true);
    when.chkDaily->setChecked(true);
    for (int day = 1; day <= SchedulePanel::WeekdayCount; ++day)
        EXPECT_FALSE(when.chkDays[day]->isChecked()) << day;
    EXPECT_TRUE(when.chkDaily->isChecked());
    // Each side's handler changes the other side's boxes and so can set off the other handler;
    // both flags must be down again once that exchange is over.
    EXPECT_FALSE(when.InchkDaily);
    EXPECT_FALSE(when.InChkDays);

    // The unit and Retry After Error mark the change too.
    for (const auto &edit : std::initializer_list<std::function<void()>>{
             [&] { when.cmbEvery->setCurrentIndex(4); }, [&] { when.chkRetryAfterError->setChecked(true); }}) {
        // Taken anew before each edit, so a mark from the first cannot hide a missing one from the
        // second.
        marks = recorder.marks;
        edit();
        EXPECT_GT(recorder.marks, marks);
    }
    // Deferred by hand goes to the main window and marks nothing.
    marks = recorder.marks;
    when.chkDeferred->setChecked(true);
    EXPECT_EQ(main.defers, 1);
    EXPECT_EQ(recorder.marks, marks);

    // Deferred is still ticked here, as this window only counted the request, and the return to
    // Manual must disable the schedule all the same.
    when.OptManual[0]->setChecked(true);
    EXPECT_FALSE(when.frSchedule->isEnabled());
    EXPECT_FALSE(when.chkDeferred->isEnabled());
    EXPECT_FALSE(when.chkDaily->isEnabled());
}

} // namespace

namespace {

// Edits every panel and the Zip page's texts, saves, reads the file with Python, loads
// it into a fresh window.
TEST(Panels, LoadEditSaveReadByConfigParser)
{
    ConfigFile config("[Backup]\nStatus=Never Run \n");
    // Held by pointer so that this window can be destroyed before the second one is built.
    auto owned = std::make_unique<MainStandIn>();
    MainStandIn &main = *owned;
    // Loaded before the edits, so they count as changes to an open configuration, and before the
    // Recorder exists, so its count starts after the load.
    main.load(config.path());
    Recorder recorder;
    DestinationPanel &to = *main.to;
    SchedulePanel &when = *main.when;
    to.txtDest->setText(QStringLiteral("/srv/backups"));
    to.txtFileName->setText(QStringLiteral("nightly"));
    // Setting the text moves no focus, so the handler is called by hand; it turns "nightly" into
    // the "nightly.zip" expected in the file.
    to.txtFileName_LostFocus();
    to.cmbIfExist->setCurrentIndex(0);
    to.KeepLast->setText(QStringLiteral("3"));
    to.chkCustom->setChecked(true);
    to.txtCusDir->setText(QStringLiteral("weekly set"));
    to.optAnd->setChecked(true);
    to.cmbSep->setCurrentIndex(2);
    when.OptManual[1]->setChecked(true);
    when.optEach->setChecked(true);
    when.txEvery->setText(QStringLiteral("12"));
    when.cmbEvery->setCurrentIndex(3);
    // Monday and Friday. Each day is saved as a bit, counted from Sunday as 1: day 2 gives 2 and
    // day 6 gives 32, hence Days=34.
    when.chkDays[2]->setChecked(true);
    when.chkDays[6]->setChecked(true);
    when.chkRequired->setChecked(true);
    when.chkRetryAfterError->setChecked(true);
    when.chkNotBefore->setChecked(true);
    when.dtNotBefore->setDate(QDate(2031, 5, 17));
    // An ini value takes one line, so the break is saved as "||" and turned back into a line break
    // on loading.
    main.zip->Sfx().txtIntro->setPlainText(QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(RunState::ConfigChanged);

    ASSERT_TRUE(modProfile::SaveChanges(&main, config.path(), false));
    const QMap<QString, QStringList> saved =
        readByConfigParser(config.path(), QStringList{"Destination", "When", "Backup", "ZipOptions"});
    // Compared as a whole list, so a changed order or an extra key fails too. The schedule below
    // is checked only for the lines it must contain.
    const QStringList destination = saved.value("Destination");
    EXPECT_EQ(destination, (QStringList{"Required=1", "Destination=/srv/backups", "FileName=nightly.zip", "KeepLast=3",
                                        "IfExist=0", "CustomDir=1", "CustomName=weekly set", "And=True", "Or=False",
                                        "DateSeperator=Space", "DatedDirectories=1", "BaseDir=/srv/backups"}));
    const QStringList schedule = saved.value("When");
    for (const char *line : {"OptManual=False", "OptAlways=False", "Every=12", "EveryUnit=3", "Default=True",
                                "Days=34", "Required=1", "RetryAfterError=1"})
        EXPECT_TRUE(schedule.contains(QLatin1String(line))) << line << " in " << schedule.join(' ').toStdString();
    // With single days chosen, the Daily key has to be absent altogether, not written as 0.
    EXPECT_TRUE(std::none_of(schedule.begin(), schedule.end(), [](const QString &l) { return l.startsWith("Daily="); }));
    EXPECT_TRUE(saved.value("Backup").contains("NotBefore=1"));
    EXPECT_TRUE(saved.value("ZipOptions").contains("Intro=First line||Second line"));

    // The schedule loads into the one main window.
    owned.reset();
    MainStandIn again;
    again.load(config.path());
    EXPECT_EQ(again.to->txtFileName->text(), "nightly.zip");
    EXPECT_EQ(again.to->txtFullPath->text(), "/srv/backups/weekly set/" + modCommon::GetDateFormat("Space"));
    EXPECT_TRUE(again.to->optAnd->isChecked());
    EXPECT_TRUE(again.to->KeepLast->isEnabled());
    EXPECT_TRUE(again.when->OptManual[1]->isChecked());
    EXPECT_TRUE(again.when->frSchedule->isEnabled());
    EXPECT_TRUE(again.when->chkDays[2]->isChecked());
    EXPECT_TRUE(again.when->chkDays[6]->isChecked());
    EXPECT_FALSE(again.when->chkDaily->isChecked());
    EXPECT_EQ(again.when->cmbEvery->currentIndex(), 3);
    EXPECT_EQ(again.zip->Sfx().txtIntro->toPlainText(), "First line\nSecond line");
}

// Compares raw bytes, so even a changed line ending shows. If the file cannot be opened the check
// fails and the result is empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Loading ticks or clears the Deferred box from the status: nothing is deferred, no file
// changes, and the schedule follows the box at the end of each load.
TEST(Panels, LoadingDefersNothing)
{
    ConfigFile folder;
    // All six files go through one window in turn, so each load has to undo the last: Deferred
    // after Error, Error after Deferred, and Deferred twice running.
    const QStringList statuses = {"Deferred", "Error", "Deferred", "Deferred", "Never Run ", "Error"};
    const QStringList schedules = {"True", "False", "False", "True", "False", "False"};
    QStringList paths;
    QList<QByteArray> contents;
    for (int i = 0; i < statuses.size(); ++i) {
        paths << folder.folder() + QStringLiteral("/c%1.zvb").arg(i);
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Backup]\nStatus=" + statuses[i] + "\n[When]\nOptManual=" + schedules[i]
                    + "\nDays=2\n[Destination]\nBaseDir=/srv\nFileName=x.zip\n").toUtf8());
        // Closed before reading back, since buffered text might not have reached the disk yet.
        file.close();
        contents << bytesOf(paths.last());
    }
    for (const bool scheduledRun : {false, true}) {
        // Runs the whole sequence with the flag down and up; a load must leave it as it found it.
        RunState::InScheduled = scheduledRun;
        MainStandIn main;
        for (int i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(scheduledRun).arg(i).toStdString());
            main.load(paths[i]);
            const bool deferred = statuses[i] == "Deferred";
            const bool scheduled = schedules[i] == "False";
            EXPECT_EQ(main.when->chkDeferred->isChecked(), deferred);
            // Deferred outweighs the saved schedule: file 1 (Error, OptManual=False) opens the
            // frame, while file 2 (Deferred, OptManual=False) keeps it closed.
            EXPECT_EQ(main.when->frSchedule->isEnabled(), scheduled && !deferred);
            EXPECT_EQ(main.when->chkDays[2]->isEnabled(), scheduled && !deferred);
            EXPECT_EQ(main.when->OptManual[0]->isEnabled(), !deferred);
            EXPECT_EQ(main.when->OptManual[1]->isEnabled(), !deferred);
            EXPECT_EQ(main.defers, 0);
            EXPECT_EQ(RunState::InScheduled, scheduledRun);
        }
    }
    // Put back for the tests that follow, which share this flag.
    RunState::InScheduled = false;
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(bytesOf(paths[i]), contents[i]) << i;
}

} // namespace
