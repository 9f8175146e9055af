/*
 * Builds the page's controls in code and moves their values between the screen, the configuration
 * file and the zip engine. The controls themselves hold the settings: the accessors read and write
 * them directly, so a change made by loading runs the same signal handling as one made by hand.
 * LoadSettings fills the controls, Validate checks them and SetXZip hands the engine what it needs
 * for a run. Saving has two steps in a fixed order: SaveSettings fills the document, then
 * SettingsSaved files the password once the configuration is written. Two private strings remember
 * how the last load came by its password.
 */
#include "program/settings/generaloptions.h"

#include "program/ui/designproperties.h"

#include "platform/controls/folderview.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/settings/pageicons.h"
#include "program/settings/storedlines.h"
#include "program/store/configurationpasswords.h"
#include "program/store/folderbrowse.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/passwordfile.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/cdlg.h"
#include "program/ui/designplace.h"
#include "program/ui/designproperties.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/setnodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

const QString GeneralSection = QStringLiteral("GeneralOptions");
const QString LogExtension = QStringLiteral(".ZVL");

// Any number but 0 ticks the box, so a 5 set here is read back as 1 by boxValue. QCheckBox emits
// toggled only when its state really changes; setting the value already shown runs no handler.
void setBox(QCheckBox *box, int value)
{
    box->setChecked(value != 0);
}

int boxValue(const QCheckBox *box)
{
    return box->isChecked() ? 1 : 0;
}

