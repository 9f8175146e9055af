#pragma once

#include "platform/dialogs/msgboxstyle.h"
#include "program/run/runresults.h"
#include "program/store/mainwindowlink.h"
#include "program/ui/elidedlabel.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class AnimationControl;
class ArchiveMarks;
class CommandFrame;
class DestinationPanel;
class DiscEngine;
class RunDiscStep;
class RunScope;
class FileDrop;
class FileOptions;
class HandOverReceiver;
class ImageList;
class ListView;
class MLListBox;
class NoticeWindow;
class OlePicture;
class PB;
class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;
class SourcePanel;
class StatusBar;
class TrayIcon;
class ZipEngine;
class ctxBrenlow;
namespace PendingArchive {
struct DiskFound;
}

// The program's main window: the configuration list, the summary, the editing panels
// and option pages on the tabs, the run's progress, the commands of its menus, toolbar
// and pop-up menus, and the notification-area icon. It lives from the program's start
// to its end; closing it either hides it into the notification area or ends the program.
class frmMain : public QMainWindow, public MainWindowLink
{
    Q_OBJECT
    Q_PROPERTY(short CurOption MEMBER CurOption)
    // The disc step of a run shows its progress and ends the run on this window.
    friend class RunDiscStep;

public:
    // The tabs of SSTab1, by index.
    enum Tab { TabSummary = 0, TabFrom = 1, TabTo = 2, TabOptions = 3, TabWhen = 4, TabAbout = 5, TabProgress = 6 };
    // Why the window is asked to close.
    enum UnloadMode { ByUser = 0, ByProgram = 1, BySession = 2 };

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Loads the window: the options dialog, the tabs, the instance mark, the
    // configuration list, the hooks; then acts on the command line (not empty), or goes
    // into the notification area or shows itself.
    void Form_Load(const QString &commandLine);

    // MainWindowLink
    void setStatusText(const QString &text) override;
    void ZVBFileList(bool RefreshCurrentItem) override;
    void SetWithIni() override;
    // "Pendrel - " and the current row's text when it is selected ("Pendrel - " alone when
    // not); no change without a current row.
    void SetCaption() override;
    void SetNoIni() override;
    void ShowJustSummary() override;
    void HideTabs() override;
    void DoCollapse() override;
    void BuildSummary(const QString &FromFileName) override;
    void ShowEditingTabs() override;
    void setCollapseVisible(bool visible) override;
    void setDiscardVisible(bool visible) override;
    void setSaveEnabled(bool enabled) override;
    void setSortArrow(int column, const QString &key) override;
    void DoListType(int Index) override;
    void CallSetupInfoTips() override;
    void ToggleInfoTips() override;
    int DiscWriterCount() const override;
    void setCDRecordableEnabled(bool enabled) override;

    // Sets the text of status-bar panel n (from 1); its last keptEnd characters are
    // never shortened in a panel too narrow for it.
    void setStatusPanel(int panel, const QString &text, int keptEnd = 0);

    // Shows a notice in the one slide-in notice window, made at the first notice.
    void ShowAppTip(const QString &TipText, qint32 TipDelay, bool TipCountDown, bool TipButton,
                    const QString &TipButtonCaption, const OlePicture &TipButtonPicture);

    // Files handed to the window (dropped on it or on its tabs): a first name ending in
    // ".zip" opens the archive viewer alone; otherwise they join the open configuration's
    // sources when the user agrees, or start the wizard.
    void DropFiles(const QStringList &files);
    // The timers the command-line processing arms: a log, an archive, the wizard with
    // the command line's files (once the window shows, no run is under way and no modal
    // window is open).
    void tmrViewLog_Timer();
    void tmrZipViewer_Timer();
    void tmrWizard_Timer();
    // The wizard that takes files handed over or dropped: the one open already (its show
    // still running), else a new one (isNew), which ShowWizard then runs.
    QWidget *WizardForFiles(bool &isNew);
    // Shows the loaded wizard modally; afterwards runs the quick backup it saved, or
    // unloads it.
    void ShowWizard(QWidget *wizard);

