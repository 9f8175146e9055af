// The main window's layout: the panes placed from the window's size and state, the To and
// When panels kept in proportion, and the switch between the collapsed and the expanded
// layout. Every measure is in twips.

#include "program/mainwindow/modmaindisplayfunctions.h"

#include "program/mainwindow/frmmain.h"
#include "listbox/mllistbox.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/dtpicker.h"
#include "program/ui/listview.h"
#include "program/ui/pb.h"
#include "program/ui/screenfit.h"
#include "program/ui/statusbar.h"
#include "program/ui/twips.h"
#include "program/ui/updown.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace modMainDisplayFunctions {

namespace {

// The designed width of each of the Progress tab's two bars.
constexpr int StatusBarWidth = 2955;

bool InResizeTo = false;
bool InResizeWhen = false;

int tw(int pixels)
{
    return Twips::fromPixels(pixels);
}

// A control's place and size in twips.
struct Place
{
    int left, top, width, height;
    explicit Place(const QWidget *control)
        : left(tw(control->x())), top(tw(control->y())), width(tw(control->width())), height(tw(control->height()))
    {
    }
};

void place(QWidget *control, double left, double top, double width, double height)
{
    control->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                         Twips::toPixels(height));
}

// Moves a panel and tells whether its size changed, as its resize event would.
bool moveResized(QWidget *control, double left, double top, double width, double height)
{
    const QSize before = control->size();
    place(control, left, top, width, height);
    return control->size() != before;
}

frmMain *layoutMainForm()
{
    return qobject_cast<frmMain *>(ProgramWindows::mainWindow());
}

// What a control keeps when its panel is scaled.
struct Keeps
{
    bool width;
    bool height;
};

// Drop-down lists have the height of their font, whatever is asked of them.
Keeps toKeeps(const QWidget *control)
{
    const bool button = qobject_cast<const QPushButton *>(control);
    return {button, button || qobject_cast<const QLineEdit *>(control) || qobject_cast<const UpDown *>(control) ||
                        qobject_cast<const QComboBox *>(control)};
}

Keeps whenKeeps(const QWidget *control)
{
    return {false, qobject_cast<const QDateTimeEdit *>(control) || qobject_cast<const DTPicker *>(control) ||
                       qobject_cast<const QComboBox *>(control)};
}

// Scales the controls of a panel and of its inner frame from the panel's previous size to
// its present one; the first call only records the size.
void scalePanel(const char *panelName, const char *frameName, int &prevX, int &prevY, bool &guard,
                Keeps (*keeps)(const QWidget *))
{
    frmMain *form = layoutMainForm();
    QWidget *panel = form ? NamedControls::find(form, QLatin1String(panelName)) : nullptr;
    if (!panel || guard)
        return;
    guard = true;
    const int controlWidth = tw(panel->width());
    const int controlHeight = tw(panel->height());
    if (prevX == 0) {
        prevX = controlWidth;
        prevY = controlHeight;
        guard = false;
        return;
    }
    const bool shown = !panel->isHidden();
    panel->hide();
    const double xRatio = double(controlWidth) / prevX;
    const double yRatio = prevY != 0 ? double(controlHeight) / prevY : 1.0;
    QList<QWidget *> controls = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (QWidget *frame = NamedControls::find(panel, QLatin1String(frameName)))
        controls += frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        const Place now(control);
        const Keeps kept = keeps(control);
        double height = kept.height ? now.height : now.height * yRatio;
        // A caption keeps the height of its line of text.
        if (qobject_cast<const QLabel *>(control) || qobject_cast<const QAbstractButton *>(control))
            height = qMax(height, double(tw(control->sizeHint().height())));
        place(control, now.left * xRatio, now.top * yRatio, kept.width ? now.width : now.width * xRatio, height);
    }
    prevX = tw(panel->width());
    prevY = tw(panel->height());
    panel->setVisible(shown);
    guard = false;
}

