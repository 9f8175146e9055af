/*
 * Keeps a list of tools and shows one tip at a time for them, with its own delays, layout,
 * painting and opening animation. A resting pointer comes in through helpRequested, which either
 * calls popUp at once or lets m_ShowTimer do it later. popUp asks the owner for the text,
 * announces the tip, and only then lays it out and shows it; pop hides it and tells the owner.
 * m_CurrentHwnd and m_CurrentId name the tool that is up or pending, and it is looked up by them
 * rather than by a stored index, since owner callbacks can change the list.
 */
#include "tooltip/tipwindow.h"

#include "tooltip/tooltip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace {

// The frame of a rectangular tip, the room around the text, and the balloon's shape.
constexpr int Border = 1;
constexpr QMargins RectPadding(4, 2, 4, 2);
constexpr QMargins BalloonPadding(9, 7, 9, 7);
// Rounds the corners and also keeps the stem clear of them.
constexpr int BalloonRadius = 7;
constexpr int StemHeight = 13;
constexpr int StemWidth = 14;
// The title row: its icon and the gaps beside and below it.
constexpr int IconSize = 16;
constexpr int IconGap = 6;
constexpr int TitleGap = 4;
// How far below the pointer a tip stands, clear of the pointer's picture.
constexpr int PointerHeight = 20;

int doubleClickTime()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// How long the pointer has already rested when a help event arrives: that part of the
// initial delay has passed.
int wakeUpDelay()
{
    return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
}

QStyle::StandardPixmap iconPixmap(TooltipIcon icon)
{
    switch (icon) {
    case ttiWarning: return QStyle::SP_MessageBoxWarning;
    case ttiError: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

bool sameTool(const TipTool &tool, const QWidget *hwnd, quintptr uId)
{
    return tool.hwnd == hwnd && tool.uId == uId;
}

// The flag decides whether uId may be cast; a rectangle tool gives nullptr, so its number is never
// used as an address.
QWidget *toolWidget(const TipTool &tool)
{
    return (tool.uFlags & TipTool::IdIsHwnd) ? reinterpret_cast<QWidget *>(tool.uId) : nullptr;
}

} // namespace

TipWindow::TipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PellitTipWindow"));
    // Showing the tip must not take the activation from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setDelayTime(Automatic, 0);
    m_BackColor = OleColors::systemColor(OleColors::InfoBackground);
    m_TextColor = OleColors::systemColor(OleColors::InfoText);
    m_ShowTimer.setSingleShot(true);
    m_PopTimer.setSingleShot(true);
    connect(&m_ShowTimer, &QTimer::timeout, this, [this] {
        // The tool may have been removed during the delay, so it is looked up again when the timer
        // fires.
        const int index = findTool(m_CurrentHwnd, m_CurrentId);
        if (index >= 0)
            popUp(index, m_PendingPos, false);
    });
    connect(&m_PopTimer, &QTimer::timeout, this, &TipWindow::pop);
}

TipWindow::~TipWindow() = default;

// Tools

int TipWindow::findTool(const QWidget *hwnd, quintptr uId) const
{
    for (int i = 0; i < m_Tools.size(); ++i) {
        if (sameTool(m_Tools[i], hwnd, uId))
            return i;
    }
    return -1;
}

bool TipWindow::addTool(const TipTool &tool)
{
    if (!tool.hwnd || ((tool.uFlags & TipTool::IdIsHwnd) && !tool.uId))
        return false;
    const int existing = findTool(tool.hwnd, tool.uId);
    // A replaced tool keeps its place in the list, and with it its precedence in toolAt.
    if (existing >= 0)
        m_Tools[existing] = tool;
    else
        m_Tools.append(tool);
    watch(tool.hwnd);
    if (QWidget *widget = toolWidget(tool))
        watch(widget);
    return true;
}

// The container and uId are the input; the other fields are overwritten.
bool TipWindow::toolInfo(TipTool &tool) const
{
    const int index = findTool(tool.hwnd, tool.uId);
    if (index < 0)
        return false;
    const TipTool &found = m_Tools[index];
    tool.uFlags = found.uFlags;
    tool.rect = found.rect;
    tool.textCallback = found.textCallback;
    tool.text = found.text;
    return true;
}

