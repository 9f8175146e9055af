/*
 * Checks the backup settings held in a form's controls, and separately lists doubtful combinations
 * as text. VerifyErrors stores the form in m_Form, empties the failure list, resets pictures and
 * colours, then runs the group checks; true means that a rule failed. The rules tested here report
 * through reportFailure, which fills the shared list Failures returns and shows a box only when
 * ShowMessage is set. The tab helpers reach the tab strip through m_Form, so a check called on its
 * own needs it set beforehand. SanityCheck does not use m_Form: it reads the main window and
 * returns warnings.
 */
#include "program/run/modverify.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "platform/system/driveinfo.h"
#include "program/run/archivename.h"
#include "program/run/destinationpaths.h"
#include "program/schedule/clsscheduleinfo.h"
#include "program/settings/frmsfx.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/cstringbuilder.h"
#include "program/store/modfreespace.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/ui/backcolour.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/readablecolour.h"
#include "program/ui/sharedhelpers.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QTabWidget>

namespace modVerify {

namespace {

// Only MainWindow gets tab pictures and tab switching, and TemplateEditor is checked for its
// options alone. Wizard and OtherHost are treated alike here.
enum Host { MainWindow, Wizard, TemplateEditor, OtherHost };

// The object name decides, compared exactly. A renamed form falls to OtherHost: the main window
// would lose its tab handling, and the template editor would be searched for destination fields.
Host hostOf(const QWidget *form)
{
    const QString name = form->objectName();
    if (name == u"frmMain")
        return MainWindow;
    if (name == u"frmWizard")
        return Wizard;
    if (name == u"frmTemplate")
        return TemplateEditor;
    return OtherHost;
}

// The main window's tabs that carry a group's picture.
constexpr int TabFrom = 1;
// These values go straight to setTabIcon and setCurrentIndex, so they must follow the order of the
// tabs in SSTab1.
constexpr int TabTo = 2;
constexpr int TabOptions = 3;
constexpr int TabWhen = 4;

// Null when no form is set or the control found is not a QTabWidget; both helpers below then do
// nothing.
QTabWidget *tabStrip()
{
    return qobject_cast<QTabWidget *>(GetControl(QStringLiteral("SSTab1")));
}

void setTabPicture(int tab, const QString &key)
{
    if (QTabWidget *tabs = tabStrip())
        tabs->setTabIcon(tab, QIcon(QPixmap::fromImage(modFunctions::GetPicture(key).image())));
}

void selectTab(int tab)
{
    if (QTabWidget *tabs = tabStrip())
        tabs->setCurrentIndex(tab);
}

// The one list behind RuleFailed and Failures. It lives as long as the program, so a result stays
// readable until the next VerifyErrors clears it.
QStringList &ruleFailures()
{
    static QStringList messages;
    return messages;
}

// The message of a rule that failed: recorded, and shown when asked.
void reportFailure(QWidget *pForm, const QString &text, bool ShowMessage)
{
    // Recorded before the box opens and whatever ShowMessage says, so a silent check can still
    // tell its caller what failed.
    RuleFailed(text);
    if (ShowMessage)
        MManipulateMsgBox::MessageBox(pForm, text, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
}

// A caption in a colour of its own, as it reads on its window, or back in its window's
// text colour (invalid).
void setLabelColour(QWidget &label, const QColor &colour)
{
    // Starting from the label's own palette keeps its other colours. Both branches below read the
    // parent's palette, so the label must have a parent widget.
    QPalette palette = label.palette();
    const QPalette &window = label.parentWidget()->palette();
    if (colour.isValid())
        palette.setColor(QPalette::WindowText, ReadableColour::on(colour, window.color(label.backgroundRole())));
    else
        palette.setColor(QPalette::WindowText, window.color(QPalette::WindowText));
    label.setPalette(palette);
}

// One rule of the To panel that failed: the tab first (on the main window, whatever the
// flags), then the field painted, the focus, the message.
void failToRule(QWidget *pForm, QWidget &field, bool focusOnlyWhenUsable, const QString &message, bool ShowMessage,
                bool SetFocus)
{
    // A field on a tab that is not in front counts as not visible, so the tab has to change before
    // the isVisible test below or the focus would be withheld.
    if (hostOf(pForm) == MainWindow)
        selectTab(TabTo);
    BackColour::set(field, BackColour::failed());
    // Only the destination directory field asks for the visible and enabled test; for the other
    // fields SetFocus alone decides.
    if (SetFocus && (!focusOnlyWhenUsable || (field.isVisible() && field.isEnabled())))
        field.setFocus(Qt::OtherFocusReason);
    reportFailure(pForm, message, ShowMessage);
}

// The last three characters in lower case, so that Backup.ZIP gives "zip" and compares equal; a
// shorter name comes back whole.
QString lastThree(const QString &fileName)
{
    return fileName.right(3).toLower();
}

} // namespace

QWidget *GetControl(const QString &sName)
{
    return m_Form ? NamedControls::find(m_Form, sName) : nullptr;
}

void RuleFailed(const QString &message)
{
    ruleFailures().append(message);
}

// A reference to the live list, not a copy: the next VerifyErrors empties it, so a caller that
// needs the messages for longer must copy them.
const QStringList &Failures()
{
    return ruleFailures();
}

// Returns true when something is wrong, not when all is well. Every group runs even after an
// earlier one failed, so a single call collects the faults of all groups.
bool VerifyErrors(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    // This comes before any tab work, because setTabPicture and selectTab look the tab strip up
    // through m_Form.
    m_Form = pForm;
    ruleFailures().clear();
    const Host host = hostOf(pForm);
    const bool main = host == MainWindow;
    bool failed = false;
    // A faulty group crosses its tab's picture and, with SetFocus, brings the tab forward.
    const auto markGroup = [main, SetFocus](bool groupFailed, int tab, const char *crossed) {
        if (groupFailed && main) {
            setTabPicture(tab, QLatin1String(crossed));
            if (SetFocus)
                selectTab(tab);
        }
        return groupFailed;
    };
    // The plain pictures go back first, so a group corrected since the last check loses its cross;
    // markGroup then crosses only those that fail now.
    if (main) {
        setTabPicture(TabFrom, QStringLiteral("From16"));
        setTabPicture(TabTo, QStringLiteral("To16"));
        setTabPicture(TabOptions, QStringLiteral("Settings"));
        setTabPicture(TabWhen, QStringLiteral("When16"));
    }
    // The template editor skips the source, destination and schedule groups, along with the
    // controls they require; its options are still checked below.
    if (host != TemplateEditor) {
        for (const char *name : {"txtDest", "txtFileName"})
            BackColour::set(NamedControls::require(pForm, QLatin1String(name)), BackColour::window());
        for (const char *name : {"lblAlwaysAt", "lblEach"})
            setLabelColour(NamedControls::require(pForm, QLatin1String(name)), QColor());

        // The check stands left of the || on purpose: with "failed ||" in front, a fault in the
        // sources would keep the destination and schedule from being checked at all. With
        // SetFocus, the last faulty group's tab ends up in front.
        failed = markGroup(CheckFrom(pForm, ShowMessage, SetFocus), TabFrom, "From16Cross") || failed;
        failed = markGroup(CheckTo(pForm, ShowMessage, SetFocus), TabTo, "To16Cross") || failed;
        failed = markGroup(CheckWhen(pForm, ShowMessage, SetFocus), TabWhen, "When16Cross") || failed;
    }
    failed = markGroup(CheckOptions(pForm, ShowMessage, SetFocus), TabOptions, "SettingsCross") || failed;
    return failed;
}

// Either a source in the list or some include text is enough. A form without a FileOptions page
// counts as having no include text, so the list alone decides there.
bool CheckFrom(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    Q_UNUSED(SetFocus);
    const int sources = NamedControls::itemCount(NamedControls::require(pForm, QStringLiteral("lstSource")));
    const auto *file = pForm->findChild<const OptionPage *>(QStringLiteral("FileOptions"));
    const QString includes = file ? file->property("IncludeListText").toString() : QString();
    if (sources > 0 || !includes.isEmpty())
        return false;
    // Here ShowMessage, not SetFocus, brings the tab forward, so that it is already showing when
    // the message box opens.
    if (ShowMessage && hostOf(pForm) == MainWindow)
        selectTab(TabFrom);
    reportFailure(pForm, QStringLiteral("You must specify at least one file or directory for the backup!"), ShowMessage);
    return true;
}

// The directory, the file name and the custom directory are judged independently, so one call can
// report up to three failures, in that order. Within one field only the first broken rule is
// reported, an empty text before an unsuitable one.
bool CheckTo(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    bool failed = false;
    QWidget &dest = NamedControls::require(pForm, QStringLiteral("txtDest"));
    if (NamedControls::text(dest).isEmpty()) {
        failToRule(pForm, dest, true, QStringLiteral("You must specify the destination directory."), ShowMessage,
                   SetFocus);
        failed = true;
    }
    QWidget &fileName = NamedControls::require(pForm, QStringLiteral("txtFileName"));
    const QString name = NamedControls::text(fileName);
    if (name.isEmpty()) {
        failToRule(pForm, fileName, false, QStringLiteral("You must specify the destination filename."), ShowMessage,
                   SetFocus);
        failed = true;
    } else if (!ArchiveName::isPlain(name)) {
        // The name also names the numbered copies the run keeps and deletes: a path, a
        // wildcard or a bare extension would reach other files.
        failToRule(pForm, fileName, false,
                   QStringLiteral("The destination filename must be a plain file name with an extension, "
                                  "such as Backup.zip (no \"/\", \"*\", \"?\", \"[\" or \"]\")."),
                   ShowMessage, SetFocus);
        failed = true;
    }
    // The custom name matters only while its box is checked; otherwise an empty or unsuitable text
    // is ignored. It must stay inside the destination because it names a folder below it.
    QWidget &custom = NamedControls::require(pForm, QStringLiteral("chkCustom"));
    QWidget &customName = NamedControls::require(pForm, QStringLiteral("txtCusDir"));
    if (NamedControls::checkValue(custom) != 0 && NamedControls::text(customName).isEmpty()) {
        failToRule(pForm, customName, false, QStringLiteral("You must specify a name if using custom directories."),
                   ShowMessage, SetFocus);
        failed = true;
    } else if (NamedControls::checkValue(custom) != 0 &&
               !DestinationRule::staysInside(NamedControls::text(customName))) {
        failToRule(pForm, customName, false,
                   QStringLiteral("The custom directory name must name a folder inside the destination "
                                  "(it cannot begin with \"/\" or contain \"..\")."),
                   ShowMessage, SetFocus);
        failed = true;
    }
    return failed;
}

// Nothing is checked for a manual backup or when neither optAlways nor optEach is chosen.
// Otherwise the first fault ends the check: a bad interval is reported without looking at the
// days.
bool CheckWhen(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    Q_UNUSED(SetFocus);
    const auto option = [pForm](const char *name) {
        return NamedControls::optionValue(NamedControls::require(pForm, QLatin1String(name)));
    };
    const bool manual = NamedControls::optionValue(
        NamedControls::require(pForm, NamedControls::arrayMemberName(QStringLiteral("OptManual"), 0)));
    if (manual || !(option("optAlways") || option("optEach")))
        return false;
    if (option("optEach")) {
        QWidget &every = NamedControls::require(pForm, QStringLiteral("txEvery"));
        BackColour::set(every, BackColour::window());
        const QString count = NamedControls::text(every);
        const std::optional<qint32> interval = Profile::toWhole(count, 1, clsScheduleInfo::LongestInterval);
        // An empty interval passes this test and goes on to the day check. Text that yields no
        // whole number in the range, such as "abc", fails.
        if (!count.isEmpty() && !interval) {
            // The tab and its cross are set here as well as in markGroup, so the tab comes forward
            // even when SetFocus is false.
            if (hostOf(pForm) == MainWindow) {
                selectTab(TabWhen);
                setTabPicture(TabWhen, QStringLiteral("When16Cross"));
            }
            BackColour::set(every, BackColour::failed());
            setLabelColour(NamedControls::require(pForm, QStringLiteral("lblEach")), Qt::red);
            if (SetFocus && every.isVisible() && every.isEnabled())
                every.setFocus(Qt::OtherFocusReason);
            reportFailure(pForm,
                   QStringLiteral("The interval of \"Or every\" must be a whole number from 1 to %1.")
                       .arg(clsScheduleInfo::LongestInterval),
                   ShowMessage);
            return true;
        }
    }
    // Daily stands for all days, so the single day boxes need no look. Otherwise one checked box
    // among chkDays 1 to 7 is enough.
    if (NamedControls::checkValue(NamedControls::require(pForm, QStringLiteral("chkDaily"))) == 1)
        return false;
    for (int day = 1; day <= 7; ++day)
        if (NamedControls::checkValue(
                NamedControls::require(pForm, NamedControls::arrayMemberName(QStringLiteral("chkDays"), day))) == 1)
            return false;
    if (hostOf(pForm) == MainWindow) {
        selectTab(TabWhen);
        setTabPicture(TabWhen, QStringLiteral("When16Cross"));
    }
    reportFailure(pForm, QStringLiteral("You must select day(s) for backup!"), ShowMessage);
    return true;
}

bool CheckOptions(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    bool failed = false;
    // Validate is called before failed is consulted, so each page gets its turn to check itself
    // even after another has failed.
    for (OptionPage *page : OptionPage::onHost(pForm))
        failed = page->Validate(ShowMessage, SetFocus) || failed;
    return failed;
}

// Gathers warnings, not failures: nothing is added to the failure list. The text has one or more
// lines per warning, each ended by CR LF, and is empty when there is nothing to say or no main
// window.
QString SanityCheck()
{
    QWidget *main = ProgramWindows::mainWindow();
    if (!main)
        return {};
    // A page that is not found leaves a null pointer, and its values below count as off or 0.
    // Without a spanning page spanNever is false, so the warnings about spanning can still appear.
    auto *general = main->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
    auto *zip = main->findChild<ZipOptions *>(QStringLiteral("ZipOptions"));
    auto *spanning = main->findChild<SpanningOptions *>(QStringLiteral("SpanningOptions"));
    CDRWNativeWrite *cd = modFreeSpace::CDRWPage();

    const QString fileName = NamedControls::text(NamedControls::require(main, QStringLiteral("txtFileName")));
    const QString dest = NamedControls::text(NamedControls::require(main, QStringLiteral("txtDest")));
    const bool sfx = zip && zip->Sfx().chkMakeSfx->checkState() == Qt::Checked;
    // True only when cd is not null, which is why the code under nativeWrite uses cd without
    // testing it again.
    const bool nativeWrite = cd && cd->NativeWrite() != 0;
    const bool spanNever = spanning && spanning->SpanNever();
    const int splitting = zip ? zip->Splitting() : 0;
    const int wipeTarget = general ? general->chkWipeTarget() : 0;

    CStringBuilder text;
    const auto line = [&text](const char *warning) { text.Append(QLatin1String(warning)).Append(QStringLiteral("\r\n")); };

    if (sfx && lastThree(fileName) != u"exe")
        line(" - Using an extension other than 'exe' for a self extracting zip.");
    if (!sfx && lastThree(fileName) != u"zip") {
        line(" - Using an extension other than 'zip'.  (If a Self Extracting ");
        line("   backup is intended, check the SFX settings in Zip Options)");
    }
    if (nativeWrite) {
        if (!modFreeSpace::IsOnDiscWriter(dest))
            line(" - Using native writing to a drive without CD Writing capabilities.");
        if (cd->Autorun() == 1 && !sfx)
            line(" - Autorun works best when used in conjunction with SFX files");
        if (cd->UseJoliet() == 0 && general && general->ProcessSubfolders() != 0) {
            line(" - Not using Joliet can cause problems with long filenames and ");
            line("   and directories with a depth greater than 8.");
        }
        if (splitting != 1 && !spanNever) {
            line(" - The available capacity of the current media will determine the ");
            line("   amount of data written to each disk.  SplitSize (in Zip Options)");
            line("   can be used to override this behaviour");
        }
        if (cd->MultiSession() == 1 && !spanNever) {
            line(" - MultiSession cannot be used when spanning disks.  This ");
            line("   setting will be ignored");
        }
        const double systemFree = modFreeSpace::GetFreeSpace(modCommon::GetTempPath());
        double capacity = cd->DiscFreeBytes();
        bool splitNumber = false;
        // The size is multiplied by 1024 to compare with bytes: a SplitSize of "1000" becomes
        // 1,024,000. On a disc with 700,000,000 bytes free that is the smaller figure, so the
        // space warning appears only when the temporary folder has less than 1,024,000 bytes.
        // Without a zip page splitNumber stays false and the disc's figure holds.
        const double splitBytes = (zip ? zip->SplitSize().toDouble(&splitNumber) : 0) * 1024;
        // A split size that is not a number leaves the disc's capacity.
        if (splitting != 0 && splitNumber && splitBytes < capacity)
            capacity = splitBytes;
        if (systemFree < capacity) {
            line(" - System area does not contain enough space to cache a full CD");
            text.Append(QStringLiteral("    (Space = ") + modFreeSpace::FormatSpace(systemFree) +
                        QStringLiteral(", Capacity = ") + modFreeSpace::FormatSpace(capacity) +
                        QStringLiteral(")\r\n"));
        }
        if (!spanNever && general && general->AutoVerify() != 0)
            line(" - Testing for split archives and spanned CD's must be performed manually");
    }
    // This test and the next are independent: a wipe set for a fixed disk, with no disc writing
    // and spanning off, gives both warnings.
    if (wipeTarget != 0 && DriveInfoProvider::instance().driveFor(dest).kind == DriveInfo::Fixed)
        line(" - Wipe target is set for a fixed disk drive");
    if (!nativeWrite && wipeTarget != 0 && spanNever)
        line(" - Wipe target is only effective when spanning (removable) media or CD Writing");
    // The nativeWrite test must stay first, as it guards the use of cd. The warning needs
    // NativeWrite to be exactly 1, where the block above accepts any value but 0.
    if (nativeWrite && cd->NativeWrite() == 1 && general && general->Priority() == 0 && !cd->BurnProofSupported()) {
        line(" - Using Idle priority with a non-burnproof drive can cause buffer underrun errors.");
        line("   It is generally advised to use Normal or High priority's for these backups");
    }
    return text.ToString();
}

} // namespace modVerify
