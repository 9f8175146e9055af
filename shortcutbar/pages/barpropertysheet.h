#pragma once

#include "shortcutbar/pages/barpropertypage.h"

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// The shortcut bar's property sheet: its four pages ("Formats", "Buttons", font and
// colour) as tabs over the selected bars, with OK, Cancel and Apply. A page is handed the
// selection when it is first shown; Apply, enabled while a page holds edits, applies
// every changed page; OK applies and closes.
class BRENLOW_EXPORT BarPropertySheet : public QDialog
{
    Q_OBJECT

public:
    explicit BarPropertySheet(const QList<ctxBrenlow *> &SelectedControls, QWidget *parent = nullptr);

    QList<BarPropertyPage *> pages() const { return m_pages; }
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *applyButton() const;

    // Hands every page already shown the new selection.
    void setSelection(const QList<ctxBrenlow *> &SelectedControls);

    void accept() override;

private:
    void pvShowPage(int index);
    void pvApply();
    void pvUpdateApply();

    QList<ctxBrenlow *> m_selection;
    QList<BarPropertyPage *> m_pages;
    QTabWidget *m_tabs;
    QDialogButtonBox *m_buttons;
};
