#include "program/ui/timefields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace TimeFields {
namespace {

// Watches the field's text: when a click ends without a selection of its own (a drag
// keeps what it selected), the part at the cursor the click placed is selected.
class ClickedPartSelector : public QObject
{
public:
    ClickedPartSelector(QDateTimeEdit &field, QLineEdit &text)
        : QObject(&field)
        , m_field(field)
        , m_text(text)
    {
        text.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_text && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_text.hasSelectedText() &&
            m_field.currentSection() != QDateTimeEdit::NoSection)
            m_field.setSelectedSection(m_field.currentSection());
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit &m_field;
    QLineEdit &m_text;
};

} // namespace

void takeDigitsWhereClicked(QDateTimeEdit &field)
{
    if (auto *text = field.findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        new ClickedPartSelector(field, *text);
}

} // namespace TimeFields
