/*
 * Lets the layout place the controls a last time, notes their rectangles, deletes it and sets the
 * rectangles again.
 */
#include "program/ui/fixedplacement.h"

#include <QLayout>
#include <QList>
#include <QRect>
#include <QWidget>

#include <utility>

namespace FixedPlacement {

void freeze(QWidget *container)
{
    QLayout *layout = container ? container->layout() : nullptr;
    if (!layout)
        return;
    // Without this, activate does nothing for a layout that counts as up to date.
    layout->invalidate();
    layout->activate();
    QList<std::pair<QWidget *, QRect>> places;
    for (QWidget *control : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        places.append({control, control->geometry()});
    delete layout;
    for (const auto &[control, place] : places)
        control->setGeometry(place);
}

} // namespace FixedPlacement
