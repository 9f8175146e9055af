/*
 * Lets the user edit the limits by which the engine picks files: size, date and attributes.
 * ShowForm fills the lists, loads the engine's limits into the controls, runs the dialog and
 * writes them back only after OK, which cmdOK_Click records in m_Tag. Sizes go through
 * kilobytesText on the way in and bytesOf on the way out, so the two have to agree on the format.
 * LimitsSet and ClearLimits work on the engine alone.
 */
#include "program/viewers/frmfilters.h"

#include "platform/clock/clock.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "program/ui/attributechecklist.h"
#include "program/ui/designplace.h"
#include "program/ui/dtpicker.h"
#include "program/ui/screenfit.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/twips.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <limits>

namespace {

using DesignPlace::placed;

// The largest size the boxes write: the largest whole number of kilobytes in a signed
// 64-bit byte count.
constexpr qint64 LargestBytes = std::numeric_limits<qint64>::max() / 1024 * 1024;

// The least room between the attribute captions, and after the second one, in twips.
constexpr int CaptionsApart = 120;

// The pickers hold days: a minimum counts from the start of its day, a maximum to the
// end of it, both in local time. No date is no bound (an invalid engine date).
QVariant pickerDay(const QDateTime &bound)
{
    // Converted before the day is taken: a bound of 23:30 UTC is the next day in a zone two hours
    // ahead.
    return bound.isValid() ? QVariant(bound.toLocalTime().date()) : QVariant();
}

// A null value means the picker holds no date; it becomes an invalid QDateTime, which the engine's
// limits use for no bound.
QDateTime dayStart(const DTPicker *picker)
{
    const QVariant day = picker->Value();
    return day.isNull() ? QDateTime() : RegionalFormat::localInstant(day.toDate(), QTime(0, 0));
}

// The day's last millisecond, so a file of 18:00 on the maximum day lies before the bound; the
// start of the day would leave it outside.
QDateTime dayEnd(const DTPicker *picker)
{
    const QVariant day = picker->Value();
    return day.isNull() ? QDateTime() : RegionalFormat::localInstant(day.toDate(), QTime(23, 59, 59, 999));
}

// QChar::isDigit also accepts the digits of other scripts, for which subtracting u'0' in bytesOf
// would give a wrong value.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

frmFilters::frmFilters(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFilters"));
    setWindowTitle(QStringLiteral("Filters..."));
    setFont(DesignPlace::classicFont(font()));
    // The attribute frame's two captions side by side, whole and apart in this font: the
    // second column moves right as far as the first caption needs, and the frame and the
    // window widen by that and by what the second caption needs besides.
    const QString required = QStringLiteral("These attributes must be on:");
    const QString excluded = QStringLiteral("These attributes must be off:");
    const QFontMetrics metrics(font());
    const int apart = Twips::toPixels(CaptionsApart);
    // The design leaves 2235 - 105 = 2130 twips from the first caption's start to the second's. At
    // 15 twips to the pixel that is 142 pixels, so a caption of 150 with 8 after it shifts the
    // second column by 16; one that fits gives 0, never a shift to the left.
    const int shift = qMax(0, metrics.horizontalAdvance(required) + apart - Twips::toPixels(2235 - 105));
    // The second caption has 2100 twips up to the frame's edge. In the same example that is 140
    // pixels: a caption of 150 and 8 needs 18 more, and widen becomes 16 + 18 = 34.
    const int widen = shift + qMax(0, metrics.horizontalAdvance(excluded) + apart - Twips::toPixels(4335 - 2235));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(8205) + widen, Twips::toPixels(3165)));

    fraDates = placed(new QGroupBox(QStringLiteral("Limit processing based on a file's date:"), this),
                      QStringLiteral("fraDates"), QRect(75, 120, 3660, 1170));
    lblMinDateToProcess = placed(new QLabel(QStringLiteral("Minimum date:"), fraDates),
                                 QStringLiteral("lblMinDateToProcess"), QRect(420, 345, 1155, 255));
    // The pickers reach to the frame's edge: a long short-date form (with a month's
    // name) would be cut at the designed width.
    mebMinDateToProcess = placed(new DTPicker(fraDates), QStringLiteral("mebMinDateToProcess"),
                                 QRect(1590, 315, 1950, 300));
    lblMaxDateToProcess = placed(new QLabel(QStringLiteral("Maximum date:"), fraDates),
                                 QStringLiteral("lblMaxDateToProcess"), QRect(420, 750, 1155, 255));
    mebMaxDateToProcess = placed(new DTPicker(fraDates), QStringLiteral("mebMaxDateToProcess"),
                                 QRect(1590, 720, 1950, 300));
    for (DTPicker *picker : {mebMinDateToProcess, mebMaxDateToProcess}) {
        // The box is how a date is left out: unticked, the picker gives a null value, hence no
        // bound.
        picker->setCheckBox(true);
        connect(picker, &DTPicker::Change, this, [picker] { modFunctions::SetDateFmt(picker); });
    }

    fraSize = placed(new QGroupBox(QStringLiteral("Limit processing by a file's size:"), this),
                     QStringLiteral("fraSize"), QRect(75, 1440, 3630, 1200));
    lblMinSizeToProcess = placed(new QLabel(QStringLiteral("Minimum size:"), fraSize),
                                 QStringLiteral("lblMinSizeToProcess"), QRect(390, 360, 1155, 255));
    txtMinSizeToProcess = placed(new QLineEdit(fraSize), QStringLiteral("txtMinSizeToProcess"),
                                 QRect(1590, 360, 1095, 285));
    lblk1 = placed(new QLabel(QStringLiteral("Kb"), fraSize), QStringLiteral("lblk1"), QRect(2790, 390, 300, 255));
    lblMaxSizeToProcess = placed(new QLabel(QStringLiteral("Maximum size:"), fraSize),
                                 QStringLiteral("lblMaxSizeToProcess"), QRect(390, 765, 1155, 255));
    txtMaxSizeToProcess = placed(new QLineEdit(fraSize), QStringLiteral("txtMaxSizeToProcess"),
                                 QRect(1590, 765, 1095, 278));
    lblk2 = placed(new QLabel(QStringLiteral("Kb"), fraSize), QStringLiteral("lblk2"), QRect(2790, 795, 300, 255));
    for (QLineEdit *box : {txtMinSizeToProcess, txtMaxSizeToProcess})
        modFunctions::AcceptOnlyNumbers(box);

    fraAttributes = placed(new QGroupBox(QStringLiteral("Limit processing based on file attributes:"), this),
                           QStringLiteral("fraAttributes"), QRect(3855, 120, 4335, 2550));
    lblRequiredAttributes = placed(new QLabel(required, fraAttributes), QStringLiteral("lblRequiredAttributes"),
                                   QRect(105, 240, 2130, 255));
    lstRequiredAttributes = placed(new QTreeWidget(fraAttributes), QStringLiteral("lstRequiredAttributes"),
                                   QRect(90, 465, 1830, 2025));
    lblExcludedAtrributes = placed(new QLabel(excluded, fraAttributes), QStringLiteral("lblExcludedAtrributes"),
                                   QRect(2235, 240, 2085, 255));
    lstExcludedAttributes = placed(new QTreeWidget(fraAttributes), QStringLiteral("lstExcludedAttributes"),
                                   QRect(2280, 465, 1830, 2025));
    // The frame takes the whole widening, the first caption its shift and the second the
    // remainder, 34, 16 and 18 in the example above. The lists keep their size.
    fraAttributes->resize(fraAttributes->width() + widen, fraAttributes->height());
    lblRequiredAttributes->resize(lblRequiredAttributes->width() + shift, lblRequiredAttributes->height());
    lblExcludedAtrributes->resize(lblExcludedAtrributes->width() + widen - shift, lblExcludedAtrributes->height());
    for (QWidget *control : std::initializer_list<QWidget *>{lblExcludedAtrributes, lstExcludedAttributes})
        control->move(control->x() + shift, control->y());
    // Both lists share one handler, which finds the list from the item.
    for (QTreeWidget *list : {lstRequiredAttributes, lstExcludedAttributes})
        connect(list, &QTreeWidget::itemChanged, this, &frmFilters::lstAttributes_ItemCheck);

    cmdOK = placed(new QPushButton(QStringLiteral("&OK"), this), QStringLiteral("cmdOK"), QRect(6165, 2730, 960, 375));
    cmdOK->setDefault(true);
    cmdCancel = placed(new QPushButton(QStringLiteral("&Cancel"), this), QStringLiteral("cmdCancel"),
                       QRect(7200, 2730, 960, 375));
    // Moved by the full widening, the buttons keep their distance from the window's right edge.
    for (QWidget *button : std::initializer_list<QWidget *>{cmdOK, cmdCancel})
        button->move(button->x() + widen, button->y());
    ScreenFit::keepInView(*this, {cmdOK, cmdCancel});
    connect(cmdOK, &QPushButton::clicked, this, &frmFilters::cmdOK_Click);
    // Cancel, Escape and the close box only hide the dialog: the tag stays "0".
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true only when OK was pressed and the limits have been written; on any other way out the
// engine's limits stay as they were.
bool frmFilters::ShowForm(ZipEngine &XZip)
{
    // The form can be shown again, so the "1" of an earlier OK has to go first.
    m_Tag = QStringLiteral("0");
    // The lists need their items before InitializeForm can tick them by mask.
    Loadlistboxes();
    InitializeForm(XZip);
    DialogRunner::exec(*this);
    if (m_Tag != u"1")
        return false;
    UpdateDataToxZip(XZip);
    return true;
}

