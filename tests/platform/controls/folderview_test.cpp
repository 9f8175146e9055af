/*
 * Drives a real FolderView over a temporary tree, by mouse clicks and by calls, and compares three
 * things: the check states of the nodes, the rows of the bound list, and the NodeCheck signals. A
 * click changes the ticks and the rows together, while the calls act on the path in the selected
 * row and leave the set of rows alone. Later tests cover the file filter, the comparing of paths,
 * resetting the tree, and how the tree scrolls. Anything the file system delivers late is waited
 * for before it is checked.
 */
#include "tests/platform/controls/folderviewfixture.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <QTest>

#include <sys/stat.h>

TEST_F(FolderViewTest, ClickingAFolderTicksItAndItsSubfoldersWithOneRow)
{
    open("a");
    open("a/sub1");
    QSignalSpy checks(&view, &FolderView::NodeCheck);

    clickCheck("a");
    EXPECT_EQ(rows(), QStringList{path("a")});
    for (const char *below : {"a", "a/notes.txt", "a/sub1", "a/sub1/deep.txt", "a/sub2"})
        EXPECT_TRUE(ticked(below)) << below;
    EXPECT_FALSE(ticked("b"));
    EXPECT_FALSE(ticked("readme.txt"));
    ASSERT_EQ(checks.count(), 1);
    // The signal's first argument is the index of the clicked node; the ticks below it send no
    // signals of their own.
    EXPECT_EQ(view.nodePath(checks.at(0).at(0).value<QModelIndex>()), path("a"));

    // A node ticked only through its folder cannot be cleared alone.
    clickCheck("a/sub1");
    EXPECT_EQ(rows(), QStringList{path("a")});
    EXPECT_TRUE(ticked("a/sub1"));
    EXPECT_EQ(checks.count(), 1);

    clickCheck("a");
    EXPECT_TRUE(rows().isEmpty());
    for (const char *below : {"a", "a/notes.txt", "a/sub1", "a/sub1/deep.txt", "a/sub2"})
        EXPECT_FALSE(ticked(below)) << below;
    // Clearing is reported as ticking is: one signal for each, and none for the refused click
    // between them.
    EXPECT_EQ(checks.count(), 2);
}

TEST_F(FolderViewTest, ClearingOneOfSeveralTicksRemovesOnlyItsRow)
{
    open("a");
    clickCheck("readme.txt");
    clickCheck("a/sub2");
    clickCheck("b");
    // The second click on this node clears it again. It was the middle one of three ticks, so the
    // rows on both sides must keep their order.
    clickCheck("a/sub2");
    EXPECT_EQ(rows(), (QStringList{path("readme.txt"), path("b")}));
    EXPECT_EQ(view.tickedPaths(), (QStringList{path("readme.txt"), path("b")}));
}

TEST_F(FolderViewTest, WithoutSubfoldersAFolderTicksOnlyItsOwnFiles)
{
    open("a");
    open("a/sub1");
    view.setIncludeSubfolders(false);
    clickCheck("a");
    EXPECT_TRUE(ticked("a"));
    EXPECT_TRUE(ticked("a/notes.txt"));
    EXPECT_FALSE(ticked("a/sub1"));
    EXPECT_FALSE(ticked("a/sub1/deep.txt"));

    // The subfolder is then the user's to tick on its own.
    clickCheck("a/sub1");
    EXPECT_EQ(rows(), (QStringList{path("a"), path("a/sub1")}));
    EXPECT_TRUE(ticked("a/sub1/deep.txt"));

    // The switch applies to ticks already made: a/sub2 was never clicked, yet the tick on its
    // parent now covers it.
    view.setIncludeSubfolders(true);
    EXPECT_TRUE(ticked("a/sub2"));
}

