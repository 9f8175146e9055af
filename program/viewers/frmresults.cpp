#include "program/viewers/frmresults.h"

#include "program/ui/designplace.h"
#include "program/ui/listview.h"
#include "program/ui/mlistview.h"
#include "program/ui/screenfit.h"
#include "program/ui/weffects.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

using DesignPlace::placed;

frmResults::frmResults(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmResults"));
    setWindowTitle(QStringLiteral("Operation results"));
    // Long results need room: the window takes any size from its design size up, the
    // list filling it above the Close button.
    ScreenFit::setMinimumSize(*this, QSize(Twips::toPixels(9630), Twips::toPixels(3030)));
    resize(minimumSize());
    setSizeGripEnabled(true);

    txtResults = placed(new ListView(this), QStringLiteral("txtResults"), QRect(90, 75, 9465, 2445));
    txtResults->addColumn(QStringLiteral("Details"));
    txtResults->setView(ListView::lvwReport);
    txtResults->setRootIsDecorated(false);
    txtResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtResults->installEventFilter(this);
    cmdOK = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdOK"), QRect(8595, 2595, 960, 375));
    connect(cmdOK, &QPushButton::clicked, this, &frmResults::cmdOK_Click);
    // The list stays at its last line (the verdict) while its room shrinks: long lines give
    // it a horizontal scroll bar once it is shown, which takes the bottom of its room.
    QScrollBar *rows = txtResults->verticalScrollBar();
    connect(rows, &QScrollBar::valueChanged, this, [this, rows](int value) { m_atLastLine = value == rows->maximum(); });
    connect(rows, &QScrollBar::rangeChanged, this, [this, rows](int, int maximum) {
        if (m_atLastLine)
            rows->setValue(maximum);
    });
    // Enter closes the window.
    cmdOK->setDefault(true);
}

void frmResults::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The design's margins: the list 90 twips in from the left and 75 from the top, the
    // button 75 twips from the right and 60 from the bottom, 75 twips between them.
    const int button = Twips::toPixels(375);
    cmdOK->move(width() - cmdOK->width() - Twips::toPixels(75), height() - button - Twips::toPixels(60));
    txtResults->setGeometry(Twips::toPixels(90), Twips::toPixels(75), width() - Twips::toPixels(90 + 75),
                            cmdOK->y() - Twips::toPixels(75) - Twips::toPixels(75));
}

void frmResults::showLastLine()
{
    // The last line is the verdict: current (unselected), so that the list brings it into
    // sight again as it is shown, and in sight now.
    if (txtResults->rowCount() == 0)
        return;
    QTreeWidgetItem *last = txtResults->topLevelItem(txtResults->rowCount() - 1);
    txtResults->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
    txtResults->scrollToItem(last);
}

frmResults::~frmResults()
{
    qDeleteAll(m_pending);
}

void frmResults::AddMessage(const QString &sMessage)
{
    auto *line = new QTreeWidgetItem;
    line->setText(0, sMessage);
    m_pending.append(line);
}

void frmResults::ShowResult()
{
    txtResults->addTopLevelItems(m_pending);
    m_pending.clear();
    MListView::LVSetColWidth(*txtResults, 1, MListView::LVSCW_AUTOSIZE_USEHEADER);
    showLastLine();
    QWidget *owner = parentWidget();
    wEffects::ShowWindow(owner, this, 1, owner, true);
}

bool frmResults::HasMessages() const
{
    return txtResults->rowCount() > 0 || !m_pending.isEmpty();
}

bool frmResults::RemoveLastMessage(const QString &sMessage)
{
    if (m_pending.isEmpty() || m_pending.last()->text(0) != sMessage)
        return false;
    delete m_pending.takeLast();
    return true;
}

void frmResults::cmdOK_Click()
{
    hide();
}

bool frmResults::eventFilter(QObject *watched, QEvent *event)
{
    // Typed characters never jump to a line; keys without a character (arrows, pages)
    // and the dialog's Enter and Escape work as usual.
    if (watched == txtResults && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (!typed.isEmpty() && typed.front().isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
