/*
 * Stores one format's own values and resolves the undefined ones through a chain of parent
 * formats. Setters store and announce through raiseChanged, which also relays the changes of the
 * font definition and the gradient and is muted during a load. Font and ParentFont call each other
 * up the chain, and Render works from the top of the chain down, giving a separate format with the
 * values filled in. These recursions end only because setParentFmt refuses a parent that would
 * close a loop.
 */
#include "shortcutbar/format/cformatdef.h"

#include "shortcutbar/format/brenlowerror.h"

#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

namespace {

constexpr const char *FormatDefModule = "cFormatDef";

// Contents and pvLoad share these keys; changing one makes values already stored under it load as
// their defaults.
const QString GradientKey = QStringLiteral("B");
const QString BorderKey = QStringLiteral("O");
const QString BorderColorKey = QStringLiteral("R");
const QString BorderSunkenKey = QStringLiteral("BS");
const QString FontDefKey = QStringLiteral("FD");
const QString ForeColorKey = QStringLiteral("C");
const QString HorAlignmentKey = QStringLiteral("H");
const QString VertAlignmentKey = QStringLiteral("V");
const QString OffsetXKey = QStringLiteral("X");
const QString OffsetYKey = QStringLiteral("Y");
const QString PaddingKey = QStringLiteral("P");
const QString VisibleKey = QStringLiteral("VS");

// Colours are stored as signed numbers, and -1 has the same 32 bits as UndefinedColor, so the
// undefined colour survives saving and loading.
constexpr qint32 UndefinedStoredColor = -1;

// The value the format defines, else the inherited one.
template<typename Value, typename Undefined>
Value defined(Value own, Undefined undefined, Value inherited)
{
    return own == Value(undefined) ? inherited : own;
}

} // namespace

cFormatDef::cFormatDef()
{
    // Relayed through raiseChanged, not straight to Changed, so that m_bInSet silences the font
    // definition and the gradient as well while a load runs.
    connect(&m_oFontDef, &cFontDef::Changed, this, &cFormatDef::raiseChanged);
    connect(&m_oBack, &cGradientDef::Changed, this, &cFormatDef::raiseChanged);
}

qint32 cFormatDef::pvLimitLong(qint32 lValue, qint32 lMin, qint32 lMax)
{
    if (lValue < lMin)
        return lMin;
    if (lValue > lMax)
        return lMax;
    return lValue;
}

std::unique_ptr<cGradientDef> cFormatDef::DEF_GRADIENT()
{
    return std::unique_ptr<cGradientDef>(new cGradientDef);
}

std::unique_ptr<cFontDef> cFormatDef::DEF_FONTDEF()
{
    // std::make_unique would not compile here: the constructor of cFontDef is private and open to
    // this class only as a friend.
    return std::unique_ptr<cFontDef>(new cFontDef);
}

OleFontPtr cFormatDef::DEF_FONT()
{
    auto font = OleFont::create();
    font->setName(QStringLiteral("Tahoma"));
    font->setSize(8);
    return font;
}

void cFormatDef::raiseChanged()
{
    if (!m_bInSet)
        emit Changed();
}

template<typename Field>
void cFormatDef::storeLimited(Field &field, qint32 value, qint32 lMin, qint32 lMax)
{
    // UndefinedLong lies far below the ranges used here; clamping would turn an undefined offset
    // into a defined -128.
    if (value != UndefinedLong)
        value = pvLimitLong(value, lMin, lMax);
    // Compared after clamping: setting an offset of 200 stores 128, and setting 200 again changes
    // nothing and raises nothing.
    if (value == qint32(field))
        return;
    field = Field(value);
    raiseChanged();
}

// Nothing is cached: each call resolves the parent fonts again, so a change further up the chain
// shows at the next call.
OleFontPtr cFormatDef::Font()
{
    return BrenlowError::guarded(FormatDefModule, "Font", [&] { return m_oFontDef.ApplyTo(ParentFont()); });
}

// The difference is taken against the parent font of this moment. With a Tahoma 8 parent, setting
// Tahoma 10 keeps only the size; if the parent later becomes Arial, the effective font is Arial
// 10.
void cFormatDef::setFont(const OleFontPtr &oFont)
{
    BrenlowError::guarded(FormatDefModule, "Font", [&] { m_oFontDef.ExtractDelta(oFont, ParentFont()); });
}

void cFormatDef::setForeColor(OleColor value)
{
    m_clrFore = value;
    raiseChanged();
}

void cFormatDef::setHorAlignment(UcsFormatHorAlignmentStyle value)
{
    storeLimited(m_eHorAlignment, value, ucsFha_Undefined, ucsFhaRight);
}

void cFormatDef::setVertAlignment(UcsFormatVertAlignmentStyle value)
{
    storeLimited(m_eVertAlignment, value, ucsFva_Undefined, ucsFvaBottom);
}

void cFormatDef::setBorder(UcsFormatBorderStyle value)
{
    storeLimited(m_eBorder, value, ucsFbd_Undefined, ucsFbdDouble3D);
}

