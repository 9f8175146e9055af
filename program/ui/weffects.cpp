#include "program/ui/weffects.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/ole/componenterror.h"
#include "program/ui/animatedrects.h"
#include "program/ui/controlframe.h"
#include "program/ui/desktopscreen.h"
#include "program/ui/twips.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace wEffects {

namespace {

// The right edge of a window rectangle, exclusive.
int rightOf(const QRect &r)
{
    return r.x() + r.width();
}

// Runs a window that is no dialog modally: shows it and waits until it is hidden or gone.
class ModalWait : public QObject
{
public:
    explicit ModalWait(QWidget &window)
        : m_window(&window)
    {
        window.installEventFilter(this);
        connect(&window, &QObject::destroyed, &m_loop, &QEventLoop::quit);
    }

    void run()
    {
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->show();
        if (m_window && m_window->isVisible())
            m_loop.exec();
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop m_loop;
};

// Loading a window: it gets its owner and the size it will be shown with.
void load(QWidget &window, QWidget *owner)
{
    if (owner && window.parentWidget() != owner) {
        // A window on show already (one that ran a dialog of its own while it loaded)
        // keeps its place: taking an owner hides it, and the window manager would frame
        // it anew where its client area stood, a frame's height lower.
        const std::optional<QRect> shown = window.isVisible() ? std::optional(window.geometry()) : std::nullopt;
        window.setParent(owner, window.windowFlags() | Qt::Window);
        if (shown)
            window.setGeometry(*shown);
    }
    window.ensurePolished();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
}

// Moves a window whose right edge is past its screen's or whose top is above it.
void keepOnScreen(QWidget &window)
{
    const QRect toRect = windowRect(&window);
    const QRect screen = DesktopScreen::areasOf(&window).screen;
    const bool pastRight = rightOf(toRect) > rightOf(screen);
    const bool aboveTop = toRect.top() < screen.top();
    if (!pastRight && !aboveTop)
        return;
    // The window's Width in twips, in pixels again, is the width of its rectangle.
    const int x = pastRight ? rightOf(screen) - toRect.width() : toRect.left();
    const int y = aboveTop ? screen.top() : toRect.top();
    window.move(x, y);
}

void show(QWidget &window, int showModal)
{
    if (showModal == 0) {
        // A window a command opens takes the keyboard.
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(&window))
        DialogRunner::exec(*dialog);
    else
        ModalWait(window).run();
}

} // namespace

QRect windowRect(const QWidget *widget)
{
    if (!widget)
        return {};
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void ShowWindow(QWidget *From_Object_hWnd, QWidget *ToWindow, int ShowModal,
                QWidget *OwnerOfNewWindow, bool CenterWindow)
{
    if (ShowModal != 0 && ShowModal != 1)
        throw ComponentError(15448,
                             QStringLiteral("Animated Window Show: ShowModal must be a value of 0 or 1. "
                                            "Requested value was %1. Window will Not be opened.")
                                 .arg(ShowModal),
                             QStringLiteral("ShowWindowAnimation"));
    if (!ToWindow)
        return;
    load(*ToWindow, OwnerOfNewWindow);
    // A window nobody placed opens over its owner, as a dialog does, on the owner's screen.
    if (CenterWindow || (!ToWindow->isVisible() && !ToWindow->testAttribute(Qt::WA_Moved)))
        CenterChild(OwnerOfNewWindow, ToWindow);
    AnimatedRects::draw(ToWindow, windowRect(From_Object_hWnd), windowRect(ToWindow));
    keepOnScreen(*ToWindow);
    show(*ToWindow, ShowModal);
}

void HideWindow(QWidget *WindowToClose, QWidget *Close_To_Object_hWnd)
{
    if (!WindowToClose)
        return;
    AnimatedRects::draw(WindowToClose, windowRect(WindowToClose), windowRect(Close_To_Object_hWnd));
    WindowToClose->hide();
}

void UnloadWindow(QWidget *&WindowToClose, QWidget *Close_To_Object_hWnd)
{
    if (!WindowToClose)
        return;
    AnimatedRects::draw(WindowToClose, windowRect(WindowToClose), windowRect(Close_To_Object_hWnd));
    if (WindowToClose->close())
        WindowToClose->deleteLater();
    WindowToClose = nullptr;
}

void UnloadAnimation(QWidget *WindowToClose, QWidget *Close_To_Object_hWnd)
{
    if (WindowToClose && WindowToClose->isVisible())
        AnimatedRects::draw(WindowToClose, windowRect(WindowToClose), windowRect(Close_To_Object_hWnd));
}

void ImplodeFormToTray(QWidget *hWnd, bool Reverse, bool IsFormCentered)
{
    QRect f = windowRect(hWnd);
    if (IsFormCentered)
        CenterRect(f);
    QRect tray = GetTrayRect();
    const int middle = tray.left() + Twips::round(tray.width() / 2.0);
    tray = QRect(middle, tray.top(), 0, tray.height());
    if (Reverse)
        AnimatedRects::draw(hWnd, tray, f);
    else
        AnimatedRects::draw(hWnd, f, tray);
}

void ThinBorder(QWidget *lhWnd, bool bState)
{
    ControlFrame *frame = ControlFrame::of(lhWnd);
    if (!frame)
        return;
    frame->setStyles(frame->style(), frame->exStyle()
                      | (bState ? ControlFrame::WS_EX_STATICEDGE : ControlFrame::WS_EX_CLIENTEDGE));
}

void CenterChild(QWidget *Parent, QWidget *Child)
{
    if (!Parent || !Child || Parent->isMinimized())
        return;
    const QRect parent = windowRect(Parent);
    const QRect child = windowRect(Child);
    // Half the twips of a window, back in pixels, is half its pixels.
    const int left = Twips::round(parent.width() / 2.0 + parent.left() - child.width() / 2.0);
    const int top = Twips::round(parent.height() / 2.0 + parent.top() - child.height() / 2.0);
    // Within the work area of the parent's screen; a child larger than the area keeps its
    // top-left corner, with the title bar, inside it.
    const QRect area = DesktopScreen::workAreaOf(Parent);
    if (area.isEmpty()) {
        Child->move(left, top);
        return;
    }
    Child->move(qMax(area.left(), qMin(left, rightOf(area) - child.width())),
                qMax(area.top(), qMin(top, area.top() + area.height() - child.height())));
}

QRect GetTrayRect()
{
    return DesktopScreen::areas().notificationArea;
}

int GetTaskbarHeight()
{
    const DesktopScreen::Areas areas = DesktopScreen::areas();
    const int workAreaBottom = areas.workArea.y() + areas.workArea.height();
    return Twips::fromPixels(areas.screen.height() - workAreaBottom);
}

void CenterRect(QRect &R)
{
    const DesktopScreen::Areas areas = DesktopScreen::areas();
    const double h = R.height();
    const double w = R.width();
    const int tbh = Twips::toPixels(GetTaskbarHeight());
    const int sw = areas.screen.width();
    const int sh = areas.screen.height() - tbh;
    const int left = Twips::round(sw / 2.0 - w / 2);
    const int right = Twips::round(sw / 2.0 + w / 2);
    const int top = Twips::round(sh / 2.0 - h / 2);
    const int bottom = Twips::round(sh / 2.0 + h / 2);
    R = QRect(left, top, right - left, bottom - top);
}

} // namespace wEffects