// The size in twips of a tab's scrolling page: the room the tab control gives it, and no
// less than it has when the window has its smallest design size. Where the window is
// smaller than that (a small screen, large text) the page keeps that size and scrolls.
QSize pageSize(frmMain &form, int tab)
{
    QWidget *page = form.TabPage(tab);
    const QSize room = form.SSTab1->widget(tab)->size();
    const QSize missing = form.DesignMinimumSize() - form.size();
    page->setMinimumSize(missing.width() > 0 ? room.width() + missing.width() : 0,
                         missing.height() > 0 ? room.height() + missing.height() : 0);
    return {tw(page->width()), tw(page->height())};
}

// The run's status area in the font it has (a larger one needs more room than the
// design's): Post Run and Cancel as large as their captions, the Post Run box as wide as
// its longest action and beyond its caption, level with it, the line of the run's file as
// high as its text, and the area as high as what it holds.
void fitRunStatus(frmMain &form)
{
    for (QWidget *control : std::initializer_list<QWidget *>{form.lblPostRun, form.cmbPostRun, form.cmdCancel})
        control->resize(qMax(control->width(), control->sizeHint().width()), control->height());
    for (QWidget *control : std::initializer_list<QWidget *>{form.lblPostRun, form.lblMinorStatus, form.cmdCancel})
        control->resize(control->width(), qMax(control->height(), control->sizeHint().height()));
    QComboBox *postRun = form.cmbPostRun;
    postRun->move(qMax(postRun->x(), form.lblPostRun->geometry().right() + 1 + Twips::toPixels(60)), postRun->y());
    form.lblPostRun->move(form.lblPostRun->x(), postRun->y() + (postRun->height() - form.lblPostRun->height()) / 2);
    int bottom = 0;
    for (const QWidget *control : std::initializer_list<const QWidget *>{form.lblPostRun, postRun, form.cmdCancel})
        bottom = qMax(bottom, control->y() + control->height());
    form.picStatus->resize(form.picStatus->width(), qMax(form.picStatus->height(), bottom + Twips::toPixels(135)));
}

// The width a bar needs for a caption whole, in its font.
int captionWidth(const PB &bar, const QString &caption)
{
    const QFontMetrics metrics = bar.fontMetrics();
    return tw(metrics.horizontalAdvance(caption) + metrics.averageCharWidth() * 2);
}

// The width the overall bar needs for its byte counts whole, up to 99,999.99 Mb of as many,
// in its font and the user's digits.
int byteCaptionWidth(const frmMain &form)
{
    const QString count = QLocale().toString(99999.99, 'f', 2);
    return captionWidth(*form.MajorStatus, count + QStringLiteral(" Mb of ") + count + QStringLiteral(" Mb"));
}

// The least width of the file's bar: its percentage whole.
int fileBarLeast(const frmMain &form)
{
    return captionWidth(*form.MinorStatus, QLocale().toString(100) + QLatin1Char('%'));
}

// Where the run's two bars begin in the status area: right of the Post Run box.
int barsLeft(const frmMain &form)
{
    const Place postRun(form.cmbPostRun);
    return postRun.left + postRun.width + 90;
}

// The least size of the Progress page, in pixels: the log three lines of its text high and,
// in a run, the status area below it with its captions and buttons whole, within the page's
// margins.
QSize progressLeast(const frmMain &form, bool running)
{
    const ListView &trace = *form.txTrace;
    const int log = tw(trace.y() + 3 * trace.fontMetrics().height() + 2 * trace.frameWidth());
    if (!running)
        return {0, Twips::toPixels(log + 120)};
    const int bars = barsLeft(form) + fileBarLeast(form) + 120 + byteCaptionWidth(form) + 120;
    const int cancel = tw(form.cmdCancel->x() + form.cmdCancel->width()) + 120;
    return {Twips::toPixels(qMax(bars, cancel) + 240), Twips::toPixels(log + 30 + tw(form.picStatus->height()) + 120)};
}

