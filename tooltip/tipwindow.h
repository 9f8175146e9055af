#pragma once

#include "platform/ole/olecolor.h"
#include "tooltip/pellitglobal.h"
#include "tooltip/tooltipenums.h"

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QTimer>
#include <QWidget>

class QPainterPath;
class QVariantAnimation;
class Tooltip;

// A tool as the tip window registers it: a control's own window (IdIsHwnd, uId is the
// widget's address) or a rectangle of its container window (uId a number). A tool is
// found by its container and uId together.
struct TipTool
{
    enum Flag : quint32 {
        IdIsHwnd = 0x1,
        // The tip stands centred below the tool instead of below the pointer.
        CenterTip = 0x2,
        // The window watches the tool for the pointer resting over it.
        Subclass = 0x10,
        // Mouse input passes through the tip to what lies below it.
        Transparent = 0x100,
    };

    quint32 uFlags = 0;
    QWidget *hwnd = nullptr;
    quintptr uId = 0;
    // The tool's place in its container, for a rectangle tool.
    QRect rect;
    // The window asks its owner for the text each time it shows the tool.
    bool textCallback = false;
    QString text;
};

// What the window tells its owner while it shows and draws a tool. The owner may change
// the record in place; the window reads it back when the call returns.
struct TipNotification
{
    enum Code {
        // Answer in text.
        NeedText,
        Show,
        Pop,
        // Before measuring (measuring true) and before painting the text: rc is the
        // text's rectangle, drawFlags its Qt::AlignmentFlag and Qt::TextFlag bits.
        CustomDraw,
    };

    Code code = NeedText;
    quintptr idFrom = 0;
    QString text;
    bool measuring = false;
    QRect rc;
    int drawFlags = 0;
};

// The tip window that every Tooltip object of a thread shares. It knows each tool's text,
// flags and rectangle; the look of the tip (colours, shape, title, margins) is the
// window's own, which its owner sets from its records whenever a tool is drawn.
class PELLIT_EXPORT TipWindow : public QWidget
{
    Q_OBJECT

public:
    enum DelayKind { Automatic = 0, ReShow = 1, AutoPop = 2, Initial = 3 };

    TipWindow();
    ~TipWindow() override;

    // The object that receives the notifications; nullptr drops them.
    void setOwner(Tooltip *owner) { m_Owner = owner; }
    Tooltip *owner() const { return m_Owner; }

    // Registers the tool (replacing one with the same container and uId); false when it
    // names no container, or no widget for a window tool.
    bool addTool(const TipTool &tool);
    // Fills the tool's flags, rectangle and text from the registered tool with the same
    // container and uId; false (and nothing changes) when there is none.
    bool toolInfo(TipTool &tool) const;
    // Replaces the flags, rectangle and text of the registered tool.
    void setToolInfo(const TipTool &tool);
    void delTool(const TipTool &tool);
    int toolCount() const { return int(m_Tools.size()); }
    // Shows the tip that is up again from its tool, as the tool now is.
    void updateTip();
    // Shows the tool's tip at once, below the tool, until it is deactivated.
    void trackActivate(bool activate, const TipTool &tool);

    // Milliseconds; Automatic sets all three from the initial delay (the double-click
    // time when 0 or less), a negative delay restores that delay's default.
    void setDelayTime(DelayKind kind, int milliseconds);
    int delayTime(DelayKind kind) const;
    // The widest tip; text wraps at this width. -1: no wrapping, one line.
    void setMaxTipWidth(int width) { m_MaxTipWidth = width; }
    int maxTipWidth() const { return m_MaxTipWidth; }

    // The look of the tip.
    void setTipBkColor(ColorRef color);
    void setTipTextColor(ColorRef color);
    ColorRef tipBkColor() const { return m_BackColor; }
    ColorRef tipTextColor() const { return m_TextColor; }
    void setTitle(TooltipIcon icon, const QString &title);
    QString title() const { return m_Title; }
    TooltipIcon titleIcon() const { return m_Icon; }
    void setMargin(const QMargins &margin) { m_Margin = margin; }
    QMargins margin() const { return m_Margin; }
    // Balloon or rectangle with a border.
    void setBalloon(bool balloon);
    bool isBalloon() const { return m_Balloon; }
    // Unrolls the tip when it next shows, in the directions of a TooltipShowMode.
    void animateShow(int milliseconds, int showMode);
    bool isAnimating() const;

    // The pointer rests over the widget: shows the tip of the tool there (after the
    // initial or the re-show delay). False when the widget holds no tool at that spot.
    bool helpRequested(QWidget *widget, const QPoint &pos, const QPoint &globalPos);
    // The pointer left the widget or acted on it: its tip goes.
    void relinquish(QWidget *widget);

    // The tool whose tip is up (or nothing), its text, how its text was measured and
    // painted last, and where.
    const TipTool *currentTool() const;
    QString tipText() const { return m_Text; }
    int measureFlags() const { return m_MeasureFlags; }
    int textFlags() const { return m_TextFlags; }
    QRect textRect() const { return m_TextRect; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int findTool(const QWidget *hwnd, quintptr uId) const;
    int toolAt(const QWidget *widget, const QPoint &pos) const;
    void watch(QObject *object);
    void forget(QObject *object);
    void popUp(int index, const QPoint &globalPos, bool tracking);
    void pop();
    void notify(TipNotification &notification);
    TipNotification customDraw(bool measuring, const QRect &rc, int drawFlags);
    int baseTextFlags() const;
    void layOut(const QPoint &globalPos, bool belowTool);
    QRect toolRectOnScreen(const TipTool &tool) const;
    QRect bodyRect() const;
    QPainterPath balloonPath() const;
    // The window's outline: the balloon's, or none for a rectangle.
    void applyShape();
    void reveal(double progress);

    QList<TipTool> m_Tools;
    Tooltip *m_Owner = nullptr;
    int m_Initial = 0;
    int m_AutoPop = 0;
    int m_ReShow = 0;
    int m_MaxTipWidth = -1;
    ColorRef m_BackColor = 0;
    ColorRef m_TextColor = 0;
    QString m_Title;
    TooltipIcon m_Icon = ttiNone;
    QMargins m_Margin;
    bool m_Balloon = false;

    // The tip that is up or about to show.
    QWidget *m_CurrentHwnd = nullptr;
    quintptr m_CurrentId = 0;
    bool m_Showing = false;
    bool m_Tracking = false;
    QString m_Text;
    int m_MeasureFlags = 0;
    int m_TextFlags = 0;
    QRect m_TextRect;
    QRect m_TitleRect;
    bool m_StemAtTop = true;
    int m_StemX = 0;
    QPoint m_PendingPos;
    // The pointer's place the tip that is up was placed for.
    QPoint m_AnchorPos;
    QTimer m_ShowTimer;
    QTimer m_PopTimer;
    QElapsedTimer m_SinceHidden;
    int m_AnimationMode = 0;
    int m_AnimationTime = 0;
    QVariantAnimation *m_Animation = nullptr;
};
