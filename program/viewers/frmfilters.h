#pragma once

#include <QDialog>
#include <QString>

class DTPicker;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ZipEngine;

// "Filters...": the date, size and attribute limits of a zip engine, which decide the
// entries its operations take. It shows the engine's limits; "&OK" writes the edited
// ones back, "&Cancel" and the close box leave the engine as it was. The caller makes a
// new one for every use and deletes it afterwards.
class frmFilters : public QDialog
{
    Q_OBJECT

public:
    explicit frmFilters(QWidget *owner = nullptr);

    // Runs the dialog modally over its owner; true when "&OK" was pressed and the limits
    // were written into XZip.
    bool ShowForm(ZipEngine &XZip);

    // Whether the engine holds any date, size or attribute limit.
    static bool LimitsSet(const ZipEngine &XZip);
    // Takes every limit away: the engine's operations take every entry again.
    static void ClearLimits(ZipEngine &XZip);

    // The outcome: "0" while the dialog is open, "1" once "&OK" was pressed.
    QString Tag() const { return m_Tag; }

    // A byte count in kilobytes, as a decimal number without trailing zeros (12288 gives
    // "12", 1536 "1.5").
    static QString kilobytesText(qint64 bytes);
    // The bytes of a size box's text: the decimal number at its start (after blanks,
    // a full stop before the fraction; none counts 0) times 1024, rounded to a whole
    // byte with halves to the even one, clipped to the largest whole number of
    // kilobytes a signed 64-bit count holds.
    static qint64 bytesOf(const QString &text);

    QGroupBox *fraDates;
    QLabel *lblMinDateToProcess;
    DTPicker *mebMinDateToProcess;
    QLabel *lblMaxDateToProcess;
    DTPicker *mebMaxDateToProcess;
    QGroupBox *fraSize;
    QLabel *lblMinSizeToProcess;
    QLineEdit *txtMinSizeToProcess;
    QLabel *lblk1;
    QLabel *lblMaxSizeToProcess;
    QLineEdit *txtMaxSizeToProcess;
    QLabel *lblk2;
    QGroupBox *fraAttributes;
    QLabel *lblRequiredAttributes;
    QTreeWidget *lstRequiredAttributes;
    QLabel *lblExcludedAtrributes;
    QTreeWidget *lstExcludedAttributes;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

private:
    void Loadlistboxes();
    void InitializeForm(const ZipEngine &XZip);
    void LoadDateTips();
    void UpdateDataToxZip(ZipEngine &XZip) const;
    void cmdOK_Click();
    void lstAttributes_ItemCheck(QTreeWidgetItem *item);

    QString m_Tag = QStringLiteral("0");
    // True while the lists take the engine's masks: only the user's ticks select.
    bool m_loading = false;
};
