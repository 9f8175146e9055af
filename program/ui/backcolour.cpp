/*
 * Reads and writes the Base role of a control's palette and supplies standard field colours from
 * the application's palette, plus a fixed red.
 */
#include "program/ui/backcolour.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace BackColour {

void set(QWidget &control, const QColor &colour)
{
    // Starts from the control's present palette, so the other roles keep their colours.
    QPalette palette = control.palette();
    palette.setColor(QPalette::Base, colour);
    control.setPalette(palette);
}

QColor of(const QWidget &control)
{
    return control.palette().color(QPalette::Base);
}

QColor window()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor failed()
{
    return QColor(255, 0, 0);
}

} // namespace BackColour
