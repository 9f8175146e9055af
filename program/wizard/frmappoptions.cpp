/*
 * Builds the options dialog once, from coordinates in twips, and then shows one of three pages at
 * a time as the tab bar's current index changes. The constructor creates and connects the controls
 * and only then calls Form_Load, which loads the settings, adds the tabs and fits the sizes to the
 * desktop's font. Qt counts tabs and columns from 0 while the handlers here count from 1, so the
 * connections add one. OK, Escape and the window manager's close meet in cmdOK_Click, which hides
 * the dialog unless the Backup page holds a bad value. Settings are saved only when the program
 * itself closes the dialog.
 */
#include "program/wizard/frmappoptions.h"

#include "program/store/mainwindowlink.h"
#include "program/store/programwindows.h"
#include "program/ui/clvheadersorticons.h"
#include "program/ui/designplace.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"
#include "program/viewers/viewercolumns.h"
#include "program/wizard/applicationoptions.h"
#include "program/wizard/backupoptions.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

namespace {

const QString AppOptionsWindow = QStringLiteral("frmAppOptions");
// The dialog's client area as designed, in twips.
constexpr int AppOptionsWidth = 5610;
constexpr int AppOptionsHeight = 4380;

template<class Control>
Control *placed(Control *control, const char *name, const QRect &twips)
{
    return DesignPlace::placed(control, QLatin1String(name), twips);
}

} // namespace

