#include "program/viewers/frmlogviewer.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/olecolor.h"
#include "platform/system/shownname.h"
#include "program/run/runresults.h"
#include "program/store/mainwindowlink.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/windowplace.h"
#include "program/ui/cdlg.h"
#include "program/ui/defaultprinter.h"
#include "program/ui/designplace.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/screenfit.h"
#include "program/ui/statusbar.h"
#include "program/ui/weffects.h"
#include "program/viewers/drawingbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString LogPlaceValue = QStringLiteral("LogWindowPos");
const QString CloseCaption = QStringLiteral("&Close");
const QString ErrorTag = QStringLiteral("True");
// Design measures in twips.
constexpr int ClientWidth = 10980;
constexpr int ClientHeight = 8310;
constexpr int BarHeight = 450;
constexpr int LogStatusHeight = 330;
constexpr int ChartGridStep = 225;
// The chart column's design: its left edge at the chart's design left, its height down to
// the statistics' shadow, its width out to the chart's shadow.
constexpr int ColumnLeft = 6210;
constexpr int ColumnWidth = 105 + 4560;
constexpr int ColumnHeight = 4890 + 1695;
constexpr int ChartGridLines = 19;
// The statistics' lines start this far from the box's left edge and end as far from its
// right edge.
constexpr int StatsIndent = 75;

using DesignPlace::placed;

int twipsOf(int pixels)
{
    return Twips::fromPixels(pixels);
}

// The status bar's design height, or the height its text needs in a larger font.
int statusBarHeight(const QStatusBar &bar)
{
    return qMax(Twips::toPixels(LogStatusHeight), bar.sizeHint().height());
}

QColor systemColour(OleColors::SystemColorIndex index)
{
    return OleColors::toColor(OleColors::system(index));
}

