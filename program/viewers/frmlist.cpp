#include "program/viewers/frmlist.h"

#include "platform/controls/commandframe.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/freedmemory.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/store/programwindows.h"
#include "program/store/windowplace.h"
#include "program/ui/cdlg.h"
#include "program/ui/clvheadersorticons.h"
#include "program/ui/elidedlabel.h"
#include "program/ui/designplace.h"
#include "program/ui/mlistview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/queueddrop.h"
#include "program/ui/toolwindowkeys.h"
#include "program/ui/weffects.h"
#include "program/viewers/frmfileinfo.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/stepwisefind.h"
#include "program/viewers/modzipmanager.h"
#include "program/viewers/viewercolumns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>


namespace {

const QString ListPlaceValue = QStringLiteral("ListWindowPos");
const QString NoFileCaption = QStringLiteral("Pendrel - Backup Viewer (No File)");
// Design measures in twips.
constexpr int FrameInset = 30;
constexpr int ControlGap = 60;
constexpr int ListStatusHeight = 375;
// The least width a column may take by itself after a listing.
constexpr int MaxAutoWidth = 4500;

using DesignPlace::placed;

QString viewerCaption(const QString &archive)
{
    return QStringLiteral("Pendrel - Backup Viewer (") + ShownName::escaped(archive) + u')';
}


// A count with the blank a sign would take.
QString signedCount(int value)
{
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value);
}

} // namespace

