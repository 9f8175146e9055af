#include "program/mainwindow/frmmain.h"

#include "listbox/mllistbox.h"
#include "platform/controls/commandframe.h"
#include "platform/disc/discengine.h"
#include "platform/desktop/trayicon.h"
#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"
#include "platform/ole/propertybag.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/disc/cdrwoptions.h"
#include "program/disc/rundiscstep.h"
#include "program/mainwindow/handoverreceiver.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/mainwindow/modsummary.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/run/archivemarks.h"
#include "program/run/runscope.h"
#include "program/run/modverify.h"
#include "program/run/pendingarchive.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/datetext.h"
#include "program/settings/destinationpanel.h"
#include "program/settings/optionpages.h"
#include "program/settings/schedulepanel.h"
#include "program/settings/sourcepanel.h"
#include "program/store/commandline.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/refusalnotice.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/singleinstance.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/apppath.h"
#include "program/store/openbackup.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/mlistview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/stringtable.h"
#include "program/ui/animations.h"
#include "program/ui/cdlg.h"
#include "program/ui/changemarking.h"
#include "program/ui/designplace.h"
#include "program/ui/elidedlabel.h"
#include "program/ui/imagelist.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/ui/pb.h"
#include "program/ui/smartedge.h"
#include "program/ui/statusbar.h"
#include "program/ui/storeddesign.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"
#include "program/wizard/noticewindow.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSessionManager>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

template <typename Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

// A tab's page whose controls keep the room they need where the window is smaller than
// its design: the page scrolls in its tab. The tab's background shows through.
QScrollArea *scrollingPage()
{
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(new QWidget);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->widget()->setAutoFillBackground(false);
    return scroller;
}

QTimer *timer(QObject *parent, const char *name, int interval, bool singleShot)
{
    auto *made = named(new QTimer(parent), name);
    made->setInterval(interval);
    made->setSingleShot(singleShot);
    return made;
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The program's picture is the icon of every window without one of its own: the
    // main window, the tool windows and every message box and question they show.
    QApplication::setWindowIcon(QIcon(MainWindowPictures::applicationPicture(32)));
    resize(Twips::toPixels(9000), Twips::toPixels(3500));

    // The zip engines of runs and tests, and of the sizing a preview does beside a run.
    XZip = new ZipEngine(this);
    XZip->setObjectName(QStringLiteral("XZip"));
    XZipPreview = new ZipEngine(this);
    XZipPreview->setObjectName(QStringLiteral("XZipPreview"));
    modCommon::setConfigurationCheck(modVerify::VerifyErrors);

    buildImageLists();
    buildControls();
    buildCommands();
    ConnectRun();
    ConnectTray();
    ConnectCommandTimers();
    modCommon::SetTipTags(this);

    // Logging out asks the window to close as the session's end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        m_UnloadMode = BySession;
        const bool closed = close();
        m_UnloadMode = -1;
        if (!closed && manager.allowsInteraction())
            manager.cancel();
    });
}

frmMain::~frmMain() = default;

void frmMain::buildImageLists()
{
    MenuIcons = named(new ImageList(QSize(16, 16), this), "MenuIcons");
    for (const char *key : {"Application", "ViewSource", "From16", "From16Cross", "To16", "To16Cross", "When16",
                            "When16Cross", "Settings", "SettingsCross", "Iomega", "Shutdown", "BackupUPS", "Zip16", "Zip disks", "Filter16", "CDRW", "Tick"})
        MenuIcons->add(MainWindowPictures::menuPicture(QLatin1String(key), 16), QLatin1String(key));

    // The configuration list's status icons, keyed by their numbers: never run, running,
    // deferred, OK and error.
    lvLargeImageList = named(new ImageList(QSize(32, 32), this), "lvLargeImageList");
    lvImageList = named(new ImageList(QSize(16, 16), this), "lvImageList");
    for (int status = 0; status < 5; ++status) {
        lvLargeImageList->add(MainWindowPictures::statusPicture(status, 32), QString::number(1 + status));
        lvImageList->add(MainWindowPictures::statusPicture(status, 16), QString::number(10 + status));
    }

    imglstListImages = named(new ImageList(QSize(12, 12), this), "imglstListImages");
    imglstListImages->add(MainWindowPictures::sortArrow(true, 12), QStringLiteral("Up"));
    imglstListImages->add(MainWindowPictures::sortArrow(false, 12), QStringLiteral("Down"));
}

