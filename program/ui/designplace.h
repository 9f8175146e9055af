#pragma once

#include "platform/ole/fontmapper.h"
#include "platform/ole/olefont.h"
#include "program/ui/twips.h"

#include <QFont>
#include <QRect>
#include <QString>

// Controls placed as a window's design gives them: name, place and size in twips.
namespace DesignPlace {

inline QRect toPixels(const QRect &twips)
{
    return {Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
            Twips::toPixels(twips.height())};
}

template<class Control>
Control *placed(Control *control, const QString &name, const QRect &twips)
{
    control->setObjectName(name);
    control->setGeometry(toPixels(twips));
    return control;
}

// The classic 8-point dialog font the windows were designed for (Tahoma, or the family
// that stands in for it here); the rest of `base` is kept.
inline QFont classicFont(QFont base)
{
    base.setFamily(FontMapper::family(QStringLiteral("Tahoma")));
    base.setPointSizeF(8);
    return base;
}

// A design font: family (an installed stand-in where it is missing), points and weight.
inline QFont font(const QString &family, double points, bool bold)
{
    QFont f{FontMapper::family(family)};
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A design font as a stored design keeps it for a control: the face the design names (drawn
// in its stand-in where it is missing) and points.
inline OleFontPtr storedFont(const QString &family, double points)
{
    OleFontPtr stored = OleFont::create();
    stored->setName(family);
    stored->setSize(points);
    return stored;
}

} // namespace DesignPlace
