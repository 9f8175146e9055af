/*
 * Builds a page of date, size and attribute filters and turns what it shows into the limits a
 * ZipEngine works with. The controls are the only store: LoadSettings fills them from the section
 * FilterOptions, SaveSettings writes them back, and SetXZip reads them straight into the engine.
 * Two radio buttons choose between a fixed date window and one counted back from today, and
 * applyDateMode enables the matching half. Validate checks the same texts through the same count
 * and sizeBytes helpers as SetXZip, so both read a text alike; SetXZip itself reports no bad
 * input.
 */
#include "program/settings/filteroptions.h"

#include "platform/clock/clock.h"
#include "platform/ole/variantconvert.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "program/settings/pageicons.h"
#include "program/store/modprofile.h"
#include "program/ui/attributechecklist.h"
#include "program/ui/backcolour.h"
#include "program/ui/dtpicker.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/updown.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>
#include <limits>

namespace {

// Loading, saving and both attribute lists go through this one name, so a change to it would leave
// the values of existing configuration files unread.
const QString FilterSection = QStringLiteral("FilterOptions");

// The item "Folder" of the attribute lists.
constexpr int FolderItem = 1;

// Counts beyond this reach before the earliest date in every unit.
constexpr qint64 CountLimit = 10'000'000;

QLabel *label(const QString &caption, QWidget *container)
{
    return new QLabel(caption, container);
}

} // namespace

