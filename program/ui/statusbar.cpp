#include "program/ui/statusbar.h"

#include <QLabel>

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    const auto addPanel = [this](int width) {
        auto *panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (width > 0)
            panel->setFixedWidth(width);
        m_panels.append(panel);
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
    if (panel >= 1 && panel <= panelCount())
        m_panels.at(panel - 1)->setText(text);
}

QRect StatusBar::panelRect(int panel) const
{
    return panel >= 1 && panel <= panelCount() ? m_panels.at(panel - 1)->geometry() : QRect();
}