// The text's lines, each one wider than `width` pixels in the font broken into lines that
// are not: between words, or inside a word wider than that. A line ends without the blanks
// at its end.
QStringList linesWithin(const QString &text, const QFont &font, int width)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &line : text.split(lineBreak)) {
        if (line.isEmpty()) {
            lines << line;
            continue;
        }
        QTextLayout layout(line, font);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
            part.setLineWidth(qMax(1, width));
            QString shown = line.mid(part.textStart(), part.textLength());
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            lines << shown;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

frmLogViewer::frmLogViewer(QWidget *parent)
    : LogViewerWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(WindowName);
    setWindowTitle(QStringLiteral("Dialog Caption"));
    resize(Twips::toPixels(ClientWidth), Twips::toPixels(ClientHeight));
    move(Twips::toPixels(2775), Twips::toPixels(3765));

    lvLog = placed(new ListView(this), QStringLiteral("lvLog"), QRect(15, 30, 6165, 6585));
    lvLog->addColumn(QStringLiteral("Details"));
    lvLog->setRootIsDecorated(false);
    lvLog->setView(ListView::lvwReport);
    lvLog->setShowsLineBreaks(true);

    ChartColumn = placed(new QScrollArea(this), QStringLiteral("ChartColumn"),
                         QRect(ColumnLeft, 0, ColumnWidth, ColumnHeight));
    ChartColumn->setFrameShape(QFrame::NoFrame);
    ChartColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("ChartColumnContent"));
    column->resize(Twips::toPixels(ColumnWidth), Twips::toPixels(ColumnHeight));
    const QColor shadow = systemColour(OleColors::ButtonShadow);
    const QRect shadows[2] = {QRect(6300, 165, 4560, 4545), QRect(6330, 4890, 4530, 1695)};
    for (int k : {0, 1}) {
        ShadowBox[k] = placed(new QFrame(column), NamedControls::arrayMemberName(QStringLiteral("ShadowBox"), k),
                              shadows[k].translated(-ColumnLeft, 0));
        ShadowBox[k]->setAutoFillBackground(true);
        QPalette fill = ShadowBox[k]->palette();
        fill.setColor(QPalette::Window, shadow);
        ShadowBox[k]->setPalette(fill);
    }
    DrawArea = placed(new DrawingBox(column), QStringLiteral("DrawArea"), QRect(0, 60, 4515, 4515));
    DrawArea->setGrid(ChartGridStep, ChartGridLines, QColor(0xE0, 0xE0, 0xE0));
    picStats = placed(new DrawingBox(column), QStringLiteral("picStats"), QRect(0, 4770, 4530, 1695));
    ChartColumn->setWidget(column);
    connect(ChartColumn->verticalScrollBar(), &QScrollBar::rangeChanged, this, &frmLogViewer::keepStatisticsInView);
    ChartColumn->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    for (DrawingBox *box : {DrawArea, picStats})
        box->setColours(systemColour(OleColors::Window), systemColour(OleColors::WindowText));
    // The chart's labels in a size that fits beside the bars: the longer label starts at
    // 3150 twips and must end inside the box.
    QFont chartFont = DrawArea->font();
    while (chartFont.pointSizeF() > 6 &&
           QFontMetrics(chartFont).horizontalAdvance(QStringLiteral("Before Compression")) >
               Twips::toPixels(4515 - 3150) - 8)
        chartFont.setPointSizeF(chartFont.pointSizeF() - 0.5);
    DrawArea->setFont(chartFont);

    Picture1 = placed(new QFrame(this), QStringLiteral("Picture1"), QRect(0, 0, ClientWidth, BarHeight));
    cmdPrintLog = placed(new QPushButton(QStringLiteral("&Print..."), Picture1), QStringLiteral("cmdPrintLog"),
                         QRect(30, 45, 1185, 375));
    cmdClearLog = placed(new QPushButton(QStringLiteral("C&lear"), Picture1), QStringLiteral("cmdClearLog"),
                         QRect(1290, 45, 1185, 375));
    chkShowStats = placed(new QCheckBox(QStringLiteral("Show Stats"), Picture1), QStringLiteral("chkShowStats"),
                          QRect(6825, 90, 1110, 300));
    // Wide enough for its caption in this desktop's font; it stands left of "Error".
    chkShowStats->resize(qMax(chkShowStats->width(), chkShowStats->sizeHint().width()), chkShowStats->height());
    chkShowStats->hide();
    cmdNextErr = placed(new QPushButton(QStringLiteral("&Error"), Picture1), QStringLiteral("cmdNextErr"),
                        QRect(8295, 45, 1185, 375));
    cmdClose = placed(new QPushButton(CloseCaption, Picture1), QStringLiteral("cmdClose"), QRect(9555, 45, 1185, 375));
    // Enter closes the window; it prints only from the Print button itself.
    cmdClose->setDefault(true);
    StatusBar1 = new StatusBar({}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setPanelText(1, QStringLiteral("Ready..."));

    tmrShutdown = new QTimer(this);
    tmrShutdown->setObjectName(QStringLiteral("tmrShutdown"));
    tmrShutdown->setInterval(100);

    connect(cmdNextErr, &QPushButton::clicked, this, &frmLogViewer::cmdNextErr_Click);
    connect(cmdClearLog, &QPushButton::clicked, this, &frmLogViewer::cmdClearLog_Click);
    connect(cmdPrintLog, &QPushButton::clicked, this, &frmLogViewer::cmdPrintLog_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmLogViewer::cmdClose_Click);
    // Setting the box from code runs its action as a click does, when the value changes.
    connect(chkShowStats, &QCheckBox::toggled, this, &frmLogViewer::chkShowStats_Click);
    connect(tmrShutdown, &QTimer::timeout, this, &frmLogViewer::tmrShutdown_Timer);

    // Any key, click or turn of the wheel on any control of the window ends the count-down:
    // the filter sees the events of the whole program, and keeps those of this window.
    qApp->installEventFilter(this);

    Form_Load();
}

frmLogViewer::~frmLogViewer() = default;

void frmLogViewer::install()
{
    ProgramWindows::setLoader(WindowName, [] { return new frmLogViewer; });
}

void frmLogViewer::Form_Load()
{
    WindowPlace::restore(*this, LogPlaceValue);
    // No narrower than the button bar: the buttons at the right never reach those at the left.
    const int bar = cmdClearLog->x() + cmdClearLog->width() + chkShowStats->width() + cmdNextErr->width() +
                    cmdClose->width() + Twips::toPixels(120) + cmdPrintLog->x();
    ScreenFit::setMinimumSize(*this, QSize(qMax(Twips::toPixels(5000), bar), Twips::toPixels(3000)));
    if (m_lAutoShutdown != 0)
        tmrShutdown->start();
}

void frmLogViewer::Form_Activate()
{
    lvLog->fitColumn(0, false);
    if (m_lAutoShutdown <= 0)
        tmrShutdown->stop();
    else if (!tmrShutdown->isActive())
        tmrShutdown->start();
}

void frmLogViewer::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    tmrShutdown->stop();
    WindowPlace::store(*this, LogPlaceValue);
}

bool frmLogViewer::event(QEvent *event)
{
    // Shown is as good as activated: without a window manager no activation comes.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Form_Activate();
    return LogViewerWindow::event(event);
}