// The shown page of the tab control (step 8 of the layout).
void layoutPage(frmMain &form)
{
    QTabWidget *tabs = form.SSTab1;
    const Place t(tabs);
    const int tabHeight = tw(tabs->tabBar()->height());
    const bool tabsVisible = !tabs->isHidden();
    switch (tabs->currentIndex()) {
    case frmMain::TabSummary:
        // 30 twips in from every side of the page the tab control shows (its frame
        // takes a little of the control's size).
        if (tw(form.dunmarSummary->y()) + 1000 < t.height && tabsVisible) {
            const QWidget *page = form.dunmarSummary->parentWidget();
            place(form.dunmarSummary, 30, 30, qMin(t.width, tw(page->width())) - 60,
                  qMin(t.height - tabHeight, tw(page->height())) - 60);
        }
        break;
    case frmMain::TabFrom: {
        QWidget *split = NamedControls::find(&form, QStringLiteral("SplitMain"));
        QWidget *buttons = NamedControls::find(&form, QStringLiteral("frButtons"));
        QWidget *clear = NamedControls::find(&form, QStringLiteral("cmdclrSource"));
        if (!split || !buttons || !clear)
            break;
        if (tw(split->y()) + 1000 < t.height && tabsVisible)
            place(split, 60, 60, t.width - 240, t.height - tabHeight - tw(clear->height()) - 210);
        const Place s(split);
        if (moveResized(buttons, 60, s.top + s.height + 60, s.width, tw(buttons->height())))
            form.frButtons_Resize();
        break;
    }
    case frmMain::TabTo:
    case frmMain::TabWhen: {
        const bool to = tabs->currentIndex() == frmMain::TabTo;
        QWidget *panel = NamedControls::find(&form, to ? QStringLiteral("picTo") : QStringLiteral("picWhen"));
        if (!panel || t.height <= 1000)
            break;
        const auto scale = to ? DoPicToResize : DoPicWhenResize;
        if (to ? PrevResizeToX == 0 && PrevResizeToY == 0 : PrevResizeX == 0 && PrevResizeY == 0)
            scale();
        const int left = tw(panel->x());
        const QSize page = pageSize(form, tabs->currentIndex());
        // The page holds the panel at its smallest, with the margins beside and below it.
        QWidget *scrolled = form.TabPage(tabs->currentIndex());
        scrolled->setMinimumSize(scrolled->minimumSize().expandedTo(
            panel->minimumSize() + QSize(panel->x() + Twips::toPixels(60), panel->y() + Twips::toPixels(30))));
        if (moveResized(panel, 60, 60, page.width() - (left + 60), page.height() - 90))
            scale();
        break;
    }
    case frmMain::TabOptions: {
        ctxBrenlow *bar = form.ListBar;
        const QSize room = pageSize(form, frmMain::TabOptions);
        place(bar, 30, 30, tw(bar->width()), room.height() - 60);
        const Place b(bar);
        for (OptionPage *page : OptionPage::onHost(&form))
            place(page, b.left + b.width, b.top, room.width() - b.width - b.left, b.height);
        break;
    }
    case frmMain::TabProgress: {
        // The page fills the room of its tab, the log giving up its height first; it
        // scrolls where the room is smaller than what it holds at its least.
        QWidget *page = form.TabPage(frmMain::TabProgress);
        const bool running = !form.picStatus->isHidden();
        if (running)
            fitRunStatus(form);
        page->setMinimumSize(progressLeast(form, running));
        const Place room(page);
        const int traceTop = tw(form.txTrace->y());
        if (running) {
            QWidget *status = form.picStatus;
            place(status, 120, room.height - tw(status->height()) - 120, room.width - 240, tw(status->height()));
            const Place s(status);
            const int minorLeft = tw(form.lblMinorStatus->x());
            place(form.txTrace, 120, traceTop, room.width - 240, s.top - traceTop - 30);
            form.txTrace->setColumnWidth(0, Twips::toPixels(tw(form.txTrace->width()) - 150));
            // The two bars side by side about the middle of the status area, right of the
            // Post Run box (beside which they stand); narrower where the area is, the
            // overall bar last: its byte counts stay whole while the file's bar has the
            // room of its percentage.
            const int left = barsLeft(form);
            const int barsRight = s.width - 120;
            const int caption = byteCaptionWidth(form);
            const int widest = qMax(StatusBarWidth, caption);
            const int bars = qMax(0, barsRight - left - 120);
            const int major = qMin(qMax(bars / 2, qMin(caption, bars - fileBarLeast(form))), widest);
            const int minor = qBound(0, bars - major, widest);
            const int centre = qBound(left + minor + 60, Twips::round((s.width - minorLeft - 120) / 2.0 + minorLeft),
                                      qMax(left + minor + 60, barsRight - major - 60));
            const Place minorBar(form.MinorStatus);
            place(form.MinorStatus, centre - minor - 60, minorBar.top, minor, minorBar.height);
            const Place majorBar(form.MajorStatus);
            place(form.MajorStatus, centre + 60, tw(form.MinorStatus->y()), major, majorBar.height);
            const Place label(form.lblMinorStatus);
            place(form.lblMinorStatus, label.left, label.top, s.width - (label.left + 120), label.height);
            const Place read(form.lblReadBuffer);
            place(form.lblReadBuffer, centre - read.width - 30, tw(form.MinorStatus->y()) - read.height - 30,
                  read.width, read.height);
            const Place drive(form.lblDriveBuffer);
            place(form.lblDriveBuffer, centre + 30, tw(form.lblReadBuffer->y()), drive.width, drive.height);
        } else {
            place(form.txTrace, 60, traceTop, room.width - 120, room.height - traceTop - 120);
            form.txTrace->setColumnWidth(0, Twips::toPixels(tw(form.txTrace->width()) - 150));
        }
        break;
    }
    default:
        break;
    }
}

