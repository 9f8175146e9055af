#pragma once

#include "platform/profile/inifile.h"
#include "program/store/optionpage.h"

#include <QWidget>

// An option page that keeps one key of its own section: it stands in for the pages the
// main window does not carry yet.
class FakePage : public OptionPage
{
public:
    FakePage(const QString &name, QWidget *host) : OptionPage(host) { setObjectName(name); }
    void LoadSettings(const QString &) override {}
    void SaveSettings(IniFile &document) override { document.setValue(objectName(), "Value", value); }
    void SetXZip(ZipEngine &) override {}
    bool Validate(bool, bool) override { return false; }
    void CallSetupInfoTips() override {}
    QString value = "edited";
};

// A stand-in on the options tab for every page of the store's order that it lacks.
inline void addAbsentPages(QWidget *optionsTab)
{
    for (const QString &name : OptionPage::storeOrder())
        if (!optionsTab->findChild<QWidget *>(name))
            new FakePage(name, optionsTab);
}
