// The wizard window: its frame (step label panel, navigation strip), its twelve steps and
// their loading.
#include "program/wizard/frmwizard.h"

#include "listbox/mllistbox.h"
#include "platform/controls/folderview.h"
#include "platform/ole/propertybag.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/apppath.h"
#include "program/mainwindow/filedrop.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/settings/destinationpanel.h"
#include "program/settings/frmsfx.h"
#include "program/settings/optionpages.h"
#include "program/settings/schedulepanel.h"
#include "program/settings/sourcepanel.h"
#include "program/settings/zipoptions.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/ownfolders.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/backcolour.h"
#include "program/ui/designplace.h"
#include "program/ui/imagelist.h"
#include "program/ui/infotips.h"
#include "program/ui/screenfit.h"
#include "program/ui/templatechooser.h"
#include "program/ui/threedline.h"
#include "program/ui/twips.h"
#include "program/ui/updown.h"
#include "program/wizard/wizardpictures.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>

namespace {

using DesignPlace::placed;

// Builds the object name of one element of a control array by the shared NamedControls rule. Other
// code reaches the wizard's controls by name, so a name made here must not be spelled by hand
// elsewhere.
QString member(const char *name, int index)
{
    return NamedControls::arrayMemberName(QLatin1String(name), index);
}

QFont tahoma()
{
    return DesignPlace::font(QStringLiteral("Tahoma"), 8.25, false);
}

// A multi-line list's design: item padding, separator bar and back colour.
void designList(MLListBox &list, qint32 padding, bool showBar, OleColor backColor)
{
    // The settings travel in a property bag because that is the form ReadProperties takes them in.
    // The bag is only needed for the call; both lists of the wizard, the template list and the
    // summary, get their look this way.
    PropertyBag design;
    design.writeProperty(QStringLiteral("BackColor"), backColor);
    design.writeProperty(QStringLiteral("Padding"), padding);
    design.writeProperty(QStringLiteral("ShowBar"), showBar);
    list.ReadProperties(design);
}

// Places a step's own panel (its controls laid out inside it) at a design place, its rows
// packed closely: a step has less room than the main window's tabs.
template<class Panel>
Panel *placePanel(Panel *panel, const QRect &twips)
{
    // The geometry is given in twips relative to the step's frame, the panel's parent, and
    // converted to pixels here.
    panel->setGeometry(DesignPlace::toPixels(twips));
    // findChildren searches the whole tree below the panel, so nested layouts and those of inner
    // group boxes are tightened too, not just the outermost one.
    for (QLayout *layout : panel->template findChildren<QLayout *>()) {
        layout->setSpacing(Twips::toPixels(45));
        // Only the panel's own top-level layout has the panel as its parent. It loses its margins
        // because the design place already holds the distance to the edges; inner layouts keep
        // theirs.
        if (layout->parent() == panel)
            layout->setContentsMargins(0, 0, 0, 0);
    }
    return panel;
}

// The option pages by step, from the general page (step 5) to the CD page (step 10), with
// their places on the step.
struct PagePlace
{
    // The name handed to OptionPages::create, which decides the page that is made.
    const char *name;
    // Left, top, width and height on the step's frame, in twips.
    QRect twips;
};
// The order of the rows is the order of the steps. buildOptionPages counts up from GeneralStep, so
// the first row lands on step 5 and the sixth on step 10, just before SummaryStep 11. A row added,
// removed or moved shifts the pages against the step labels, the headings and the rules in
// SetStep.
const PagePlace PagePlaces[] = {
    {"GeneralOptions", {1845, 630, 6360, 3555}}, {"FileOptions", {2025, 480, 5550, 4350}},
    {"ZipOptions", {2280, 285, 5535, 4155}},     {"SpanningOptions", {2310, 405, 4890, 4065}},
    {"FilterOptions", {1995, 195, 6270, 4740}},  {"CDRWOptions", {2085, 60, 5730, 5025}},
};

} // namespace

frmWizard::frmWizard(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Done before any control exists, so that nothing the building and loading below does to the
    // changed flag touches the main window's value. Unload puts that value back.
    m_changedSetAside.emplace();
    setObjectName(WizardLink::WindowName);
    setWindowTitle(QStringLiteral("Pendrel Wizard"));
    setWindowIcon(QIcon(MainWindowPictures::applicationPicture(32)));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(8820), Twips::toPixels(5670)));
    setFont(tahoma());

    // The frame comes first because it fills fraStep, which every later build method reads through
    // stepFrame; the pointers have no value before that. The steps follow, and Form_Load is last
    // because its first SetStep touches the labels, the buttons and the panels of several steps.
    buildFrame();
    buildWelcomeStep();
    buildTemplateStep();
    buildSourceStep();
    buildTargetStep();
    buildScheduleStep();
    buildOptionPages();
    buildSummaryStep();
    modCommon::SetTipTags(this);
    Form_Load();
}

