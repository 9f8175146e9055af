#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class IniFile;
class ZipEngine;

// The members every option page offers, so that the store, the hosts and the checks
// before a run treat all pages alike. Every host window (the main window, the wizard,
// the template editor) carries one instance of each configuration page, named after it.
// Every control of a host whose name ends in "Options" is a page: no other may end so.
class OptionPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Reads the page's own section (named like the page) from the configuration or
    // template file. A path where no file exists leaves the page unchanged, defaults
    // included.
    virtual void LoadSettings(const QString &pZVBFile) = 0;
    // Writes every key of the page's own section into the file being saved. The store
    // builds the whole file before it replaces the old one, so the page writes all its
    // keys each time.
    virtual void SaveSettings(IniFile &document) = 0;
    // The file SaveSettings wrote into has replaced the old one at that path: what the
    // page keeps outside the file follows now, so a failed save changes neither.
    virtual void SettingsSaved(const QString &pZVBFile) { Q_UNUSED(pZVBFile); }
    // Adds the page's masks and settings to the zip engine.
    virtual void SetXZip(ZipEngine &engine) = 0;
    // Paints the checked fields white, then red where a rule fails; SetFocus brings the
    // page to the front of its host and focuses the failing field, ShowMessage shows the
    // rule's message. True when a rule fails.
    virtual bool Validate(bool ShowMessage, bool SetFocus) = 0;
    // Nothing to refresh on a page; the hosts treat every page alike.
    virtual void Refresh() {}
    // Installs the information tips of the page's controls on the first call and
    // updates them on later calls.
    virtual void CallSetupInfoTips() = 0;

    QWidget *hWnd() { return this; }

    // The pages of a host in the order of its controls (NamedControls::controls): every
    // page whose name ends in "Options" (case counts).
    static QList<OptionPage *> onHost(const QWidget *host);

    // The configuration pages in the order the store loads and saves them.
    static const QStringList &storeOrder();
    // The pages of host in that order; a page the host does not have (a window without
    // the disc-writing page) is passed over.
    static QList<OptionPage *> inStoreOrder(const QWidget *host);
};
