/*
 * Passes application-wide events to the shared tip window: help events ask it for a tip, and
 * leaving, pressing, scrolling or hiding gives a widget's tip up.
 */
#include "tooltip/tiphook.h"

#include "tooltip/tipwindow.h"

#include <QCoreApplication>
#include <QHelpEvent>

TipHook::TipHook(TipWindow &window)
    : m_Window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TipHook::~TipHook()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TipHook::eventFilter(QObject *watched, QEvent *event)
{
    // Only widgets pass, which makes the cast below valid.
    if (!watched->isWidgetType() || watched == &m_Window)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        // True ends the help event here, so the widget never receives it.
        return m_Window.helpRequested(widget, help->pos(), help->globalPos());
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Hide:
        m_Window.relinquish(widget);
        break;
    default:
        break;
    }
    return false;
}
