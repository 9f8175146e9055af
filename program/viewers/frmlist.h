#pragma once

#include "program/store/archiveviewerlink.h"
#include "program/ui/elidedlabel.h"
#include "program/viewers/listedentries.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CDlg;
class cLVHeaderSortIcons;
class CommandFrame;
class frmFileInfo;
class frmResults;
class ListedEntriesView;
class QLabel;
class QMainWindow;
class QTemporaryDir;
class StepwiseFind;
class QMimeData;
class QProgressBar;
class QPushButton;
class ZipEngine;

// The archive viewer: the entries of one zip archive (plain or self-extracting) as rows
// of a twelve-column list, read through the window's own zip engine `xZip`. The program
// has one instance, released when it closes; it remembers its place ("ListWindowPos").
//
// While the engine works, or between DisableInterface and EnableInterface, the window is
// busy: nothing that would start the engine again runs, and closing it asks the engine
// to stop and closes the window once the engine's call has returned.
class frmList : public QWidget, public ArchiveViewerLink
{
    Q_OBJECT

public:
    // Owned by the main window when that is loaded.
    explicit frmList(QWidget *parent = nullptr);
    ~frmList() override;

    // Makes the program load this window for the name "frmList".
    static void install();

    // The archive the next listing opens. The engine takes it only with that listing, so
    // that no operation acts on an archive the list does not show.
    void setArchivePath(const QString &path) override;
    // Opens the archive handed over last (else the engine's ArchivePath) and fills the
    // list. While the window is busy the listing waits until it is idle again.
    Q_INVOKABLE void UpdateZipContentsList() override;

    // Shows a status (what a find shows while it searches aside), its outside text escaped.
    void UpdateStatus(const QString &sStatus);
    // The status line after listing `archive` with this result: opened, opened though
    // damaged (only part of it listed where cut short), or why it could not be read.
    QString ListingStatus(const QString &archive, int result) const;
    // The status strip during an operation (Stop, progress bar and its label) and idle.
    void DisableInterface();
    void EnableInterface();
    // The engine is working, the window is between DisableInterface and EnableInterface,
    // or one of its questions or dialogs about the open archive is shown.
    bool Busy() const;

    // The results window: loaded (hidden, empty) when it is not loaded yet.
    frmResults *Results();
    // Unloads the results window and releases it; the next use gets an empty one.
    void ReleaseResults();

    // Columns and sorting.
    void SetColAlign();
    // A click on the header of the column of that collection index (from 1).
    void lstMain_ColumnClick(int index);
    // The header arrow: on the column of the list's sort key, in its sort order; every
    // header caption aligned by its column's cells. Runs on activation and at the end of
    // each listing.
    void Form_Activate();

    // The operations on the open archive, each inside one call of the engine, with its
    // lines in the results window afterwards; nothing while the window is busy.
    // Tests the whole archive.
    void TestZip();
    // Asks, removes the selected entries and lists the archive again; with nothing
    // selected it says so and asks nothing.
    void RemoveFiles();
    // The removal question; on OK the engine is given exactly the selected entries.
    bool ConfirmRemoveFiles();
    // The restore dialog, then the extraction it prepared.
    void UnzipFiles();
    // Stop: the running operation ends and reports its completion.
    void cmdAbort_Click();

    // Runs the command of the key (menus, toolbar, pop-up menu, shortcut); other keys do
    // nothing, nor do the commands that start the engine while the window is busy.
    void DSXP_CommandClick(const QString &key);

    // A click on the list: the selection count in the status line.
    void lstMain_Click();
    // Files dropped on the list: one is opened as the archive.
    void lstMain_OLEDragDrop(const QMimeData &data);

    // Double-click: a copy of the selected entry, opened with the desktop's program for
    // its type; a program or script only after a warning, a link never.
    void lstMain_DblClick();
    // The drag of the selected entries out of the list: their copies are made here,
    // before the drag starts, and offered as local files; null when nothing is selected
    // or no copy was made.
    std::unique_ptr<QMimeData> lstMain_OLEStartDrag();
    // The private folder (owner-only) below the system's temporary folder that holds
    // the copies; empty until the first copy. Removed when the viewer closes.
    QString CopiesFolder() const;

    // The comment of the archive listed last; empty when it has none.
    QString m_ZipComment;
    // Temporary files to delete; slot 0 the copy of the entry opened last. Dragged
    // copies stay until the viewer closes: file managers copy a drop after the drag.
    QStringList ToRemove;
    bool DragStarted = false;
    bool InDblClick = false;
    // The overwrite question's "Do not show this message again".
    bool bDoNotShow = false;
    std::unique_ptr<cLVHeaderSortIcons> m_cHdrIcons;

    // Stands in for the docking frame: carries the menus, the toolbar and the pop-up.
    QMainWindow *DSXP;
    QWidget *picMain;
    ListedEntriesView *lstMain;
    QWidget *picStatus;
    ElidedLabel *lblStatus;
    QLabel *lblProgress;
    QProgressBar *prbGlobalProgress;
    QPushButton *cmdAbort;
    ZipEngine *xZip;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void BuildCommands();
    // The commands that start the engine are available only while the window is idle.
    void UpdateCommands();
    void miFOpen_Click();
    void miFExit_Click();
    void miSSelectAll_Click();
    void miVFileInfo_Click();
    void miFByName_Click();
    void miFGlobally_Click();
    void miSFindNext_Click();
    // Asks for a text and selects the first row after the current one that holds it.
    void Find(const QString &mode, const QString &prompt, const QString &title);
    // Selects row (from 1) alone, makes it current and shows it; false for 0.
    bool ShowFound(int row);
    void LoadColumns();
    void Form_Unload();
    void picMain_Resize();
    // The status label takes the strip's width up to the progress or Stop.
    void placeStatus();
    // No column wider than two fifths of the list (or a fixed least width).
    void CapColumnWidths();
    // Sorts the filled list once by its sort column, as that column's kind orders it.
    void SortFilledList();
    // Carries out a close, a release or a listing that came while the window was busy.
    void FinishDeferredClose();
    // Marks the window busy while a question or dialog about the open archive is shown.
    class ModalScope
    {
    public:
        explicit ModalScope(frmList &viewer) : m_viewer(viewer) { ++m_viewer.m_modal; }
        ~ModalScope()
        {
            --m_viewer.m_modal;
            m_viewer.FinishDeferredClose();
        }
        ModalScope(const ModalScope &) = delete;
        ModalScope &operator=(const ModalScope &) = delete;