    // The notification-area icon: the left button (1) brings the window back.
    void Tray1_MouseUp(int Button);
    // Brings the window back from the notification area or the taskbar: normal state,
    // shown and raised.
    void RestoreWindow();
    // The smallest size the user can drag the window to: 9000 twips square, 9000 by 3500
    // while collapsed, none while a collapse or expand is under way. The collapse calls
    // it whenever IsCollapsed or InCollapse change.
    void UpdateMinimumSize();
    // That smallest size by the window's design (in pixels), in the present layout, also
    // where the screen is smaller.
    QSize DesignMinimumSize() const;

    // Shows a log file in the log viewer, one row a line, error lines red; empties the
    // file afterwards when the user asked to clear it.
    void ShowLog(const QString &sLogFileName);
    // Shows the run log of the open configuration (as its General page names it now) or
    // of the selected one (as its file names it).
    void cmdLog_Click();

    // Scheduled runs. The scheduler's timer: one tick of the scheduler.
    void tmrSchedule_Timer();
    // Announces the scheduled run of the row at Index (from 1): the run is unattended
    // from here on, and the notice counts the warning period down with a Defer button.
    virtual void DoScheduled(qint16 Index);
    // Marks the row at Index "Queued" while the program is busy; a later tick announces it.
    virtual void QueueScheduled(qint16 Index);
    // Defers the selected configuration, or, while one is edited, applies its Deferred box.
    void DoDefer() override;
    // Sets the selected configuration's status back to "OK".
    void DoResetStatus();

    // Colours the To panel's custom name box by its state.
    void SetCustCol();

    // The Options tab (frmmainoptions.cpp). Shows the page whose tag is the bar's selected
    // button's, every page placed right of the bar; CurOption becomes that page number.
    void ListBar_SelItemChange();
    // Selects the bar's button of page Index (0 to 5) and shows its page, also when it was
    // selected already. The pages call it by name when they bring themselves to the front.
    Q_INVOKABLE void ShowOptions(int Index);
    // The tab switch: only the chosen tab's panels show, then the window is laid out.
    void SSTab1_Click(int PreviousTab);
    void SplitForm_Resize();
    // The From tab's buttons: Refresh at the left, Exclude and Clear at the right.
    void frButtons_Resize();
    // The page number of the page shown on the Options tab; the context help reads it.
    short CurOption = 0;

    // The page of SSTab1 at a tab index, on which the tab's panels stand. The To, When and
    // Options pages lie in scrolling areas (the tab's widgets), so that their controls keep
    // their room in a window smaller than its design.
    QWidget *TabPage(int tab) const;

    // Whether closing into the notification area is possible: the icon has somewhere to
    // stand. Without one the window is minimised instead of hidden.
    bool TrayAvailable() const;
    // An option of the options dialog's application page (a check box's value, or a
    // truth property as 0/1); 0 while the dialog is not loaded.
    int ApplicationOption(const char *name) const;

