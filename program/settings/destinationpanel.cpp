/*
 * Builds the destination page of a configuration and links its controls so that an edit or an
 * assignment carries through to the others. Most edits end in previewChanged, which rebuilds the
 * full path shown at the top and then marks the configuration changed; the slots reach the
 * preview, the Zip page and the CD page through window(), so the panel has to stand inside its
 * host by the time they run. The host given at construction decides captions, start states and
 * connections. Handlers set other controls and so start further handlers, which is why several of
 * them end with a call that may repeat work already done.
 */
#include "program/settings/destinationpanel.h"

#include "platform/dialogs/msgboxstyle.h"
#include "program/run/destinationpaths.h"
#include "program/settings/frmsfx.h"
#include "program/settings/zipoptions.h"
#include "program/store/folderbrowse.h"
#include "program/store/modfreespace.h"
#include "program/ui/backcolour.h"
#include "program/ui/changemarking.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// The folder picker's status text, edit box, validation and new dialog style; the
// wizard's picker has no status text and no edit box of its own style.
constexpr int BrowseFlags = 116;
constexpr int WizardBrowseFlags = 52;
// The list index of "Create New File (Default)" and of "Refresh Existing File".
constexpr int CreateNewFile = 0;
// Both indexes are positions in the actions list of the constructor, so reordering that list means
// changing them too.
constexpr int RefreshExistingFile = 2;

// Hands back the pointer it was given, with its own type, so that a control can be created, named
// and stored in one expression.
template<class Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

} // namespace

