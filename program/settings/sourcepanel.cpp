/*
 * Builds a folder tree beside a list of chosen items, with buttons and a pop-up menu, and turns
 * what the user does there into changes of both. The constructor hands the list to the tree, and
 * from then on the handlers mostly steer the tree and work on that shared list. Input arrives
 * three ways: signals of the tree and buttons, mouse releases caught by an event filter on the
 * list, and the "FileOptions" page of the same window, looked up by name. Handlers that alter the
 * selection end by marking the window's configuration as changed; a refresh only rebuilds the
 * tree.
 */
#include "program/settings/sourcepanel.h"

#include "platform/controls/folderview.h"
#include "platform/controls/plaintip.h"
#include "platform/dialogs/msgboxstyle.h"
#include "program/store/namedcontrols.h"
#include "program/store/runlog.h"
#include "program/store/systemhelpers.h"
#include "program/ui/applicationoptions.h"
#include "program/ui/changemarking.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/setnodes.h"
#include "program/ui/twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Passes its arguments on to the control's constructor and sets the object name, by which the rest
// of the window finds the control. A control made without it could not be found that way.
template<class Control, class... Args>
Control *named(const char *name, Args &&...args)
{
    auto *control = new Control(std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *control = named<QPushButton>(name, caption, parent);
    control->setMinimumSize(Twips::toPixels(1185), Twips::toPixels(375));
    return control;
}

// The menu owns the action. No signal is connected here, so the object name is what ties the
// command to its handler.
QAction *command(const char *name, const QString &caption, const QString &description, QMenu *menu)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(description);
    return action;
}

} // namespace

SourcePanel::SourcePanel(Host host, QWidget *parent) : QWidget(parent), m_host(host)
{
    SplitMain = named<QSplitter>("SplitMain", Qt::Horizontal, this);
    SplitMain->setChildrenCollapsible(false);
    // A widget created with a splitter as parent becomes its next pane, so the order of creation
    // makes the tree pane 0 and the list pane 1. The stretch factors below count on that order.
    dirSource = named<FolderView>("dirSource", SplitMain);
    lstSource = named<ListView>("lstSource", SplitMain);
    lstSource->addColumn(QStringLiteral("Name"));
    lstSource->header()->setStretchLastSection(true);
    lstSource->setTextElideMode(Qt::ElideMiddle);
    lstSource->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree takes 40 percent of the width, also when the panel grows.
    SplitMain->setStretchFactor(0, 2);
    SplitMain->setStretchFactor(1, 3);
    // QSplitter scales these sizes to the width it really has, so only their ratio counts: 2000 of
    // 5000 is the 40 percent.
    SplitMain->setSizes({2000, 3000});
    // Must come before any handler runs: later calls such as ShowSelectedItemNode name no row.
    dirSource->setReqListView(lstSource);

    frButtons = named<QFrame>("frButtons", this);
    cmdRefresh = button("cmdRefresh", QStringLiteral("&Refresh"), frButtons);
    cmdExclude = button("cmdExclude", QStringLiteral("&Exclude"), frButtons);
    cmdclrSource = button("cmdclrSource", QStringLiteral("&Clear"), frButtons);
    auto *buttons = new QHBoxLayout(frButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(cmdRefresh);
    buttons->addStretch();
    buttons->addWidget(cmdExclude);
    buttons->addWidget(cmdclrSource);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SplitMain, 1);
    layout->addWidget(frButtons);

    // The list's pop-up menu; its commands reach the handlers through the host's
    // command dispatcher, by their names.
    mnuFileList = named<QMenu>("mnuFileList", QStringLiteral("&FileList"), this);
    const bool wizard = host == Host::Wizard;
    miFLExclude = command("miFLExclude", wizard ? QStringLiteral("&Exclude from list") : QStringLiteral("&Exclude"),
                          wizard ? QStringLiteral("Exclude selected item from list")
                                 : QStringLiteral("Exclude selected item"),
                          mnuFileList);
    miFLClear = command("miFLClear", wizard ? QStringLiteral("&Clear List") : QStringLiteral("&Clear"),
                        wizard ? QStringLiteral("Clear all items from list") : QStringLiteral("Clear the list"),
                        mnuFileList);

    connect(dirSource, &FolderView::NodeCheck, this, &SourcePanel::dirSource_NodeCheck);
    connect(dirSource, &FolderView::NodeClick, this, &SourcePanel::dirSource_NodeClick);
    connect(cmdRefresh, &QPushButton::clicked, this, &SourcePanel::cmdRefresh_Click);
    connect(cmdExclude, &QPushButton::clicked, this, &SourcePanel::cmdExclude_Click);
    connect(cmdclrSource, &QPushButton::clicked, this, &SourcePanel::cmdclrSource_Click);
    // An item view gets its mouse events on its viewport, so the filter sits there and not on the
    // list itself.
    lstSource->viewport()->installEventFilter(this);
}

