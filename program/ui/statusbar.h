#pragma once

#include <QList>
#include <QRect>
#include <QStatusBar>
#include <QString>

class QLabel;

// A status bar of text panels, numbered from 1: the first takes the room the others
// leave, the others keep their widths.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    // Panel 1 stretches; panels 2 onwards have the given widths in pixels.
    StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int panel) const;
    // Sets the text of panel n; a number no panel has does nothing.
    void setPanelText(int panel, const QString &text);
    // Where panel n stands in the status bar; empty for a number no panel has.
    QRect panelRect(int panel) const;

private:
    QList<QLabel *> m_panels;
};