// Defaults are set before the connect calls further down, so building the panel neither rebuilds
// the preview nor marks the configuration changed. The controls are owned by the panel or by
// fraCustDir through their Qt parent and are not deleted by hand.
DestinationPanel::DestinationPanel(QWidget *parent, Host host) : QWidget(parent), m_host(host)
{
    if (!inWizard())
        setObjectName(QStringLiteral("picTo"));

    txtFullPath = named(new QLineEdit(QStringLiteral("Path"), this), "txtFullPath");
    txtFullPath->setReadOnly(true);
    BackColour::set(*txtFullPath, BackColour::buttonFace());
    lblFileName = named(new QLabel(QStringLiteral("FileName"), this), "lblFileName");
    txtFileName = named(new QLineEdit(this), "txtFileName");
    BackColour::set(*txtFileName, BackColour::window());
    lblDest = named(new QLabel(QStringLiteral("Folder"), this), "lblDest");
    txtDest = named(new QLineEdit(this), "txtDest");
    txtDest->setReadOnly(true);
    cmdBrowse = named(new QPushButton(this), "cmdBrowse");
    cmdBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdBrowse->setAccessibleName(QStringLiteral("Browse"));
    lblDriveDescription = named(new QLabel(QStringLiteral("lblDriveDescription"), this), "lblDriveDescription");
    // The description of a drive with its sizes is long: it wraps onto a second line.
    lblDriveDescription->setWordWrap(true);
    // Measures two lines of text, "X" above "X", and keeps that height free, so the rows below
    // don't move when a description wraps from one line to two.
    lblDriveDescription->setMinimumHeight(
        lblDriveDescription->fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, QStringLiteral("X\nX"))
            .height());
    lblDriveDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblIfExist = named(new QLabel(QStringLiteral("Action to perform if file exists"), this), "lblIfExist");
    cmbIfExist = named(new QComboBox(this), "cmbIfExist");
    const QStringList actions = {QStringLiteral("Create New File (Default)"), QStringLiteral("Overwrite Existing File"),
                                 QStringLiteral("Refresh Existing File (See Zip Options)"),
                                 QStringLiteral("Abort Backup"), QStringLiteral("Prompt (manual only)")};
    // The item data repeats the index, 0 to 4, so an entry can be found by its number as well as
    // by its position.
    for (int index = 0; index < actions.size(); ++index)
        cmbIfExist->addItem(actions.at(index), index);
    // Adding the first item to an empty combo box selects it. Going back to -1 means that a later
    // assignment of index 0 is a real change and runs cmbIfExist_Click; without this it would pass
    // unnoticed.
    cmbIfExist->setCurrentIndex(-1);

    lblKeepLast = named(new QLabel(QStringLiteral("Keep last "), this), "lblKeepLast");
    KeepLast = named(new QLineEdit(QStringLiteral("0"), this), "KeepLast");
    KeepLast->setMaximumWidth(60);
    updownKeepLast = named(new UpDown(this), inWizard() ? "UpDown1" : "updownKeepLast");
    updownKeepLast->setRange(0, 9999);
    updownKeepLast->setBuddy(KeepLast);
    lblKeepLast2 = named(new QLabel(QStringLiteral("version(s) of deleted files"), this), "lblKeepLast2");
    // In the main window the copies row starts disabled and is enabled by cmbIfExist_Click at
    // index 0. The wizard leaves that handler before this step, so its row has to start enabled.
    if (!inWizard())
        for (QWidget *control : {static_cast<QWidget *>(lblKeepLast), static_cast<QWidget *>(KeepLast),
                                 static_cast<QWidget *>(updownKeepLast), static_cast<QWidget *>(lblKeepLast2)})
            control->setEnabled(false);
    modFunctions::AcceptOnlyNumbers(KeepLast);

    chkCustom = named(new QCheckBox(inWizard() ? QStringLiteral("Custom Directory") : QStringLiteral("Custom Directory Name"),
                                    this),
                      "chkCustom");
    fraCustDir = named(new QGroupBox(QStringLiteral("Custom Directory Options"), this), "fraCustDir");
    lblCustomDir = named(
        new QLabel(inWizard() ? QStringLiteral("Custom Directory Name") : QStringLiteral("Custom Name"), fraCustDir),
        "lblCustomDir");
    txtCusDir = named(new QLineEdit(fraCustDir), "txtCusDir");
    optAnd = named(new QRadioButton(QStringLiteral("And"), fraCustDir), "optAnd");
    optOr = named(new QRadioButton(QStringLiteral("Or"), fraCustDir), "optOr");
    // The wizard starts with And selected and leaves it to Qt to keep the pair exclusive. The main
    // window starts with neither selected.
    if (inWizard()) {
        optAnd->setChecked(true);
    } else {
        // Both may be deselected (Reset): the panel keeps them exclusive itself.
        optAnd->setAutoExclusive(false);
        optOr->setAutoExclusive(false);
    }
    chkDated = named(new QCheckBox(QStringLiteral("Dated Directories (e.g. C:\\My Dir\\MM-DD-YYYY)"), fraCustDir),
                     "chkDated");
    lblSep = named(new QLabel(QStringLiteral("Separator"), fraCustDir), "lblSep");
    cmbSep = named(new QComboBox(fraCustDir), "cmbSep");
    cmbSep->addItems({QStringLiteral("None"), QStringLiteral("-"), QStringLiteral("Space")});
    // No separator is chosen yet; chkCustom_Click takes the negative index as the sign to fill in
    // "-".
    cmbSep->setCurrentIndex(-1);
    cmdReset = named(new QPushButton(QStringLiteral("&Reset"), fraCustDir), "cmdReset");
    // The reset button is left out here and stays usable until chkCustom_Click first sets its
    // state.
    for (QWidget *control : {static_cast<QWidget *>(lblCustomDir), static_cast<QWidget *>(txtCusDir),
                             static_cast<QWidget *>(optAnd), static_cast<QWidget *>(optOr),
                             static_cast<QWidget *>(chkDated), static_cast<QWidget *>(lblSep),
                             static_cast<QWidget *>(cmbSep)})
        control->setEnabled(false);

    auto *custom = new QGridLayout(fraCustDir);
    custom->addWidget(lblCustomDir, 0, 0);
    custom->addWidget(txtCusDir, 0, 1, 1, 3);
    custom->addWidget(optAnd, 1, 1);
    custom->addWidget(optOr, 1, 2);
    custom->addWidget(chkDated, 2, 0, 1, 4);
    custom->addWidget(lblSep, 3, 0);
    custom->addWidget(cmbSep, 3, 1);
    custom->addWidget(cmdReset, 3, 3);
    custom->setColumnStretch(2, 1);

    auto *keep = new QHBoxLayout;
    keep->setSpacing(2);
    keep->addWidget(lblKeepLast);
    keep->addWidget(KeepLast);
    keep->addWidget(updownKeepLast);
    keep->addWidget(lblKeepLast2);
    keep->addStretch();

    auto *layout = new QGridLayout(this);
    layout->addWidget(txtFullPath, 0, 0, 1, 3);
    layout->addWidget(lblFileName, 1, 0);
    layout->addWidget(txtFileName, 1, 1, 1, 2);
    layout->addWidget(lblDest, 2, 0);
    layout->addWidget(txtDest, 2, 1);
    layout->addWidget(cmdBrowse, 2, 2);
    layout->addWidget(lblDriveDescription, 3, 1, 1, 2);
    layout->addWidget(lblIfExist, 4, 0, 1, 3);
    layout->addWidget(cmbIfExist, 5, 0, 1, 3);
    layout->addLayout(keep, 6, 0, 1, 3);
    layout->addWidget(chkCustom, 7, 0, 1, 3);
    layout->addWidget(fraCustDir, 8, 0, 1, 3);
    // Row 9 holds nothing and takes the spare height, which keeps the controls together at the
    // top.
    layout->setRowStretch(9, 1);
    layout->setColumnStretch(1, 1);

    connect(chkCustom, &QCheckBox::toggled, this, &DestinationPanel::chkCustom_Click);
    if (inWizard()) {
        // In the wizard the dated switch and the separator rebuild the preview without marking a
        // change, unlike the same two controls in the main window.
        const auto rebuild = [this] { modCommon::BuildTxtFullPath(window()); };
        connect(chkDated, &QCheckBox::toggled, this, rebuild);
        connect(cmbSep, &QComboBox::currentIndexChanged, this, rebuild);
        // Moving from one option to the other toggles both buttons, one off and one on. Acting on
        // the one that goes on gives a single rebuild per choice.
        for (QRadioButton *option : {optAnd, optOr})
            connect(option, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    previewChanged();
            });
    } else {
        connect(chkDated, &QCheckBox::toggled, this, &DestinationPanel::previewChanged);
        connect(cmbSep, &QComboBox::currentIndexChanged, this, &DestinationPanel::previewChanged);
        // optionChosen switches the other button off, which sends toggled(false) to the other
        // connection. The test for on ignores it, so the two connections can't call each other in
        // a circle.
        connect(optAnd, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                optionChosen(optOr);
        });
        connect(optOr, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                optionChosen(optAnd);
        });
        connect(KeepLast, &QLineEdit::textChanged, this, &DestinationPanel::markChanged);
    }
    connect(txtCusDir, &QLineEdit::textChanged, this, &DestinationPanel::txtCusDir_Change);
    connect(cmdReset, &QPushButton::clicked, this, &DestinationPanel::cmdReset_Click);
    // A user's choice counts also when it picks the entry already shown.
    connect(cmbIfExist, &QComboBox::currentIndexChanged, this, &DestinationPanel::cmbIfExist_Click);
    // Picking a different entry sends both signals and runs the handler twice. Whatever is added
    // to cmbIfExist_Click must therefore give the same result when repeated.
    connect(cmbIfExist, &QComboBox::activated, this, &DestinationPanel::cmbIfExist_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &DestinationPanel::cmdBrowse_Click);
    connect(txtDest, &QLineEdit::textChanged, this, &DestinationPanel::txtDest_Change);
    connect(txtFileName, &QLineEdit::textChanged, this, &DestinationPanel::previewChanged);
    // The extension is added when the box loses focus, not while typing, because completing a
    // half-typed name would get in the user's way.
    txtFileName->installEventFilter(this);
}

