/*
 * Lets the user choose when a zip may span disks and which extra data its entries carry, and moves
 * those choices between three places. The controls themselves hold the state; the properties are
 * thin readers and writers over them. LoadSettings fills the controls from a configuration file,
 * SaveSettings writes them to a document, and SetXZip turns them into a mode number and a set of
 * flags for the engine. The span choice is one of three radio buttons but is stored as three
 * separate truth values, which is why the order of loading matters.
 */
#include "program/settings/spanningoptions.h"

#include "platform/ole/variantconvert.h"
#include "platform/zip/zipengine.h"
#include "program/settings/pageicons.h"
#include "program/store/modprofile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

namespace {

const QString SpanningSection = QStringLiteral("SpanningOptions");

// The numbers setSpanningMode receives. They do not reach the configuration file, which holds a
// truth value for each option instead.
enum SpanMode : int { SpanModeNever = 0, SpanModeAlways = 1, SpanModeRemovable = 2 };

} // namespace

SpanningOptions::SpanningOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("SpanningOptions"), QSize(4920, 4065), parent)
{
    placeHeading(QStringLiteral("Spanning Options"), 3, QRect(105, 90, 480, 480), QRect(720, 165, 2130, 255),
                 PageIcons::spanning());
    fraDiskSpanning = place(new QGroupBox(QStringLiteral("If the disk gets full, span disks..."), this),
                            QStringLiteral("fraDiskSpanning"), QRect(120, 630, 4665, 1410), KeepNone);
    // All three buttons have the frame as parent, and Qt makes radio buttons with a common parent
    // exclude one another. Their rectangles therefore also count from the frame's corner, not the
    // page's.
    auto option = [this](const char *name, const QString &caption, const QRect &twips) {
        return place(new QRadioButton(caption, fraDiskSpanning), QString::fromLatin1(name), twips, KeepNone);
    };
    optRemovableDrives = option("optRemovableDrives", QStringLiteral("Only when writing to removable media"),
                                QRect(225, 375, 3255, 255));
    optAlways = option("optAlways", QStringLiteral("Always"), QRect(225, 720, 1935, 255));
    optNever = option("optNever", QStringLiteral("Never"), QRect(225, 1080, 1935, 225));

    // A local variable is enough: the page owns the frame as its parent, and EnableSpanning does
    // not touch it.
    auto *fraExtraHeaders = place(new QGroupBox(QStringLiteral("Store extra information in the zip file"), this),
                                  QStringLiteral("fraExtraHeaders"), QRect(120, 2070, 4665, 1890), KeepNone);
    auto check = [fraExtraHeaders, this](const char *name, const QString &caption, const QRect &twips) {
        return place(new QCheckBox(caption, fraExtraHeaders), QString::fromLatin1(name), twips, KeepNone);
    };
    chkExtraExtTimeStamp = check("chkExtraExtTimeStamp", QStringLiteral("All time stamps (Info-Zip data format)"),
                                 QRect(270, 360, 3000, 255));
    chkExtraFileTimes = check("chkExtraFileTimes", QStringLiteral("All time stamps (PKWare data format)"),
                              QRect(270, 705, 3015, 255));
    chkExtraUnicode = check("chkExtraUnicode", QStringLiteral("Unicode filenames"), QRect(270, 1050, 1755, 255));
    chkExtraSecurityDsc = check("chkExtraSecurityDsc", QStringLiteral("Windows NT file security and permissions"),
                                QRect(270, 1395, 3405, 255));

    // Selected before the signals are connected, so the default does not count as a change.
    optRemovableDrives->setChecked(true);

    // An option becoming selected and a box changing state mark the change; an option
    // cleared alone does not.
    for (QRadioButton *button : {optRemovableDrives, optAlways, optNever}) {
        // Going from Always to Never sends two signals, one for the button cleared and one for the
        // button selected. The test lets only the second through, so the change is marked once.
        connect(button, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected)
                markChanged();
        });
    }
    for (QCheckBox *box : {chkExtraExtTimeStamp, chkExtraFileTimes, chkExtraUnicode, chkExtraSecurityDsc})
        connect(box, &QCheckBox::toggled, this, &SpanningOptions::markChanged);
    finishConstruction();
}

// Serves the three span setters. Selecting clears the other two through Qt's exclusive group;
// clearing needs a detour and is skipped when the button is not selected.
void SpanningOptions::setOption(QRadioButton *option, bool value)
{
    if (value) {
        option->setChecked(true);
        return;
    }
    if (!option->isChecked())
        return;
    // Buttons of one group refuse to be cleared while exclusive.
    option->setAutoExclusive(false);
    // The button leaves the group only for this one call. It must rejoin straight after, or
    // selecting another option later would leave this one selected beside it. Clearing Always this
    // way leaves none of the three selected.
    option->setChecked(false);
    option->setAutoExclusive(true);
}

bool SpanningOptions::SpanRemovable() const
{
    return optRemovableDrives->isChecked();
}

void SpanningOptions::setSpanRemovable(bool value)
{
    setOption(optRemovableDrives, value);
}

