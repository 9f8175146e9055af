/*
 * Passes a window's source list on to its folder tree, and fills that list. The list's selection
 * links the two: SetNodes selects a row, has the tree tick for it, and clears the selection before
 * it takes the next row.
 */
#include "program/ui/setnodes.h"

#include "platform/controls/folderview.h"
#include "program/store/namedcontrols.h"
#include "program/store/systemhelpers.h"

#include <QTreeView>

namespace modCommon {

void SetNodes(QWidget *pForm)
{
    if (pForm->objectName() == u"frmTemplate")
        return;
    auto &tree = NamedControls::require<FolderView>(pForm, QStringLiteral("dirSource"));
    if (!tree.ReqListView())
        return;
    CWaitCursor wait;
    wait.ShowCursor(Qt::WaitCursor);

    auto &list = NamedControls::require<QAbstractItemView>(pForm, QStringLiteral("lstSource"));
    const int count = NamedControls::itemCount(list);
    for (int row = 0; row < count; ++row) {
        NamedControls::selectItem(list, row);
        // The call names no row or folder, so the row has to be selected before it and deselected
        // after it.
        tree.SetNodeChecked(true, false);
        list.selectionModel()->clearSelection();
    }

    QTreeView *view = tree.TreeView();
    // A tree without nodes gives an invalid index here, which leaves it with no current node.
    const QModelIndex first = view->model()->index(0, 0);
    view->setCurrentIndex(first);
    view->scrollTo(first);
    view->viewport()->update();
    tree.Refresh();
}

void AddSources(QWidget *pForm, const QStringList &names)
{
    QWidget &list = NamedControls::require(pForm, QStringLiteral("lstSource"));
    for (const QString &name : names)
        if (!name.isEmpty())
            NamedControls::addItem(list, name);
}

} // namespace modCommon