void frmMain::buildControls()
{
    picMain = named(new QWidget(this), "picMain");
    setCentralWidget(picMain);
    picMain->installEventFilter(this);

    lvConfig = named(new ListView(picMain), "lvConfig");
    for (const char *column : {"Name", "Status", "Last Successful", "Next Run", "Destination"})
        lvConfig->addColumn(QLatin1String(column));
    lvConfig->setImageLists(lvLargeImageList, lvImageList);
    lvConfig->setRootIsDecorated(false);
    lvConfig->installEventFilter(this);
    lvConfig->viewport()->installEventFilter(this);
    // A row newly selected by any means (a click, keys, type-ahead, the program) is shown;
    // a click on the row already shown is the click's own case.
    connect(lvConfig, &QTreeWidget::itemSelectionChanged, this, &frmMain::lvConfig_SelectionChange);
    connect(lvConfig, &QTreeWidget::itemClicked, this, [this] { lvConfig_ItemClick(); });
    connect(lvConfig->header(), &QHeaderView::sectionClicked, this, &frmMain::lvConfig_ColumnClick);

    cmdCollapse = named(new QLabel(picMain), "cmdCollapse");
    cmdCollapse->setAlignment(Qt::AlignCenter);
    // The arrow points down while collapsed, up while expanded.
    cmdCollapse->setText(QStringLiteral("\u21E9"));
    cmdCollapse->installEventFilter(this);
    cmdCollapse->resize(Twips::toPixels(6585), Twips::toPixels(165));
    // The arrow drawn whole in the thin bar.
    QFont arrow = cmdCollapse->font();
    arrow.setPixelSize(cmdCollapse->height());
    cmdCollapse->setFont(arrow);
    while (arrow.pixelSize() > 4 && cmdCollapse->sizeHint().height() > cmdCollapse->height()) {
        arrow.setPixelSize(arrow.pixelSize() - 1);
        cmdCollapse->setFont(arrow);
    }
    cmdCollapse->hide();

    cmdDiscard = named(new QPushButton(QStringLiteral("&Discard"), picMain), "cmdDiscard");
    cmdDiscard->resize(Twips::toPixels(1185), Twips::toPixels(375));
    cmdDiscard->hide();

    SSTab1 = named(new QTabWidget(picMain), "SSTab1");
    SSTab1->setTabPosition(QTabWidget::South);
    // Its design size: the pages placed before the first layout get room of their own.
    SSTab1->setGeometry(twipsRect(0, 2395, 8970, 5000));
    const char *captions[] = {" Summary", "  From  ", "  To  ", " Options ", " When ", "About / Info ", " Progress "};
    for (int tab = 0; tab < int(std::size(captions)); ++tab) {
        const bool scrolls = tab == TabTo || tab == TabOptions || tab == TabWhen || tab == TabProgress;
        SSTab1->addTab(scrolls ? scrollingPage() : new QWidget, QLatin1String(captions[tab]));
        // The scrolling page is laid out again as the room it gets changes.
        if (scrolls)
            TabPage(tab)->installEventFilter(this);
    }

    buildTabPanels();
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmMain::SSTab1_Click);

    dunmarSummary = named(new MLListBox(TabPage(TabSummary)), "dunmarSummary");
    dunmarSummary->setGeometry(twipsRect(30, 30, 6000, 3000));
    // The list's design-time properties, as the window stores them.
    PropertyBag summaryDesign;
    summaryDesign.writeProperty(QStringLiteral("BackColor"), OleColors::system(OleColors::ButtonFace));
    summaryDesign.writeProperty(QStringLiteral("Font"),
                                QVariant::fromValue(DesignPlace::storedFont(QStringLiteral("Tahoma"), 8.25)));
    // The ordinary text colour (black in the classic scheme), so the summary reads in
    // every palette.
    summaryDesign.writeProperty(QStringLiteral("ForeColor"), OleColors::system(OleColors::WindowText));
    summaryDesign.writeProperty(QStringLiteral("Padding"), qint32(3));
    summaryDesign.writeProperty(QStringLiteral("ShowBar"), false);
    dunmarSummary->ReadProperties(summaryDesign);

    QWidget *progress = TabPage(TabProgress);
    txTrace = named(new ListView(progress), "txTrace");
    txTrace->addColumn(QString());
    txTrace->setHeaderHidden(true);
    txTrace->setRootIsDecorated(false);
    txTrace->setShowsLineBreaks(true);
    txTrace->move(Twips::toPixels(60), Twips::toPixels(135));

    picStatus = named(new QWidget(progress), "picStatus");
    picStatus->resize(Twips::toPixels(8000), Twips::toPixels(1950));
    AVIPlayer = named(new AnimationControl(picStatus), "AVIPlayer");
    AVIPlayer->setGeometry(twipsRect(120, 120, 1500, 1200));
    lblPostRun = named(new QLabel(QStringLiteral("Post Run"), picStatus), "lblPostRun");
    lblPostRun->setGeometry(twipsRect(180, 1560, 855, 195));
    cmbPostRun = named(new QComboBox(picStatus), "cmbPostRun");
    cmbPostRun->setEditable(true);
    cmbPostRun->addItems({QStringLiteral("No Action"), QStringLiteral("Shutdown"), QStringLiteral("Force Shutdown")});
    cmbPostRun->setGeometry(twipsRect(1140, 1500, 1455, 315));
    // It names the files a run takes: never read as markup, shortened in the middle where
    // the page is too narrow for a name.
    lblMinorStatus = named(new ElidedLabel(Qt::ElideMiddle, picStatus), "lblMinorStatus");
    lblMinorStatus->setGeometry(twipsRect(1785, 540, 6000, 225));
    lblReadBuffer = named(new QLabel(picStatus), "lblReadBuffer");
    lblReadBuffer->setGeometry(twipsRect(1785, 1305, 1365, 225));
    lblDriveBuffer = named(new QLabel(picStatus), "lblDriveBuffer");
    lblDriveBuffer->setGeometry(twipsRect(3210, 1305, 1455, 225));
    MinorStatus = named(new PB(picStatus), "MinorStatus");
    MinorStatus->setGeometry(twipsRect(1785, 1560, 2955, 285));
    MajorStatus = named(new PB(picStatus), "MajorStatus");
    MajorStatus->setGeometry(twipsRect(4860, 1560, 2955, 285));
    MajorStatus->setShowPercent(false);
    // Both bars show once the window has loaded.
    MinorStatus->hide();
    MajorStatus->hide();
    cmdCancel = named(new QPushButton(QStringLiteral("Cance&l"), picStatus), "cmdCancel");
    cmdCancel->setGeometry(twipsRect(6700, 120, 1185, 375));
    cmdCancel->setEnabled(false);

    // Panel 2 carries the next backup and the time remaining; 3 and 4 the progress of a
    // run while the window is collapsed.
    StatusBar1 = named(new StatusBar({Twips::toPixels(2400), Twips::toPixels(1200), Twips::toPixels(1200)}, this),
                       "StatusBar1");
    // Its design height, or the height its panels' text needs in a larger font or in the
    // digits and month names of the user's dates (a date of all ten digits).
    const QString date = DateText::runTime(QDateTime(QDate(2019, 12, 28), QTime(14, 56, 37)));
    StatusBar1->setFixedHeight(qMax(Twips::toPixels(300), StatusBar1->heightFor(date)));
    setStatusBar(StatusBar1);
    AltMinorStatus = named(new QProgressBar(this), "AltMinorStatus");
    AltMajorStatus = named(new QProgressBar(this), "AltMajorStatus");
    for (QProgressBar *bar : {AltMinorStatus, AltMajorStatus}) {
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->hide();
    }

    Tray1 = new TrayIcon(QIcon(MainWindowPictures::applicationPicture(32)), this);
    Tray1->setObjectName(QStringLiteral("Tray1"));
    CDRW = new DiscEngine(this);
    CDRW->setObjectName(QStringLiteral("CDRW"));
    connect(CDRW, &DiscEngine::ErasingDisc, this, &frmMain::CDRW_ErasingDisc);

    tmrViewLog = timer(this, "tmrViewLog", 100, true);
    tmrZipViewer = timer(this, "tmrZipViewer", 100, true);
    tmrWizard = timer(this, "tmrWizard", 100, true);
    tmrHandOver = timer(this, "tmrHandOver", 100, true);
    tmrSchedule = timer(this, "tmrSchedule", 1000, false);
    tmrRemain = timer(this, "tmrRemain", 1000, false);
    tmrVerify = timer(this, "tmrVerify", 50, true);
    connect(tmrSchedule, &QTimer::timeout, this, &frmMain::tmrSchedule_Timer);
    tmrSchedule->start();
}

