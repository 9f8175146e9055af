/*
 * Builds and tears down the shortcut bar control, holds its state formats, font, selection and
 * options, and measures and shows it. One table of defaults drives the formats: the constructor
 * builds and connects a live format for each row, and a format setter given none looks its row up
 * there. A change of a format, the font or a drawing property runs through pvPropertyChanged,
 * which re-measures, refreshes and tells the host; a change of selection only refreshes and raises
 * its own event. A refresh marks the kept image out of date, and paintEvent then draws into that
 * image and copies it to the window. Order matters in construction: the font precedes the formats,
 * and a parent format precedes its children.
 */
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/cmemdc.h"
#include "shortcutbar/format/mderrorhandling.h"
#include "shortcutbar/format/mdglobals.h"

#include <QPainter>

#include <cmath>

namespace {

using namespace BrenlowControl;

// In these OLE colours the high bit marks an index into the system colours, so they follow the
// user's colour scheme; the plain values in the table below are fixed colours.
constexpr OleColor ButtonFace = 0x8000000Fu;
constexpr OleColor ButtonShadow = 0x80000010u;
constexpr OleColor Highlight = 0x8000000Du;
constexpr OleColor WindowText = 0x80000008u;

// The widest border plus padding of the rendered formats, and 0.
qint32 widestBorder(std::initializer_list<const cFormatDefPtr *> formats)
{
    // Starting from 0 keeps a negative sum from shrinking an item. Border 1 with padding 2 and
    // border 2 with padding 0 give 3: the sums are compared, not the widest border and widest
    // padding taken apart.
    qint32 widest = 0;
    for (const cFormatDefPtr *oFmt : formats) {
        const cFormatDef &format = rendered(*oFmt);
        widest = std::max(widest, add(format.BorderSize(), format.Padding()));
    }
    return widest;
}

} // namespace

