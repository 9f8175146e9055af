/*
 * Builds the wizard's pictures from the main window's menu pictures. stepKey maps a step to a
 * picture name, stepPicture fetches that picture, and stepCursor draws it beside a hand-drawn
 * arrow. templatePicture frames a fixed picture when selected.
 */
#include "program/wizard/wizardpictures.h"

#include "program/mainwindow/mainwindowpictures.h"

#include <QPainter>
#include <QPolygon>

namespace WizardPictures {

namespace {

// The main window's picture each step shows: welcome, template, the three panels, the
// six option pages and the summary.
QString stepKey(int step)
{
    switch (step) {
    case 0:
        return QStringLiteral("Application");
    case 2:
        return QStringLiteral("From16");
    case 3:
        return QStringLiteral("To16");
    case 4:
        return QStringLiteral("When16");
    case 7:
        return QStringLiteral("Zip16");
    case 1:
    case 11:
        return QStringLiteral("ViewSource");
    // Steps 5, 6, 8, 9 and 10 end here, and so does a number outside 0 to 11.
    default:
        return QStringLiteral("Settings");
    }
}

} // namespace

QPixmap stepPicture(int step, int size)
{
    return MainWindowPictures::menuPicture(stepKey(step), size);
}

QCursor stepCursor(int step)
{
    constexpr int Size = 32;
    QPixmap cursor(Size, Size);
    cursor.fill(Qt::transparent);
    QPainter p(&cursor);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygon arrow({{0, 0}, {0, 17}, {4, 13}, {7, 20}, {9, 19}, {6, 12}, {12, 12}});
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    // The small picture covers pixels 14 to 29 both ways: inside the 32, and right of the arrow,
    // which reaches x 12.
    p.drawPixmap(14, 14, stepPicture(step, 16));
    p.end();
    return QCursor(cursor, 0, 0);
}

QPixmap templatePicture(bool selected, int size)
{
    QPixmap picture = MainWindowPictures::menuPicture(QStringLiteral("ViewSource"), size);
    if (selected) {
        QPainter p(&picture);
        p.setPen(QPen(QColor(0, 0, 255), 2));
        // The pen is 2 wide and centred on the outline, so the rectangle is drawn in by 1 to keep
        // the whole frame inside the picture.
        p.drawRect(picture.rect().adjusted(1, 1, -1, -1));
    }
    return picture;
}

} // namespace WizardPictures
