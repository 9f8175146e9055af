/*
 * Holds the zip settings of a configuration: compression, what to skip when an existing zip grows,
 * splitting into pieces, and the self-extracting zip. The page's own controls hold the first
 * three; the last lives in a dialog that is created on first use and shared by loading, saving and
 * the engine set-up. Two switches, Grow and Splitting, decide which other controls can be used,
 * and they do so through their toggled signals, whether the user or a setter changes them.
 * LoadSettings fills page and dialog, SaveSettings writes both out, Validate checks the split
 * size, and SetXZip passes everything to the engine.
 */
#include "program/settings/zipoptions.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/variantconvert.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipsplitsink.h"
#include "program/settings/frmsfx.h"
#include "program/settings/pageicons.h"
#include "program/settings/storedlines.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/changemarking.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/weffects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

namespace {

const QString ZipSection = QStringLiteral("ZipOptions");
// A position in the compression list, not a strength.
constexpr int NormalLevel = 1;
// Must equal the number of entries the constructor adds to the compression list, because
// LoadSettings checks stored levels against it.
constexpr int LevelCount = 4;

// A stored 16-bit member: a whole number (halves to even) within the 16-bit range; any
// other text reads as a missing key, 0.
int readShort(const IniFile &file, const char *key)
{
    // The limits make a number such as 70000 count as no number, since 32767 is the highest a
    // 16-bit member holds.
    return Profile::toWhole(modProfile::GetProfileString(file, ZipSection, QString::fromLatin1(key)),
                            std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max())
        .value_or(0);
}

void setBox(QCheckBox *box, int value)
{
    box->setChecked(value != 0);
}

int boxValue(const QCheckBox *box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

ZipOptions::ZipOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("ZipOptions"), QSize(5580, 4125), parent)
{
    placeHeading(QStringLiteral("Zip Options"), 2, QRect(90, 60, 480, 480), QRect(645, 165, 1425, 255),
                 PageIcons::zip());
    place(new QLabel(QStringLiteral("Compression factor:"), this), QStringLiteral("lblCompLevel"),
          QRect(90, 660, 1575, 255), KeepNone);
    cmbCompLevel = place(new QComboBox(this), QStringLiteral("cmbCompLevel"), QRect(1710, 585, 1935, 315), KeepNone);
    cmdSFX = place(new QPushButton(QStringLiteral("&SFX..."), this), QStringLiteral("cmdSFX"),
                   QRect(4155, 585, 1185, 330), KeepNone);
    cmdSFX->setToolTip(QStringLiteral("Self Extracting Zip settings"));
    chkGrowExisting = place(new QCheckBox(QStringLiteral("Grow Existing Zip File"), this),
                            QStringLiteral("chkGrowExisting"), QRect(105, 1005, 1965, 195), KeepNone);

    fraSkipping = place(new QGroupBox(QStringLiteral("Do not zip files that..."), this), QStringLiteral("fraSkipping"),
                        QRect(90, 1320, 5355, 1605), KeepNone);
    auto skip = [this](const char *name, const QString &caption, const QRect &twips) {
        auto *box = place(new QCheckBox(caption, fraSkipping), QString::fromLatin1(name), twips, KeepNone);
        // The rules depend on the Grow switch, which starts clear. A toggled signal comes only
        // with a change, so the starting state has to be set by hand.
        box->setEnabled(false);
        return box;
    };
    chkSkipIfExisting = skip("chkSkipIfExisting", QStringLiteral("Are &already in the zip file"),
                             QRect(240, 315, 2655, 195));
    chkSkipIfNotExisting = skip("chkSkipIfNotExisting", QStringLiteral("Are &not already in the zip file"),
                                QRect(240, 630, 2775, 195));
    chkSkipIfOlderDate = skip("chkSkipIfOlderDate", QStringLiteral("Are ol&der than files already in the zip file"),
                              QRect(240, 945, 3855, 195));
    chkSkipIfOlderVersion = skip("chkSkipIfOlderVersion",
                                 QStringLiteral("Are older &versions than files already in the zip file"),
                                 QRect(240, 1260, 3855, 195));

    fraSplit = place(new QGroupBox(QStringLiteral("Splitting"), this), QStringLiteral("fraSplit"),
                     QRect(90, 2955, 5355, 1035), KeepNone);
    chkSplitting = place(new QCheckBox(QStringLiteral("C&reate a zip file that is split into smaller pieces"), fraSplit),
                         QStringLiteral("chkSplitting"), QRect(225, 285, 3735, 255), KeepNone);
    lblSplitSize = place(new QLabel(QStringLiteral("I want the zip file to be split into pieces of"), fraSplit),
                         QStringLiteral("lblSplitSize"), QRect(225, 645, 3015, 255), KeepNone);
    txtSplitSize = place(new QLineEdit(fraSplit), QStringLiteral("txtSplitSize"), QRect(3225, 615, 930, 285),
                         KeepHeight);
    lblK = place(new QLabel(QStringLiteral("kbytes."), fraSplit), QStringLiteral("lblK"), QRect(4215, 645, 495, 255),
                 KeepNone);
    keepInLine({lblSplitSize, txtSplitSize, lblK});
    // Disabled by hand for the same reason: Splitting starts clear and has sent no signal yet.
    for (QWidget *control : QList<QWidget *>{lblSplitSize, txtSplitSize, lblK})
        control->setEnabled(false);

    // The list is filled at every creation; the filling marks nothing.
    const QSignalBlocker quiet(cmbCompLevel);
    // Each entry carries the strength for the engine as its data, while the file stores the
    // entry's position. Reordering the entries would change the meaning of configurations already
    // saved.
    cmbCompLevel->addItem(QStringLiteral("Maximum"), 9);
    cmbCompLevel->addItem(QStringLiteral("Normal"), 6);
    cmbCompLevel->addItem(QStringLiteral("Low"), 1);
    cmbCompLevel->addItem(QStringLiteral("No Compression"), 0);
    cmbCompLevel->setCurrentIndex(NormalLevel);

    connect(chkGrowExisting, &QCheckBox::toggled, this, &ZipOptions::growSwitch);
    connect(chkSplitting, &QCheckBox::toggled, this, &ZipOptions::splittingSwitch);
    for (QCheckBox *box : {chkSkipIfExisting, chkSkipIfNotExisting, chkSkipIfOlderDate, chkSkipIfOlderVersion})
        connect(box, &QCheckBox::toggled, this, &ZipOptions::markChanged);
    connect(txtSplitSize, &QLineEdit::textChanged, this, &ZipOptions::markChanged);
    // Typing marks the change at each key, but the check for small pieces waits until the entry is
    // finished; otherwise the first digit of a larger size could already bring up the message.
    connect(txtSplitSize, &QLineEdit::editingFinished, this, &ZipOptions::splitSizeEntered);
    // Only the user's choice marks the change; CompLevel selects with signals blocked.
    connect(cmbCompLevel, &QComboBox::currentIndexChanged, this, &ZipOptions::markChanged);
    connect(cmdSFX, &QPushButton::clicked, this, &ZipOptions::cmdSFX_Click);
    finishConstruction();
}

// Creates the dialog at the first call and returns the same one afterwards. The page is its parent
// and so deletes it.
frmSfx &ZipOptions::Sfx()
{
    if (!m_Sfx)
        m_Sfx = new frmSfx(this);
    return *m_Sfx;
}

// Switching Grow off also clears the skip rules, so switching it on again does not bring the old
// ticks back.
void ZipOptions::growSwitch()
{
    const bool grow = chkGrowExisting->isChecked();
    for (QCheckBox *box : {chkSkipIfExisting, chkSkipIfNotExisting, chkSkipIfOlderDate, chkSkipIfOlderVersion}) {
        box->setEnabled(grow);
        if (!grow)
            box->setChecked(false);
    }
    fraSkipping->setEnabled(grow);
    markChanged();
}

// Tells the user that a small size will be raised; the text in the field stays as typed. It is
// silent for text that is no size, for 0, for sizes of at least the minimum, and while
// RunState::OverrideChanged is set.
void ZipOptions::splitSizeEntered()
{
    const std::optional<qint64> piece = SplitPieceSize(SplitSize());
    if (RunState::OverrideChanged || !piece || *piece <= 0 || *piece >= ZipSplitSink::MinimumPieceSize)
        return;
    // The minimum is kept in bytes and the field counts in kbytes, hence the division.
    const QString least = QString::number(ZipSplitSink::MinimumPieceSize / 1024);
    MManipulateMsgBox::MessageBox(window(),
                                  QStringLiteral("Pieces are never smaller than %1 kbytes: the zip file will be split "
                                                 "into pieces of %1 kbytes.")
                                      .arg(least),
                                  MsgBoxStyle::Information);
}

// Unlike the skip rules, the size keeps its text while splitting is off and is there again when it
// is switched on.
void ZipOptions::splittingSwitch()
{
    const bool on = chkSplitting->isChecked();
    for (QWidget *control : QList<QWidget *>{lblSplitSize, lblK, txtSplitSize})
        control->setEnabled(on);
    markChanged();
}

void ZipOptions::cmdSFX_Click()
{
    QWidget *host = window();
    frmSfx &dialog = Sfx();
    // MakeSfx is read below, after the dialog has been shown, so that the archive name follows the
    // choice made there.
    wEffects::ShowWindow(cmdSFX, &dialog, 1, host, true);
    // A window named frmTemplate keeps its file name field as it is.
    if (host->objectName() != u"frmTemplate") {
        if (QWidget *fileName = NamedControls::find(host, QStringLiteral("txtfilename")))
            NamedControls::setText(*fileName,
                                   frmSfx::WithArchiveExtension(NamedControls::text(*fileName), dialog.MakeSfx()));
    }
    // Marked after each showing, without comparing the dialog's settings with the earlier ones.
    markChanged();
}

int ZipOptions::CompLevel() const
{
    return cmbCompLevel->currentIndex();
}

void ZipOptions::setCompLevel(int value)
{
    // Blocking the signals keeps a level set by code from marking a change, which the other
    // setters do not do. LoadSettings makes sure of the range before it calls.
    const QSignalBlocker quiet(cmbCompLevel);
    cmbCompLevel->setCurrentIndex(value);
}

int ZipOptions::GrowExisting() const
{
    return boxValue(chkGrowExisting);
}

// A real change of state runs growSwitch, so setting 0 also clears the skip rules.
void ZipOptions::setGrowExisting(int value)
{
    setBox(chkGrowExisting, value);
}

int ZipOptions::SkipIfExisting() const
{
    return boxValue(chkSkipIfExisting);
}

void ZipOptions::setSkipIfExisting(int value)
{
    setBox(chkSkipIfExisting, value);
}

int ZipOptions::SkipIfNotExisting() const
{
    return boxValue(chkSkipIfNotExisting);
}

void ZipOptions::setSkipIfNotExisting(int value)
{
    setBox(chkSkipIfNotExisting, value);
}

int ZipOptions::SkipIfOlderDate() const
{
    return boxValue(chkSkipIfOlderDate);
}

void ZipOptions::setSkipIfOlderDate(int value)
{
    setBox(chkSkipIfOlderDate, value);
}

int ZipOptions::SkipIfOlderVersion() const
{
    return boxValue(chkSkipIfOlderVersion);
}

void ZipOptions::setSkipIfOlderVersion(int value)
{
    setBox(chkSkipIfOlderVersion, value);
}

int ZipOptions::Splitting() const
{
    return boxValue(chkSplitting);
}

// A change of state runs splittingSwitch, which enables or disables the size field with it.
void ZipOptions::setSplitting(int value)
{
    setBox(chkSplitting, value);
}

QString ZipOptions::SplitSize() const
{
    return txtSplitSize->text();
}

// A new text marks a change but does not bring up the message about small pieces, since setText
// does not send editingFinished.
void ZipOptions::setSplitSize(const QString &value)
{
    txtSplitSize->setText(value);
}

// Turns kbytes as typed into whole bytes: "700" gives 716800 and "1.5" gives 1536. Text that is no
// number and negative sizes give no value, whereas "0" gives a real 0, so callers have to tell the
// two apart.
std::optional<qint64> ZipOptions::SplitPieceSize(const QString &kilobytes)
{
    bool ok = false;
    const double size = Profile::toNumber(kilobytes, &ok);
    // Sizes beyond the 64-bit range of bytes count as no number.
    if (!ok || size < 0 || size * 1024.0 >= 9.2e18)
        return std::nullopt;
    // The limit above lies just under the largest 64-bit number, about 9.22e18, so the rounded
    // size still fits the cast.
    return static_cast<qint64>(std::nearbyint(size * 1024.0));
}

void ZipOptions::EnableSplitting(bool pEnabled)
{
    for (QWidget *control : QList<QWidget *>{chkSplitting, txtSplitSize, lblSplitSize, lblK, fraSplit})
        control->setEnabled(pEnabled);
}

void ZipOptions::LoadSettings(const QString &pZVBFile)
{
    frmSfx &sfx = Sfx();
    // The dialog is reset before the file is read. Entries the file leaves empty then keep the
    // dialog's defaults and not the texts of the configuration loaded before. If the file cannot
    // be read, the dialog stays reset while the page's own controls keep their state.
    sfx.InitializeForm();
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    // The grow switch comes before the skip rules, so that it cannot clear them.
    setGrowExisting(readShort(*file, "GrowExisting"));
    const int level = readShort(*file, "CompLevel");
    // A position outside the list, such as 7, falls back to 0, which is "Maximum"; so does a
    // missing entry.
    setCompLevel(level >= 0 && level < LevelCount ? level : 0);
    setSplitting(readShort(*file, "Splitting"));
    // Read as a number and written back as text, so the field shows the number in one uniform
    // form.
    setSplitSize(VariantConvert::numberText(Profile::toNumber(modProfile::GetProfileString(*file, ZipSection, QStringLiteral("SplitSize")))));
    setSkipIfExisting(readShort(*file, "SkipIfExisting"));
    setSkipIfNotExisting(readShort(*file, "SkipIfNotExisting"));
    setSkipIfOlderDate(readShort(*file, "SkipIfOlderDate"));
    setSkipIfOlderVersion(readShort(*file, "SkipIfOlderVersion"));

    auto read = [&](const char *key) { return modProfile::GetProfileString(*file, ZipSection, QString::fromLatin1(key)); };
    const QString module = read("SfxBinaryModule");
    // There is no separate entry for the switch: a module name in the file means a self-extracting
    // zip. SaveSettings keeps to the same rule.
    sfx.chkMakeSfx->setChecked(!module.isEmpty());
    // A module text that is neither entry keeps the 32-bit entry InitializeForm chose.
    if (!module.isEmpty())
        NamedControls::selectListText(*sfx.cmbSelfBinModule, module);
    // An empty title, introduction or success text keeps the one InitializeForm put there.
    if (const QString title = read("SWindowTitle"); !title.isEmpty())
        sfx.txtSWindowTitle->setText(title);
    if (const QString intro = read("Intro"); !intro.isEmpty())
        sfx.txtIntro->setPlainText(StoredLines::decode(intro));
    if (const QString success = read("Success"); !success.isEmpty())
        sfx.txtSuccess->setPlainText(StoredLines::decode(success));
    // These three are set even when empty, since empty is a valid choice for them.
    sfx.txtDefaultFolder->setText(read("DefaultFolder"));
    sfx.txtReadme->setText(read("Readme"));
    sfx.txtIcon->setText(read("Icon"));
}

void ZipOptions::SaveSettings(IniFile &document)
{
    auto write = [&](const char *key, const QString &value) {
        document.setValue(ZipSection, QString::fromLatin1(key), value);
    };
    write("GrowExisting", QString::number(GrowExisting()));
    write("CompLevel", QString::number(CompLevel()));
    write("Splitting", QString::number(Splitting()));
    // The text is saved as typed; it becomes a number only when it is loaded or used.
    write("SplitSize", SplitSize());
    write("SkipIfExisting", QString::number(SkipIfExisting()));
    write("SkipIfNotExisting", QString::number(SkipIfNotExisting()));
    write("SkipIfOlderDate", QString::number(SkipIfOlderDate()));
    write("SkipIfOlderVersion", QString::number(SkipIfOlderVersion()));
    const frmSfx &sfx = Sfx();
    // With the switch off the entry has to go, because a name left behind would tick the switch
    // again at the next load.
    if (sfx.MakeSfx())
        write("SfxBinaryModule", sfx.cmbSelfBinModule->currentText());
    else
        document.removeKey(ZipSection, QStringLiteral("SfxBinaryModule"));
    write("SWindowTitle", sfx.txtSWindowTitle->text());
    // These two fields can hold several lines and a value in the file only one, so they are
    // encoded here and decoded in LoadSettings.
    write("Intro", StoredLines::encode(sfx.txtIntro->toPlainText()));
    write("Success", StoredLines::encode(sfx.txtSuccess->toPlainText()));
    write("DefaultFolder", sfx.txtDefaultFolder->text());
    write("Readme", sfx.txtReadme->text());
    write("Icon", sfx.txtIcon->text());
}

void ZipOptions::SetXZip(ZipEngine &engine)
{
    // Takes the entry's data and not its position: "Normal" is position 1 but strength 6. With no
    // entry selected the data is invalid and reads as 0, no compression.
    engine.setCompressionStrength(cmbCompLevel->currentData().toInt());
    // The four rules are passed on when off as well, so a rule from an earlier run does not stay
    // in force.
    engine.setSkipWhenInArchive(SkipIfExisting() != 0);
    engine.setSkipWhenNotInArchive(SkipIfNotExisting() != 0);
    engine.setSkipWhenOlderDate(SkipIfOlderDate() != 0);
    engine.setSkipWhenOlderVersion(SkipIfOlderVersion() != 0);
    // The engine keeps what a run before set, so a run without splitting says so: 0.
    engine.setSplitPieceSize(Splitting() != 0 ? SplitPieceSize(SplitSize()).value_or(0) : 0);
    Sfx().SetZip(engine);
}

// Returns true when the rule is broken, false when the page is in order. The only rule concerns
// the split size, and only while splitting is on.
bool ZipOptions::Validate(bool ShowMessage, bool SetFocus)
{
    constexpr int PageNumber = 2;
    constexpr int WizardStep = 7;
    // Painted valid before the test, so that a mark from an earlier failure goes once the size is
    // right.
    paintValid(*txtSplitSize);
    const QString size = SplitSize();
    // With splitting on, "650" passes, while an empty field, "0" and "abc" fail. An unusable size
    // does no harm while splitting is off, as SetXZip then ignores it.
    if (Splitting() == 0 || (!size.isEmpty() && size != u"0" && SplitPieceSize(size)))
        return false;
    failRule({txtSplitSize}, txtSplitSize, QStringLiteral("You must specify Size for the split files!"), ShowMessage,
             SetFocus, PageNumber, WizardStep);
    return true;
}