void frmFilters::Loadlistboxes()
{
    // Filling the lists can emit itemChanged just as a user's tick does; the flag keeps
    // lstAttributes_ItemCheck from highlighting items meanwhile.
    m_loading = true;
    AttributeChecklist::fill(lstRequiredAttributes);
    AttributeChecklist::fill(lstExcludedAttributes);
    m_loading = false;
}

void frmFilters::InitializeForm(const ZipEngine &XZip)
{
    txtMinSizeToProcess->setText(kilobytesText(XZip.MinFileBytes()));
    txtMaxSizeToProcess->setText(kilobytesText(XZip.MaxFileBytes()));
    m_loading = true;
    AttributeChecklist::setMask(lstRequiredAttributes, XZip.RequiredAttributeMask());
    AttributeChecklist::setMask(lstExcludedAttributes, XZip.ExcludedAttributeMask());
    m_loading = false;
    const std::pair<DTPicker *, QDateTime> bounds[] = {{mebMinDateToProcess, XZip.MinFileDate()},
                                                       {mebMaxDateToProcess, XZip.MaxFileDate()}};
    for (const auto &[picker, bound] : bounds) {
        // Without a bound the picker offers today once its box is ticked.
        picker->setValue(Clock::now().date());
        picker->setValue(pickerDay(bound));
        modFunctions::SetDateFmt(picker);
    }
    LoadDateTips();
}

