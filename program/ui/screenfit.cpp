#include "program/ui/screenfit.h"

#include "program/store/programwindows.h"
#include "program/ui/desktopscreen.h"
#include "program/ui/optiongroups.h"
#include "program/ui/textheights.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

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

// A dialog's buttons kept in view while its design scrolls: they stand along one edge of
// the design (the thinner of the part below their top and the part right of their left),
// and keep to that edge of the window, outside the scrolling area.
class ButtonStrip
{
public:
    ButtonStrip(const QList<QWidget *> &controls, const QSize &design)
        : m_design(design)
    {
        QRect bounds;
        for (QWidget *control : controls) {
            bounds |= control->geometry();
            m_places.append(placeOf(*control));
        }
        m_row = design.height() - bounds.top() <= design.width() - bounds.left();
        m_depth = m_row ? design.height() - bounds.top() : design.width() - bounds.left();
    }

    // The part of the design that scrolls: all of it but the strip.
    QSize scrolled() const
    {
        return m_row ? QSize(m_design.width(), m_design.height() - m_depth)
                     : QSize(m_design.width() - m_depth, m_design.height());
    }

    // Places the buttons at their edge of a window of that size; the room left beside them.
    QRect place(const QSize &window) const
    {
        if (m_row) {
            spread(m_places, m_design.width(), window.width() - m_design.width(),
                   window.height() - m_design.height());
            return {0, 0, window.width(), window.height() - m_depth};
        }
        for (const Place &place : m_places)
            if (place.control)
                place.control->move(place.design.topLeft() + QPoint(window.width() - m_design.width(), 0));
        return {0, 0, window.width() - m_depth, window.height()};
    }

private:
    struct Place
    {
        QPointer<QWidget> control;
        QRect design;
        // The controls of a panel, spread within it where it spans the row.
        QList<Place> inner;
    };

    static Place placeOf(QWidget &control)
    {
        Place place{&control, control.geometry(), {}};
        for (QObject *object : control.children())
            if (auto *inner = qobject_cast<QWidget *>(object); inner && !inner->isWindow())
                place.inner.append(placeOf(*inner));
        return place;
    }

    // The row's controls across `extra` pixels more (fewer where negative) than the design
    // width and `down` pixels lower: a control wider than half the row stretches with it,
    // the others keep their widths and the gaps before them grow or shrink alike.
    static void spread(QList<Place> row, int width, int extra, int down)
    {
        std::sort(row.begin(), row.end(),
                  [](const Place &a, const Place &b) { return a.design.left() < b.design.left(); });
        const auto wide = [width](const Place &place) { return place.design.width() > width / 2; };
        int gaps = 0;
        int right = 0;
        for (const Place &place : std::as_const(row)) {
            if (wide(place))
                continue;
            gaps += qMax(0, place.design.left() - right);
            right = qMax(right, place.design.right() + 1);
        }
        const double scale = gaps > 0 ? qMax(0.0, double(gaps + extra) / gaps) : 1.0;
        int before = 0;
        right = 0;
        for (const Place &place : std::as_const(row)) {
            if (!place.control)
                continue;
            if (wide(place)) {
                place.control->setGeometry(place.design.translated(0, down).adjusted(0, 0, extra, 0));
                spread(place.inner, place.design.width(), extra, 0);
                continue;
            }
            before += qMax(0, place.design.left() - right);
            right = qMax(right, place.design.right() + 1);
            place.control->move(place.design.left() - before + qRound(before * scale), place.design.top() + down);
        }
    }

