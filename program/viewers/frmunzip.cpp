/*
 * Lets the user set up a restore from an archive and passes the choices to the zip engine the
 * caller lends. ShowForm drives it: it fills the controls from the engine and the registry, runs
 * the dialog modally, and writes back to the engine only when the tag says the restore was
 * accepted. The button handlers work on that same engine through xCurrentZip, which is set before
 * the dialog opens and used once more by the destructor. So the engine has to outlive the dialog,
 * and a cancelled dialog leaves the engine's folder, skip rules and password as they were.
 */
#include "program/viewers/frmunzip.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/zip/zipengine.h"
#include "program/store/folderbrowse.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/ui/designplace.h"
#include "program/ui/listrows.h"
#include "program/ui/mlistview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/modzipmanager.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace {

using DesignPlace::placed;

// LoadExtractProperties reads the folder under this key and value name and Form_Unload writes it
// there; both have to use the same pair, or the folder is not found again.
const QString SettingsKey = QStringLiteral("Software\\Pendrel");
const QString LastExtractDir = QStringLiteral("LastExtractDir");

// The picker's status line, edit box, validation and resizable style.
constexpr int BrowseFlags = 116;

// The frame becomes the box's parent, so the rectangle counts from the frame's corner, not from
// the dialog's.
QCheckBox *checkBox(const char *name, const QString &caption, QWidget *frame, const QRect &twips)
{
    return placed(new QCheckBox(caption, frame), QLatin1String(name), twips);
}

} // namespace

frmUnzip::frmUnzip(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmUnzip"));
    setWindowTitle(QStringLiteral("Unzip files"));
    setFont(DesignPlace::classicFont(font()));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(6300), Twips::toPixels(5745)));

    lblExtractDirectory = placed(new QLabel(QStringLiteral("Select the folder where to restore files to:"), this),
                                 QStringLiteral("lblExtractDirectory"), QRect(120, 120, 3855, 255));
    txtExtractDirectory = placed(new QLineEdit(this), QStringLiteral("txtExtractDirectory"),
                                 QRect(120, 360, 3915, 285));
    cmdBrowse = placed(new QToolButton(this), QStringLiteral("cmdBrowse"), QRect(4110, 330, 330, 330));
    cmdBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    frFiles = placed(new QGroupBox(QStringLiteral("Files"), this), QStringLiteral("frFiles"),
                     QRect(120, 675, 3990, 1515));
    // "&Filters..." has Alt+F.
    const char *choices[] = {"&Selected Files", "&All Files", "F&iles"};
    const int tops[] = {270, 630, 1005};
    // The index of a button is its modZipManager::FileChoice: LoadFileProperties casts it back, so
    // captions and enumeration have to keep the same order. Sharing frFiles as parent is what
    // makes the three exclude each other.
    for (int index = 0; index < 3; ++index) {
        optSelected[index] = placed(new QRadioButton(QString::fromLatin1(choices[index]), frFiles),
                                    NamedControls::arrayMemberName(QStringLiteral("optSelected"), index),
                                    QRect(120, tops[index], 1800, 255));
    }
    // The masks start as "*.*", so choosing "Files" without typing anything takes every name.
    txtFilesToProcess = placed(new QPlainTextEdit(QStringLiteral("*.*"), frFiles), QStringLiteral("txtFilesToProcess"),
                               QRect(1035, 915, 2850, 540));
    txtFilesToProcess->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One mask a line: Enter starts the next one, Tab moves on to the next control.
    txtFilesToProcess->setTabChangesFocus(true);
    txtFilesToProcess->setToolTip(QStringLiteral("For multiple choices, separate each filter with a line feed."));

    fraFolders = placed(new QGroupBox(QStringLiteral("Folder options"), this), QStringLiteral("fraFolders"),
                        QRect(120, 2235, 3990, 855));
    chkProcessSubFolders = checkBox("chkProcessSubFolders", QStringLiteral("Include subfolders"), fraFolders,
                                    QRect(120, 255, 3750, 255));
    chkPreservePaths = checkBox("chkPreservePaths", QStringLiteral("Retrieve paths stored in zip file"), fraFolders,
                                QRect(120, 525, 3750, 255));
    chkProcessSubFolders->setChecked(true);
    chkPreservePaths->setChecked(true);

    // The four skip rules are independent ticks, not a choice of one; each goes to its own engine
    // setting.
    fraSkipping = placed(new QGroupBox(QStringLiteral("Do not unzip files that..."), this),
                         QStringLiteral("fraSkipping"), QRect(120, 3135, 4815, 1335));
    chkSkipIfExisting = checkBox("chkSkipIfExisting", QStringLiteral("Already exist in the destination folder"),
                                 fraSkipping, QRect(120, 255, 4575, 240));
    chkSkipIfNotExisting = checkBox("chkSkipIfNotExisting",
                                    QStringLiteral("Do not already exist in the destination folder"), fraSkipping,
                                    QRect(120, 495, 4575, 240));
    chkSkipIfOlderDate = checkBox("chkSkipIfOlderDate",
                                  QStringLiteral("Are older than files already in the destination folder"),
                                  fraSkipping, QRect(120, 735, 4575, 240));
    chkSkipIfOlderVersion = checkBox("chkSkipIfOlderVersion",
                                     QStringLiteral("Are older versions of files already in the destination folder"),
                                     fraSkipping, QRect(120, 975, 4575, 240));

    fraDefaultPassword = placed(new QGroupBox(QStringLiteral("Password protected files"), this),
                                QStringLiteral("fraDefaultPassword"), QRect(120, 4530, 3255, 1155));
    lblDefaultPassword = placed(new QLabel(QStringLiteral("Try using the following password for unzipping files:"),
                                           fraDefaultPassword),
                                QStringLiteral("lblDefaultPassword"), QRect(120, 240, 3015, 420));
    lblDefaultPassword->setWordWrap(true);
    txtDefaultPassword = placed(new QLineEdit(fraDefaultPassword), QStringLiteral("txtDefaultPassword"),
                                QRect(120, 720, 3015, 285));
    txtDefaultPassword->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of the style's own password character.
    txtDefaultPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    cmdExtract = placed(new QPushButton(QStringLiteral("&Restore"), this), QStringLiteral("cmdExtract"),
                        QRect(5010, 75, 1185, 375));
    // Enter in one of the single-line boxes starts the restore; in the mask box it still makes a
    // new line, as that box takes the key itself.
    cmdExtract->setDefault(true);
    cmdFilters = placed(new QPushButton(QStringLiteral("&Filters..."), this), QStringLiteral("cmdFilters"),
                        QRect(5010, 510, 1185, 375));
    cmdCancel = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdCancel"),
                       QRect(5010, 960, 1185, 375));
    lblFiltersSet = placed(new QLabel(QStringLiteral("Filters are set."), this), QStringLiteral("lblFiltersSet"),
                           QRect(5010, 1425, 1185, 480));
    lblFiltersSet->setWordWrap(true);
    // Stays hidden until ShowFiltersSet finds limits in the engine.
    lblFiltersSet->hide();
    ScreenFit::keepInView(*this, {cmdExtract, cmdFilters, cmdCancel, lblFiltersSet});

    connect(cmdExtract, &QPushButton::clicked, this, &frmUnzip::cmdExtract_Click);
    // Close, Escape and the close box only hide the dialog: the tag stays "0".
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBrowse, &QToolButton::clicked, this, &frmUnzip::cmdBrowse_Click);
    connect(cmdFilters, &QPushButton::clicked, this, &frmUnzip::cmdFilters_Click);
}