void frmFilters::LoadDateTips()
{
    // In this sample 27 can only be a day and 39 only a year, so the tip shows the order of the
    // parts in the user's regional format.
    const QString tip = QStringLiteral("Format is ")
                        + RegionalFormat::generalDate(RegionalFormat::localInstant(QDate(2039, 12, 27), QTime(0, 0)));
    mebMinDateToProcess->setToolTip(tip);
    mebMaxDateToProcess->setToolTip(tip);
}

// Writes all six limits, changed or not. The dates come back as whole days: a minimum the engine
// held as 14:30 becomes the start of that day.
void frmFilters::UpdateDataToxZip(ZipEngine &XZip) const
{
    XZip.setMinFileBytes(bytesOf(txtMinSizeToProcess->text()));
    XZip.setMaxFileBytes(bytesOf(txtMaxSizeToProcess->text()));
    XZip.setRequiredAttributeMask(AttributeChecklist::mask(lstRequiredAttributes));
    XZip.setExcludedAttributeMask(AttributeChecklist::mask(lstExcludedAttributes));
    XZip.setMinFileDate(dayStart(mebMinDateToProcess));
    XZip.setMaxFileDate(dayEnd(mebMaxDateToProcess));
}

// Zero sizes and masks and invalid dates mean no limit, the same values that ClearLimits writes. A
// new kind of limit belongs in both methods and in UpdateDataToxZip.
bool frmFilters::LimitsSet(const ZipEngine &XZip)
{
    return XZip.MinFileBytes() > 0 || XZip.MaxFileBytes() > 0 || XZip.RequiredAttributeMask() != 0
           || XZip.ExcludedAttributeMask() != 0 || XZip.MinFileDate().isValid() || XZip.MaxFileDate().isValid();
}