TEST_F(FolderViewTest, CallsChangeTicksWithoutNodeCheckOrRows)
{
    open("a");
    QSignalSpy checks(&view, &FolderView::NodeCheck);
    // SetNodeChecked takes its path from the selected row, so the rows are put in by hand. Adding
    // a row ticks nothing by itself.
    list.addItem(path("a"));
    list.addItem(path("readme.txt"));

    selectRow(0);
    view.SetNodeChecked(true, false);
    selectRow(1);
    view.SetNodeChecked(true, false);
    EXPECT_TRUE(ticked("a/sub1"));
    EXPECT_TRUE(ticked("readme.txt"));
    EXPECT_EQ(rows().size(), 2);

    selectRow(1);
    view.SetNodeChecked(false, false);
    EXPECT_FALSE(ticked("readme.txt"));
    EXPECT_TRUE(ticked("a"));
    // Unticking by call leaves the row in the list, where a click on the check box would have
    // removed it.
    EXPECT_EQ(rows().size(), 2);

    view.ClearChecks();
    EXPECT_FALSE(ticked("a"));
    selectRow(0);
    // Ticked again after ClearChecks, so that Enumerate has a tick to drop.
    view.SetNodeChecked(true, false);
    view.Enumerate();
    EXPECT_FALSE(ticked("a"));
    EXPECT_TRUE(view.tickedPaths().isEmpty());
    EXPECT_EQ(rows().size(), 2);

    // Nothing selected: nothing to tick.
    list.clearSelection();
    view.SetNodeChecked(true, false);
    EXPECT_TRUE(view.tickedPaths().isEmpty());
    // The spy has been listening since before the first call, so zero holds for the whole test.
    EXPECT_EQ(checks.count(), 0);
}

TEST_F(FolderViewTest, ListCheckedNodesListsTheTicksBelowTheNodeInTickOrder)
{
    const QString gone = path("gone/folder");
    // The order differs from the tree's, one path does not exist and one ends in a slash, so
    // sorting, dropping or cleaning the texts would each show in the result.
    const QStringList stored = {path("b"), gone, path("a/sub1/deep.txt"), path("a/") , path("readme.txt")};
    for (const QString &text : stored) {
        list.addItem(text);
        selectRow(list.count() - 1);
        view.SetNodeChecked(true, false);
    }
    // Emptying the list leaves the ticks in place; the rows that follow can only come from them.
    list.clear();

    // The model's first top-level node is "/", so every stored path lies below it.
    view.ListCheckedNodes(view.TreeView()->model()->index(0, 0));
    // Every tick, the missing one in its place, texts as they were given.
    EXPECT_EQ(rows(), stored);
    for (int row = 0; row < list.count(); ++row) {
        const bool missing = list.item(row)->text() == gone;
        // An item whose foreground was never set reports Qt::NoBrush, so another style means the
        // row was greyed.
        EXPECT_EQ(list.item(row)->foreground().style() != Qt::NoBrush, missing) << row;
        EXPECT_EQ(list.item(row)->toolTip().contains("cannot be found"), missing) << row;
    }

    list.clear();
    view.ListCheckedNodes(node("a"));
    // The node's own tick is listed too, after deep.txt because it was ticked later.
    EXPECT_EQ(rows(), (QStringList{path("a/sub1/deep.txt"), path("a/")}));

    list.clear();
    view.ListCheckedNodes(QModelIndex());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FolderViewTest, ARowGreysWhenItsPathGoesAndClearsWhenItComesBack)
{
    list.addItem(path("b"));
    selectRow(0);
    view.SetNodeChecked(true, false);
    EXPECT_EQ(list.item(0)->foreground().style(), Qt::NoBrush);

    ASSERT_TRUE(QDir(path("b")).removeRecursively());
    // The path is ticked already, so this call changes no tick; it is made for the fresh look at
    // the disk that restyles the row.
    view.SetNodeChecked(true, false);
    EXPECT_NE(list.item(0)->foreground().style(), Qt::NoBrush);

    ASSERT_TRUE(QDir().mkpath(path("b")));
    view.SetNodeChecked(true, false);
    EXPECT_EQ(list.item(0)->foreground().style(), Qt::NoBrush);
    EXPECT_TRUE(list.item(0)->toolTip().isEmpty());
}

