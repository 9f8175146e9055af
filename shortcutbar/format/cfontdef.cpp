/*
 * Holds a partial font and converts it to and from complete fonts and stored bytes. ExtractDelta
 * and ApplyTo are counterparts: the differences taken from a font against a source, applied to
 * that source, give the font's name, size and styles again. Loading and extracting both assign
 * through the setters, so each raises Changed six times, and a listener called in between sees old
 * and new values mixed.
 */
#include "shortcutbar/format/cfontdef.h"

#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/mdglobals.h"

#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr const char *FontDefModule = "cFontDef";

// These keys are part of the stored form: under a changed key, a value saved earlier would load as
// undefined.
const QString NameKey = QStringLiteral("N");
const QString SizeKey = QStringLiteral("S");
const QString BoldKey = QStringLiteral("B");
const QString ItalicKey = QStringLiteral("I");
const QString UnderlineKey = QStringLiteral("U");
const QString StrikethroughKey = QStringLiteral("ST");

// The same number as cFontDef::UndefinedSize, held as an integer. It converts to double exactly,
// so a missing size loads as a value that compares equal to UndefinedSize.
constexpr qint32 UndefinedSizeStored = std::numeric_limits<qint32>::min();

bool isDefined(UcsTriState value)
{
    return value != ucsTri_Undefined;
}

// The style a font has, as a defined value.
UcsTriState triState(bool value)
{
    return value ? ucsTriTrue : ucsTriFalse;
}

// The largest size a font holds: its fixed-point value is a 64-bit count of
// ten-thousandths of a point.
constexpr double LargestFontSize = 922337203685477.0;

} // namespace

void cFontDef::setName(const QString &sValue)
{
    m_sName = sValue;
    emit Changed();
}

void cFontDef::setSize(double dblValue)
{
    m_dblSize = dblValue;
    emit Changed();
}

void cFontDef::setBold(UcsTriState eValue)
{
    m_eBold = eValue;
    emit Changed();
}

void cFontDef::setItalic(UcsTriState eValue)
{
    m_eItalic = eValue;
    emit Changed();
}

void cFontDef::setUnderline(UcsTriState eValue)
{
    m_eUnderline = eValue;
    emit Changed();
}

void cFontDef::setStrikethrough(UcsTriState eValue)
{
    m_eStrikethrough = eValue;
    emit Changed();
}

// The third argument of each write is the value that is left out. setContents has to read with the
// same default, or an omitted value would come back as a different one.
QByteArray cFontDef::Contents() const
{
    PropertyBag bag;
    bag.writeProperty(NameKey, m_sName, QString());
    bag.writeProperty(SizeKey, m_dblSize, UndefinedSizeStored);
    bag.writeProperty(BoldKey, qint32(m_eBold), qint32(ucsTri_Undefined));
    bag.writeProperty(ItalicKey, qint32(m_eItalic), qint32(ucsTri_Undefined));
    bag.writeProperty(UnderlineKey, qint32(m_eUnderline), qint32(ucsTri_Undefined));
    bag.writeProperty(StrikethroughKey, qint32(m_eStrikethrough), qint32(ucsTri_Undefined));
    return bag.contents();
}

void cFontDef::setContents(const QByteArray &aValue)
{
    BrenlowError::guarded(FontDefModule, "Contents", [&] {
        PropertyBag bag;
        bag.setContents(aValue);
        // Any stored number is accepted as a style; one that is neither undefined nor ucsTriFalse,
        // such as 5, counts as true.
        auto style = [&bag](const QString &key) {
            return UcsTriState(VariantConvert::toLongOrRaise(bag.readProperty(key, qint32(ucsTri_Undefined))));
        };
        // Values are converted and assigned one at a time, so when a later one fails to convert,
        // those before it have already been replaced.
        setName(VariantConvert::toTextOrRaise(bag.readProperty(NameKey, QString())));
        setSize(VariantConvert::toDoubleOrRaise(bag.readProperty(SizeKey, UndefinedSizeStored)));
        setBold(style(BoldKey));
        setItalic(style(ItalicKey));
        setUnderline(style(UnderlineKey));
        setStrikethrough(style(StrikethroughKey));
    });
}

