#include "program/ui/pb.h"

PB::PB(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setAlignment(Qt::AlignCenter);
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

void PB::showText()
{
    // The bar's format replaces "%p" and the like; a caption keeps its percent signs.
    setFormat(m_showPercent ? QStringLiteral("%p%") : QString(m_caption).replace(u'%', QStringLiteral("%%")));
    setTextVisible(m_showPercent || !m_caption.isEmpty());
}
