/*
 * Follows information tips from the numbered text to the tooltip on screen. A control carries a
 * number in its Tag property; modCommon::SetupInfoTips looks the text up in the string table,
 * registers the control with the shared modCommon::cPellit, and a simulated hover then reads what
 * TipWindow shows. A stored option, or the check box of a loaded options dialog, chooses between
 * the first line alone and a title with icon and body. The tooltip object, the stored option and
 * the error handler outlive a single test, so the fixture puts them back after each one.
 */
#include "program/ui/infotips.h"

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/ui/stringtable.h"
#include "tests/testmain/tiphover.h"
#include "tooltip/tipwindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The texts break in different ways, which the splitting cases depend on: 101 and 156 with a line
// feed, 111 with carriage return and line feed, 106 not at all.
const QString Text101 = QStringLiteral(
    "Currently defined Backup Configurations.\nA Context (Right Click) menu is available giving easy access to "
    "functions to Add, Remove or Edit configuration definitions.");
const QString Text111 = QStringLiteral(
    "Discard changes.\r\nThis button closes the configuration that is currently being edited and reverts to "
    "displaying the summary.\r\n\r\nRemember that if a backup is left open in edit mode, scheduled backups will be "
    "queued until the changes are saved or discarded.");
const QString Text106 =
    QStringLiteral("Adds the currently selected directory (and subdirectories) to the list of files.");
const QString Text156 = QStringLiteral(
    "Show Information Tips\nOption to show this extended information for items in the tooltip.  In the event that "
    "this option is not selected, tooltips will contain only the first line of the information tip text.");

// An option page that sets up its own tips as every page does.
class TipsPage : public OptionPage
{
public:
    TipsPage(const QString &name, QWidget *host, bool fails = false)
        : OptionPage(host)
        , m_Fails(fails)
    {
        setObjectName(name);
    }
    // Settings have no part in setting up tips, so these overrides do nothing.
    void LoadSettings(const QString &) override {}
    void SaveSettings(IniFile &) override {}
    void SetXZip(ZipEngine &) override {}
    bool Validate(bool, bool) override { return false; }
    void CallSetupInfoTips() override
    {
        // Thrown before the common routine is reached, so a failing page leaves tipsSetUp false
        // and adds no tools.
        if (m_Fails)
            throw std::runtime_error("page fails");
        // The flag goes in by reference and comes back true once the tips are set up, which is how
        // a test sees that the page had its turn.
        modCommon::CallSetupInfoTips(this, tipsSetUp);
    }

    bool tipsSetUp = false;

private:
    bool m_Fails;
};

QWidget *tagged(QWidget *control, const QString &name, const QString &tag)
{
    control->setObjectName(name);
    // Setup clears the tip of a tagged control; starting with a known text makes that visible.
    control->setToolTip(QStringLiteral("own tip"));
    // A null tag means no property at all; an empty text that is not null would still be stored.
    if (!tag.isNull())
        control->setProperty("Tag", tag);
    return control;
}