// One row for each state format: its live field, the function that builds its default, its name,
// its parent's field and its starting values. A row's index is also its slot in m_aDefFormats and
// the number its DEF_ function passes to pvDefaultFormat, so moving a row means renumbering those
// functions.
const std::array<ctxBrenlow::FormatDefault, 18> &ctxBrenlow::pvFormatDefaults()
{
    using C = ctxBrenlow;
    constexpr auto BdU = ucsFbd_Undefined;
    constexpr auto GrU = ucsGrd_Undefined;
    constexpr auto HU = ucsFha_Undefined;
    constexpr auto VU = ucsFva_Undefined;
    // In the order of creation: every parent comes before its children.
    static const std::array<FormatDefault, 18> table{{
        {&C::m_oFmtContrl, &C::DEF_CONTROL_FORMAT, "Control", nullptr, ucsFbdSingle3D, ButtonShadow, ucsGrdSolid,
         0xD1D8DB, ucsFhaCenter, ucsFvaMiddle, 2, ucsTriFalse},
        {&C::m_oFmtGrpNrm, &C::DEF_GROUP_FORMAT, "Group", &C::m_oFmtContrl, ucsFbdSingle3D, ButtonShadow,
         ucsGrdSolid, ButtonFace, ucsFhaCenter, VU},
        {&C::m_oFmtGrpHvr, &C::DEF_GROUP_FORMAT_HOVER, "Hover", &C::m_oFmtGrpNrm, ucsFbdDouble3D, ButtonShadow, GrU,
         ButtonFace, HU, VU},
        {&C::m_oFmtGrpPrs, &C::DEF_GROUP_FORMAT_PRESSED, "Pressed", &C::m_oFmtGrpNrm, ucsFbdDouble3D, ButtonShadow,
         GrU, ButtonFace, HU, VU, cFormatDef::UndefinedLong, ucsTriTrue},
        {&C::m_oFmtGrpSel, &C::DEF_GROUP_FORMAT_SELECTED, "Selected", &C::m_oFmtGrpNrm, BdU, ButtonShadow, GrU,
         ButtonFace, HU, VU},
        {&C::m_oFmtItmNrm, &C::DEF_ITEM_FORMAT, "Item", &C::m_oFmtContrl, ucsFbdNone, ButtonShadow,
         ucsGrdTransparent, ButtonFace, ucsFhaLeft, VU},
        {&C::m_oFmtItmLrg, &C::DEF_ITEM_FORMAT_LARGE_ICONS, "Item (in Large Icons)", &C::m_oFmtContrl, ucsFbdNone,
         ButtonShadow, ucsGrdTransparent, ButtonFace, ucsFhaCenter, VU, 7},
        {&C::m_oFmtItmHvr, &C::DEF_ITEM_FORMAT_HOVER, "Hover", &C::m_oFmtItmNrm, BdU, ButtonShadow, GrU, ButtonFace,
         HU, VU},
        {&C::m_oFmtItmPrs, &C::DEF_ITEM_FORMAT_PRESSED, "Pressed", &C::m_oFmtItmNrm, BdU, ButtonShadow, GrU,
         ButtonFace, HU, VU},
        {&C::m_oFmtItmSel, &C::DEF_ITEM_FORMAT_SELECTED, "Selected", &C::m_oFmtItmNrm, BdU, ButtonShadow, GrU,
         ButtonFace, HU, VU},
        {&C::m_oFmtSIcNrm, &C::DEF_SMALL_ICON_FORMAT, "Small Icon", &C::m_oFmtContrl, ucsFbdNone, ButtonShadow,
         ucsGrdTransparent, ButtonFace, ucsFhaLeft, ucsFvaMiddle},
        {&C::m_oFmtSIcHvr, &C::DEF_SMALL_ICON_FORMAT_HOVER, "Hover", &C::m_oFmtSIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
        {&C::m_oFmtSIcPrs, &C::DEF_SMALL_ICON_FORMAT_PRESSED, "Pressed", &C::m_oFmtSIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xB59285, HU, VU},
        {&C::m_oFmtSIcSel, &C::DEF_SMALL_ICON_FORMAT_SELECTED, "Selected", &C::m_oFmtSIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
        {&C::m_oFmtLIcNrm, &C::DEF_LARGE_ICON_FORMAT, "Large Icon", &C::m_oFmtContrl, ucsFbdNone, ButtonShadow,
         ucsGrdTransparent, ButtonFace, ucsFhaCenter, ucsFvaTop},
        {&C::m_oFmtLIcHvr, &C::DEF_LARGE_ICON_FORMAT_HOVER, "Hover", &C::m_oFmtLIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
        {&C::m_oFmtLIcPrs, &C::DEF_LARGE_ICON_FORMAT_PRESSED, "Pressed", &C::m_oFmtLIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xB59285, HU, VU},
        {&C::m_oFmtLIcSel, &C::DEF_LARGE_ICON_FORMAT_SELECTED, "Selected", &C::m_oFmtLIcNrm, ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
    }};
    // The table is static and shared by the controls; it holds member pointers rather than
    // objects, so each use applies a row to its own control.
    return table;
}

const ctxBrenlow::FormatDefault &ctxBrenlow::pvFormatDefault(FormatField field)
{
    // Rows are matched by member pointer. The field must be one of the table's live fields,
    // because the search result is dereferenced without a test for the end.
    const auto &table = pvFormatDefaults();
    return *std::find_if(table.begin(), table.end(), [field](const FormatDefault &row) { return row.live == field; });
}

ctxBrenlow::ctxBrenlow(QWidget *parent)
    : QWidget(parent)
{
    // Moves arrive also with no button down, so that leaving is noticed; the control
    // takes the focus on a click and on Tab.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Each step of the construction is guarded by itself, so a failure in one does not stop the
    // steps after it.
    skipFailure([&] {
        m_oTop = cButton::create();
        m_oTop->setClass(ucsBtnClassControl);
        // The connection must be direct: the signal carries a reference that the handler fills,
        // and the sender reads the answer as soon as the emit returns.
        connect(m_oTop.get(), &cButton::GetControl, this, &ctxBrenlow::m_oTop_GetControl, Qt::DirectConnection);
    });
    // The font is made before the formats because building the control format reads Font() for its
    // parent font.
    skipFailure([&] {
        m_oFont = DEF_FONT();
        connect(m_oFont.get(), &OleFont::fontChanged, this, &ctxBrenlow::m_oFont_FontChanged, Qt::DirectConnection);
    });
    // Table order is needed here: pvDefaultFormat reads a parent from its live field, which is
    // filled only once the parent's own row has been handled.
    for (const FormatDefault &row : pvFormatDefaults())
        skipFailure([&] { this->*row.live = (this->*row.member)(); });
    // The formats are listened to once all exist: building them raises nothing here.
    for (const FormatDefault &row : pvFormatDefaults())
        skipFailure([&] {
            connect((this->*row.live).get(), &cFormatDef::Changed, this, &ctxBrenlow::pvPropertyChanged,
                    Qt::DirectConnection);
        });
    skipFailure([&] {
        // Direct for the same reason as GetControl: the handler hands the font back through its
        // reference parameter.
        connect(m_oFmtContrl.get(), &cFormatDef::ControlFont, this, &ctxBrenlow::m_oFmtContrl_ControlFont,
                Qt::DirectConnection);
    });
}

ctxBrenlow::~ctxBrenlow()
{
    // The host hears nothing more, and an error on its way out (or being handled by the
    // host) passes unchanged: every step's failure stays here.
    skipFailure([] { mdErrorHandling::PushError(); });
    // The formats and the font are silenced first, so that nothing changed during the teardown
    // reaches pvPropertyChanged and, through it, the host.
    for (const FormatDefault &row : pvFormatDefaults())
        skipFailure([&] { disconnect((this->*row.live).get(), nullptr, this, nullptr); });
    skipFailure([&] { disconnect(m_oFont.get(), nullptr, this, nullptr); });
    skipFailure([&] {
        m_hWndTooltip.reset();
    });
    // The fields are emptied directly instead of through the setters, which would refresh the
    // control and raise the selection events.
    m_oSelectedGroup.reset();
    m_oSelectedItem.reset();
    skipFailure([&] {
        // Items is tested because the root may hold no collection; Groups() is not used here since
        // it goes through GroupItems, the maker of collections.
        if (const cButtonsPtr &groups = m_oTop->Items()) {
            groups->Clear();
            m_oTop->releaseItems();
        }
    });
    // The root's connection is cut only after the groups are cleared, so a button that asks for
    // its control while being removed still gets an answer.
    skipFailure([&] { disconnect(m_oTop.get(), nullptr, this, nullptr); });
    m_oTop.reset();
    m_oOver.reset();
    m_oPressed.reset();
    // The device context draws on m_imgPersistent, so it must go before the image, which is
    // destroyed with the members after this body ends.
    if (m_hPersistentDC)
        Gdi::deleteDC(m_hPersistentDC);
    // Pairs with the PushError at the top and must stay the last step, so that the error state
    // saved there is put back after all the teardown.
    skipFailure([] { mdErrorHandling::PopError(); });
}

// --- defaults --------------------------------------------------------------------------

OleFontPtr ctxBrenlow::DEF_FONT()
{
    // A new object on each call, so that two controls do not share a font and a change in one does
    // not restyle the other.
    OleFontPtr oFont = OleFont::create();
    oFont->setName(QStringLiteral("Tahoma"));
    oFont->setSize(8);
    return oFont;
}

// The format is stored in oFmt before its values are set, and each setter is guarded alone: a
// refused value leaves that one attribute as it was and the object still exists with the rest.
bool ctxBrenlow::pvInitFormat(cFormatDefPtr &oFmt, const QString &sName, const cFormatDefPtr &oParent,
                              UcsFormatBorderStyle eBorder, UcsGradientType eGradientType,
                              UcsFormatHorAlignmentStyle eHorAlign, UcsFormatVertAlignmentStyle eVertAlign,
                              OleColor clrBorder, OleColor clrBackColor)
{
    // A format already built is left alone, with whatever the host has changed in it since; the
    // false result tells pvDefaultFormat to skip its extra values too.
    if (oFmt)
        return false;
    oFmt = std::make_shared<cFormatDef>();
    cFormatDef &format = *oFmt;
    skipFailure([&] { format.setName(sName); });
    skipFailure([&] { format.setParentFmt(oParent); });
    skipFailure([&] { format.setBorder(eBorder); });
    skipFailure([&] { format.setBorderColor(clrBorder); });
    skipFailure([&] { format.BackGradient().setGradientType(eGradientType); });
    skipFailure([&] { format.BackGradient().setColor(clrBackColor); });
    skipFailure([&] { format.setHorAlignment(eHorAlign); });
    skipFailure([&] { format.setVertAlignment(eVertAlign); });
    return true;
}

// Builds the row's format on the first call and returns the same object later. The constructor
// stores that pointer in the live field as well, so m_aDefFormats and the live field refer to one
// object.
cFormatDefPtr ctxBrenlow::pvDefaultFormat(std::size_t index)
{
    const FormatDefault &row = pvFormatDefaults()[index];
    return BrenlowError::guarded(Module, row.name, [&] {
        // The parent is read through its format property: the control format's
        // property also hands it the control font.
        cFormatDefPtr oParent;
        // The parent column names a live field of this control. Of the parents in the table, only
        // the control format needs its property, because reading it also sets the parent font.
        if (row.parent == &ctxBrenlow::m_oFmtContrl)
            oParent = FormatControl();
        else if (row.parent)
            oParent = this->*row.parent;
        cFormatDefPtr &oFmt = m_aDefFormats[index];
        if (pvInitFormat(oFmt, QString::fromLatin1(row.name), oParent, row.border, row.gradientType, row.horAlign,
                         row.vertAlign, row.borderColor, row.backColor)) {
            // Only rows that give a padding set one: the control format has 2 and the large-icon
            // item 7, while the others keep the undefined value of a new format.
            if (row.padding != cFormatDef::UndefinedLong)
                oFmt->setPadding(row.padding);
            if (row.borderSunken != ucsTri_Undefined)
                oFmt->setBorderSunken(row.borderSunken);
            // The control format is the only row without a parent. Nothing stands above it to
            // supply a text colour, offsets or a font, so it must carry real values for the
            // formats below it.
            if (!row.parent) {
                oFmt->setForeColor(WindowText);
                oFmt->setOffsetX(0);
                oFmt->setOffsetY(0);
                oFmt->setParentFont(Font());
            }
        }
        return oFmt;
    });
}

// The number is the 0-based table row whose builder column names this same function; 6, for
// example, is the row that fills m_oFmtItmLrg. A wrong number would give a state another state's
// object.
cFormatDefPtr ctxBrenlow::DEF_CONTROL_FORMAT() { return pvDefaultFormat(0); }
cFormatDefPtr ctxBrenlow::DEF_GROUP_FORMAT() { return pvDefaultFormat(1); }
cFormatDefPtr ctxBrenlow::DEF_GROUP_FORMAT_HOVER() { return pvDefaultFormat(2); }
cFormatDefPtr ctxBrenlow::DEF_GROUP_FORMAT_PRESSED() { return pvDefaultFormat(3); }
cFormatDefPtr ctxBrenlow::DEF_GROUP_FORMAT_SELECTED() { return pvDefaultFormat(4); }
cFormatDefPtr ctxBrenlow::DEF_ITEM_FORMAT() { return pvDefaultFormat(5); }
cFormatDefPtr ctxBrenlow::DEF_ITEM_FORMAT_LARGE_ICONS() { return pvDefaultFormat(6); }
cFormatDefPtr ctxBrenlow::DEF_ITEM_FORMAT_HOVER() { return pvDefaultFormat(7); }
cFormatDefPtr ctxBrenlow::DEF_ITEM_FORMAT_PRESSED() { return pvDefaultFormat(8); }
cFormatDefPtr ctxBrenlow::DEF_ITEM_FORMAT_SELECTED() { return pvDefaultFormat(9); }
cFormatDefPtr ctxBrenlow::DEF_SMALL_ICON_FORMAT() { return pvDefaultFormat(10); }
cFormatDefPtr ctxBrenlow::DEF_SMALL_ICON_FORMAT_HOVER() { return pvDefaultFormat(11); }
cFormatDefPtr ctxBrenlow::DEF_SMALL_ICON_FORMAT_PRESSED() { return pvDefaultFormat(12); }
cFormatDefPtr ctxBrenlow::DEF_SMALL_ICON_FORMAT_SELECTED() { return pvDefaultFormat(13); }
cFormatDefPtr ctxBrenlow::DEF_LARGE_ICON_FORMAT() { return pvDefaultFormat(14); }
cFormatDefPtr ctxBrenlow::DEF_LARGE_ICON_FORMAT_HOVER() { return pvDefaultFormat(15); }
cFormatDefPtr ctxBrenlow::DEF_LARGE_ICON_FORMAT_PRESSED() { return pvDefaultFormat(16); }
cFormatDefPtr ctxBrenlow::DEF_LARGE_ICON_FORMAT_SELECTED() { return pvDefaultFormat(17); }

// --- properties ------------------------------------------------------------------------

void ctxBrenlow::setFont(const OleFontPtr &oValue)
{
    BrenlowError::guarded(Module, "Font", [&] {
        // Each attribute the font reports changed re-measures through m_oFont_FontChanged.
        mdGlobals::CopyFont(m_oFont, oValue);
    });
}

// The parent font is set again on each read, so the format is tied to the control's font object.
// It must not raise Changed: pvPropertyChanged measures through pvGetMeasures, which reads this
// property, and the calls would never end.
cFormatDefPtr ctxBrenlow::FormatControl()
{
    // Raises nothing: reading the format never re-measures.
    m_oFmtContrl->setParentFont(m_oFont);
    return m_oFmtContrl;
}

void ctxBrenlow::pvSetFormat(FormatField field, const cFormatDefPtr &oValue, const char *procedure)
{
    // The values travel as the bytes of Contents, so the live object stays the same one and its
    // connections and the formats that have it as parent remain valid. The procedure name is what
    // an error is reported under.
    BrenlowError::guarded(Module, procedure, [&] {
        // The live format raises Changed once; its handler re-measures and repaints.
        const cFormatDefPtr oSource = oValue ? oValue : (this->*pvFormatDefault(field).member)();
        (this->*field)->setContents(oSource->Contents());
    });
}

// Each of these setters pairs a live field with its property name. The field must have a row in
// the defaults table, since pvSetFormat looks it up there when no format is given.
void ctxBrenlow::setFormatControl(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtContrl, oValue, "FormatControl"); }
void ctxBrenlow::setFormatGroup(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtGrpNrm, oValue, "FormatGroup"); }
void ctxBrenlow::setFormatGroupHover(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtGrpHvr, oValue, "FormatGroupHover"); }
void ctxBrenlow::setFormatGroupPressed(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtGrpPrs, oValue, "FormatGroupPressed"); }
void ctxBrenlow::setFormatGroupSelected(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtGrpSel, oValue, "FormatGroupSelected"); }
void ctxBrenlow::setFormatItem(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtItmNrm, oValue, "FormatItem"); }
void ctxBrenlow::setFormatItemLargeIcons(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtItmLrg, oValue, "FormatItemLargeIcons"); }
void ctxBrenlow::setFormatItemHover(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtItmHvr, oValue, "FormatItemHover"); }
void ctxBrenlow::setFormatItemPressed(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtItmPrs, oValue, "FormatItemPressed"); }
void ctxBrenlow::setFormatItemSelected(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtItmSel, oValue, "FormatItemSelected"); }
void ctxBrenlow::setFormatSmallIcon(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtSIcNrm, oValue, "FormatSmallIcon"); }
void ctxBrenlow::setFormatSmallIconHover(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtSIcHvr, oValue, "FormatSmallIconHover"); }
void ctxBrenlow::setFormatSmallIconPressed(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtSIcPrs, oValue, "FormatSmallIconPressed"); }
void ctxBrenlow::setFormatSmallIconSelected(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtSIcSel, oValue, "FormatSmallIconSelected"); }
void ctxBrenlow::setFormatLargeIcon(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtLIcNrm, oValue, "FormatLargeIcon"); }
void ctxBrenlow::setFormatLargeIconHover(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtLIcHvr, oValue, "FormatLargeIconHover"); }
void ctxBrenlow::setFormatLargeIconPressed(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtLIcPrs, oValue, "FormatLargeIconPressed"); }
void ctxBrenlow::setFormatLargeIconSelected(const cFormatDefPtr &oValue) { pvSetFormat(&ctxBrenlow::m_oFmtLIcSel, oValue, "FormatLargeIconSelected"); }

