#pragma once

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QString>

class DiscEngine;
class ImageList;
class ListView;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class StatusBar;

// The disc-writer window: a disc image compiled by hand in the window's own engine
// instance and written to a recordable disc. The folder tree shows the image's folders
// keyed by their image paths ("/" the root, whose text is the volume identifier); the
// file list shows the files of the selected folder. One instance for the program.
class frmWriteDisc : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmWriteDisc(QWidget *parent = nullptr);
    ~frmWriteDisc() override;

    // Makes the program load this window for the name "frmWriteDisc".
    static void install();

    // Writers, speeds and the busy state.
    void LoadDriveCombo();
    void cboDevices_Click();
    void LoadWriteSpeedCombo();
    void cboWriteSpeed_Click();
    // false: busy (the window disabled, Cancel enabled, closing refused); true: idle.
    void EnableForm(bool blnEnable);

    // The image's views.
    void ResetImage();
    void UpdateImage();
    void LoadFileList(const QString &strCurrentDestPath);
    void RecalcImageSize();
    static bool IsPathDirectory(const QString &strPath);
    // The text after the last "/", or all of it.
    static QString GetLastPathItem(const QString &strPath);
    // The text after the first "/", or all of it.
    static QString GetPathItem(const QString &strPath);

    // The File menu.
    void mnuFileClear_Click();
    void mnuFileRemoveDir_Click();
    void mnuFileRemoveFile_Click();
    void mnuFileRenameDir_Click();
    void mnuFileRenameFile_Click();
    void mnuFileExit_Click();
    // The File menu as the context menu of the list or the tree, at globalPos; returns
    // once it has closed.
    void ShowContextMenu(QWidget *control, const QPoint &globalPos);

    // Renaming.
    bool ValidateISONames(const QString &strNewName);
    // Before an edit of the tree begins; Cancel abandons it.
    void BeforeLabelEdit(bool &Cancel);
    // After an edit of the list (control lvwImageFiles) or the tree ends with NewString;
    // Cancel keeps the entry's old text.
    void AfterLabelEdit(QWidget *control, bool &Cancel, const QString &NewString);

    // Configurations, adding and writing.
    void LoadConfigList();
    void cboConfigList_Click();
    void cmdGetFiles_Click();
    // Files and folders dropped on the tree or the list: the local ones of a URL list.
    void OLEDragDrop(const QMimeData *Data);
    void cmdWriteDisc_Click();
    void cmdCancel_Click();
    void Form_Resize();
    // Lays the views out with the splitter at x twips.
    void SizeControls(int x);

    // The recorder, ISO-file and help commands.
    void mnuCDRecorderEject_Click();
    void mnuCDRecorderCloseTray_Click();
    void mnuCDRecorderDiscInfo_Click();
    void mnuCDRecorderEraseDisc_Click();
    void mnuCDRecorderImportPreviousSession_Click();
    void mnuFileSaveImageAsISO_Click();
    void mnuFileWriteDiscFromISO_Click();
    void mnuHelpAbout_Click();

    qint16 mintCurrentDrive = -1;
    qint16 mintTracksToWrite = 0;
    qint64 mlngTrackBlocksToWrite = 0;
    bool mblnUnloadOk = false;
    qint64 mlngCurrentTrackBlocksToCache = 0;
    qint16 mintCurrentTrackCaching = 0;
    bool mblnMoving = false;
    bool OperationCancelled = false;

    DiscEngine *CDWriterXP1;
    ImageList *ImageList1;

    QLabel *lblRecorder;
    QComboBox *cboDevices;
    QLabel *lblWriteSpeed;
    QComboBox *cboWriteSpeed;
    QComboBox *cboConfigList;
    QPushButton *cmdGetFiles;
    QFrame *Line1;
    QLabel *lblImageFileTitle;
    QTreeWidget *tvwDirectories;
    QFrame *imgSplitter;
    QFrame *picSplitter;
    ListView *lvwImageFiles;
    QGroupBox *fraDiscProperties;
    QLabel *lblVolIdentifier;
    QLineEdit *txtVolIdentifier;
    QCheckBox *chkMultiSession;
    QCheckBox *chkUseJoliet;
    QCheckBox *chkCacheImage;
    QCheckBox *chkFinalizeDisc;
    QCheckBox *chkTestWrite;
    QCheckBox *chkUseBurnProof;
    QLabel *lblTrackWritten;
    QProgressBar *prgTrackProgress;
    QLabel *lblTotalWritten;
    QProgressBar *prgTotalProgress;
    QLabel *lblReadBuffer;
    QLabel *lblDriveBuffer;
    QPushButton *cmdWriteDisc;
    QPushButton *cmdCancel;
    StatusBar *sbrStatus;

    QMenu *mnuFile;
    QAction *mnuFileClear;
    QAction *mnuFileSep1;
    QAction *mnuFileRemoveDir;
    QAction *mnuFileRenameDir;
    QAction *mnuFileRemoveFile;
    QAction *mnuFileRenameFile;
    QAction *mnuFileSep2;
    QAction *mnuFileSaveImageAsISO;
    QAction *mnuFileWriteDiscFromISO;
    QAction *mnuFileSep3;
    QAction *mnuFileExit;
    QMenu *mnuCDRecorder;
    QAction *mnuCDRecorderEject;
    QAction *mnuCDRecorderCloseTray;
    QAction *mnuCDRecorderDiscInfo;
    QAction *mnuCDRecorderEraseDisc;
    QAction *mnuCDRecorderImportPreviousSession;
    QMenu *mnuHelp;
    QAction *mnuHelpAbout;

    // The tree's node of an image path, or nullptr.
    QTreeWidgetItem *node(const QString &key) const { return m_nodes.value(key); }
    static QString nodeKey(const QTreeWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    // The width in twips of the area the controls stand in: the window's client, which
    // keeps its design size also where the window shows it scrolled.
    int clientWidth() const;
    void connectEngine();
    void Form_Load();
    // The answer given.
    int message(const QString &text, int style);
    // A refused write's text, with the writer's reason when it gave one.
    QString withReason(const QString &text) const;
    // Before a write onto a disc that holds data: the user chooses to import its files
    // and append (when `appendable`), to erase it first, or to write nothing. True when
    // the write may go on.
    bool discMayBeWritten(bool appendable);
    void connectWriteReports();
    QTreeWidgetItem *selectedNode() const;
    // The folder the adding commands put items into: empty for the root.
    QString selectedImageFolder() const;
    // A node of the tree; the root when parent is null.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &key, const QString &text);
    // Drops the keys of a node and of the nodes below it.
    void forgetNodes(QTreeWidgetItem *item);
    // Starts an edit of the entry of a view, or says that nothing is selected.
    void startLabelEdit(QTreeWidget *view, QTreeWidgetItem *item);

    // Engine reports of the image.
    void ISOItemAdded(const QString &ParentDestPath, const QString &ItemDestPath, const QString &ItemName,
                      bool IsDirectory);
    void ISOItemRemoved(const QString &DestinationPath, bool IsDirectory);
    void ISODestPathChanged(const QString &OldDestPath, const QString &NewDestPath, bool IsDirectory);
    void EnumISOItems(const QString &ItemDestPath, const QString &ItemName, bool IsDirectory,
                      const QDateTime &FileDate, qint64 FileSize);

    // Engine reports of a write.
    void PreparingToWrite();
    void CreatingDirectories();
    void CachingTrack(int Track, qint64 BlocksToCache);
    void CachingTrackStatus(qint64 BlocksCached);
    void ReadingFile(qint64 FileIndex);
    void ReadBufferStatus(int ReadBufferUsed);
    void TrackWriteStart(int Track, qint64 BlocksToWrite);
    void TrackWriteStatus(int Track, qint64 BlocksWritten, int DeviceBufferUsed);
    void ClosingTrack();
    void ClosingSession();
    void ClosingDisc();
    void TrackFileError(int FileError, const QString &FileName);
    void WriteError(int WriteError, int DeviceError);
    void WritingCancelled();
    void WritingComplete();
    void ReplaceImportedISOFile(const QString &DestPath, const QString &NewSourcePath, bool &ReplaceFile);

    // The ISO-file commands' dialog: the chosen file, or empty when it was cancelled.
    QString chooseIsoFile(const QString &title, bool save);

    QHash<QString, QTreeWidgetItem *> m_nodes;
    // No writer was found: said once the window stands where the user looks.
    bool m_NoWriterToTell = false;
};