// Changes the record only: a tip that is up keeps its old text and place until updateTip. An
// unregistered tool is ignored.
void TipWindow::setToolInfo(const TipTool &tool)
{
    const int index = findTool(tool.hwnd, tool.uId);
    if (index >= 0)
        m_Tools[index] = tool;
}

void TipWindow::delTool(const TipTool &tool)
{
    const int index = findTool(tool.hwnd, tool.uId);
    if (index < 0)
        return;
    m_Tools.removeAt(index);
    // Covers a tip that is still waiting as well as one that is up. The current id is left in
    // place, so the Pop notification can still name the removed tool.
    if (sameTool(tool, m_CurrentHwnd, m_CurrentId)) {
        m_ShowTimer.stop();
        pop();
    }
}

// A tool's windows are watched so that their tools go with them: a later window at the
// same address must not inherit a dead one's tip.
void TipWindow::watch(QObject *object)
{
    // Many tools can share one container; the unique connection makes forget run once for it,
    // however often it is watched.
    connect(object, &QObject::destroyed, this, &TipWindow::forget, Qt::UniqueConnection);
}

// The object is already being destroyed, so it is only compared by address. A tool goes when
// either its container or its own widget dies.
void TipWindow::forget(QObject *object)
{
    const auto gone = [object](const TipTool &tool) {
        return tool.hwnd == object || toolWidget(tool) == object;
    };
    // This must be settled before the removal, after which the current tool can no longer be
    // found.
    const int current = findTool(m_CurrentHwnd, m_CurrentId);
    const bool currentGone = current >= 0 && gone(m_Tools[current]);
    m_Tools.removeIf(gone);
    if (currentGone) {
        m_ShowTimer.stop();
        // pop comes before the id is cleared, because its notification carries that id.
        pop();
        m_CurrentHwnd = nullptr;
        m_CurrentId = 0;
    }
}

// The pointer leads into m_Tools, so it is good only until the list next changes.
const TipTool *TipWindow::currentTool() const
{
    if (!m_Showing)
        return nullptr;
    const int index = findTool(m_CurrentHwnd, m_CurrentId);
    return index >= 0 ? &m_Tools[index] : nullptr;
}

void TipWindow::updateTip()
{
    if (!m_Showing)
        return;
    const int index = findTool(m_CurrentHwnd, m_CurrentId);
    // Runs the whole of popUp again with the old anchor: the text is asked for anew, the auto-pop
    // time restarts, and a text that is now empty closes the tip.
    if (index >= 0)
        popUp(index, m_AnchorPos, m_Tracking);
}

// A tracked tip ignores the pointer: relinquish leaves it up and popUp starts no auto-pop timer
// for it. Deactivating a tool other than the current one does nothing.
void TipWindow::trackActivate(bool activate, const TipTool &tool)
{
    const int index = findTool(tool.hwnd, tool.uId);
    if (index < 0)
        return;
    if (activate) {
        m_ShowTimer.stop();
        popUp(index, QPoint(), true);
    } else if (m_Showing && sameTool(tool, m_CurrentHwnd, m_CurrentId)) {
        pop();
    }
}

// Delays

void TipWindow::setDelayTime(DelayKind kind, int milliseconds)
{
    // Automatic with 500 gives 500 initial, 5000 auto-pop and 100 re-show. Zero is a real value
    // for the single delays: Initial 0 asks for no wait, AutoPop 0 sets no time limit, and ReShow
    // 0 turns the short re-show wait off.
    switch (kind) {
    case Automatic: {
        const int initial = milliseconds > 0 ? milliseconds : doubleClickTime();
        m_Initial = initial;
        m_AutoPop = initial * 10;
        m_ReShow = initial / 5;
        break;
    }
    case Initial: m_Initial = milliseconds >= 0 ? milliseconds : doubleClickTime(); break;
    case AutoPop: m_AutoPop = milliseconds >= 0 ? milliseconds : doubleClickTime() * 10; break;
    case ReShow: m_ReShow = milliseconds >= 0 ? milliseconds : doubleClickTime() / 5; break;
    }
}

