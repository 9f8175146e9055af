#include "program/ui/statusbar.h"

#include "platform/controls/plaintip.h"

#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>

// One panel: its whole text, shown as far as the panel's width lets it.
class StatusPanel : public QLabel
{
public:
    explicit StatusPanel(QWidget *parent)
        : QLabel(parent)
    {
    }

    QString wholeText() const { return m_whole; }

    void setWholeText(const QString &text, int keptEnd)
    {
        m_whole = text;
        m_keptEnd = qBound(0, keptEnd, int(text.size()));
        showWhatFits();
    }

    // The width the label needs for its whole text, whatever part of it is shown.
    int wholeWidth() const
    {
        const QFontMetrics metrics = fontMetrics();
        return QLabel::sizeHint().width() - metrics.horizontalAdvance(text()) + metrics.horizontalAdvance(m_whole);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        showWhatFits();
    }

private:
    // The room the label has for its text: inside its frame and margins, less the indent
    // a framed label without one of its own keeps its text from the frame with (an "x"
    // between its two sides), as its size hint counts them.
    int textRoom() const
    {
        const int kept =
            indent() < 0 && frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') - 2 * margin() : indent();
        return contentsRect().width() - 2 * margin() - qMax(0, kept);
    }

    // The whole text where it fits; else the part before the kept end shortened in its
    // middle, and the whole text as the tool tip. A part that ends in dots ("Ready...")
    // is shortened at its end instead, its dots giving way to the ellipsis: cut in its
    // middle it would show dots after the ellipsis.
    void showWhatFits()
    {
        const QFontMetrics metrics = fontMetrics();
        const int room = textRoom();
        QString shown = m_whole;
        if (metrics.horizontalAdvance(m_whole) > room) {
            const QString end = m_whole.right(m_keptEnd);
            QString start = m_whole.left(m_whole.size() - m_keptEnd);
            const int startRoom = qMax(0, room - metrics.horizontalAdvance(end));
            if (start.endsWith(QStringLiteral("..."))) {
                while (start.endsWith(u'.'))
                    start.chop(1);
                shown = metrics.elidedText(start + QChar(0x2026), Qt::ElideRight, startRoom) + end;
            } else {
                shown = metrics.elidedText(start, Qt::ElideMiddle, startRoom) + end;
            }
        }
        // The tool tip shows the name as it is, never as markup.
        setToolTip(shown == m_whole ? QString() : PlainTip::of(m_whole));
        if (shown != text())
            setText(shown);
    }

    QString m_whole;
    int m_keptEnd = 0;
};

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    const auto addPanel = [this](int width) {
        auto *panel = new StatusPanel(this);
        // Panels show names of archives and files as they are, never as markup.
        panel->setTextFormat(Qt::PlainText);
        panel->setObjectName(QStringLiteral("Panel%1").arg(m_panels.size() + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(width);
        m_panels.append(panel);
        m_widths.append(width);
        return panel;
    };
    // The first panel's passing texts ("Loading Configuration...") never widen the window:
    // it takes the room the others leave and shortens what is longer.
    StatusPanel *first = addPanel(0);
    first->setSizePolicy(QSizePolicy::Ignored, first->sizePolicy().verticalPolicy());
    addWidget(first, 1);
    for (const int width : panelWidths)
        addPermanentWidget(addPanel(width));
    connect(this, &QStatusBar::messageChanged, this, &StatusBar::shortenMessage);
}

void StatusBar::shortenMessage(const QString &message)
{
    // The room the status bar draws a message in: from its left margin to the first shown
    // panel after the first.
    int right = width() - MessageMargin * 2;
    for (qsizetype panel = 1; panel < m_panels.size(); ++panel)
        if (m_panels.at(panel)->isVisible()) {
            right = qMin(right, m_panels.at(panel)->x() - 2);
            break;
        }
    const int room = right - MessageMargin;
    const QFontMetrics metrics = fontMetrics();
    if (message.isEmpty() || room <= 0 || metrics.horizontalAdvance(message) <= room)
        return;
    // Shown again shortened, which fits: no further round.
    showMessage(metrics.elidedText(message, Qt::ElideRight, room));
}

QString StatusBar::panelText(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? m_panels.at(panel - 1)->wholeText() : QString();
}

void StatusBar::setPanelText(int panel, const QString &text, int keptEnd)
{
    if (panel < 1 || panel > panelCount())
        return;
    StatusPanel *label = m_panels.at(panel - 1);
    label->setWholeText(text, keptEnd);
    // As wide as its text, never narrower than its design: the window widens where it must.
    // A text longer than half the screen is shortened rather than widen the window off the
    // screen.
    if (panel > 1) {
        const int half = screen() ? screen()->availableGeometry().width() / 2 : label->wholeWidth();
        label->setMinimumWidth(qMax(m_widths.at(panel - 1), qMin(label->wholeWidth(), half)));
    }
}

int StatusBar::neededWidth()
{
    // The layout takes a panel's new width when it is next activated.
    if (layout())
        layout()->activate();
    return minimumSizeHint().width();
}

int StatusBar::heightFor(const QString &text) const
{
    const StatusPanel *panel = m_panels.first();
    QLabel shown;
    shown.setFont(panel->font());
    shown.setFrameStyle(panel->frameStyle());
    shown.setTextFormat(Qt::PlainText);
    shown.setText(text);
    return sizeHint().height() + qMax(0, shown.sizeHint().height() - panel->sizeHint().height());
}

QRect StatusBar::panelRect(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? m_panels.at(panel - 1)->geometry() : QRect();
}
