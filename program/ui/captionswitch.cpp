/*
 * Lays a check box over the beginning of a group box's title. place measures the box, pads the
 * title with enough blanks to clear it, and then asks the style where that title is drawn. The
 * title has to be set first, because its text decides the caption rectangle.
 */
#include "program/ui/captionswitch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace CaptionSwitch {

namespace {

// Where the frame draws its caption, in the frame's coordinates.
QRect captionRect(const QGroupBox &frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = frame.alignment();
    return frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
}

} // namespace

void place(QCheckBox &box, QGroupBox &frame)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const QSize size(indicator.right() + 1, qMax(indicator.bottom() + 1, box.sizeHint().height()));

    // The caption's words after blanks wider than the box and a gap.
    const QString words = frame.title().trimmed();
    const int room = size.width() + box.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, &box);
    // At least 1, as it is a divisor below.
    const int blank = qMax(1, frame.fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // Rounded up to whole blanks: with room 21 and a blank of 4 pixels, (21 + 3) / 4 = 6 blanks.
    const QString title = QString((room + blank - 1) / blank, QLatin1Char(' ')) + words + QLatin1Char(' ');
    if (frame.title() != title)
        frame.setTitle(title);

    // Box and frame are siblings, so the rectangle is moved into their parent's coordinates.
    const QRect caption = captionRect(frame).translated(frame.pos());
    box.setGeometry(caption.left(), caption.center().y() - size.height() / 2 + 1, size.width(), size.height());
    box.raise();
}

} // namespace CaptionSwitch
