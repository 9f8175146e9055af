/*
 * Runs the settings page for writing to a disc: it builds the controls, fills the lists of writers
 * and speeds from its own disc engine, and carries the choices to and from an INI section. The
 * native writing box is the master switch, and the other controls stay disabled until it is
 * accepted. Choosing a writer selects it in the engine and refills the speed list, so a speed has
 * to be set after the writer. Setters go through the controls, so a changed value runs the same
 * handlers as a click. Erasing and writing are passed on to the installed disc step.
 */
#include "program/disc/cdrwoptions.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "platform/system/driveinfo.h"
#include "program/disc/discstep.h"
#include "program/disc/enablecdwriting.h"
#include "program/disc/modcdops.h"
#include "program/disc/writerlists.h"
#include "program/settings/pageicons.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/designproperties.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <limits>

namespace {

// The section shared by the stored-value readers and SaveSettings(). Renaming it would leave
// settings already saved unread.
const QString CDRWSection = QStringLiteral("CDRWOptions");

int boxValue(const QCheckBox *box)
{
    // The numbers differ from Qt's own, where partially checked is 1 and checked is 2, so a plain
    // cast would swap them in the stored settings.
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// 2 greys the box; any other number than 0 ticks it.
void setBoxValue(QCheckBox *box, int value)
{
    // Qt turns the box's three-state mode on by itself when the greyed state is set. The change
    // handler connected in the constructor takes it off again once the box leaves that state.
    box->setCheckState(value == 2 ? Qt::PartiallyChecked : value != 0 ? Qt::Checked : Qt::Unchecked);
}

// A stored number: text that is no whole 16-bit number reads as a missing key (0).
int storedNumber(const IniFile &file, const QString &key)
{
    // A number out of range is dropped, not clamped: "40000" lies above 32767 and so gives 0.
    return Profile::toWhole(modProfile::GetProfileString(file, CDRWSection, key), std::numeric_limits<qint16>::min(),
                            std::numeric_limits<qint16>::max())
        .value_or(0);
}

// A stored box value: 0, 1 or 2; any other reads as 0.
int storedBox(const IniFile &file, const QString &key)
{
    const int value = storedNumber(file, key);
    // The range is checked here because setBoxValue() would tick the box for a stray number: a
    // stored 3 becomes 0 and leaves it clear.
    return value >= 0 && value <= 2 ? value : 0;
}

// A stored list index: -1 (no row) or a row of the list; any other reads as 0.
int storedIndex(const IniFile &file, const QString &key, const QComboBox &list)
{
    const int value = storedNumber(file, key);
    // The list has to be filled before this is called, since its row count is the upper limit.
    // With three rows, 2 is kept and 3 becomes 0.
    return value >= -1 && value < list.count() ? value : 0;
}

} // namespace

// The order matters: controls first, then default values and lists, then the empty property bag,
// and the signals of the stored controls last. Connected earlier, the page's own setting up would
// run the handlers and count as a change by the user.
CDRWOptions::CDRWOptions(QWidget *parent)
    : AppearancePage(QStringLiteral("CDRWOptions"), QSize(5850, 5160), parent)
    , CDWriterXP1(new DiscEngine(this))
{
    CDWriterXP1->setObjectName(QStringLiteral("m_CDWriterXP"));
    placeHeading(QStringLiteral("CD Writing Options"), -1, QRect(105, 90, 480, 480), QRect(720, 165, 2130, 255),
                 PageIcons::disc());

    auto check = [this](QWidget *container, const char *name, const QString &caption, const QRect &twips) {
        return place(new QCheckBox(caption, container), QString::fromLatin1(name), twips, KeepBoth);
    };
    auto label = [this](QWidget *container, const char *name, const QString &caption, const QRect &twips,
                        Qt::Alignment alignment = Qt::AlignLeft) {
        auto *text = place(new QLabel(caption, container), QString::fromLatin1(name), twips, KeepNone);
        text->setAlignment(alignment | Qt::AlignVCenter);
        return text;
    };
    auto list = [this](QWidget *container, const char *name, const QRect &twips) {
        return place(new QComboBox(container), QString::fromLatin1(name), twips, KeepHeight);
    };
    auto line = [this](QWidget *container, const char *name, const QRect &twips) {
        return place(new QLineEdit(container), QString::fromLatin1(name), twips, KeepHeight);
    };

    chkNative = check(this, "chkNative", QStringLiteral("Native Write"), QRect(4200, 165, 1455, 255));
    lblRecorder = label(this, "lblRecorder", QStringLiteral("Drive:"), QRect(105, 690, 1005, 255), Qt::AlignRight);
    cboDevices = list(this, "cboDevices", QRect(1200, 660, 4545, 315));
    lblWriteSpeed =
        label(this, "lblWriteSpeed", QStringLiteral("Write Speed"), QRect(105, 1065, 1005, 255), Qt::AlignRight);
    cboWriteSpeed = list(this, "cboWriteSpeed", QRect(1200, 1035, 1500, 315));

    fraDiscProperties = place(new QGroupBox(QStringLiteral("Write Options"), this), QStringLiteral("fraDiscProperties"),
                              QRect(60, 1440, 5730, 3660), KeepNone);
    QWidget *frame = fraDiscProperties;
    lblVolIdentifier =
        label(frame, "lblVolIdentifier", QStringLiteral("Volume Identifier"), QRect(150, 300, 1380, 255));
    txtVolIdentifier = line(frame, "txtVolIdentifier", QRect(1575, 270, 2655, 285));
    // The limit also cuts text set by the program, so a longer identifier from a settings file is
    // shortened when it is loaded.
    txtVolIdentifier->setMaxLength(DiscEngine::VolumeLabelMax);
    chkAutoRun = check(frame, "chkAutoRun", QStringLiteral("AutoRun"), QRect(150, 645, 2000, 255));
    chkUseJoliet = check(frame, "chkUseJoliet", QStringLiteral("Include Joliet Directories (64 char file names)"),
                         QRect(150, 915, 5000, 255));
    chkMultiSession = check(frame, "chkMultiSession",
                            QStringLiteral("MultiSession (If not, existing data will be erased)"),
                            QRect(150, 1185, 5000, 255));
    cboReplace = list(frame, "cboReplace", QRect(450, 1455, 3780, 315));
    chkFinalizeDisc = check(frame, "chkFinalizeDisc", QStringLiteral("Finalize Disc (No Further Writing Possible)"),
                            QRect(150, 1830, 5000, 255));
    chkTestWrite = check(frame, "chkTestWrite",
                         QStringLiteral("Test Write Mode (Data will not be written to the media)"),
                         QRect(150, 2100, 5000, 255));
    fraOnlyWrite = place(new QGroupBox(QStringLiteral("       Only write to CD with this Volume Label "), frame),
                         QStringLiteral("fraOnlyWrite"), QRect(150, 2415, 5430, 660), KeepNone);
    txtOnlyWrite = line(fraOnlyWrite, "txtOnlyWrite", QRect(150, 270, 4080, 285));
    // The switch sits over the blanks that open the frame's caption.
    chkOnlyWrite = check(frame, "chkOnlyWrite", QString(), QRect(240, 2400, 225, 210));
    // The switch is a sibling of the frame it controls, not a child. Qt disables a container's
    // children along with it, so a box inside the frame could not be clicked to enable it again.
    // Being created later, it also lies on top of the frame.
    switchOnCaption(chkOnlyWrite, fraOnlyWrite);
    Label1 = label(frame, "Label1", QStringLiteral("Verify"), QRect(150, 3195, 600, 255));
    cboVerify = list(frame, "cboVerify", QRect(810, 3165, 1500, 315));
    // The row number is the value that is stored and returned by Verify(): 0 for complete, 1 for
    // fast. Reordering the rows would change the meaning of saved settings.
    cboVerify->addItems({QStringLiteral("Complete"), QStringLiteral("Fast")});
    chkEject = check(frame, "chkEject", QStringLiteral("Eject CD on completion"), QRect(2700, 3195, 2500, 255));

    txtVolIdentifier->setText(QStringLiteral("Pendrel"));
    chkUseJoliet->setChecked(true);
    chkEject->setChecked(true);
    // These match chkMultiSession and chkOnlyWrite, which start unticked.
    cboReplace->setEnabled(false);
    fraOnlyWrite->setEnabled(false);
    txtOnlyWrite->setEnabled(false);

    // Needs cboWriteSpeed to exist already, because selecting the first writer fills the speed
    // list too.
    LoadDriveCombo();
    LoadReplaceCombo();
    m_CDWriterXP = CDWriterXP1;
    // An empty bag stands for the defaults: Verify goes to row 0 and everything but chkNative is
    // disabled.
    ReadProperties({});

    connectEngine();
    connect(cboDevices, &QComboBox::currentIndexChanged, this, &CDRWOptions::cboDevices_Click);
    // Each box's handling runs on every change of its value, by the user or by the
    // program. A greyed value is only ever set by the program: the user's clicks toggle.
    const auto onChange = [this](QCheckBox *box, void (CDRWOptions::*handler)()) {
        // Listens to the state and not to clicks, so that LoadSettings() and the setters get the
        // same handling as the user.
        connect(box, &QCheckBox::stateChanged, this, [this, box, handler](int state) {
            if (state != Qt::PartiallyChecked)
                box->setTristate(false);
            if (handler)
                (this->*handler)();
            // A change the handling refused (native writing off again) is none.
            if (box->checkState() == state)
                markChanged();
        });
    };
    onChange(chkNative, &CDRWOptions::chkNative_Click);
    onChange(chkAutoRun, &CDRWOptions::chkAutoRun_Click);
    onChange(chkMultiSession, &CDRWOptions::chkMultiSession_Click);
    onChange(chkOnlyWrite, &CDRWOptions::chkOnlyWrite_Click);
    // These boxes control nothing else on the page, so a change only marks it as changed.
    for (QCheckBox *box : {chkUseJoliet, chkFinalizeDisc, chkTestWrite, chkEject})
        onChange(box, nullptr);
    for (QLineEdit *text : {txtVolIdentifier, txtOnlyWrite})
        connect(text, &QLineEdit::textChanged, this, &CDRWOptions::markChanged);
    // The writer and speed lists are left out: SaveSettings() does not write them, so choosing
    // another row there is no change to the settings.
    for (QComboBox *stored : {cboReplace, cboVerify})
        connect(stored, &QComboBox::currentIndexChanged, this, &CDRWOptions::markChanged);

    finishConstruction();
}

CDRWOptions::~CDRWOptions() = default;

// Creation ----------------------------------------------------------------------------

void CDRWOptions::LoadDriveCombo()
{
    // With no writer found, the list stays as it is and no device is selected, so the speed list
    // is not filled either.
    if (CDWriterXP1->DeviceCount() <= 0)
        return;
    cboDevices->clear();
    mintCurrentDrive = -1;
    for (int i = 0; i < CDWriterXP1->DeviceCount(); ++i) {
        // Each row carries its drive letter as item data, which writerRow() and ReloadCD() rely
        // on. Rows are added in device order, so a row number is also the engine's device number.
        cboDevices->addItem(WriterLists::deviceRow(*CDWriterXP1, i), CDWriterXP1->DeviceDriveLetter(i));
    }
    if (cboDevices->count() > 0) {
        // The handler is called directly because the constructor has not connected the signal yet.
        // Setting row 0 might not raise it anyway, as Qt makes the first item added to an empty
        // list current.
        cboDevices->setCurrentIndex(0);
        cboDevices_Click();
    }
}

void CDRWOptions::LoadReplaceCombo()
{
    // Clearing and filling move the current row. Blocked, those steps do not reach markChanged().
    const QSignalBlocker quiet(cboReplace);
    cboReplace->clear();
    cboReplace->addItems({QStringLiteral("Prompt (No Overwrite if scheduled)"),
                          QStringLiteral("Overwrite previous session file"), QStringLiteral("DO NOT Overwrite")});
    // Qt selects row 0 while filling, so the empty choice has to be restored. SaveSettings()
    // writes it as 0, the prompt.
    cboReplace->setCurrentIndex(-1);
}

void CDRWOptions::LoadWriteSpeedCombo()
{
    // The speed asked for is not tied to a device number here, so the device must be selected in
    // the engine first, as cboDevices_Click() does.
    WriterLists::fillSpeedList(*cboWriteSpeed, CDWriterXP1->MaxWriteSpeed());
}

void CDRWOptions::cboDevices_Click()
{
    const int row = cboDevices->currentIndex();
    // A device the engine refuses is recorded as -1, although its row stays selected in the list.
    // The speeds are refilled in either case.
    mintCurrentDrive = qint16(CDWriterXP1->SelectDevice(row) ? row : -1);
    LoadWriteSpeedCombo();
}

void CDRWOptions::ReadProperties(const QVariantMap &bag)
{
    readAppearance(bag);
    EnableInterface(false);
    // A number without a row falls back to 0: with two rows, 1 is kept and 2 becomes 0.
    const int verify = DesignProperties::read<qint16>(bag, QStringLiteral("Verify"), 0);
    cboVerify->setCurrentIndex(verify >= 0 && verify < cboVerify->count() ? verify : 0);
}

QVariantMap CDRWOptions::WriteProperties() const
{
    QVariantMap bag;
    writeAppearance(bag);
    // Key, type and default must stay the same as in ReadProperties(), or a saved page would read
    // back differently.
    DesignProperties::write<qint16>(bag, QStringLiteral("Verify"), qint16(cboVerify->currentIndex()), 0);
    return bag;
}

// The boxes' handling ---------------------------------------------------------------

void CDRWOptions::chkNative_Click()
{
    // A greyed box counts as off here, since only the value 1 switches the interface on.
    const bool on = NativeWrite() == 1;
    // A template names no destination: there the box only switches the interface.
    if (window()->objectName() != u"frmTemplate") {
        // Switching on is accepted only if the window's destination leads to a listed writer.
        // Switching off skips this test.
        if (on && !IsCDRWDriveLetter(destination())) {
            // The flag silences the message only. The box is still taken back below.
            if (!RunState::OverrideChanged)
                MManipulateMsgBox::MessageBox(
                    window(),
                    QStringLiteral("The currently selected target drive does not appear to be a supported CD Writer. "
                                   "\r\nIn order to use Native writing, select the writer as the destination."),
                    MsgBoxStyle::Information);
            // Off again as if never switched on: nothing changed.
            {
                // Without the blocker, unticking would enter this handler again from within
                // itself. The outer change handler then finds the box in another state than the
                // one reported and does not mark the page as changed.
                const QSignalBlocker quiet(chkNative);
                chkNative->setTristate(false);
                chkNative->setCheckState(Qt::Unchecked);
            }
            // Returns before EnableCDWriting(), so a refused switch leaves the rest of the window
            // alone.
            EnableInterface(false);
            return;
        }
        modFunctions::EnableCDWriting(window(), !on);
    }
    EnableInterface(on);
}

void CDRWOptions::chkAutoRun_Click()
{
    // Any value but 0 warns, so a greyed box does too.
    if (Autorun() != 0 && !RunState::OverrideChanged)
        MManipulateMsgBox::MessageBox(
            window(), QStringLiteral("Warning - AutoRun will not run correctly if there are spaces in the destination filename"),
            MsgBoxStyle::Information);
}

void CDRWOptions::chkMultiSession_Click()
{
    // A greyed box enables the list as well, unlike in chkOnlyWrite_Click(), where only 1 does.
    cboReplace->setEnabled(MultiSession() != 0);
}

void CDRWOptions::chkOnlyWrite_Click()
{
    const bool on = OnlyWriteCK() == 1;
    fraOnlyWrite->setEnabled(on);
    txtOnlyWrite->setEnabled(on);
}

void CDRWOptions::EnableInterface(bool bEnabled)
{
    // The page's own controls, inside frames too; the controls' inner parts follow them.
    const std::function<void(QWidget *)> walk = [&](QWidget *container) {
        // chkNative is passed over because it is the way to switch the page on again. Group boxes
        // are entered because a control disabled on its own stays disabled in Qt when its
        // container is enabled.
        for (QWidget *control : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control == chkNative || control->isWindow())
                continue;
            control->setEnabled(bEnabled);
            if (qobject_cast<QGroupBox *>(control))
                walk(control);
        }
    };
    walk(this);
}

