#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// A tree view that keeps the current row's name in sight. Scrolling to a row (the
// keyboard's current row, a row shown on request) also scrolls sideways to the row's
// name: a folder far down is indented past the viewport's right edge, where a plain tree
// only scrolls to the column's start. And while the current row is the one last scrolled
// to, the tree scrolls to it again whenever it is laid out anew: a model that fills in a
// folder's entries later inserts rows above it and sorts them, and a column fitted to its
// contents is measured again, both after the scroll was set. Scrolling by hand (a scroll
// bar, the wheel) ends that until the next scroll to a row.
class NameInSightTree : public QTreeView
{
public:
    explicit NameInSightTree(QWidget *parent = nullptr);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;

private:
    void bringNameIntoSight(const QModelIndex &index);
    void stopFollowing();

    QPersistentModelIndex m_followed;
    ScrollHint m_hint = EnsureVisible;
    bool m_following = false;
};