void frmMain::buildTabPanels()
{
    // From: the source panel fills the tab; the layout places the splitter and the
    // buttons' frame inside it.
    m_SourcePanel = new SourcePanel(SourcePanel::Host::MainWindow, TabPage(TabFrom));
    auto *fromLayout = new QVBoxLayout(TabPage(TabFrom));
    fromLayout->setContentsMargins(0, 0, 0, 0);
    fromLayout->addWidget(m_SourcePanel);
    placeSourceButtons();

    // To and When: panels at fixed places whose controls the layout scales.
    m_DestinationPanel = new DestinationPanel(TabPage(TabTo));
    fixPanel(m_DestinationPanel, "fraCustDir");
    fixPanel(new SchedulePanel(TabPage(TabWhen)), "frSchedule");
    cmdBakNow = named(new QPushButton(QStringLiteral("Backup &Now"), TabPage(TabWhen)), "cmdBakNow");
    cmdBakNow->resize(Twips::toPixels(1185), Twips::toPixels(375));
    cmdBakNow->hide();

    // Options: the shortcut bar at the left chooses the page shown right of it.
    QWidget *options = TabPage(TabOptions);
    ListBar = named(new ctxBrenlow(options), "ListBar");
    StoredDesign::load(*ListBar, QStringLiteral("frmMain"), QStringLiteral("ListBar"));
    ListBar->setGeometry(twipsRect(30, 30, 1620, 3000));
    connect(ListBar, &ctxBrenlow::SelItemChange, this, &frmMain::ListBar_SelItemChange);
    for (const char *page : {"GeneralOptions", "FileOptions", "FilterOptions", "ZipOptions", "SpanningOptions",
                             "CDRWOptions"})
        OptionPages::create(QLatin1String(page), options);
    // The page hands a run's disc step to the window's.
    m_DiscStep = std::make_unique<RunDiscStep>(*this);

    m_SourcePanel->ConnectFileOptions();
    // The list's pop-up commands run through the window's one dispatcher.
    for (const char *key : {"miFLExclude", "miFLClear"})
        if (auto *command = m_SourcePanel->findChild<QAction *>(QLatin1String(key)))
            connect(command, &QAction::triggered, this, [this, command] { DSXP_CommandClick(command); });
}

