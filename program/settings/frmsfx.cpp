/*
 * Collects the settings of a self-extracting archive in a dialog and passes them to a ZipEngine.
 * The controls hold the only copy of the settings, so the dialog object must live until SetZip has
 * read them. InitializeForm fills the module list and the default texts, which the constructor
 * leaves empty, and so belongs before the first showing. One check box governs everything: it
 * enables the other fields and decides whether SetZip sets up an extractor at all.
 */
#include "program/settings/frmsfx.h"

#include "platform/system/apppath.h"
#include "platform/zip/zipengine.h"
#include "program/store/folderbrowse.h"
#include "program/store/mainwindowlink.h"
#include "program/ui/backcolour.h"
#include "program/ui/cdlg.h"
#include "program/ui/designplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The order in which InitializeForm adds these two names decides their positions, and ModuleFile
// relies on position 0 being the 16-bit one.
const QString Module16 = QStringLiteral("16-bit Self-Extractor");
const QString Module32 = QStringLiteral("32-bit Self-Extractor");

// Engine text numbers of the extractor's title and messages.
constexpr int TitleString = 1;
// Messages are numbered separately from strings: these two go to setSelfExtractorMessage, while
// TitleString goes to setSelfExtractorString.
constexpr int SuccessMessage = 0;
constexpr int IntroMessage = 3;

QToolButton *browseButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

