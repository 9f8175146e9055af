#pragma once

#include "shortcutbar/pages/bareditor.h"

#include "platform/ole/olecolor.h"

class QFrame;
class QSpinBox;

// The standard colour page's editor: the bars' MaskColor, as red, green and blue.
class BRENLOW_EXPORT ColorEditor : public BarEditor
{
    Q_OBJECT

public:
    explicit ColorEditor(QWidget *parent = nullptr);

    void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls) override;
    void ApplyChanges() override;

private:
    OleColor pvColor() const;
    void pvShowSwatch();

    QSpinBox *txtRed;
    QSpinBox *txtGreen;
    QSpinBox *txtBlue;
    QFrame *picSwatch;
    bool m_bShowing = false;
    bool m_bEdited = false;
};