bool SpanningOptions::SpanAlways() const
{
    return optAlways->isChecked();
}

void SpanningOptions::setSpanAlways(bool value)
{
    setOption(optAlways, value);
}

bool SpanningOptions::SpanNever() const
{
    return optNever->isChecked();
}

void SpanningOptions::setSpanNever(bool value)
{
    setOption(optNever, value);
}

// Reads as a number and not a truth value, because the extra entries are stored as 0 or 1 in the
// file.
int SpanningOptions::ExtraExtTimeStamp() const
{
    return chkExtraExtTimeStamp->isChecked() ? 1 : 0;
}

// The number itself is not kept: after setting -1 the property reads 1.
void SpanningOptions::setExtraExtTimeStamp(int value)
{
    chkExtraExtTimeStamp->setChecked(value != 0);
}

int SpanningOptions::ExtraFileTimes() const
{
    return chkExtraFileTimes->isChecked() ? 1 : 0;
}

void SpanningOptions::setExtraFileTimes(int value)
{
    chkExtraFileTimes->setChecked(value != 0);
}

int SpanningOptions::ExtraSecurityDsc() const
{
    return chkExtraSecurityDsc->isChecked() ? 1 : 0;
}

void SpanningOptions::setExtraSecurityDsc(int value)
{
    chkExtraSecurityDsc->setChecked(value != 0);
}

int SpanningOptions::ExtraUnicode() const
{
    return chkExtraUnicode->isChecked() ? 1 : 0;
}

void SpanningOptions::setExtraUnicode(int value)
{
    chkExtraUnicode->setChecked(value != 0);
}

// Covers only the span choice; the boxes for extra information keep their state.
void SpanningOptions::EnableSpanning(bool pEnabled)
{
    for (QWidget *control : QList<QWidget *>{optRemovableDrives, optAlways, optNever, fraDiskSpanning})
        control->setEnabled(pEnabled);
}

void SpanningOptions::LoadSettings(const QString &pZVBFile)
{
    // When the configuration cannot be read, the page keeps what it shows.
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    // Text that is neither a truth value nor a number reads as False. The option read
    // last with True stays selected.
    auto span = [&](const char *key) {
        const QString text = modProfile::GetProfileString(*file, SpanningSection, QString::fromLatin1(key));
        return !text.isEmpty() && VariantConvert::toBool(text).value_or(false);
    };
    // The last True wins. With SpanAlways and SpanRemovable both True, Always is selected first,
    // the False for Never changes nothing, and selecting Removable then clears Always. With all
    // three False, the option selected before is cleared as its turn comes and none remains.
    setSpanAlways(span("SpanAlways"));
    setSpanNever(span("SpanNever"));
    setSpanRemovable(span("SpanRemovable"));
    setExtraExtTimeStamp(readFlag(*file, SpanningSection, QStringLiteral("ExtraExtTimeStamp")));
    setExtraFileTimes(readFlag(*file, SpanningSection, QStringLiteral("ExtraFileTimes")));
    setExtraSecurityDsc(readFlag(*file, SpanningSection, QStringLiteral("ExtraSecurityDsc")));
    setExtraUnicode(readFlag(*file, SpanningSection, QStringLiteral("ExtraUnicode")));
}

void SpanningOptions::SaveSettings(IniFile &document)
{
    auto write = [&](const char *key, const QString &value) {
        document.setValue(SpanningSection, QString::fromLatin1(key), value);
    };
    // All three are written each time, so a True left in the document from an earlier choice is
    // overwritten.
    write("SpanRemovable", VariantConvert::boolText(SpanRemovable()));
    write("SpanAlways", VariantConvert::boolText(SpanAlways()));
    write("SpanNever", VariantConvert::boolText(SpanNever()));
    write("ExtraExtTimeStamp", QString::number(ExtraExtTimeStamp()));
    write("ExtraFileTimes", QString::number(ExtraFileTimes()));
    write("ExtraSecurityDsc", QString::number(ExtraSecurityDsc()));
    write("ExtraUnicode", QString::number(ExtraUnicode()));
}

void SpanningOptions::SetXZip(ZipEngine &engine)
{
    // The modes are tested in turn, and with no option selected the result is SpanModeNever.
    engine.setSpanningMode(SpanRemovable() ? SpanModeRemovable : SpanAlways() ? SpanModeAlways : SpanModeNever);
    // The flags are gathered from 0 and handed over even when no box is ticked, so the call states
    // the whole set and does not add to an earlier one.
    int flags = 0;
    if (ExtraExtTimeStamp() != 0)
        flags |= ZipSettings::ExtraExtendedTimeStamp;
    if (ExtraFileTimes() != 0)
        flags |= ZipSettings::ExtraFileTimes;
    if (ExtraSecurityDsc() != 0)
        flags |= ZipSettings::ExtraSecurityDescriptor;
    if (ExtraUnicode() != 0)
        flags |= ZipSettings::ExtraUnicode;
    engine.setExtraHeaderFlags(flags);
}

// The result tells whether a rule was broken, so false means the page is in order.
bool SpanningOptions::Validate(bool, bool)
{
    return false;
}