void frmMain::SetCustCol()
{
    m_DestinationPanel->SetCustCol();
}

QWidget *frmMain::TabPage(int tab) const
{
    QWidget *page = SSTab1->widget(tab);
    if (const auto *scroller = qobject_cast<QScrollArea *>(page))
        return scroller->widget();
    return page;
}

void frmMain::setStatusText(const QString &text)
{
    setStatusPanel(1, text);
}

void frmMain::setStatusPanel(int panel, const QString &text, int keptEnd)
{
    StatusBar1->setPanelText(panel, text, keptEnd);
    // The window widens where the text needs it.
    if (!RunState::InCollapse && StatusBar1->neededWidth() > minimumWidth())
        UpdateMinimumSize();
}

void frmMain::ZVBFileList(bool RefreshCurrentItem)
{
    RefillList(RefreshCurrentItem);
    FollowSelectedRow();
}

void frmMain::RefillList(bool RefreshCurrentItem)
{
    {
        // The rows the list routine takes out and selects again are no selection of the user's.
        const QScopedValueRollback<bool> refilling(m_InSelection, true);
        modFunctions::ZVBFileList(*lvConfig, RefreshCurrentItem);
    }
    LastConfigFollowsItsRow();
}

void frmMain::SetWithIni()
{
    modMainDisplayFunctions::SetWithIni();
}

void frmMain::SetCaption()
{
    // The selected configuration's name after the program's; with none selected (none left
    // after a delete) the program's name alone, without a dash before nothing.
    const QTreeWidgetItem *current = lvConfig->currentItem();
    setWindowTitle(current && current->isSelected() ? QStringLiteral("Pendrel - ") + ShownName::escaped(current->text(0))
                                                    : QStringLiteral("Pendrel"));
}

void frmMain::SetNoIni()
{
    modMainDisplayFunctions::SetNoIni();
}

void frmMain::ShowJustSummary()
{
    modMainDisplayFunctions::ShowJustSummary();
}

void frmMain::HideTabs()
{
    modMainDisplayFunctions::HideTabs();
}

void frmMain::DoCollapse()
{
    modMainDisplayFunctions::DoCollapse();
}

void frmMain::BuildSummary(const QString &FromFileName)
{
    modSummary::BuildSummary(this, FromFileName);
}

void frmMain::ShowEditingTabs()
{
    for (int tab = 0; tab < SSTab1->count(); ++tab) {
        SSTab1->setTabVisible(tab, tab != TabAbout && tab != TabProgress);
        SSTab1->setTabEnabled(tab, true);
    }
    SSTab1->setCurrentIndex(TabFrom);
}

void frmMain::setCollapseVisible(bool visible)
{
    cmdCollapse->setVisible(visible);
}

void frmMain::setDiscardVisible(bool visible)
{
    cmdDiscard->setVisible(visible);
    // The tab control ends above Discard where its row of tabs, as wide as the tabs now
    // shown, would reach across to it.
    SplitForm_Resize();
}

void frmMain::setSaveEnabled(bool enabled)
{
    DSXP->Commands(QStringLiteral("miFSave"))->setEnabled(enabled);
}

