#include "platform/controls/plaintip.h"
#include "program/ui/elidedlabel.h"
#include "program/ui/listview.h"
#include "program/ui/owndirection.h"
#include "program/ui/wholetextdelegate.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/drawntext.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

using DrawnText::ink;

// A label shows its text whole where it fits, else shortened with an ellipsis in the
// middle (the name's end, "opened.", stays) and the whole text in its tip; its text stays
// the whole text.
TEST(ElidedLabel, WholeOrShortenedWithTheWholeInItsTip)
{
    const QString whole = QStringLiteral("/home/user/Documents of the accounts department/2026/docs.zip opened.");
    ElidedLabel label(Qt::ElideMiddle);
    label.setText(whole);
    label.resize(label.sizeHint());
    label.show();
    QApplication::processEvents();
    EXPECT_EQ(label.shownText(), whole);
    EXPECT_TRUE(DrawnText::tipAt(label, QPoint(4, 4)).isEmpty());

    label.resize(label.fontMetrics().horizontalAdvance(whole) / 2, label.height());
    const QString shown = label.shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("opened."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    EXPECT_EQ(DrawnText::tipAt(label, QPoint(4, 4)), PlainTip::of(whole));
    EXPECT_EQ(label.text(), whole);
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
}

// In a mirrored layout a path reads as it does elsewhere, its leading "/" first: the
// label draws it as the same picture as an unmirrored label does, at the other end.
TEST(ElidedLabel, APathInAMirroredLayoutIsDrawnLeftToRight)
{
    const QString path = QStringLiteral("/home/user/src");
    ElidedLabel plain(Qt::ElideMiddle);
    ElidedLabel mirrored(Qt::ElideMiddle);
    mirrored.setLayoutDirection(Qt::RightToLeft);
    for (ElidedLabel *label : {&plain, &mirrored}) {
        label->setText(path);
        label->resize(label->sizeHint() + QSize(40, 0));
    }
    const QImage plainInk = ink(plain.grab().toImage());
    const QImage mirroredInk = ink(mirrored.grab().toImage());
    ASSERT_FALSE(plainInk.isNull());
    EXPECT_TRUE(DrawnText::same(mirroredInk, plainInk));
    // Against a drawing of the text the other way round, which it is not.
    ElidedLabel reversed(Qt::ElideMiddle);
    reversed.setText(QStringLiteral("home/user/src/"));
    reversed.resize(plain.size());
    EXPECT_FALSE(DrawnText::same(mirroredInk, ink(reversed.grab().toImage())));
}

// What a list draws of its first cell, on a background of its own.
QImage drawnCell(const QAbstractItemView &list, int width)
{
    QImage picture(width, list.fontMetrics().height() + 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = picture.rect();
    option.palette.setColor(QPalette::Text, Qt::black);
    list.itemDelegate()->paint(&painter, option, list.model()->index(0, 0));
    return picture;
}

// A mirrored list draws each path cell left to right, at the cell's other end, as an
// unmirrored list draws it; a right-to-left name keeps its own direction.
TEST(ListView, PathsInAMirroredListAreDrawnLeftToRight)
{
    ListView plain;
    ListView mirrored;
    ListView reversed;
    mirrored.setLayoutDirection(Qt::RightToLeft);
    for (ListView *list : {&plain, &mirrored, &reversed})
        list->addColumn(QStringLiteral("Name"));
    new QTreeWidgetItem(&plain, {QStringLiteral("/home/user/src")});
    new QTreeWidgetItem(&mirrored, {QStringLiteral("/home/user/src")});
    new QTreeWidgetItem(&reversed, {QStringLiteral("home/user/src/")});
    const int width = plain.fontMetrics().horizontalAdvance(QStringLiteral("/home/user/src")) + 80;
    const QImage plainInk = ink(drawnCell(plain, width));
    ASSERT_FALSE(plainInk.isNull());
    EXPECT_TRUE(DrawnText::same(ink(drawnCell(mirrored, width)), plainInk));
    EXPECT_FALSE(DrawnText::same(ink(drawnCell(reversed, width)), plainInk));

    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(plain.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(QStringLiteral("/home/user/src"), QLocale()), "/home/user/src");
    const auto *mirroredDelegate = qobject_cast<const QStyledItemDelegate *>(mirrored.itemDelegate());
    const QString hebrew = QStringLiteral("\u05ea\u05d9\u05e7\u05d9\u05d9\u05d4");
    const QString shownHebrew = mirroredDelegate->displayText(hebrew, QLocale());
    EXPECT_EQ(OwnDirection::plain(shownHebrew), hebrew);
    EXPECT_TRUE(shownHebrew.isRightToLeft());
}

// Every list of the program's delegate keeps a text's own direction when mirrored (the
// viewer's list as well as ListView): a date reads with its day first, not "Dec 2026
// 05:35:48 16".
TEST(WholeTextDelegate, ADateInAMirroredListReadsAsUnmirrored)
{
    const QString date = QStringLiteral("16 Dec 2026 05:35:48");
    QTreeWidget plain;
    QTreeWidget mirrored;
    QTreeWidget reversed;
    mirrored.setLayoutDirection(Qt::RightToLeft);
    for (QTreeWidget *list : {&plain, &mirrored, &reversed}) {
        list->setItemDelegate(new WholeTextDelegate(list));
        new QTreeWidgetItem(list, {list == &reversed ? QStringLiteral("Dec 2026 05:35:48 16") : date});
    }
    const int width = plain.fontMetrics().horizontalAdvance(date) + 80;
    const QImage plainInk = ink(drawnCell(plain, width));
    ASSERT_FALSE(plainInk.isNull());
    EXPECT_TRUE(DrawnText::same(ink(drawnCell(mirrored, width)), plainInk));
    EXPECT_FALSE(DrawnText::same(ink(drawnCell(reversed, width)), plainInk));
}

// A cell too narrow for its name shows it shortened and holds the whole name in its tip;
// a cell wide enough shows no tip of it.
TEST(ListView, ACellTooNarrowForItsTextHasTheWholeInItsTip)
{
    ListView list;
    list.addColumn(QStringLiteral("Name"));
    list.addColumn(QStringLiteral("Size"));
    const QString name = QStringLiteral("/home/user/") + QString(60, u'x') + QStringLiteral("/report.odt");
    auto *row = new QTreeWidgetItem(&list, {name, QStringLiteral("12")});
    list.resize(400, 200);
    list.setColumnWidth(0, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const auto tipAt = [&list, row] {
        return DrawnText::tipAt(*list.viewport(), list.visualItemRect(row).topLeft() + QPoint(20, 4));
    };
    EXPECT_EQ(tipAt(), PlainTip::of(name));
    list.setColumnWidth(0, list.fontMetrics().horizontalAdvance(name) + 60);
    EXPECT_TRUE(tipAt().isEmpty());
    QToolTip::hideText();
}

} // namespace