bool frmLogViewer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (m_lAutoShutdown != 0 && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this)
            CancelAutoShutdown();
        break;
    default:
        break;
    }
    return LogViewerWindow::eventFilter(watched, event);
}

void frmLogViewer::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    LogViewerWindow::closeEvent(event);
}

void frmLogViewer::hideEvent(QHideEvent *event)
{
    // Every way of closing the window hides it (Escape and the Close button without a
    // close event): its place is stored then. A window minimised keeps it as it was.
    if (!event->spontaneous())
        WindowPlace::store(*this, LogPlaceValue);
    LogViewerWindow::hideEvent(event);
}

void frmLogViewer::resizeEvent(QResizeEvent *event)
{
    LogViewerWindow::resizeEvent(event);
    // The button bar and below it the status bar are docked to the bottom.
    const int statusHeight = statusBarHeight(*StatusBar1);
    // As high as its buttons need in large text.
    const int barHeight = qMax(Twips::toPixels(BarHeight), Picture1->minimumHeight());
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    Picture1->setGeometry(0, height() - statusHeight - barHeight, width(), barHeight);
    Form_Resize();
}

void frmLogViewer::Form_Resize()
{
    // The outer size as the classic frame gives it (4-pixel borders and a 22-pixel
    // caption): the rules below are made for that frame, and the frames of Linux window
    // managers differ. So the list fills the inner width exactly when the chart is off,
    // and the chart lies just beyond the right edge.
    const int W = twipsOf(width()) + 120;
    const int H = twipsOf(height()) + 450;
    const auto moveLeft = [](QWidget *control, int left) { control->move(Twips::toPixels(left), control->y()); };

    // Close stands as far from the right edge as Print from the left one.
    const int closeLeft = W - (twipsOf(cmdClose->width()) + 120) - twipsOf(cmdPrintLog->x());
    moveLeft(cmdClose, closeLeft);
    const int nextLeft = closeLeft - twipsOf(cmdNextErr->width()) - 60;
    moveLeft(cmdNextErr, nextLeft);
    moveLeft(chkShowStats, nextLeft - twipsOf(chkShowStats->width()));

    const int listWidth = chkShowStats->isChecked() ? W - 240 - twipsOf(DrawArea->width()) : W - 120;
    const int listHeight = H - BarHeight - twipsOf(statusBarHeight(*StatusBar1)) - 450;
    // A column taller than the list scrolls; its scroll bar takes its width from the list.
    QWidget *column = ChartColumn->widget();
    const int scrollBar = chkShowStats->isChecked() && column->height() > Twips::toPixels(qMax(0, listHeight))
                              ? ChartColumn->verticalScrollBar()->sizeHint().width()
                              : 0;
    lvLog->setGeometry(0, 0, qMax(0, Twips::toPixels(qMax(0, listWidth)) - scrollBar),
                       Twips::toPixels(qMax(0, listHeight)));

    // The chart, the statistics and their shadows, moved as one; the column ends at the
    // window's edge, which cuts the chart's shadow as the window's border did.
    const int chartLeft = lvLog->x() + lvLog->width() + Twips::toPixels(30);
    ChartColumn->setGeometry(chartLeft, 0, qMin(column->width() + scrollBar, qMax(0, width() - chartLeft)),
                             lvLog->height());
    for (QFrame *shadow : ShadowBox)
        shadow->move(DrawArea->x() + Twips::toPixels(105), shadow->y());
}

void frmLogViewer::addRow(const QString &text, const QColor &colour, bool error)
{
    // The results of a run show its lines as the run list does: its own line breaks too.
    QTreeWidgetItem *row = lvLog->addItem(ShownName::escapedLines(text));
    if (colour.isValid())
        row->setForeground(0, colour);
    if (error)
        row->setData(0, Qt::UserRole, ErrorTag);
}

void frmLogViewer::setClearVisible(bool visible)
{
    cmdClearLog->setVisible(visible);
}

void frmLogViewer::setShowStats(int value, bool visible)
{
    chkShowStats->setChecked(value != 0);
    chkShowStats->setVisible(visible);
}

void frmLogViewer::CancelAutoShutdown()
{
    tmrShutdown->stop();
    m_lAutoShutdown = 0;
    cmdClose->setText(CloseCaption);
}

void frmLogViewer::chkShowStats_Click()
{
    CancelAutoShutdown();
    Form_Resize();
    showWholeStatistics();
}