void frmMain::setSortArrow(int column, const QString &key)
{
    ListViewHeader *header = lvConfig->headerControl();
    header->setImageList(imglstListImages);
    for (int item = 0; item < lvConfig->columnCount(); ++item) {
        const int format = header->itemFormat(item) & ~(ListViewHeader::HDF_IMAGE | ListViewHeader::HDF_BITMAP_ON_RIGHT);
        header->setItemFormat(item, item == column ? format | ListViewHeader::HDF_IMAGE | ListViewHeader::HDF_BITMAP_ON_RIGHT
                                                   : format);
    }
    for (int image = 0; image < imglstListImages->count(); ++image)
        if (imglstListImages->key(image) == key)
            header->setItemImage(column, image);
}

void frmMain::CallSetupInfoTips()
{
    modCommon::CallSetupInfoTips(this, m_TipsSetUp);
}

int frmMain::DiscWriterCount() const
{
    return CDRW->DeviceCount();
}

void frmMain::CDRW_ErasingDisc()
{
    modCommon::Trace(QStringLiteral("Erasing Disc..."));
}

void frmMain::setCDRecordableEnabled(bool enabled)
{
    DSXP->Commands(QStringLiteral("mnuCDRecordable"))->setEnabled(enabled);
}

bool frmMain::TrayAvailable() const
{
    return TrayIcon::IsAvailable();
}

int frmMain::ApplicationOption(const char *name) const
{
    const QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions"));
    const QWidget *page = dialog ? NamedControls::find(dialog, QStringLiteral("ApplicationOptions")) : nullptr;
    if (!page)
        return 0;
    if (const QWidget *box = NamedControls::find(page, QLatin1String(name)))
        return NamedControls::checkValue(*box);
    return page->property(name).toBool() ? 1 : 0;
}

// Loading ----------------------------------------------------------------------------

void frmMain::Form_Load(const QString &commandLine)
{
    m_AutoStarted = modCommon::AutoStarted(commandLine);
    // The options dialog's loading reads the application settings and applies them.
    ProgramWindows::load(QStringLiteral("frmAppOptions"));
    SetupSSTab();
    SetThinBorders();

    RunState::IsCollapsed = true;
    SSTab1->hide();

    // Marks this process as the running instance: a second start hands its command line
    // to the channel.
    if (InstanceServer *channel = modCommon::TagWindow(this))
        m_HandOver = new HandOverReceiver(channel, this);

    modCommon::ShowStatus(QStringLiteral("Loading Configurations..."));
    // Runs that never ended (the program was killed, the machine lost power) are put
    // right before the list shows their configurations, as failed.
    PendingArchive::recoverUnfinished({AppPath::inProgramFolder(QStringLiteral("Configurations")),
                                       AppPath::inProgramFolder(QStringLiteral("Configurations/Templates"))});
    ZVBFileList(false);
    // What was left out as the list loaded stays said where "Ready..." would stand.
    modCommon::ShowStatus(RefusalNotice::statusAfterLoading());

    HookMessages();
    SetDropFiles();

    // The splash window stays above the main window.
    if (QWidget *splash = ProgramWindows::find(QStringLiteral("frmSplash")); splash && splash->windowHandle()) {
        createWinId();
        splash->windowHandle()->setTransientParent(windowHandle());
    }

    SetupStatusBars();
    SetGeneralOptions();

    if (!commandLine.isEmpty()) {
        modFunctions::ProcessCommandString(this, commandLine);
        // A hidden window set minimised shows nothing: show it minimised.
        if (isMinimized() && !isVisible())
            showMinimized();
    } else if (ApplicationOption("chkSysTray") == 1 && ApplicationOption("chkStartMinimized") == 1)
        HideToTray();
    else
        show();

    MajorStatus->show();
    MinorStatus->show();
    modMainDisplayFunctions::DoResize();
}

void frmMain::SetupSSTab()
{
    SSTab1->setTabVisible(TabAbout, false);
}

void frmMain::SetThinBorders()
{
    for (const char *name : {"lvConfig", "dirSource", "lstSource", "MajorStatus", "MinorStatus"}) {
        if (QWidget *control = NamedControls::find(this, QLatin1String(name)))
            wEffects::ThinBorder(control, true);
    }
}

void frmMain::SetDropFiles()
{
    setAcceptDrops(true);
    SSTab1->setAcceptDrops(true);
}