int TipWindow::delayTime(DelayKind kind) const
{
    switch (kind) {
    case ReShow: return m_ReShow;
    case AutoPop: return m_AutoPop;
    default: return m_Initial;
    }
}

// Look

// The owner sets the colours again while the tip paints: only a change repaints, or the
// tip would paint over and over.
void TipWindow::setTipBkColor(ColorRef color)
{
    if (std::exchange(m_BackColor, color) != color)
        update();
}

void TipWindow::setTipTextColor(ColorRef color)
{
    if (std::exchange(m_TextColor, color) != color)
        update();
}

void TipWindow::setTitle(TooltipIcon icon, const QString &title)
{
    m_Title = title;
    // The icon is drawn in the title row only, so it is dropped when there is no title.
    m_Icon = title.isEmpty() ? ttiNone : icon;
}

void TipWindow::setBalloon(bool balloon)
{
    // Size and mask follow at the next layOut; updateTip brings that about for a tip that is up.
    m_Balloon = balloon;
}

// popUp clears the mode just before it sends Show, so the owner has to call this in answer to Show
// or to the measuring CustomDraw after it; an earlier call is lost.
void TipWindow::animateShow(int milliseconds, int showMode)
{
    m_AnimationTime = milliseconds;
    m_AnimationMode = showMode;
}

bool TipWindow::isAnimating() const
{
    return m_Animation && m_Animation->state() == QAbstractAnimation::Running;
}

// Showing and hiding

int TipWindow::toolAt(const QWidget *widget, const QPoint &pos) const
{
    // The first match in list order wins where rectangles overlap. Tools without Subclass are
    // passed over and show only through trackActivate. A window tool matches anywhere on its
    // widget, a rectangle tool only where pos, in container coordinates, lies inside it.
    for (int i = 0; i < m_Tools.size(); ++i) {
        const TipTool &tool = m_Tools[i];
        if (!(tool.uFlags & TipTool::Subclass))
            continue;
        if (tool.uFlags & TipTool::IdIsHwnd) {
            if (toolWidget(tool) == widget)
                return i;
        } else if (tool.hwnd == widget && tool.rect.contains(pos)) {
            return i;
        }
    }
    return -1;
}

bool TipWindow::helpRequested(QWidget *widget, const QPoint &pos, const QPoint &globalPos)
{
    int index = toolAt(widget, pos);
    if (index < 0) {
        // The pointer moved from a rectangle tool to a bare spot of the same container, which
        // sends no Leave event.
        if (m_CurrentHwnd == widget)
            relinquish(widget);
        return false;
    }
    // A copy, because pop below calls the owner, who may change m_Tools and invalidate a
    // reference.
    const TipTool tool = m_Tools[index];
    if (m_Showing && sameTool(tool, m_CurrentHwnd, m_CurrentId)) {
        // Resting again on the same tool keeps its tip up for another full auto-pop time.
        if (!m_Tracking && m_AutoPop > 0)
            m_PopTimer.start(m_AutoPop);
        return true;
    }
    if (m_Showing && !m_Tracking) {
        // The owner hears of it and may change the tools meanwhile.
        pop();
        index = findTool(tool.hwnd, tool.uId);
        if (index < 0)
            return true;
    }
    // The pop above restarts m_SinceHidden, so going straight from one tool to the next takes the
    // short delay. Otherwise the rest already served is deducted: an initial delay of 1000 with a
    // wake-up delay of 700 leaves 300, and one of 500 leaves 0, which shows the tip at once.
    const bool again = m_SinceHidden.isValid() && m_SinceHidden.elapsed() < m_ReShow;
    const int delay = again ? m_ReShow : std::max(0, m_Initial - wakeUpDelay());
    m_ShowTimer.stop();
    if (delay == 0) {
        popUp(index, globalPos, false);
    } else {
        // Naming the pending tool now lets the timer find it and lets relinquish, delTool and
        // forget cancel it.
        m_CurrentHwnd = tool.hwnd;
        m_CurrentId = tool.uId;
        m_PendingPos = globalPos;
        m_ShowTimer.start(delay);
    }
    return true;
}

