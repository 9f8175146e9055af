#pragma once

#include "shortcutbar/format/brenlowglobal.h"
#include "shortcutbar/format/cfontdef.h"
#include "shortcutbar/format/cgradientdef.h"

#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <limits>
#include <memory>

enum UcsFormatHorAlignmentStyle : qint32 { ucsFha_Undefined = -1, ucsFhaLeft = 0, ucsFhaCenter = 1, ucsFhaRight = 2 };
enum UcsFormatVertAlignmentStyle : qint32 { ucsFva_Undefined = -1, ucsFvaTop = 0, ucsFvaMiddle = 1, ucsFvaBottom = 2 };
enum UcsFormatBorderStyle : qint32 {
    ucsFbd_Undefined = -1,
    ucsFbdNone = 0,
    ucsFbdFixed = 1,
    ucsFbdSingle3D = 2,
    ucsFbdDouble3D = 3,
};

class PropertyBag;
class cFormatDef;
using cFormatDefPtr = std::shared_ptr<cFormatDef>;

// The visual format of one state of an element of the shortcut bar: caption font and
// colour, background, alignments, border, content offsets and padding. Every value may
// be left undefined and is then inherited when the format is rendered: from the format
// it is rendered over (its parent format by default), at the top of a chain from the
// built-in defaults. The font is kept as its difference from the parent font.
//
// Unexpected errors are reported through the error object and reach the caller as
// ComponentError::AlreadyReported.
class BRENLOW_EXPORT cFormatDef : public QObject
{
    Q_OBJECT

public:
    // The undefined colour, and the undefined offset or padding.
    static constexpr OleColor UndefinedColor = 0xFFFFFFFFu;
    static constexpr qint32 UndefinedLong = std::numeric_limits<qint32>::min();

    cFormatDef();

    // The effective font: a new font, the font definition applied to ParentFont.
    OleFontPtr Font();
    // Keeps only how oFont differs from ParentFont; oFont itself is not held.
    void setFont(const OleFontPtr &oFont);
    cFontDef &FontDef() { return m_oFontDef; }

    OleColor ForeColor() const { return m_clrFore; }
    void setForeColor(OleColor value);
    cGradientDef &BackGradient() { return m_oBack; }

    // The clamped values: a value out of range takes the nearer end of the range, and
    // UndefinedLong is stored as it is. Changed is raised only when the value changes.
    UcsFormatHorAlignmentStyle HorAlignment() const { return m_eHorAlignment; }
    void setHorAlignment(UcsFormatHorAlignmentStyle value);
    UcsFormatVertAlignmentStyle VertAlignment() const { return m_eVertAlignment; }
    void setVertAlignment(UcsFormatVertAlignmentStyle value);
    UcsFormatBorderStyle Border() const { return m_eBorder; }
    void setBorder(UcsFormatBorderStyle value);
    // The width in pixels of the format's own border, nothing inherited.
    qint32 BorderSize() const;
    OleColor BorderColor() const { return m_clrBorder; }
    void setBorderColor(OleColor value);
    UcsTriState BorderSunken() const { return m_eBorderSunken; }
    void setBorderSunken(UcsTriState value);
    qint32 OffsetX() const { return m_lOffsetX; }
    void setOffsetX(qint32 value);
    qint32 OffsetY() const { return m_lOffsetY; }
    void setOffsetY(qint32 value);
    qint32 Padding() const { return m_lPadding; }
    void setPadding(qint32 value);

    // The format whose values fill the undefined ones. A parent that has this format
    // among its own parents is refused (error InvalidArgument): the chain stays finite.
    const cFormatDefPtr &ParentFmt() const { return m_oParentFmt; }
    void setParentFmt(const cFormatDefPtr &value);
    // The font the font definition applies to: the parent format's Font; at the top of
    // a chain the answer to ControlFont, else the font given to setParentFont.
    OleFontPtr ParentFont();
    void setParentFont(const OleFontPtr &value);

    const QString &Name() const { return m_sName; }
    void setName(const QString &value);
    // The parent's FullName, "_" and Name.
    QString FullName() const;

    // The stored form: property-bag bytes of every value but the name and the parents.
    // Loading replaces all of them (what the bytes lack takes its default, Visible
    // becomes true) and raises Changed once at the end.
    QByteArray Contents() const;
    void setContents(const QByteArray &aValue);

    bool Visible() const { return m_Visible; }
    void setVisible(bool value);

    // A new format with every value defined: the format's own values where defined,
    // else those of oFmt (by default the parent format rendered), else the built-in
    // defaults. Its font is this format's Font, its gradient this format's unless the
    // type is undefined.
    cFormatDefPtr Render(cFormatDefPtr oFmt = nullptr);

signals:
    // The format, its font definition or its gradient changed.
    void Changed();
    // Asks the holder for the font at the top of the chain; oFont is empty on entry.
    void ControlFont(OleFontPtr &oFont);

private:
    static qint32 pvLimitLong(qint32 lValue, qint32 lMin, qint32 lMax);
    static std::unique_ptr<cGradientDef> DEF_GRADIENT();
    static std::unique_ptr<cFontDef> DEF_FONTDEF();
    static OleFontPtr DEF_FONT();

    void raiseChanged();
    // Applies the values a stored form holds, each through its setter.
    void pvLoad(const PropertyBag &bag);
    // Stores the value clamped to lMin .. lMax (UndefinedLong as it is) and raises
    // Changed, unless the stored value stays the same.
    template<typename Field>
    void storeLimited(Field &field, qint32 value, qint32 lMin, qint32 lMax);
    bool closesCycle(const cFormatDef *parent) const;

    cFontDef m_oFontDef;
    OleColor m_clrFore = UndefinedColor;
    cGradientDef m_oBack;
    UcsFormatHorAlignmentStyle m_eHorAlignment = ucsFha_Undefined;
    UcsFormatVertAlignmentStyle m_eVertAlignment = ucsFva_Undefined;
    UcsFormatBorderStyle m_eBorder = ucsFbd_Undefined;
    OleColor m_clrBorder = UndefinedColor;
    qint32 m_lOffsetX = UndefinedLong;
    qint32 m_lOffsetY = UndefinedLong;
    qint32 m_lPadding = UndefinedLong;
    cFormatDefPtr m_oParentFmt;
    QString m_sName;
    OleFontPtr m_oParentFont;
    bool m_bInSet = false;
    UcsTriState m_eBorderSunken = ucsTri_Undefined;
    bool m_Visible = false;
};
