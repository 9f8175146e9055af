/*
 * Declares a form that shows the first selected bar's font and gives all selected bars a new one
 * when an edit is applied.
 */
#pragma once

#include "shortcutbar/pages/bareditor.h"

class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;

// The standard font page's editor: the bars' Font (face, size and styles).
class BRENLOW_EXPORT FontEditor : public BarEditor
{
    Q_OBJECT

public:
    explicit FontEditor(QWidget *parent = nullptr);

    void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls) override;
    void ApplyChanges() override;

private:
    void pvEdited();

    QFontComboBox *cboFontName;
    QDoubleSpinBox *txtSize;
    QCheckBox *chkBold;
    QCheckBox *chkItalic;
    QCheckBox *chkUnderline;
    QCheckBox *chkStrikethrough;
    bool m_bShowing = false;
    // Cleared by SelectionChanged and ApplyChanges; while false, ApplyChanges leaves the bars
    // alone.
    bool m_bEdited = false;
};