void ctxBrenlow::setMaskColor(OleColor clrValue)
{
    m_clrMask = clrValue;
    pvPropertyChanged();
}

void ctxBrenlow::setAnimationSteps(qint32 lValue)
{
    // An out-of-range value is replaced, not moved to the nearest limit: 100 stays 100, while 0
    // and 101 both become 5.
    m_lAnimationSteps = lValue >= 1 && lValue <= 100 ? lValue : 5;
    pvPropertyChanged();
}

void ctxBrenlow::setOleDragMode(UcsOleDragModeEnum eValue)
{
    m_eOleDragMode = eValue;
    // The drag mode does not affect the drawing, so the host is told directly, without a new
    // measure or repaint.
    emit PropertyChanged(QString());
}

void ctxBrenlow::setOleDropMode(qint32 lValue)
{
    BrenlowError::guarded(Module, "OleDropMode", [&] {
        // The range is tested before the narrowing cast, which would otherwise wrap: 40000 would
        // be stored as a negative number. A value such as 2 passes, is kept and read back, but
        // turns drops off.
        if (lValue < std::numeric_limits<qint16>::min() || lValue > std::numeric_limits<qint16>::max())
            raiseOverflow();
        m_iOleDropMode = qint16(lValue);
        setAcceptDrops(m_iOleDropMode == ucsOleDropManual);
    });
    // Reached only when the value was taken; an overflow leaves through the guard, with the old
    // mode kept and the host not notified.
    emit PropertyChanged(QString());
}

