#pragma once

#include <QStyledItemDelegate>

class MLListBox;
class QListWidget;
class QListWidgetItem;

// Measures and draws the items of MLListBox: a picture at the left, a block of text
// beside it that may span several lines, an optional etched separator at the bottom,
// and the selection and focus marks. An item's height is measured when it is inserted
// or gets a picture and is kept with the item (its size hint) until measured again.
class MLItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    MLItemDelegate(const MLListBox &control, QListWidget &list);

    // The height the item needs: the larger of its text (wrapped at the width it is drawn
    // in) and (when asked) its picture, the separator strip when the bar is shown, and
    // twice the padding.
    int pvItemHeight(const QListWidgetItem &item, bool withPicture) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int textFlags(bool drawing) const;

    const MLListBox &m_control;
    const QListWidget &m_list;
};
