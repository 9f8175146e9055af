/*
 * Runs the disc writer window: files and folders are gathered into an image held by a DiscEngine
 * that the window owns, and the engine writes it to the chosen drive. The constructor builds the
 * controls and menus, connects the engine and ends in Form_Load, which fills the lists. Files come
 * from a configuration's entries or by drag and drop; both ways add to the engine and then call
 * UpdateImage. EnableForm switches between idle and busy, and closeEvent obeys the flag it sets.
 * Layout is calculated in twips and converted to pixels when a control is placed.
 */
#include "program/disc/frmwritedisc.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/disc/discengine.h"
#include "platform/system/nativename.h"
#include "platform/profile/inifile.h"
#include "program/disc/writerlists.h"
#include "program/store/openbackup.h"
#include "program/store/programwindows.h"
#include "program/ui/designplace.h"
#include "program/ui/imagelist.h"
#include "program/ui/listview.h"
#include "program/ui/screenfit.h"
#include "program/ui/queueddrop.h"
#include "program/ui/statusbar.h"
#include "program/ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace {

const QString WriteDiscWindow = QStringLiteral("frmWriteDisc");
const QString NewDisc = QStringLiteral("New Disc");

// The window's client area and its status bar, in twips.
constexpr int ClientWidth = 8655;
constexpr int ClientHeight = 7935;
// The status bar takes what is left below this line: 7935 - 7590 = 345 twips.
constexpr int StatusTop = 7590;

using DesignPlace::placed;

// The source pattern that adds the contents of a folder.
QString folderPattern(const QString &folder)
{
    return folder.endsWith(u'/') ? folder + QStringLiteral("*.*") : folder + QStringLiteral("/*.*");
}

QLabel *label(const QString &text, QWidget *parent, const QString &name, const QRect &twips,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *control = placed(new QLabel(text, parent), name, twips);
    control->setAlignment(alignment);
    return control;
}

QCheckBox *checkBox(const QString &text, QWidget *parent, const QString &name, const QRect &twips, bool checked)
{
    auto *control = placed(new QCheckBox(text, parent), name, twips);
    control->setChecked(checked);
    return control;
}

int twipsOf(int pixels)
{
    return Twips::fromPixels(pixels);
}

// Label edits of the tree and the list: the window decides whether an edit of the tree
// may begin, and takes the typed name once the editor has closed.
class LabelEdit : public QStyledItemDelegate
{
public:
    // The view becomes the delegate's parent and so deletes it. The delegate only borrows the
    // form, which outlives its views.
    LabelEdit(frmWriteDisc *form, QTreeWidget *view)
        : QStyledItemDelegate(view)
        , m_form(form)
        , m_view(view)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Only the tree asks the window first; edits in the list start without a question.
        // Returning no editor is how a delegate tells Qt that the edit does not take place.
        if (m_view == m_form->tvwDirectories) {
            bool cancel = false;
            m_form->BeforeLabelEdit(cancel);
            if (cancel)
                return nullptr;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        // The text is copied now because the editor is gone by the time the queued call runs.
        const QString typed = line->text();
        // A plain index could point at the wrong row after the views are refreshed. A persistent
        // one follows its row, or turns invalid when the row is removed.
        const QPersistentModelIndex edited(index);
        // The rename refreshes the views, so it runs once the editor is gone.
        QMetaObject::invokeMethod(
            m_form,
            [form = m_form, view = m_view, model, edited, typed] {
                // AfterLabelEdit can refuse the name through cancel. If its refresh replaced the
                // row, the index is invalid and nothing is written, since the row to be changed no
                // longer exists.
                bool cancel = false;
                form->AfterLabelEdit(view, cancel, typed);
                if (!cancel && edited.isValid())
                    model->setData(edited, typed);
            },
            Qt::QueuedConnection);
    }

private:
    frmWriteDisc *m_form;
    QTreeWidget *m_view;
};

} // namespace

frmWriteDisc::frmWriteDisc(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
{
    setObjectName(WriteDiscWindow);
    setWindowTitle(QStringLiteral("Pendrel CD Writer"));
    // The loader creates the window with new and gives it no parent, so closing it is what frees
    // it, along with the engine and controls that are its children.
    setAttribute(Qt::WA_DeleteOnClose);
    // The design's font, so that captions fit their places.
    setFont(DesignPlace::classicFont(font()));
    // The engine must exist before connectEngine and Form_Load, which both use it.
    CDWriterXP1 = new DiscEngine(this);
    CDWriterXP1->setObjectName(QStringLiteral("CDWriterXP1"));
    buildControls();
    // The menus come before the window's size is fixed, because the menu bar's height is part of
    // it, and before Form_Load, whose EnableForm call switches the menus.
    buildMenus();
    connectEngine();
    // Fixed single border: the client area and the menu bar, nothing to resize.
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(ClientWidth),
                                         menuBar()->sizeHint().height() + Twips::toPixels(ClientHeight)));
    Form_Load();
}