void TipWindow::relinquish(QWidget *widget)
{
    const int index = findTool(m_CurrentHwnd, m_CurrentId);
    if (index < 0 || m_Tracking)
        return;
    const TipTool &tool = m_Tools[index];
    // Leaving the container ends the tip too, not just leaving the tool's own widget.
    if (tool.hwnd != widget && toolWidget(tool) != widget)
        return;
    m_ShowTimer.stop();
    if (m_Showing)
        pop();
}

void TipWindow::popUp(int index, const QPoint &globalPos, bool tracking)
{
    // Copied because both notifications below run owner code that may change the list.
    const TipTool tool = m_Tools[index];
    QString text = tool.text;
    if (tool.textCallback) {
        TipNotification request;
        request.code = TipNotification::NeedText;
        request.idFrom = tool.uId;
        notify(request);
        text = request.text;
    }
    m_CurrentHwnd = tool.hwnd;
    m_CurrentId = tool.uId;
    // No text means no tip. With no owner a callback tool always ends here, since nobody fills in
    // the request.
    if (text.isEmpty()) {
        if (m_Showing)
            pop();
        return;
    }
    m_Text = text;
    m_Tracking = tracking;
    m_AnimationMode = 0;
    TipNotification shown;
    shown.code = TipNotification::Show;
    shown.idFrom = tool.uId;
    // Show goes out before layOut so that a title, margin or shape the owner sets in answer is
    // counted in the size.
    notify(shown);

    m_AnchorPos = globalPos;
    layOut(globalPos, tracking || (tool.uFlags & TipTool::CenterTip));
    setAttribute(Qt::WA_TransparentForMouseEvents, tool.uFlags & TipTool::Transparent);
    m_Showing = true;
    if (m_AnimationMode != 0 && m_AnimationTime > 0) {
        if (!m_Animation) {
            m_Animation = new QVariantAnimation(this);
            m_Animation->setStartValue(0.0);
            m_Animation->setEndValue(1.0);
            connect(m_Animation, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant &value) { reveal(value.toDouble()); });
            connect(m_Animation, &QVariantAnimation::finished, this, [this] { reveal(1.0); });
        }
        m_Animation->stop();
        m_Animation->setDuration(m_AnimationTime);
        // The mask is cut down before show(), or the whole tip would flash up first.
        reveal(0.0);
        m_Animation->start();
    }
    show();
    update();
    if (tracking || m_AutoPop <= 0)
        m_PopTimer.stop();
    else
        m_PopTimer.start(m_AutoPop);
}

void TipWindow::pop()
{
    m_PopTimer.stop();
    // A tip that was only pending sends no Pop. Stopping m_ShowTimer is left to the callers.
    if (!m_Showing)
        return;
    // The state is cleared before the owner is called, so a call back into the window finds no tip
    // up and cannot pop it twice.
    m_Showing = false;
    m_Tracking = false;
    if (m_Animation)
        m_Animation->stop();
    hide();
    m_SinceHidden.start();
    TipNotification popped;
    popped.code = TipNotification::Pop;
    popped.idFrom = m_CurrentId;
    notify(popped);
}

void TipWindow::notify(TipNotification &notification)
{
    if (m_Owner)
        m_Owner->frHookCallback(notification);
}

// Returns the record as the owner left it; callers must go on with its rc and drawFlags, not with
// the values they passed.
TipNotification TipWindow::customDraw(bool measuring, const QRect &rc, int drawFlags)
{
    TipNotification draw;
    draw.code = TipNotification::CustomDraw;
    draw.idFrom = m_CurrentId;
    draw.measuring = measuring;
    draw.rc = rc;
    draw.drawFlags = drawFlags;
    notify(draw);
    return draw;
}

