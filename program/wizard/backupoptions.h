#pragma once

#include "program/settings/optionpageshell.h"

class QCheckBox;
class QLineEdit;
class UpDown;

// The page "Backup" of the application options dialog: the warning period before a
// scheduled run, the start-up delay of a missed required run and what a finished run
// shows. The page only holds the values; the store loads and saves them, the run and the
// scheduler read them.
class BackupOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(QString WarningPeriod READ WarningPeriod WRITE setWarningPeriod)
    Q_PROPERTY(QString RequiredDelay READ RequiredDelay WRITE setRequiredDelay)
    Q_PROPERTY(int DisableMinorProgress READ DisableMinorProgress WRITE setDisableMinorProgress)
    Q_PROPERTY(int ShowSummary READ ShowSummary WRITE setShowSummary)
    Q_PROPERTY(int ShowMessage READ ShowMessage WRITE setShowMessage)

public:
    explicit BackupOptions(QWidget *parent = nullptr);

    // The contract's members have nothing to do here but the check of the warning period.
    void LoadSettings(const QString &) override {}
    void SaveSettings(IniFile &) override {}
    void SetXZip(ZipEngine &) override {}
    // A warning period the notice cannot count down (a number outside 0 to the longest
    // period) fails; text that is no number is left to the readers' default.
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // The texts of the two boxes, unchanged (not filtered).
    QString WarningPeriod() const;
    void setWarningPeriod(const QString &value);
    QString RequiredDelay() const;
    void setRequiredDelay(const QString &value);
    // The boxes: 0 clear, 1 ticked; writing any number other than 0 ticks.
    int DisableMinorProgress() const;
    void setDisableMinorProgress(int value);
    int ShowSummary() const;
    void setShowSummary(int value);
    int ShowMessage() const;
    void setShowMessage(int value);

private:
    QLineEdit *txWarningPeriod;
    UpDown *UpDown1;
    QLineEdit *txRequiredDelay;
    UpDown *UpDown2;
    QCheckBox *chkShowMessage;
    QCheckBox *chkShowSummary;
    QCheckBox *chkDisableMinorProgress;
};
