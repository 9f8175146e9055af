// The wizard's moves between its steps, the defaults of its types, the template list and
// the summary.
#include "program/wizard/frmwizard.h"

#include "listbox/mllistbox.h"
#include "platform/clock/clock.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/fontmapper.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "program/mainwindow/modsummary.h"
#include "program/run/modverify.h"
#include "program/settings/destinationpanel.h"
#include "program/settings/generaloptions.h"
#include "program/settings/schedulepanel.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modprofile.h"
#include "program/store/namecheck.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/trustedfiles.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/readablecolour.h"
#include "program/ui/modhtmlhelp.h"
#include "program/ui/setnodes.h"
#include "program/ui/stringtable.h"
#include "program/ui/templatechooser.h"
#include "program/ui/threedline.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"
#include "program/wizard/wizardpictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <stdexcept>

namespace {

// The step labels each wizard type shows.
bool labelShown(frmWizard::WizardType type, int step)
{
    // Custom shows all eleven labels. Express shows steps 1 to 5 and 11, six labels. Quick leaves
    // out the schedule as well and shows 1, 2, 3, 5 and 11, five labels. These choices must match
    // the steps SetStep skips, or a label would lead to a step its type does not use.
    switch (type) {
    case frmWizard::Custom:
        return true;
    case frmWizard::Express:
        return step <= frmWizard::GeneralStep || step == frmWizard::SummaryStep;
    case frmWizard::Quick:
        return step != frmWizard::ScheduleStep
               && (step <= frmWizard::GeneralStep || step == frmWizard::SummaryStep);
    }
    return false;
}

void styleLabel(QLabel &label, bool current, const QColor &background)
{
    QFont font = label.font();
    font.setFamily(FontMapper::family(QStringLiteral("Arial")));
    font.setBold(current);
    font.setPointSizeF(current ? 11 : 10);
    label.setFont(font);
    QPalette palette = label.palette();
    // The current step in blue where blue reads on the window (a light scheme), else in the
    // window's own text colour, bold and larger; the others in the window's text colour.
    const QColor ordinary = label.parentWidget()->palette().color(QPalette::WindowText);
    const QColor blue(0, 0, 255);
    palette.setColor(QPalette::WindowText, current && ReadableColour::contrast(blue, background) >= ReadableColour::Readable ? blue : ordinary);
    // The label fills itself with this colour, the same one the contrast above was measured
    // against.
    palette.setColor(QPalette::Window, background);
    label.setPalette(palette);
}

QString resString(int number)
{
    // A number the table does not have gives an empty string, not an error.
    return StringTable::LoadResString(number).value_or(QString());
}

} // namespace

// For callers by name through the meta-object system. The step is copied into local variables, so
// such a caller does not learn which step was really shown.
void frmWizard::SetStep(int nStep, int nDirection)
{
    short step = short(nStep);
    short direction = short(nDirection);
    SetStep(step, direction);
}

