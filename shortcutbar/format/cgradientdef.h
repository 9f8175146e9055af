#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/olecolor.h"

#include <QByteArray>
#include <QObject>

// How a background is filled. An undefined type takes the parent format's gradient;
// a type outside these values fills nothing.
enum UcsGradientType : qint32 {
    ucsGrd_Undefined = -1,
    ucsGrdSolid = 0,
    ucsGrdHorizontal = 1,
    ucsGrdVertical = 2,
    ucsGrdBlend = 3,
    ucsGrdTransparent = 4,
};

class cFormatDef;

// The background fill of a format: a fill type and two colours. A new one is a solid
// fill in the button-face colour. Formats own one each and create it; clients reach it
// through cFormatDef::BackGradient.
class BRENLOW_EXPORT cGradientDef : public QObject
{
    Q_OBJECT

public:
    static constexpr OleColor DefaultColor = OleColors::system(OleColors::ButtonFace);

    UcsGradientType GradientType() const { return m_eGradientType; }
    void setGradientType(UcsGradientType eValue);
    OleColor Color() const { return m_clrColor; }
    void setColor(OleColor clrValue);
    OleColor SecondColor() const { return m_clrSecondColor; }
    void setSecondColor(OleColor clrValue);

signals:
    // After every assignment of one of the three values, also of an unchanged one.
    void Changed();

private:
    friend class cFormatDef;
    cGradientDef() = default;

    // The stored form, with which formats store a gradient and copy one into another:
    // property-bag bytes that leave out the values of a new gradient. Loading replaces
    // all three values.
    QByteArray Contents() const;
    void setContents(const QByteArray &aValue);

    UcsGradientType m_eGradientType = ucsGrdSolid;
    OleColor m_clrColor = DefaultColor;
    OleColor m_clrSecondColor = DefaultColor;
};
