#pragma once

#include <QStyledItemDelegate>

// The delegate of the program's lists: a cell too narrow for its text shows it shortened
// with an ellipsis (as Qt draws it) and the whole text in the cell's tool tip.
class WholeTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