    // The run (program/run/runcontrol.cpp).
    // Runs the open configuration: checks, warnings, the disc's split size, the engine's
    // settings, the priority, then the archive's preparation and the zip.
    void DoBackup() override;
    // The quick backup the wizard saved.
    void DoQuickBackup();
    // A dry run that lists what a backup would take, sizes optionally.
    void DoPreview();
    // Empties the engine's mask lists and has every option page write its settings.
    void SetZipOptions();
    // Ends the run: records the result, gives the window back, closes the logs, shows the
    // results, restores the priority, then the post-run action after success. Only the
    // first call of a run ends it; later calls do nothing.
    void DoCleanup(bool bSuccess);
    // What the File page's folder lists leave out of a preview: files, and their
    // compressed bytes.
    qint64 PreviewFileCount = 0;
    qint64 PreviewByteCount = 0;
    // Whether a run is under way that DoCleanup has not ended.
    bool RunOpen() const { return m_RunOpen; }
    // The disc step of a run that writes natively (program/disc/rundiscstep.h): the erase
    // before a disc is written, and the write with its verification.
    bool DoEraseCD();
    bool DoWriteCD();
    RunDiscStep &CDStep();

public slots:
    void cmdBakNow_Click();
    void cmdCancel_Click();
    void tmrRemain_Timer();
    // Starts the archive test after a zip's completion armed it; once per run.
    void tmrVerify_Timer();
    void XZip_FileStatus64(const QString &sFilename, quint32 lSizeLow, quint32 lSizeHigh, quint32 lCompressedSizeLow,
                           quint32 lCompressedSizeHigh, quint32 lBytesProcessedLow, quint32 lBytesProcessedHigh,
                           short nBytesPercent, short nCompressionRatio, bool bFileCompleted);
    void XZip_GlobalStatus64(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, short nFilesPercent,
                             quint32 lBytesTotalLow, quint32 lBytesTotalHigh, quint32 lBytesProcessedLow,
                             quint32 lBytesProcessedHigh, quint32 lBytesSkippedLow, quint32 lBytesSkippedHigh,
                             short nBytesPercent, quint32 lBytesOutputLow, quint32 lBytesOutputHigh,
                             short nCompressionRatio);
    void XZip_PreviewingFile64(const QString &sFilename, const QString &sSourceFilename, bool bExcluded);
    void XZipPreview_ProcessCompleted(quint32 lBytesOutputLow, quint32 lBytesOutputHigh);
    void XZip_ZipPreprocessingFile64(QString &sFilename, QString &sComment, const QString &sSourceFilename,
                                     quint32 lSizeLow, quint32 lSizeHigh, int xAttributes,
                                     const QDateTime &dtLastModified, const QDateTime &dtLastAccessed,
                                     const QDateTime &dtCreated, bool &bExcluded, int xReason);
    // The run's finish (program/run/runfinish.cpp): the engine's completion, its notes on
    // files, the archive comment, and the disk prompts of a spanned archive.
    void XZip_ProcessCompleted64(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped,
                                 quint32 lBytesTotalLow, quint32 lBytesTotalHigh, quint32 lBytesProcessedLow,
                                 quint32 lBytesProcessedHigh, quint32 lBytesSkippedLow, quint32 lBytesSkippedHigh,
                                 quint32 lBytesOutputLow, quint32 lBytesOutputHigh, short nCompressionRatio,
                                 int xResult);
    void XZip_SkippingFile64(const QString &sFilename, const QString &sSourceFilename, int xReason);
    void XZip_TestingFile64(const QString &sFilename);
    void xZip_Warning(const QString &sFilename, int xWarning);
    void xZip_ZipComment(QString &sComment);
    void XZip_DiskNotEmpty(int &xAction);
    void xZip_InsertDisk(qint32 lDiskNumber, bool &bDiskInserted);
    // The CD page's completion events: a write, an erase has ended.
    void CDRWOptions_WritingComplete(bool &Error);
    void CDRWOptions_ErasingComplete(bool &Error);

public slots:
    void DSXP_CommandClick(QAction *Command);
    void cmdCollapse_Click();
    void miFLExclude_Click();
    void miFLClear_Click();
    // Closes the configuration open for editing, asking first to save its changes.
    void cmdDiscard_Click();
    // A click on a row: shows the selected row's configuration (closing the one open for
    // editing first); the row already shown again expands a collapsed window.
    void lvConfig_ItemClick();
    // The selected row changed (a click, keys, type-ahead, the program): a row other than
    // the one shown is handled as its click; during a run the running row is selected again.
    void lvConfig_SelectionChange();
    // Sorts by the clicked column (0-based), the order switching at every click.
    void lvConfig_ColumnClick(int column);
    void lvConfig_GotFocus();
    void lvConfig_LostFocus();
    // Button: 1 left, 2 right, 4 middle; the right button opens the list's pop-up menu.
    void lvConfig_MouseUp(int Button);
    // A summary line naming a missing value goes to the tab where it is set.
    void dunmarSummary_DblClick();
    // Asks, then deletes the selected row's configuration file; nothing during a run.
    void DoConfigDelete();
    // Clears the check marks of the four view commands.
    void unCheckViewButtons();
    virtual void AppTip_ButtonClicked(const QString &caption);
    virtual void AppTip_TipClosing(const QString &caption);
    // An erase on the main window's own disc writer.
    void CDRW_ErasingDisc();

public:
    // Controls, under their names.
    CommandFrame *DSXP;
    QWidget *picMain;
    ListView *lvConfig = nullptr;
    ctxBrenlow *ListBar = nullptr;
    QLabel *cmdCollapse;
    QPushButton *cmdDiscard;
    QTabWidget *SSTab1 = nullptr;
    MLListBox *dunmarSummary;
    QWidget *picStatus;
    AnimationControl *AVIPlayer;
    QLabel *lblPostRun;
    QComboBox *cmbPostRun;
    ElidedLabel *lblMinorStatus;
    QLabel *lblReadBuffer;
    QLabel *lblDriveBuffer;
    PB *MinorStatus;
    PB *MajorStatus;
    QPushButton *cmdCancel;
    // "Backup Now" on the When tab: never shown; a click runs the open configuration.
    QPushButton *cmdBakNow;
    ListView *txTrace;
    StatusBar *StatusBar1;
    QProgressBar *AltMajorStatus;
    QProgressBar *AltMinorStatus;
    TrayIcon *Tray1;
    // The main window's own disc writer: it tells whether the disc menu can be used.
    DiscEngine *CDRW;

