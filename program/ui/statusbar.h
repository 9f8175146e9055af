#pragma once

#include <QList>
#include <QRect>
#include <QStatusBar>
#include <QString>

class StatusPanel;

// A status bar of text panels, numbered from 1: the others are as wide as their text (up
// to half the screen) and never narrower than their design widths; the first takes the
// room they leave (its passing texts never widen the window). A panel narrower than its text shows it
// shortened in the middle of the part before its kept end (a date after a name stays
// whole), or at its end where that part ends in dots ("Ready..."), and holds the whole
// text in its tool tip. A message shown over the first panel (a command's hint) that is
// longer than its room ends in an ellipsis.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    // Panel 1 stretches; panels 2 onwards have the given design widths in pixels.
    StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    // The whole text of panel n, shortened or not.
    QString panelText(int panel) const;
    // Sets the text of panel n; a number no panel has does nothing. The last keptEnd
    // characters are never shortened.
    void setPanelText(int panel, const QString &text, int keptEnd = 0);
    // Where panel n stands in the status bar; empty for a number no panel has.
    QRect panelRect(int panel) const;
    // The width the panels need for their texts, and their design widths.
    int neededWidth();
    // The height the bar needs to show the text in a panel whole: the lines of every face
    // its glyphs come from (another script's may be taller than the desktop's font).
    int heightFor(const QString &text) const;

private:
    // A message (a command's hint) too long for its room is shown shortened at its end.
    void shortenMessage(const QString &message);

    // The gap the status bar leaves on each side of a message, in pixels.
    static constexpr int MessageMargin = 6;

    QList<StatusPanel *> m_panels;
    QList<int> m_widths;
};