void ctxBrenlow::setScrollItemsCount(qint32 lValue)
{
    // As with the animation steps, a value outside 1 to 100 becomes the default, here 2, instead
    // of the nearest limit.
    m_lScrollItemsCount = lValue >= 1 && lValue <= 100 ? lValue : 2;
    emit PropertyChanged(QString());
}

cButtonsPtr ctxBrenlow::Groups()
{
    return m_oTop->GroupItems();
}

void ctxBrenlow::setGroups(const cButtonsPtr &oValue)
{
    BrenlowError::guarded(Module, "Groups", [&] {
        if (!oValue)
            BrenlowError::raiseObjectNotSet(Module, "Groups");
        // Contents is complete before setContents clears the collection, so even the control's own
        // groups can be passed in: they are rebuilt from their own bytes as new buttons.
        Groups()->setContents(oValue->Contents());
    });
    pvPropertyChanged();
}

// Shared by both selections. The new button is stored before the refresh and the event, so the
// repaint and the host's handler already see it.
void ctxBrenlow::pvSetSelection(cButtonPtr &field, const cButtonPtr &oValue, void (ctxBrenlow::*changed)())
{
    // Compares the objects, not their captions or keys. The early return also stops a handler that
    // sets the same button again from raising the event without end.
    if (oValue == field)
        return;
    field = oValue;
    RefreshControl();
    emit(this->*changed)();
}