void SourcePanel::ConnectFileOptions()
{
    // The page is known only as a QWidget, so the signal is looked up by its text at run time. The
    // unique connection keeps a second call from running the slot twice per change. Without such a
    // page in the window nothing is connected.
    if (QWidget *page = NamedControls::find(window(), QStringLiteral("FileOptions")))
        connect(page, SIGNAL(IncludeListChanged()), this, SLOT(FileOptions_IncludeListChanged()),
                Qt::UniqueConnection);
}

void SourcePanel::FileOptions_IncludeListChanged()
{
    const QWidget *page = NamedControls::find(window(), QStringLiteral("FileOptions"));
    if (!page)
        return;
    // The page's state is read through Qt properties, which spares this file its type. With
    // "*.txt" and IncludeList 1 the tree filters by "*.txt"; with IncludeList 0, or with no
    // patterns, the filter is "*" and takes all files.
    const QString patterns = page->property("IncludeListText").toString();
    const bool on = page->property("IncludeList").toInt() != 0;
    dirSource->setFileFilter(on && !patterns.isEmpty() ? patterns : QStringLiteral("*"));
}

bool SourcePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstSource->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A left release counts as a click and then also as a mouse-up; a right release only as a
        // mouse-up, which opens the menu.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            lstSource_Click();
        lstSource_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
    }
    // The event is passed on, so the list still does its own handling of the release.
    return QWidget::eventFilter(watched, event);
}

void SourcePanel::dirSource_NodeCheck()
{
    modCommon::DoChanged(window());
}

// A click can only open a node here, never close it.
void SourcePanel::dirSource_NodeClick(const QModelIndex &node)
{
    // The option is not stored: until the options dialog is loaded it is on.
    if (modCommon::ApplicationOptionsCheck(QStringLiteral("chkAutoExpandCK")).value_or(1) != 0)
        dirSource->TreeView()->expand(node);
}

void SourcePanel::lstSource_Click()
{
    const int row = lstSource->selectedRow();
    // selectedRow gives a negative number when no row is selected, and then there is nothing to
    // exclude. Long names are elided in the middle of the column, so the tool tip below shows the
    // whole text.
    cmdExclude->setEnabled(row >= 0);
    if (row >= 0)
        lstSource->setToolTip(PlainTip::of(lstSource->cellText(row, 0)));
    dirSource->ShowSelectedItemNode();
}

void SourcePanel::lstSource_MouseUp(Qt::MouseButton button, const QPoint &globalPosition)
{
    if (button == Qt::RightButton)
        mnuFileList->popup(globalPosition);
}

void SourcePanel::cmdExclude_Click()
{
    const int row = lstSource->selectedRow();
    if (row < 0)
        return;
    // The untick names no node, so it runs while the row still stands in the list shared with the
    // tree; the row goes afterwards.
    dirSource->SetNodeChecked(false, false);
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete lstSource->takeTopLevelItem(row);
    modCommon::DoChanged(window());
}

void SourcePanel::cmdclrSource_Click()
{
    // The second button, No, is the default, so a hasty Enter keeps the list. An answer other than
    // Yes changes nothing and only has the configuration checked again.
    const int answer = MManipulateMsgBox::MessageBox(
        window(), QStringLiteral("Are you sure you wish to clear the existing file list?"),
        MsgBoxStyle::YesNo | MsgBoxStyle::DefaultButton2, QStringLiteral("Clear List"));
    if (answer != MsgBoxStyle::Yes) {
        modCommon::RecheckConfiguration(window());
        return;
    }
    showStatus(QStringLiteral("Clearing Selections..."));
    {
        // The inner block ends the life of the cursor object before the status text returns and
        // the change is marked.
        CWaitCursor wait;
        wait.ShowCursor(Qt::WaitCursor);
        lstSource->clear();
        // The tree is hidden while it is filled again, so it does not paint its half-built states.
        // The list is already empty by then.
        dirSource->hide();
        dirSource->Enumerate();
        dirSource->show();
    }
    showStatus(QStringLiteral("Ready..."));
    // The cleared list is a change to save (it also re-runs the silent check).
    modCommon::DoChanged(window());
}

void SourcePanel::cmdRefresh_Click()
{
    // The order counts: the old tree is dropped, the folders are read, and only then can SetNodes
    // work on the new nodes. Unlike Clear, this neither empties the list nor marks a change.
    dirSource->ResetTree();
    dirSource->Enumerate();
    modCommon::SetNodes(window());
}

void SourcePanel::showStatus(const QString &text) const
{
    if (m_host == Host::MainWindow)
        modCommon::ShowStatus(text);
}