frmList::frmList(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(WindowName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pendrel Zip Viewer"));
    WindowPlace::place(*this, QRect(2580, 1185, 11400, 6870));

    DSXP = new QMainWindow(this);
    // A frame inside the window, not a window of its own.
    DSXP->setWindowFlags(Qt::Widget);
    DSXP->setObjectName(QStringLiteral("DSXP"));
    auto *frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(DSXP);
    // The work area stands inside the frame's client area, inset on every side.
    auto *client = new QWidget(DSXP);
    auto *clientLayout = new QVBoxLayout(client);
    const int inset = Twips::toPixels(FrameInset);
    clientLayout->setContentsMargins(inset, inset, inset, inset);
    picMain = new QWidget(client);
    picMain->setObjectName(QStringLiteral("picMain"));
    clientLayout->addWidget(picMain);
    DSXP->setCentralWidget(client);

    lstMain = new ListedEntriesView(m_entries, picMain);
    lstMain->setObjectName(QStringLiteral("lstMain"));
    for (int index = 0; index < lstMain->columnCount(); ++index)
        lstMain->setColumnWidth(index, Twips::toPixels(ViewerColumns::columns()[index].width));
    lstMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMain->header()->setSectionsClickable(true);
    lstMain->setAcceptDrops(true);

    picStatus = placed(new QWidget(picMain), QStringLiteral("picStatus"), QRect(0, 0, 11000, ListStatusHeight));
    // The status names archives and entries: shown as they are, never as markup, in the
    // middle shortened where the strip is too narrow for them.
    lblStatus = placed(new ElidedLabel(Qt::ElideMiddle, picStatus), QStringLiteral("lblStatus"), QRect(30, 75, 7200, 240));
    m_find = std::make_unique<StepwiseFind>(*lstMain, [this] { return lblStatus->text(); },
                                            [this](const QString &text) { lblStatus->setText(text); });
    // The strip holds a line of the status's font (large text) with its design margins.
    lblStatus->resize(lblStatus->width(), qMax(lblStatus->height(), lblStatus->sizeHint().height()));
    picStatus->resize(picStatus->width(), qMax(picStatus->height(), 2 * lblStatus->y() + lblStatus->height()));
    lblProgress = placed(new QLabel(QStringLiteral("Progress:"), picStatus), QStringLiteral("lblProgress"),
                         QRect(0, 75, 735, 240));
    lblProgress->resize(qMax(lblProgress->width(), lblProgress->sizeHint().width()), lblProgress->height());
    lblProgress->hide();
    prbGlobalProgress = placed(new QProgressBar(picStatus), QStringLiteral("prbGlobalProgress"),
                               QRect(0, 45, 1770, 255));
    prbGlobalProgress->setTextVisible(false);
    prbGlobalProgress->setRange(0, 100);
    prbGlobalProgress->hide();
    cmdAbort = placed(new QPushButton(QStringLiteral("Stop"), picStatus), QStringLiteral("cmdAbort"),
                      QRect(0, 0, 885, 255));
    cmdAbort->setEnabled(false);

    xZip = new ZipEngine(this);
    xZip->setObjectName(QStringLiteral("xZip"));
    // A set of disks read whole is not asked for again while the viewer is open: its parts'
    // contents are known.
    xZip->setKeepsReadSets(true);
    // The engine's events are answered inside its call.
    // The entries come in batches, kept as they come.
    connect(xZip, &ZipEngine::ListingBatch, this, &frmList::xZip_ListingBatch, Qt::DirectConnection);
    connect(xZip, &ZipEngine::ZipComment, this, &frmList::xZip_ZipComment, Qt::DirectConnection);
    connect(
        xZip, &ZipEngine::ZipContentsStatus, this,
        [this](qint32, qint32 total, short nFilesPercent) {
            // The archive's count of entries, folders too: the most the listing keeps.
            m_entries.reserve(total);
            xZip_ZipContentsStatus(nFilesPercent);
        },
        Qt::DirectConnection);
    ConnectOperationEvents();
    // The handler asks only about files that exist; it only notes the others.
    xZip->setPreprocessExistingOnly(true);

    BuildCommands();
    // The main window's menu letters and commands do not reach past the viewer.
    new ToolWindowKeys(this);

    connect(lstMain->header(), &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { lstMain_ColumnClick(logicalIndex + 1); });
    picMain->installEventFilter(this);
    lstMain->viewport()->installEventFilter(this);

    Form_Load();
}

frmList::~frmList()
{
    // The rows show what m_entries keeps.
    lstMain->clear();
}

void frmList::install()
{
    ProgramWindows::setLoader(WindowName, [] { return new frmList(ProgramWindows::mainWindow()); });
}

void frmList::Form_Load()
{
    WindowPlace::restore(*this, ListPlaceValue);
    LoadColumns();
    ToRemove = QStringList{QString()};
    wEffects::ThinBorder(prbGlobalProgress, true);
}

void frmList::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    WindowPlace::store(*this, ListPlaceValue);
    if (const QString copy = ToRemove.value(0); !copy.isEmpty() && QFile::exists(copy))
        QFile::remove(copy);
    // Every copy, opened or dragged, goes with the private folder.
    m_copies.reset();
    ProgramWindows::unload(findChild<QWidget *>(QStringLiteral("frmUnzip")));
    ReleaseResults();
    wEffects::HideWindow(this, ProgramWindows::mainWindow());
}

void frmList::setArchivePath(const QString &path)
{
    m_handedArchive = path;
}

bool frmList::Busy() const
{
    return xZip->ActiveOperation() != ZipEngine::NoOperation || m_interfaceDisabled || m_modal > 0;
}