// Three controls name existing texts (101, 111, 106). The other four stand for the ways a control
// can have no text: no tag, a number absent from the table (209), the number 0, and a tag that is
// not a number.
class InfoTipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler keeps a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        ErrorObject::setHandler([this](const ErrorReport &report) { reports << report; });
        host.setObjectName(QStringLiteral("frmMain"));
        host.setGeometry(50, 50, 400, 300);
        // The controls belong to host, which deletes them; the fixture holds plain pointers.
        lvConfig = tagged(new QPushButton(&host), QStringLiteral("lvConfig"), QStringLiteral("101"));
        cmdDiscard = tagged(new QPushButton(&host), QStringLiteral("cmdDiscard"), QStringLiteral("111"));
        cmdclrSource = tagged(new QPushButton(&host), QStringLiteral("cmdclrSource"), QStringLiteral("106"));
        untagged = tagged(new QLineEdit(&host), QStringLiteral("txtName"), QString());
        noText = tagged(new QLineEdit(&host), QStringLiteral("txtDescription"), QStringLiteral("209"));
        pageNumber = tagged(new QPushButton(&host), QStringLiteral("GeneralTab"), QStringLiteral("0"));
        notANumber = tagged(new QPushButton(&host), QStringLiteral("cmdOdd"), QStringLiteral("tip"));
        int y = 0;
        // Rows 30 apart with controls 24 high do not overlap, from y 30 to y 210, so a hover meets
        // one control.
        for (QWidget *control : {lvConfig, cmdDiscard, cmdclrSource, untagged, noText, pageNumber, notANumber})
            control->setGeometry(10, y += 30, 100, 24);
        host.show();
    }

    void TearDown() override
    {
        // The tool records point to the fixture's controls, so the shared object goes while host
        // still exists. The next test also relies on starting without it.
        modCommon::cPellit.reset();
        // The stored value would otherwise decide the mode in the next test;
        // SimpleTipsShowTheFirstLineAlone counts on none being set.
        modRegistry::DeleteSettingString(modRegistry::HKEY_CURRENT_USER, QStringLiteral("Software\\Pendrel"),
                                         QStringLiteral("ShowInfoTips"));
        ErrorObject::setHandler({});
    }

    static void setStoredOption(bool extended)
    {
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, QStringLiteral("Software\\Pendrel"),
                                       QStringLiteral("ShowInfoTips"), extended ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Returns null when the control has no tool. Needs cPellit to exist, so call it after a setup.
    const ToolData *recordOf(QObject *control) const
    {
        for (const ToolData &record : modCommon::cPellit->tools()) {
            if (record.control == control)
                return &record;
        }
        return nullptr;
    }

    // Errors that were reported instead of thrown; tests that expect a quiet run check that it is
    // empty.
    QList<ErrorReport> reports;
    QWidget host;
    QWidget *lvConfig = nullptr;
    QWidget *cmdDiscard = nullptr;
    QWidget *cmdclrSource = nullptr;
    QWidget *untagged = nullptr;
    QWidget *noText = nullptr;
    QWidget *pageNumber = nullptr;
    QWidget *notANumber = nullptr;
};

TEST(InfoTipText, FirstLineAndBody)
{
    struct Case
    {
        QString text;
        QString firstLine;
        QString body;
    };
    const Case cases[] = {
        {Text101, QStringLiteral("Currently defined Backup Configurations."),
         QStringLiteral("A Context (Right Click) menu is available giving easy access to functions to Add, Remove or "
                        "Edit configuration definitions.")},
        // Only the carriage return is skipped: the body begins with the line feed.
        {Text111, QStringLiteral("Discard changes."), Text111.mid(17)},
        // No break: the whole text is both.
        {Text106, Text106, Text106},
        // A carriage return wins over an earlier line feed.
        {QStringLiteral("a\nb\rc"), QStringLiteral("a\nb"), QStringLiteral("c")},
        // A text that begins with its break is its own first line.
        {QStringLiteral("\nrest"), QStringLiteral("\nrest"), QStringLiteral("rest")},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(modCommon::GetFirstLine(c.text), c.firstLine);
        // The split is at the first carriage return or, if there is none, at a line feed. The
        // title of 111 has 16 characters, so its carriage return is at index 16 and the body
        // starts at 17, with the line feed.
        EXPECT_EQ(modCommon::GetTipText(c.text), c.body);
    }
    EXPECT_TRUE(modCommon::GetTipText(Text111).startsWith(QStringLiteral("\nThis button closes the configuration")));
}

