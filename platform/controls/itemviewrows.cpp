/*
 * Finds the selected row of an item view and adds text rows through the model interface.
 */
#include "platform/controls/itemviewrows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace ItemViewRows {

int selectedRow(const QAbstractItemView &view)
{
    const QItemSelectionModel *selection = view.selectionModel();
    if (!selection)
        return -1;
    // The focus can rest on a row that is not selected, so the current index counts only when the
    // selection holds it.
    const QModelIndex current = view.currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    const auto rows = selection->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int appendRow(QAbstractItemView &view, const QString &text)
{
    QAbstractItemModel *model = view.model();
    if (!model)
        return -1;
    const int row = model->rowCount();
    if (!model->insertRow(row))
        return -1;
    model->setData(model->index(row, 0), text, Qt::DisplayRole);
    return row;
}

} // namespace ItemViewRows