    QTimer *tmrViewLog;
    QTimer *tmrZipViewer;
    QTimer *tmrWizard;
    // Tries the texts handed over again while a modal window keeps them waiting.
    QTimer *tmrHandOver;
    QTimer *tmrSchedule;
    QTimer *tmrRemain;
    QTimer *tmrVerify;

    ZipEngine *XZip;
    ZipEngine *XZipPreview;

    ImageList *MenuIcons;
    ImageList *lvLargeImageList;
    ImageList *lvImageList;
    ImageList *imglstListImages;

    // The slide-in notice window, from the first notice on.
    QPointer<NoticeWindow> AppTip;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildCommands();
    void buildImageLists();
    // The panels and option pages that stand on the From, To, Options and When tabs.
    void buildTabPanels();
    // The From tab's splitter and buttons at fixed places (frmmainoptions.cpp).
    void placeSourceButtons();
    // A panel at its design size at (60, 60) of its tab, its controls and those of its
    // inner frame at fixed places (frmmainoptions.cpp).
    void fixPanel(QWidget *panel, const char *innerFrame);

    void SetupSSTab();
    void SetThinBorders();
    void SetDropFiles();
    void SetupStatusBars();
    void SetGeneralOptions();
    void HookMessages();
    void UnHookMessages();
    // A second start handed its command line over: the window comes back, then the text
    // (not empty) is processed as a command line, once no modal window is open.
    void HandOver(const QString &text);
    void ProcessHandOvers();
    // The texts handed over and not processed yet, oldest first.
    QStringList m_HandedOver;
    // The icon's pictures and menu, its tip following the caption, its button.
    void ConnectTray();
    void ConnectCommandTimers();
    // True while a modal window is open, an animation runs or an older command waits: the
    // timer is started again to wait for its turn.
    bool WaitForTurn(QTimer *timer);

    void Form_Activate();
    // True refuses the close.
    bool Form_QueryUnload(int UnloadMode);
    void Form_Unload();
    void UnloadAll();