void frmLogViewer::showWholeStatistics()
{
    // A column of statistics taller than the list makes the window taller, as far as its
    // screen has room: every line shows without scrolling.
    if (!chkShowStats->isChecked())
        return;
    if (const int hidden = ChartColumn->widget()->height() - ChartColumn->height(); hidden > 0)
        resize(width(), qMax(height(), qMin(height() + hidden, ScreenFit::room(*this).height())));
}

void frmLogViewer::keepStatisticsInView()
{
    // A column that scrolls is scrolled as little as it takes for every printed line of
    // the statistics to show, the chart's top going out of sight first.
    const QRect printed = picStats->printedArea();
    if (printed.isEmpty())
        return;
    const int top = picStats->y() + picStats->contentsRect().top() + printed.top();
    const int hidden = top + printed.height() - ChartColumn->viewport()->height();
    QScrollBar *bar = ChartColumn->verticalScrollBar();
    if (bar->value() < hidden)
        bar->setValue(qMin(hidden, top));
}

void frmLogViewer::tmrShutdown_Timer()
{
    tmrShutdown->setInterval(1000);
    ++m_tickCount;
    if (m_tickCount > m_lAutoShutdown) {
        tmrShutdown->stop();
        close();
        return;
    }
    cmdClose->setText(CloseCaption + QStringLiteral(" (") + QString::number(m_lAutoShutdown - m_tickCount + 1) + u')');
}

void frmLogViewer::cmdClose_Click()
{
    CancelAutoShutdown();
    wEffects::HideWindow(this, ProgramWindows::mainWindow());
}

void frmLogViewer::cmdNextErr_Click()
{
    CancelAutoShutdown();
    const int rows = lvLog->rowCount();
    const int selected = lvLog->selectedRow();
    if (rows == 0 || selected == rows - 1)
        return;
    // With no row selected the search starts at the first row.
    for (int row = selected < 0 ? 0 : selected + 1; row < rows; ++row) {
        QTreeWidgetItem *item = lvLog->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toString() == ErrorTag) {
            lvLog->setCurrentItem(item);
            lvLog->scrollToItem(item);
            return;
        }
    }
}

void frmLogViewer::cmdClearLog_Click()
{
    CancelAutoShutdown();
    if (MManipulateMsgBox::MessageBox(this, QStringLiteral("Clear Log File?"), MsgBoxStyle::YesNo | MsgBoxStyle::Question,
                                      {}, false) != MsgBoxStyle::Yes)
        return;
    m_ClearLog = true;
    lvLog->clear();
}

void frmLogViewer::cmdPrintLog_Click()
{
    CancelAutoShutdown();
    MainWindowLink *main = MainWindowLink::find();
    if (!main)
        return;
    CDlg &dialog = main->CommonDialog();
    // The printout goes where the user chose in the dialog: its choices reach the
    // printer object for this dialog, and the shared object keeps its own setting.
    const bool printerDefault = dialog.PrinterDefault();
    dialog.setPrinterDefault(true);
    dialog.ShowPrinter();
    dialog.setPrinterDefault(printerDefault);
    if (dialog.PrintCancelled())
        return;

    QPrinter &printer = DefaultPrinter::printer();
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const double perTwip = printer.resolution() / 1440.0;
    const double pageWidth = painter.device()->width();
    const double pageHeight = painter.device()->height();
    const QFontMetricsF metrics = painter.fontMetrics();
    double y = 360 * perTwip;
    const auto write = [&](double x, const QString &text) {
        if (y + metrics.height() > pageHeight && y > 0) {
            printer.newPage();
            y = 0;
        }
        painter.drawText(QPointF(x, y + metrics.ascent()), text);
        y += metrics.height();
    };

    painter.setPen(Qt::black);
    // Centred; one wider than the page starts at its left edge, as every line does that
    // passes the right one: the log's name is read from its start.
    const QString caption = windowTitle();
    write(qMax(0.0, pageWidth / 2 - metrics.horizontalAdvance(caption) / 2), caption);
    y += 360 * perTwip;
    for (int ct = 0; ct < lvLog->rowCount(); ++ct) {
        const QTreeWidgetItem *row = lvLog->topLevelItem(ct);
        const QBrush colour = row->foreground(0);
        painter.setPen(colour.style() == Qt::NoBrush ? QColor(Qt::black) : colour.color());
        write(360 * perTwip, row->text(0));
    }
    painter.end();
}

// The chart ------------------------------------------------------------------

