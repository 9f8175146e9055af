/*
 * Draws a check box in two passes so that its caption can wrap: the style paints the box from an
 * option without text, then the caption is drawn with word wrap into the style's contents
 * rectangle.
 */
#include "program/ui/wrappingcheckbox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
}

QSize WrappingCheckBox::sizeHint() const
{
    return {width(), QCheckBox::sizeHint().height()};
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Left in, the caption would be drawn twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option); // the box and its focus frame
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    style()->drawItemText(&painter, contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                          option.palette, isEnabled(), caption, QPalette::WindowText);
}