int TipWindow::baseTextFlags() const
{
    return Qt::AlignTop | Qt::TextExpandTabs | (m_MaxTipWidth >= 0 ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// Layout and drawing

void TipWindow::layOut(const QPoint &globalPos, bool belowTool)
{
    const int widest = m_MaxTipWidth >= 0 ? m_MaxTipWidth : QWIDGETSIZE_MAX;
    const TipNotification measure = customDraw(true, QRect(0, 0, widest, QWIDGETSIZE_MAX), baseTextFlags());
    m_MeasureFlags = measure.drawFlags;
    const QSize textSize = fontMetrics().boundingRect(measure.rc, measure.drawFlags, m_Text).size();

    QSize titleSize;
    if (!m_Title.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const int iconWidth = m_Icon != ttiNone ? IconSize + IconGap : 0;
        titleSize = QSize(iconWidth + boldMetrics.horizontalAdvance(m_Title),
                          std::max(m_Icon != ttiNone ? IconSize : 0, boldMetrics.height()) + TitleGap);
    }
    // A 100 by 15 text without title or margin makes a rectangle of 110 by 21 (5 each side, 3
    // above and below), or a balloon of 118 by 42, of which 13 is the stem.
    const QMargins chrome = (m_Balloon ? BalloonPadding : RectPadding + QMargins(Border, Border, Border, Border))
                            + m_Margin;
    const QSize size(std::max(titleSize.width(), textSize.width()) + chrome.left() + chrome.right(),
                     titleSize.height() + textSize.height() + chrome.top() + chrome.bottom()
                         + (m_Balloon ? StemHeight : 0));

    QScreen *screen = QGuiApplication::screenAt(globalPos);
    const QRect available = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    const TipTool *tool = nullptr;
    if (const int index = findTool(m_CurrentHwnd, m_CurrentId); index >= 0)
        tool = &m_Tools[index];
    const QRect toolRect = tool ? toolRectOnScreen(*tool) : QRect(globalPos, QSize(1, 1));

    QPoint anchor = globalPos;
    // Starts the balloon 21 left of the pointer, so that its stem, 21 in from the edge, points at
    // it.
    int x = m_Balloon ? anchor.x() - BalloonRadius - StemWidth : anchor.x();
    int y = anchor.y() + (m_Balloon ? 1 : PointerHeight);
    if (belowTool) {
        anchor = QPoint(toolRect.center().x(), toolRect.bottom() + 1);
        x = anchor.x() - size.width() / 2;
        y = anchor.y() + 1;
    }
    m_StemAtTop = true;
    // Flips the tip above when it would run off the bottom: with the pointer at 1010, a height of
    // 21 and a screen bottom of 1039, 1030 + 21 is too far, so y becomes 988.
    if (y + size.height() > available.bottom()) {
        y = (belowTool ? toolRect.top() : anchor.y()) - size.height() - 1;
        m_StemAtTop = false;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a tip wider than the screen then starts at its left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() - size.width() + 1));
    // Keeps the stem off the rounded corners: at a width of 118 it lies between 14 and 97, and 97
    // plus its width of 14 ends where the corner begins.
    m_StemX = std::clamp(anchor.x() - x, BalloonRadius + StemWidth / 2, std::max(BalloonRadius + StemWidth / 2, size.width() - BalloonRadius - StemWidth));
    // The geometry and m_StemAtTop must be set before bodyRect and applyShape, which read them.
    setGeometry(QRect(QPoint(x, y), size));

    const QPoint content = bodyRect().topLeft() + QPoint(chrome.left(), chrome.top());
    m_TitleRect = QRect(content, titleSize);
    m_TextRect = QRect(content + QPoint(0, titleSize.height()), textSize);
    applyShape();
}

QRect TipWindow::toolRectOnScreen(const TipTool &tool) const
{
    if (QWidget *widget = toolWidget(tool))
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QRect(tool.hwnd->mapToGlobal(tool.rect.topLeft()), tool.rect.size());
}

QRect TipWindow::bodyRect() const
{
    if (!m_Balloon)
        return rect();
    // Takes the stem's strip off the side it is on: a window 42 high with the stem at the top has
    // its body from 13 down, 29 high.
    return rect().adjusted(0, m_StemAtTop ? StemHeight : 0, 0, m_StemAtTop ? 0 : -StemHeight);
}

QPainterPath TipWindow::balloonPath() const
{
    // The half-pixel inset centres a one-pixel pen on the pixels, so the frame is not cut off at
    // the window's edge.
    const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, BalloonRadius, BalloonRadius);
    QPolygonF stem;
    // The stem starts one pixel inside the body, so that united() merges the two into one outline
    // with no line between them.
    const double base = m_StemAtTop ? body.top() + 1 : body.bottom() - 1;
    const double tip = m_StemAtTop ? 0.5 : height() - 0.5;
    stem << QPointF(m_StemX, base) << QPointF(m_StemX, tip) << QPointF(m_StemX + StemWidth, base);
    QPainterPath stemPath;
    stemPath.addPolygon(stem);
    stemPath.closeSubpath();
    return path.united(stemPath);
}