qint32 cFormatDef::BorderSize() const
{
    switch (m_eBorder) {
    case ucsFbdFixed:
    case ucsFbdSingle3D:
        return 1;
    case ucsFbdDouble3D:
        return 2;
    // An undefined border counts as 0 here, like ucsFbdNone, so an inherited border width has to
    // be read from a rendered format.
    default:
        return 0;
    }
}

void cFormatDef::setBorderColor(OleColor value)
{
    m_clrBorder = value;
    raiseChanged();
}

void cFormatDef::setBorderSunken(UcsTriState value)
{
    m_eBorderSunken = value;
    raiseChanged();
}

void cFormatDef::setOffsetX(qint32 value)
{
    storeLimited(m_lOffsetX, value, -128, 128);
}

void cFormatDef::setOffsetY(qint32 value)
{
    storeLimited(m_lOffsetY, value, -128, 128);
}

void cFormatDef::setPadding(qint32 value)
{
    storeLimited(m_lPadding, value, 0, 128);
}

// Walks from the candidate up to the top of its chain. If A has parent B, offering A as the parent
// of B visits A, then B, and reports the loop; a format offered to itself is found at once, and
// null gives false.
bool cFormatDef::closesCycle(const cFormatDef *parent) const
{
    for (const cFormatDef *format = parent; format; format = format->m_oParentFmt.get()) {
        if (format == this)
            return true;
    }
    return false;
}

void cFormatDef::setParentFmt(const cFormatDefPtr &value)
{
    // Tested before the assignment, so a refused parent leaves the old one in place. value is not
    // null inside this branch, because a null parent closes no loop.
    if (closesCycle(value.get()))
        BrenlowError::raise(FormatDefModule, "ParentFmt", BrenlowError::InvalidArgument,
                            QStringLiteral("Invalid procedure call or argument"),
                            {QStringLiteral("value.FullName = ") + value->FullName()});
    m_oParentFmt = value;
    raiseChanged();
}

OleFontPtr cFormatDef::ParentFont()
{
    if (m_oParentFmt)
        return m_oParentFmt->Font();
    OleFontPtr oFont;
    // The answer comes back through the reference, so the holder must be connected directly: oFont
    // is read as soon as the signal returns.
    emit ControlFont(oFont);
    return oFont ? oFont : m_oParentFont;
}

void cFormatDef::setParentFont(const OleFontPtr &value)
{
    m_oParentFont = value;
}

void cFormatDef::setName(const QString &value)
{
    m_sName = value;
    raiseChanged();
}

// Every level adds its own underscore, the top one included: "Hover" under "Base" gives
// "_Base_Hover".
QString cFormatDef::FullName() const
{
    return (m_oParentFmt ? m_oParentFmt->FullName() : QString()) + u'_' + m_sName;
}

void cFormatDef::setVisible(bool value)
{
    m_Visible = value;
    raiseChanged();
}

QByteArray cFormatDef::Contents() const
{
    PropertyBag bag;
    // The gradient and the font definition are nested as bytes of their own and compared with
    // those of a fresh, undefined one, so an untouched one takes no space.
    bag.writeProperty(GradientKey, m_oBack.Contents(), DEF_GRADIENT()->Contents());
    bag.writeProperty(BorderKey, qint32(m_eBorder), qint32(ucsFbd_Undefined));
    bag.writeProperty(BorderColorKey, qint32(m_clrBorder), UndefinedStoredColor);
    bag.writeProperty(BorderSunkenKey, qint32(m_eBorderSunken), qint32(ucsTri_Undefined));
    bag.writeProperty(FontDefKey, m_oFontDef.Contents(), DEF_FONTDEF()->Contents());
    bag.writeProperty(ForeColorKey, qint32(m_clrFore), UndefinedStoredColor);
    bag.writeProperty(HorAlignmentKey, qint32(m_eHorAlignment), qint32(ucsFha_Undefined));
    bag.writeProperty(VertAlignmentKey, qint32(m_eVertAlignment), qint32(ucsFva_Undefined));
    bag.writeProperty(OffsetXKey, m_lOffsetX, UndefinedLong);
    bag.writeProperty(OffsetYKey, m_lOffsetY, UndefinedLong);
    bag.writeProperty(PaddingKey, m_lPadding, UndefinedLong);
    // Left out when true, although a new format starts with false; the reading side must therefore
    // keep true as its default.
    bag.writeProperty(VisibleKey, m_Visible, true);
    return bag.contents();
}

void cFormatDef::setContents(const QByteArray &aValue)
{
    BrenlowError::guarded(FormatDefModule, "Contents", [&] {
        PropertyBag bag;
        bag.setContents(aValue);
        // One Changed at the end of the load. A load that fails part way has replaced
        // some values: it announces them too, and the format raises Changed again.
        m_bInSet = true;
        try {
            pvLoad(bag);
        } catch (...) {
            // Cleared before the signal, so that a listener which changes the format in response
            // is heard, and so that a failed load does not leave the format mute.
            m_bInSet = false;
            emit Changed();
            throw;
        }
        m_bInSet = false;
        emit Changed();
    });
}