    QSize m_design;
    QList<Place> m_places;
    bool m_row = true;
    int m_depth = 0;
};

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
    QList<QPointer<QWidget>> buttons;

    // The sizes the window has now, within the room it has now.
    void apply()
    {
        QWidget &window = *m_window;
        const QSize limit = room(window);
        if (fixed.isValid()) {
            QSize fits = fixed.boundedTo(limit);
            if (fits != fixed) {
                if (!m_scroller)
                    scrollContent();
                // The scroll bar of one direction is given room of its own in the other,
                // where the screen has it.
                const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
                if (fits.height() < fixed.height())
                    fits.setWidth(qMin(fits.width() + bar, limit.width()));
                if (fits.width() < fixed.width())
                    fits.setHeight(qMin(fits.height() + bar, limit.height()));
            }
            window.setFixedSize(fits);
            placeScroller();
        } else if (minimum.isValid())
            window.setMinimumSize(minimum.boundedTo(limit));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window) {
            // Its controls grow with their text before the sizes are fitted (also those
            // made since it was last shown), and its option buttons take Tab to the
            // checked one.
            if (type == QEvent::Polish || type == QEvent::Show)
                TextHeights::keepWhole(*m_window);
            if ((type == QEvent::Polish || type == QEvent::Show) && !m_grouped) {
                m_grouped = true;
                OptionGroups::tabToChecked(*m_window);
            }
            if (type == QEvent::Polish || type == QEvent::Show)
                apply();
            // A window manager that frames the window where it stands moves nothing of
            // the window: the frame is known once its native window has been exposed or
            // placed in the frame, and the events of that have been handled.
            if (type == QEvent::Show && m_window->windowHandle())
                m_window->windowHandle()->installEventFilter(this);
            if (type == QEvent::Resize) {
                placeScroller();
                centreDesign();
            }
            if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
                fitFramed();
            if (type == QEvent::Show)
                m_askedNormal = false;
            if (type == QEvent::WindowStateChange)
                leaveUnaskedFullScreen();
        } else if (!m_framed && (type == QEvent::Expose || type == QEvent::Move)) {
            QMetaObject::invokeMethod(this, &WindowFit::fitFramed, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // The content of a window too large for its screen, moved into a scrolling area: a main
    // window's central widget, else every control of the window (and its layout, when it
    // has one) but the buttons kept in view.
    void scrollContent()
    {
        QWidget &window = *m_window;
        m_scroller = new QScrollArea;
        m_scroller->setObjectName(QStringLiteral("ScreenFitScroller"));
        m_scroller->setFrameShape(QFrame::NoFrame);
        if (auto *main = qobject_cast<QMainWindow *>(&window)) {
            if (QWidget *central = main->takeCentralWidget())
                m_scroller->setWidget(central);
            main->setCentralWidget(m_scroller);
            return;
        }
        QList<QWidget *> kept;
        for (const QPointer<QWidget> &button : std::as_const(buttons))
            if (button && button->parentWidget() == &window)
                kept.append(button);
        if (!kept.isEmpty())
            m_strip.emplace(kept, fixed);
        m_scroller->setWidget(gatherContent(m_strip ? m_strip->scrolled() : fixed, kept));
        m_scroller->setAlignment(Qt::AlignCenter);
        m_scroller->setParent(&window);
        // Beneath the buttons it leaves out.
        m_scroller->lower();
        m_scroller->show();
    }

    // Every control of the window (and its layout) but those kept, moved into a new
    // widget of the given size.
    QWidget *gatherContent(const QSize &size, const QList<QWidget *> &kept)
    {
        QWidget &window = *m_window;
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("ScreenFitContent"));
        content->setFixedSize(size);
        if (QLayout *layout = window.layout())
            content->setLayout(layout);
        // A copy: the window's list of children changes as they move.
        const QObjectList children = window.children();
        for (QObject *object : children) {
            auto *control = qobject_cast<QWidget *>(object);
            if (!control || control->isWindow() || kept.contains(control))
                continue;
            const bool shown = !control->isHidden();
            control->setParent(content);
            control->setVisible(shown);
        }
        return content;
    }

    // A window of one size that the window manager makes larger (full screen, or its
    // whole work area) shows its design whole in the middle, its buttons with the rest,
    // rather than leaving its controls at their design places in a larger window.
    void centreDesign()
    {
        QWidget &window = *m_window;
        if (!fixed.isValid() || m_scroller || qobject_cast<QMainWindow *>(&window))
            return;
        const QSize size = window.size();
        if (!m_centred) {
            if (size.width() <= fixed.width() && size.height() <= fixed.height())
                return;
            m_centred = gatherContent(fixed, {});
            m_centred->setParent(&window);
            m_centred->show();
        }
        m_centred->move(qMax(0, (size.width() - fixed.width()) / 2), qMax(0, (size.height() - fixed.height()) / 2));
    }

    // The scrolling area of a window other than a main window fills what the buttons kept
    // in view leave of it.
    void placeScroller()
    {
        if (!m_scroller || qobject_cast<QMainWindow *>(m_window))
            return;
        const QSize size = m_window->size();
        m_scroller->setGeometry(m_strip ? m_strip->place(size) : QRect(QPoint(), size));
    }

    // A window of one size is never meant to fill the screen: a window manager that shows
    // it full screen unasked (jwm does so with a window whose smallest size, counted in its
    // resize steps, reaches the screen's size; a scaled desktop gives every window a step
    // of two pixels or more) is asked once a showing for the normal state, in which it
    // frames the window with its title bar at its size, where it placed it.
    void leaveUnaskedFullScreen()
    {
        if (!fixed.isValid() || !m_window->isFullScreen() || m_askedNormal)
            return;
        m_askedNormal = true;
        m_leavingFullScreen = true;
        QMetaObject::invokeMethod(
            this,
            [window = QPointer<QWidget>(m_window)] {
                if (window && window->isFullScreen())
                    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
            },
            Qt::QueuedConnection);
    }

    // Once the window manager has framed the window: the sizes within the room now known,
    // and the frame moved inside the work area where it reaches out.
    void fitFramed()
    {
        QWidget &window = *m_window;
        if (m_framed || !window.isVisible() || framedBy(window).isNull())
            return;
        // On its way back from full screen the window has its frame before its size and
        // its place: its sizes are fitted once it has its own size again, and the window
        // manager puts it back where it had placed it, inside the work area.
        if (m_leavingFullScreen && (window.isFullScreen() || window.size() != window.minimumSize()))
            return;
        m_framed = true;
        apply();
        if (std::exchange(m_leavingFullScreen, false))
            return;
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
    QScrollArea *m_scroller = nullptr;
    QPointer<QWidget> m_centred;
    std::optional<ButtonStrip> m_strip;
    bool m_framed = false;
    bool m_grouped = false;
    bool m_askedNormal = false;
    bool m_leavingFullScreen = false;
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

void keepInView(QWidget &window, const QList<QWidget *> &buttons)
{
    WindowFit &fit = WindowFit::of(window);
    fit.buttons.clear();
    for (QWidget *button : buttons)
        fit.buttons.append(button);
}

void fitWhenFramed(QWidget &window)
{
    WindowFit::of(window);
}

} // namespace ScreenFit
