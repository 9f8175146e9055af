#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

// The shortcut bar's tooltip: one tool over the whole control, registered or not, with
// the text it shows and the rectangle (in the control's pixels) it covers. The control
// decides what the tool holds; the tool shows its text when asked over a point it covers.
// Tips show also while the control's window is not active.
class BRENLOW_EXPORT BarTooltip
{
public:
    BarTooltip();

    bool registered() const { return m_bRegistered; }
    const QString &text() const { return m_sText; }
    const QRect &rect() const { return m_rcTool; }

    // Registers the tool, whatever the text.
    void add(const QString &sText, const QRect &rcTool);
    // A new text and rectangle for the registered tool.
    void update(const QString &sText, const QRect &rcTool);
    // Unregisters the tool; the next text registers it again.
    void remove();

    // Shows the text near globalPos when the tool is registered, has a text and covers
    // pos; true when it shows.
    bool show(QWidget *owner, const QPoint &pos, const QPoint &globalPos) const;

    // The pointer moved over the owner, or left it. The application asks for tips only
    // in the active window: in an inactive one the tool asks the owner itself once the
    // pointer has rested there as long as the style wants.
    void pointerMoved(QWidget *owner, const QPoint &pos);
    void pointerLeft();

    // The text as a tooltip shows it: plain (markup and "&" shown as themselves), its
    // line breaks kept, never wrapped by width.
    static QString markup(const QString &sText);

private:
    bool m_bRegistered = false;
    QString m_sText;
    QRect m_rcTool;
    QTimer m_tmrWakeUp;
    QPointer<QWidget> m_pOwner;
    QPoint m_ptRest;
};
