/*
 * Calls the list box's item methods directly and reads the results back through its getters, so
 * the host is never shown. It covers adding, replacing, removing and clearing items, the value and
 * pictures that belong to an item, and selecting from code. Failures take two routes: an index out
 * of range comes back to the caller as InvalidIndex, while an index that cannot be read as a
 * number is reported to the fixture's handler first and then reaches the caller as
 * AlreadyReported.
 */
#include "listboxfixture.h"

#include <QSignalSpy>

namespace {

using Items = ListBoxTest;

// Collects the items in row order, so one comparison checks texts, order and count together.
QStringList texts(const MLListBox &list)
{
    QStringList result;
    for (short i = 0; i < list.ListCount(); ++i)
        result << list.List(i);
    return result;
}

TEST_F(Items, AddItemAppendsOrInsertsAtTheIndex)
{
    MLListBox &lst = makeList();
    EXPECT_EQ(lst.AddItem("one"), 0);
    EXPECT_EQ(lst.AddItem("two"), 1);
    EXPECT_EQ(lst.AddItem("zero", 0), 0);
    // An index of -1 appends, as leaving it out does, so the new row is 3.
    EXPECT_EQ(lst.AddItem("end", -1), 3);
    // The index may be text, and blanks around the number are ignored. "middle" goes in before row
    // 2 and pushes "two" and "end" down.
    EXPECT_EQ(lst.AddItem("middle", QStringLiteral(" 2 ")), 2);
    // A null string counts as no index, so the item is appended as row 5.
    EXPECT_EQ(lst.AddItem("last", QString()), 5);
    EXPECT_EQ(texts(lst), QStringList({"zero", "one", "middle", "two", "end", "last"}));
}

TEST_F(Items, AnIndexTheListRefusesOrCannotReadAddsNothing)
{
    MLListBox &lst = makeList();
    lst.AddItem("one");
    EXPECT_EQ(errorNumberOf([&] { lst.AddItem("far", 5); }), MLListBox::InvalidIndex);
    // Since -1 means append, -2 is the first negative index that is refused.
    EXPECT_EQ(errorNumberOf([&] { lst.AddItem("negative", -2); }), MLListBox::InvalidIndex);
    EXPECT_TRUE(reports.isEmpty()) << "the range error goes to the caller unreported";
    EXPECT_EQ(errorNumberOf([&] { lst.AddItem("text", QStringLiteral("abc")); }), ComponentError::AlreadyReported);
    // The two range errors left no report, so this single one must come from the unreadable index.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 13);
    EXPECT_EQ(reports[0].project, "Dunmar");
    EXPECT_EQ(reports[0].procedure, "AddItem");
    EXPECT_EQ(reports[0].version, "2.0.0");
    EXPECT_EQ(texts(lst), QStringList({"one"}));
}

TEST_F(Items, MembersGivenAnIndexPastTheEndFailWithTheRangeError)
{
    MLListBox &lst = makeList();
    lst.AddItem("one");
    // With one item, 0 is the only row, so 1 is already past the end. Setting List is the
    // exception: it accepts the index equal to the count and appends there, so its case has to use
    // 2.
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"ItemData", [&] { lst.ItemData(1); }},
        {"ItemData let", [&] { lst.setItemData(-1, 3); }},
        {"List", [&] { lst.List(1); }},
        {"Picture", [&] { lst.Picture(1); }},
        {"SelectedPicture", [&] { lst.SelectedPicture(1); }},
        {"Picture set", [&] { lst.setPicture(7, OlePicture()); }},
        {"RemoveItem", [&] { lst.RemoveItem(1); }},
        {"ItemHeight", [&] { lst.ItemHeight(1); }},
        {"ItemHeight let", [&] { lst.setItemHeight(1, 20); }},
        {"List let before the first", [&] { lst.setList(-2, "x"); }},
        {"List let past the end", [&] { lst.setList(2, "x"); }},
    };
    for (const auto &[what, call] : calls) {
        // Adds the member's name to a failure message, which would otherwise point at the same
        // line for the whole table.
        SCOPED_TRACE(what);
        EXPECT_EQ(errorNumberOf(call), MLListBox::InvalidIndex);
    }
    EXPECT_EQ(texts(lst), QStringList({"one"}));
}

TEST_F(Items, ListWithIndexMinusOneIsRefusedAndLeavesTheFirstItem)
{
    MLListBox &lst = makeList();
    lst.AddItem("first");
    lst.setItemData(0, 9);
    // Unlike AddItem, setting List does not take -1 as "append". The checks below show that the
    // refused call touched neither the text nor the value of row 0.
    EXPECT_EQ(errorNumberOf([&] { lst.setList(-1, "replacement"); }), MLListBox::InvalidIndex);
    EXPECT_EQ(texts(lst), QStringList({"first"}));
    EXPECT_EQ(lst.ItemData(0), 9);
}

TEST_F(Items, ListReplacesTheTextAndKeepsValueAndPictures)
{
    MLListBox &lst = makeList();
    const OlePicture picture = OlePicture::fromBitmap(solid(8, 8, Qt::red));
    const OlePicture selected = OlePicture::fromBitmap(solid(8, 8, Qt::green));
    lst.AddItem("a");
    lst.AddItem("b", QVariant(), picture, selected);
    lst.AddItem("c");
    lst.setItemData(1, 42);
    // The replaced row lies between two others, so a replacement that put the item back in the
    // wrong place would show in the order.
    lst.setList(1, "B");
    EXPECT_EQ(texts(lst), QStringList({"a", "B", "c"}));
    EXPECT_EQ(lst.ItemData(1), 42);
    EXPECT_EQ(lst.Picture(1), picture);
    EXPECT_EQ(lst.SelectedPicture(1), selected);
}