TEST(InfoTipText, TheStringTableHoldsEveryTipWithItsTitle)
{
    const struct
    {
        int number;
        // Compared whole, trailing blanks included: 113 ends in two of them.
        const char *title;
    } titles[] = {
        {101, "Currently defined Backup Configurations."},
        {102, "FolderView"},
        {104, "Files selected for backup."},
        {106, "Adds the currently selected directory (and subdirectories) to the list of files."},
        {107, "Adds any selected files to the file list."},
        {108, "Exclude the selected file/directory from the file list."},
        {109, "This button will clear all entries from the file list."},
        {110, "This button allows the interface to be expanded and/orcollapsed according to user preference."},
        {111, "Discard changes."},
        {112, "Close the application."},
        {113, "General Options cover settings for the backup operation itself.  "},
        {115, "Name of the target file."},
        {116, "Name of the target folder."},
        {117, "If unchecked, introduction screen will be skipped on future invocations of the wizard."},
        {118, "Context sensitive help on the currently displayed options."},
        {119, "Cancel the currently selected options."},
        {120, "Go back to the previous step of the wizard."},
        {121, "Go forward to the next step of the wizard."},
        {122, "Save all changes and exit the wizard."},
        {123, "Browse for a target folder."},
        {124, "No files currently selected for backup"},
        {125, "No Target Folder Selected"},
        {126, "Configuration Summary"},
        {127, "Show dynamic application-level help."},
        {128, "Refresh"},
        {129, "Preview of absolute filename"},
        {130, "What to do if the file exists at the time of backup."},
        {131, "Enable/Disable the use of custom directories."},
        {132, "Retain previous copies of backup."},
        {133, "The name of the subdirectory to be used/created."},
        {134, "Use Dated Directories"},
        {135, "Date separator"},
        {136, "Reset all Custom Directory options"},
        {137, "Perform operation in the background"},
        {138, "Remove all files from target"},
        {139, "Recurse Subdirectories"},
        {140, "Store absolute reference to file"},
        {141, "Enable Logging Options"},
        {142, "The filename to be used for logging progress of this backup."},
        {143, "Level of logging required"},
        {144, "Enable comments to be written to the zip file"},
        {145, "Comment to appear in the Zip File"},
        {146, "Enable file encryption password"},
        {147, "The password contains the case-sensitive key to be used for encryting or decrypting files."},
        {148, "Enable temporary files"},
        {149, "Path for temporary files"},
        {150, "Start the application minimized"},
        {151, "Show application in SysTray"},
        {152, "Start Pendrel with windows"},
        {153, "Associate Files"},
        {154, "Operating System Integration"},
        {155, "FolderView AutoExpand"},
        {156, "Show Information Tips"},
        {157, "Close or Hide the application"},
        {158, "Enable Native Writing"},
        {159, "Preparing to backup using configuration "},
        {160, "Run backup after error."},
        {161, "Backup is required."},
        {162, "AutoVerify Backup"},
        {163, "Append or Overwrite Log File"},
        {164, "File Options"},
        {165, "Skip Locked Files"},
        {166, "Rename Files"},
        {167, "Reset files' Archived attribute"},
        {168, "Use Include List"},
        {169, "Included File List"},
        {170, "Use Exclude List"},
        {171, "Excluded File List"},
        {172, "Add this item to the list"},
        {173, "Remove the selected item from the list"},
        {174, "Zip Options"},
        {175, "Compression Level"},
        {176, "Do not zip files..."},
        {177, "Splitting"},
        {178, "Disc Spanning"},
        {179, "Only Removable"},
        {180, "Always"},
        {181, "Never"},
        {182, "Store extra information"},
        {183, "Grow Existing"},
        {184, "Filters"},
        {185, "File Date"},
        {186, "File Size"},
        {187, "Required Attributes"},
        {188, "Non-Required attributes"},
        {189, "CD Writing"},
        {190, "Drive"},
        {191, "Write Speed"},
        {192, "Volume Identifier"},
        {193, "Joliet"},
        {194, "Cache Image"},
        {195, "MultiSession"},
        {196, "Finalize Disc"},
        {197, "Test Write"},
        {198, "Only write to this volume"},
        {199, "Last Successful"},
        {200, "Manual Backup"},
        {201, "Scheduled Backup"},
        {202, "Include Volume Name"},
        {203, "Create an AutoRun CD"},
        {204, "Changed this ID"},
        {205, "Verify method to be used for CD Writing"},
        {206, "Eject"},
        {207, "Run Priority"},
        {208, "Post Run Action"},
        {212, "Default archive viewer columns"},
        {213, "Warning period"},
        {214, "Startup delay"},
        {215, "Disable Minor Progress"},
    };
    for (const auto &entry : titles) {
        SCOPED_TRACE(entry.number);
        const auto text = StringTable::LoadResString(entry.number);
        // Stops here for a missing text, since the next line reads the value.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(modCommon::GetFirstLine(*text), QString::fromUtf8(entry.title));
    }
    // Sums the numbers that have a text, so an entry added to the table without a line here makes
    // the total wrong.
    int count = 0;
    for (int number = 0; number < 1000; ++number)
        count += StringTable::LoadResString(number).has_value();
    // These are the 109 titles listed above and number 114, whose title is not compared. 210 is
    // thereby known to be absent too.
    EXPECT_EQ(count, 110);
    for (int absent : {100, 103, 105, 209, 211})
        EXPECT_FALSE(StringTable::LoadResString(absent).has_value()) << absent;
    EXPECT_TRUE(StringTable::LoadResString(114).has_value());
    // Every tip explains its control below its title, except the single sentences and the
    // texts other parts load as they are.
    const QList<int> wholeSentences{106, 109, 120, 121, 124, 125, 144, 145, 146, 159};
    for (const auto &entry : titles) {
        if (wholeSentences.contains(entry.number))
            continue;
        const QString text = *StringTable::LoadResString(entry.number);
        // Trimmed because a body can begin with the line feed left over from its break.
        EXPECT_FALSE(modCommon::GetTipText(text).trimmed().isEmpty()) << entry.number;
        // A text without a break is returned whole by GetTipText, so a body equal to the text
        // means there is no title line.
        EXPECT_NE(modCommon::GetTipText(text), text) << entry.number;
    }

    // An empty optional is unequal to any text, so these also fail if a number is missing.
    EXPECT_EQ(StringTable::LoadResString(101), Text101);
    EXPECT_EQ(StringTable::LoadResString(111), Text111);
    EXPECT_EQ(StringTable::LoadResString(106), Text106);
    EXPECT_EQ(StringTable::LoadResString(156), Text156);
    // Texts other parts compare or show whole.
    EXPECT_EQ(StringTable::LoadResString(124), QStringLiteral("No files currently selected for backup"));
    EXPECT_EQ(StringTable::LoadResString(125), QStringLiteral("No Target Folder Selected"));
    EXPECT_EQ(StringTable::LoadResString(159), QStringLiteral("Preparing to backup using configuration "));
}