void frmLogViewer::DoChart(qint64 StartSize, qint64 EndSize, qint32 Percentage)
{
    DrawingBox &box = *DrawArea;
    // The box's outer height, so that the bars reach its bottom edge.
    const double H = twipsOf(box.height());
    // Text stays above the inner area's lower edge, where the border would cut it.
    const double inner = twipsOf(box.contentsRect().height());
    const double lWidth = 750;
    const QColor shadow = systemColour(OleColors::ButtonShadow);
    const QColor black(Qt::black);
    const double lineHeight = box.textHeight(QString());
    // From a label's top to the middle of its first line, where its leader ends.
    const double half = std::floor(Twips::round(lineHeight) / 2.0);

    // Writes a label centred on the drawing position's line, then the texts centred under it.
    const auto labelled = [&box, half](const QString &label, const QStringList &below) {
        box.CurrentY -= half;
        const double XStart = box.CurrentX;
        box.print(label);
        for (const QString &text : below) {
            box.CurrentX = XStart + (box.textWidth(label) - box.textWidth(text)) / 2;
            box.print(text);
        }
    };
    // The line a label of `lines` lines is centred on: its bar's top, moved as little as
    // needed for all its lines to end above `lowest` and to stay inside the box.
    const auto labelLine = [&](double barTop, int lines, double lowest) {
        return std::max(half, std::min({barTop, inner - lines * lineHeight + half, lowest - lines * lineHeight + half}));
    };

    // A chart of nothing (0 Kb before compression) has no bars to compare.
    const double beforeHeight = StartSize > 0 ? 4000 : 0;
    const double lHeight = StartSize > 0 ? Twips::round(4000.0 / 100 * (100 - double(Percentage))) : 0;
    const double beforeTop = H - beforeHeight;
    const double afterTop = H - lHeight;
    box.fillBox(375, H + 75, 375 + lWidth, H - beforeHeight + 75, shadow);
    box.fillBox(300, H, 300 + lWidth, H - beforeHeight, QColor(Qt::red));
    box.fillBox(1875, H + 75, 1875 + lWidth, H - lHeight + 75, shadow);
    box.fillBox(1800, H, 1800 + lWidth, H - lHeight, QColor(Qt::green));

    // The before label reaches across the after bar's column: it stands above the after
    // bar (a backup that hardly compressed has two bars of one height), its leader rising
    // to it. Where the after bar is taller than the room above it, the label stands over
    // its own bar instead.
    constexpr double LabelGap = 60;
    const double beforeLine = labelLine(beforeTop, 2, afterTop - LabelGap);
    if (beforeLine - half + 2 * lineHeight <= afterTop - LabelGap) {
        box.line(300 + lWidth, beforeTop, 900 + lWidth, beforeLine, black);
    } else {
        box.CurrentX = 300;
        box.CurrentY = std::max(half, beforeTop - LabelGap - 2 * lineHeight + half);
    }
    labelled(QStringLiteral("Before Compression"),
             {QStringLiteral("(") + RunResults::KilobyteCount(StartSize) + QStringLiteral("Kb)")});

    box.line(1800 + lWidth, afterTop, 2400 + lWidth, labelLine(afterTop, 3, inner), black);
    // The ratio with a place for its sign: a blank before a number that is not negative.
    const QString ratio = (Percentage >= 0 ? QStringLiteral(" ") : QString()) + QString::number(Percentage) + u'%';
    labelled(QStringLiteral("After Compression"),
             {QStringLiteral("(") + RunResults::KilobyteCount(EndSize) + QStringLiteral("Kb)"), ratio});
}

void frmLogViewer::PrintStats(const QString &sText)
{
    // A line wider than the box goes on in the lines below it.
    const QStringList lines = linesWithin(sText, picStats->font(),
                                          picStats->contentsRect().width() - 2 * Twips::toPixels(StatsIndent));
    // The box grows to hold every line, its shadow and the column with it; a column taller
    // than the list scrolls where the window cannot grow.
    const int needed = Twips::toPixels(picStats->CurrentY + double(lines.size()) * picStats->textHeight(QString())) +
                       2 * picStats->frameWidth();
    if (const int grow = needed - picStats->height(); grow > 0) {
        picStats->resize(picStats->width(), needed);
        ShadowBox[1]->resize(ShadowBox[1]->width(), needed);
        QWidget *column = ChartColumn->widget();
        column->resize(column->width(), qMax(column->height(), ShadowBox[1]->geometry().bottom() + 1));
        Form_Resize();
        showWholeStatistics();
    }
    for (const QString &line : lines) {
        picStats->CurrentX = StatsIndent;
        picStats->print(line);
    }
    keepStatisticsInView();
}