void frmMain::SetupStatusBars()
{
    // The layout fits them into the status bar's panels; a fixed height would reach below it.
    SmartEdge::EdgeSubClass(AltMinorStatus, 0);
    AltMinorStatus->resize(AltMinorStatus->width(), StatusBar1->height());
    SmartEdge::EdgeSubClass(AltMajorStatus, 0);
    AltMajorStatus->resize(AltMajorStatus->width(), AltMinorStatus->height());
}

void frmMain::HideToTray()
{
    if (!TrayAvailable()) {
        showMinimized();
        return;
    }
    wEffects::ImplodeFormToTray(this, false, false);
    hide();
}

// Activation -------------------------------------------------------------------------

bool frmMain::event(QEvent *event)
{
    // A minimised window is not activated (some platforms still report it, the offscreen
    // one for a window started minimised): the first activation is the user's. What the
    // activation starts (a configuration opened, the archive viewer with its listing, a
    // question) runs once the activation is delivered: the toolkit walks the windows it
    // activates and deactivates around this call, and a window closed and deleted in a
    // loop run from here (the splash screen) would be one it still walks to.
    if (event->type() == QEvent::WindowActivate && !isMinimized() && !m_ActivationPending) {
        m_ActivationPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_ActivationPending = false;
                if (!isMinimized())
                    Form_Activate();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void frmMain::Form_Activate()
{
    Tray1->setMinimized(false);
    if (modFunctions::LoadConfig) {
        lvConfig_ItemClick();
        modFunctions::LoadConfig = false;
    }
    // The tip of the day waits for an activation that no run, announced or under way, and
    // no question holds: it never opens over a prompt the run is waiting on.
    if (!m_TipOffered && !RunState::bBakNow && !RunState::InScheduled && !QApplication::activeModalWidget()) {
        m_TipOffered = true;
        if (QWidget *tip = ProgramWindows::load(QStringLiteral("frmTipofDay"))) {
            if (tip->property("NoShow").toBool()) {
                ProgramWindows::unload(tip);
            } else {
                tip->setParent(this, tip->windowFlags() | Qt::Window);
                tip->show();
            }
        }
    }
    if (m_Activated)
        return;
    // A run announced or under way keeps its configuration open and its commands as they
    // are: its end shows the list as it is then. A configuration opened for editing before
    // this first activation (a window shown from the notification area may be given the
    // keyboard only when a box it owns closes) stays open with its edits and its Save.
    if (!RunState::bBakNow && !RunState::InScheduled && !RunState::EditingBackup)
        modMainDisplayFunctions::SetNoIni();
    m_Activated = true;
}

QTreeWidgetItem *frmMain::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void frmMain::lvConfig_ItemClick()
{
    if (RunState::InScheduled)
        return;
    const QScopedValueRollback<bool> selecting(m_InSelection, true);
    if (RunState::bBakNow) {
        // The running configuration's row stays selected.
        if (QTreeWidgetItem *running = lvConfig->topLevelItem(RunState::LastConfig - 1)) {
            lvConfig->clearSelection();
            lvConfig->setCurrentItem(running);
            running->setSelected(true);
        }
        return;
    }
    QTreeWidgetItem *row = SelectedRow();
    const int index = row ? lvConfig->indexOfTopLevelItem(row) + 1 : 0;
    if (index != RunState::LastConfig || RunState::InQuickBackup)
        ShowSelectedRow();
    else if (RunState::IsCollapsed)
        cmdCollapse_Click();
    if ((row = SelectedRow()))
        lvConfig->scrollToItem(row);
}

void frmMain::lvConfig_SelectionChange()
{
    // A clone is made of the selected configuration: with none selected there is none.
    if (QAction *clone = DSXP->Commands(QStringLiteral("miNCloneConfiguration")))
        clone->setEnabled(!lvConfig->selectedItems().isEmpty());
    // The window's own selections while it handles one are part of that handling.
    if (m_InSelection)
        return;
    QTreeWidgetItem *row = SelectedRow();
    if (row && (RunState::bBakNow || lvConfig->indexOfTopLevelItem(row) + 1 != RunState::LastConfig))
        lvConfig_ItemClick();
}

void frmMain::ShowSelectedRow()
{
    const QScopedValueRollback<bool> selecting(m_InSelection, true);
    if (RunState::InQuickBackup) {
        modProfile::ZVBFile = AppPath::programFolder() + QStringLiteral("/Configurations/Templates/QuickBackup.ZVB");
        modFunctions::OpenBackup();
    } else {
        // A window editing its own settings on top (the wizard listing the configuration
        // it wrote) holds the changed flag: the configuration open here stays open, its
        // edits unasked about.
        if (RunState::EditingBackup && (modCommon::ChangedFlagSetAside::Active() || modFunctions::CloseBackup()))
            return;
        QTreeWidgetItem *row = SelectedRow();
        if (!row)
            return;
        modProfile::ZVBFile = modFunctions::ConfigurationPath(row->text(0));
        modMainDisplayFunctions::ShowJustSummary();
    }
    QTreeWidgetItem *row = SelectedRow();
    RunState::LastConfig = qint16(row ? lvConfig->indexOfTopLevelItem(row) + 1 : 0);
    SetCaption();
}

void frmMain::FollowSelectedRow()
{
    if (m_InSelection || RunState::bBakNow || RunState::InScheduled || RunState::EditingBackup)
        return;
    QTreeWidgetItem *row = SelectedRow();
    if (!row)
        return;
    const QString file = modFunctions::ConfigurationPath(row->text(0));
    if (lvConfig->indexOfTopLevelItem(row) + 1 != RunState::LastConfig || file != modProfile::ZVBFile) {
        ShowSelectedRow();
        return;
    }
    // The configuration shown: its file may have changed.
    modSummary::BuildSummary(this, modProfile::ZVBFile);
    SetCaption();
}

void frmMain::LastConfigFollowsItsRow()
{
    if (modProfile::ZVBFile.isEmpty())
        return;
    for (int row = 0; row < lvConfig->topLevelItemCount(); ++row) {
        if (modFunctions::ConfigurationPath(lvConfig->topLevelItem(row)->text(0)) == modProfile::ZVBFile) {
            RunState::LastConfig = qint16(row + 1);
            return;
        }
    }
}

void frmMain::lvConfig_ColumnClick(int column)
{
    m_ColumnAscending = !m_ColumnAscending;
    const int order = m_ColumnAscending ? 0 : 1;
    const QString header = lvConfig->headerItem()->text(column);
    if (header == u"Name" || header == u"Status" || header == u"Destination")
        MListView::SortColumn(*lvConfig, column + 1, 0, order);
    else if (header == u"Last Successful" || header == u"Next Run")
        MListView::SortColumn(*lvConfig, column + 1, 2, order);
    LastConfigFollowsItsRow();
    setSortArrow(column, order == 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
}

void frmMain::lvConfig_GotFocus()
{
    m_ListActive = true;
    DSXP->Commands(QStringLiteral("miFDelete"))->setEnabled(!RunState::bBakNow && !lvConfig->selectedItems().isEmpty());
}

void frmMain::lvConfig_LostFocus()
{
    m_ListActive = false;
    DSXP->Commands(QStringLiteral("miFDelete"))->setEnabled(false);
}

void frmMain::lvConfig_MouseUp(int Button)
{
    if (Button == 2)
        DSXP->ShowPopup(QStringLiteral("mnulvConfig"));
}

void frmMain::dunmarSummary_DblClick()
{
    const int line = dunmarSummary->ListIndex().toInt();
    if (line < 0 || line >= dunmarSummary->ListCount())
        return;
    const QString text = modSummary::ItemText(*dunmarSummary, line);
    if (text == StringTable::LoadResString(124).value_or(QString()))
        SSTab1->setCurrentIndex(TabFrom);
    else if (text == StringTable::LoadResString(125).value_or(QString()))
        SSTab1->setCurrentIndex(TabTo);
}

void frmMain::DoConfigDelete()
{
    // The running configuration's file stays.
    if (RunState::bBakNow)
        return;
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text(0);
    const int answer = MManipulateMsgBox::MessageBox(
        this,
        QStringLiteral("Are you sure you wish to delete configuration ") + ShownName::escaped(name) +
            QStringLiteral("?\r\n\r\n(This action will PERMANENTLY remove the configuration!)"),
        308);
    if (answer != MsgBoxStyle::Yes)
        return;
    const QString file = modFunctions::ConfigurationPath(name);
    if (!SharedFolderFile::remove(file))
        MManipulateMsgBox::MessageBox(this, QStringLiteral("The configuration file ") + ShownName::escaped(file) +
                                                QStringLiteral(" could not be deleted."),
                                      MsgBoxStyle::Exclamation);
    else {
        delete selected.first();
        // Its archive password goes with it.
        ConfigurationPasswords::forget(file);
    }
    // The deleted configuration was open for editing: the file is gone, nothing to save.
    if (modProfile::ZVBFile == file && RunState::EditingBackup) {
        setDiscardVisible(false);
        RunState::EditingBackup = false;
    }
    RunState::LastConfig = 0;
    RefillList(false);
    for (int row = 0; row < lvConfig->topLevelItemCount(); ++row)
        lvConfig->topLevelItem(row)->setSelected(false);
    modMainDisplayFunctions::SetNoIni();
}

// Layout ----------------------------------------------------------------------------

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    modMainDisplayFunctions::DoResize();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimising and restoring change no size on every desktop: once the change is done
    // (a minimised window may still be shown), the layout runs as for a resize, and a
    // window minimised with the notification-area option goes there.
    if (event->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, &modMainDisplayFunctions::DoResize, Qt::QueuedConnection);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (lvConfig && watched == lvConfig && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // A menu or pop-up opening or closing, or another window coming to the front or
        // going, leaves the list the window's active control and the commands as they are.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool passing =
            reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || reason == Qt::MenuBarFocusReason;
        if (event->type() == QEvent::FocusIn)
            passing ? void(m_ListActive = true) : lvConfig_GotFocus();
        else if (!passing)
            lvConfig_LostFocus();
    } else if (lvConfig && event->type() == QEvent::MouseButtonRelease && watched == lvConfig->viewport())
        lvConfig_MouseUp(int(static_cast<QMouseEvent *>(event)->button()));
    if (watched == cmdCollapse && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        cmdCollapse_Click();
    if (event->type() == QEvent::Resize && !modMainDisplayFunctions::InResize &&
        (watched == picMain || (SSTab1 && watched == TabPage(SSTab1->currentIndex()))))
        modMainDisplayFunctions::DoResize();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::cmdCollapse_Click()
{
    modMainDisplayFunctions::DoCollapse();
}

// Closing ---------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent *event)
{
    const int mode = m_UnloadMode >= 0 ? m_UnloadMode : (event->spontaneous() ? ByUser : ByProgram);
    if (Form_QueryUnload(mode)) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::Form_QueryUnload(int UnloadMode)
{
    if (RunState::bBakNow)
        return true;
    if (RunState::OKToExit)
        return false;
    if (ApplicationOption("chkSysTray") == 1 && ApplicationOption("CloseTo") == 1 && UnloadMode != BySession) {
        HideToTray();
        return true;
    }
    if (modProfile::ZVBFile.isEmpty() || !RunState::ConfigChanged)
        return false;
    // Only No closes without saving: Cancel, and a save that failed, keep the window
    // open with the edits.
    switch (modFunctions::AskSave()) {
    case 6:
        return !modProfile::SaveChanges(this, modProfile::ZVBFile, false);
    case 7:
        return false;
    default:
        return true;
    }
}

void frmMain::Form_Unload()
{
    // The program is ending: a start from now on runs as the program, whatever the rest
    // of the ending takes.
    modCommon::UntagWindow(this);
    modCommon::UnLoadVideo(AVIPlayer);
    Tray1->RemoveIcon();
    UnHookMessages();
    SmartEdge::EdgeUnSubClass(AltMinorStatus);
    SmartEdge::EdgeUnSubClass(AltMajorStatus);
    UnloadAll();
    if (auto *cd = findChild<CDRWOptions *>(QStringLiteral("CDRWOptions")))
        cd->m_CDWriterXP = nullptr;
    m_DiscStep->Files.clear();
    modCommon::cPellit.reset();
}

void frmMain::UnloadAll()
{
    for (const char *name : {"frmAppOptions", "frmSplash", "frmList", "frmAbout", "frmTemplateList"})
        ProgramWindows::unload(ProgramWindows::find(QLatin1String(name)));
    // The self-extractor dialogs of this window's pages.
    for (QWidget *dialog : findChildren<QWidget *>(QStringLiteral("frmSfx")))
        ProgramWindows::unload(dialog);
    ProgramWindows::unload(ProgramWindows::find(QStringLiteral("frmErase")));
    if (AppTip)
        ProgramWindows::unload(AppTip);
    AppTip = nullptr;
}

// Notices ---------------------------------------------------------------------------

void frmMain::ShowAppTip(const QString &TipText, qint32 TipDelay, bool TipCountDown, bool TipButton,
                         const QString &TipButtonCaption, const OlePicture &TipButtonPicture)
{
    if (!AppTip) {
        AppTip = NoticeWindow::create();
        if (!AppTip)
            return;
        connect(AppTip, &NoticeWindow::ButtonClicked, this, &frmMain::AppTip_ButtonClicked);
        connect(AppTip, &NoticeWindow::TipClosing, this, &frmMain::AppTip_TipClosing);
    }
    AppTip->setTipText(TipText);
    AppTip->TipDelay = TipDelay;
    AppTip->TipCountDown = TipCountDown;
    AppTip->TipButton = TipButton;
    AppTip->TipButtonCaption = TipButtonCaption;
    if (!TipButtonPicture.isNull())
        AppTip->TipButtonPicture = TipButtonPicture;
    AppTip->ShowTip();
}