void frmList::UpdateZipContentsList()
{
    if (Busy()) {
        m_listWhenIdle = true;
        return;
    }
    m_listWhenIdle = false;
    if (m_handedArchive) {
        xZip->setArchivePath(*m_handedArchive);
        m_handedArchive.reset();
    }
    // A password belongs to the archive it was given for.
    if (xZip->ArchivePath() != m_listedArchive)
        xZip->setArchivePassword(QString());
    m_listedArchive = xZip->ArchivePath();
    lstMain->clear();
    // A comment belongs to the archive that reported it.
    m_ZipComment.clear();
    const QString archive = xZip->ArchivePath();
    if (archive.isEmpty()) {
        setWindowTitle(NoFileCaption);
    } else {
        DisableInterface();
        ReleaseResults();
        Results();
        xZip->setIncludeMasks(QString());
        lstMain->hide();
        setWindowTitle(viewerCaption(archive));
        UpdateStatus(QStringLiteral("Opening ") + archive);
        m_entries.clear();
        m_listingWarnings.clear();
        m_listingWarned.clear();
        const int result = xZip->ListArchive();
        // The rows join the list together once the engine has read them.
        lstMain->showEntries();
        SortFilledList();
        lstMain->show();
        if (m_results && m_results->HasMessages())
            m_results->ShowResult();
        ReleaseResults();
        UpdateStatus(ListingStatus(archive, result));
        // Stopped: the archive stays open with the entries read so far.
        if (result == ZipResult::Aborted || result == ZipResult::Success ||
            result == ZipResult::CompletedWithWarnings || result == ZipResult::CompletedWithErrors) {
            setWindowTitle(viewerCaption(archive));
        } else {
            xZip->setArchivePath(QString());
            setWindowTitle(NoFileCaption);
        }
    }
    EnableInterface();
    if (lstMain->rowCount() > 0) {
        // The captions may be dragged into another order; every column fits its cells.
        lstMain->header()->setSectionsMovable(true);
        lstMain->fitColumns();
        CapColumnWidths();
        MListView::LVSelectAll(*lstMain, false);
        // Row 1 is the current row, in view, with nothing selected.
        const QModelIndex first = lstMain->model()->index(0, 0);
        lstMain->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        lstMain->scrollTo(first);
    }
    Form_Activate();
    // A file information dialog left open follows the listing: it tells of the archive
    // listed now, and closes when no archive could be read.
    if (m_fileInfo) {
        if (xZip->ArchivePath().isEmpty())
            m_fileInfo->close();
        else
            m_fileInfo->Refill(m_ZipComment);
    }
}

void frmList::SortFilledList()
{
    if (!lstMain->isSorted() || lstMain->rowCount() == 0)
        return;
    // The listing shows its rows in their order: its first row is the current one.
    SortBy(lstMain->sortKey() + 1, lstMain->sortOrder(), true);
}

void frmList::xZip_ListingBatch(const ZipListedBatch &batch)
{
    // Every entry, folders too, in the order of the archive's directory; a round of
    // window messages between two batches, so that Stop is seen.
    QCoreApplication::processEvents();
    // After Stop the entries still on their way are not listed.
    if (!xZip->AbortRequested())
        m_entries.add(batch);
}

void frmList::CapColumnWidths()
{
    // A long name or comment would push the other columns out of sight.
    const int cap = std::max(lstMain->viewport()->width() * 2 / 5, Twips::toPixels(MaxAutoWidth));
    for (int column = 0; column < lstMain->columnCount(); ++column)
        if (lstMain->columnWidth(column) > cap)
            lstMain->setColumnWidth(column, cap);
}

void frmList::xZip_ZipComment(QString &sComment)
{
    m_ZipComment = sComment;
}

void frmList::xZip_ZipContentsStatus(short nFilesPercent)
{
    prbGlobalProgress->setValue(nFilesPercent);
}

void frmList::UpdateStatus(const QString &sStatus)
{
    // The status names archives and entries.
    lblStatus->setText(ShownName::escaped(sStatus));
}

void frmList::DisableInterface()
{
    m_interfaceDisabled = true;
    cmdAbort->setEnabled(true);
    prbGlobalProgress->show();
    lblProgress->show();
    placeStatus();
    UpdateCommands();
}

void frmList::EnableInterface()
{
    m_interfaceDisabled = false;
    cmdAbort->setEnabled(false);
    prbGlobalProgress->hide();
    lblProgress->hide();
    placeStatus();
    UpdateCommands();
    FinishDeferredClose();
}

void frmList::FinishDeferredClose()
{
    if (Busy())
        return;
    if (m_listWhenIdle && !(m_closeWhenIdle || m_releaseWhenIdle)) {
        // From the event loop: the operation that ends now may still list its own archive.
        QTimer::singleShot(0, this, [this] {
            if (m_listWhenIdle)
                UpdateZipContentsList();
        });
        return;
    }
    if (!(m_closeWhenIdle || m_releaseWhenIdle))
        return;
    m_closeWhenIdle = m_releaseWhenIdle = false;
    // Closed and released from the event loop, outside every call of this window. Qt
    // drops a second deleteLater, so the window is deleted here.
    QTimer::singleShot(0, qApp, [viewer = QPointer<frmList>(this)] {
        if (!viewer)
            return;
        if (viewer->Busy()) {
            viewer->m_closeWhenIdle = true;
            return;
        }
        viewer->close();
        delete viewer.data();
    });
}