void ctxBrenlow::setSelectedGroup(const cButtonPtr &oValue)
{
    pvSetSelection(m_oSelectedGroup, oValue, &ctxBrenlow::SelGroupChange);
}

void ctxBrenlow::setSelectedItem(const cButtonPtr &oValue)
{
    pvSetSelection(m_oSelectedItem, oValue, &ctxBrenlow::SelItemChange);
}

// --- change propagation ------------------------------------------------------------------

void ctxBrenlow::m_oFmtContrl_ControlFont(OleFontPtr &oFont)
{
    // The font object itself, so that the format follows later changes of it.
    oFont = m_oFont;
}

void ctxBrenlow::m_oFont_FontChanged(const QString &)
{
    // Which attribute changed does not matter, since a change of the font may alter the line
    // height.
    pvPropertyChanged();
}

void ctxBrenlow::m_oTop_GetControl(ctxBrenlow *&oValue)
{
    oValue = this;
}

void ctxBrenlow::pvPropertyChanged()
{
    // Measuring comes first, so that the refresh works with the new heights. A failure in either
    // step still lets the host be told.
    skipFailure([&] { pvGetMeasures(); });
    skipFailure([&] { RefreshControl(); });
    emit PropertyChanged(QString());
}

void ctxBrenlow::RefreshControl()
{
    // The scroll offset is corrected on each refresh because a change of size, formats or items
    // can leave it beyond the end of the list. A failure here does not hold back the repaint.
    skipFailure([&] { pvFixGroupOffset(); });
    // The next paint renders the whole control again; Qt folds the requests into one paint.
    m_bPersistentValid = false;
    update();
}