// Initial values are set before the signals are connected, so filling the page does not run the
// change handlers below.
FilterOptions::FilterOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("FilterOptions"), QSize(6300, 4815), parent)
{
    placeHeading(QStringLiteral("File Filter Options"), 3, QRect(60, 30, 480, 480), QRect(705, 135, 2130, 255),
                 PageIcons::filter());

    // The rectangles here are in twips, 1440 to the inch, so this frame is about 2.7 inches wide.
    QGroupBox *fraDates = frame("fraDates", QStringLiteral("File Date:"), QRect(60, 525, 3825, 1320));
    optDates[0] = place(new QRadioButton(QStringLiteral("Date Range"), fraDates), QStringLiteral("optDates_0"),
                        QRect(555, 225, 1500, 240), KeepNone);
    optDates[1] = place(new QRadioButton(QStringLiteral("Changed in last..."), fraDates), QStringLiteral("optDates_1"),
                        QRect(2025, 225, 1560, 240), KeepNone);
    place(label(QStringLiteral("From:"), fraDates), QStringLiteral("lblMinDateToProcess"), QRect(120, 585, 1095, 255),
          KeepNone);
    txMinDateToProcess = datePicker("txMinDateToProcess", fraDates, QRect(555, 540, 1425, 285));
    place(label(QStringLiteral("To:"), fraDates), QStringLiteral("lblMaxDateToProcess"), QRect(120, 915, 330, 255),
          KeepNone);
    txMaxDateToProcess = datePicker("txMaxDateToProcess", fraDates, QRect(555, 900, 1425, 285));
    txChangedLast = place(new QLineEdit(QStringLiteral("1"), fraDates), QStringLiteral("txChangedLast"),
                          QRect(2040, 750, 315, 285), KeepHeight);
    txChangedLast->setAlignment(Qt::AlignRight);
    updownChangedLast = place(new UpDown(fraDates), QStringLiteral("updownChangedLast"), QRect(2355, 750, 240, 285),
                              KeepHeight);
    // The range binds the up-down control. The count itself is read from the text of the box,
    // where count() also takes 0 and numbers above 99.
    updownChangedLast->setRange(1, 99);
    updownChangedLast->setValue(1);
    updownChangedLast->setBuddy(txChangedLast);
    cboChangedLast = place(new QComboBox(fraDates), QStringLiteral("cboChangedLast"), QRect(2670, 720, 1005, 315),
                           KeepHeight);
    cboChangedLast->addItems({QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"),
                              QStringLiteral("years")});
    cboChangedLast->setCurrentIndex(Days);

    QGroupBox *fraAttributes = frame("fraAttributes", QStringLiteral("Limit processing based on file attributes:"),
                                     QRect(60, 1890, 6135, 2805));
    place(label(QStringLiteral("These attributes must be on:"), fraAttributes), QStringLiteral("lblRequiredAttributes"),
          QRect(525, 330, 2055, 255), KeepNone);
    lstRequiredAttributes = attributeList("lstRequiredAttributes", fraAttributes, QRect(525, 630, 2070, 2025));
    place(label(QStringLiteral("These attributes must be off:"), fraAttributes), QStringLiteral("lblExcludedAtrributes"),
          QRect(3285, 330, 2055, 255), KeepNone);
    lstExcludedAttributes = attributeList("lstExcludedAttributes", fraAttributes, QRect(3285, 630, 2070, 2025));
    // Folders are left out unless the user unticks this. The item exists only once attributeList
    // has filled the list, so the line must come after that call.
    lstExcludedAttributes->topLevelItem(FolderItem)->setCheckState(0, Qt::Checked);

    QGroupBox *fraSize = frame("fraSize", QStringLiteral("File Size:"), QRect(3945, 525, 2235, 1320));
    place(label(QStringLiteral("Minimum:"), fraSize), QStringLiteral("lblMinSizeToProcess"), QRect(120, 435, 735, 210),
          KeepNone);
    txtMinSizeToProcess = place(new QLineEdit(fraSize), QStringLiteral("txtMinSizeToProcess"),
                                QRect(915, 390, 960, 285), KeepHeight);
    place(label(QStringLiteral("Kb"), fraSize), QStringLiteral("lblk1"), QRect(1905, 450, 255, 240), KeepNone);
    place(label(QStringLiteral("Maximum:"), fraSize), QStringLiteral("lblMaxSizeToProcess"), QRect(120, 915, 750, 210),
          KeepNone);
    txtMaxSizeToProcess = place(new QLineEdit(fraSize), QStringLiteral("txtMaxSizeToProcess"),
                                QRect(915, 870, 960, 278), KeepHeight);
    place(label(QStringLiteral("Kb"), fraSize), QStringLiteral("lblk2"), QRect(1905, 930, 225, 240), KeepNone);

    optDates[0]->setChecked(true);
    // Called by hand because the toggled handler is not connected yet; without it both halves of
    // the date frame would start enabled.
    applyDateMode(true);

    // Every edit marks the configuration changed.
    for (int index : {0, 1}) {
        connect(optDates[index], &QRadioButton::toggled, this, [this, index](bool selected) {
            // Switching modes fires toggled twice, once for the button going off and once for the
            // one coming on. Acting only on the latter applies the mode and marks the change once.
            if (!selected)
                return;
            applyDateMode(index == 0);
            markChanged();
        });
    }
    for (DTPicker *picker : {txMinDateToProcess, txMaxDateToProcess}) {
        connect(picker, &DTPicker::Change, this, [this, picker] {
            modFunctions::SetDateFmt(picker);
            markChanged();
        });
    }
    for (QLineEdit *box : {txChangedLast, txtMinSizeToProcess, txtMaxSizeToProcess})
        connect(box, &QLineEdit::textChanged, this, &FilterOptions::markChanged);
    // The count box is not in this list; its text is judged by count() and refused in Validate.
    for (QLineEdit *box : {txtMinSizeToProcess, txtMaxSizeToProcess})
        modFunctions::AcceptOnlyNumbers(box);
    connect(cboChangedLast, &QComboBox::currentIndexChanged, this, &FilterOptions::markChanged);
    for (QTreeWidget *list : {lstRequiredAttributes, lstExcludedAttributes})
        connect(list, &QTreeWidget::itemChanged, this, &FilterOptions::markChanged);
    finishConstruction();
}

QGroupBox *FilterOptions::frame(const char *name, const QString &caption, const QRect &twips)
{
    return place(new QGroupBox(caption, this), QString::fromLatin1(name), twips, KeepNone);
}

// Both pickers come from here with the same limits, a check box and no date. The limits are the
// ones setPicker tests before it hands over a date.
DTPicker *FilterOptions::datePicker(const char *name, QWidget *container, const QRect &twips)
{
    auto *picker = place(new DTPicker(container), QString::fromLatin1(name), twips, KeepHeight);
    picker->setDateRange(EarliestDate, LatestDate);
    picker->setCheckBox(true);
    // No date to begin with: a date here would give every new configuration a window.
    picker->setValue(QString());
    modFunctions::SetDateFmt(picker);
    return picker;
}