frmAppOptions::frmAppOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Named before loading: the settings find the dialog by its name.
    setObjectName(AppOptionsWindow);
    setWindowTitle(QStringLiteral("Pendrel Options"));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(AppOptionsWidth), Twips::toPixels(AppOptionsHeight)));

    TabOptions = placed(new QTabBar(this), "TabOptions", QRect(120, 90, 5370, 360));
    TabOptions->setDocumentMode(true);
    TabOptions->setDrawBase(false);
    applicationOptions = new ApplicationOptions(this);
    applicationOptions->move(Twips::toPixels(607), Twips::toPixels(540));
    // No place is given here: TabOptions_TabClick centres this page both ways when its tab is
    // chosen.
    backupOptions = new BackupOptions(this);
    fraViewer = placed(new QFrame(this), "fraViewer", QRect(120, 540, 5370, 2940));
    fraViewer->setFrameShape(QFrame::NoFrame);
    auto *label = placed(new QLabel(QStringLiteral("Drag columns into required order and click on headers to set "
                                                   "the default sort order."),
                                    fraViewer),
                         "lblViewer", QRect(0, 0, 5370, 450));
    label->setWordWrap(true);
    lstMain = placed(new ListView(fraViewer), "lstMain", QRect(0, 510, 5370, 2400));
    for (const ViewerColumns::Column &column : ViewerColumns::columns())
        lstMain->addColumn(column.caption);
    lstMain->setView(ListView::lvwReport);
    lstMain->setExtendedStyle(lstMain->extendedStyle() | ListView::LVS_EX_HEADERDRAGDROP);
    lstMain->header()->setSectionsClickable(true);
    cmdOK = placed(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", QRect(4320, 3600, 1155, 375));
    cmdOK->setDefault(true);
    ScreenFit::keepInView(*this, {cmdOK});

    for (QWidget *page : pages())
        page->hide();
    modCommon::SetTipTags(this);
    connect(TabOptions, &QTabBar::currentChanged, this, [this](int index) { TabOptions_TabClick(index + 1); });
    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs, round at either end, as in every
    // tabbed dialog.
    for (const int step : {1, -1}) {
        const QKeySequence keys(step > 0 ? Qt::CTRL | Qt::Key_Tab : Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
        new QShortcut(keys, this, this, [this, step] {
            // Adding the count keeps the left side of % from going negative: with three tabs, back
            // from 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives (2 + 1 + 3) % 3 = 0.
            TabOptions->setCurrentIndex((TabOptions->currentIndex() + step + TabOptions->count()) % TabOptions->count());
        });
    }
    // The logical index names a column by the order it was added, so it stays the same when the
    // user drags the column elsewhere.
    connect(lstMain->header(), &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { lstMain_ColumnClick(logicalIndex + 1); });
    connect(cmdOK, &QPushButton::clicked, this, &frmAppOptions::cmdOK_Click);
    connect(applicationOptions, &ApplicationOptions::ToggleInfoTips, this,
            &frmAppOptions::ApplicationOptions_ToggleInfoTips);
    Form_Load();
}

// Defined here because the unique_ptr needs the complete cLVHeaderSortIcons type to delete it.
frmAppOptions::~frmAppOptions() = default;

void frmAppOptions::install()
{
    ProgramWindows::setLoader(AppOptionsWindow, [] { return new frmAppOptions; });
}

void frmAppOptions::Form_Load()
{
    // Called for its effect: the icons object exists and is bound to the list before the settings
    // load.
    hdrIcons();
    modFunctions::LoadSettings();
    const char *captions[3] = {"Application", "Backup", "Viewer"};
    for (int k = 0; k < 3; ++k) {
        TabOptions->addTab(QLatin1String(captions[k]));
        TabOptions->setTabData(k, QString::number(k + 1));
    }
    // A row as tall as its captions in a larger desktop font; the first page starts below it.
    const int grown = qMax(0, TabOptions->sizeHint().height() - TabOptions->height());
    TabOptions->resize(TabOptions->width(), TabOptions->height() + grown);
    applicationOptions->move(applicationOptions->x(), applicationOptions->y() + grown);
    TabOptions->setCurrentIndex(0);
    // Adding the first tab already made it current, so setting index 0 emits no signal; the direct
    // call does not depend on one.
    TabOptions_TabClick(1);
    wEffects::ThinBorder(lstMain, true);
    fitViewerPage();
}

void frmAppOptions::fitViewerPage()
{
    // The instructions as tall as their lines in the desktop's font, the list below them
    // down to its design bottom; no column narrower than its caption.
    auto *label = fraViewer->findChild<QLabel *>(QStringLiteral("lblViewer"));
    label->resize(label->width(), qMax(label->height(), label->heightForWidth(label->width())));
    const int bottom = lstMain->geometry().bottom();
    const int top = label->geometry().bottom() + 1 + Twips::toPixels(60);
    // The list is designed from pixel 34 to 194. A label grown from 30 to 45 pixels puts its top
    // at 49 and leaves 145 of height. It keeps at least half its former height, even if that
    // carries it past the old bottom; the frame then grows when needed.
    lstMain->setGeometry(lstMain->x(), top, lstMain->width(), qMax(bottom + 1 - top, lstMain->height() / 2));
    fraViewer->resize(fraViewer->width(), qMax(fraViewer->height(), lstMain->geometry().bottom() + 1));
    for (int column = 0; column < lstMain->columnCount(); ++column)
        lstMain->setColumnWidth(column, qMax(lstMain->columnWidth(column), lstMain->header()->sectionSizeHint(column)));
}

QList<QWidget *> frmAppOptions::pages() const
{
    return {applicationOptions, backupOptions, fraViewer};
}

cLVHeaderSortIcons *frmAppOptions::hdrIcons()
{
    // Created on first use, by Form_Load or by a read of the property; lstMain must exist by then.
    if (!m_cHdrIcons) {
        m_cHdrIcons = std::make_unique<cLVHeaderSortIcons>();
        m_cHdrIcons->setListView(lstMain);
    }
    return m_cHdrIcons.get();
}

void frmAppOptions::CallSetupInfoTips()
{
    modCommon::CallSetupInfoTips(this, m_TipsSetUp);
}

void frmAppOptions::TabOptions_TabClick(int lTab)
{
    for (QWidget *page : pages())
        page->hide();
    // Measured in twips on the dialog's outer size as designed, with the classic frame
    // (4-pixel borders and a 22-pixel caption): the frames of window managers differ, and
    // one that makes the dialog larger moves the design as a whole.
    const double outerWidth = AppOptionsWidth + 120;
    const double outerHeight = AppOptionsHeight + 450;
    // A page 5370 twips wide gets 5730 / 2 - 5370 / 2 = 180 twips, or 12 pixels, from the left.
    const auto centredLeft = [&](const QWidget *page) {
        return Twips::toPixels(outerWidth / 2.0 - Twips::fromPixels(page->width()) / 2.0);
    };
    switch (lTab) {
    case 1:
        applicationOptions->move(centredLeft(applicationOptions), applicationOptions->y());
        applicationOptions->show();
        break;
    case 2:
        backupOptions->move(centredLeft(backupOptions),
                            Twips::toPixels(outerHeight / 2.0 -
                                            Twips::fromPixels(backupOptions->height()) / 2.0 - 240));
        backupOptions->show();
        break;
    case 3:
        // With the row at its designed height this is 90 + 360 + 90 = 540 twips; a taller row
        // pushes the page down with it.
        fraViewer->move(centredLeft(fraViewer),
                        Twips::toPixels(Twips::fromPixels(TabOptions->y()) + Twips::fromPixels(TabOptions->height()) +
                                        90));
        fraViewer->show();
        break;
    default:
        break;
    }
}

void frmAppOptions::lstMain_ColumnClick(int index)
{
    // The direction flips on every click, also when the click is on another column.
    Ascend = !Ascend;
    m_SortKey = index;
    hdrIcons()->SetHeaderIcons(index - 1, Ascend ? 0 : 1);
}

void frmAppOptions::cmdOK_Click()
{
    // A value the scheduled runs cannot hold keeps the dialog open on its page.
    if (backupOptions->Validate(false, false)) {
        // Validate returns true for a bad value. The Backup page, index 1 here but tab 2 to the
        // handler, is brought forward before the second call so that it is visible by then.
        TabOptions->setCurrentIndex(1);
        backupOptions->Validate(true, true);
        return;
    }
    wEffects::HideWindow(this, ProgramWindows::mainWindow());
}

void frmAppOptions::ApplicationOptions_ToggleInfoTips()
{
    // Without a main window link the dialog still refreshes its own tips.
    if (MainWindowLink *link = MainWindowLink::find())
        link->ToggleInfoTips();
    CallSetupInfoTips();
}

bool frmAppOptions::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        CallSetupInfoTips();
    return QDialog::event(event);
}

void frmAppOptions::closeEvent(QCloseEvent *event)
{
    // The window manager's close acts as OK; only the program's unloading closes it.
    if (event->spontaneous()) {
        event->ignore();
        cmdOK_Click();
        return;
    }
    // Saved before the base handler, which calls reject() while the dialog is visible and so
    // passes through cmdOK_Click.
    modFunctions::SaveSettings();
    QDialog::closeEvent(event);
}

void frmAppOptions::reject()
{
    // QDialog::reject is not called, so Escape cannot skip the validation.
    cmdOK_Click();
}
