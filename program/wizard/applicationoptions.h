#pragma once

#include "program/settings/optionpageshell.h"

class QCheckBox;
class QRadioButton;

// The page "Application" of the application options dialog: eight program-wide
// switches. Starting with the session, the file associations, the file managers' menus,
// the extended information tips and the notification-area icon act as soon as their box
// changes, by the user or through the property; the others are read where they are used.
// The store loads and saves the values; the page keeps nothing in configuration files.
class ApplicationOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(int chkAutoExpand READ chkAutoExpand WRITE setChkAutoExpand)
    Q_PROPERTY(int chkServ READ chkServ WRITE setChkServ)
    Q_PROPERTY(int chkIntegrate READ chkIntegrate WRITE setChkIntegrate)
    Q_PROPERTY(int chkShowInfoTips READ chkShowInfoTips WRITE setChkShowInfoTips)
    Q_PROPERTY(int chkSysTray READ chkSysTray WRITE setChkSysTray)
    Q_PROPERTY(int chkStartMinimized READ chkStartMinimized WRITE setChkStartMinimized)
    Q_PROPERTY(int chkAssociate READ chkAssociate WRITE setChkAssociate)
    Q_PROPERTY(bool CloseTo READ CloseTo WRITE setCloseTo)

public:
    explicit ApplicationOptions(QWidget *parent = nullptr);

    // The contract's members have nothing to do here.
    void LoadSettings(const QString &) override {}
    void SaveSettings(IniFile &) override {}
    void SetXZip(ZipEngine &) override {}
    bool Validate(bool, bool) override { return false; }

    // The boxes: 0 clear, 1 ticked; writing any number other than 0 ticks.
    int chkAutoExpand() const;
    void setChkAutoExpand(int value);
    int chkServ() const;
    void setChkServ(int value);
    int chkIntegrate() const;
    void setChkIntegrate(int value);
    int chkShowInfoTips() const;
    void setChkShowInfoTips(int value);
    int chkSysTray() const;
    void setChkSysTray(int value);
    int chkStartMinimized() const;
    void setChkStartMinimized(int value);
    int chkAssociate() const;
    void setChkAssociate(int value);
    // True when "System Tray" is chosen.
    bool CloseTo() const;
    void setCloseTo(bool value);

    // The three file types the program opens: type name, extension, description.
    struct FileType
    {
        const char *typeName, *extension, *description;
    };
    static const FileType FileTypes[3];

signals:
    // The tips box changed, unless the main window set it itself.
    void ToggleInfoTips();

private:
    // The click actions of the boxes that act at once.
    void chkServ_Click(bool ticked);
    void chkAssociate_Click(bool ticked);
    void chkIntegrate_Click(bool ticked);
    void chkShowInfoTips_Click();
    void chkSysTray_Click(bool ticked);

    QCheckBox *chkStartMinimizedCK;
    QCheckBox *chkSysTrayCK;
    QCheckBox *chkServCK;
    QCheckBox *chkAssociateck;
    QCheckBox *chkIntegrateCK;
    QCheckBox *chkAutoExpandCK;
    QCheckBox *chkShowInfoTipsCK;
    QRadioButton *OptClose[2];
};