QTreeWidget *FilterOptions::attributeList(const char *name, QWidget *container, const QRect &twips)
{
    auto *list = place(new QTreeWidget(container), QString::fromLatin1(name), twips, KeepNone);
    AttributeChecklist::fill(list);
    return list;
}

bool FilterOptions::dateRange() const
{
    return optDates[0]->isChecked();
}

// Must agree with the colour applyDateMode gives the count box, since Validate uses it to put that
// box back to normal.
QColor FilterOptions::countColour() const
{
    return dateRange() ? BackColour::buttonFace() : BackColour::window();
}

// Enables one half of the date frame and disables the other. The contents of the disabled half
// stay, so they are still saved and come back when the mode is switched again.
void FilterOptions::applyDateMode(bool range)
{
    txMinDateToProcess->setEnabled(range);
    txMaxDateToProcess->setEnabled(range);
    const QColor colour = range ? BackColour::buttonFace() : BackColour::window();
    txChangedLast->setEnabled(!range);
    BackColour::set(*txChangedLast, colour);
    updownChangedLast->setEnabled(!range);
    cboChangedLast->setEnabled(!range);
    BackColour::set(*cboChangedLast, colour);
}

QString FilterOptions::pickerText(const DTPicker *picker)
{
    const QVariant value = picker->Value();
    return value.isNull() ? QString() : RegionalFormat::storedForm(value.toDate());
}

// Takes the day and drops any time of day in the text. Empty text, text that does not read as a
// date and a date outside 1601 to 9999 all clear the picker, so an old value never survives a
// failed read.
void FilterOptions::setPicker(DTPicker *picker, const QString &text)
{
    const auto read = text.isEmpty() ? std::nullopt : RegionalFormat::toDateTime(text);
    if (read && read->date() >= EarliestDate && read->date() <= LatestDate)
        picker->setValue(read->date());
    else
        picker->setValue(QString());
}

// The time applies only to a day the picker holds. With no date the result is midnight of the day
// given as none, whatever time was passed.
QDateTime FilterOptions::pickerValue(const DTPicker *picker, const QDate &none, QTime time)
{
    const QVariant value = picker->Value();
    if (value.isNull())
        return RegionalFormat::localInstant(none, QTime(0, 0));
    return RegionalFormat::localInstant(value.toDate(), time);
}

QString FilterOptions::MinDateToProcess() const
{
    return pickerText(txMinDateToProcess);
}

void FilterOptions::setMinDateToProcess(const QString &value)
{
    setPicker(txMinDateToProcess, value);
    txMinDateToProcess->update();
}

QString FilterOptions::MaxDateToProcess() const
{
    return pickerText(txMaxDateToProcess);
}

void FilterOptions::setMaxDateToProcess(const QString &value)
{
    setPicker(txMaxDateToProcess, value);
}

QString FilterOptions::MinSizeToProcess() const
{
    return txtMinSizeToProcess->text();
}

void FilterOptions::setMinSizeToProcess(const QString &value)
{
    txtMinSizeToProcess->setText(value);
}

QString FilterOptions::MaxSizeToProcess() const
{
    return txtMaxSizeToProcess->text();
}

void FilterOptions::setMaxSizeToProcess(const QString &value)
{
    txtMaxSizeToProcess->setText(value);
}

// Keys are numbered from 1 while items count from 0, so the first item of the required list is
// RequiredAtt1. Any stored text but exactly "True" clears the tick, including the one the
// constructor puts on the folder item.
void FilterOptions::setTicks(QTreeWidget *list, const IniFile &file, const QString &keyBase)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString stored = modProfile::GetProfileString(file, FilterSection, keyBase + QString::number(i + 1));
        list->topLevelItem(i)->setCheckState(0, stored == u"True" ? Qt::Checked : Qt::Unchecked);
    }
}

// Uses the same numbering from 1 as setTicks and writes unticked items too, so a tick saved
// earlier in the same document is overwritten.
void FilterOptions::writeTicks(const QTreeWidget *list, IniFile &document, const QString &keyBase)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        document.setValue(FilterSection, keyBase + QString::number(i + 1),
                          VariantConvert::boolText(list->topLevelItem(i)->checkState(0) == Qt::Checked));
}

