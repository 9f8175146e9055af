/*
 * Steps a bounded number with two arrow buttons and writes it to an attached text box. A click
 * runs step, which reads the box first, then setValue, which clamps, stores and shows the result.
 * Typed text therefore reaches the stored value only at the next step. An event filter on both box
 * and control keeps the two side by side.
 */
#include "program/ui/updown.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setBuddy(QLineEdit *buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    // The control filters its own events too, so a layout or caller moving it alone also brings it
    // back to the box.
    installEventFilter(this);
    standAgainstBuddy();
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == this || watched == m_buddy) && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        standAgainstBuddy();
    return QWidget::eventFilter(watched, event);
}

void UpDown::standAgainstBuddy()
{
    if (!m_buddy || m_buddy->parentWidget() != parentWidget() || m_aligning)
        return;
    const QRect box = m_buddy->geometry();
    const QRect against(box.right() + 1, box.top(), width(), box.height());
    if (geometry() == against)
        return;
    // setGeometry can send move and resize events straight back through the filter; the flag stops
    // that recursion.
    m_aligning = true;
    setGeometry(against);
    m_aligning = false;
}

void UpDown::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum collapses the range: 5 and 3 give 5 to 5. The box keeps its text
    // here.
    m_max = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_min, m_max);
}

void UpDown::setValue(int value)
{
    m_value = std::clamp(value, m_min, m_max);
    if (m_buddy)
        m_buddy->setText(QString::number(m_value));
}

void UpDown::step(int delta)
{
    int from = m_value;
    if (m_buddy) {
        bool ok = false;
        const int shown = m_buddy->text().trimmed().toInt(&ok);
        if (ok)
            from = shown;
    }
    // Added in 64 bits so that a step from the largest int cannot overflow. With range 0 to 100, a
    // box showing 250 steps down to 249, stored as 100.
    setValue(int(std::clamp<qint64>(qint64(from) + delta, m_min, m_max)));
}
