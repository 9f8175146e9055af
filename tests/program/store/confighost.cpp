/*
 * Builds a window with the named controls and option pages that tests of the configuration store
 * work on. The window and its pages append to one shared call list, so a test can read the order
 * of calls across all of them. Pages hold their settings in a map, which LoadSettings fills from a
 * file and SaveSettings writes into a document under the page's object name. A test typically
 * calls fill first, then compares controls and page values after a save or load.
 */
#include "tests/program/store/confighost.h"

#include "platform/profile/inifile.h"
#include "program/store/modprofile.h"
#include "program/ui/listview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

FakePage::FakePage(const QString &name, QWidget *host, QStringList *calls) : OptionPage(host), m_calls(calls)
{
    setObjectName(name);
}

const QStringList &FakePage::keys()
{
    static const QStringList names = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    return names;
}

// The call and the InInitialize state are recorded even when the file does not exist; in that case
// the values stay as they were.
void FakePage::LoadSettings(const QString &pZVBFile)
{
    *m_calls << objectName() + QStringLiteral(".LoadSettings");
    loadedDuringInitialize = modProfile::InInitialize;
    if (!QFileInfo::exists(pZVBFile))
        return;
    for (const QString &key : keys())
        values[key] = modProfile::GetProfileString(objectName(), key, pZVBFile);
}

void FakePage::SaveSettings(IniFile &document)
{
    *m_calls << objectName() + QStringLiteral(".SaveSettings");
    // A key that was never set is still written, with an empty value, so the section gets all
    // three keys.
    for (const QString &key : keys())
        document.setValue(objectName(), key, values.value(key));
}

namespace {
// The parent goes last because Qt's widget constructors take the text before it, as in
// QLineEdit("0", parent). The parent owns the new widget.
template<typename T, typename... Args>
T *named(QWidget *parent, const char *name, Args &&...args)
{
    auto *widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

ConfigHost::ConfigHost(const QString &name)
{
    setObjectName(name);
    txtDest = named<QLineEdit>(this, "txtDest");
    txtFileName = named<QLineEdit>(this, "txtFileName");
    KeepLast = named<QLineEdit>(this, "KeepLast", QStringLiteral("0"));
    txtCusDir = named<QLineEdit>(this, "txtCusDir");
    cmbIfExist = named<QComboBox>(this, "cmbIfExist");
    cmbIfExist->addItems({"Create New File (Default)", "Overwrite Existing File",
                          "Refresh Existing File (See Zip Options)", "Abort Backup", "Prompt (manual only)"});
    cmbSep = named<QComboBox>(this, "cmbSep");
    cmbSep->addItems({"None", "-", "Space"});
    chkCustom = named<QCheckBox>(this, "chkCustom", QStringLiteral("Custom Directory Name"));
    chkDated = named<QCheckBox>(this, "chkDated");
    chkRequired = named<QCheckBox>(this, "chkRequired", QStringLiteral("Required"));
    chkDeferred = named<QCheckBox>(this, "chkDeferred", QStringLiteral("Deferred"));
    optAnd = named<QRadioButton>(this, "optAnd", QStringLiteral("And"));
    optOr = named<QRadioButton>(this, "optOr", QStringLiteral("Or"));
    optAnd->setChecked(true);
    lstSource = named<QListWidget>(this, "lstSource");
    dirSource = named<FolderTreeStub>(this, "dirSource");
    auto *list = named<ListView>(this, "lvConfig");
    for (const char *column : {"Name", "Status", "Last Successful", "Next Run", "Destination"})
        list->addColumn(QLatin1String(column));
    lvConfig = list;
    txTrace = named<QTreeWidget>(this, "txTrace");
    txTrace->setHeaderLabels({"Text"});
    lblMinorStatus = named<QLabel>(this, "lblMinorStatus");
    txtDescription = named<QPlainTextEdit>(this, "txtDescription");

    general = new FakeGeneralPage(this, &calls);
    // The first name in the store order is skipped because the General page above already stands
    // for it; fill relies on every name in that order having a page.
    for (const QString &page : OptionPage::storeOrder().mid(1))
        new FakePage(page, this, &calls);
}

void ConfigHost::ZVBFileList(bool RefreshCurrentItem)
{
    calls << QStringLiteral("ZVBFileList(%1)").arg(RefreshCurrentItem);
    // One entry is added per refresh, empty when no row is selected, so the entries line up with
    // the ZVBFileList calls.
    const auto selected = lvConfig->selectedItems();
    refreshedRows << (selected.isEmpty() ? QString() : selected.first()->text(0));
}

void ConfigHost::fill()
{
    txtDest->setText(QStringLiteral("/srv/backups"));
    txtFileName->setText(QStringLiteral("nightly.zip"));
    KeepLast->setText(QStringLiteral("3"));
    cmbIfExist->setCurrentIndex(2);
    chkCustom->setChecked(true);
    txtCusDir->setText(QStringLiteral("weekly set"));
    // Radio buttons with the same parent exclude each other, so this also clears optAnd, which the
    // constructor checked.
    optOr->setChecked(true);
    chkDated->setChecked(true);
    cmbSep->setCurrentIndex(2);
    chkRequired->setChecked(true);
    setSources({"/home/ann/Documents", "/home/ann/Pictures/2023", "/etc/fstab"});
    txtDescription->setPlainText(QStringLiteral("Office documents"));
    for (const QString &name : OptionPage::storeOrder()) {
        // Each value names its page and key, such as "GeneralOptions.Beta", so a value stored in
        // the wrong section shows up.
        for (const QString &key : FakePage::keys())
            page(name).values[key] = name + u'.' + key;
    }
}

QStringList ConfigHost::sources() const
{
    QStringList paths;
    for (int row = 0; row < lstSource->count(); ++row)
        paths << lstSource->item(row)->text();
    return paths;
}

void ConfigHost::setSources(const QStringList &paths)
{
    lstSource->clear();
    lstSource->addItems(paths);
}

void ConfigHost::addConfiguration(const QString &name, const QString &status)
{
    new QTreeWidgetItem(lvConfig, {name, status});
}

// The name must belong to an existing page, since the result of the search is dereferenced
// unchecked. The search goes by OptionPage because FakePage has no Q_OBJECT of its own, and the
// cast then reaches the fake's members.
FakePage &ConfigHost::page(const QString &name) const
{
    return dynamic_cast<FakePage &>(*findChild<OptionPage *>(name));
}
