#include "program/ui/screenfit.h"

#include "program/store/programwindows.h"
#include "program/ui/desktopscreen.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace ScreenFit {

namespace {

QMargins framedBy(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QRect workArea(const QWidget &window)
{
    return DesktopScreen::workAreaOf(&window);
}

// The content of a window too large for its screen, moved into a scrolling area that
// fills the window: a main window's central widget, else every control of the window
// (and its layout, when it has one).
void scrollContent(QWidget &window, const QSize &design)
{
    auto *scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("ScreenFitScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    if (auto *main = qobject_cast<QMainWindow *>(&window)) {
        if (QWidget *central = main->takeCentralWidget())
            scroller->setWidget(central);
        main->setCentralWidget(scroller);
        return;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScreenFitContent"));
    content->setFixedSize(design);
    if (QLayout *layout = window.layout())
        content->setLayout(layout);
    for (QObject *object : window.children()) {
        auto *control = qobject_cast<QWidget *>(object);
        if (!control || control->isWindow() || control == content)
            continue;
        const bool shown = !control->isHidden();
        control->setParent(content);
        control->setVisible(shown);
    }
    scroller->setWidget(content);
    auto *fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroller);
}

// What a window was given, kept to fit it again: when it is polished and shown, and
// once more when the window manager has framed it (the room is then known exactly), its
// frame then moved inside the work area where it reaches out.
class WindowFit : public QObject
{
public:
    static WindowFit &of(QWidget &window)
    {
        for (QObject *child : window.children())
            if (auto *fit = dynamic_cast<WindowFit *>(child))
                return *fit;
        return *new WindowFit(window);
    }

    QSize minimum;
    QSize fixed;

    // The sizes the window has now, within the room it has now.
    void apply()
    {
        QWidget &window = *m_window;
        const QSize limit = room(window);
        if (fixed.isValid()) {
            QSize fits = fixed.boundedTo(limit);
            if (fits != fixed) {
                if (!m_scrolled) {
                    m_scrolled = true;
                    scrollContent(window, fixed);
                }
                // The scroll bar of one direction is given room of its own in the other,
                // where the screen has it.
                const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
                if (fits.height() < fixed.height())
                    fits.setWidth(qMin(fits.width() + bar, limit.width()));
                if (fits.width() < fixed.width())
                    fits.setHeight(qMin(fits.height() + bar, limit.height()));
            }
            window.setFixedSize(fits);
        } else if (minimum.isValid())
            window.setMinimumSize(minimum.boundedTo(limit));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window) {
            if (type == QEvent::Polish || type == QEvent::Show)
                apply();
            // A window manager that frames the window where it stands moves nothing of
            // the window: the frame is known once its native window has been exposed or
            // placed in the frame, and the events of that have been handled.
            if (type == QEvent::Show && m_window->windowHandle())
                m_window->windowHandle()->installEventFilter(this);
            if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
                fitFramed();
        } else if (!m_framed && (type == QEvent::Expose || type == QEvent::Move)) {
            QMetaObject::invokeMethod(this, &WindowFit::fitFramed, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Once the window manager has framed the window: the sizes within the room now known,
    // and the frame moved inside the work area where it reaches out.
    void fitFramed()
    {
        QWidget &window = *m_window;
        if (m_framed || !window.isVisible() || framedBy(window).isNull())
            return;
        m_framed = true;
        apply();
        if (!window.isMaximized() && !window.isFullScreen() && !window.isMinimized()) {
            const QRect client = fitted(window, window.geometry());
            if (client != window.geometry())
                window.setGeometry(client);
        }
    }

    explicit WindowFit(QWidget &window)
        : QObject(&window)
        , m_window(&window)
    {
        setObjectName(QStringLiteral("ScreenFit"));
        window.installEventFilter(this);
    }

    QWidget *m_window;
    bool m_scrolled = false;
    bool m_framed = false;
};

} // namespace

QMargins frameMargins(const QWidget &window)
{
    if (window.isVisible()) {
        if (const QMargins own = framedBy(window); !own.isNull())
            return own;
    }
    const QWidget *main = ProgramWindows::mainWindow();
    return main && main != &window && main->isVisible() ? framedBy(*main) : QMargins();
}

QSize room(const QWidget &window)
{
    const QRect area = workArea(window);
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return area.marginsRemoved(frameMargins(window)).size();
}

QRect fitted(const QWidget &window, const QRect &client)
{
    const QRect area = workArea(window);
    if (area.isEmpty())
        return client;
    const QRect inside = area.marginsRemoved(frameMargins(window));
    QRect result(client.topLeft(), client.size().boundedTo(inside.size()).expandedTo(window.minimumSize()));
    result.moveLeft(qBound(inside.left(), result.left(), qMax(inside.left(), inside.right() - result.width() + 1)));
    result.moveTop(qBound(inside.top(), result.top(), qMax(inside.top(), inside.bottom() - result.height() + 1)));
    return result;
}

void setMinimumSize(QWidget &window, const QSize &size)
{
    WindowFit &fit = WindowFit::of(window);
    fit.minimum = size;
    fit.fixed = QSize();
    fit.apply();
}

void setFixedSize(QWidget &window, const QSize &size)
{
    WindowFit &fit = WindowFit::of(window);
    fit.fixed = size;
    // Built at the design size; fitted when polished, once its controls are there.
    if (window.isVisible())
        fit.apply();
    else
        window.setFixedSize(size);
}

void fitWhenFramed(QWidget &window)
{
    WindowFit::of(window);
}

} // namespace ScreenFit
