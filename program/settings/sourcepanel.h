#pragma once

#include <QWidget>

class FolderView;
class ListView;
class QAction;
class QFrame;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;

// The sources of a configuration: a folder tree with check boxes (dirSource) beside the
// list of the ticked files and folders (lstSource), and the buttons Refresh, Exclude and
// Clear. The main window's From tab and the wizard's source step each carry one; its
// handlers act on the window that holds it, which finds its controls by name.
class SourcePanel : public QWidget
{
    Q_OBJECT

public:
    // Where the panel stands: the two differ in the list's menu captions, and only the
    // main window shows status texts while clearing.
    enum class Host { MainWindow, Wizard };

    explicit SourcePanel(Host host, QWidget *parent = nullptr);

    // Makes the tree's file filter follow the File page ("FileOptions") of the panel's
    // window. The main window calls it once, when it has placed the panel and the page.
    void ConnectFileOptions();

public slots:
    // Exclude: the selected row loses its tick and leaves the list.
    void cmdExclude_Click();
    // Clear: asks, then empties the list and the tree's ticks.
    void cmdclrSource_Click();
    // Refresh: reads the file system afresh and ticks the list's rows again.
    void cmdRefresh_Click();
    // The File page's include side changed: the tree shows what it takes.
    void FileOptions_IncludeListChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dirSource_NodeCheck();
    void dirSource_NodeClick(const QModelIndex &node);
    void lstSource_Click();
    void lstSource_MouseUp(Qt::MouseButton button, const QPoint &globalPosition);
    void showStatus(const QString &text) const;

    Host m_host;
    QSplitter *SplitMain;
    FolderView *dirSource;
    ListView *lstSource;
    QFrame *frButtons;
    QPushButton *cmdRefresh;
    QPushButton *cmdExclude;
    QPushButton *cmdclrSource;
    QMenu *mnuFileList;
    QAction *miFLExclude;
    QAction *miFLClear;
};
