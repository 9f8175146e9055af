/*
 * Shows the property pages as tabs and coordinates their selection and changed state. Showing a
 * tab leads to pvShowPage, which loads a page that has no editor yet. Flag changes in the pages
 * lead to pvUpdateApply, which sets the Apply button. Apply and OK both write through pvApply.
 */
#include "shortcutbar/pages/barpropertysheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

BarPropertySheet::BarPropertySheet(const QList<ctxBrenlow *> &SelectedControls, QWidget *parent)
    : QDialog(parent)
    , m_selection(SelectedControls)
{
    setWindowTitle(tr("Property Pages"));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    // The pages are made without a parent; addTab hands them to the tab widget.
    m_pages = {new pagFormats, new pagGroups, new StandardFont, new StandardColor};
    for (BarPropertyPage *page : m_pages) {
        page->setMinimumSize(page->size());
        m_tabs->addTab(page, page->Caption());
        connect(page, &BarPropertyPage::ChangedChanged, this, &BarPropertySheet::pvUpdateApply);
    }
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &BarPropertySheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BarPropertySheet::reject);
    connect(applyButton(), &QPushButton::clicked, this, &BarPropertySheet::pvApply);
    connect(m_tabs, &QTabWidget::currentChanged, this, &BarPropertySheet::pvShowPage);
    // The first tab became current before currentChanged was connected, so its page has to be
    // loaded by hand.
    pvShowPage(m_tabs->currentIndex());
    pvUpdateApply();
}

QPushButton *BarPropertySheet::applyButton() const
{
    return m_buttons->button(QDialogButtonBox::Apply);
}

void BarPropertySheet::setSelection(const QList<ctxBrenlow *> &SelectedControls)
{
    m_selection = SelectedControls;
    for (BarPropertyPage *page : m_pages) {
        // Pages without an editor are passed over, since pvShowPage gives them m_selection when
        // they are first opened.
        if (page->Control()) {
            page->SelectionChanged(m_selection);
            page->setChanged(false);
        }
    }
}

void BarPropertySheet::pvShowPage(int index)
{
    // An index outside the list, such as -1 for no tab, yields a null page.
    BarPropertyPage *page = m_pages.value(index);
    // Coming back to a tab must not load it again, as that would overwrite edits not yet applied.
    if (page && !page->Control())
        page->SelectionChanged(m_selection);
}

void BarPropertySheet::pvApply()
{
    for (BarPropertyPage *page : m_pages) {
        if (!page->Changed())
            continue;
        page->ApplyChanges();
        // Clearing the flag emits ChangedChanged, so the Apply button goes grey once the last
        // changed page is written.
        page->setChanged(false);
    }
}

void BarPropertySheet::pvUpdateApply()
{
    bool bChanged = false;
    for (const BarPropertyPage *page : m_pages)
        bChanged = bChanged || page->Changed();
    applyButton()->setEnabled(bChanged);
}

void BarPropertySheet::accept()
{
    pvApply();
    QDialog::accept();
}