// The event is passed on after the handler, so the line edit still does its own focus-out work.
bool DestinationPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtFileName && event->type() == QEvent::FocusOut)
        txtFileName_LostFocus();
    return QWidget::eventFilter(watched, event);
}

void DestinationPanel::markChanged()
{
    modCommon::DoChanged(window());
}

// Rebuilds first and marks second, so the shown path is up to date when the window learns of the
// change.
void DestinationPanel::previewChanged()
{
    modCommon::BuildTxtFullPath(window());
    markChanged();
}

// An empty name counts as faulty even when dated folders are ticked; with the custom box unticked
// no name is faulty. Called after a change of either the tick or the name, since both decide the
// colour.
void DestinationPanel::SetCustCol()
{
    const QString name = txtCusDir->text();
    const bool faulty = chkCustom->isChecked() && (name.isEmpty() || !DestinationRule::staysInside(name));
    BackColour::set(*txtCusDir, faulty ? BackColour::failed() : BackColour::window());
}

// Ticking the box also ticks Dated Directories and unticking clears it. Code that assigns both
// boxes must therefore set chkDated after chkCustom, or its value is overwritten here.
void DestinationPanel::chkCustom_Click()
{
    const bool on = chkCustom->isChecked();
    for (QWidget *control : {static_cast<QWidget *>(txtCusDir), static_cast<QWidget *>(lblCustomDir),
                             static_cast<QWidget *>(optOr), static_cast<QWidget *>(chkDated),
                             static_cast<QWidget *>(cmbSep), static_cast<QWidget *>(lblSep)})
        control->setEnabled(on);
    // And joins a custom name with something else, so it needs a name; Or is available without
    // one.
    optAnd->setEnabled(on && !txtCusDir->text().isEmpty());
    // Only a missing choice is filled in. A separator that was already picked, "None" included,
    // survives switching the box off and on.
    if (cmbSep->currentIndex() < 0)
        cmbSep->setCurrentIndex(cmbSep->findText(QStringLiteral("-")));
    cmdReset->setEnabled(on);
    fraCustDir->setEnabled(on);
    chkDated->setChecked(on);
    SetCustCol();
    // The dated box has already caused a rebuild if its state changed. This call covers the case
    // where it had the right state before.
    previewChanged();
}