frmWizard::~frmWizard() = default;

void frmWizard::install()
{
    // Each call of the loader makes a new wizard without a parent, so one run of the wizard shares
    // no control state with the next.
    ProgramWindows::setLoader(WizardLink::WindowName, [] { return new frmWizard; });
    PlaceQuickBackup(AppPath::resourceFolder() + QStringLiteral("/Defaults/QuickBackup.ZVB"));
}

QString frmWizard::QuickBackupPath()
{
    return AppPath::inProgramFolder(QStringLiteral("Configurations/Templates/QuickBackup.ZVB"));
}

void frmWizard::PlaceQuickBackup(const QString &defaultFile)
{
    const QString target = QuickBackupPath();
    // The templates folder is made (or found) through the door first: a link or folder of
    // another user's on its way is said, and nothing is looked at behind it. It is held
    // while the file is copied into it.
    std::unique_ptr<SharedFolderFile::Folder> folder;
    // The order of the tests matters. Without an installed default file no folder is made; make
    // gives an empty text on success; and the target is looked for only once the folder is held. A
    // quick-backup file already there ends the method, so the user's own settings are never
    // overwritten by the default.
    if (!QFileInfo(defaultFile).isFile()
        || !OwnFolders::make(QFileInfo(target).path(), QStringLiteral("The templates folder"), folder).isEmpty()
        || QFileInfo::exists(target))
        return;
    // A new file of the user's, whatever the installed file's permissions.
    if (const QString why = SharedFolderFile::copyFile(defaultFile, target); !why.isEmpty())
        RunLog::appendToApplicationLog({why});
}

// Gives a step's existing frame its picture and, if wanted, its bold heading, and returns the
// frame for the caller to fill. The frame itself was made by buildFrame.
QFrame *frmWizard::stepFrame(short step, const QString &heading, int headingIndex, const QRect &headingPlace)
{
    QFrame *frame = fraStep[step];
    auto *picture = new QLabel(frame);
    picture->setObjectName(member("imgStep", step));
    picture->setGeometry(DesignPlace::toPixels(QRect(210, 210, 1095, 1095)));
    // The picture is asked for at the label's width in pixels, so the geometry must be set before
    // this line.
    picture->setPixmap(WizardPictures::stepPicture(step, picture->width()));
    picture->setScaledContents(true);
    // The heading index is not the step number: the template step 1 uses heading 4, while the
    // source step 2 uses heading 1. The option pages pass -1 and get no heading label.
    if (headingIndex >= 0) {
        lblStep[headingIndex] = placed(new QLabel(heading, frame), member("lblStep", headingIndex), headingPlace);
        lblStep[headingIndex]->setFont(DesignPlace::font(QStringLiteral("Tahoma"), 8.25, true));
    }
    return frame;
}

