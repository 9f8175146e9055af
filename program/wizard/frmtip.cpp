#include "program/wizard/frmtip.h"

#include "platform/controls/plaintip.h"
#include "platform/ole/olecolor.h"
#include "program/store/programwindows.h"
#include "program/ui/designplace.h"
#include "program/ui/desktopscreen.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

namespace {

const QString Title = QStringLiteral("Pendrel");
const QString DesignButtonCaption = QStringLiteral("&Defer");
// Design measures in twips.
constexpr int TextLeft = 525;
constexpr int TextTop = 465;
constexpr int TextWidth = 1800;
constexpr int ButtonWidth = 1185;
constexpr int ButtonHeight = 315;
constexpr int SlideStep = 50;
constexpr int FirstTick = 500;
constexpr int SlideTick = 10;

using DesignPlace::placed;

const QRegularExpression &tipWord()
{
    static const QRegularExpression word(QStringLiteral("\\S+"));
    return word;
}

// The width of the text's widest word: wrapping never breaks one.
int longestWordWidth(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QRegularExpressionMatch &word : tipWord().globalMatch(text))
        widest = qMax(widest, metrics.horizontalAdvance(word.captured()));
    return widest;
}

// The text with each word wider than the room (a long name) shortened in its middle.
QString wordsFitting(const QString &text, const QFontMetrics &metrics, int room)
{
    QString fitting;
    qsizetype kept = 0;
    for (const QRegularExpressionMatch &word : tipWord().globalMatch(text)) {
        if (metrics.horizontalAdvance(word.captured()) <= room)
            continue;
        fitting += QStringView(text).sliced(kept, word.capturedStart() - kept);
        fitting += metrics.elidedText(word.captured(), Qt::ElideMiddle, room);
        kept = word.capturedEnd();
    }
    if (kept == 0)
        return text;
    fitting += QStringView(text).sliced(kept);
    return fitting;
}

// The width a push button needs for its caption and picture inside its frame (the style's
// smallest width for any button aside).
int captionWidth(const QPushButton &button)
{
    const QStyle *style = button.style();
    const int picture = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return button.fontMetrics().horizontalAdvance(QString(button.text()).remove(u'&')) + picture +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
}

// The line the notice rises from and rests on: the work area's bottom, or the top of the
// notification area where the notice would cover it there (a desk of several monitors,
// whose screens' work areas may count the taskbar in). The rectangle gives the notice's
// left and size.
int restingFloor(const DesktopScreen::Areas &areas, const QRect &notice)
{
    const int workBottom = areas.workArea.y() + areas.workArea.height();
    const QRect resting(notice.x(), workBottom - notice.height(), notice.width(), notice.height());
    const QRect &tray = areas.notificationArea;
    return tray.intersects(resting) && tray.top() - notice.height() >= areas.workArea.top() ? tray.top() : workBottom;
}

} // namespace

frmTip::frmTip(QWidget *parent)
    : NoticeWindow(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette tipColours = palette();
    tipColours.setColor(QPalette::Window, OleColors::toColor(OleColors::system(OleColors::InfoBackground)));
    tipColours.setColor(QPalette::WindowText, OleColors::toColor(OleColors::system(OleColors::InfoText)));
    setPalette(tipColours);
    resize(Twips::toPixels(2985), Twips::toPixels(1305));

    Image1 = placed(new QLabel(this), QStringLiteral("Image1"), QRect(120, 120, 240, 240));
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    TipCaption = placed(new QLabel(Title, this), QStringLiteral("TipCaption"), QRect(525, 75, 1, 1));
    TipCaption->setFont(DesignPlace::font(QStringLiteral("MS Sans Serif"), 8.25, true));
    TipCaption->adjustSize();
    TipText = placed(new QLabel(this), QStringLiteral("TipText"), QRect(TextLeft, TextTop, TextWidth, 195));
    TipText->setWordWrap(true);
    TipText->setTextFormat(Qt::PlainText);
    TipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A shortened name shows whole in the text's tip, though the notice is never active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    cmdTipbutton = placed(new QPushButton(DesignButtonCaption, this), QStringLiteral("cmdTipbutton"),
                          QRect(1770, 30, ButtonWidth, ButtonHeight));
    cmdTipbutton->setFocusPolicy(Qt::NoFocus);

    tmrTipDisplay = new QTimer(this);
    tmrTipDisplay->setObjectName(QStringLiteral("tmrTipDisplay"));
    tmrTipDisplay->setInterval(FirstTick);
    tmrTipDelay = new QTimer(this);
    tmrTipDelay->setObjectName(QStringLiteral("tmrTipDelay"));

    connect(tmrTipDisplay, &QTimer::timeout, this, &frmTip::tmrTipDisplay_Timer);
    connect(tmrTipDelay, &QTimer::timeout, this, &frmTip::tmrTipDelay_Timer);
    connect(cmdTipbutton, &QPushButton::clicked, this, &frmTip::cmdTipbutton_Click);
}

void frmTip::install()
{
    NoticeWindow::setFactory([] { return new frmTip; });
}

void frmTip::setTipText(const QString &text)
{
    m_wholeText = text;
    TipText->setText(text);
    TipText->setToolTip(QString());
}