TEST_F(Items, ListAtTheEndAppendsAnItemWithoutARecord)
{
    MLListBox &lst = makeList();
    lst.AddItem("a");
    lst.setList(1, "b");
    EXPECT_EQ(texts(lst), QStringList({"a", "b"}));
    // Setting List at index 1, the count, added a row with text alone. Values and pictures set on
    // such a row are dropped without an error, and the getters answer 0 and a null picture.
    lst.setItemData(1, 5);
    lst.setPicture(1, OlePicture::fromBitmap(solid(4, 4, Qt::red)));
    EXPECT_EQ(lst.ItemData(1), 0);
    EXPECT_TRUE(lst.Picture(1).isNull());
}

TEST_F(Items, ItemDataStartsAtZeroAndKeepsItsValue)
{
    MLListBox &lst = makeList();
    lst.AddItem("a");
    EXPECT_EQ(lst.ItemData(0), 0);
    lst.setItemData(0, 42);
    // Inserting at 0 moves "a" to row 1. Its value 42 must move along, and the new row must start
    // at 0 instead of inheriting it.
    lst.AddItem("before", 0);
    EXPECT_EQ(lst.ItemData(1), 42);
    EXPECT_EQ(lst.ItemData(0), 0);
}

TEST_F(Items, TheSelectedPictureFallsBackToThePicture)
{
    MLListBox &lst = makeList();
    const OlePicture picture = OlePicture::fromBitmap(solid(8, 8, Qt::red));
    const OlePicture selected = OlePicture::fromBitmap(solid(8, 8, Qt::green));
    lst.AddItem("only picture", QVariant(), picture);
    lst.AddItem("only selected", QVariant(), OlePicture(), selected);
    lst.AddItem("none");
    EXPECT_EQ(lst.SelectedPicture(0), picture);
    // The fallback works one way: a missing selected picture is replaced by the picture, but a
    // missing picture stays null even when a selected one exists.
    EXPECT_TRUE(lst.Picture(1).isNull());
    EXPECT_EQ(lst.SelectedPicture(1), selected);
    EXPECT_TRUE(lst.SelectedPicture(2).isNull());
    lst.setSelectedPicture(0, selected);
    EXPECT_EQ(lst.SelectedPicture(0), selected);
    // Setting a null picture removes the item's own selected picture, and the fallback applies
    // again.
    lst.setSelectedPicture(0, OlePicture());
    EXPECT_EQ(lst.SelectedPicture(0), picture);
}

TEST_F(Items, ListIndexSelectsFromCodeWithoutClick)
{
    MLListBox &lst = makeList();
    EXPECT_EQ(lst.ListIndex(), "-1");
    for (const char *text : {"a", "b", "c"})
        lst.AddItem(text);
    QSignalSpy clicks(&lst, &MLListBox::Click);
    lst.setListIndex(QStringLiteral("2"));
    EXPECT_EQ(lst.ListIndex(), "2");
    lst.setListIndex(0);
    EXPECT_EQ(lst.ListIndex(), "0");
    EXPECT_EQ(lst.List(lst.ListIndex().toShort()), "a");
    lst.setListIndex(-1);
    EXPECT_EQ(lst.ListIndex(), "-1");
    // Row 1 is selected first so that the call with 7 has something to clear. An index past the
    // end is no error here; it leaves nothing selected.
    lst.setListIndex(1);
    lst.setListIndex(7);
    EXPECT_EQ(lst.ListIndex(), "-1");
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(errorNumberOf([&] { lst.setListIndex(QStringLiteral("two")); }), ComponentError::AlreadyReported);
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(Items, RemoveItemMovesTheOthersUp)
{
    MLListBox &lst = makeList();
    for (const char *text : {"a", "b", "c"})
        lst.AddItem(text);
    lst.setItemData(1, 11);
    lst.RemoveItem(0);
    EXPECT_EQ(texts(lst), QStringList({"b", "c"}));
    EXPECT_EQ(lst.ItemData(0), 11);
}

TEST_F(Items, RemovingAndClearingReleaseThePictures)
{
    MLListBox &lst = makeList();
    QImage first = solid(6, 6, Qt::red);
    QImage second = solid(6, 6, Qt::blue);
    lst.AddItem("a", QVariant(), OlePicture::fromBitmap(first), OlePicture::fromBitmap(second));
    lst.AddItem("b", QVariant(), OlePicture::fromBitmap(second));
    // QImage shares its pixels between copies, and isDetached() is true only for the sole holder.
    // As long as the list keeps a picture made from the image, it answers false, which reveals
    // whether the picture was released.
    EXPECT_FALSE(first.isDetached());
    lst.RemoveItem(0);
    EXPECT_TRUE(first.isDetached());
    // Row "b" still holds the second image, so removing "a" must not release it; ClearList drops
    // that last use.
    EXPECT_FALSE(second.isDetached());
    lst.ClearList();
    EXPECT_EQ(lst.ListCount(), 0);
    EXPECT_TRUE(second.isDetached());
    // Clearing an empty list is allowed and changes nothing.
    lst.ClearList();
    EXPECT_EQ(lst.ListCount(), 0);
}

} // namespace