// Replaces the step asked for by the one the type uses, then swaps the frames, the labels and the
// buttons. mnCurStep keeps the step being left until SetNavBtns overwrites it near the end;
// everything before that relies on the old value.
void frmWizard::SetStep(short &nStep, short &nDirection)
{
    // Checked before any use, because nStep indexes fraStep below.
    if (nStep < 0 || nStep >= StepCount)
        throw std::out_of_range("frmWizard::SetStep: no step " + std::to_string(nStep));
    // Must be set before SetNavBtns, which enables Finish and Run from it. On step 0 neither can
    // be pressed.
    mbFinishOK = nStep != 0;

    const WizardType type = wizardType();
    // The skips by type. Quick, going forward from 3, asks for 4 and gets 5. Quick and Express,
    // forward from 5, ask for 6 and get 11; back from 11 they ask for 10 and get 5. Custom passes
    // through unchanged. Quick going back from 5 is not covered here: cmdNav_Click asks for step 3
    // itself.
    if (nStep == ScheduleStep && nDirection == Forward && type == Quick)
        nStep = GeneralStep;
    else if (nStep == GeneralStep + 1 && nDirection == Forward && type != Custom)
        nStep = SummaryStep;
    else if (nStep == LastPageStep && nDirection == Back && type != Custom)
        nStep = GeneralStep;

    // Tested after the replacement, so a step 6 turned into 11 gets its summary too. It is rebuilt
    // at each arrival, since the steps may have been edited in between.
    if (nStep == SummaryStep)
        modSummary::BuildSummary(this, {});

    // The old frame is disabled before the new one is enabled. When both are the same, as step 0
    // is on loading, this order leaves the frame enabled.
    fraStep[mnCurStep]->setEnabled(false);
    stkSteps->setCurrentWidget(fraStep[nStep]);
    fraStep[nStep]->setEnabled(true);
    // Files dropped from the desktop are taken on the source step alone.
    setAcceptDrops(nStep == SourceStep);

    const QColor background = picSteps->palette().color(QPalette::Window);
    for (int index = 1; index < StepCount; ++index) {
        torvanelabel1[index]->setVisible(nStep > 0 && labelShown(type, index));
        styleLabel(*torvanelabel1[index], index == nStep, background);
    }
    cmdNav[4]->setVisible(type != Quick);
    cmdNav[5]->setVisible(type == Quick);
    picSteps->setVisible(nStep > 0);
    ThreedLineVert->setVisible(nStep > 0);
    if (nStep > 0)
        SetLabelPositions();

    // True when step 0 is left, and also for the first call from Form_Load. SetDefaults decides
    // itself whether the type has changed since the last time.
    if (mnCurStep == 0)
        SetDefaults();
    SetNavBtns(nStep);
    FocusStep(fraStep[nStep]);
}

