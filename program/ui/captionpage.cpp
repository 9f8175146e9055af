/*
 * Edits the Caption property of an object in a small dialog. SelectionChanged stores the selection
 * and fills the box, typing sets m_Changed, and ApplyChanges writes the text to the first object.
 * edit ties these together for one modal run.
 */
#include "program/ui/captionpage.h"

#include "platform/dialogs/dialogrunner.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const char CaptionProperty[] = "Caption";

} // namespace

CaptionPage::CaptionPage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Caption"));
    setWindowTitle(QStringLiteral("Caption"));

    // The page itself: 5925 x 3495 twips.
    auto *page = new QWidget(this);
    // At 15 twips to the pixel, 5925 / 15 = 395 and 3495 / 15 = 233.
    page->setFixedSize(395, 233);
    lblCaption = new QLabel(QStringLiteral("Caption:"), page);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(17, 19, 180, 16);
    txtCaption = new QPlainTextEdit(page);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    txtCaption->setGeometry(17, 36, 360, 180);
    // Tab moves on to the next control instead of putting a tab character into the caption.
    txtCaption->setTabChangesFocus(true);
    lblCaption->setBuddy(txtCaption);
    connect(txtCaption, &QPlainTextEdit::textChanged, this, [this] { m_Changed = true; });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CaptionPage::SelectionChanged(const QList<QObject *> &selected)
{
    m_Selected.clear();
    // Held as QPointers, so an object destroyed while the dialog is open reads as null and
    // ApplyChanges skips it.
    for (QObject *object : selected)
        m_Selected.append(object);
    QObject *first = m_Selected.value(0);
    txtCaption->setPlainText(first ? first->property(CaptionProperty).toString() : QString());
    // Cleared after setPlainText, not before: filling the box fires textChanged too, which sets
    // the flag.
    m_Changed = false;
}

void CaptionPage::ApplyChanges()
{
    if (QObject *first = m_Selected.value(0))
        first->setProperty(CaptionProperty, txtCaption->toPlainText());
    m_Changed = false;
}

int CaptionPage::edit(const QList<QObject *> &selected, QWidget *parent)
{
    CaptionPage page(parent);
    page.SelectionChanged(selected);
    const int result = DialogRunner::exec(page);
    if (result == QDialog::Accepted && page.Changed())
        page.ApplyChanges();
    return result;
}