// When the configuration cannot be read the page keeps what it shows. Otherwise every control is
// overwritten through its normal setter.
void FilterOptions::LoadSettings(const QString &pZVBFile)
{
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    auto read = [&](const char *key) { return modProfile::GetProfileString(*file, FilterSection, QString::fromLatin1(key)); };
    setMinDateToProcess(read("MinDateToProcess"));
    setMaxDateToProcess(read("MaxDateToProcess"));
    // The key holds True for "Changed in last..." and not for "Date Range"; any other text selects
    // the date range. SaveSettings writes it from the second button to match.
    optDates[read("optDates") == u"True" ? 1 : 0]->setChecked(true);
    const QString countText = read("txChangedLast");
    txChangedLast->setText(countText.isEmpty() ? QStringLiteral("1") : countText);
    // A unit that is not one of the four reads as days.
    const double unit = std::nearbyint(Profile::toNumber(read("cboChangedLast")));
    // The range is tested on the double before the cast, because converting a number too large for
    // int is undefined. A stored 2 gives months; 7 or -1 gives days.
    cboChangedLast->setCurrentIndex(unit >= double(Days) && unit <= double(Years) ? int(unit) : int(Days));
    setMinSizeToProcess(read("MinSizeToProcess"));
    setMaxSizeToProcess(read("MaxSizeToProcess"));
    setTicks(lstRequiredAttributes, *file, QStringLiteral("RequiredAtt"));
    setTicks(lstExcludedAttributes, *file, QStringLiteral("ExcludedAtt"));
}

void FilterOptions::SaveSettings(IniFile &document)
{
    auto write = [&](const char *key, const QString &value) {
        document.setValue(FilterSection, QString::fromLatin1(key), value);
    };
    write("MinDateToProcess", MinDateToProcess());
    write("MaxDateToProcess", MaxDateToProcess());
    write("optDates", VariantConvert::boolText(optDates[1]->isChecked()));
    // Saved as typed, even if it is not a number. An empty box is saved empty but loads as 1, so
    // "no count" does not survive a save and load.
    write("txChangedLast", txChangedLast->text());
    write("cboChangedLast", QString::number(cboChangedLast->currentIndex()));
    write("MinSizeToProcess", MinSizeToProcess());
    write("MaxSizeToProcess", MaxSizeToProcess());
    writeTicks(lstRequiredAttributes, document, QStringLiteral("RequiredAtt"));
    writeTicks(lstExcludedAttributes, document, QStringLiteral("ExcludedAtt"));
}

// Reading stops at the first character that is no digit: "12abc" gives 12, so 12288 bytes, and
// "-5" gives 0.
qint64 FilterOptions::sizeBytes(const QString &kb)
{
    constexpr qint64 MaxKb = std::numeric_limits<qint64>::max() / 1024;
    qint64 number = 0;
    for (const QChar c : kb) {
        if (c < u'0' || c > u'9')
            break;
        // Holds the number at MaxKb before the multiplication could overflow. Once there it stays
        // there for further digits, and MaxKb times 1024 still fits in qint64.
        number = number > (MaxKb - 9) / 10 ? MaxKb : number * 10 + (c.unicode() - u'0');
    }
    return number * 1024;
}

// Tells three cases apart: an empty box gives nothing and is valid, digits give their number, and
// other text gives 0 and is invalid. Blanks around the number are accepted, but a box holding only
// blanks is invalid.
std::optional<qint64> FilterOptions::count(bool *valid) const
{
    if (valid)
        *valid = true;
    const QString text = txChangedLast->text().trimmed();
    if (txChangedLast->text().isEmpty())
        return std::nullopt;
    bool digits = !text.isEmpty();
    qint64 number = 0;
    for (const QChar c : text) {
        digits = digits && c >= u'0' && c <= u'9';
        // The cap is applied at each digit, so a text of any length cannot overflow.
        if (digits)
            number = std::min(CountLimit, number * 10 + (c.unicode() - u'0'));
    }
    if (!digits) {
        if (valid)
            *valid = false;
        return 0;
    }
    return number;
}

