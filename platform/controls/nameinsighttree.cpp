/*
 * Keeps a row's name visible sideways as well as vertically. scrollTo records the current row as
 * the followed one, updateGeometries scrolls to it again after a layout, and a scroll by hand
 * clears the record.
 */
#include "platform/controls/nameinsighttree.h"

#include <QScrollBar>

NameInSightTree::NameInSightTree(QWidget *parent) : QTreeView(parent)
{
    // actionTriggered comes from the user alone: a drag, a click on the bar, the wheel.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &NameInSightTree::stopFollowing);
}

void NameInSightTree::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTreeView::scrollTo(index, hint);
    bringNameIntoSight(index);
    if (!m_following && index.isValid() && index == currentIndex()) {
        m_followed = index;
        m_hint = hint;
    }
}

void NameInSightTree::updateGeometries()
{
    QTreeView::updateGeometries();
    if (m_following || !m_followed.isValid() || m_followed != currentIndex())
        return;
    // Scrolling lays the tree out again when its layout is due: no second round.
    m_following = true;
    scrollTo(m_followed, m_hint);
    m_following = false;
}

void NameInSightTree::bringNameIntoSight(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QRect row = visualRect(index);
    if (row.isEmpty())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int nameWidth = qMin(itemDelegateForIndex(index)->sizeHint(option, index).width(), row.width());
    const int room = viewport()->width();
    QScrollBar *bar = horizontalScrollBar();
    // A name that starts left of the viewport, or is wider than it, gets its start aligned to the
    // left edge. Otherwise the bar moves just far enough: left 250, width 100 and room 300 scroll
    // by 50.
    if (row.left() < 0 || nameWidth > room)
        bar->setValue(bar->value() + row.left());
    else if (row.left() + nameWidth > room)
        bar->setValue(bar->value() + row.left() + nameWidth - room);
}

void NameInSightTree::stopFollowing()
{
    m_followed = QPersistentModelIndex();
}
