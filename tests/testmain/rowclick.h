#pragma once

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Clicks a row of a list as a user does: brought into view, then clicked in the middle of
// the part of it the list shows. A row wider than the list (a long path in a column
// fitted to it) has its own middle out of sight, where a click selects nothing.
inline void clickShownRow(QTreeWidget &list, QTreeWidgetItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_NE(item, nullptr);
    list.scrollToItem(item);
    const QRect shown = list.visualItemRect(item).intersected(list.viewport()->rect());
    ASSERT_FALSE(shown.isEmpty()) << "the row is out of sight: " << item->text(0).toStdString();
    QTest::mouseClick(list.viewport(), button, {}, shown.center());
}
