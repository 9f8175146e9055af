#include "program/ui/statusbar.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    const auto addPanel = [this](int width) {
        auto *panel = new QLabel(this);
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
    addWidget(addPanel(0), 1);
    for (const int width : panelWidths)
        addPermanentWidget(addPanel(width));
}

QString StatusBar::panelText(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? m_panels.at(panel - 1)->text() : QString();
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    if (panel < 1 || panel > panelCount())
        return;
    QLabel *label = m_panels.at(panel - 1);
    label->setText(text);
    // As wide as its text, never narrower than its design: the window widens where it must.
    // A text longer than half the screen is cut rather than widen the window off the screen.
    if (panel > 1) {
        const int half = screen() ? screen()->availableGeometry().width() / 2 : label->sizeHint().width();
        label->setMinimumWidth(qMax(m_widths.at(panel - 1), qMin(label->sizeHint().width(), half)));
    }
}

int StatusBar::neededWidth()
{
    // The layout takes a panel's new width when it is next activated.
    if (layout())
        layout()->activate();
    return minimumSizeHint().width();
}

QRect StatusBar::panelRect(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? m_panels.at(panel - 1)->geometry() : QRect();
}