TEST_F(FolderViewTest, FileFilterHidesFilesTheMasksWouldNotTake)
{
    open("a");
    struct Case
    {
        const char *filter;
        bool readme, makefile;
    };
    // Masks ignore case, so "make*" takes Makefile. "*.*" alone takes every file, but beside
    // another mask it needs a real dot: "*.txt|*.*" hides Makefile.
    const Case cases[] = {
        {"*.txt", true, false},  {"*.TXT", true, false},     {"make*|*.md", false, true},
        {"*", true, true},       {"*.*", true, true},        {"", true, true},
        {"*.md", false, false},  {"*.txt|*.*", true, false},
    };
    for (const Case &c : cases) {
        view.setFileFilter(c.filter);
        EXPECT_EQ(view.FileFilter(), QString(c.filter));
        EXPECT_EQ(shown("readme.txt"), c.readme) << c.filter;
        EXPECT_EQ(shown("Makefile"), c.makefile) << c.filter;
        // Folders always show, hidden ones too.
        for (const char *folder : {"a", "a/sub1", "b", ".config"})
            EXPECT_TRUE(shown(folder)) << c.filter << " " << folder;
        // Has the same extension as readme.txt, so the same result is due one folder further down.
        EXPECT_EQ(shown("a/notes.txt"), c.readme) << c.filter;
    }
}

TEST_F(FolderViewTest, PathsCompareExactlyAfterCleaning)
{
    list.addItem(path("a/./sub1/"));
    selectRow(0);
    view.SetNodeChecked(true, false);
    EXPECT_TRUE(ticked("a/sub1"));
    EXPECT_FALSE(ticked("a"));

    // Case counts: "/…/A" is another path.
    list.addItem(path("A"));
    selectRow(1);
    view.SetNodeChecked(true, false);
    EXPECT_FALSE(ticked("a"));
    EXPECT_FALSE(ticked("a/sub2"));

    list.addItem(path("a/sub1"));
    selectRow(2);
    // The tick was added as "a/./sub1/" and is cleared through the spelling "a/sub1", so both must
    // come down to one path.
    view.SetNodeChecked(false, false);
    EXPECT_FALSE(ticked("a/sub1"));
}

TEST_F(FolderViewTest, ShowSelectedItemNodeSelectsTheRowsNode)
{
    list.addItem(path("a/sub1/deep.txt"));
    list.addItem(path("missing"));
    selectRow(0);
    view.ShowSelectedItemNode();
    EXPECT_EQ(view.nodePath(view.TreeView()->currentIndex()), path("a/sub1/deep.txt"));
    // The test never opened these folders itself; the view has to expand them on the way to the
    // file.
    EXPECT_TRUE(view.TreeView()->isExpanded(node("a/sub1")));

    selectRow(1);
    view.ShowSelectedItemNode();
    // A row without a node clears the selection, so deep.txt from the step before does not stay
    // marked.
    EXPECT_TRUE(view.TreeView()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(FolderViewTest, ResetTreeReadsTheFileSystemAfreshAndKeepsTicks)
{
    list.addItem(path("b"));
    selectRow(0);
    view.SetNodeChecked(true, false);
    // Kept to show that the reset refreshes the same model object and does not put another in its
    // place.
    const QAbstractItemModel *before = view.TreeView()->model();
    view.ResetTree();
    EXPECT_EQ(view.TreeView()->model(), before);
    EXPECT_EQ(view.nodePath(view.TreeView()->model()->index(0, 0)), QStringLiteral("/"));
    EXPECT_TRUE(ticked("b"));
    // Enumerate, unlike ResetTree, drops the ticks.
    view.Enumerate();
    EXPECT_FALSE(ticked("b"));
}

TEST_F(FolderViewTest, AnUnreadableFolderShowsWithoutChildren)
{
    PENDREL_AS_ORDINARY_USER(); // every folder is readable for root
    writeFile(path("locked/inside.txt"));
    // Mode 0 denies listing the folder. It is put back at the end so that the temporary tree can
    // be deleted.
    ASSERT_EQ(::chmod(path("locked").toLocal8Bit().constData(), 0), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("locked"); }, TestEnvironment::HangGuardMilliseconds));
    view.TreeView()->expand(node("locked"));
    // No event announces that nothing was read, so a fixed wait gives unwanted children time to
    // turn up before they are counted.
    QTest::qWait(200);
    EXPECT_EQ(view.TreeView()->model()->rowCount(node("locked")), 0);
    ::chmod(path("locked").toLocal8Bit().constData(), 0700);
}

