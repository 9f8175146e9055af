#pragma once

#include "shortcutbar/control/ctxbrenlow.h"

#include <QList>
#include <QPointer>
#include <QWidget>


// An editor of some of the shortcut bar's design-time properties, hosted by a property
// page. It shows the values of the bars handed to SelectionChanged (the first bar's,
// when they differ), raises Changed at every edit, and writes what was edited into every
// selected bar on ApplyChanges.
class BRENLOW_EXPORT BarEditor : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls) = 0;
    virtual void ApplyChanges() = 0;

signals:
    void Changed();

protected:
    // The selected bars that still exist.
    QList<ctxBrenlow *> selectedBars() const
    {
        QList<ctxBrenlow *> bars;
        for (const QPointer<ctxBrenlow> &bar : m_selection)
            if (bar)
                bars << bar.data();
        return bars;
    }
    void setSelection(const QList<ctxBrenlow *> &bars)
    {
        m_selection.clear();
        for (ctxBrenlow *bar : bars)
            m_selection << bar;
    }

private:
    QList<QPointer<ctxBrenlow>> m_selection;
};
