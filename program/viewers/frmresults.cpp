#include "program/viewers/frmresults.h"

#include "program/ui/designplace.h"
#include "program/ui/listview.h"
#include "program/ui/mlistview.h"
#include "program/ui/weffects.h"

#include <QKeyEvent>
#include <QPushButton>

using DesignPlace::placed;

frmResults::frmResults(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmResults"));
    setWindowTitle(QStringLiteral("Operation results"));
    setFixedSize(Twips::toPixels(9630), Twips::toPixels(3030));

    txtResults = placed(new ListView(this), QStringLiteral("txtResults"), QRect(90, 75, 9465, 2445));
    txtResults->addColumn(QStringLiteral("Details"));
    txtResults->setView(ListView::lvwReport);
    txtResults->setRootIsDecorated(false);
    txtResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtResults->installEventFilter(this);
    cmdOK = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdOK"), QRect(8595, 2595, 960, 375));
    connect(cmdOK, &QPushButton::clicked, this, &frmResults::cmdOK_Click);
}

void frmResults::AddMessage(const QString &sMessage)
{
    m_pending.append(sMessage);
}

void frmResults::ShowResult()
{
    QList<QTreeWidgetItem *> lines;
    lines.reserve(m_pending.size());
    for (const QString &line : std::as_const(m_pending))
        lines.append(new QTreeWidgetItem(QStringList{line}));
    m_pending.clear();
    txtResults->addTopLevelItems(lines);
    MListView::LVSetColWidth(*txtResults, 1, MListView::LVSCW_AUTOSIZE_USEHEADER);
    if (txtResults->rowCount() > 0)
        txtResults->scrollToItem(txtResults->topLevelItem(txtResults->rowCount() - 1));
    QWidget *owner = parentWidget();
    wEffects::ShowWindow(owner, this, 1, owner, true);
}

bool frmResults::HasMessages() const
{
    return txtResults->rowCount() > 0 || !m_pending.isEmpty();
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