// --- measures ----------------------------------------------------------------------------

void ctxBrenlow::pvGetMeasures()
{
    // The sample holds no line break, so its height is that of a single text line.
    const QString sample = QStringLiteral("ABCH");
    m_oRendContrl.reset();
    // The rendered formats are marked stale before this guard, so they are rendered anew even when
    // measuring fails; the heights then keep their former values.
    skipFailure([&] {
        cMemDC oDC;
        oDC.Init();
        oDC.setFont(FormatControl()->Font());
        const qint32 lTextHeight = oDC.TextHeight(sample);
        // Stored before the group height is worked out, so a failure in the group format still
        // leaves the item height up to date.
        m_lItemHeight = lTextHeight;
        skipFailure([&] {
            const qint32 lPadding = FormatGroup()->Render()->Padding();
            // One line plus 4 pixels plus the padding above and below: a text height of 13 with
            // padding 2 gives 13 + 4 + 4 = 21.
            m_lGroupHeight = add(add(lTextHeight, 4), mul(2, lPadding));
        });
    });
}

// Works in two stages: the group's items give the largest icon and the most text lines, then the
// rendered formats give the borders and the layout. The icon width and height passed in act as
// minimums, since they are only ever raised. The formats must have been rendered before the call.
void ctxBrenlow::pvGetItemInfo(const cButtonPtr &oGroup, qint32 &lItemHeight, qint32 &lIconWidth,
                               qint32 &lIconHeight)
{
    qint32 lTextLines = 0;
    bool bLarge = false;
    const bool bMeasured = BrenlowError::guarded(Module, "pvGetItemInfo", [&] {
        if (!oGroup || !oGroup->Visible())
            return false;
        // Any icon type other than small is measured as large, which also picks the large-icon
        // formats further down.
        bLarge = oGroup->IconsType() != ucsIcsSmallIcons;
        for (const cButtonPtr &oItem : *oGroup->GroupItems()) {
            const OlePicture &oIcon = bLarge ? oItem->LargeIcon() : oItem->SmallIcon();
            // An item without a picture adds nothing to the icon box, so a group with no icons at
            // all keeps the width and height passed in.
            if (!oIcon.isNull() && oIcon.type() != OlePicture::Type::None) {
                // Pictures give their size in HIMETRIC units. The pixel size is rounded to the
                // nearest whole number, halves going to the even one in the default rounding mode:
                // 16.5 becomes 16 and 17.5 becomes 18.
                lIconHeight = pvMax(lIconHeight, qint32(std::nearbyint(cMemDC::pvHM2Pix(oIcon.height()))));
                lIconWidth = pvMax(lIconWidth, qint32(std::nearbyint(cMemDC::pvHM2Pix(oIcon.width()))));
            }
            // Lines are joined by CR LF; a lone CR or LF breaks no line.
            lTextLines = pvMax(qint32(oItem->Caption().count(QStringLiteral("\r\n"))), lTextLines);
        }
        // Turns line breaks into lines: a caption with one CR LF counts as two lines. An empty
        // group, or one with empty captions, still gets one line.
        lTextLines = add(lTextLines, 1);
        return true;
    });
    if (!bMeasured)
        return;

    qint32 lIconBorder = 0;
    qint32 lItemBorder = 0;
    bool bSideBySide = false;
    // This and the following steps are guarded one by one: a border that cannot be read counts as
    // 0, and a layout that cannot be read counts as stacked.
    skipFailure([&] {
        // The widest of the four states is taken, so an item keeps its height when it is hovered,
        // pressed or selected and the list does not shift under the mouse.
        lIconBorder = bLarge ? widestBorder({&m_oRendLIcNrm, &m_oRendLIcHvr, &m_oRendLIcPrs, &m_oRendLIcSel})
                             : widestBorder({&m_oRendSIcNrm, &m_oRendSIcHvr, &m_oRendSIcPrs, &m_oRendSIcSel});
    });
    skipFailure([&] {
        lItemBorder = bLarge ? widestBorder({&m_oRendItmNrmLrg, &m_oRendItmHvrLrg, &m_oRendItmPrsLrg, &m_oRendItmSelLrg})
                             : widestBorder({&m_oRendItmNrm, &m_oRendItmHvr, &m_oRendItmPrs, &m_oRendItmSel});
    });
    skipFailure([&] {
        // The small-icon item format decides for both kinds of group.
        const cFormatDef &I = rendered(bLarge ? m_oRendLIcNrm : m_oRendSIcNrm);
        const cFormatDef &T = rendered(m_oRendItmNrm);
        // Icon and text share a row unless the icon is centred, or the two agree horizontally but
        // differ vertically. By default the small icon is left and middle like the item, which
        // takes middle from the control format, so they share a row; the large icon is centred, so
        // the heights are stacked.
        bSideBySide = (I.VertAlignment() == T.VertAlignment() || I.HorAlignment() != T.HorAlignment())
                   && I.HorAlignment() != ucsFhaCenter;
    });
    skipFailure([&] {
        const qint32 lIconBox = add(lIconHeight, mul(2, lIconBorder));
        const qint32 lTextHeight = mul(lTextLines, m_lItemHeight);
        // With an icon 16 high, icon border 1, one line of 13 and item border 2, the icon box is
        // 18. Side by side the item is 18 + 4 = 22 high, stacked it is 18 + 13 + 4 = 35.
        const qint32 lContent = bSideBySide ? pvMax(lIconBox, lTextHeight) : add(lIconBox, lTextHeight);
        lItemHeight = add(lContent, mul(2, lItemBorder));
    });
}

