#pragma once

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

// The classic 8-point dialog font the windows were designed for, in a narrow sans serif
// that keeps captions within their designed places; `base` where none of those exists.
inline QFont classicFont(QFont base)
{
    base.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), base.family()});
    base.setPointSizeF(8);
    return base;
}

// A design font: family (substituted where it is missing), points and weight.
inline QFont font(const QString &family, double points, bool bold)
{
    QFont f{family};
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace DesignPlace