    // Hides the window into the notification area, or minimises it on a desktop that
    // has none.
    void HideToTray();
    // The Defer and Reset Status commands: while a configuration is edited they tick or
    // clear its Deferred box.
    void miBDefer_Click();
    void miBResetStatus_Click();
    // Commands of the dispatcher (frmmaincommands.cpp).
    // Loads the window through its hook and shows it from this window; null without a hook.
    QWidget *ShowProgramWindow(const char *name, int ShowModal, bool CenterWindow);
    void NewConfiguration();
    void CloneConfiguration();
    void SaveConfiguration();
    void ExitProgram();
    void RunSelected(bool preview);
    // Says that a backup is announced or running, naming it, when another is asked for.
    void TellRunUnderWay();
    void ShowFiles();
    // The archive the user picks in the open dialog; empty when cancelled.
    QString PickArchive(const QString &folder, const QString &fileName);
    void SwitchInfoTips(QAction *Command);
    // The writer the CD menu acts on: the one the destination of the configuration being
    // edited names, else the selected configuration's stored one (without one stored,
    // the main window's, as its run would use); null without the CD page.
    DiscEngine *MenuWriter() const;
    void ShowDiscInfo();
    void EraseDisc();
    // The information-tips flag, which the check mark of "miHShowInfoTips" shows.
    bool m_InfoTips = false;
    void miLApplication_Click();
    // The row the notice announced, found by the key it keeps; nullptr when it is gone.
    QTreeWidgetItem *AnnouncedRow() const;
    // Opens the announced row's configuration and starts its unattended run.
    void RunAnnounced(QTreeWidgetItem *row);
    void selectConfigurationRow(QTreeWidgetItem *row);
    // The announcement or the run of a scheduled backup is over.
    void EndScheduled();

    // The configuration list's selected row; nullptr for none.
    QTreeWidgetItem *SelectedRow() const;
    // Shows the selected row's configuration: its summary, LastConfig and the caption (the
    // quick backup's file while one is marked).
    void ShowSelectedRow();
    // The summary and the caption follow the selected row: another configuration is shown;
    // the one shown is summed up again from its file, which may have changed. Nothing while
    // a configuration is edited or run.
    void FollowSelectedRow();
    // LastConfig names the row of the configuration shown, wherever a sort or a refill put it.
    void LastConfigFollowsItsRow();
    // The list routine alone: the rows refilled (false) or the current one read again.
    void RefillList(bool RefreshCurrentItem);
    // The configuration list is the window's active control: it had the focus last, menus
    // and other windows aside.
    bool m_ListActive = false;
    // The window is handling a selection: the selections it makes meanwhile are its own.
    bool m_InSelection = false;

    // Connects the run's engine events, timers and buttons.
    void ConnectRun();
    // Starts a run of the open configuration: the once-only end is armed, the archive
    // marks forgotten and the run's file, start, disc count and result text set.
    void OpenRun();
    // Records the run's end in its configuration file: "Error" after a failure, "OK" and
    // the time of the last successful run after a success (not a preview). A file that
    // cannot take it is named once (SayUnrecorded), and the list and the schedule go by
    // the result all the same. A file deleted during the run is not made again: the
    // result goes to the log.
    void RecordRunEnd(bool bSuccess);
    // Says that a run's result could not be recorded: in the logs, in the notification
    // icon's message and, started at log-on, on standard error.
    void SayUnrecorded(const QString &line);
    // The completion of each operation, after the common first steps.
    void PreviewCompleted(qint64 lFilesTotal, qint64 lBytesTotal, qint64 lBytesOutput, int xResult,
                          const QString &LastErr);
    // `roomLine`: why a new archive written beside the old one did not fit, or empty;
    // `found`: what the disk in the drive held when a run written in place was undone.
    void ZipCompleted(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, qint64 lBytesProcessed,
                      qint64 lBytesOutput, short nCompressionRatio, int xResult, const QString &LastErr,
                      const QString &roomLine, const PendingArchive::DiskFound &found);
    void TestCompleted(int xResult, const QString &LastErr);
    // At the end of a run whose zip completed: logs the run's duration and prints it and
    // the zip's file counts in the results window's statistics.
    void PrintStatistics();
    // The completion notice: the slide-in notice in an unattended run, else a message box
    // that closes after seconds (0: it stays); one subject to the message option is shown
    // only when the option is on and the CD page does not write natively.
    // In a manual run the box shows the icon given (a message-box style's icon bits): a
    // failure or a warning never shows the information icon of a success. The run's result
    // says below it which log the run could not open, and why (see RunLog::unopenedLogs()).
    void CompletionNotice(const QString &result, int seconds, bool subjectToOption,
                          int icon = MsgBoxStyle::Information);
    // Puts the run's new archive in place (PendingArchive), logging what became of the
    // old one. False, after logging why (also put into failure), when it could not be
    // put in place.
    bool CommitArchive(QString &failure);
    // Writes part CurDisk to the disc, offering a retry after a failed write (an
    // unattended run is ended instead when unattendedEnds). True when the part is written
    // and the run goes on; false when the run has ended.
    bool WriteDisc(bool unattendedEnds);

