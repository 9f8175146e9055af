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

// A design font: family (substituted where it is missing), points and weight.
inline QFont font(const QString &family, double points, bool bold)
{
    QFont f{family};
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The classic 8-point dialog font the windows were designed for: a narrow sans serif,
// so that captions stay within their designed places; base's family where none is
// installed.
inline QFont dialogFont(const QFont &base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), base.family()});
    f.setPointSizeF(8);
    return f;
}

} // namespace DesignPlace
