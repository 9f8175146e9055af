#pragma once

#include <QStyledItemDelegate>

// The delegate of the program's lists: a cell too narrow for its text shows it shortened
// with an ellipsis (as Qt draws it) and the whole text in the cell's tool tip, unless the
// cell has a tip of its own, which names it whole (a source that is gone). In a
// mirrored list (its parent view right to left) each text keeps its own direction. A text
// colour a row carries (an error's red) is drawn as it reads on the row's background.
class WholeTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

public:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
