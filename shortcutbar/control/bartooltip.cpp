/*
 * Keeps the tool's text and area and shows them on request through QToolTip. In an inactive window
 * a single-shot timer stands in for the application: each pointer move restarts it, and when it
 * runs out the owner is sent a tooltip help event for the last position.
 */
#include "shortcutbar/control/bartooltip.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

BarTooltip::BarTooltip()
{
    m_tmrWakeUp.setSingleShot(true);
    QObject::connect(&m_tmrWakeUp, &QTimer::timeout, [this] {
        // While the timer ran the owner may have been destroyed, or its window activated, in which
        // case the application asks for tips itself.
        if (!m_pOwner || m_pOwner->isActiveWindow())
            return;
        QHelpEvent help(QEvent::ToolTip, m_ptRest, m_pOwner->mapToGlobal(m_ptRest));
        QCoreApplication::sendEvent(m_pOwner, &help);
    });
}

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
    // Text and rectangle stay as they were; the flag alone stops show from using them.
    m_bRegistered = false;
}

bool BarTooltip::show(QWidget *owner, const QPoint &pos, const QPoint &globalPos) const
{
    if (!m_bRegistered || m_sText.isEmpty() || !m_rcTool.contains(pos))
        return false;
    QToolTip::showText(globalPos, markup(m_sText), owner, m_rcTool);
    return true;
}

void BarTooltip::pointerMoved(QWidget *owner, const QPoint &pos)
{
    if (owner->isActiveWindow()) {
        pointerLeft();
        return;
    }
    m_pOwner = owner;
    m_ptRest = pos;
    m_tmrWakeUp.start(owner->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, owner));
}

void BarTooltip::pointerLeft()
{
    m_tmrWakeUp.stop();
}

QString BarTooltip::markup(const QString &sText)
{
    // CR LF, a lone CR and a lone LF each break the line.
    QString sLines = sText;
    // CR LF is replaced first, or it would become two breaks. The break tags go in after the
    // escaping, or they would show as text.
    sLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Escaped into markup that keeps every space and breaks only where the text does.
    return QStringLiteral("<p style='white-space:pre'>%1</p>")
        .arg(sLines.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}
