#include "shortcutbar/control/bartooltip.h"

#include <QToolTip>

void BarTooltip::add(const QString &sText, const QRect &rcTool)
{
    m_bRegistered = true;
    update(sText, rcTool);
}

void BarTooltip::update(const QString &sText, const QRect &rcTool)
{
    m_sText = sText;
    m_rcTool = rcTool;
}

void BarTooltip::remove()
{
    m_bRegistered = false;
}

bool BarTooltip::show(QWidget *owner, const QPoint &pos, const QPoint &globalPos) const
{
    if (!m_bRegistered || m_sText.isEmpty() || !m_rcTool.contains(pos))
        return false;
    QToolTip::showText(globalPos, markup(m_sText), owner, m_rcTool);
    return true;
}

QString BarTooltip::markup(const QString &sText)
{
    // CR LF, a lone CR and a lone LF each break the line.
    QString sLines = sText;
    sLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Escaped into markup that keeps every space and breaks only where the text does.
    return QStringLiteral("<p style='white-space:pre'>%1</p>")
        .arg(sLines.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}
