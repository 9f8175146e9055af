#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/olefont.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <limits>

// A truth value that may be left undefined. Any value other than ucsTri_Undefined is
// defined, and every defined value but ucsTriFalse reads as true.
enum UcsTriState : qint32 { ucsTri_Undefined = -2, ucsTriFalse = 0, ucsTriTrue = -1 };

class cFormatDef;

// A partial font: face name, size and four styles, each of them defined or not.
// Applied to a complete font it gives a font in which the defined values replace the
// source's; extracted from a font against a source it keeps only what differs.
// Formats own one each and create it; clients reach it through cFormatDef::FontDef.
class BRENLOW_EXPORT cFontDef : public QObject
{
    Q_OBJECT

public:
    // The size that is not defined; every other size, 0 and negative ones included, is.
    static constexpr double UndefinedSize = double(std::numeric_limits<qint32>::min());

    // A face name is defined when it is not empty.
    const QString &Name() const { return m_sName; }
    void setName(const QString &sValue);
    double Size() const { return m_dblSize; }
    void setSize(double dblValue);
    UcsTriState Bold() const { return m_eBold; }
    void setBold(UcsTriState eValue);
    UcsTriState Italic() const { return m_eItalic; }
    void setItalic(UcsTriState eValue);
    UcsTriState Underline() const { return m_eUnderline; }
    void setUnderline(UcsTriState eValue);
    UcsTriState Strikethrough() const { return m_eStrikethrough; }
    void setStrikethrough(UcsTriState eValue);

    // The stored form: property-bag bytes that leave out every undefined value. Loading
    // replaces all six values; what the bytes lack becomes undefined.
    QByteArray Contents() const;
    void setContents(const QByteArray &aValue);

    // The defined values in one line, such as "Tahoma, 8pt, Not Bold".
    QString Description() const;

    // A new font: oSrc with the defined values laid over it.
    OleFontPtr ApplyTo(const OleFontPtr &oSrc) const;
    // Sets all six values to the differences of oDest from oSrc; without oSrc, to the
    // name, size and the styles that oDest has.
    void ExtractDelta(const OleFontPtr &oDest, const OleFontPtr &oSrc);

signals:
    // After every assignment of one of the six values, also of an unchanged one.
    void Changed();

private:
    friend class cFormatDef;
    cFontDef() = default;

    QString m_sName;
    double m_dblSize = UndefinedSize;
    UcsTriState m_eBold = ucsTri_Undefined;
    UcsTriState m_eItalic = ucsTri_Undefined;
    UcsTriState m_eUnderline = ucsTri_Undefined;
    UcsTriState m_eStrikethrough = ucsTri_Undefined;
};