frmWriteDisc::~frmWriteDisc() = default;

void frmWriteDisc::install()
{
    ProgramWindows::setLoader(WriteDiscWindow, [] { return new frmWriteDisc; });
}

void frmWriteDisc::buildControls()
{
    auto *client = new QWidget(this);
    // The client widget ends where the status bar begins, since the main window places that bar
    // below its central widget.
    client->setFixedSize(Twips::toPixels(ClientWidth), Twips::toPixels(StatusTop));
    setCentralWidget(client);

    lblRecorder = label(QStringLiteral("Drive:"), client, QStringLiteral("lblRecorder"), QRect(0, 165, 495, 225),
                        Qt::AlignRight | Qt::AlignVCenter);
    cboDevices = placed(new QComboBox(client), QStringLiteral("cboDevices"), QRect(525, 75, 2835, 315));
    lblWriteSpeed = label(QStringLiteral("Write Speed"), client, QStringLiteral("lblWriteSpeed"),
                          QRect(3375, 135, 975, 255), Qt::AlignRight | Qt::AlignVCenter);
    cboWriteSpeed = placed(new QComboBox(client), QStringLiteral("cboWriteSpeed"), QRect(4410, 75, 1095, 315));
    cboConfigList = placed(new QComboBox(client), QStringLiteral("cboConfigList"), QRect(5760, 60, 1995, 315));
    cmdGetFiles = placed(new QPushButton(QStringLiteral("Get Files"), client), QStringLiteral("cmdGetFiles"),
                         QRect(7800, 60, 795, 315));
    // Stays off until a configuration is chosen; cboConfigList_Click and EnableForm apply the same
    // condition.
    cmdGetFiles->setEnabled(false);
    Line1 = placed(new QFrame(client), QStringLiteral("Line1"), QRect(30, 0, ClientWidth - 60, 15));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setStyleSheet(QStringLiteral("color: black"));
    lblImageFileTitle = label(QStringLiteral(" Image Files - Drag and Drop Files or Folders"), client,
                              QStringLiteral("lblImageFileTitle"), QRect(45, 450, 8655, 270));
    lblImageFileTitle->setFrameShape(QFrame::Box);
    lblImageFileTitle->setAutoFillBackground(true);
    QPalette titlePalette = lblImageFileTitle->palette();
    titlePalette.setColor(QPalette::Window, QColor(0xFF, 0xC0, 0xFF));
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    lblImageFileTitle->setPalette(titlePalette);

    ImageList1 = new ImageList(QSize(16, 16), this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    ImageList1->add(style()->standardPixmap(QStyle::SP_DriveCDIcon), QStringLiteral("CD"));
    ImageList1->add(style()->standardPixmap(QStyle::SP_DirClosedIcon), QStringLiteral("CLOSEDFOLDER"));
    ImageList1->add(style()->standardPixmap(QStyle::SP_DirOpenIcon), QStringLiteral("OPENFOLDER"));
    ImageList1->add(style()->standardPixmap(QStyle::SP_FileIcon), QStringLiteral("FILE"));

    tvwDirectories = placed(new QTreeWidget(client), QStringLiteral("tvwDirectories"), QRect(60, 750, 3195, 4335));
    tvwDirectories->setHeaderHidden(true);
    // Clicks and keys do not open an editor by themselves, so a label edit has to be started from
    // code. The delegate then decides whether it goes ahead.
    tvwDirectories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwDirectories->setItemDelegate(new LabelEdit(this, tvwDirectories));
    imgSplitter = placed(new QFrame(client), QStringLiteral("imgSplitter"), QRect(3300, 750, 90, 4335));
    imgSplitter->setCursor(Qt::SizeHorCursor);
    // The grey bar that follows the mouse during a drag. The real splitter and the two views stay
    // where they are until the button is released.
    picSplitter = placed(new QFrame(client), QStringLiteral("picSplitter"), QRect(3465, 750, 120, 4335));
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(grey);
    picSplitter->hide();
    lvwImageFiles = placed(new ListView(client), QStringLiteral("lvwImageFiles"), QRect(3630, 765, 4950, 4335));
    lvwImageFiles->setView(ListView::lvwReport);
    lvwImageFiles->addColumn(QStringLiteral("File Name"));
    lvwImageFiles->addColumn(QStringLiteral("Size"), ListView::lvwColumnRight);
    lvwImageFiles->addColumn(QStringLiteral("Date"));
    lvwImageFiles->header()->resizeSection(0, Twips::toPixels(2100));
    lvwImageFiles->header()->resizeSection(1, Twips::toPixels(1200));
    lvwImageFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwImageFiles->setItemDelegate(new LabelEdit(this, lvwImageFiles));
    // The filters are installed once both views exist, because eventFilter compares each watched
    // object with the viewports of both.
    for (QTreeWidget *view : {tvwDirectories, static_cast<QTreeWidget *>(lvwImageFiles)}) {
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // Drops and mouse presses reach the viewport and not the view around it, so the filter has
        // to sit there.
        view->viewport()->installEventFilter(this);
    }
    imgSplitter->installEventFilter(this);

    fraDiscProperties = placed(new QGroupBox(QStringLiteral("Write Options"), client),
                               QStringLiteral("fraDiscProperties"), QRect(120, 5160, 4875, 2295));
    lblVolIdentifier = label(QStringLiteral("Volume Identifier"), fraDiscProperties,
                             QStringLiteral("lblVolIdentifier"), QRect(360, 285, 1305, 255));
    txtVolIdentifier = placed(new QLineEdit(NewDisc, fraDiscProperties), QStringLiteral("txtVolIdentifier"),
                              QRect(1620, 240, 2940, 300));
    // Holds typed labels to the engine's own limit, so cmdWriteDisc_Click can hand over the text
    // without checking its length.
    txtVolIdentifier->setMaxLength(DiscEngine::VolumeLabelMax);
    chkMultiSession = checkBox(QStringLiteral("Multisession"), fraDiscProperties, QStringLiteral("chkMultiSession"),
                               QRect(390, 600, 3555, 195), false);
    // EnableForm leaves this box out of its list, so the end of a busy spell does not switch it on
    // by accident.
    chkMultiSession->setEnabled(false);
    chkMultiSession->setToolTip(QStringLiteral("Import previous session to enable multisession"));
    chkUseJoliet = checkBox(QStringLiteral("Include Joliet Directories (64 char file names)"), fraDiscProperties,
                            QStringLiteral("chkUseJoliet"), QRect(390, 870, 3555, 195), true);
    chkCacheImage = checkBox(QStringLiteral("Cache Image Before Writing"), fraDiscProperties,
                             QStringLiteral("chkCacheImage"), QRect(390, 1140, 4185, 195), true);
    chkFinalizeDisc = checkBox(QStringLiteral("Finalize Disc (No Further Writing Possible)"), fraDiscProperties,
                               QStringLiteral("chkFinalizeDisc"), QRect(390, 1410, 3840, 195), false);
    chkTestWrite = checkBox(QStringLiteral("Test Write Mode (Data will not be written to the media)"),
                            fraDiscProperties, QStringLiteral("chkTestWrite"), QRect(390, 1680, 4170, 195), false);
    chkUseBurnProof = checkBox(QStringLiteral("Use Burn Proof"), fraDiscProperties, QStringLiteral("chkUseBurnProof"),
                               QRect(390, 1950, 4170, 195), false);

    // A caption wider than its design place (the desktop's font is wider than the
    // design's) takes the room up to the frame's edge; a tick box taller than the
    // design's height (the desktop style's box) takes its row's height.
    constexpr int RowTwips = 270;
    // Takes in the tick boxes created above, so a new one has to be added to the frame before this
    // loop to get the same treatment.
    for (QCheckBox *box : fraDiscProperties->findChildren<QCheckBox *>()) {
        // In twips, a box at 390 in the frame of 4875 has room for 4875 - 390 - 60 = 4425. The
        // Joliet box, designed 3555 wide, grows to 4000 if its caption needs that, stops at 4425
        // if it needs 5000, and keeps 3555 if it needs less.
        const int room = fraDiscProperties->width() - box->x() - Twips::toPixels(60);
        box->resize(qBound(box->width(), box->sizeHint().width(), room),
                    qBound(box->height(), box->sizeHint().height(), Twips::toPixels(RowTwips)));
    }

    lblTrackWritten = label(QStringLiteral("Track Written"), client, QStringLiteral("lblTrackWritten"),
                            QRect(5280, 5190, 1005, 225));
    prgTrackProgress = placed(new QProgressBar(client), QStringLiteral("prgTrackProgress"), QRect(5250, 5415, 3105, 300));
    lblTotalWritten = label(QStringLiteral("Total Written"), client, QStringLiteral("lblTotalWritten"),
                            QRect(5250, 5790, 1065, 225));
    prgTotalProgress = placed(new QProgressBar(client), QStringLiteral("prgTotalProgress"), QRect(5250, 6015, 3105, 300));
    for (QProgressBar *bar : {prgTrackProgress, prgTotalProgress}) {
        // Both bars count in percent.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    for (QLabel *caption : {lblTrackWritten, lblTotalWritten})
        caption->resize(qMax(caption->width(), caption->sizeHint().width()), caption->height());
    lblReadBuffer = label(QStringLiteral("ReadBuffer%:"), client, QStringLiteral("lblReadBuffer"),
                          QRect(5310, 6540, 1545, 225));
    lblDriveBuffer = label(QStringLiteral("Drive Buffer%:"), client, QStringLiteral("lblDriveBuffer"),
                           QRect(6870, 6540, 1545, 225));
    cmdWriteDisc = placed(new QPushButton(QStringLiteral("&Write Disc"), client), QStringLiteral("cmdWriteDisc"),
                          QRect(5340, 7020, 1455, 375));
    cmdCancel = placed(new QPushButton(QStringLiteral("&Cancel"), client), QStringLiteral("cmdCancel"),
                       QRect(6840, 7020, 1455, 375));

    // Panels 2 and 3 hold the counts; panel 1 the rest of the bar.
    sbrStatus = new StatusBar({Twips::toPixels(1800), Twips::toPixels(1800)}, this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    sbrStatus->setFixedHeight(Twips::toPixels(ClientHeight - StatusTop));
    setStatusBar(sbrStatus);

    // The activated signal comes only from a choice made by the user. Code that sets a row itself
    // must therefore call the matching click method, as LoadDriveCombo does.
    connect(cboDevices, &QComboBox::activated, this, [this] { cboDevices_Click(); });
    connect(cboWriteSpeed, &QComboBox::activated, this, [this] { cboWriteSpeed_Click(); });
    connect(cboConfigList, &QComboBox::activated, this, [this] { cboConfigList_Click(); });
    connect(cmdGetFiles, &QPushButton::clicked, this, [this] { cmdGetFiles_Click(); });
    connect(cmdWriteDisc, &QPushButton::clicked, this, [this] { cmdWriteDisc_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(tvwDirectories, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { LoadFileList(nodeKey(item)); });
    // The root node shows the volume identifier as it is typed.
    connect(txtVolIdentifier, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The root may not exist yet, so a missing node is skipped.
        if (QTreeWidgetItem *root = node(QStringLiteral("/")))
            root->setText(0, text);
    });
}

void frmWriteDisc::buildMenus()
{
    const auto item = [this](QMenu *menu, const QString &text, const QString &name,
                             const QKeySequence &keys = {}) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        // Without a key argument the sequence is empty, which leaves the entry without a shortcut.
        action->setShortcut(keys);
        return action;
    };
    const auto separator = [](QMenu *menu, const QString &name) {
        QAction *action = menu->addSeparator();
        action->setObjectName(name);
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // Copy and Cut stay with the text boxes: neither entry takes their keys.
    mnuFileClear = item(mnuFile, QStringLiteral("Clear All Items"), QStringLiteral("mnuFileClear"));
    mnuFileSep1 = separator(mnuFile, QStringLiteral("mnuFileSep1"));
    mnuFileRemoveDir = item(mnuFile, QStringLiteral("Remove Directory"), QStringLiteral("mnuFileRemoveDir"));
    mnuFileRenameDir = item(mnuFile, QStringLiteral("Rename Directory"), QStringLiteral("mnuFileRenameDir"));
    mnuFileRemoveFile = item(mnuFile, QStringLiteral("Remove File"), QStringLiteral("mnuFileRemoveFile"));
    mnuFileRenameFile = item(mnuFile, QStringLiteral("Rename File"), QStringLiteral("mnuFileRenameFile"));
    mnuFileSep2 = separator(mnuFile, QStringLiteral("mnuFileSep2"));
    mnuFileSaveImageAsISO =
        item(mnuFile, QStringLiteral("&Save Image as ISO File..."), QStringLiteral("mnuFileSaveImageAsISO"));
    mnuFileWriteDiscFromISO =
        item(mnuFile, QStringLiteral("&Write Disc from ISO File..."), QStringLiteral("mnuFileWriteDiscFromISO"));
    mnuFileSep3 = separator(mnuFile, QStringLiteral("mnuFileSep3"));
    mnuFileExit = item(mnuFile, QStringLiteral("Exit"), QStringLiteral("mnuFileExit"), QKeySequence::Close);

    mnuCDRecorder = menuBar()->addMenu(QStringLiteral("&CD-Recorder"));
    mnuCDRecorder->setObjectName(QStringLiteral("mnuCDRecorder"));
    mnuCDRecorderEject =
        item(mnuCDRecorder, QStringLiteral("Eject"), QStringLiteral("mnuCDRecorderEject"), QKeySequence(Qt::CTRL | Qt::Key_J));
    mnuCDRecorderCloseTray = item(mnuCDRecorder, QStringLiteral("Close Tray"), QStringLiteral("mnuCDRecorderCloseTray"),
                                  QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuCDRecorderDiscInfo =
        item(mnuCDRecorder, QStringLiteral("Disc Information..."), QStringLiteral("mnuCDRecorderDiscInfo"));
    mnuCDRecorderEraseDisc = item(mnuCDRecorder, QStringLiteral("Erase Disc..."), QStringLiteral("mnuCDRecorderEraseDisc"));
    mnuCDRecorderImportPreviousSession = item(mnuCDRecorder, QStringLiteral("Import Previous Session"),
                                              QStringLiteral("mnuCDRecorderImportPreviousSession"));

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout = item(mnuHelp, QStringLiteral("About"), QStringLiteral("mnuHelpAbout"));

    // Pairs each entry with the method it runs. The methods take no argument, so the checked state
    // that triggered carries is dropped. A new entry needs a row here, or choosing it does
    // nothing.
    const QList<std::pair<QAction *, void (frmWriteDisc::*)()>> commands = {
        {mnuFileClear, &frmWriteDisc::mnuFileClear_Click},
        {mnuFileRemoveDir, &frmWriteDisc::mnuFileRemoveDir_Click},
        {mnuFileRenameDir, &frmWriteDisc::mnuFileRenameDir_Click},
        {mnuFileRemoveFile, &frmWriteDisc::mnuFileRemoveFile_Click},
        {mnuFileRenameFile, &frmWriteDisc::mnuFileRenameFile_Click},
        {mnuFileSaveImageAsISO, &frmWriteDisc::mnuFileSaveImageAsISO_Click},
        {mnuFileWriteDiscFromISO, &frmWriteDisc::mnuFileWriteDiscFromISO_Click},
        {mnuFileExit, &frmWriteDisc::mnuFileExit_Click},
        {mnuCDRecorderEject, &frmWriteDisc::mnuCDRecorderEject_Click},
        {mnuCDRecorderCloseTray, &frmWriteDisc::mnuCDRecorderCloseTray_Click},
        {mnuCDRecorderDiscInfo, &frmWriteDisc::mnuCDRecorderDiscInfo_Click},
        {mnuCDRecorderEraseDisc, &frmWriteDisc::mnuCDRecorderEraseDisc_Click},
        {mnuCDRecorderImportPreviousSession, &frmWriteDisc::mnuCDRecorderImportPreviousSession_Click},
        {mnuHelpAbout, &frmWriteDisc::mnuHelpAbout_Click},
    };
    for (const auto &[action, command] : commands)
        connect(action, &QAction::triggered, this, command);
}

void frmWriteDisc::Form_Load()
{
    // The writers come first, because EnableForm asks the engine whether the selected one supports
    // burn protection.
    LoadDriveCombo();
    // Leaves no configuration selected, so the EnableForm call below keeps Get Files disabled.
    LoadConfigList();
    CDWriterXP1->ClearImage();
    EnableForm(true);
    // Runs last and places the title, the views and the splitter for the window's final size.
    Form_Resize();
}

void frmWriteDisc::closeEvent(QCloseEvent *event)
{
    // While the engine writes the window stays, without a word.
    if (!mblnUnloadOk) {
        // The flag follows EnableForm: cleared when the form goes busy and set again when it is
        // released.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmWriteDisc::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The layout is redone when the window returns from being minimised or changes state
    // otherwise; minimising itself needs none.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        Form_Resize();
}

// LoadDriveCombo runs inside the constructor and can only note that no writer was found. The first
// show reports it and clears the note in one step, so later show events stay quiet. The zero timer
// lets this event finish before the box opens.
void frmWriteDisc::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Asked while the window loads, the box would stand where no window yet is.
    if (std::exchange(m_NoWriterToTell, false))
        QTimer::singleShot(0, this, [this] {
            message(QStringLiteral("There are no compatible CDR drives reported.\nSome older CDR drives are not "
                                   "currently supported."),
                    MsgBoxStyle::Information);
        });
}

int frmWriteDisc::message(const QString &text, int style)
{
    return SystemMessageBox::show(this, text, style);
}

QString frmWriteDisc::withReason(const QString &text) const
{
    // The engine's explanation goes on a line of its own below the text. When it has none, the
    // text stands alone, without a trailing line break.
    const QString reason = CDWriterXP1->DeviceErrorData();
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

// Writers, speeds and the busy state ---------------------------------------------------

void frmWriteDisc::LoadDriveCombo()
{
    cboDevices->clear();
    // -1 stands for no usable writer, and cmdWriteDisc_Click refuses to start on it. It is set
    // first so that it holds when the list turns out empty.
    mintCurrentDrive = -1;
    {
        const QSignalBlocker quiet(cboDevices);
        // Rows are added in the engine's order, so a row number is also the device index that
        // cboDevices_Click passes to SelectDevice.
        for (int index = 0; index < CDWriterXP1->DeviceCount(); ++index)
            cboDevices->addItem(WriterLists::deviceRow(*CDWriterXP1, index));
    }
    // The list shows each writer's row whole, however narrow the box.
    cboDevices->view()->setMinimumWidth(cboDevices->view()->sizeHintForColumn(0) +
                                        2 * cboDevices->view()->frameWidth());
    m_NoWriterToTell = cboDevices->count() == 0;
    if (m_NoWriterToTell)
        return;
    // Setting the row from code sends no activated signal, so the click method is called by hand
    // to select the first writer in the engine.
    cboDevices->setCurrentIndex(0);
    cboDevices_Click();
}

void frmWriteDisc::cboDevices_Click()
{
    // If the engine refuses the device, the current drive becomes -1 even though the box still
    // shows its row.
    mintCurrentDrive = CDWriterXP1->SelectDevice(qint16(cboDevices->currentIndex()))
        ? qint16(cboDevices->currentIndex()) : qint16(-1);
    // Must follow SelectDevice, since the list is filled up to the highest speed of the writer now
    // selected.
    LoadWriteSpeedCombo();
    // After every change of writer the protection is off until the user ticks it.
    chkUseBurnProof->setEnabled(CDWriterXP1->BurnProofSupported());
    chkUseBurnProof->setChecked(false);
}

void frmWriteDisc::LoadWriteSpeedCombo()
{
    {
        const QSignalBlocker quiet(cboWriteSpeed);
        WriterLists::fillSpeedList(*cboWriteSpeed, CDWriterXP1->MaxWriteSpeed());
    }
    // Hands the speed that filling the list left selected to the same code that handles a choice
    // by the user.
    cboWriteSpeed_Click();
}

void frmWriteDisc::cboWriteSpeed_Click()
{
    // The number comes from the row's data and not from its text, so the wording of a speed row
    // can change. The default row is recognised by its text, which must match the constant.
    if (cboWriteSpeed->currentText() != WriterLists::DefaultSpeed)
        CDWriterXP1->SetWriteSpeed(qint16(cboWriteSpeed->currentData().toInt()));
}

// Takes the window from idle to busy or back. Every control is set outright and nothing is
// counted, so two calls with false are undone by a single call with true.
void frmWriteDisc::EnableForm(bool blnEnable)
{
    for (QMenu *menu : {mnuFile, mnuCDRecorder, mnuHelp})
        menu->menuAction()->setEnabled(blnEnable);
    for (QWidget *control : std::initializer_list<QWidget *>{
             cboDevices, cboWriteSpeed, lvwImageFiles, tvwDirectories, cmdWriteDisc, chkCacheImage, chkFinalizeDisc,
             chkTestWrite, chkUseJoliet, txtVolIdentifier, cboConfigList})
        control->setEnabled(blnEnable);
    // Get Files would empty the image the engine is writing.
    cmdGetFiles->setEnabled(blnEnable && !cboConfigList->currentText().isEmpty());
    // The writer's support is asked for again here; a plain enable would offer the option on a
    // drive that lacks it.
    chkUseBurnProof->setEnabled(blnEnable && CDWriterXP1->BurnProofSupported());
    // Cancel runs opposite to the rest: it can be clicked only while the form is busy.
    cmdCancel->setEnabled(!blnEnable);
    mblnUnloadOk = blnEnable;
    if (blnEnable)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
    // Shows the new state before the caller goes on. Waiting events are handled inside this call
    // too, so slots can run here; that is why the controls and the unload flag are set beforehand.
    QCoreApplication::processEvents();
}

// Configurations, adding and writing ------------------------------------------------

void frmWriteDisc::LoadConfigList()
{
    // The names are copied from the main window's list. Without a main window or without that
    // list, the box stays empty and Get Files stays off.
    QWidget *main = ProgramWindows::mainWindow();
    auto *configurations = main ? main->findChild<QTreeWidget *>(QStringLiteral("lvConfig")) : nullptr;
    if (!configurations)
        return;
    const int count = configurations->topLevelItemCount();
    const QSignalBlocker quiet(cboConfigList);
    for (int row = 0; row < count; ++row)
        cboConfigList->addItem(configurations->topLevelItem(row)->text(0));
    // A combo box selects the first row added to an empty list. Removing that selection makes the
    // user choose a configuration before Get Files is enabled.
    cboConfigList->setCurrentIndex(-1);
}

void frmWriteDisc::cboConfigList_Click()
{
    cmdGetFiles->setEnabled(!cboConfigList->currentText().isEmpty());
}

void frmWriteDisc::cmdGetFiles_Click()
{
    // Get Files replaces the image; it does not add to what was gathered before. OLEDragDrop, by
    // contrast, adds to it.
    CDWriterXP1->ClearImage();
    const QString target = selectedImageFolder();
    const IniFile file = IniFile::load(modFunctions::ConfigurationPath(cboConfigList->currentText()));
    // Entries are numbered from 1 and read until the first empty value. With keys 1, 2 and 4
    // present, the loop stops at 3 and never reaches 4.
    for (int key = 1;; ++key) {
        // Sources are read whole: a long path cut short would name another file.
        const QString value = NativeName::fromStorable(file.value(QStringLiteral("Entries"), QString::number(key)));
        if (value.isEmpty())
            break;
        // The source list keeps a folder as its path, or as its path and "*".
        if (value.endsWith(u'*') || IsPathDirectory(value)) {
            const QString folder = value.endsWith(u'*') ? value.chopped(1) : value;
            CDWriterXP1->AddDirectory(target + u'/' + GetPathItem(folder), folderPattern(folder));
        } else {
            CDWriterXP1->AddFile(GetPathItem(value), value);
        }
    }
    // Called once after the loop, so a long list of entries does not refresh the window for each
    // of them.
    UpdateImage();
}

// Adds dropped files and folders to the image folder selected in the window. Addresses that are
// not local files are passed over, so a mixed drop still adds its local part.
void frmWriteDisc::OLEDragDrop(const QMimeData *Data)
{
    QStringList paths;
    if (Data && Data->hasUrls()) {
        for (const QUrl &url : Data->urls()) {
            if (url.isLocalFile())
                paths.append(QDir::cleanPath(url.toLocalFile()));
        }
    }
    // Nothing usable was dropped, so the cursor and the image stay as they are.
    if (paths.isEmpty())
        return;
    setCursor(Qt::WaitCursor);
    OperationCancelled = false;
    // The target is read once before anything is added, so the whole drop goes into the same
    // folder.
    const QString target = selectedImageFolder();
    for (const QString &path : std::as_const(paths)) {
        const QString name = GetLastPathItem(path);
        if (IsPathDirectory(path))
            CDWriterXP1->AddDirectory(target + u'/' + name, folderPattern(path));
        else
            CDWriterXP1->AddFile(target + u'/' + name, path);
    }
    UpdateImage();
    unsetCursor();
}

// Starts the write after a chain of checks, each of which ends the attempt: a selected drive, a
// ready disc, and discMayBeWritten. Only then are the options handed to the engine.
void frmWriteDisc::cmdWriteDisc_Click()
{
    if (mintCurrentDrive == -1) {
        message(QStringLiteral("A drive is not selected or does not exist."), MsgBoxStyle::Information);
        return;
    }
    if (!CDWriterXP1->MediaReady()) {
        message(QStringLiteral("Please Insert Writable Media before continuing!"), MsgBoxStyle::Information);
        return;
    }
    if (chkMultiSession->isChecked())
        mnuCDRecorderImportPreviousSession_Click();
    if (!discMayBeWritten(true))
        return;
    CDWriterXP1->TrackMode = 1;
    // From here the options are copied from the controls to the engine, so what counts is their
    // state at the start and not when they were ticked. All of them must be set before StartWrite.
    CDWriterXP1->CloseDiscAfterWrite = chkFinalizeDisc->isChecked();
    CDWriterXP1->CheckFreeSpace = true;
    CDWriterXP1->setJolietNames(chkUseJoliet->isChecked());
    CDWriterXP1->setVolumeLabel(txtVolIdentifier->text());
    CDWriterXP1->SimulateWrite = chkTestWrite->isChecked();
    CDWriterXP1->CacheImage = chkCacheImage->isChecked();
    CDWriterXP1->UseBurnProof(chkUseBurnProof->isChecked());
    // A false result means the write never began, so it is reported here together with the
    // engine's reason.
    if (!CDWriterXP1->StartWrite())
        message(withReason(QStringLiteral("Disc Write could not be started.")), MsgBoxStyle::Critical);
}

void frmWriteDisc::cmdCancel_Click()
{
    // The message appears first, because the engine may need time to stop.
    sbrStatus->setPanelText(1, QStringLiteral("Aborting Write...Please Wait!"));
    // This only asks for the end. The form is not released here, so the window cannot be closed
    // until EnableForm(true) runs.
    CDWriterXP1->CancelWrite();
}

// Layout and splitter ---------------------------------------------------------------

void frmWriteDisc::Form_Resize()
{
    // SizeControls keeps the splitter 1500 twips from either edge. At a width of 3000 those two
    // limits meet, and below it they would contradict each other.
    if (twipsOf(width()) < 3000)
        resize(Twips::toPixels(3000), height());
    // Passes the splitter's present place, so the division between the views is kept unless the
    // limits force it to move.
    SizeControls(twipsOf(imgSplitter->x()));
}

int frmWriteDisc::clientWidth() const
{
    // The title's parent is the client widget, whose width is returned in twips for use with the
    // design's measures.
    return twipsOf(lblImageFileTitle->parentWidget()->width());
}

// Lays out the title, the tree, the splitter and the list for a splitter at x, in twips. Sizes are
// read back from the controls, so pixel rounding can shift a value slightly.
void frmWriteDisc::SizeControls(int x)
{
    const int width = clientWidth();
    // With a client width of 8655 the splitter stays between 1500 and 7155, so neither view can be
    // squeezed away.
    if (x < 1500)
        x = 1500;
    if (x > width - 1500)
        x = width - 1500;
    const int splitterWidth = twipsOf(imgSplitter->width());
    const int treeLeft = 20;
    const int titleLeft = treeLeft;
    const QRect title(titleLeft, twipsOf(lblImageFileTitle->y()), width - 140, twipsOf(lblImageFileTitle->height()));
    // The views start directly under the title: 450 + 270 = 720 in the design.
    const int top = title.y() + title.height();
    // The tree's height is kept and given to the splitter and the list as well, so the three stay
    // equally tall.
    const int height = twipsOf(tvwDirectories->height());
    lblImageFileTitle->setGeometry(DesignPlace::toPixels(title));
    tvwDirectories->setGeometry(DesignPlace::toPixels(QRect(treeLeft, top, x, height)));
    imgSplitter->setGeometry(DesignPlace::toPixels(QRect(x, top, splitterWidth, height)));
    lvwImageFiles->setGeometry(
        DesignPlace::toPixels(QRect(x + splitterWidth, top, width - (x + splitterWidth) - 100, height)));
}

// Handles two kinds of watched object: the splitter, whose drag is carried out here, and the
// viewports of the two views, for drops and the context menu. True swallows an event; false lets
// the control handle it as usual.
bool frmWriteDisc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The bar starts at the splitter's place, half as wide and 20 twips shorter: 45 by
            // 4315 for a splitter of 90 by 4335. A press without any movement therefore leaves the
            // division where it was.
            picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(),
                                     Twips::toPixels(twipsOf(imgSplitter->width()) / 2),
                                     imgSplitter->height() - Twips::toPixels(20));
            picSplitter->show();
            picSplitter->raise();
            mblnMoving = true;
            return true;
        case QEvent::MouseMove:
            if (mblnMoving) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // The mouse position is relative to the splitter, which does not move during the
                // drag, so the sum gives the place in the client area: 3300 + 700 = 4000.
                const int position = twipsOf(imgSplitter->x()) + twipsOf(qRound(mouse->position().x()));
                const int width = clientWidth();
                // The bar may come within 500 twips of an edge, closer than SizeControls allows.
                // Let go at 500, the splitter ends up at 1500.
                const int left = position < 500 ? 500 : position > width - 500 ? width - 500 : position;
                picSplitter->move(Twips::toPixels(left), picSplitter->y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            // Takes the bar's last place as the new division; SizeControls then moves the splitter
            // and both views at once.
            SizeControls(twipsOf(picSplitter->x()));
            picSplitter->hide();
            mblnMoving = false;
            return true;
        default:
            // Painting and other events of the splitter go on to the frame itself.
            return false;
        }
    }
    QWidget *control = nullptr;
    if (watched == tvwDirectories->viewport())
        control = tvwDirectories;
    else if (watched == lvwImageFiles->viewport())
        control = lvwImageFiles;
    // Anything else that is watched goes to the base class.
    if (!control)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt derives the enter and move events from QDropEvent, so one cast serves both.
        auto *drag = static_cast<QDropEvent *>(event);
        // Only data with addresses is accepted. A drag that is turned down here shows the user at
        // once that a drop would do nothing.
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        // OLEDragDrop gets its data from the callback's argument and not from the event, which is
        // no longer valid once this filter has returned.
        QueuedDrop::act(this, drop->mimeData(), [this](const QMimeData &data) { OLEDragDrop(&data); });
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons go on to the view, so selecting with the left button works as usual.
        if (mouse->button() != Qt::RightButton)
            return false;
        // The menu is told which view was clicked and where on the screen, since the event's own
        // position refers to the viewport.
        ShowContextMenu(control, mouse->globalPosition().toPoint());
        return true;
    }
    default:
        return false;
    }
}