// Ticking Dated Directories runs previewChanged through its own signal if it was off; the last
// call is there for when it was already on.
void DestinationPanel::optionChosen(QRadioButton *other)
{
    other->setChecked(false);
    chkDated->setChecked(true);
    previewChanged();
}

void DestinationPanel::txtCusDir_Change()
{
    // The main window also asks for the custom tick, the same condition as in chkCustom_Click. In
    // the wizard the name alone decides.
    optAnd->setEnabled(!txtCusDir->text().isEmpty() && (inWizard() || chkCustom->isChecked()));
    SetCustCol();
    previewChanged();
}

// The assignments run the handlers of the controls they change: clearing the name disables And and
// repaints the box, and unticking chkCustom disables the custom controls along with this button.
// Deselecting And and Or sets off no handler, as their connections react to switching on.
void DestinationPanel::cmdReset_Click()
{
    txtCusDir->clear();
    cmbSep->setCurrentIndex(cmbSep->findText(QStringLiteral("-")));
    if (inWizard())
        txtDest->clear();
    chkDated->setChecked(false);
    chkCustom->setChecked(false);
    // Neither stays selected: exclusive buttons would keep one, so exclusivity is set
    // aside for the change.
    const bool exclusive = optAnd->autoExclusive();
    for (QRadioButton *option : {optAnd, optOr}) {
        option->setAutoExclusive(false);
        option->setChecked(false);
    }
    // Exclusivity comes back once both are off, and Qt doesn't select a button by itself at that
    // point. The saved value is true in the wizard and false in the main window.
    for (QRadioButton *option : {optAnd, optOr})
        option->setAutoExclusive(exclusive);
}