// Runs while the child controls still exist, since QWidget deletes them later, so the folder can
// still be read from its box. It also clears the filter limits from the engine: the caller has to
// finish the restore before it deletes the dialog.
frmUnzip::~frmUnzip()
{
    Form_Unload();
}

bool frmUnzip::ShowForm(ZipEngine &XZip, const QAbstractItemView &ListFiles)
{
    // Reset first, so that closing the dialog in any way other than an accepted restore reads as a
    // refusal.
    m_Tag = QStringLiteral("0");
    // Has to be set before the controls are loaded, as the loaders read the engine through it. It
    // is kept after the return for Form_Unload.
    xCurrentZip = &XZip;
    LoadExtractProperties(ListFiles);
    DialogRunner::exec(*this);
    if (m_Tag != u"1")
        return false;
    emit UpdateStatus(QStringLiteral("Building FileList..."));
    // Lets the status line repaint before the list is built, which holds up the event loop. Other
    // waiting events run here too.
    QCoreApplication::processEvents();
    // The dialog is closed by now, but its controls keep their state and are read from here on.
    LoadFileProperties(ListFiles);
    UpdateExtractParameters();
    return true;
}

void frmUnzip::LoadExtractProperties(const QAbstractItemView &ListFiles)
{
    const int selected = MListView::LVNumberSelected(ListFiles);
    const int count = ListRows::rowCount(ListFiles);
    // With 10 entries, 0 or 10 selected start at "All Files", while 3 selected start at "Selected
    // Files". With none selected, which includes an empty list, "Selected Files" is also disabled,
    // as it would take nothing.
    if (selected == 0 || selected == count) {
        optSelected[modZipManager::AllFiles]->setChecked(true);
        optSelected[modZipManager::SelectedFiles]->setEnabled(selected != 0);
    } else {
        optSelected[modZipManager::SelectedFiles]->setChecked(true);
    }
    LoadFolderProperties();
    LoadSkippingProperties();
    ShowFiltersSet();
    txtDefaultPassword->setText(xCurrentZip->ArchivePassword());
    txtExtractDirectory->setText(
        modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, LastExtractDir));
}

void frmUnzip::LoadFolderProperties()
{
    // Starts ticked each time, unlike the other options, which show what the engine holds.
    chkProcessSubFolders->setChecked(true);
    chkPreservePaths->setChecked(xCurrentZip->UseStoredPaths());
}