void frmWizard::buildFrame()
{
    // The steps, one shown at a time; a step out of sight is hidden.
    stkSteps = placed(new QStackedWidget(this), QStringLiteral("stkSteps"), QRect(0, 0, 8775, 5085));
    for (short step = 0; step < StepCount; ++step) {
        // Made without a parent, since addWidget below hands the frame to the stack, which then
        // owns it. Adding the frames in order also makes the stack's page index equal to the step
        // number.
        fraStep[step] = new QFrame;
        fraStep[step]->setObjectName(member("fraStep", step));
        fraStep[step]->setFrameShape(QFrame::NoFrame);
        stkSteps->addWidget(fraStep[step]);
    }

    picSteps = placed(new QFrame(this), QStringLiteral("picSteps"), QRect(105, 1410, 1245, 3435));
    picSteps->setFrameShape(QFrame::NoFrame);
    // Step 0, which the wizard opens on, shows no step labels.
    picSteps->hide();
    const QStringList captions = {QString(),           QStringLiteral("Type"),     QStringLiteral("From"),
                                  QStringLiteral("To"), QStringLiteral("When"),    QStringLiteral("General"),
                                  QStringLiteral("File"), QStringLiteral("Zip"),   QStringLiteral("Spanning"),
                                  QStringLiteral("Filter"), QStringLiteral("CDRW"), QStringLiteral("Summary")};
    // Starts at 1 because step 0 has no label; torvanelabel1[0] stays null, and the loops over the
    // labels in the other methods start at 1 for the same reason.
    for (int index = 1; index < StepCount; ++index) {
        // All labels are placed at the same top of 0 here. SetLabelPositions moves the visible
        // ones apart once the wizard type is known.
        QLabel *label = placed(new QLabel(captions.at(index), picSteps), member("torvanelabel1", index),
                               QRect(105, 0, 1125, 300));
        // Without this the label would not paint the background colour that styleLabel puts in its
        // palette.
        label->setAutoFillBackground(true);
        // A QLabel has no click signal, so the window watches its events and turns a mouse release
        // into torvanelabel1_Click.
        label->installEventFilter(this);
        torvanelabel1[index] = label;
    }
    ThreedLineVert = placed(new ThreedLine(this), QStringLiteral("ThreedLineVert"), QRect(1455, 0, 30, 5085));
    ThreedLineVert->setOrientation(ThreedLine::Vertical);

    picNav = placed(new QFrame(this), QStringLiteral("picNav"), QRect(15, 5100, 8805, 525));
    picNav->setFrameShape(QFrame::NoFrame);
    ThreedLineHorz = placed(new ThreedLine(picNav), QStringLiteral("ThreedLineHorz"), QRect(225, 45, 8385, 30));
    ThreedLineHorz->setOrientation(ThreedLine::Horizontal);
    const QStringList navCaptions = {QStringLiteral("Help"),    QStringLiteral("Cancel"),  QStringLiteral("< &Back"),
                                     QStringLiteral("&Next >"), QStringLiteral("&Finish"), QStringLiteral("&Run")};
    // Finish and Run, the last two, share the left edge 7455 on purpose: SetStep shows Run for the
    // Quick type and Finish for the others, so one of them is visible at a time.
    const int navLefts[] = {180, 3615, 4920, 6135, 7455, 7455};
    for (int index = 0; index < 6; ++index) {
        cmdNav[index] = placed(new QPushButton(navCaptions.at(index), picNav), member("cmdNav", index),
                               QRect(navLefts[index], 120, 1185, 375));
        // The index is captured by value and is the only thing that tells cmdNav_Click which
        // button was pressed, so the caption order above and the cases there must agree.
        connect(cmdNav[index], &QPushButton::clicked, this, [this, index] { cmdNav_Click(index); });
    }
    ScreenFit::keepInView(*this, {picNav});

    imlDunmar = new ImageList(QSize(32, 32), this);
    imlDunmar->setObjectName(QStringLiteral("imlDunmar"));
    imlDunmar->add(WizardPictures::templatePicture(false, 32));
    imlDunmar->add(WizardPictures::templatePicture(true, 32));

    // Help answers F1 wherever the focus is: the window takes the key before its controls.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, this, &frmWizard::ShowHelp, Qt::WindowShortcut);
    help->setObjectName(QStringLiteral("F1"));
}