TEST_F(InfoTipsTest, SimpleTipsShowTheFirstLineAlone)
{
    EXPECT_EQ(modCommon::cPellit, nullptr);
    modCommon::SetupInfoTips(NamedControls::controls(&host), false);
    ASSERT_NE(modCommon::cPellit, nullptr);

    // Only controls whose tag names a text get a tool; every tagged control loses its
    // own tip, the untagged one keeps it.
    EXPECT_EQ(modCommon::cPellit->toolIndex(), 3);
    EXPECT_EQ(untagged->toolTip(), QStringLiteral("own tip"));
    // The own tip goes even where no tool replaces it, as for 209, 0 and tip.
    for (QWidget *control : {lvConfig, noText, pageNumber, notANumber})
        EXPECT_TRUE(control->toolTip().isEmpty()) << control->objectName().toStdString();

    TipWindow &tips = hoverForTip(lvConfig);
    EXPECT_EQ(tips.tipText(), QStringLiteral("Currently defined Backup Configurations."));
    EXPECT_EQ(tips.title(), QString());
    // An extended tip gets 30000 here, six times as long.
    EXPECT_EQ(tips.delayTime(TipWindow::AutoPop), 5000);
    EXPECT_EQ(tips.delayTime(TipWindow::ReShow), 2000);
    EXPECT_EQ(recordOf(lvConfig)->showMode, ttsmCenter);
    // No width is set for a simple tip; an extended one gets 300.
    EXPECT_EQ(recordOf(lvConfig)->width, 0);
}

