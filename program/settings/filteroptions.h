#pragma once

#include "program/settings/optionpageshell.h"

#include <QDate>
#include <QDateTime>
#include <QTreeWidget>

#include <optional>

class DTPicker;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class UpDown;

// The option page "File Filter Options": which files a backup takes by the date they
// last changed (a window between two dates, or changed in the last so many days, weeks,
// months or years), by size (a minimum and a maximum in Kb) and by attributes (those
// that must be on, those that must be off). Section "FilterOptions" of a configuration
// file.
class FilterOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(QString MinDateToProcess READ MinDateToProcess WRITE setMinDateToProcess)
    Q_PROPERTY(QString MaxDateToProcess READ MaxDateToProcess WRITE setMaxDateToProcess)
    Q_PROPERTY(QString MinSizeToProcess READ MinSizeToProcess WRITE setMinSizeToProcess)
    Q_PROPERTY(QString MaxSizeToProcess READ MaxSizeToProcess WRITE setMaxSizeToProcess)
    Q_PROPERTY(QTreeWidget *RequiredAttributes READ RequiredAttributes)
    Q_PROPERTY(QTreeWidget *ExcludedAttributes READ ExcludedAttributes)

public:
    // The units of "Changed in last...", by their index in the unit list.
    enum Unit : int { Days = 0, Weeks = 1, Months = 2, Years = 3 };

    // The earliest and the latest date a picker takes; they also stand for no bound.
    static inline const QDate EarliestDate{1601, 1, 1};
    static inline const QDate LatestDate{9999, 12, 31};

    explicit FilterOptions(QWidget *parent = nullptr);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SetXZip(ZipEngine &engine) override;
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // A picker in text form: empty without a date, else the date in the general date
    // form. Setting one from text that holds no date in range leaves it without a date.
    QString MinDateToProcess() const;
    void setMinDateToProcess(const QString &value);
    QString MaxDateToProcess() const;
    void setMaxDateToProcess(const QString &value);
    // The size boxes' texts, in Kb.
    QString MinSizeToProcess() const;
    void setMinSizeToProcess(const QString &value);
    QString MaxSizeToProcess() const;
    void setMaxSizeToProcess(const QString &value);
    // The attribute lists: seven items, each ticked or not, its value in Qt::UserRole.
    QTreeWidget *RequiredAttributes() const { return lstRequiredAttributes; }
    QTreeWidget *ExcludedAttributes() const { return lstExcludedAttributes; }

    // The start of the date window of "Changed in last..." count units before today:
    // months and years run on past a month's end (31 March less a month is 3 March in a
    // common year); nothing before EarliestDate.
    static QDate changedSince(const QDate &today, qint64 count, int unit);
    // The bytes of a size text: the number its leading digits spell, times 1024; 0 for
    // text that starts with no digit.
    static qint64 sizeBytes(const QString &kb);

private:
    QGroupBox *frame(const char *name, const QString &caption, const QRect &twips);
    QTreeWidget *attributeList(const char *name, QWidget *container, const QRect &twips);
    DTPicker *datePicker(const char *name, QWidget *container, const QRect &twips);
    void applyDateMode(bool dateRange);
    bool dateRange() const;
    QColor countColour() const;
    // The count of "Changed in last...": nothing while the box is empty; a text that is
    // no whole number from 0 up counts 0 and sets *valid false.
    std::optional<qint64> count(bool *valid = nullptr) const;
    static QString pickerText(const DTPicker *picker);
    static void setPicker(DTPicker *picker, const QString &text);
    // The picker's day at the time given; the day `none` at midnight when it holds none.
    static QDateTime pickerValue(const DTPicker *picker, const QDate &none, QTime time = QTime(0, 0));
    static void setTicks(QTreeWidget *list, const IniFile &file, const QString &keyBase);
    static void writeTicks(const QTreeWidget *list, IniFile &document, const QString &keyBase);

    QRadioButton *optDates[2];
    DTPicker *txMinDateToProcess;
    DTPicker *txMaxDateToProcess;
    QLineEdit *txChangedLast;
    UpDown *updownChangedLast;
    QComboBox *cboChangedLast;
    QTreeWidget *lstRequiredAttributes;
    QTreeWidget *lstExcludedAttributes;
    QLineEdit *txtMinSizeToProcess;
    QLineEdit *txtMaxSizeToProcess;
};