void frmTip::ShowTip()
{
    // A new notice on a window that is still up starts afresh from below the work area.
    tmrTipDelay->stop();
    m_loaded = true;
    ++m_shown;

    cmdTipbutton->setVisible(TipButton);
    if (TipButton) {
        if (!TipButtonPicture.isNull())
            cmdTipbutton->setIcon(QPixmap::fromImage(TipButtonPicture.image()));
        if (!TipButtonCaption.isEmpty())
            cmdTipbutton->setText(TipButtonCaption);
        // No narrower than its caption needs (large text).
        cmdTipbutton->resize(qMax(Twips::toPixels(ButtonWidth), captionWidth(*cmdTipbutton)),
                             qMax(Twips::toPixels(ButtonHeight), cmdTipbutton->sizeHint().height()));
    }
    // In the corner of the main window's screen, where the user is.
    const DesktopScreen::Areas areas = DesktopScreen::areasOf(ProgramWindows::mainWindow());
    const QRect work = areas.workArea;
    const int buttonRoom = TipButton ? cmdTipbutton->width() : 0;
    // The text wraps at its design width, wider where one word needs more (a long name), as
    // far as the work area leaves room beside the button.
    const QFontMetrics metrics = TipText->fontMetrics();
    const int widest = qMax(Twips::toPixels(TextWidth), longestWordWidth(metrics, m_wholeText));
    const int textWidth =
        qMax(Twips::toPixels(TextWidth),
             qMin(widest, work.width() - Twips::toPixels(TextLeft + 120) - buttonRoom - 2));
    // A word wider still is shortened with an ellipsis, the whole text in the tip.
    const QString shown = wordsFitting(m_wholeText, metrics, textWidth);
    TipText->setText(shown);
    TipText->setToolTip(shown == m_wholeText ? QString() : PlainTip::of(m_wholeText));
    // The text grows downward to fit at that width.
    const int textHeight = TipText->heightForWidth(textWidth);
    TipText->resize(textWidth, textHeight);
    const int textRight = TipText->x() + textWidth;
    if (TipButton)
        cmdTipbutton->move(textRight + Twips::toPixels(60),
                           qMax(Twips::toPixels(30), TipText->y() + textHeight - cmdTipbutton->height()));
    TipCaption->setText(Title);
    TipCaption->adjustSize();

    resize(textRight + Twips::toPixels(120) + buttonRoom, TipText->y() + textHeight + Twips::toPixels(120));

    const int workRight = work.x() + work.width();
    const int left = workRight - this->width() - 2;
    const int floor = restingFloor(areas, QRect(left, 0, this->width(), this->height()));
    TopLine = floor - this->height();
    m_topTwips = Twips::fromPixels(floor);
    move(left, floor);

    DirectionIsUp = true;
    tmrTipDisplay->start();
}

void frmTip::HideTip()
{
    unload();
}

void frmTip::placeTop()
{
    move(x(), Twips::toPixels(m_topTwips));
}

void frmTip::tmrTipDisplay_Timer()
{
    tmrTipDisplay->stop();
    // Shown without taking the focus, on top of the other windows.
    if (!isVisible())
        show();
    tmrTipDisplay->setInterval(SlideTick);

    if (DirectionIsUp) {
        m_topTwips -= SlideStep;
        const int restingTop = Twips::fromPixels(TopLine);
        if (m_topTwips > restingTop) {
            placeTop();
            tmrTipDisplay->start();
            return;
        }
        // The last step stops exactly on the resting line.
        m_topTwips = restingTop;
        placeTop();
        DirectionIsUp = false;
        if (TipDelay <= 0) {
            tmrTipDisplay->start();
        } else if (TipCountDown) {
            tmrTipDelay->setInterval(1000);
            lCountDown = Twips::round(TipDelay / 1000.0);
            setCountCaption();
            tmrTipDelay->start();
        } else {
            tmrTipDelay->setInterval(TipDelay);
            tmrTipDelay->start();
        }
        return;
    }

    m_topTwips += SlideStep;
    placeTop();
    if (m_topTwips < Twips::fromPixels(TopLine) + Twips::fromPixels(height()) + 10) {
        tmrTipDisplay->start();
        return;
    }
    const QString caption = cmdTipbutton->text();
    endWith([this, &caption] { emit TipClosing(caption); });
}

void frmTip::tmrTipDelay_Timer()
{
    if (TipCountDown) {
        // The count stops at 0, which ends the dwell: a delay under half a second starts
        // the count at 0 and must still end.
        lCountDown = qMax(lCountDown - 1, 0);
        setCountCaption();
        if (lCountDown > 0)
            return;
    }
    tmrTipDelay->stop();
    tmrTipDisplay->start();
}

void frmTip::setCountCaption()
{
    TipCaption->setText(Title + QStringLiteral(" (") + QString::number(lCountDown) + u')');
    TipCaption->adjustSize();
}

void frmTip::cmdTipbutton_Click()
{
    const QString caption = cmdTipbutton->text();
    endWith([this, &caption] { emit ButtonClicked(caption); });
}

void frmTip::endWith(const std::function<void()> &raise)
{
    // The handler may show the next notice in this window (a scheduled run starts from
    // the announcement's end and shows its completion here): that notice stays.
    const quint64 shown = m_shown;
    raise();
    if (m_shown == shown)
        unload();
}

void frmTip::unload()
{
    tmrTipDisplay->stop();
    tmrTipDelay->stop();
    hide();
    m_loaded = false;
    // The controls as designed; the public settings stay.
    tmrTipDisplay->setInterval(FirstTick);
    cmdTipbutton->setText(DesignButtonCaption);
    cmdTipbutton->setIcon(QIcon());
    cmdTipbutton->show();
    TipCaption->setText(Title);
    TipCaption->adjustSize();
    TipText->clear();
    TipText->setToolTip(QString());
    m_wholeText.clear();
}

void frmTip::paintEvent(QPaintEvent *event)
{
    NoticeWindow::paintEvent(event);
    // The fixed single border.
    QPainter painter(this);
    painter.setPen(OleColors::toColor(OleColors::system(OleColors::WindowFrame)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