// The expanded list's height: the height it keeps, less what the window lacks of its design
// height (a small screen, large text), so that the pages get that room first; never less
// than its header and two rows, unless it kept less.
int expandedListHeight(frmMain &form, int kept)
{
    const int missing = tw(form.DesignMinimumSize().height() - form.height());
    if (missing <= 0)
        return kept;
    const ListView &list = *form.lvConfig;
    const int row = list.topLevelItemCount() > 0 ? list.sizeHintForRow(0) : list.fontMetrics().height();
    const int header = list.isHeaderHidden() ? 0 : list.header()->sizeHint().height();
    const int least = tw(header + 2 * row + 2 * list.frameWidth());
    return qMax(qMin(kept, least), kept - missing);
}

} // namespace

void DoResize()
{
    frmMain *form = layoutMainForm();
    if (!form || RunState::InCollapse || InResize)
        return;
    if (form->isMinimized()) {
        // Minimised with the notification-area option, the window lives in the tray.
        if (form->ApplicationOption("chkSysTray") == 1 && form->TrayAvailable())
            form->hide();
        return;
    }
    InResize = true;
    ++LayoutPasses;

    // The main window places its menu bar, toolbar, central pane and status bar itself;
    // the panes of picMain are placed here.
    const int height = tw(form->height());
    const int width = tw(form->picMain->width());
    const int paneHeight = tw(form->picMain->height());
    const int collapseHeight = tw(form->cmdCollapse->height());
    const int discardHeight = tw(form->cmdDiscard->height());
    const int reserve = RunState::EditingBackup           ? discardHeight
                        : !form->cmdCollapse->isHidden() ? collapseHeight
                                                         : 0;

    ListView *list = form->lvConfig;
    if (RunState::IsCollapsed) {
        place(list, 0, 30, width, paneHeight - reserve - 30);
        m_CollSize = height;
        m_ListSize = tw(list->height());
    } else {
        place(list, 0, 30, width, expandedListHeight(*form, m_ListSize - 30));
        const int listHeight = tw(list->height());
        // Where the window is too narrow for the row of tabs beside Discard (a small
        // screen, large text), the tab control ends above Discard.
        const int discardLeft = width - tw(form->cmdDiscard->width()) - 120;
        const bool besideDiscard = RunState::EditingBackup && tw(form->SSTab1->tabBar()->sizeHint().width()) > discardLeft;
        // The tab control leaves room above it for the collapse bar, shown or not, and
        // ends at the pane's bottom at the lowest: with neither the bar nor Discard shown
        // (a quick backup's run), it would reach below it, and its row of tabs under the
        // status bar.
        const int tabsTop = listHeight + collapseHeight + 30;
        place(form->SSTab1, 0, tabsTop, width,
              qMin(paneHeight - listHeight - reserve - 30, paneHeight - tabsTop) - (besideDiscard ? collapseHeight : 0));
        m_ExpSize = height;
    }
    const Place listPlace(list);
    form->cmdCollapse->move(Twips::toPixels((width - tw(form->cmdCollapse->width())) / 2.0),
                            Twips::toPixels(listPlace.top + listPlace.height));
    // Discard stands beyond the end of the row of tabs: at the left in a mirrored layout,
    // whose tabs begin at the right.
    const int discardWidth = tw(form->cmdDiscard->width());
    form->cmdDiscard->move(Twips::toPixels(form->isRightToLeft() ? 120 : width - discardWidth - 120),
                           Twips::toPixels(paneHeight - discardHeight));

    if (!RunState::IsCollapsed)
        layoutPage(*form);

    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (!selected.isEmpty())
        list->scrollToItem(selected.first());

    StatusBar *statusBar = form->StatusBar1;
    const Place bar(statusBar);
    const auto overPanel = [&](QProgressBar *progress, int panel) {
        const QRect r = statusBar->panelRect(panel);
        place(progress, bar.left + tw(r.x()) + 30, bar.top + 45, tw(r.width()) - 60, bar.height - 75);
        progress->setVisible(RunState::bBakNow && RunState::IsCollapsed);
    };
    overPanel(form->AltMajorStatus, 4);
    overPanel(form->AltMinorStatus, 3);

    InResize = false;
}