void CDRWOptions::EnableControl(bool blnEnable)
{
    // A fixed set, narrower than what EnableInterface() reaches: the multisession, replace, volume
    // label check and verify controls keep their state.
    for (QWidget *control : std::initializer_list<QWidget *>{cboDevices, cboWriteSpeed, chkFinalizeDisc, chkTestWrite,
                                                             chkEject, chkUseJoliet, chkAutoRun, txtVolIdentifier})
        control->setEnabled(blnEnable);
    if (QWidget *main = ProgramWindows::mainWindow()) {
        if (blnEnable)
            main->unsetCursor();
        else
            main->setCursor(Qt::WaitCursor);
    }
    // Lets the disabled controls and the cursor be drawn before the caller goes on. Other pending
    // events run here too, so handlers may have changed the page by the time this returns.
    QCoreApplication::processEvents();
}

// Writers and the destination ---------------------------------------------------------

int CDRWOptions::writerRow(const QString &text) const
{
    // Looks for the writer in three steps, from exact to broad: the text as given, the path with
    // its links resolved, and last the device of the drive that holds the path. The result is a
    // row of cboDevices, or -1.
    if (text.isEmpty())
        return -1;
    // A destination names a pseudo-drive's file as a folder ("…/disc.iso/"), and may
    // reach a writer through a link.
    for (const QString &name : {text, QFileInfo(text).canonicalFilePath()}) {
        // Cleaning the path drops the closing slash, so "/tmp/disc.iso/" matches a row stored as
        // "/tmp/disc.iso". A path that does not exist has an empty canonical form, and the test
        // below keeps that from matching a row with empty data.
        const int named = cboDevices->findData(QDir::cleanPath(name), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!name.isEmpty() && named >= 0)
            return named;
    }
    const QString device = DriveInfoProvider::instance().driveFor(text).device;
    return device.isEmpty() ? -1 : cboDevices->findData(device, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

bool CDRWOptions::IsCDRWDriveLetter(const QString &sDriveLetter) const
{
    return writerRow(sDriveLetter) >= 0;
}

qint16 CDRWOptions::SelectDestinationWriter(const QString &destination)
{
    const int row = writerRow(destination.isEmpty() ? this->destination() : destination);
    // Changing the row raises the signal that selects the device and refills the speeds. A
    // destination that matches no writer keeps the present one, so the returned number does not
    // prove a match; IsCDRWDriveLetter() tells that.
    if (row >= 0 && row != cboDevices->currentIndex())
        cboDevices->setCurrentIndex(row);
    return Device();
}

QString CDRWOptions::WriterName() const
{
    return Device() >= 0 ? cboDevices->itemText(Device()) : QString();
}

QString CDRWOptions::destination() const
{
    // Looked up by name on each call, so the current text is read. A window without such a field
    // gives an empty destination, which matches no writer.
    const QWidget *dest = NamedControls::find(window(), QStringLiteral("txtDest"));
    return dest ? NamedControls::text(*dest) : QString();
}

// Settings ------------------------------------------------------------------------------

void CDRWOptions::LoadSettings(const QString &pZVBFile)
{
    // A configuration that cannot be read leaves the controls as they are.
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    // A missing key reads as 0 and not as the page's initial value, so a file without UseJoliet or
    // Eject unticks boxes that start ticked.
    setUseJoliet(storedBox(*file, QStringLiteral("UseJoliet")));
    setAutorun(storedBox(*file, QStringLiteral("AutoRun")));
    setMultiSession(storedBox(*file, QStringLiteral("MultiSession")));
    setFinalizeDisc(storedBox(*file, QStringLiteral("FinalizeDisc")));
    setTestWrite(storedBox(*file, QStringLiteral("TestWrite")));
    setEject(storedBox(*file, QStringLiteral("Eject")));
    // Outside a template this runs the destination check in chkNative_Click(), so the window's
    // destination must be filled in before the settings are loaded. Otherwise a stored 1 is turned
    // off again.
    setNativeWrite(storedBox(*file, QStringLiteral("NativeWrite")));
    setVolIdentifier(modProfile::GetProfileString(*file, CDRWSection, QStringLiteral("VolIdentifier")));
    setOnlyWriteCK(storedBox(*file, QStringLiteral("OnlyWriteCK")));
    setOnlyWriteText(modProfile::GetProfileString(*file, CDRWSection, QStringLiteral("OnlyWriteText")));
    cboReplace->setCurrentIndex(storedIndex(*file, QStringLiteral("Replace"), *cboReplace));
    setVerify(qint16(storedIndex(*file, QStringLiteral("Verify"), *cboVerify)));
}

void CDRWOptions::SaveSettings(IniFile &document)
{
    // Values go into the caller's document under the keys LoadSettings() reads. Keep the two lists
    // of keys in step.
    auto write = [&](const char *key, const QString &value) {
        document.setValue(CDRWSection, QString::fromLatin1(key), value);
    };
    write("UseJoliet", QString::number(UseJoliet()));
    write("AutoRun", QString::number(Autorun()));
    write("MultiSession", QString::number(MultiSession()));
    write("FinalizeDisc", QString::number(FinalizeDisc()));
    write("TestWrite", QString::number(TestWrite()));
    write("Eject", QString::number(Eject()));
    write("NativeWrite", QString::number(NativeWrite()));
    write("VolIdentifier", VolIdentifier());
    write("OnlyWriteCK", QString::number(OnlyWriteCK()));
    write("OnlyWriteText", OnlyWriteText());
    // A list without a selection has index -1, which is written as 0, the first row.
    write("Replace", QString::number(qMax(0, cboReplace->currentIndex())));
    write("Verify", QString::number(qMax(0, cboVerify->currentIndex())));
}

void CDRWOptions::SetXZip(ZipEngine &)
{
}

bool CDRWOptions::Validate(bool, bool)
{
    return false;
}

// Members ---------------------------------------------------------------------------------

int CDRWOptions::NativeWrite() const { return boxValue(chkNative); }
// The value may not stay: if the handler refuses the destination, NativeWrite() gives 0 again
// right after a call with 1.
void CDRWOptions::setNativeWrite(int value) { setBoxValue(chkNative, value); }
int CDRWOptions::Autorun() const { return boxValue(chkAutoRun); }
void CDRWOptions::setAutorun(int value) { setBoxValue(chkAutoRun, value); }
int CDRWOptions::UseJoliet() const { return boxValue(chkUseJoliet); }
void CDRWOptions::setUseJoliet(int value) { setBoxValue(chkUseJoliet, value); }
int CDRWOptions::MultiSession() const { return boxValue(chkMultiSession); }
void CDRWOptions::setMultiSession(int value) { setBoxValue(chkMultiSession, value); }
int CDRWOptions::FinalizeDisc() const { return boxValue(chkFinalizeDisc); }
void CDRWOptions::setFinalizeDisc(int value) { setBoxValue(chkFinalizeDisc, value); }
int CDRWOptions::TestWrite() const { return boxValue(chkTestWrite); }
void CDRWOptions::setTestWrite(int value) { setBoxValue(chkTestWrite, value); }
int CDRWOptions::Eject() const { return boxValue(chkEject); }
void CDRWOptions::setEject(int value) { setBoxValue(chkEject, value); }
int CDRWOptions::OnlyWriteCK() const { return boxValue(chkOnlyWrite); }
void CDRWOptions::setOnlyWriteCK(int value) { setBoxValue(chkOnlyWrite, value); }

QString CDRWOptions::VolIdentifier() const { return txtVolIdentifier->text(); }
void CDRWOptions::setVolIdentifier(const QString &value) { txtVolIdentifier->setText(value); }
QString CDRWOptions::OnlyWriteText() const { return txtOnlyWrite->text(); }
void CDRWOptions::setOnlyWriteText(const QString &value) { txtOnlyWrite->setText(value); }

qint16 CDRWOptions::Verify() const
{
    return qint16(cboVerify->currentIndex());
}

void CDRWOptions::setVerify(qint16 value)
{
    // A number out of range is ignored and the present row kept, where storedIndex() would give 0.
    // With two rows, -1 to 1 are taken and 2 is not.
    if (value >= -1 && value < cboVerify->count())
        cboVerify->setCurrentIndex(value);
}

QString CDRWOptions::Speed() const
{
    return cboWriteSpeed->currentText();
}

void CDRWOptions::setSpeed(const QString &value)
{
    // The text must equal a row exactly. A speed the selected writer does not list leaves the
    // choice unchanged.
    const int row = cboWriteSpeed->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        cboWriteSpeed->setCurrentIndex(row);
}

// The buffer figures are shown in labels of the main window, not on this page. Their getters give
// an empty text, and their setters do nothing, when the label is not found.
QWidget *CDRWOptions::mainWindowLabel(const char *name) const
{
    return NamedControls::find(ProgramWindows::mainWindow(), QLatin1String(name));
}

QString CDRWOptions::DriveBufferPercent() const
{
    const QWidget *label = mainWindowLabel("lblDriveBuffer");
    return label ? NamedControls::text(*label) : QString();
}

void CDRWOptions::setDriveBufferPercent(const QString &value)
{
    if (QWidget *label = mainWindowLabel("lblDriveBuffer"))
        NamedControls::setText(*label, value);
}

QString CDRWOptions::ReadBufferPercent() const
{
    const QWidget *label = mainWindowLabel("lblReadBuffer");
    return label ? NamedControls::text(*label) : QString();
}

void CDRWOptions::setReadBufferPercent(const QString &value)
{
    if (QWidget *label = mainWindowLabel("lblReadBuffer"))
        NamedControls::setText(*label, value);
}

// The disc and the disc step --------------------------------------------------------------

double CDRWOptions::DiscFreeBytes() const
{
    // Without an engine the result is 0, which a caller cannot tell from a disc with no room left.
    return m_CDWriterXP ? double(DiscEngine::BlocksToBytes(m_CDWriterXP->FreeBlocks(1), 1)) : 0.0;
}

bool CDRWOptions::BurnProofSupported() const
{
    return m_CDWriterXP && m_CDWriterXP->BurnProofSupported();
}

void CDRWOptions::CancelWrite()
{
    if (m_CDWriterXP)
        m_CDWriterXP->CancelWrite();
}

bool CDRWOptions::CheckCDRW()
{
    DiscStep *step = DiscStep::installed();
    // With no step installed the answer is false, while DoEraseCD() and DoWriteCD() answer true in
    // that case.
    return step && step->CheckCDRW();
}

bool CDRWOptions::DoEraseCD(Presence presence)
{
    DiscStep *step = DiscStep::installed();
    return !step || step->DoEraseCD(presence);
}

bool CDRWOptions::DoWriteCD()
{
    DiscStep *step = DiscStep::installed();
    return !step || step->DoWriteCD();
}

CDRWNativeWrite::NextDisc CDRWOptions::TakeNextDisc()
{
    DiscStep *step = DiscStep::installed();
    // With no step installed, the result is made here, with its first member true and the second
    // empty.
    return step ? step->TakeNextDisc() : NextDisc{true, {}};
}

bool CDRWOptions::ReloadCD()
{
    // This is the drive letter stored by LoadDriveCombo(). With no row selected it is empty, and
    // the reload is not tried.
    const QString writer = cboDevices->currentData().toString();
    return m_CDWriterXP && !writer.isEmpty() && modCDOps::ReloadCD(*m_CDWriterXP, writer);
}