void frmWizard::FocusStep(QWidget *frame)
{
    // The keyboard starts in the step's first control, where Enter moves on, never on a
    // button a step left the focus on.
    if (QWidget *focus = QApplication::focusWidget(); focus && frame->isAncestorOf(focus))
        return;
    // The focus chain is a ring through the whole window, not just this step. Widgets outside the
    // frame are passed over, and the walk ends when it comes round to the frame again, leaving the
    // focus alone if nothing suits.
    for (QWidget *next = frame->nextInFocusChain(); next && next != frame; next = next->nextInFocusChain()) {
        if (!frame->isAncestorOf(next))
            continue;
        // isVisibleTo asks whether the widget would be visible once the wizard is. isVisible would
        // be false for all of them during loading, before the window is shown.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void frmWizard::SetNavBtns(short nStep)
{
    // The only place where the current step changes. Code in SetStep that needs the step being
    // left has to stand before this call.
    mnCurStep = nStep;
    cmdNav[2]->setEnabled(nStep != 0);
    cmdNav[3]->setEnabled(nStep != SummaryStep);
    cmdNav[4]->setEnabled(mbFinishOK);
    cmdNav[5]->setEnabled(mbFinishOK);
    // Enter moves on: to the next step, and on the last one finishes (or runs).
    QPushButton *onward = nStep != SummaryStep ? cmdNav[3] : cmdNav[wizardType() == Quick ? 5 : 4];
    // A dialog has one default button, so this takes the role from the one that had it. The choice
    // between 5 and 4 follows the visibility set in SetStep: a hidden button must not become the
    // default.
    onward->setDefault(true);
}

void frmWizard::SetLabelPositions()
{
    const int lHeight = Twips::fromPixels(picSteps->height());
    // Labels are counted by isHidden, which tells only their own state. isVisible would also
    // depend on the panel and the window being shown, and would give 0 during loading.
    int lVisible = 0;
    for (int index = 1; index < StepCount; ++index)
        if (!torvanelabel1[index]->isHidden())
            ++lVisible;
    int CurLabel = 0;
    for (int index = 1; index < StepCount; ++index) {
        if (torvanelabel1[index]->isHidden())
            continue;
        // The spacing is the panel height divided by the visible labels. With 3435 twips, Quick's
        // five labels stand 687 apart, at 0, 687, 1374, 2061 and 2748; Custom's eleven stand about
        // 312 apart. Multiplying in double before dividing keeps the fraction, so rounding does
        // not add up down the panel. With no visible label this line is not reached, so there is
        // no division by zero.
        torvanelabel1[index]->move(Twips::toPixels(120), Twips::toPixels(double(CurLabel) * lHeight / lVisible));
        ++CurLabel;
    }
}

void frmWizard::LoadCursors()
{
    for (int index = 1; index < StepCount; ++index)
        torvanelabel1[index]->setCursor(WizardPictures::stepCursor(index));
}

void frmWizard::cmdNav_Click(int index)
{
    // A copy: SetStep writes the replaced step into it, while mnCurStep is updated by SetNavBtns.
    short step = mnCurStep;
    short direction = Forward;
    switch (index) {
    case 0:
        ShowHelp();
        return;
    case 2:
        // Quick has no schedule step, so Back from step 5 goes straight to step 3; SetStep would
        // let a backward step 4 stand. Step 0 cannot give -1, because Back is disabled there.
        step = mnCurStep == GeneralStep && wizardType() == Quick ? TargetStep : short(mnCurStep - 1);
        direction = Back;
        break;
    case 1:
        cmdCancel_Click();
        return;
    case 3:
        // The name is checked only on leaving step 0. Quick is exempt, since its fixed file
        // normally exists and is meant to be written over.
        if (mnCurStep == 0 && wizardType() != Quick && NameRefused())
            return;
        step = short(mnCurStep + 1);
        break;
    case 4:
        cmdFinish_Click();
        return;
    default:
        cmdRun_Click();
        return;
    }
    SetStep(step, direction);
}

void frmWizard::optWizardType_Click(int index)
{
    // Quick restores its fixed name and target file. Choosing either other type empties the name,
    // also on a change from Express to Custom, so it has to be typed again.
    if (index == Quick) {
        RunState::OverrideChangedScope filling;
        txtConfiguration->setText(QStringLiteral("QuickBackup"));
        picTarget->txtFileName->setText(QStringLiteral("QuickBackup.zip"));
    } else {
        txtConfiguration->clear();
    }
    txtConfiguration->setEnabled(index != Quick);
    lblConfiguration->setEnabled(index != Quick);
}

void frmWizard::txtConfiguration_LostFocus()
{
    if (wizardType() == Quick)
        return;
    RunState::OverrideChangedScope filling;
    // A name such as Weekly gives the target file Weekly.zip. This replaces whatever file name the
    // target step held.
    picTarget->txtFileName->setText(txtConfiguration->text() + QStringLiteral(".zip"));
}

bool frmWizard::NameRefused()
{
    const QString name = txtConfiguration->text();
    QString refusal;
    int style = MsgBoxStyle::Exclamation;
    // Blank names are caught first, then names that are not plain, and only then is the disk
    // asked, so the path tested for existence is built from a checked name. Trimming serves the
    // blank test only; the name is used as typed.
    if (name.trimmed().isEmpty()) {
        refusal = QStringLiteral("Please enter a name for this configuration");
        style = MsgBoxStyle::OKOnly;
    } else if (!NameCheck::IsPlainName(this, name)) {
        // Its file would lie outside the configurations folder; the check has told why.
        txtConfiguration->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (QFileInfo::exists(modFunctions::ConfigurationPath(name))) {
        refusal = QStringLiteral("This configuration already exists.  Please select another name");
    } else {
        return false;
    }
    MManipulateMsgBox::MessageBox(this, refusal, style);
    txtConfiguration->setFocus(Qt::OtherFocusReason);
    return true;
}

void frmWizard::cmdCancel_Click()
{
    const QString name = txtConfiguration->text();
    // With no name typed there is nothing to lose, and the wizard closes without asking. Quick has
    // its name filled in, so it asks.
    if (!name.isEmpty()) {
        const QString question = wizardType() == Quick
                                     ? QStringLiteral("Do you wish to leave without running ")
                                     : QStringLiteral("Do you wish to leave without saving changes to ");
        // The second button, No, is the default, so a hasty Enter keeps the wizard open.
        if (MManipulateMsgBox::MessageBox(this, question + ShownName::escaped(name),
                                          MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2)
            != MsgBoxStyle::Yes)
            return;
        m_DoBackup = false;
    }
    // Must come before Unload: at this point the flag still stands for the wizard's edits. Cleared
    // afterwards, it would wipe out the main window's value that Unload has just put back.
    RunState::ConfigChanged = false;
    wEffects::HideWindow(this, this);
    Unload();
}

void frmWizard::cmdFinish_Click()
{
    if (modVerify::VerifyErrors(this, true, true))
        return;
    // Declined or failed, the configuration was not written: the wizard stays with it.
    const QString name = txtConfiguration->text();
    if (!modProfile::SaveChanges(this, modFunctions::ConfigurationPath(name), false))
        return;
    ListConfiguration(name);
    // The window is only hidden. The main window's changed flag comes back when the program closes
    // the hidden wizard and closeEvent calls Unload.
    wEffects::HideWindow(this, this);
}

void frmWizard::cmdRun_Click()
{
    if (modVerify::VerifyErrors(this, true, true))
        return;
    // The main window runs what the quick-backup file holds: only a written file is run.
    if (!modProfile::SaveChanges(this, QuickBackupPath(), false))
        return;
    // Set only after the file has been written, so a failed check or save never asks for a run.
    // The saved file is also the one SetDefaults reads, so the next Quick wizard starts from these
    // settings.
    m_DoBackup = true;
    wEffects::HideWindow(this, this);
}

void frmWizard::ListConfiguration(const QString &name)
{
    auto *list = qobject_cast<ListView *>(NamedControls::find(ProgramWindows::mainWindow(), QStringLiteral("lvConfig")));
    if (!list)
        return;
    // The list's rows are known by the name with its full stop.
    const QString key = name + u'.';
    // A configuration named Weekly is looked up as "Weekly.". An existing row is used again, so
    // saving does not list a name twice.
    QTreeWidgetItem *row = list->itemByKey(key);
    if (!row) {
        row = list->addItem(name);
        ListView::setItemKey(row, key);
    }
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    list->scrollToItem(row);
    // The refresh is asked for once the row exists and is the current one.
    if (MainWindowLink *link = MainWindowLink::find())
        link->ZVBFileList(true);
}

void frmWizard::torvanelabel1_Click(int index)
{
    short step = short(index);
    // Forward serves for jumps back as well. The labels shown never include a step that the type
    // skips, so SetStep's replacements do not come into play.
    short direction = Forward;
    SetStep(step, direction);
}

void frmWizard::ShowHelp()
{
    // The step number itself is the help context, so renumbering the steps would change which
    // topic opens.
    modHTMLHelp::HHShowContext(this, false, mnCurStep);
}

QString frmWizard::DefaultLogFileName() const
{
    // For the name Weekly this is Log/Weekly.log in the program folder. SetDefaults also uses it
    // to tell a default log name from one the user typed.
    return AppPath::inProgramFolder(QStringLiteral("Log/") + txtConfiguration->text() + QStringLiteral(".log"));
}

void frmWizard::SetDefaults()
{
    RunState::OverrideChangedScope filling;
    auto *general = findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
    // Back on the first step and forward again with the same type keeps every entry; a
    // log still named after the configuration follows a new name.
    if (m_DefaultsType == wizardType()) {
        // A log name equal to the remembered default was not changed by the user, so it follows
        // the configuration: Weekly renamed to Monthly turns Log/Weekly.log into Log/Monthly.log.
        // Any other log name is kept.
        if (general && wizardType() != Quick && general->LogFileName() == m_DefaultLogFileName)
            general->setLogFileName(DefaultLogFileName());
        m_DefaultLogFileName = DefaultLogFileName();
        return;
    }
    // Remembered before the loading below, so a missing quick-backup file is reported once and not
    // at every further pass through step 0 with the same type.
    m_DefaultsType = wizardType();
    m_DefaultLogFileName = DefaultLogFileName();
    if (wizardType() == Quick) {
        const QString path = QuickBackupPath();
        if (QFileInfo(path).isFile()) {
            // Another user's file is named in the application log, and not taken.
            if (TrustedFiles::trusted(path, QStringLiteral("The template"))) {
                modProfile::Initialize(this, path, true, false);
                // The tree can be marked only after Initialize has filled in the sources.
                modCommon::SetNodes(this);
            }
        } else {
            MManipulateMsgBox::MessageBox(
                this, ShownName::escaped(path) + QStringLiteral(" is missing or corrupt.  Restore this file or reinstall Pendrel"),
                MsgBoxStyle::Exclamation);
        }
    } else {
        // Express and Custom load no file of their own here. They build on what the steps already
        // hold, which on the first pass is the quick backup loaded by Form_Load, and set only the
        // schedule and the log.
        picSchedule->dtAlwaysAt->setDateTime(Clock::now().toLocalTime());
        picSchedule->chkDaily->setChecked(true);
        if (general) {
            general->setUseLog(1);
            general->setLogFileName(m_DefaultLogFileName);
            // The quick backup's file may leave the level unchosen.
            if (general->LogLevel() < 0)
                general->setLogLevel(RunLog::DefaultLevel);
        }
    }
    // Done for all types and after the loading, so a destination from the quick-backup file does
    // not remain and the user has to choose one.
    picTarget->txtDest->clear();
}

void frmWizard::DropFiles(const QStringList &files)
{
    modCommon::AddSources(this, files);
    if (!files.isEmpty())
        modCommon::SetNodes(this);
    // The files were dragged from another window, which may still lie in front.
    raise();
    activateWindow();
}

void frmWizard::Dunmar_Click()
{
    const short index = short(Dunmar->ListIndex().toInt());
    // A click on the template already loaded does nothing, so it cannot throw away later edits.
    // The same test ends the method if putting the selection back below raises another click.
    if (index == LastTemplate)
        return;
    const QString path = modCommon::m_Templates.value(index);
    if (RunState::ConfigChanged) {
        const QString question = QStringLiteral("Loading the settings from ") + ShownName::escaped(path)
                                 + QStringLiteral("\r\nwill lose any changes made to the steps following this one?")
                                 + QStringLiteral("\r\n\r\nDo you wish to use the new selection?");
        if (MManipulateMsgBox::MessageBox(this, question, MsgBoxStyle::YesNo | MsgBoxStyle::DefaultButton2)
            != MsgBoxStyle::Yes) {
            Dunmar->setListIndex(int(LastTemplate));
            return;
        }
    }
    {
        // Loading fills many controls; under this scope that does not count as editing, so the
        // next change of template asks only if the user has altered something.
        RunState::OverrideChangedScope loading;
        modProfile::Initialize(this, path, true, true);
    }
    // Moved on only once a template was accepted and loaded, so a refusal can always return to the
    // right row.
    LastTemplate = index;
}

void frmWizard::dunmarSummary_DblClick()
{
    const int index = dunmarSummary->ListIndex().toInt();
    if (index < 0)
        return;
    const QString line = modSummary::ItemText(*dunmarSummary, index);
    short step;
    // The row is recognised by its text, not its position, so the summary may place it anywhere.
    // Strings 124 and 125 lead to the source and target steps; a double click on another row does
    // nothing.
    if (line == resString(124))
        step = SourceStep;
    else if (line == resString(125))
        step = TargetStep;
    else
        return;
    // No replacement rule in SetStep concerns steps 2 and 3, so the direction does not alter where
    // this leads.
    short direction = Back;
    SetStep(step, direction);
}