TEST_F(InfoTipsTest, ExtendedTipsShowTitleIconAndBody)
{
    // Stored before the setup, which reads the option as it runs.
    setStoredOption(true);
    modCommon::SetupInfoTips(NamedControls::controls(&host), false);
    TipWindow &tips = *Tooltip::sharedWindow();
    // Three tips follow one another here; without a delay between them the later hovers need not
    // wait.
    tips.setDelayTime(TipWindow::ReShow, 0);

    hoverForTip(lvConfig);
    EXPECT_EQ(tips.title(), QStringLiteral("Currently defined Backup Configurations."));
    EXPECT_EQ(tips.titleIcon(), ttiInfo);
    EXPECT_TRUE(tips.tipText().startsWith(QStringLiteral("A Context (Right Click) menu")));
    // The body is broken to the tool's width of 300.
    EXPECT_LE(tips.textRect().width(), 300);
    EXPECT_EQ(tips.delayTime(TipWindow::AutoPop), 30000);

    hoverForTip(cmdDiscard);
    EXPECT_EQ(tips.title(), QStringLiteral("Discard changes."));
    EXPECT_TRUE(tips.tipText().startsWith(QStringLiteral("\nThis button closes the configuration")));

    hoverForTip(cmdclrSource);
    // 106 has no break, so title and body are both the whole sentence.
    EXPECT_EQ(tips.title(), Text106);
    EXPECT_EQ(tips.tipText(), Text106);
}

