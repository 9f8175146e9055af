/*
 * Cuts the text to the room at hand and draws it itself. Painting and tool tip both rely on
 * shownText, so a label without a tip of its own offers the whole text just when the drawn one is
 * shortened.
 */
#include "program/ui/elidedlabel.h"

#include "platform/controls/plaintip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QToolTip>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    // Must match the width paintEvent draws in: contents 200 wide with margin 2 and indent 4 leave
    // 192. A negative indent counts as 0.
    const int room = contentsRect().width() - 2 * margin() - qMax(0, indent());
    return fontMetrics().elidedText(text(), m_mode, qMax(0, room));
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

bool ElidedLabel::event(QEvent *event)
{
    // The whole text is the tip of a shortened one.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), PlainTip::of(text()), this, rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    // Calls QFrame's painting, not QLabel's, which would draw the unshortened text as well.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin() + qMax(0, indent()), margin(), -margin(), -margin());
    const QString shown = shownText();
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
    option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(room, shown, option);
}
