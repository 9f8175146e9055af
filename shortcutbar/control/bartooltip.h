#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// The shortcut bar's tooltip: one tool over the whole control, registered or not, with
// the text it shows and the rectangle (in the control's pixels) it covers. The control
// decides what the tool holds; the tool shows its text when asked over a point it covers.
class BRENLOW_EXPORT BarTooltip
{
public:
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

    // The text as a tooltip shows it: plain (markup and "&" shown as themselves), its
    // line breaks kept, never wrapped by width.
    static QString markup(const QString &sText);

private:
    bool m_bRegistered = false;
    QString m_sText;
    QRect m_rcTool;
};