void TipWindow::applyShape()
{
    if (m_Balloon)
        setMask(QRegion(balloonPath().toFillPolygon().toPolygon()).united(QRegion()));
    else
        clearMask();
}

void TipWindow::reveal(double progress)
{
    // The finished tip gets its real outline back, so a balloon does not end up in a plain
    // rectangle.
    if (progress >= 1.0) {
        applyShape();
        return;
    }
    const int across = std::max(1, int(width() * progress));
    const int down = std::max(1, int(height() * progress));
    QRect shown = rect();
    // Centre takes precedence over the directions; a horizontal and a vertical direction combine
    // into opening from a corner. At 0.5 a width of 110 gives 55: left to right shows columns 0 to
    // 54, right to left 55 to 109.
    if (m_AnimationMode & ttsmCenter) {
        shown = QRect(0, 0, across, down);
        shown.moveCenter(rect().center());
    } else {
        if (m_AnimationMode & ttsmLeftToRight)
            shown.setRight(across - 1);
        else if (m_AnimationMode & ttsmRightToLeft)
            shown.setLeft(width() - across);
        if (m_AnimationMode & ttsmTopToBottom)
            shown.setBottom(down - 1);
        else if (m_AnimationMode & ttsmBottomToTop)
            shown.setTop(height() - down);
    }
    setMask(QRegion(shown));
}

void TipWindow::paintEvent(QPaintEvent *)
{
    // Asked before the colours are read, so that those the owner sets in answer are used in this
    // very paint.
    const TipNotification draw = customDraw(false, m_TextRect, baseTextFlags());
    m_TextFlags = draw.drawFlags;
    QPainter painter(this);
    const QColor back = OleColors::fromColorRef(m_BackColor);
    const QColor frame = OleColors::fromColorRef(OleColors::systemColor(OleColors::WindowFrame));
    if (m_Balloon) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(frame);
        painter.setBrush(back);
        painter.drawPath(balloonPath());
    } else {
        painter.fillRect(rect(), back);
        painter.setPen(frame);
        // A one-pixel pen draws the right and bottom lines one beyond the rectangle's size, hence
        // the one less.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(OleColors::fromColorRef(m_TextColor));
    if (!m_Title.isEmpty()) {
        QRect titleRect = m_TitleRect;
        if (m_Icon != ttiNone) {
            const QPixmap icon = style()->standardIcon(iconPixmap(m_Icon)).pixmap(IconSize, IconSize);
            painter.drawPixmap(titleRect.topLeft(), icon);
            titleRect.setLeft(titleRect.left() + IconSize + IconGap);
        }
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_Title);
        // The text was measured in the plain font and must be drawn in it.
        painter.setFont(font());
    }
    painter.drawText(draw.rc, draw.drawFlags, m_Text);
}

void TipWindow::mousePressEvent(QMouseEvent *)
{
    // A tip with the Transparent flag does not get here, as its clicks go to what lies below.
    pop();
}