// The defaults match those in Contents, which is how omitted values come back. Going through the
// setters also clamps what was stored: a border of 9 loads as ucsFbdDouble3D.
void cFormatDef::pvLoad(const PropertyBag &bag)
{
    auto number = [&bag](const QString &key, qint32 defaultValue) {
        return VariantConvert::toLongOrRaise(bag.readProperty(key, defaultValue));
    };
    m_oBack.setContents(VariantConvert::toBytesOrRaise(bag.readProperty(GradientKey, DEF_GRADIENT()->Contents())));
    setBorder(UcsFormatBorderStyle(number(BorderKey, ucsFbd_Undefined)));
    setBorderColor(OleColor(number(BorderColorKey, UndefinedStoredColor)));
    setBorderSunken(UcsTriState(number(BorderSunkenKey, ucsTri_Undefined)));
    m_oFontDef.setContents(VariantConvert::toBytesOrRaise(bag.readProperty(FontDefKey, DEF_FONTDEF()->Contents())));
    setForeColor(OleColor(number(ForeColorKey, UndefinedStoredColor)));
    setHorAlignment(UcsFormatHorAlignmentStyle(number(HorAlignmentKey, ucsFha_Undefined)));
    setVertAlignment(UcsFormatVertAlignmentStyle(number(VertAlignmentKey, ucsFva_Undefined)));
    setOffsetX(number(OffsetXKey, UndefinedLong));
    setOffsetY(number(OffsetYKey, UndefinedLong));
    setPadding(number(PaddingKey, UndefinedLong));
    setVisible(VariantConvert::toBoolOrRaise(bag.readProperty(VisibleKey, true)));
}

cFormatDefPtr cFormatDef::Render(cFormatDefPtr oFmt)
{
    return BrenlowError::guarded(FormatDefModule, "Render", [&] {
        // The parent renders itself over its own parent first, so values come down from the top:
        // an offset undefined here and 4 in the parent becomes 4, and one undefined in the whole
        // chain becomes 0. A format passed in is read as it is, so it should be a rendered one if
        // no value may stay undefined.
        if (!oFmt && m_oParentFmt)
            oFmt = m_oParentFmt->Render();
        // At the top of a chain the built-in defaults stand in for the inherited values.
        cFormatDef builtIn;
        if (!oFmt) {
            builtIn.m_eBorder = ucsFbdSingle3D;
            builtIn.m_clrBorder = OleColors::system(OleColors::ButtonShadow);
            builtIn.m_eBorderSunken = ucsTriFalse;
            builtIn.m_clrFore = OleColors::system(OleColors::ButtonText);
            builtIn.m_eHorAlignment = ucsFhaLeft;
            builtIn.m_eVertAlignment = ucsFvaTop;
            builtIn.m_lOffsetX = 0;
            builtIn.m_lOffsetY = 0;
            builtIn.m_lPadding = 0;
        }
        // Refers to one of the two without copying; builtIn is declared outside the block above so
        // that it lives as long as this reference.
        const cFormatDef &inherited = oFmt ? *oFmt : builtIn;

        // The result gets no parent format, so later changes in the chain do not reach it.
        auto result = std::make_shared<cFormatDef>();
        result->setBorder(defined(m_eBorder, ucsFbd_Undefined, inherited.m_eBorder));
        result->setBorderColor(defined(m_clrBorder, UndefinedColor, inherited.m_clrBorder));
        result->setBorderSunken(defined(m_eBorderSunken, ucsTri_Undefined, inherited.m_eBorderSunken));
        result->setForeColor(defined(m_clrFore, UndefinedColor, inherited.m_clrFore));
        result->setHorAlignment(defined(m_eHorAlignment, ucsFha_Undefined, inherited.m_eHorAlignment));
        result->setVertAlignment(defined(m_eVertAlignment, ucsFva_Undefined, inherited.m_eVertAlignment));
        result->setOffsetX(defined(m_lOffsetX, UndefinedLong, inherited.m_lOffsetX));
        result->setOffsetY(defined(m_lOffsetY, UndefinedLong, inherited.m_lOffsetY));
        result->setPadding(defined(m_lPadding, UndefinedLong, inherited.m_lPadding));

        if (!oFmt) {
            // The top of a chain renders in the built-in font, whatever the holder's.
            result->setParentFont(DEF_FONT());
            result->setFont(DEF_FONT());
            result->m_oBack.setContents(m_oBack.Contents());
        } else {
            // The parent font has to be set first, because setFont keeps only the difference from
            // it. Both are the same font here, so the difference is empty and the result's Font
            // gives this format's font.
            result->setParentFont(Font());
            result->setFont(Font());
            // The gradient is taken whole from one side, decided by its type alone; it is not
            // merged value by value like the rest.
            const cGradientDef &gradient =
                m_oBack.GradientType() != ucsGrd_Undefined ? m_oBack : oFmt->m_oBack;
            result->m_oBack.setContents(gradient.Contents());
        }
        return result;
    });
}
