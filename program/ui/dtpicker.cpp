/*
 * Joins a check box and a date edit into one optional date. The date edit asks the picker for its
 * text through textFor, so after a change of format the picker only has to have the text written
 * anew. Changes by the user and by code take the same path: the signals of the two inner controls
 * lead to Change.
 */
#include "program/ui/dtpicker.h"

#include "platform/system/regionalformat.h"
#include "program/ui/timefields.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>

// The date edit whose text the picker decides.
class DTPicker::DateField : public QDateEdit
{
public:
    explicit DateField(DTPicker *picker)
        : QDateEdit(picker)
        , m_picker(picker)
    {
        setCalendarPopup(true);
        setDisplayFormat(RegionalFormat::shortDateFormat());
        TimeFields::takeDigitsWhereClicked(*this);
    }

    void showText() { lineEdit()->setText(textFromDateTime(dateTime())); }

protected:
    QString textFromDateTime(const QDateTime &value) const override { return m_picker->textFor(value.date()); }
    // Tab moves on to the next control, as from any box; the arrow keys go from the day to
    // the month and the year.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    DTPicker *m_picker;
};

DTPicker::DTPicker(QWidget *parent)
    : QWidget(parent)
    , m_Check(new QCheckBox(this))
    , m_Field(new DateField(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_Check);
    layout->addWidget(m_Field, 1);
    m_Check->setChecked(true);
    m_Check->setVisible(false);
    // Connected after the box has got its first tick, so that construction emits no Change.
    connect(m_Check, &QCheckBox::toggled, this, [this](bool checked) {
        m_Field->setEnabled(checked);
        emit Change();
    });
    connect(m_Field, &QDateEdit::dateChanged, this, &DTPicker::Change);
}

QVariant DTPicker::Value() const
{
    if (m_CheckBox && !m_Check->isChecked())
        return {};
    return m_Field->date();
}

void DTPicker::setValue(const QVariant &value)
{
    // The empty string needs a test of its own, since a variant that holds one does not count as
    // null.
    const bool noDate = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (noDate) {
        m_Check->setChecked(false);
        return;
    }
    // Each of the two steps emits Change if it alters something, so one call can emit it twice,
    // the first time while a shown box is still clear and Value is still null.
    m_Field->setDate(value.toDate());
    m_Check->setChecked(true);
}

void DTPicker::setDateRange(const QDate &minimum, const QDate &maximum)
{
    m_Field->setDateRange(minimum, maximum);
}

QDate DTPicker::MinDate() const
{
    return m_Field->minimumDate();
}

QDate DTPicker::MaxDate() const
{
    return m_Field->maximumDate();
}

void DTPicker::setCheckBox(bool checkBox)
{
    m_CheckBox = checkBox;
    m_Check->setVisible(checkBox);
    // With the box hidden the field is open whatever the tick says.
    m_Field->setEnabled(!checkBox || m_Check->isChecked());
}

void DTPicker::setFormat(int format)
{
    m_Format = format;
    m_Field->showText();
}

void DTPicker::setCustomFormat(const QString &customFormat)
{
    m_CustomFormat = customFormat;
    m_Field->showText();
}

QString DTPicker::Text() const
{
    return m_Field->text();
}

QString DTPicker::textFor(const QDate &date) const
{
    // With dtpCustom and "yyyy", 5 March 2024 shows as 2024; every format number other than
    // dtpCustom gives the short date.
    const QString format = m_Format == dtpCustom ? m_CustomFormat : RegionalFormat::shortDateFormat();
    return locale().toString(date, format);
}