void DoPicToResize()
{
    scalePanel("picTo", "fraCustDir", PrevResizeToX, PrevResizeToY, InResizeTo, toKeeps);
}

void DoPicWhenResize()
{
    scalePanel("picWhen", "frSchedule", PrevResizeX, PrevResizeY, InResizeWhen, whenKeeps);
}

void DoCollapse()
{
    frmMain *form = layoutMainForm();
    if (!form || form->isMinimized())
        return;
    if (form->isMaximized())
        form->showNormal();
    if (!form->lvConfig->isHidden())
        form->lvConfig->setFocus();

    RunState::InCollapse = true;
    form->UpdateMinimumSize();
    // The new height where the screen has room for it, the window moved up as it needs.
    const auto setHeight = [form](int twips) {
        form->setGeometry(ScreenFit::fitted(
            *form, QRect(form->geometry().topLeft(), QSize(form->width(), Twips::toPixels(twips)))));
    };
    if (RunState::IsCollapsed) {
        m_ListSizeColl = m_ListSize;
        if (m_ListSize > 2200)
            m_ListSize = 2200;
        form->cmdCollapse->setText(QStringLiteral("\u21E7"));
        if (m_ExpSize == 0)
            m_ExpSize = 9000;
        form->SSTab1->show();
        setHeight(m_ExpSize);
        form->MajorStatus->setValue(form->AltMajorStatus->value());
        form->MinorStatus->setValue(form->AltMinorStatus->value());
    } else {
        m_ListSize = m_ListSizeColl;
        form->cmdCollapse->setText(QStringLiteral("\u21E9"));
        form->SSTab1->hide();
        setHeight(m_CollSize);
        form->AltMajorStatus->setValue(form->MajorStatus->value());
        form->AltMinorStatus->setValue(form->MinorStatus->value());
    }
    RunState::IsCollapsed = !RunState::IsCollapsed;
    RunState::InCollapse = false;
    form->UpdateMinimumSize();
    DoResize();
    form->repaint();
}

} // namespace modMainDisplayFunctions
