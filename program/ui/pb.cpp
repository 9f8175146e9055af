#include "program/ui/pb.h"

#include "platform/controls/plaintip.h"

#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

PB::PB(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setAlignment(Qt::AlignCenter);
    setFormat(QStringLiteral("%p%"));
    showText();
}

void PB::setCaption(const QString &caption)
{
    m_caption = caption;
    showText();
}

void PB::setShowPercent(bool showPercent)
{
    m_showPercent = showPercent;
    showText();
}

QString PB::text() const
{
    if (m_showPercent)
        return QProgressBar::text();
    // Figures and units read left to right, also over a mirrored bar: marks of that
    // direction on both sides keep its words, and the ellipsis, in their order.
    const QChar leftToRight(0x200E);
    return leftToRight + shownCaption() + leftToRight;
}

QString PB::shownCaption() const
{
    // The caption stands over the whole bar, clear of its frame. Shortened at its end: a
    // figure cut in the middle would read as another figure.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return fontMetrics().elidedText(m_caption, Qt::ElideRight, qMax(0, width() - 2 * frame));
}

bool PB::event(QEvent *event)
{
    // The whole caption is the tip of a shortened one.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!m_showPercent && shownCaption() != m_caption)
            QToolTip::showText(help->globalPos(), PlainTip::of(m_caption), this, rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QProgressBar::event(event);
}

void PB::showText()
{
    setTextVisible(m_showPercent || !m_caption.isEmpty());
    update();
}
