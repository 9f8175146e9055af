#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date field with a calendar drop-down and, when CheckBox is on, a box in front of it
// whose clearing leaves the picker without a date. Format decides what the field shows:
// the user's short date, or the date written with CustomFormat (a format without date
// fields, such as " ", shows that text alone).
class DTPicker : public QWidget
{
    Q_OBJECT

public:
    enum FormatConstants : int { dtpShortDate = 1, dtpCustom = 3 };

    // The date value 0.
    static inline const QDate ZeroDate{1899, 12, 30};

    explicit DTPicker(QWidget *parent = nullptr);

    // The date, or a null value while the check box is shown and clear.
    QVariant Value() const;
    // A null value or the empty text clears the check box (the picker has no date
    // then only while the box is shown); a date sets the date and ticks the box.
    void setValue(const QVariant &value);

    // The earliest and the latest date the picker takes; a date set outside them is
    // moved to the nearer one.
    void setDateRange(const QDate &minimum, const QDate &maximum);
    QDate MinDate() const;
    QDate MaxDate() const;

    bool CheckBox() const { return m_CheckBox; }
    void setCheckBox(bool checkBox);

    int Format() const { return m_Format; }
    void setFormat(int format);
    QString CustomFormat() const { return m_CustomFormat; }
    void setCustomFormat(const QString &customFormat);

    // What the field shows.
    QString Text() const;

signals:
    // The date or the check box changed.
    void Change();

private:
    class DateField;

    QString textFor(const QDate &date) const;

    // The display settings come first: the date field asks for its text while it is
    // being made.
    bool m_CheckBox = false;
    int m_Format = dtpShortDate;
    QString m_CustomFormat;
    QCheckBox *m_Check;
    DateField *m_Field;
};