// The window flags ask for a title bar without a close button, which leaves OK and Escape as the
// ways out.
frmSfx::frmSfx(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSfx"));
    setWindowTitle(QStringLiteral("Self-extracting zip file options"));
    // The classic dialog font of the option pages it belongs to, whatever the desktop's.
    setFont(DesignPlace::classicFont(font()));
    auto *grid = new QGridLayout(this);
    // Names a control and returns it with its own type, so creation, naming and assignment fit in
    // one statement.
    auto named = [](auto *control, const char *name) {
        control->setObjectName(QLatin1String(name));
        return control;
    };
    chkMakeSfx = named(new QCheckBox(QStringLiteral("Create a &self-extracting zip file"), this), "chkMakeSfx");
    cmbSelfBinModule = named(new QComboBox(this), "cmbSelfBinModule");
    cmbSelfBinModule->setEnabled(false);
    grid->addWidget(chkMakeSfx, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Type of self-extracting zip file:"), this), 1, 0);
    grid->addWidget(cmbSelfBinModule, 1, 1, 1, 2);

    fraStrings = named(new QGroupBox(QStringLiteral("Strings and Messages"), this), "fraStrings");
    auto *strings = new QGridLayout(fraStrings);
    txtSWindowTitle = named(new QLineEdit(fraStrings), "txtSWindowTitle");
    txtIntro = named(new QPlainTextEdit(fraStrings), "txtIntro");
    txtSuccess = named(new QPlainTextEdit(fraStrings), "txtSuccess");
    for (QPlainTextEdit *box : {txtIntro, txtSuccess}) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Lets Tab move on to the next field instead of typing a tab into the message.
        box->setTabChangesFocus(true);
        box->setFixedHeight(box->fontMetrics().lineSpacing() * 4);
    }
    strings->addWidget(new QLabel(QStringLiteral("Self-extracting zip file's title:"), fraStrings), 0, 0);
    strings->addWidget(txtSWindowTitle, 1, 0);
    strings->addWidget(new QLabel(QStringLiteral("Introduction message:"), fraStrings), 2, 0);
    strings->addWidget(txtIntro, 3, 0);
    strings->addWidget(new QLabel(QStringLiteral("Success message:"), fraStrings), 4, 0);
    strings->addWidget(txtSuccess, 5, 0);
    grid->addWidget(fraStrings, 2, 0, 1, 3);

    txtDefaultFolder = named(new QLineEdit(this), "txtDefaultFolder");
    cmdBrowseUnzip = browseButton("cmdBrowseUnzip", this);
    txtReadme = named(new QLineEdit(this), "txtReadme");
    cmbReadme = browseButton("cmbReadme", this);
    txtIcon = named(new QLineEdit(this), "txtIcon");
    cmdIcon = browseButton("cmdIcon", this);
    int row = 3;
    // Each call uses two grid rows, the label and then the box with its button. Since row is
    // captured by reference, three calls take it from 3 to 9, where the OK button goes.
    auto fileRow = [&](const QString &label, QLineEdit *box, QToolButton *button) {
        grid->addWidget(new QLabel(label, this), row++, 0, 1, 3);
        grid->addWidget(box, row, 0, 1, 2);
        grid->addWidget(button, row++, 2);
    };
    fileRow(QStringLiteral("Default folder to unzip files to:"), txtDefaultFolder, cmdBrowseUnzip);
    fileRow(QStringLiteral("Readme file to display:"), txtReadme, cmbReadme);
    fileRow(QStringLiteral("SFX file's icon:"), txtIcon, cmdIcon);

    cmdOK = named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    grid->addWidget(cmdOK, row, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(chkMakeSfx, &QCheckBox::toggled, this, &frmSfx::chkMakeSfx_Click);
    // OK, like Escape, only hides the dialog: what was entered stands.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdBrowseUnzip, &QToolButton::clicked, this, &frmSfx::cmdBrowseUnzip_Click);
    connect(cmbReadme, &QToolButton::clicked, this, [this] {
        const QString name = pickFile(QStringLiteral("Readme files (*.txt)|*.txt"), QStringLiteral("Select readme file"));
        // An empty name means nothing was picked, and the present entry stays.
        if (!name.isEmpty())
            txtReadme->setText(name);
    });
    connect(cmdIcon, &QToolButton::clicked, this, [this] {
        const QString name = pickFile(QStringLiteral("Icon files (*.ico)|*.ico"), QStringLiteral("Select icon file"));
        if (!name.isEmpty())
            txtIcon->setText(name);
    });
    // The box starts clear and has sent no toggled signal, so the fields are disabled here by
    // hand.
    chkMakeSfx_Click();
}

// Only enables and colours the fields; their contents stay, so unticking and ticking again loses
// nothing.
void frmSfx::chkMakeSfx_Click()
{
    const bool on = chkMakeSfx->isChecked();
    const QColor back = on ? BackColour::window() : BackColour::buttonFace();
    for (QWidget *box : QList<QWidget *>{txtSWindowTitle, txtIntro, txtSuccess, txtDefaultFolder, txtReadme, txtIcon}) {
        box->setEnabled(on);
        BackColour::set(*box, back);
    }
    for (QWidget *control : QList<QWidget *>{cmbSelfBinModule, cmdBrowseUnzip, cmbReadme, cmdIcon})
        control->setEnabled(on);
}

// Resets the module to 32-bit and the three texts to their defaults, overwriting what the user
// typed there. The check box, folder, readme and icon are not touched.
void frmSfx::InitializeForm()
{
    chkMakeSfx_Click();
    cmbSelfBinModule->clear();
    cmbSelfBinModule->addItems({Module16, Module32});
    cmbSelfBinModule->setCurrentIndex(1);
    txtSWindowTitle->setText(QStringLiteral("Pendrel Self Extracting File "));
    txtSuccess->setPlainText(QStringLiteral("Files successfully extracted. "));
    txtIntro->setPlainText(QStringLiteral("This program will extract some files onto your machine. "));
}

bool frmSfx::MakeSfx() const
{
    return chkMakeSfx->isChecked();
}

// Every position but 0 gives the 32-bit module, including the -1 of a list that InitializeForm has
// not filled yet.
QString frmSfx::ModuleFile(int position)
{
    return AppPath::resourceFolder()
           + (position == 0 ? QStringLiteral("/Bin/Xcdsfx16.bin") : QStringLiteral("/Bin/Xcdsfx32.bin"));
}

// Can be called whether or not the dialog was ever shown, since it reads the controls directly.
void frmSfx::SetZip(ZipEngine &XZip) const
{
    if (!MakeSfx()) {
        // The empty name replaces a module set on the same engine by an earlier call. The other
        // extractor values are left as they are.
        XZip.setSelfExtractorModule(QString());
        return;
    }
    XZip.setSelfExtractorModule(ModuleFile(cmbSelfBinModule->currentIndex()));
    XZip.setSelfExtractorString(TitleString, txtSWindowTitle->text());
    XZip.setSelfExtractorMessage(SuccessMessage, txtSuccess->toPlainText());
    XZip.setSelfExtractorMessage(IntroMessage, txtIntro->toPlainText());
    XZip.setSelfExtractorIcon(txtIcon->text());
    XZip.setSelfExtractorDefaultFolder(txtDefaultFolder->text());
    XZip.setSelfExtractorReadme(txtReadme->text());
}

// Swaps the one archive extension for the other and otherwise appends. For a self-extracting
// archive "backup.zip" becomes "backup.exe", "backup.tar" becomes "backup.tar.exe", and
// "BACKUP.EXE" stays as it is. An empty name stays empty, so it does not turn into a bare
// extension.
QString frmSfx::WithArchiveExtension(const QString &name, bool selfExtracting)
{
    const QString wanted = selfExtracting ? QStringLiteral(".exe") : QStringLiteral(".zip");
    const QString other = selfExtracting ? QStringLiteral(".zip") : QStringLiteral(".exe");
    if (name.isEmpty() || name.endsWith(wanted, Qt::CaseInsensitive))
        return name;
    if (name.endsWith(other, Qt::CaseInsensitive))
        return name.chopped(other.size()) + wanted;
    return name + wanted;
}

void frmSfx::cmdBrowseUnzip_Click()
{
    const QString folder = modFolderBrowse::FolderBrowse(
        this, QStringLiteral("Select the folder that is to be used for the compressed file(s)"),
        modFolderBrowse::BIF_EDITBOX | modFolderBrowse::BIF_VALIDATE | modFolderBrowse::BIF_STATUSTEXT);
    // A cancelled picker leaves the folder as it was.
    if (!folder.isEmpty())
        txtDefaultFolder->setText(folder);
}

// Borrows the main window's common dialog, so without a main window it returns an empty name and
// the browse buttons do nothing.
QString frmSfx::pickFile(const QString &filter, const QString &title)
{
    MainWindowLink *main = MainWindowLink::find();
    if (!main)
        return {};
    CDlg &dialog = main->CommonDialog();
    // The dialog is shared, so its settings are written anew for each use. Clearing the name keeps
    // a file chosen earlier from coming back as the answer.
    dialog.setFileName(QString());
    dialog.setFilter(filter);
    dialog.setMaxFileSize(32000);
    dialog.setDialogTitle(title);
    dialog.setInitDir(AppPath::programFolder());
    dialog.setCancelError(false);
    dialog.ShowOpen(this);
    return dialog.FileName();
}