void frmUnzip::LoadSkippingProperties()
{
    chkSkipIfExisting->setChecked(xCurrentZip->SkipExisting());
    chkSkipIfNotExisting->setChecked(xCurrentZip->SkipNotExisting());
    chkSkipIfOlderDate->setChecked(xCurrentZip->SkipOlderDate());
    chkSkipIfOlderVersion->setChecked(xCurrentZip->SkipOlderVersion());
}

void frmUnzip::LoadFileProperties(const QAbstractItemView &ListFiles)
{
    // The choice if no button is checked.
    modZipManager::FileChoice choice = modZipManager::AllFiles;
    for (int index = 0; index < 3; ++index) {
        if (optSelected[index]->isChecked())
            choice = modZipManager::FileChoice(index);
    }
    // Called for every choice; for masks, the engine gets the masks on top of this below.
    modZipManager::GetSelectedFiles(*xCurrentZip, ListFiles, choice);
    if (choice != modZipManager::MaskedFiles)
        return;
    // The masks, one a line. "*.*" means every name, also one without a dot.
    const QStringList lines = txtFilesToProcess->toPlainText().split(u'\n');
    // Blank lines are passed over and spaces around a mask dropped: the lines "*.txt", "" and "
    // *.* " add the two masks "*.txt" and "*".
    for (const QString &line : lines) {
        const QString mask = line.trimmed();
        if (!mask.isEmpty())
            xCurrentZip->AddFileSpec(mask == u"*.*" ? QStringLiteral("*") : mask);
    }
}

// Writes every option, also those that are off or empty, so that nothing from an earlier restore
// stays in force. An empty password box thus replaces a password the engine held.
void frmUnzip::UpdateExtractParameters()
{
    ZipEngine &zip = *xCurrentZip;
    zip.setExtractFolder(txtExtractDirectory->text());
    zip.setRecurseSubfolders(chkProcessSubFolders->checkState() != Qt::Unchecked);
    zip.setUseStoredPaths(chkPreservePaths->checkState() != Qt::Unchecked);
    zip.setSkipExisting(chkSkipIfExisting->checkState() != Qt::Unchecked);
    zip.setSkipNotExisting(chkSkipIfNotExisting->checkState() != Qt::Unchecked);
    zip.setSkipOlderDate(chkSkipIfOlderDate->checkState() != Qt::Unchecked);
    zip.setSkipOlderVersion(chkSkipIfOlderVersion->checkState() != Qt::Unchecked);
    zip.setArchivePassword(txtDefaultPassword->text());
}

void frmUnzip::cmdExtract_Click()
{
    // Each failed check returns before the tag is set, so the dialog stays open for a correction.
    // The empty box is tested first because an empty path also counts as relative and would get
    // the other message.
    if (txtExtractDirectory->text().isEmpty()) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Select the folder where to restore files to"),
                                      MsgBoxStyle::Information, QString(), true);
        txtExtractDirectory->setFocus();
        return;
    }
    // A relative folder would land wherever the program happens to run from.
    if (QDir::isRelativePath(QDir::fromNativeSeparators(txtExtractDirectory->text().trimmed()))) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Enter the full path of the folder where to restore files to."),
                                      MsgBoxStyle::Exclamation, QString(), true);
        txtExtractDirectory->setFocus();
        return;
    }
    // Matters for the masks only: text of nothing but blank lines would give LoadFileProperties no
    // mask to add.
    if (optSelected[modZipManager::MaskedFiles]->isChecked() && txtFilesToProcess->toPlainText().trimmed().isEmpty()) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("No files to process"), MsgBoxStyle::Exclamation,
                                      QString(), true);
        return;
    }
    // ShowForm looks at this tag, not at the dialog's result code, so it has to be set by the time
    // accept() ends the modal loop.
    m_Tag = QStringLiteral("1");
    accept();
}

void frmUnzip::cmdBrowse_Click()
{
    const QString folder = modFolderBrowse::FolderBrowse(
        this, QStringLiteral("Select the folder that is to be used for the restored file(s)"), BrowseFlags);
    // A cancelled picker leaves the folder as it was.
    if (!folder.isEmpty())
        txtExtractDirectory->setText(folder);
}

void frmUnzip::cmdFilters_Click()
{
    frmFilters filters(this);
    filters.ShowForm(*xCurrentZip);
    // Asks the engine again however the filters window was closed, as limits may have been set or
    // removed.
    ShowFiltersSet();
}

// Also called while the dialog loads, so limits the engine already holds are announced from the
// start.
void frmUnzip::ShowFiltersSet()
{
    lblFiltersSet->setVisible(frmFilters::LimitsSet(*xCurrentZip));
}

void frmUnzip::Form_Unload()
{
    // The engine is null when the dialog was made but ShowForm never ran.
    if (xCurrentZip)
        frmFilters::ClearLimits(*xCurrentZip);
    // Saved after a cancel too, so a folder typed and then abandoned is offered the next time.
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, LastExtractDir,
                                   txtExtractDirectory->text());
}
