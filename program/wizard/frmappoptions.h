#pragma once

#include "program/store/appsettings.h"

#include <QDialog>

#include <memory>

class ApplicationOptions;
class BackupOptions;
class ListView;
class QFrame;
class QPushButton;
class QTabBar;

// The application options dialog: the pages "Application" and "Backup" and the archive
// viewer's default columns ("Viewer"). It lives as long as the main window, hidden
// between showings: loading it loads the application settings, unloading it saves them.
// OK, Escape and the window manager's close only hide it.
class frmAppOptions : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int m_SortKey MEMBER m_SortKey)
    Q_PROPERTY(bool Ascend MEMBER Ascend)
    Q_PROPERTY(cLVHeaderSortIcons *m_cHdrIcons READ hdrIcons)

public:
    explicit frmAppOptions(QWidget *parent = nullptr);
    ~frmAppOptions() override;

    // Makes the program load this dialog for the name "frmAppOptions".
    static void install();

    // The archive viewer's default sort column (1-based; 0 none) and direction.
    int m_SortKey = 0;
    bool Ascend = false;

    // Sets up the tips of the dialog's controls and of its pages.
    void CallSetupInfoTips();

    // The tab of that number (1 to 3) shows its page; any other shows none.
    void TabOptions_TabClick(int lTab);
    // A click on the header of the column of that 1-based index.
    void lstMain_ColumnClick(int index);
    void cmdOK_Click();

    QTabBar *TabOptions;
    ApplicationOptions *applicationOptions;
    BackupOptions *backupOptions;
    QFrame *fraViewer;
    ListView *lstMain;
    QPushButton *cmdOK;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    // The Viewer page in the desktop's font: its instructions whole, its list below them.
    void fitViewerPage();
    cLVHeaderSortIcons *hdrIcons();
    // What the tabs show: the two pages and the viewer's frame.
    QList<QWidget *> pages() const;
    void ApplicationOptions_ToggleInfoTips();

    std::unique_ptr<cLVHeaderSortIcons> m_cHdrIcons;
    bool m_TipsSetUp = false;
};
