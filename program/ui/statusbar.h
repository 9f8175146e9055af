#pragma once

#include <QList>
#include <QRect>
#include <QStatusBar>
#include <QString>

class QLabel;

// A status bar of text panels, numbered from 1: the others are as wide as their text (up
// to half the screen) and never narrower than their design widths; the first takes the
// room they leave, and no less than its own text.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    // Panel 1 stretches; panels 2 onwards have the given design widths in pixels.
    StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int panel) const;
    // Sets the text of panel n; a number no panel has does nothing.
    void setPanelText(int panel, const QString &text);
    // Where panel n stands in the status bar; empty for a number no panel has.
    QRect panelRect(int panel) const;
    // The width the panels need for their texts, and their design widths.
    int neededWidth();

private:
    QList<QLabel *> m_panels;
    QList<int> m_widths;
};
