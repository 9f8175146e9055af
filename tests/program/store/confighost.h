#pragma once

#include "program/store/mainwindowlink.h"
#include "program/store/optionpage.h"
#include "program/store/runlog.h"
#include "program/ui/cdlg.h"

#include "platform/dialogs/dialogrunner.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;

// Stands in for the folder tree: counts how often it was asked to read its folders.
class FolderTreeStub : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    Q_INVOKABLE void Enumerate() { ++enumerated; }
    int enumerated = 0;
};

// An option page that keeps three keys of its own section and records every call in
// the shared call log.
class FakePage : public OptionPage
{
public:
    FakePage(const QString &name, QWidget *host, QStringList *calls);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SetXZip(ZipEngine &) override {}
    bool Validate(bool, bool) override { return false; }
    void CallSetupInfoTips() override {}

    static const QStringList &keys();
    QMap<QString, QString> values;
    bool loadedDuringInitialize = false;

private:
    QStringList *m_calls;
};

// The General page: a fake page that also answers the run log's questions.
class FakeGeneralPage : public FakePage, public RunLogOptions
{
public:
    FakeGeneralPage(QWidget *host, QStringList *calls) : FakePage(QStringLiteral("GeneralOptions"), host, calls) {}

    int UseLog() const override { return useLog; }
    int LogLevel() const override { return logLevel; }
    QString LogFileName() const override { return logFileName; }
    bool AppendLog() const override { return appendLog; }

    int useLog = 0;
    int logLevel = RunLog::Minimal;
    QString logFileName;
    bool appendLog = true;
};

// A host window of our own carrying the controls the store reaches by name and the six
// pages. Named "frmMain" it is the main window and answers the main window's link.
class ConfigHost : public QWidget, public MainWindowLink
{
public:
    explicit ConfigHost(const QString &name);

    void setStatusText(const QString &text) override { statusTexts << text; }
    void ZVBFileList(bool RefreshCurrentItem) override;
    void SetWithIni() override { calls << QStringLiteral("SetWithIni"); }
    void SetCaption() override { calls << QStringLiteral("SetCaption"); }
    void SetNoIni() override { calls << QStringLiteral("SetNoIni"); }
    void ShowJustSummary() override { calls << QStringLiteral("ShowJustSummary"); }
    void HideTabs() override { calls << QStringLiteral("HideTabs"); }
    void DoCollapse() override { calls << QStringLiteral("DoCollapse"); }
    void BuildSummary(const QString &) override { calls << QStringLiteral("BuildSummary"); }
    void ShowEditingTabs() override { calls << QStringLiteral("ShowEditingTabs"); }
    void setCollapseVisible(bool visible) override { collapseVisible = visible; }
    void setDiscardVisible(bool visible) override { discardVisible = visible; }
    void setSaveEnabled(bool enabled) override { saveEnabled = enabled; }
    void setSortArrow(int column, const QString &key) override { sortArrow = {column, key}; }
    void DoListType(int Index) override { listType = Index; }
    void CallSetupInfoTips() override { calls << QStringLiteral("CallSetupInfoTips"); }
    void ToggleInfoTips() override { calls << QStringLiteral("ToggleInfoTips"); }
    int DiscWriterCount() const override { return discWriters; }
    void setCDRecordableEnabled(bool enabled) override { cdRecordableEnabled = enabled; }

    // Fills every control with values unlike the defaults.
    void fill();
    QStringList sources() const;
    void setSources(const QStringList &paths);
    void addConfiguration(const QString &name, const QString &status);
    FakePage &page(const QString &name) const;

    QStringList calls;
    QStringList statusTexts;
    bool collapseVisible = false, discardVisible = false, saveEnabled = true, cdRecordableEnabled = true;
    std::pair<int, QString> sortArrow{-1, QString()};
    int listType = 0;
    int discWriters = 0;
    // The configuration list's selected row whenever the list was refreshed.
    QStringList refreshedRows;

    QLineEdit *txtDest, *txtFileName, *KeepLast, *txtCusDir;
    QComboBox *cmbIfExist, *cmbSep;
    QCheckBox *chkCustom, *chkDated, *chkRequired, *chkDeferred;
    QRadioButton *optAnd, *optOr;
    QListWidget *lstSource;
    FolderTreeStub *dirSource;
    QTreeWidget *lvConfig, *txTrace;
    QLabel *lblMinorStatus;
    QPlainTextEdit *txtDescription;
    FakeGeneralPage *general;
};

// Answers every message box with one button and records what the boxes said.
class Answering
{
public:
    explicit Answering(QMessageBox::StandardButton answer)
    {
        TestDialogRunner::setHandler([this, answer](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            shown << box.text();
            icons << box.icon();
            return int(answer);
        });
    }
    ~Answering() { TestDialogRunner::setHandler({}); }

    QStringList shown;
    QList<QMessageBox::Icon> icons;
};
