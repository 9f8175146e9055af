#include "platform/dialogs/msgboxstyle.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

namespace MsgBoxStyle {

namespace {

// Keeps a box that has no escape button open against the window's close button and
// Escape (Qt would answer them with No or Abort): only a choice answers it.
class ChoiceOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
    }
};

// Draws a box's text wrapped at its spaces and, inside a word longer than a line (a path
// through a long name), between its letters: Qt wraps a label only at spaces and cuts
// such a word off at the label's edge. The label keeps the text as it was set (the box's
// text()); only its drawing and its height follow. A text whose words all fit is left to Qt.
class LongWordWrap : public QObject
{
public:
    explicit LongWordWrap(QLabel &label)
        : QObject(&label)
        , m_label(label)
    {
        label.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && cutsAWord()) {
            keepOnScreen();
            makeRoom();
        }
        if (event->type() != QEvent::Paint || !cutsAWord())
            return false;
        QPainter painter(&m_label);
        painter.setPen(m_label.palette().color(m_label.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                               m_label.foregroundRole()));
        QTextLayout layout;
        const int height = laidOut(layout);
        const QRect room = m_label.contentsRect();
        const int top = m_label.alignment() & Qt::AlignVCenter ? (room.height() - height) / 2 : 0;
        layout.draw(&painter, QPointF(room.left(), room.top() + qMax(0, top)));
        return true;
    }

private:
    // Whether a word of the text is wider than the label.
    bool cutsAWord() const
    {
        static const QRegularExpression word(QStringLiteral("\\S+"));
        const QFontMetrics metrics = m_label.fontMetrics();
        for (const QRegularExpressionMatch &match : word.globalMatch(m_label.text()))
            if (metrics.horizontalAdvance(match.captured()) > m_label.contentsRect().width())
                return true;
        return false;
    }

    // Lays the text out in lines as wide as the label; returns their height.
    int laidOut(QTextLayout &layout) const
    {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        QString text = m_label.text();
        text.replace(lineBreak, QString(QChar::LineSeparator));
        layout.setText(text);
        layout.setFont(m_label.font());
        QTextOption option(QStyle::visualAlignment(m_label.layoutDirection(), m_label.alignment() & Qt::AlignHorizontal_Mask));
        // A path reads left to right also in a mirrored box.
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const int width = m_label.contentsRect().width();
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return qCeil(height);
    }

    // Qt makes a box of such a word as wide as a small screen, its frame then reaching off
    // the screen's edges: it keeps a tenth of the screen free for the frame (the text wraps).
    void keepOnScreen()
    {
        QWidget *box = m_label.window();
        const QScreen *screen = box->screen();
        if (!screen)
            return;
        const int widest = screen->availableGeometry().width() * 9 / 10;
        if (box->width() > widest)
            box->setFixedWidth(widest);
    }

    // The label, and its box with it, made as high as the wrapped lines.
    void makeRoom()
    {
        QTextLayout layout;
        const int needed = laidOut(layout) + m_label.height() - m_label.contentsRect().height();
        if (needed <= m_label.height())
            return;
        const int more = needed - m_label.height();
        m_label.setMinimumHeight(needed);
        QWidget *box = m_label.window();
        box->setFixedHeight(box->height() + more);
    }

    QLabel &m_label;
};

} // namespace

QList<QMessageBox::StandardButton> buttons(int style)
{
    switch (style & 7) {
    case OKCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case AbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon icon(int style)
{
    switch (style & 0x70) {
    case Critical:
        return QMessageBox::Critical;
    case Question:
        return QMessageBox::Question;
    case Exclamation:
        return QMessageBox::Warning;
    case Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton defaultButton(int style)
{
    const auto list = buttons(style);
    const int index = (style & 0x300) >> 8;
    return index < list.size() ? list[index] : QMessageBox::NoButton;
}

QMessageBox::StandardButton escapeButton(int style)
{
    switch (style & 7) {
    case OKOnly:
        return QMessageBox::Ok;
    case OKCancel:
    case YesNoCancel:
    case RetryCancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::NoButton;
    }
}

int result(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return OK;
    case QMessageBox::Cancel:
        return Cancel;
    case QMessageBox::Abort:
        return Abort;
    case QMessageBox::Retry:
        return Retry;
    case QMessageBox::Ignore:
        return Ignore;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return 0;
    }
}

void apply(QMessageBox &box, const QString &text, const QString &title, int style)
{
    // Texts join names and paths others chose: never read as markup, which could hide
    // words of the text or make a link of them.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        new LongWordWrap(*label);
    box.setWindowTitle(title);
    box.setIcon(icon(style));
    QMessageBox::StandardButtons set;
    for (auto button : buttons(style))
        set |= button;
    box.setStandardButtons(set);
    if (const auto chosen = defaultButton(style); chosen != QMessageBox::NoButton)
        box.setDefaultButton(chosen);
    if (const auto escape = escapeButton(style); escape != QMessageBox::NoButton)
        box.setEscapeButton(escape);
    else
        box.installEventFilter(new ChoiceOnly(&box));
}

} // namespace MsgBoxStyle