frmResults *frmList::Results()
{
    if (!m_results)
        m_results = new frmResults(this);
    return m_results;
}

void frmList::ReleaseResults()
{
    if (!m_results)
        return;
    delete m_results;
    // The lines of an operation on many entries are not kept as the program's size.
    FreedMemory::giveBack();
}

void frmList::lstMain_Click()
{
    if (!lstMain->currentIndex().isValid())
        return;
    UpdateStatus(xZip->ArchivePath() + QStringLiteral(" (") + signedCount(lstMain->selectedCount()) +
                 QStringLiteral(" of ") + signedCount(lstMain->rowCount()) + QStringLiteral(" items selected)"));
}

void frmList::lstMain_OLEDragDrop(const QMimeData &data)
{
    if (Busy())
        return;
    QStringList files;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    if (files.size() != 1) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Only a single archive can be dropped onto this window!"),
                                      MsgBoxStyle::Exclamation, {}, true);
        return;
    }
    setArchivePath(files.first());
    UpdateZipContentsList();
}

void frmList::picMain_Resize()
{
    if (Twips::fromPixels(picMain->height()) <= 50 || isMinimized())
        return;
    const int gap = Twips::toPixels(ControlGap);
    picStatus->setGeometry(0, picMain->height() - picStatus->height(), picMain->width(), picStatus->height());
    if (picStatus->y() >= 0)
        lstMain->setGeometry(0, 0, picMain->width(), picStatus->y());
    cmdAbort->setGeometry(picStatus->width() - cmdAbort->width() - gap, 0, cmdAbort->width(),
                          picStatus->height() - gap);
    prbGlobalProgress->move(cmdAbort->x() - prbGlobalProgress->width() - gap, prbGlobalProgress->y());
    lblProgress->move(prbGlobalProgress->x() - lblProgress->width() - gap, lblProgress->y());
    placeStatus();
}

void frmList::placeStatus()
{
    // The status takes the strip up to the progress while it shows, else up to Stop.
    const int end = lblProgress->isVisible() ? lblProgress->x() : cmdAbort->x();
    lblStatus->resize(qMax(0, end - Twips::toPixels(ControlGap) - lblStatus->x()), lblStatus->height());
}

bool frmList::event(QEvent *event)
{
    // Never released while the engine's call runs: its events still reach this window.
    if (event->type() == QEvent::DeferredDelete && Busy()) {
        m_releaseWhenIdle = true;
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

bool frmList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picMain && event->type() == QEvent::Resize) {
        picMain_Resize();
    } else if (watched == lstMain->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // The viewer's own copies are no archive to open.
            if (drag->mimeData()->hasUrls() && drag->source() != lstMain)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == lstMain) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            QueuedDrop::act(this, drop->mimeData(), [this](const QMimeData &data) { lstMain_OLEDragDrop(data); });
            return true;
        }
        case QEvent::MouseButtonPress:
            m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            auto *move = static_cast<QMouseEvent *>(event);
            const QModelIndex row = lstMain->indexAt(m_dragStart);
            if ((move->buttons() & Qt::LeftButton) && !DragStarted && !InDblClick && row.isValid()
                && lstMain->isRowSelected(row.row())
                && (move->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                StartEntriesDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            // After the view has made the row current and selected.
            QMetaObject::invokeMethod(this, &frmList::lstMain_DblClick, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton && lstMain->rowCount() > 0)
                m_Commands->ShowPopup(QStringLiteral("mnuPopup"));
            // After the view has taken the click into its selection.
            QMetaObject::invokeMethod(this, &frmList::lstMain_Click, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmList::closeEvent(QCloseEvent *event)
{
    if (Busy()) {
        xZip->setAbortRequested(true);
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
}
