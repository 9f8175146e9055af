/*
 * Keeps a fill type and two colours, announces assignments through Changed, and turns the values
 * into bytes and back. Loading goes through the public setters. A full load therefore emits
 * Changed three times, the first with the old colours still in place.
 */
#include "shortcutbar/format/cgradientdef.h"

#include "shortcutbar/format/brenlowerror.h"

#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

namespace {

const QString TypeKey = QStringLiteral("T");
const QString ColorKey = QStringLiteral("C");
const QString SecondColorKey = QStringLiteral("S");

} // namespace

void cGradientDef::setGradientType(UcsGradientType eValue)
{
    m_eGradientType = eValue;
    emit Changed();
}

void cGradientDef::setColor(OleColor clrValue)
{
    m_clrColor = clrValue;
    emit Changed();
}

void cGradientDef::setSecondColor(OleColor clrValue)
{
    m_clrSecondColor = clrValue;
    emit Changed();
}

QByteArray cGradientDef::Contents() const
{
    PropertyBag bag;
    // A value equal to its default is left out, so setContents has to read with the same keys and
    // defaults.
    bag.writeProperty(TypeKey, qint32(m_eGradientType), qint32(ucsGrdSolid));
    bag.writeProperty(ColorKey, qint32(m_clrColor), qint32(DefaultColor));
    bag.writeProperty(SecondColorKey, qint32(m_clrSecondColor), qint32(DefaultColor));
    return bag.contents();
}

void cGradientDef::setContents(const QByteArray &aValue)
{
    BrenlowError::guarded("cGradientDef", "Contents", [&] {
        PropertyBag bag;
        bag.setContents(aValue);
        auto value = [&bag](const QString &key, qint32 defaultValue) {
            return VariantConvert::toLongOrRaise(bag.readProperty(key, defaultValue));
        };
        setGradientType(UcsGradientType(value(TypeKey, ucsGrdSolid)));
        // System colours have the top bit set and travel as negative numbers: 0x80000014 is stored
        // as -2147483628, and the cast restores its bits.
        setColor(OleColor(value(ColorKey, qint32(DefaultColor))));
        setSecondColor(OleColor(value(SecondColorKey, qint32(DefaultColor))));
    });
}
