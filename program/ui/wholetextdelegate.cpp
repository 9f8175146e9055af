#include "program/ui/wholetextdelegate.h"

#include "platform/controls/plaintip.h"
#include "program/ui/owndirection.h"
#include "program/ui/readablecolour.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

QString WholeTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    const QString shown = QStyledItemDelegate::displayText(value, locale);
    // A mirrored list draws a text in its own direction: a path left to right with its
    // leading "/" first, a date with its day first.
    const auto *view = qobject_cast<const QWidget *>(parent());
    return value.typeId() == QMetaType::QString && view && view->isRightToLeft() ? OwnDirection::embedded(shown) : shown;
}

void WholeTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(Qt::ForegroundRole).isValid())
        return;
    // The row's colour, in every state of the window, as it reads on what the row stands
    // on: its own background, else the list's (alternate) base.
    const bool ownBackground = option->backgroundBrush.style() != Qt::NoBrush;
    const QPalette::ColorRole base =
        option->features.testFlag(QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase : QPalette::Base;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor background = ownBackground ? option->backgroundBrush.color() : option->palette.color(group, base);
        option->palette.setColor(group, QPalette::Text,
                                 ReadableColour::on(option->palette.color(group, QPalette::Text), background));
    }
}

bool WholeTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // A row's own tip names it whole with what it has to say of it (a source that is gone):
    // it stands also where the row's text does not fit.
    if (event && view && event->type() == QEvent::ToolTip && index.data(Qt::ToolTipRole).toString().isEmpty()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle *style = view->style();
        // The room the style leaves the text: the text rectangle less its margins.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, view) + 1;
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
        if (!cell.text.isEmpty() && cell.fontMetrics.horizontalAdvance(cell.text) > room) {
            QToolTip::showText(event->globalPos(), PlainTip::of(cell.text), view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