// A child that was disabled by its own call stays disabled when its frame is enabled again, which
// is why the callers pass the fields together with their frame. The order within the list does not
// matter, since Qt remembers a child's own setting while its parent is disabled.
void enableAll(std::initializer_list<QWidget *> controls, bool enabled)
{
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

// The first item equal to text (case counts), or -1.
int exactItem(const QComboBox *box, const QString &text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

// The order of the steps matters: controls are created first, then given their defaults, and only
// then connected, so the defaults set here run no handler, ask no question and do not call
// markChanged. A new default belongs above the first connect.
GeneralOptions::GeneralOptions(QWidget *parent)
    : AppearancePage(QStringLiteral("GeneralOptions"), QSize(6330, 3480), parent)
{
    auto *imgTitle = place(new QLabel(this), QStringLiteral("imgTitle"), QRect(60, 15, 480, 480), KeepNone);
    imgTitle->setPixmap(PageIcons::general());
    imgTitle->setAlignment(Qt::AlignCenter);
    auto *lblTitle =
        place(new QLabel(QStringLiteral("General Options"), this), QStringLiteral("lblTitle"), QRect(720, 150, 1830, 255), KeepNone);
    lblTitle->setFont(DesignPlace::font(QStringLiteral("Tahoma"), 9.75, false));

    // These small helpers give each control its object name along with its place. Other code finds
    // controls by such names through NamedControls::find, as this page does for those of the main
    // window, so renaming one can break a lookup that the compiler does not check.
    auto check = [this](QWidget *container, const char *name, const QString &caption, const QRect &twips) {
        return place(new QCheckBox(caption, container), QString::fromLatin1(name), twips, KeepWidth);
    };
    auto label = [this](QWidget *container, const char *name, const QString &caption, const QRect &twips) {
        return place(new QLabel(caption, container), QString::fromLatin1(name), twips, KeepNone);
    };
    // The lists are editable, so the text shown need not be one of the items. Code that reads a
    // choice has to allow for that, as Priority does by comparing the item with the text.
    auto combo = [this](const char *name, const QStringList &items, const QRect &twips, QWidget *container) {
        auto *box = place(new QComboBox(container), QString::fromLatin1(name), twips, KeepHeight);
        box->setEditable(true);
        box->addItems(items);
        return box;
    };
    auto frame = [this](const char *name, const QString &caption, const QRect &twips, QWidget *container) {
        return place(new QGroupBox(caption, container), QString::fromLatin1(name), twips, KeepNone);
    };
    auto line = [this](QWidget *container, const char *name, const QRect &twips) {
        return place(new QLineEdit(container), QString::fromLatin1(name), twips, KeepHeight);
    };
    auto browse = [this](QWidget *container, const char *name, const QRect &twips) {
        auto *button = place(new QToolButton(container), QString::fromLatin1(name), twips, KeepBoth);
        button->setText(QStringLiteral("..."));
        return button;
    };

    chkProcessSubFolders = check(this, "chkProcessSubFolders", QStringLiteral("&Include subfolders"),
                                 QRect(165, 510, 1680, 270));
    chkPreservePaths = check(this, "chkPreservePaths", QStringLiteral("S&tore paths in zip file"),
                             QRect(165, 840, 1830, 270));
    chkWipeTargetCK = check(this, "chkWipeTargetCK", QStringLiteral("Wipe Target"), QRect(165, 1170, 1275, 270));
    chkAutoVerify = check(this, "chkAutoVerify", QStringLiteral("Auto Verify"), QRect(165, 1500, 1260, 240));
    label(this, "lblRunPriority", QStringLiteral("Run Priority"), QRect(180, 1860, 1095, 195));
    cmbPriority = combo("cmbPriority", {QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High")},
                        QRect(1140, 1800, 1455, 315), this);
    label(this, "lblPostRun", QStringLiteral("Post Run"), QRect(180, 2280, 855, 195));
    cmbPostRun = combo("cmbPostRun",
                       {QStringLiteral("No Action"), QStringLiteral("Shutdown"), QStringLiteral("Force Shutdown")},
                       QRect(1140, 2220, 1455, 315), this);

    // Each frame's switch is a box of its own over the blanks that open the caption.
    fraTemp = frame("fraTemp", QStringLiteral("      Temporary Files"), QRect(60, 2730, 2655, 675), this);
    txPathForTempText = line(fraTemp, "txPathForTempText", QRect(105, 255, 2055, 285));
    cmdBrowseTemp = browse(fraTemp, "cmdBrowseTemp", QRect(2205, 225, 330, 330));

    fraComment = frame("fraComment", QStringLiteral("      Comment"), QRect(2805, 135, 3420, 960), this);
    txCommentText = place(new QPlainTextEdit(fraComment), QStringLiteral("txCommentText"), QRect(180, 285, 3090, 600),
                          KeepHeight);
    txCommentText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txCommentText->setTabChangesFocus(true);

    fraLog = frame("fraLog", QStringLiteral("      Write to log"), QRect(2805, 1155, 3420, 1500), this);
    lblFileName = label(fraLog, "lblFileName", QStringLiteral("FileName"), QRect(195, 285, 765, 225));
    lblFileName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txLog = line(fraLog, "txLog", QRect(1065, 225, 1830, 288));
    cmdBrowseLog = browse(fraLog, "cmdBrowseLog", QRect(2940, 195, 330, 330));
    lblLogLevel = label(fraLog, "lblLogLevel", QStringLiteral("Level"), QRect(315, 660, 600, 225));
    lblLogLevel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbLogLevel = combo("cmbLogLevel",
                        {QStringLiteral("Minimal"), QStringLiteral("Error/Warning"), QStringLiteral("Full")},
                        QRect(1065, 585, 1680, 315), fraLog);
    // Filling an empty QComboBox selects its first item. The log level is therefore set back to no
    // selection and the priority moved to "Normal", while the post-run box keeps its first item,
    // "No Action".
    cmbLogLevel->setCurrentIndex(-1);
    cmbPriority->setCurrentIndex(1);
    // The two radio buttons get a group box of their own because Qt makes radio buttons with the
    // same parent exclude each other; ticking one clears the other without further code.
    auto *fraLogging = frame("fraLogging", QString(), QRect(600, 915, 2220, 495), fraLog);
    optAppend[0] = place(new QRadioButton(QStringLiteral("Append"), fraLogging),
                         NamedControls::arrayMemberName(QStringLiteral("optAppend"), 0), QRect(90, 165, 945, 240),
                         KeepNone);
    optAppend[1] = place(new QRadioButton(QStringLiteral("Overwrite"), fraLogging),
                         NamedControls::arrayMemberName(QStringLiteral("optAppend"), 1), QRect(1170, 150, 1005, 255),
                         KeepNone);
    optAppend[1]->setChecked(true);

    fraPassword = frame("fraPassword", QStringLiteral("       Password"), QRect(2805, 2730, 3420, 660), this);
    txEncryptCodeText = line(fraPassword, "txEncryptCodeText", QRect(150, 255, 3120, 288));
    // Only dots show what was typed.
    txEncryptCodeText->setEchoMode(QLineEdit::Password);

    // The four switches are children of the page, not of the frames they control. Unticking one
    // disables its frame, and Qt disables a frame's children with it, so a switch inside the frame
    // could not be ticked again.
    chkPathForTemp = check(this, "chkPathForTemp", QString(), QRect(150, 2715, 225, 210));
    chkCommentCK = check(this, "chkCommentCK", QString(), QRect(2925, 105, 225, 252));
    chkLog = check(this, "chkLog", QString(), QRect(2910, 1125, 240, 255));
    chkEncryptCode = check(this, "chkEncryptCode", QString(), QRect(2910, 2700, 225, 255));
    switchOnCaption(chkPathForTemp, fraTemp);
    switchOnCaption(chkCommentCK, fraComment);
    switchOnCaption(chkLog, fraLog);
    switchOnCaption(chkEncryptCode, fraPassword);

    chkProcessSubFolders->setChecked(true);
    chkPreservePaths->setChecked(true);
    txPathForTempText->setToolTip(
        QStringLiteral("If no path is specified, the default Windows temp directory will be used."));
    // Matches the four switches, which start clear. Their handlers run only on a change, so
    // without this call the fields would be usable while their switch is off.
    enableAll({txPathForTempText, cmdBrowseTemp, txCommentText, lblFileName, txLog, cmdBrowseLog, lblLogLevel,
               cmbLogLevel, optAppend[0], optAppend[1], txEncryptCodeText},
              false);

    // Also runs when setCommentCK changes the box, so a loaded configuration enables the comment
    // field without extra code in LoadSettings.
    connect(chkCommentCK, &QCheckBox::toggled, this, [this](bool ticked) {
        enableAll({fraComment, txCommentText}, ticked);
        markChanged();
    });
    connect(chkEncryptCode, &QCheckBox::toggled, this, [this](bool ticked) {
        enableAll({fraPassword, txEncryptCodeText}, ticked);
        markChanged();
    });
    connect(chkLog, &QCheckBox::toggled, this, [this](bool ticked) {
        markChanged();
        enableAll({txLog, fraLog, cmdBrowseLog, cmbLogLevel, lblLogLevel, lblFileName, optAppend[0], optAppend[1]},
                  ticked);
    });
    connect(chkPathForTemp, &QCheckBox::toggled, this, &GeneralOptions::chkPathForTemp_Click);
    connect(chkWipeTargetCK, &QCheckBox::toggled, this, &GeneralOptions::chkWipeTargetCK_Click);
    connect(chkProcessSubFolders, &QCheckBox::toggled, this, [this] {
        applySubfolders();
        markChanged();
    });
    for (QCheckBox *box : {chkPreservePaths, chkAutoVerify})
        connect(box, &QCheckBox::toggled, this, &GeneralOptions::markChanged);
    for (QLineEdit *text : {txEncryptCodeText, txLog, txPathForTempText})
        connect(text, &QLineEdit::textChanged, this, &GeneralOptions::markChanged);
    connect(txCommentText, &QPlainTextEdit::textChanged, this, &GeneralOptions::markChanged);
    // Choices that an edit of only these would otherwise lose at close.
    for (QComboBox *box : {cmbPriority, cmbPostRun, cmbLogLevel})
        connect(box, &QComboBox::currentTextChanged, this, &GeneralOptions::markChanged);
    // Listening to one of the pair is enough: the two exclude each other, so choosing either one
    // toggles "Append".
    connect(optAppend[0], &QRadioButton::toggled, this, &GeneralOptions::markChanged);
    connect(cmdBrowseLog, &QToolButton::clicked, this, &GeneralOptions::cmdBrowseLog_Click);
    connect(cmdBrowseTemp, &QToolButton::clicked, this, &GeneralOptions::cmdBrowseTemp_Click);
    // Lets eventFilter see when the log name loses the focus, the moment at which its extension is
    // completed.
    txLog->installEventFilter(this);

    // A page newly placed on its host: the appearance's defaults, no post-run value.
    readAppearance({});
    finishConstruction();
}

// The stored PostRunCombo value is only held for WriteProperties to give back; it does not touch
// the post-run box, whose choice comes from LoadSettings or setPostRun.
void GeneralOptions::ReadProperties(const QVariantMap &bag)
{
    readAppearance(bag);
    m_PostRunCombo = DesignProperties::read<QVariant>(bag, QStringLiteral("PostRunCombo"), 0);
}

QVariantMap GeneralOptions::WriteProperties() const
{
    QVariantMap bag;
    writeAppearance(bag);
    // An empty value counts as 0, its default.
    DesignProperties::write<QVariant>(bag, QStringLiteral("PostRunCombo"),
                                      m_PostRunCombo.isValid() ? m_PostRunCombo : QVariant(0), 0);
    return bag;
}

// Acts before txLog handles the event itself and then returns the base class's answer, so the
// focus change still reaches the field. Returning true here instead would keep it from the field.
bool GeneralOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txLog && event->type() == QEvent::FocusOut)
        txLog_LostFocus();
    return AppearancePage::eventFilter(watched, event);
}

// The ending is compared in lower case, so "run.zvl" and "run.ZVL" stay as they are, while "run"
// becomes "run.ZVL" and "run.txt" becomes "run.txt.ZVL". An empty name stays empty, which lets
// Validate report it as missing. A changed name passes through textChanged and so marks the page
// as changed.
void GeneralOptions::txLog_LostFocus()
{
    const QString name = txLog->text();
    if (!name.isEmpty() && !name.right(4).toLower().endsWith(QStringLiteral(".zvl")))
        txLog->setText(name + LogExtension);
}

// Runs on every change of the box, whether by a click or through setPathforTemp. Turning the
// temporary file off while the page named "CDRWOptions" has NativeWrite on asks first, because
// both cannot hold together: Yes sets NativeWrite to 0, any other answer ticks the box again.
void GeneralOptions::chkPathForTemp_Click()
{
    const bool ticked = chkPathForTemp->isChecked();
    enableAll({fraTemp, txPathForTempText, cmdBrowseTemp}, ticked);
    QWidget *main = ProgramWindows::mainWindow();
    QWidget *cdPage = main ? NamedControls::find(main, QStringLiteral("CDRWOptions")) : nullptr;
    // The question is left out while modProfile::InInitialize is set, and also when there is no
    // main window or no such page on it. Code that clears the box outside that phase must expect a
    // message box.
    if (!ticked && !modProfile::InInitialize && cdPage && cdPage->property("NativeWrite").toInt() != 0) {
        const int answer = MManipulateMsgBox::MessageBox(
            main,
            QStringLiteral("Disabling Temporary file will have the effect of \r\n"
                           "disabling Native Writing.  Do you wish to continue?"),
            MsgBoxStyle::YesNo | MsgBoxStyle::Question);
        if (answer == MsgBoxStyle::Yes) {
            cdPage->setProperty("NativeWrite", 0);
            MManipulateMsgBox::MessageBox(main, QStringLiteral("Native Writing Disabled"), MsgBoxStyle::Information);
        } else {
            // Ticked again, this box's handling runs once more.
            chkPathForTemp->setChecked(true);
        }
    }
    markChanged();
}

// Also reached from setchkWipeTarget, so loading a configuration that ticks the box shows the
// message unless RunState::OverrideChanged is set at that time.
void GeneralOptions::chkWipeTargetCK_Click()
{
    if (chkWipeTargetCK->isChecked() && !RunState::OverrideChanged)
        MManipulateMsgBox::MessageBox(window(), QStringLiteral("Wipe Target is only effective when spanning removable media"),
                                      MsgBoxStyle::Information);
    markChanged();
}

void GeneralOptions::applySubfolders()
{
    // The host's own tree: the template editor has none.
    QWidget *host = window();
    // Without a folder tree of that name in this window the cast gives null and nothing happens.
    // The tree takes the switch before SetNodes marks it, so the marking works with the new
    // setting.
    if (auto *tree = qobject_cast<FolderView *>(NamedControls::find(host, QStringLiteral("dirSource")))) {
        tree->setIncludeSubfolders(chkProcessSubFolders->isChecked());
        modCommon::SetNodes(host);
    }
}

void GeneralOptions::cmdBrowseLog_Click()
{
    MainWindowLink *link = MainWindowLink::find();
    if (!link)
        return;
    CDlg &dialog = link->CommonDialog();
    QWidget *main = ProgramWindows::mainWindow();
    const QWidget *dest = NamedControls::find(main, QStringLiteral("txtDest"));
    const QWidget *name = NamedControls::find(main, QStringLiteral("txtFileName"));
    const QString destination = dest ? NamedControls::text(*dest) : QString();
    // The suggested name needs an open configuration file.
    if (!destination.isEmpty() && name && !NamedControls::text(*name).isEmpty() && !modProfile::ZVBFile.isEmpty()) {
        // The log is suggested under the configuration's own name: the last three characters are
        // replaced, so "daily.ZVB" gives "daily.ZVL". The qMin keeps chopped within its allowed
        // range for a name shorter than three characters.
        dialog.setInitDir(destination);
        dialog.setFileName(modProfile::ZVBFile.chopped(qMin<qsizetype>(3, modProfile::ZVBFile.size()))
                           + QStringLiteral("ZVL"));
    } else {
        dialog.setInitDir(AppPath::programFolder());
    }
    dialog.setCancelError(false);
    dialog.setFilter(QStringLiteral("Pendrel LogFiles (*.ZVL)|*.ZVL"));
    dialog.ShowOpen(window());
    if (!dialog.OpenCancelled() && !dialog.FileName().isEmpty())
        setLogFileName(dialog.FileName());
}

void GeneralOptions::cmdBrowseTemp_Click()
{
    const QString folder = modFolderBrowse::FolderBrowse(
        ProgramWindows::mainWindow(), QStringLiteral("Select the folder that is to be used for the compressed file(s)"),
        52);
    // A cancelled picker changes nothing.
    if (!folder.isEmpty())
        setPathForTempText(folder);
}

int GeneralOptions::chkWipeTarget() const { return boxValue(chkWipeTargetCK); }
void GeneralOptions::setchkWipeTarget(int value) { setBox(chkWipeTargetCK, value); }
int GeneralOptions::CommentCK() const { return boxValue(chkCommentCK); }
void GeneralOptions::setCommentCK(int value) { setBox(chkCommentCK, value); }
int GeneralOptions::EncryptCode() const { return boxValue(chkEncryptCode); }
void GeneralOptions::setEncryptCode(int value) { setBox(chkEncryptCode, value); }
int GeneralOptions::PathforTemp() const { return boxValue(chkPathForTemp); }
void GeneralOptions::setPathforTemp(int value) { setBox(chkPathForTemp, value); }
int GeneralOptions::PreservePaths() const { return boxValue(chkPreservePaths); }
void GeneralOptions::setPreservePaths(int value) { setBox(chkPreservePaths, value); }
int GeneralOptions::AutoVerify() const { return boxValue(chkAutoVerify); }
void GeneralOptions::setAutoVerify(int value) { setBox(chkAutoVerify, value); }
int GeneralOptions::UseLog() const { return boxValue(chkLog); }
void GeneralOptions::setUseLog(int value) { setBox(chkLog, value); }
int GeneralOptions::ProcessSubfolders() const { return boxValue(chkProcessSubFolders); }

// The tree has to be marked again even when the value is the one already shown, for example when
// two configurations loaded in turn both include subfolders. toggled stays silent in that case, so
// applySubfolders is called directly; when the state does change, the handler calls it, and it
// runs once either way.
void GeneralOptions::setProcessSubfolders(int value)
{
    const bool ticked = value != 0;
    if (chkProcessSubFolders->isChecked() != ticked)
        chkProcessSubFolders->setChecked(ticked); // its handling passes the switch on
    else
        applySubfolders();
}

QString GeneralOptions::CommentText() const { return txCommentText->toPlainText(); }
void GeneralOptions::setCommentText(const QString &value) { txCommentText->setPlainText(value); }
QString GeneralOptions::EncryptCodeText() const { return txEncryptCodeText->text(); }
void GeneralOptions::setEncryptCodeText(const QString &value) { txEncryptCodeText->setText(value); }
QString GeneralOptions::LogFileName() const { return txLog->text(); }
void GeneralOptions::setLogFileName(const QString &value) { txLog->setText(value); }
QString GeneralOptions::PathForTempText() const { return txPathForTempText->text(); }
void GeneralOptions::setPathForTempText(const QString &value) { txPathForTempText->setText(value); }
int GeneralOptions::LogLevel() const { return cmbLogLevel->currentIndex(); }

void GeneralOptions::setLogLevel(int value)
{
    // The list has three items, so 0 to 2 select one and a value such as 3 or -1 clears the
    // selection.
    cmbLogLevel->setCurrentIndex(value >= 0 && value < cmbLogLevel->count() ? value : -1);
}

int GeneralOptions::Priority() const
{
    // A typed text that is no item selects none.
    const int index = cmbPriority->currentIndex();
    // With an editable box the index can stay on an item while another text is shown. If "Normal"
    // is selected and "Low" is then put in as text, the index may still be 1, but the item's text
    // differs from the text shown and the result is -1.
    return index >= 0 && cmbPriority->itemText(index) == cmbPriority->currentText() ? index : -1;
}

void GeneralOptions::setPriority(int value)
{
    // A value outside the list also empties the text. SaveSettings then writes an empty priority,
    // which LoadSettings takes as "Normal".
    cmbPriority->setCurrentIndex(value >= 0 && value < cmbPriority->count() ? value : -1);
}

QString GeneralOptions::PostRun() const { return cmbPostRun->currentText(); }
void GeneralOptions::setPostRun(const QString &value)
{
    // A stored choice selects its item, so that the run's status panel takes it over.
    const int item = cmbPostRun->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Selecting the item moves the index along with the text. A text that is no item can only be
    // shown, and PostRun returns it all the same because it reads the text, not the index.
    if (item >= 0)
        cmbPostRun->setCurrentIndex(item);
    else
        cmbPostRun->setEditText(value);
}
bool GeneralOptions::AppendLog() const { return optAppend[0]->isChecked(); }
void GeneralOptions::setAppendLog(bool value) { optAppend[value ? 0 : 1]->setChecked(true); }

// Fills the controls through the setters, so every value that differs from the one shown runs its
// handler. A configuration that cannot be read leaves the controls as they were; only the two
// notes about the password are emptied, since they belong to the file loaded before.
void GeneralOptions::LoadSettings(const QString &pZVBFile)
{
    m_PasswordUnread.clear();
    m_PasswordInConfiguration.clear();
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    auto text = [&](const char *key) { return modProfile::GetProfileString(*file, GeneralSection, QString::fromLatin1(key)); };
    auto flag = [&](const char *key) { return readFlag(*file, GeneralSection, QString::fromLatin1(key)); };

    setProcessSubfolders(flag("ProcessSubfolders"));
    setPreservePaths(flag("PreservePaths"));
    setAutoVerify(flag("AutoVerify"));
    setPathforTemp(flag("PathForTemp"));
    setPathForTempText(text("PathForTempText"));
    // Has to come before the password is fetched below: the keyring is asked only when
    // EncryptCode(), read from the box just set, says that encryption is on.
    setEncryptCode(flag("EncryptCode"));
    // A file written before the keyring kept passwords still holds the password; a save
    // moves it into the keyring (or the user-only file). A keyring that cannot be read
    // leaves it empty.
    QString password = text("EncryptCodeText");
    // Remembered as loaded, so that a later save can tell whether the password is still the one in
    // the file or has been edited since.
    m_PasswordInConfiguration = password;
    if (password.isEmpty() && EncryptCode() != 0) {
        // None stored is the missing password the checks name; a keyring that did not
        // answer is said as such.
        const Keyring::Result read = ConfigurationPasswords::read(pZVBFile, password);
        if (read != Keyring::Result::Found)
            password.clear();
        if (read == Keyring::Result::Failed)
            m_PasswordUnread = QStringLiteral("The archive password could not be read from the keyring "
                                              "(it is locked or cannot be reached).");
    }
    setEncryptCodeText(password);
    setCommentCK(flag("CommentCK"));
    setCommentText(StoredLines::decode(text("CommentText")));
    setchkWipeTarget(flag("chkWipeTarget"));
    setUseLog(flag("UseLog"));
    // Only the exact text "True", as SaveSettings writes it, selects "Append". Anything else, a
    // missing key included, selects "Overwrite".
    setAppendLog(text("AppendLog") == u"True");
    // Text that is no number reads 0 like every number key; a number that names no
    // level selects none.
    const QString level = text("LogLevel");
    bool isNumber = false;
    Profile::toNumber(level, &isNumber);
    // Examples: "1" selects "Error/Warning", "abc" is no number and selects "Minimal", and the
    // "-1" that SaveSettings writes for no selection leaves the list without one again.
    setLogLevel(isNumber ? Profile::toWhole(level, -1, 2).value_or(-1) : 0);

    QString postRun = text("PostRun");
    if (postRun.isEmpty() || postRun == u"0")
        postRun = QStringLiteral("No Action");
    if (const int item = exactItem(cmbPostRun, postRun); item >= 0)
        cmbPostRun->setCurrentIndex(item);

    QString priority = text("Priority");
    if (priority.isEmpty() || priority == u"0")
        priority = QStringLiteral("Normal");
    if (const int item = exactItem(cmbPriority, priority); item >= 0)
        cmbPriority->setCurrentIndex(item);
    // Shown even when the text is no item: a stored "Low" appears as typed text, Priority gives -1
    // for it, and the next save writes "Low" back unchanged.
    cmbPriority->setEditText(priority);

    setLogFileName(text("LogFileName"));
}

// Only fills the document and does not write the file itself. The comment passes through
// StoredLines::encode and has to be read back with decode, as LoadSettings does. Priority and
// post-run action are stored as their texts, the log level as its position, so rewording an item
// of the first two affects existing files, and so does reordering the log levels.
void GeneralOptions::SaveSettings(IniFile &document)
{
    auto write = [&](const char *key, const QString &value) {
        document.setValue(GeneralSection, QString::fromLatin1(key), value);
    };
    write("ProcessSubFolders", QString::number(ProcessSubfolders()));
    write("PreservePaths", QString::number(PreservePaths()));
    write("AutoVerify", QString::number(AutoVerify()));
    write("PathForTemp", QString::number(PathforTemp()));
    write("PathForTempText", PathForTempText());
    write("EncryptCode", QString::number(EncryptCode()));
    // The password goes to the keyring once the file is written (SettingsSaved); one the
    // file held already stays in it until it is kept there.
    if (keepsPasswordInConfiguration())
        write("EncryptCodeText", EncryptCodeText());
    write("CommentCK", QString::number(CommentCK()));
    write("CommentText", StoredLines::encode(CommentText()));
    write("chkWipeTarget", QString::number(chkWipeTarget()));
    write("UseLog", QString::number(UseLog()));
    write("AppendLog", AppendLog() ? QStringLiteral("True") : QStringLiteral("False"));
    write("LogLevel", QString::number(LogLevel()));
    write("Priority", cmbPriority->currentText());
    write("PostRun", PostRun());
    write("LogFileName", LogFileName());
}

// True only while encryption is on and the password has not been edited since the load. If the
// file held "abc" and the field now says "abcd", the result is false and SaveSettings does not
// write the new password to the configuration.
bool GeneralOptions::keepsPasswordInConfiguration() const
{
    return EncryptCode() != 0 && !m_PasswordInConfiguration.isEmpty() && EncryptCodeText() == m_PasswordInConfiguration;
}

// Expects the configuration to be on disk already, because it may delete a key from that file.
// With encryption off the password counts as empty even if the field still holds text, and the
// stored entry is forgotten.
void GeneralOptions::SettingsSaved(const QString &pZVBFile)
{
    using ConfigurationPasswords::Kept;
    const QString password = EncryptCode() != 0 ? EncryptCodeText() : QString();
    // Without a password nothing is lost when the keyring cannot be reached (an old
    // entry only stays where it was), so only a password that was not kept is told.
    if (password.isEmpty()) {
        ConfigurationPasswords::forget(pZVBFile);
        return;
    }
    // Decided once before storing, because the outcome may empty m_PasswordInConfiguration, on
    // which the answer depends, and the message for Kept::Nowhere needs it too.
    const bool inConfiguration = keepsPasswordInConfiguration();
    const Kept kept = ConfigurationPasswords::store(pZVBFile, password);
    // The key leaves the configuration only after the password has been kept elsewhere, so a
    // failed store does not lose it. If the deletion fails, the remembered password stays set; the
    // next save then writes the key again and retries the move.
    if (kept != Kept::Nowhere && inConfiguration
        && Profile::deleteKey(pZVBFile, GeneralSection, QStringLiteral("EncryptCodeText")))
        m_PasswordInConfiguration.clear();
    switch (kept) {
    case Kept::InKeyring:
    case Kept::StillInFile:
        break;
    case Kept::PutInFile: {
        // The password went to the file in both cases. A keyring that answers now did not take it,
        // while one that does not answer could not be asked, and the message words the two
        // differently.
        const bool refused = ConfigurationPasswords::keyring().answers();
        MManipulateMsgBox::MessageBox(
            window(),
            (refused ? QStringLiteral("The password could not be stored in the keyring, so it stays in the file ")
                     : QStringLiteral("The password is kept in the file "))
                + ShownName::escaped(PasswordFile::path())
                + (refused ? QStringLiteral(", which only you may read and write, until the keyring takes it.")
                           : QStringLiteral(", which only you may read and write: no keyring (Secret Service) answers "
                                            "on this desktop. It moves into the keyring as soon as one answers.")),
            MsgBoxStyle::OKOnly | MsgBoxStyle::Information);
        break;
    }
    case Kept::Nowhere:
        MManipulateMsgBox::MessageBox(window(),
                                      inConfiguration ? QStringLiteral("The password could not be stored in the keyring; "
                                                                       "it stays in the configuration file, as it was.")
                                                      : QStringLiteral("The password could not be stored in the keyring."),
                                      MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
        break;
    }
}

// Reads the controls as they are and checks nothing; a missing password or folder is found by
// Validate, not here.
void GeneralOptions::SetXZip(ZipEngine &engine)
{
    engine.setRecurseSubfolders(ProcessSubfolders() != 0);
    engine.setStorePaths(PreservePaths() != 0);
    engine.setUseTempFile(PathforTemp() != 0);
    engine.setTempFileFolder(PathForTempText());
    // Clearing the box must send an empty password, or the engine would go on using the one from
    // an earlier run.
    engine.setRunSwitch(true);
    // Written every time: the engine keeps its settings from one run to the next.
    engine.setPassword(EncryptCode() != 0 ? EncryptCodeText() : QString());
    engine.setEncryptionMethod(ZipSettings::EncryptionAes256);
}

// Returns true when something is wrong, not when all is well. The marks of an earlier check are
// cleared first, then the log, temporary folder, password and comment are each tested without
// stopping at the first failure, so one call can report several fields.
bool GeneralOptions::Validate(bool ShowMessage, bool SetFocus)
{
    for (QWidget *field : QList<QWidget *>{txLog, txPathForTempText, txEncryptCodeText, txCommentText})
        paintValid(*field);
    bool failed = false;
    // Gives back whether the rule failed, so that a second rule for the same field can be skipped,
    // and records any failure in the result of the whole check.
    auto rule = [&](bool fails, QWidget *field, const QString &message) {
        if (!fails)
            return false;
        failed = true;
        failRule({field}, field, message, ShowMessage, SetFocus, 0, 5);
        return true;
    };
    rule(UseLog() != 0 && txLog->text().isEmpty(), txLog,
         QStringLiteral("You must enter a valid FileName for the LogFile!"));
    // The folder is looked up only when a path was given. An empty path is no directory either, so
    // without this nesting it would be reported twice.
    if (!rule(PathforTemp() != 0 && PathForTempText().isEmpty(), txPathForTempText,
              QStringLiteral("You must enter a valid path for the temporary file!")))
        rule(PathforTemp() != 0 && !QFileInfo(PathForTempText()).isDir(), txPathForTempText,
             QStringLiteral("Temporary directory does not exist!"));
    // When the last load could not reach the keyring, that reason replaces the general message. It
    // matters only while the field is empty; a password typed by hand satisfies the rule.
    rule(EncryptCode() != 0 && EncryptCodeText().isEmpty(), txEncryptCodeText,
         m_PasswordUnread.isEmpty() ? QStringLiteral("You must enter an encryption code!") : m_PasswordUnread);
    rule(CommentCK() != 0 && CommentText().isEmpty(), txCommentText, QStringLiteral("Please enter your comment!"));
    return failed;
}