    std::unique_ptr<ArchiveMarks> m_ArchiveMarks;
    std::unique_ptr<RunDiscStep> m_DiscStep;
    // What the open run set up outside this window (RunScope): from OpenRun to DoCleanup.
    std::unique_ptr<RunScope> m_Run;
    bool m_RunOpen = false;
    // The run's zip left out files it should have taken: the run does not count as a
    // success, whatever comes after.
    bool m_FilesLeftOut = false;
    // The file counts of the run's zip, once it completed soundly: the results window's
    // statistics are printed from them at the run's end.
    std::optional<RunResults::FileCounts> m_ZipCounts;
    // How long the run's completion notices stood waiting for the user, in milliseconds:
    // no part of the run's duration.
    qint64 m_NoticeMilliseconds = 0;
    // The highest disk of a spanned set the zip has asked for in this run (0: none).
    qint32 m_SpanDisk = 0;
    // The run has been given a disk it asked the user for: someone is there to answer.
    bool m_DiskGiven = false;
    // Why the run's zip could not write its archive (its warning: a full disk, no access, ...); 0: none told.
    int m_ArchiveWarning = 0;
    // The drive (a disc writer's name, a disk's mount point) the disks of that set go into.
    QString m_SpanDrive;
    // Why the run's archive could not be written, as the log says it (the first such
    // warning, with the disk's number where it spans disks): its failure says it too.
    QString m_ArchiveWriteFailure;
    // Why the run stopped at a disk without asking for another (it was not to remove the
    // kept sets' files there for room): its failure says so, not that a disk was not given.
    QString m_StoppedAtDisk;
    // The run's Cancel question is open: the archive test waits for its answer.
    bool m_CancelAsked = false;
    // Cancel was confirmed while the run could still be cancelled: the run ends as
    // cancelled whatever its engine reports (the engine may have done its work already).
    bool m_CancelRequested = false;
    // The run's new archive has taken its place: the run can no longer be cancelled.
    bool m_ArchiveInPlace = false;
    // The run that ended last failed, or was cancelled.
    bool m_RunFailed = false;
    // The File page, found once when the run opens: it is asked about every file zipped.
    QPointer<FileOptions> m_RunFileOptions;
    // The configuration file the run stands on, taken when it opens: its result goes
    // there whatever the window shows, opens or closes meanwhile.
    QString m_RunFile;
    // Started at log-on (/autostart): nobody may see the window or the logs.
    bool m_AutoStarted = false;
    // The overall percentage last put into the caption while zipping.
    int LastPercent = 0;

    SourcePanel *m_SourcePanel = nullptr;
    DestinationPanel *m_DestinationPanel = nullptr;
    HandOverReceiver *m_HandOver = nullptr;
    FileDrop *m_FileDrop = nullptr;
    // The column click's order: true ascending; inverted at every click.
    bool m_ColumnAscending = false;
    bool m_Activated = false;
    // An activation's handling waits for the activation to be delivered.
    bool m_ActivationPending = false;
    // The tip of the day has had its one chance to show.
    bool m_TipOffered = false;
    bool m_TipsSetUp = false;
    int m_UnloadMode = -1;
};