void frmFilters::ClearLimits(ZipEngine &XZip)
{
    XZip.setMinFileBytes(0);
    XZip.setMaxFileBytes(0);
    XZip.setRequiredAttributeMask(0);
    XZip.setExcludedAttributeMask(0);
    XZip.setMinFileDate(QDateTime());
    XZip.setMaxFileDate(QDateTime());
}

void frmFilters::cmdOK_Click()
{
    // ShowForm goes by this tag, not by the dialog's result code.
    m_Tag = QStringLiteral("1");
    accept();
}

void frmFilters::lstAttributes_ItemCheck(QTreeWidgetItem *item)
{
    // A tick by the user also highlights its item.
    if (m_loading)
        return;
    item->treeWidget()->setCurrentItem(item);
    item->setSelected(true);
}

// Writes the size exactly, with a point as decimal sign in every locale, as bytesOf expects it:
// 1536 gives "1.5", 2048 gives "2" and 1 gives "0.0009765625".
QString frmFilters::kilobytesText(qint64 bytes)
{
    // Negated as unsigned, because the smallest qint64 has no positive counterpart in the signed
    // type.
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    QString text = (bytes < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1024);
    // 9765625 is 10^10 / 1024, so a rest of 512 gives "5000000000", cut to "5". The padding keeps
    // leading zeros: a rest of 1 gives "0009765625". As the rest is not 0, the trimming below
    // stops at a digit.
    if (const quint64 rest = magnitude % 1024) {
        // 1024 divides 10^10: ten decimals hold every fraction exactly.
        QString fraction = QStringLiteral("%1").arg(rest * 9765625, 10, 10, QLatin1Char('0'));
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        text += u'.' + fraction;
    }
    return text;
}

// Reads the number at the start of the text, after any spaces, and stops at the first character
// that does not fit: "12x" gives 12288, ".5" gives 512 and an empty text 0. The result is rounded
// to the nearest byte, a tie to the even one, and held to LargestBytes.
qint64 frmFilters::bytesOf(const QString &text)
{
    constexpr qint64 LargestWhole = LargestBytes / 1024;
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    qint64 whole = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        // Checked after each digit, the value is at most LargestWhole before the next step, so the
        // multiplication cannot overflow however long the text is.
        whole = whole * 10 + (text[at].unicode() - u'0');
        if (whole > LargestWhole)
            return LargestBytes;
    }
    // The fraction's first 18 digits exactly; any further digit only tells whether
    // the fraction lies above what those give.
    quint64 digits = 0;
    quint64 scale = 1;
    bool beyond = false;
    if (at < text.size() && text[at] == u'.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) {
            // 10^18 is the last scale used: it and the 18 digits below it fit in 64 bits.
            if (scale < 1'000'000'000'000'000'000ull) {
                digits = digits * 10 + (text[at].unicode() - u'0');
                scale *= 10;
            } else if (text[at] != u'0') {
                beyond = true;
            }
        }
    }
    // 18 digits times 1024 can reach about 10^21, more than 64 bits hold.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(digits) * 1024;
    qint64 part = qint64(scaled / scale);
    // Doubling the rest compares it with half a byte without a fraction. Digits past the 18th
    // matter only at an exact tie: the rest and half the scale are then multiples of 1024, and
    // what was cut off adds less than 1024, too little to lift a smaller rest to the half.
    const unsigned __int128 twiceRest = (scaled % scale) * 2;
    // "0.00048828125" is exactly half a byte and stays at the even 0; "0.00146484375" is one and a
    // half and goes up to 2. A further digit other than 0 after the 18th breaks the tie upwards.
    if (twiceRest > scale || (twiceRest == scale && (beyond || part % 2 != 0)))
        ++part;
    // Here a fraction would pass LargestBytes, and a part rounded up to 1024 would overflow
    // qint64.
    if (part > 0 && whole == LargestWhole)
        return LargestBytes;
    // The part may be a full 1024 after rounding, and the sum carries it: "0.9999" is 1023.8976
    // bytes and gives 1024.
    return whole * 1024 + part;
}