QString cFontDef::Description() const
{
    QStringList parts;
    if (!m_sName.isEmpty())
        parts << m_sName;
    if (m_dblSize != UndefinedSize)
        parts << VariantConvert::numberText(m_dblSize) + QStringLiteral("pt");
    const std::pair<UcsTriState, const char *> styles[] = {
        {m_eBold, "Bold"}, {m_eItalic, "Italic"}, {m_eUnderline, "Underlined"}, {m_eStrikethrough, "Strikethrough"}};
    // Undefined styles are passed over, while a style defined as false is spelled out: bold true
    // and italic false give "Bold, Not Italic".
    for (const auto &[value, word] : styles) {
        if (isDefined(value))
            parts << (value == ucsTriFalse ? QStringLiteral("Not ") : QString()) + QLatin1String(word);
    }
    return parts.join(QStringLiteral(", "));
}

OleFontPtr cFontDef::ApplyTo(const OleFontPtr &oSrc) const
{
    return BrenlowError::guarded(FontDefModule, "ApplyTo", [&] {
        // The values are laid over a copy, so oSrc, which several formats may share as their
        // parent font, stays as it is.
        const OleFontPtr font = OleFont::create();
        mdGlobals::CopyFont(font, oSrc);
        if (!m_sName.isEmpty())
            font->setName(m_sName);
        if (m_dblSize != UndefinedSize) {
            // Written as a negated "less than" so that a NaN size is refused too, since every
            // comparison with NaN is false.
            if (!(std::abs(m_dblSize) < LargestFontSize))
                throw VariantConvert::conversionError(true);
            font->setSize(m_dblSize);
        }
        if (isDefined(m_eBold))
            font->setBold(m_eBold != ucsTriFalse);
        if (isDefined(m_eItalic))
            font->setItalic(m_eItalic != ucsTriFalse);
        if (isDefined(m_eUnderline))
            font->setUnderline(m_eUnderline != ucsTriFalse);
        if (isDefined(m_eStrikethrough))
            font->setStrikethrough(m_eStrikethrough != ucsTriFalse);
        return font;
    });
}

void cFontDef::ExtractDelta(const OleFontPtr &oDest, const OleFontPtr &oSrc)
{
    if (!oDest)
        BrenlowError::raiseObjectNotSet(FontDefModule, "ExtractDelta");
    if (!oSrc) {
        // Only the styles the font has are recorded; the others stay open.
        auto present = [](bool value) { return value ? ucsTriTrue : ucsTri_Undefined; };
        setName(oDest->name());
        setSize(oDest->size());
        setBold(present(oDest->bold()));
        setItalic(present(oDest->italic()));
        setUnderline(present(oDest->underline()));
        setStrikethrough(present(oDest->strikethrough()));
        return;
    }
    // For a bold Tahoma of 10 points against a bold italic Tahoma of 8, only the size 10 and "not
    // italic" are kept; name and bold stay undefined and follow the source.
    auto style = [](bool dest, bool src) { return dest != src ? triState(dest) : ucsTri_Undefined; };
    setName(oDest->name() != oSrc->name() ? oDest->name() : QString());
    // Sizes are compared in whole ten-thousandths of a point, so a difference too small for the
    // font to hold does not define a size.
    setSize(oDest->sizeTenThousandths() != oSrc->sizeTenThousandths() ? oDest->size() : UndefinedSize);
    setBold(style(oDest->bold(), oSrc->bold()));
    setItalic(style(oDest->italic(), oSrc->italic()));
    setUnderline(style(oDest->underline(), oSrc->underline()));
    setStrikethrough(style(oDest->strikethrough(), oSrc->strikethrough()));
}