    private:
        frmList &m_viewer;
    };

    void xZip_ListingBatch(const ZipListedBatch &batch);
    void xZip_ZipComment(QString &sComment);
    void xZip_ZipContentsStatus(short nFilesPercent);

    // The operations' events; they act only during a test, a removal or an extraction
    // (InsertDisk also during a listing).
    void ConnectOperationEvents();
    bool InArchiveOperation() const;
    void xZip_FileStatus(const QString &sFilename, short nBytesPercent);
    void xZip_GlobalStatus(short nBytesPercent);
    void xZip_InsertDisk(qint32 lDiskNumber, bool &bDiskInserted);
    void xZip_ProcessCompleted(int xResult);
    void XZip_TestingFile(const QString &sFilename);
    void xZip_RemovingFile(const QString &sFilename);
    void xZip_SkippingFile(const QString &sFilename, int xReason);
    void xZip_UnzipPreprocessingFile(const QString &sFilename, QString &sDestFilePath, bool &bSkip, bool bExisting);
    void xZip_Warning(const QString &sFilename, int xWarning);
    // Says the line of a file about to be written.
    void AddWritingMessage(const QString &line);
    // Takes back the line of a file that Stop left unwritten.
    void TakeBackUnwritten();
    // A box owned by the viewer, centred, with the program's name as its caption.
    int Ask(const QString &text, int style, const QString &checkBoxText = {}, bool *ticked = nullptr);
    // Disables the interface, runs start with a fresh results window, shows the results
    // and releases them, and enables the interface again.
    void RunOperation(const std::function<void()> &start);

    // Copies of these entries (by their places in the archive), each at the path the
    // engine wrote, in a new subfolder of the private folder and without execute bits;
    // executable is set for each copy whose entry carried them. Only these entries are extracted, without the
    // filters and skip rules of a restore; the engine's settings are put back after. A
    // message gives the engine's reason when no copy was made.
    QStringList ExtractCopies(const QList<quint64> &entries, QList<bool> *executable = nullptr);
    // Starts the drag of the selected entries and waits for its end.
    void StartEntriesDrag();
    std::unique_ptr<QTemporaryDir> m_copies;
    int m_extractions = 0;
    // During ExtractCopies: the paths the engine writes, and why it skipped an entry
    // (its last skip reason or warning).
    QStringList *m_copyPaths = nullptr;
    QString m_copySkipReason;
    QPoint m_dragStart;

    // What the listing reported of the entries the rows show.
    ListedEntries m_entries;
    // Sorts by the column of that index (from 1) in that order, as its kind orders it; a
    // long list by a column of texts in the background unless `waited`.
    void SortBy(int index, int order, bool waited = false);
    QPointer<frmResults> m_results;
    CommandFrame *m_Commands = nullptr;
    std::unique_ptr<CDlg> m_OwnDialog;
    // The last search: its text and "Name" or "Global".
    QString sLastFindVal;
    QString sFindMode;
    // Searches the list in steps, the window answering between them.
    std::unique_ptr<StepwiseFind> m_find;
    // The file information dialog is being shown.
    bool bInFileInfo = false;
    // That dialog once it is made, while it is shown.
    QPointer<frmFileInfo> m_fileInfo;
    bool bSortAscending = false;
    bool m_interfaceDisabled = false;
    bool m_closeWhenIdle = false;
    bool m_listWhenIdle = false;
    std::optional<QString> m_handedArchive;
    // The archive listed last: its password is kept for its later operations.
    QString m_listedArchive;
    // The archive whose disks were asked for last, and the drive it lay on then (read
    // while its disk was in it): the drive every disk of its set goes into.
    QString m_diskArchive;
    QString m_diskDrive;
    bool m_diskIsDisc = false;
    int m_modal = 0;
    bool m_releaseWhenIdle = false;
    bool m_unloaded = false;
    // With bDoNotShow: the answer was No, so existing files are skipped without asking.
    bool m_doNotShowSkips = false;
    // Entries of the restore under way that its filters left out.
    int m_filteredOut = 0;
    // Of the operation under way: the warnings said once, and the files each came for after.
    QMap<int, QStringList> m_repeatedWarnings;
    // Of the restore under way: the existing files the user chose not to overwrite.
    QStringList m_declined;
    // Of the restore under way: the line said for the file being written ("Unzipping" or
    // "Replacing" and its name), until the engine is done with that file.
    QString m_beingWritten;
    // The warnings of the last listing (damage found on opening the archive), and the
    // file of the archive each names.
    QList<int> m_listingWarnings;
    QStringList m_listingWarned;
    // A test named the password wrong: the next test asks again.
    bool m_wrongPassword = false;
    // During a test: since the status line was written last, and the progress events
    // since the last round of window messages.
    QElapsedTimer m_statusShown;
    int m_eventsSkipped = 0;
};