// The clamp keeps the arithmetic below in range and treats a negative count as 0. A unit outside
// the four gives an invalid date, which callers must avoid.
QDate FilterOptions::changedSince(const QDate &today, qint64 count, int unit)
{
    count = std::clamp<qint64>(count, 0, CountLimit);
    const qint64 earliestDay = EarliestDate.toJulianDay();
    switch (unit) {
    case Days:
    case Weeks: {
        // Two weeks before 20 March is 14 days back, 6 March. The comparison is made on day
        // numbers, before a QDate is built.
        const qint64 day = today.toJulianDay() - (unit == Weeks ? 7 * count : count);
        return day < earliestDay ? EarliestDate : QDate::fromJulianDay(day);
    }
    case Months:
    case Years: {
        // The calendar date of year and month less the count, the day running on past
        // the end of a short month.
        const qint64 months = qint64(today.year()) * 12 + (today.month() - 1) - (unit == Months ? count : 12 * count);
        // Rounds down for negative month numbers too, where plain division would round towards
        // zero: -1 gives year -1, not 0. Large counts do reach below zero here.
        const qint64 year = months >= 0 ? months / 12 : (months - 11) / 12;
        if (year < EarliestDate.year())
            return EarliestDate;
        const int month = int(months - year * 12) + 1;
        // For 31 March 2023 less one month, months is 24277, which gives year 2023 and month 2; 1
        // February plus 30 days is 3 March. Building the day directly would give an invalid date
        // for 31 February.
        return QDate(int(year), month, 1).addDays(today.day() - 1);
    }
    default:
        return {};
    }
}

// Writes every limit on each call. In the counted mode an empty box leaves the start at
// EarliestDate, while a count of 0 starts the window at today's midnight.
void FilterOptions::SetXZip(ZipEngine &engine)
{
    engine.setMinFileBytes(sizeBytes(MinSizeToProcess()));
    engine.setMaxFileBytes(sizeBytes(MaxSizeToProcess()));
    if (dateRange()) {
        engine.setFromFileDate(pickerValue(txMinDateToProcess, EarliestDate));
        // The To date takes in its whole day.
        engine.setToFileDate(pickerValue(txMaxDateToProcess, LatestDate, QTime(23, 59, 59, 999)));
    } else {
        // The engine keeps an earlier run's window, so both ends are always written:
        // no upper bound, and no lower bound either when no window is set.
        QDate from = EarliestDate;
        const auto n = count();
        // An index of -1 means no unit is selected, and changedSince would return an invalid date
        // for it.
        if (n && cboChangedLast->currentIndex() >= 0)
            from = changedSince(Clock::now().toLocalTime().date(), *n, cboChangedLast->currentIndex());
        engine.setFromFileDate(RegionalFormat::localInstant(from, QTime(0, 0)));
        engine.setToFileDate(RegionalFormat::localInstant(LatestDate, QTime(0, 0)));
    }
    engine.setMustHaveAttributes(AttributeChecklist::mask(lstRequiredAttributes));
    engine.setMustLackAttributes(AttributeChecklist::mask(lstExcludedAttributes));
}

// Returns true when a rule is broken and false when the page passes. It stops at the first broken
// rule, so only one is reported per call.
bool FilterOptions::Validate(bool ShowMessage, bool SetFocus)
{
    constexpr int PageNumber = 4;
    constexpr int WizardStep = 9;
    // The colours are put back before the rules are tested, so a box corrected since the last
    // check no longer stands out.
    BackColour::set(*txChangedLast, countColour());
    for (QLineEdit *box : {txtMinSizeToProcess, txtMaxSizeToProcess})
        BackColour::set(*box, BackColour::window());
    bool valid = true;
    count(&valid);
    // The count matters only in the counted mode; a bad text behind a disabled box does not block
    // the page. An empty box passes and means no lower bound.
    if (!dateRange() && !valid) {
        failRule({txChangedLast}, txChangedLast,
                 QStringLiteral("You must specify a whole number of days, weeks, months or years!"), ShowMessage,
                 SetFocus, PageNumber, WizardStep);
        return true;
    }
    // A maximum of 0 (or none) sets no upper bound.
    const qint64 maximum = sizeBytes(MaxSizeToProcess());
    // Compared in bytes as the engine gets them: 10 against 5 is 10240 against 5120 and fails,
    // while equal sizes pass.
    if (maximum > 0 && sizeBytes(MinSizeToProcess()) > maximum) {
        failRule({txtMinSizeToProcess, txtMaxSizeToProcess}, txtMinSizeToProcess,
                 QStringLiteral("The minimum file size cannot be larger than the maximum file size!"), ShowMessage,
                 SetFocus, PageNumber, WizardStep);
        return true;
    }
    return false;
}