// Folders far down with long names scroll into view sideways: the tree is as wide as its
// widest row, each row's name whole, and a horizontal scroll bar reaches the end of it.
TEST_F(FolderViewTest, DeepFoldersWithLongNamesScrollSideways)
{
    const QString name = QStringLiteral("a folder name long enough to need room of its own");
    QString relative = QStringLiteral("a");
    for (int level = 0; level < 5; ++level) {
        relative += '/' + name;
        ASSERT_TRUE(QDir().mkpath(path(relative)));
    }
    // Narrower than one of the long names, so the tree has to scroll sideways.
    view.resize(200, 300);
    view.show();
    open("a");
    QString opened = QStringLiteral("a");
    for (int level = 0; level < 5; ++level) {
        opened += '/' + name;
        // Opened from the outside in, each level being loaded before the next one is looked up.
        open(opened);
    }
    QTreeView &tree = *view.TreeView();
    // The model may still sort or add rows as events are handled: the index must follow.
    const QPersistentModelIndex deepest = node(opened);
    tree.scrollTo(deepest);
    QApplication::processEvents();
    const QRect row = tree.visualRect(deepest);
    // The width of the text alone. The row also holds a check box and an icon, so this is a lower
    // bound.
    const int needed = tree.fontMetrics().horizontalAdvance(name);
    EXPECT_GE(row.width(), needed) << "the row of the deepest folder is cut";
    EXPECT_TRUE(tree.horizontalScrollBar()->isVisible());
    tree.horizontalScrollBar()->setValue(tree.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // With the bar at its end, the row's right edge has to lie in the viewport, give or take one
    // average character.
    EXPECT_LE(tree.visualRect(deepest).right(), tree.viewport()->width() + tree.fontMetrics().averageCharWidth());
}

// The tree follows the keyboard's row while its folder fills in, until the user scrolls by
// hand: then entries read later leave the tree where the user put it, both ways.
TEST_F(FolderViewTest, AUserScrollingByHandIsNotFoughtWhenAFolderFillsIn)
{
    // Small enough that twenty new entries overflow it in both directions.
    view.resize(200, 200);
    open("a");
    QTreeView &tree = *view.TreeView();
    tree.setFocus();
    tree.setCurrentIndex(node("a/sub2"));
    QScrollBar &down = *tree.verticalScrollBar();
    QScrollBar &sideways = *tree.horizontalScrollBar();
    // Entries of `a` sorted above sub2, each wider than the tree; waits until they show.
    int filled = 0;
    const auto fillIn = [&] {
        const int before = tree.model()->rowCount(node("a"));
        // The number runs on from call to call, 0 to 19, then 20 to 39, so no name is used twice
        // and each mkdir can succeed.
        for (int entry = 0; entry < 20; ++entry, ++filled)
            ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("a/entry %1 filled in later, wider than the tree").arg(filled))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(node("a")) == before + 20; },
                                    TestEnvironment::HangGuardMilliseconds));
        // The row count can grow before the view has settled, so waiting events are handled before
        // positions are read; the second round takes what the first one queued.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    const auto rowInView = [&](const QString &relative) {
        // Only the top left corner is tested, because the rows are wider than the viewport and
        // could never fit whole.
        return tree.viewport()->rect().contains(tree.visualRect(node(relative)).topLeft());
    };

    fillIn();
    ASSERT_TRUE(rowInView("a/sub2")) << "the keyboard's row is left behind";

    // The bar dragged to its top: the row stays out of sight.
    down.triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_FALSE(rowInView("a/sub2"));
    fillIn();
    // Twenty more rows now stand above sub2, and the bar has still not moved from its minimum.
    EXPECT_EQ(down.value(), 0);
    EXPECT_FALSE(rowInView("a/sub2"));

    // A new current row is followed again; the tree scrolled sideways by hand stays there.
    tree.setCurrentIndex(node("a/notes.txt"));
    fillIn();
    ASSERT_TRUE(rowInView("a/notes.txt"));
    const int before = sideways.value();
    // triggerAction emits actionTriggered as a user's action on the bar does; setValue would not.
    sideways.triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int scrolled = sideways.value();
    // The bar must really have moved, or the equality at the end would prove nothing.
    ASSERT_GT(scrolled, before);
    fillIn();
    EXPECT_EQ(sideways.value(), scrolled);
}