void DestinationPanel::cmbIfExist_Click()
{
    const int index = cmbIfExist->currentIndex();
    // The Zip page is looked up by object name in the same window, and without one this step is
    // skipped. Index 2 gives 1; the other entries, and -1 for no choice, give 0.
    if (auto *zip = window()->findChild<ZipOptions *>(QStringLiteral("ZipOptions")))
        zip->setGrowExisting(index == RefreshExistingFile ? 1 : 0);
    if (inWizard())
        return;
    // Keeping earlier copies goes with creating new files, index 0. No choice, -1, disables the
    // row as well.
    const bool keep = index == CreateNewFile;
    for (QWidget *control : {static_cast<QWidget *>(lblKeepLast), static_cast<QWidget *>(KeepLast),
                             static_cast<QWidget *>(updownKeepLast), static_cast<QWidget *>(lblKeepLast2)})
        control->setEnabled(keep);
    markChanged();
}

void DestinationPanel::cmdBrowse_Click()
{
    QWidget *host = window();
    const QString folder = modFolderBrowse::FolderBrowse(
        host, QStringLiteral("Select the folder that is to be used for the compressed file(s)"),
        inWizard() ? WizardBrowseFlags : BrowseFlags);
    // An empty result leaves the folder and the native writing setting as they were.
    if (folder.isEmpty())
        return;
    // Stored before the drive is examined, since the test below reads txtDest. The new folder
    // therefore stays even when the user declines native writing.
    txtDest->setText(folder);

    // The window's own CD page: the wizard's native writing is its own until it is saved.
    CDRWNativeWrite *nativeWrite = modFreeSpace::CDRWPage(host);
    if (modFreeSpace::IsOnDiscWriter(txtDest->text(), host)) {
        // Any answer but Yes leaves the native writing setting at its present value; it isn't
        // switched off.
        if (MManipulateMsgBox::MessageBox(
                host, QStringLiteral("This drive appears to be a supported CD Writer.  Do you wish to use Native Writing?"),
                MsgBoxStyle::YesNo | MsgBoxStyle::Question) != MsgBoxStyle::Yes)
            return;
        MManipulateMsgBox::MessageBox(host, QStringLiteral("Using Native Writing"), MsgBoxStyle::Information);
        if (nativeWrite)
            nativeWrite->setNativeWrite(1);
        return;
    }
    MManipulateMsgBox::MessageBox(host, QStringLiteral("Native Writing disabled"), MsgBoxStyle::Information);
    // Assigned only when it is on, so that a page already set to 0 isn't touched.
    if (nativeWrite && nativeWrite->NativeWrite() == 1)
        nativeWrite->setNativeWrite(0);
}

// Without a folder the custom box can't be changed, but its tick is kept and counts again once a
// folder is set.
void DestinationPanel::txtDest_Change()
{
    chkCustom->setEnabled(!txtDest->text().isEmpty());
    modCommon::BuildTxtFullPath(window());
    lblDriveDescription->setText(QStringLiteral("(The Requested Drive is ")
                                 + modFreeSpace::GetDriveDescription(txtDest->text()) + u')');
    markChanged();
}

// Without a Zip page the archive counts as not self-extracting.
void DestinationPanel::txtFileName_LostFocus()
{
    auto *zip = window()->findChild<ZipOptions *>(QStringLiteral("ZipOptions"));
    const bool selfExtracting = zip && zip->Sfx().MakeSfx();
    const QString name = frmSfx::WithArchiveExtension(txtFileName->text(), selfExtracting);
    // setText moves the cursor and drops the undo history even for equal text, so a name that is
    // already complete is left alone. A changed name runs previewChanged through textChanged.
    if (name != txtFileName->text())
        txtFileName->setText(name);
}