// --- window notifications ------------------------------------------------------------------

Gdi::Handle ctxBrenlow::hDC()
{
    // The image and its device context are replaced together whenever the control's size differs
    // from the image's. The old context is deleted first, because it refers to the image about to
    // be replaced.
    if (!m_hPersistentDC || m_imgPersistent.size() != size()) {
        if (m_hPersistentDC)
            Gdi::deleteDC(m_hPersistentDC);
        m_imgPersistent = QImage(size(), QImage::Format_RGB32);
        // A new image starts out white with none of the earlier drawing. The resize that led to it
        // also clears m_bPersistentValid through RefreshControl, so the next paint fills it.
        m_imgPersistent.fill(Qt::white);
        m_hPersistentDC = Gdi::createSurfaceDC(&m_imgPersistent);
    }
    return m_hPersistentDC;
}

void ctxBrenlow::paintEvent(QPaintEvent *)
{
    entryPoint("UserControl_Paint", [&] {
        // Called for its effect, not its result: it brings the image to the control's size before
        // anything is drawn into it or copied from it.
        hDC();
        if (!m_bPersistentValid) {
            // Exposures from now on show the kept image until the next refresh.
            m_bPersistentValid = true;
            // Drawing comes after the flag is set, so a refresh requested while drawing clears it
            // again and is not lost. Frame 0 with no previous group draws the control at rest.
            pvPaintControl(0, nullptr);
        }
        QPainter(this).drawImage(0, 0, m_imgPersistent);
    });
}

void ctxBrenlow::resizeEvent(QResizeEvent *)
{
    entryPoint("UserControl_Resize", [&] {
        skipFailure([&] {
            // Only an item of the open group is scrolled into view. EnsureVisible opens the group
            // of the button it is given, so without this test a resize could switch groups.
            if (m_oSelectedItem && m_oSelectedItem->Parent() == m_oSelectedGroup)
                EnsureVisible(m_oSelectedItem, false);
        });
        // Runs even when the scrolling failed, as the image no longer fits the new size and must
        // be drawn again.
        RefreshControl();
    });
}
