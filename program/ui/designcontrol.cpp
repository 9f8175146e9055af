/*
 * Turns a change of a stored property, a new font included, into one signal followed by a refresh,
 * and holds back both while a ReadingScope is alive.
 */
#include "program/ui/designcontrol.h"

#include <QEvent>

DesignControl::ReadingScope::ReadingScope(DesignControl &control)
    : m_control(control)
{
    m_control.m_Reading = true;
}

DesignControl::ReadingScope::~ReadingScope()
{
    m_control.m_Reading = false;
}

void DesignControl::changed(const char *name)
{
    if (m_Reading)
        return;
    emit propertyChanged(QString::fromLatin1(name));
    Refresh();
}

void DesignControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        changed("Font");
    QWidget::changeEvent(event);
}
