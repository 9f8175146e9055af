#pragma once

#include "program/wizard/noticewindow.h"

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The slide-in notice: a frameless tool window that rises out of the bottom of the work
// area of the main window's screen at its right-hand corner, dwells (perhaps counting the seconds down in its title)
// and sinks out of sight again. It never takes the focus. Unloading hides it and puts
// its controls back as designed; the object and its public settings live on, so the
// main window shows every notice through one instance. The property "Tag" is the
// caller's.
//
// On Wayland the compositor places top-level windows: there the notice appears where
// the compositor puts it and does not slide.
class frmTip : public NoticeWindow
{
    Q_OBJECT

public:
    explicit frmTip(QWidget *parent = nullptr);

    // Makes the main window's notices use this window.
    static void install();

    void setTipText(const QString &text) override;
    void ShowTip() override;
    // Unloads the window at once, without sliding and without an event.
    void HideTip();

    // The window is loaded: shown, rising, dwelling or sinking.
    bool isLoaded() const { return m_loaded; }

    QLabel *Image1;
    QLabel *TipCaption;
    QLabel *TipText;
    QPushButton *cmdTipbutton;
    QTimer *tmrTipDisplay;
    QTimer *tmrTipDelay;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tmrTipDisplay_Timer();
    void tmrTipDelay_Timer();
    void cmdTipbutton_Click();
    void setCountCaption();
    void placeTop();
    void unload();
    // Raises the notice's last event, then unloads unless the event showed a new notice.
    void endWith(const std::function<void()> &raise);

    qint32 lCountDown = 0;
    bool DirectionIsUp = false;
    // Screen row in pixels where the top rests when fully risen.
    int TopLine = 0;
    // The window's top in twips while it slides, so that steps of 50 twips add up exactly.
    int m_topTwips = 0;
    bool m_loaded = false;
    // The notice's text as given; the label may show its long words shortened.
    QString m_wholeText;
    // Notices shown so far.
    quint64 m_shown = 0;
};