TEST_F(InfoTipsTest, LaterCallsUpdateTheToolsInPlace)
{
    modCommon::SetupInfoTips(NamedControls::controls(&host), false);
    // Kept to show that later calls reuse the object instead of replacing it.
    Tooltip *created = modCommon::cPellit.get();

    setStoredOption(true);
    // With true as the second argument the existing tools are changed in place, and the index
    // stays 3 instead of growing to 6.
    modCommon::SetupInfoTips(NamedControls::controls(&host), true);
    EXPECT_EQ(modCommon::cPellit.get(), created);
    EXPECT_EQ(modCommon::cPellit->toolIndex(), 3);
    EXPECT_EQ(recordOf(lvConfig)->width, 300);
    EXPECT_EQ(recordOf(lvConfig)->icon, ttiInfo);
    TipWindow &tips = hoverForTip(lvConfig);
    EXPECT_EQ(tips.title(), QStringLiteral("Currently defined Backup Configurations."));

    // Back to simple: the tool keeps the width it was last given.
    setStoredOption(false);
    modCommon::SetupInfoTips(NamedControls::controls(&host), true);
    EXPECT_EQ(modCommon::cPellit->toolIndex(), 3);
    EXPECT_EQ(recordOf(lvConfig)->width, 300);
    EXPECT_EQ(recordOf(lvConfig)->icon, ttiNone);
    EXPECT_EQ(recordOf(lvConfig)->title, QString());
    hoverForTip(lvConfig);
    // tips still refers to the shared window, whose text the hover has just refreshed.
    EXPECT_EQ(tips.tipText(), QStringLiteral("Currently defined Backup Configurations."));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(InfoTipsTest, TheLoadedOptionsDialogDecidesTheMode)
{
    // Stored as simple while the box is checked, so the extended width below proves that the
    // dialog wins over the stored value.
    setStoredOption(false);
    QWidget dialog;
    // The dialog is recognised though it is never shown.
    dialog.setObjectName(QStringLiteral("frmAppOptions"));
    // The box is the options page's own control.
    auto *page = new TipsPage(QStringLiteral("ApplicationOptions"), &dialog);
    auto *box = new QCheckBox(QStringLiteral("ShowInfoTips"), page);
    box->setObjectName(QStringLiteral("chkShowInfoTipsCK"));
    box->setChecked(true);

    modCommon::SetupInfoTips(NamedControls::controls(&host), false);
    EXPECT_EQ(recordOf(lvConfig)->width, 300);
    EXPECT_EQ(Tooltip::sharedWindow()->delayTime(TipWindow::AutoPop), 30000);

    // A dialog without the box is an error of the routine itself.
    delete box;
    // The stored option is not used as a fallback while the dialog is loaded: the ComponentError
    // reaches the caller.
    EXPECT_THROW(modCommon::SetupInfoTips(NamedControls::controls(&host), true), ComponentError);
}

TEST_F(InfoTipsTest, HostsSetUpTheirOwnTipsThenTheirPages)
{
    auto *general = new TipsPage(QStringLiteral("GeneralOptions"), &host);
    auto *chkLog = tagged(new QPushButton(general), QStringLiteral("chkLog"), QStringLiteral("141"));
    // Placed between two working pages, so the one after it shows whether the walk goes on.
    new TipsPage(QStringLiteral("FileOptions"), &host, true);
    auto *zip = new TipsPage(QStringLiteral("ZipOptions"), &host);
    auto *cmbCompLevel = tagged(new QPushButton(zip), QStringLiteral("cmbCompLevel"), QStringLiteral("175"));

    bool tipsSetUp = false;
    // Sets up the host's own controls, then calls CallSetupInfoTips of its pages, which come back
    // to the same routine with themselves as host.
    modCommon::CallSetupInfoTips(&host, tipsSetUp);
    EXPECT_TRUE(tipsSetUp);
    EXPECT_TRUE(general->tipsSetUp);
    // The failing page is passed over; the page after it still sets up its tips.
    EXPECT_TRUE(zip->tipsSetUp);
    EXPECT_NE(recordOf(chkLog), nullptr);
    EXPECT_NE(recordOf(cmbCompLevel), nullptr);
    EXPECT_NE(recordOf(lvConfig), nullptr);
    const qint32 added = modCommon::cPellit->toolIndex();
    // Three tools for the host's own controls, plus 141 and 175 on the pages.
    EXPECT_EQ(added, 5);

    // Again: every tool is updated, none added.
    modCommon::CallSetupInfoTips(&host, tipsSetUp);
    EXPECT_EQ(modCommon::cPellit->toolIndex(), added);
    // The exception of the failing page is swallowed without a report.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(InfoTipsTest, WindowsCarryTheirTipNumbers)
{
    QWidget wizard;
    wizard.setObjectName(QStringLiteral("frmWizard"));
    auto *nav0 = new QPushButton(&wizard);
    // Members of a control array share a name and differ in index, and the number depends on the
    // index: 0 gets 118, 5 gets 122.
    nav0->setObjectName(NamedControls::arrayMemberName(QStringLiteral("cmdNav"), 0));
    auto *nav5 = new QPushButton(&wizard);
    nav5->setObjectName(NamedControls::arrayMemberName(QStringLiteral("cmdNav"), 5));
    auto *dunmar = new QWidget(&wizard);
    dunmar->setObjectName(QStringLiteral("Dunmar"));
    auto *page = new TipsPage(QStringLiteral("GeneralOptions"), &wizard);
    auto *inside = new QPushButton(page);
    inside->setObjectName(QStringLiteral("lstSource"));
    auto *postRun = new QPushButton(page);
    postRun->setObjectName(QStringLiteral("cmbPostRun"));

    modCommon::SetTipTags(&wizard);
    EXPECT_EQ(nav0->property("Tag").toString(), QStringLiteral("118"));
    EXPECT_EQ(nav5->property("Tag").toString(), QStringLiteral("122"));
    // 211 has no text in the string table, so this number alone yields no tip.
    EXPECT_EQ(dunmar->property("Tag").toString(), QStringLiteral("211"));
    // A page's controls are its own: the window's numbers do not reach them.
    EXPECT_FALSE(inside->property("Tag").isValid());
    modCommon::SetTipTags(page);
    // Called for the page itself, the routine reaches its controls: cmbPostRun gets 208, while
    // lstSource has no number there and stays untagged.
    EXPECT_EQ(postRun->property("Tag").toString(), QStringLiteral("208"));
    EXPECT_FALSE(inside->property("Tag").isValid());

    QWidget other;
    other.setObjectName(QStringLiteral("frmAbout"));
    auto *button = new QPushButton(&other);
    // The name is the one the fixture's 101 control bears, but in frmAbout it brings no number.
    button->setObjectName(QStringLiteral("lvConfig"));
    modCommon::SetTipTags(&other);
    EXPECT_FALSE(button->property("Tag").isValid());
}

} // namespace