void frmWizard::buildWelcomeStep()
{
    QFrame *frame = stepFrame(0, QStringLiteral("Welcome to the Pendrel Wizard"), 0, QRect(2295, 210, 6300, 330));
    lblIntro[0] = placed(new QLabel(QStringLiteral("The following steps will define a backup configuration that can "
                                                   "be stored for use, either as a scheduled or a manual job.  "),
                                    frame),
                         member("lblIntro", 0), QRect(2295, 600, 6300, 420));
    lblIntro[1] = placed(
        new QLabel(QStringLiteral("The selections that are made here can be altered using the properties option "
                                  "from the main window at any time.  The default selections are derived from the "
                                  "default backup set template which can also be customised as necessary. See Online "
                                  "help for details."),
                   frame),
        member("lblIntro", 1), QRect(2295, 1065, 6300, 840));
    for (QLabel *intro : lblIntro)
        intro->setWordWrap(true);
    lblConfiguration = placed(new QLabel(QStringLiteral("Name"), frame), QStringLiteral("lblConfiguration"),
                              QRect(3015, 2055, 540, 225));
    txtConfiguration = placed(new QLineEdit(QStringLiteral("QuickBackup"), frame), QStringLiteral("txtConfiguration"),
                              QRect(3585, 2025, 2565, 285));
    lblConfiguration->setEnabled(false);
    // The wizard opens on the Quick type, whose name is fixed. optWizardType_Click enables the
    // field and its caption when another type is chosen.
    txtConfiguration->setEnabled(false);

    auto *type = placed(new QGroupBox(QStringLiteral("Backup Type"), frame), QStringLiteral("fraWizardType"),
                        QRect(2295, 2370, 5070, 2535));
    fraWizardType = type;
    const QStringList names = {QStringLiteral("Quick"), QStringLiteral("Express"), QStringLiteral("Custom")};
    const QStringList descriptions = {
        QStringLiteral("Create a one-off backup using minimal options.  This backup does not have a save option."),
        QStringLiteral("Quickly create a configuration using pre-defined default values.  These values can be "
                       "changed at a later date if necessary."),
        QStringLiteral("Set all aspects of the configuration.  This enables the user to create a complex backup in "
                       "a structured fashion."),
    };
    for (int index = 0; index < 3; ++index) {
        // The three rows start at 330, 1065 and 1800 twips; the last description, 660 high, ends
        // at 2460 and so still fits in the group box of 2535.
        const int top = 330 + index * 735;
        optWizardType[index] = placed(new QRadioButton(names.at(index), type), member("optWizardType", index),
                                      QRect(165, top, 1095, 255));
        lblWizardType[index] = placed(new QLabel(descriptions.at(index), type), member("lblWizardType", index),
                                      QRect(1320, top, 3600, 660));
        lblWizardType[index]->setWordWrap(true);
        lblWizardType[index]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Checked before the signals are connected, so that optWizardType_Click does not run yet: it
    // writes to picTarget, which buildTargetStep only makes later. The texts it would set are
    // given to the controls as their start values instead.
    optWizardType[Quick]->setChecked(true);
    for (int index = 0; index < 3; ++index)
        connect(optWizardType[index], &QRadioButton::toggled, this, [this, index](bool on) {
            // Changing the choice raises toggled twice, once for the button switched off and once
            // for the one switched on; only the latter counts as a choice.
            if (on)
                optWizardType_Click(index);
        });
    // Lets eventFilter see the field lose the focus, upon which the target file name is derived
    // from the typed name.
    txtConfiguration->installEventFilter(this);
}

void frmWizard::buildTemplateStep()
{
    QFrame *frame = stepFrame(TemplateStep,
                              QStringLiteral("Select a Type to be used for the basis of your new configuration"), 4,
                              QRect(1665, 210, 6900, 330));
    Dunmar = placed(new MLListBox(frame), QStringLiteral("Dunmar"), QRect(1635, 585, 6585, 4095));
    designList(*Dunmar, 5, true, MLListBox::DefaultBackColor);
    connect(Dunmar, &MLListBox::Click, this, &frmWizard::Dunmar_Click);
}

void frmWizard::buildSourceStep()
{
    QFrame *frame = stepFrame(SourceStep,
                              QStringLiteral("Select the files that you wish to include in this configuration"), 1,
                              QRect(1830, 270, 6700, 330));
    // The splitter at 1785,600 and the buttons' row under it at 4530.
    picSource = placePanel(new SourcePanel(SourcePanel::Host::Wizard, frame), QRect(1785, 600, 6675, 4305));
    picSource->setObjectName(QStringLiteral("picSource"));
    // The panel's menu actions are found by object name and joined to the panel's own slots. An
    // action the panel does not have is passed over.
    if (auto *exclude = picSource->findChild<QAction *>(QStringLiteral("miFLExclude")))
        connect(exclude, &QAction::triggered, picSource, &SourcePanel::cmdExclude_Click);
    if (auto *clear = picSource->findChild<QAction *>(QStringLiteral("miFLClear")))
        connect(clear, &QAction::triggered, picSource, &SourcePanel::cmdclrSource_Click);
}

void frmWizard::buildTargetStep()
{
    QFrame *frame =
        stepFrame(TargetStep, QStringLiteral("Define the target name and location"), 2, QRect(1665, 210, 6900, 330));
    picTarget = placePanel(new DestinationPanel(frame, DestinationPanel::Host::Wizard), QRect(1590, 600, 7050, 4440));
    {
        // The start value is filled in under the override scope, which ends with this block, so
        // that it does not count as an edit by the user.
        RunState::OverrideChangedScope design;
        picTarget->txtFileName->setText(QStringLiteral("QuickBackup.zip"));
    }
    // The up-down buttons take their height from the edit field beside them, so the two stay level
    // with any font; only the width is fixed, at 255 twips, or 17 pixels at 96 dpi.
    picTarget->updownKeepLast->setFixedSize(Twips::toPixels(255), picTarget->KeepLast->sizeHint().height());
    // Nothing is described before a folder is chosen.
    picTarget->lblDriveDescription->clear();
    picTarget->setObjectName(QStringLiteral("picTarget"));
}

void frmWizard::buildScheduleStep()
{
    QFrame *frame = stepFrame(ScheduleStep, QStringLiteral("Define when the backup will take place"), 3,
                              QRect(1665, 210, 6900, 330));
    picSchedule = placePanel(new SchedulePanel(frame, SchedulePanel::Host::Wizard), QRect(1590, 600, 7050, 4440));
    // As on the target step, the height follows the neighbouring field and only the width is
    // fixed.
    picSchedule->UpDownEvery->setFixedSize(Twips::toPixels(255), picSchedule->txEvery->sizeHint().height());
    picSchedule->setObjectName(QStringLiteral("picSchedule"));
}

void frmWizard::buildOptionPages()
{
    short step = GeneralStep;
    for (const PagePlace &place : PagePlaces) {
        // The step is counted up before the page is asked for, so a page that create does not
        // deliver leaves its step empty but does not move the pages after it. The empty heading
        // and the index -1 mean that the page stands without a heading label.
        QFrame *frame = stepFrame(step++, {}, -1, {});
        if (OptionPage *page = OptionPages::create(QLatin1String(place.name), frame))
            page->setGeometry(DesignPlace::toPixels(place.twips));
    }
}

void frmWizard::buildSummaryStep()
{
    QFrame *frame =
        stepFrame(SummaryStep, QStringLiteral("Check the following description of your backup before finishing"), 5,
                  QRect(1755, 210, 6800, 330));
    dunmarSummary = placed(new MLListBox(frame), QStringLiteral("dunmarSummary"), QRect(1680, 585, 6555, 4110));
    // Button-face background, no bar between the items.
    designList(*dunmarSummary, 3, false, 0x8000000F);
    connect(dunmarSummary, &MLListBox::DblClick, this, &frmWizard::dunmarSummary_DblClick);
}

void frmWizard::Form_Load()
{
    mbFinishOK = false;
    if (auto *tree = findChild<FolderView *>(QStringLiteral("dirSource")))
        tree->Enumerate();
    CallSetupInfoTips();
    LoadCursors();
    modCommon::LoadDunmar(Dunmar, imlDunmar);
    // No template is chosen at first. LastTemplate gets the same -1, so a click on the first row,
    // index 0, counts as a new selection, while -1 itself is ignored by Dunmar_Click.
    Dunmar->setListIndex(-1);
    LastTemplate = -1;
    picSteps->raise();
    ThreedLineVert->raise();
    ThreedLineHorz->raise();
    m_FileDrop = new FileDrop(this);
    connect(m_FileDrop, &FileDrop::dropped, this, &frmWizard::DropFiles);
    m_FileDrop->watch(this);
    // SetStep takes its arguments by reference and may change them, hence the variables. Being of
    // type short, they also pick that overload rather than the one taking int.
    short step = 0;
    short direction = Forward;
    // mnCurStep is still 0 here, so this first call already runs SetDefaults for the Quick type
    // and loads the quick-backup file into the steps. All controls must therefore exist by now.
    SetStep(step, direction);
    // Comes after the first SetStep, and thus after the quick-backup defaults were applied.
    if (auto *zip = findChild<ZipOptions *>(QStringLiteral("ZipOptions")))
        zip->Sfx().InitializeForm();
}

void frmWizard::CallSetupInfoTips()
{
    modCommon::CallSetupInfoTips(this, bTipsSetUp);
}

frmWizard::WizardType frmWizard::wizardType() const
{
    // Quick is the answer when neither of the other buttons is checked, so the method has a valid
    // result in every state of the group.
    if (optWizardType[Custom]->isChecked())
        return Custom;
    if (optWizardType[Express]->isChecked())
        return Express;
    return Quick;
}

void frmWizard::reject()
{
    // QDialog::reject is not called: cmdCancel_Click hides the window itself, and only if the user
    // agrees to leave.
    cmdCancel_Click();
}

void frmWizard::closeEvent(QCloseEvent *event)
{
    // Shown, the wizard is closed by the user (the window manager's close); the program
    // unloads it once its modal show has ended.
    if (isVisible()) {
        // The event is refused first because cmdCancel_Click does the hiding. If the user answers
        // No, the window simply stays open.
        event->ignore();
        cmdCancel_Click();
        return;
    }
    event->accept();
    Unload();
}

void frmWizard::Unload()
{
    // May run twice, once on Cancel and again when the hidden window is closed. Resetting an empty
    // optional does nothing, so the main window's flag is put back just once and a later value is
    // not overwritten.
    m_changedSetAside.reset();
}

bool frmWizard::eventFilter(QObject *watched, QEvent *event)
{
    // The focus change is only observed: the event goes on to the base class below, and the field
    // still handles it.
    if (watched == txtConfiguration && event->type() == QEvent::FocusOut)
        txtConfiguration_LostFocus();
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int index = 1; index < StepCount; ++index)
            if (watched == torvanelabel1[index]) {
                torvanelabel1_Click(index);
                // The release is used up here, so the label does not see it.
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}
