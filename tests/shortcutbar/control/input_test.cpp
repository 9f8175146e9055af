/*
 * Feeds mouse, leave and key events to a shortcut bar and compares the log of host events, the
 * selection, the hovered and pressed buttons and the scroll offset with what is expected. The log
 * also holds one entry per animation frame, so a test can see whether frames come before or after
 * a host event. Small fixtures build the groups, paint once and empty the log before input starts.
 * Host handlers can rewrite a button or key code, and the tests check that the bar acts on the
 * rewritten value.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Waits until the window system has really made the window active, since hasFocus() is false
// before that. ASSERT leaves just this helper, so a caller carries on after a failure.
void activate(QWidget &window)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Two groups of three items; the first group open, nothing selected.
struct InputFixture
{
    LoggingBar bar;
    cButtonPtr g1, g2;

    // The groups are added by hand to a collection that starts empty, as InitProperties is not
    // called here. Three animation steps keep the expected frame lists short, and a scroll count
    // of 2 differs from a single item step.
    InputFixture()
    {
        bar.resize(160, 400);
        bar.setAnimationSteps(3);
        bar.setScrollItemsCount(2);
        g1 = addGroup("G1", "a");
        g2 = addGroup("G2", "b");
        bar.setSelectedGroup(g1);
        bar.grab();
        bar.take();
    }
    // Gives the items short captions such as a1 to a3, which the expected logs use as button
    // names.
    cButtonPtr addGroup(const QString &caption, const QString &prefix)
    {
        const cButtonPtr group = bar.Groups()->Add(caption);
        for (int i = 1; i <= 3; ++i)
            group->GroupItems()->Add(prefix + QString::number(i));
        return group;
    }
    cButtonPtr item(const cButtonPtr &group, int n) { return group->GroupItems()->Item(n); }
    // An empty spot: inside the open list, below its last item.
    QPoint emptySpot() { return QPoint(80, bar.centreOf(g2).y() - 20); }

    // A move as the window delivers it with no button down.
    void move(const QPoint &at)
    {
        // Built by hand so that the event carries no pressed button, even when a test sends it
        // between a press and a release.
        QMouseEvent event(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &event);
    }
    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&bar, button, {}, at);
        QTest::mouseRelease(&bar, button, {}, at);
    }
    // Follows Qt's order for a double click: press, release, a double-click event in place of the
    // second press, then the final release.
    void doubleClick(const QPoint &at)
    {
        click(at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &second);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
    }
};

// Each block clicks in a new fixture and compares the complete log, so an additional event fails
// as surely as a missing one.
TEST(Input, ClicksRaiseTheHostEventsInThePlatformOrder)
{
    {
        SCOPED_TRACE("an item not selected");
        InputFixture f;
        f.click(f.bar.centreOf(f.item(f.g1, 2)));
        // The button click is reported before the selection changes, and the plain Click closes
        // the sequence.
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "MouseUp 1", "ButtonClick a2", "SelItemChange", "Click"}));
        EXPECT_EQ(f.bar.SelectedItem(), f.item(f.g1, 2));
        EXPECT_EQ(f.bar.pressed(), nullptr);
    }
    {
        SCOPED_TRACE("another group: it opens before the first frame");
        InputFixture f;
        f.click(f.bar.centreOf(f.g2));
        // The frames lie between the group change and Click, so Click is raised after the
        // animation has finished.
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "MouseUp 1", "ButtonClick G2", "SelGroupChange", "frame",
                                             "frame", "frame", "frame", "Click"}));
        EXPECT_EQ(f.bar.SelectedGroup(), f.g2);
        // The newly opened list must start at its top.
        EXPECT_EQ(f.bar.offset(), 0);
    }
    {
        SCOPED_TRACE("the open group");
        InputFixture f;
        f.click(f.bar.centreOf(f.g1));
        // No SelGroupChange and no frames, because the group is open already.
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "MouseUp 1", "ButtonClick G1", "Click"}));
    }
    {
        SCOPED_TRACE("double click on an item");
        InputFixture f;
        f.doubleClick(f.bar.centreOf(f.item(f.g1, 3)));
        // The second press reports DblClick and ButtonDblClick before its own MouseDown.
        // SelItemChange appears once, as a3 is already selected the second time.
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "MouseUp 1", "ButtonClick a3", "SelItemChange", "Click",
                                             "DblClick", "ButtonDblClick a3", "MouseDown 1", "MouseUp 1",
                                             "ButtonClick a3", "Click"}));
    }
    {
        SCOPED_TRACE("the right button: the events only");
        InputFixture f;
        const QPoint at = f.bar.centreOf(f.item(f.g1, 1));
        QTest::mousePress(&f.bar, Qt::RightButton, {}, at);
        EXPECT_EQ(f.bar.pressed(), nullptr);
        QTest::mouseRelease(&f.bar, Qt::RightButton, {}, at);
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 2", "MouseUp 2"}));
        EXPECT_EQ(f.bar.SelectedItem(), nullptr);
    }
    {
        SCOPED_TRACE("a host that cancels the press");
        InputFixture f;
        // Writing 0 through the reference cancels the press. The log still shows button 1, so the
        // logging came before this handler ran.
        QObject::connect(&f.bar, &ctxBrenlow::MouseDown, [](qint16 &button, qint16 &, float &, float &) { button = 0; });
        f.click(f.bar.centreOf(f.item(f.g1, 1)));
        // MouseUp and Click still arrive, but the button is neither clicked nor selected.
        EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "MouseUp 1", "Click"}));
        EXPECT_EQ(f.bar.SelectedItem(), nullptr);
    }
}

// A click needs the press and the release on one button. Leaving it and coming back in between is
// allowed; what counts is where the release falls.
TEST(Input, OnlyAPressAndAReleaseOnTheSameButtonClickIt)
{
    // Where the press and the release fall, and whether that clicks a2.
    struct Case
    {
        const char *name;
        int press;   // 0 empty space, 1 a1, 2 a2
        int release; // likewise
        bool viaOther; // moves off the button and back before the release
        bool clicked;
    };
    const Case cases[] = {
        {"on the button", 2, 2, false, true},
        {"released over empty space at once", 2, 0, false, false},
        {"pressed over empty space", 0, 2, false, false},
        {"released on another button", 2, 1, false, false},
        {"moved off and back", 2, 2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InputFixture f;
        // Indexed by the press and release numbers of a case: 0 is the empty spot, 1 is a1 and 2
        // is a2.
        const QPoint spots[] = {f.emptySpot(), f.bar.centreOf(f.item(f.g1, 1)), f.bar.centreOf(f.item(f.g1, 2))};
        // The pointer came to the release point's button first (a pen or touch jumps).
        f.move(spots[c.press]);
        QTest::mousePress(&f.bar, Qt::LeftButton, {}, spots[c.press]);
        // A press over empty space must leave no pressed button behind.
        EXPECT_EQ(f.bar.pressed(), c.press ? f.item(f.g1, c.press) : nullptr);
        if (c.viaOther) {
            f.move(spots[0]);
            f.move(spots[c.release]);
        }
        QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, spots[c.release]);
        EXPECT_EQ(f.bar.take().contains("ButtonClick a2"), c.clicked);
        EXPECT_EQ(f.bar.pressed(), nullptr);
        EXPECT_EQ(f.bar.SelectedItem(), c.clicked ? f.item(f.g1, 2) : nullptr);
    }
}

// Uses a list too long for its window, finds the down arrow by hit testing and checks that the
// press, not the release, does the scrolling.
TEST(Input, AScrollArrowPressScrollsOnceByTheItemsCount)
{
    InputFixture f;
    // Brings g1 to twelve items, which do not fit once the bar is 200 pixels high.
    for (int i = 4; i <= 12; ++i)
        f.g1->GroupItems()->Add("a" + QString::number(i));
    f.bar.resize(160, 200);
    f.bar.grab();
    // Measured as the distance between two neighbouring centres, so it follows whatever font and
    // padding are in effect.
    const qint32 itemHeight = [&] {
        const QPoint a1 = f.bar.centreOf(f.item(f.g1, 1));
        const QPoint a2 = f.bar.centreOf(f.item(f.g1, 2));
        return a2.y() - a1.y();
    }();
    ASSERT_GT(itemHeight, 5);
    // The down arrow: the bottom right of the item list.
    QPoint arrow;
    // Searches upward from the bottom edge, 12 pixels in from the right. The first hit is the
    // lowest row of the arrow, so the point is moved 3 pixels up to lie inside it. HitTest takes
    // pixels times 15.
    for (int y = f.bar.height() - 1; y > 0 && arrow.isNull(); --y) {
        cButtonPtr hit;
        if (f.bar.HitTest((f.bar.width() - 12) * 15, y * 15, hit) == ucsHitScrolldownArrow)
            arrow = QPoint(f.bar.width() - 12, y - 3);
    }
    ASSERT_FALSE(arrow.isNull());
    f.bar.take();
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, arrow);
    // Two items, as set by setScrollItemsCount(2), with 2 pixels of tolerance.
    EXPECT_NEAR(f.bar.offset(), 2 * itemHeight, 2);
    EXPECT_EQ(f.bar.take(), (QStringList{"MouseDown 1", "frame", "frame", "frame"}));
    EXPECT_EQ(f.bar.scrollState(), 0);
    // The release must not scroll a second time: no further frame is logged and the offset stays.
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(f.bar.take(), (QStringList{"MouseUp 1", "Click"}));
    EXPECT_NEAR(f.bar.offset(), 2 * itemHeight, 2);
}

TEST(Input, LeavingTheControlEmptiesTheHoverWithOneRefresh)
{
    InputFixture f;
    // Moves are left out of the log by default; this test needs the one that leaving produces.
    f.bar.logMoves = true;
    f.move(f.bar.centreOf(f.item(f.g1, 1)));
    EXPECT_EQ(f.bar.over(), f.item(f.g1, 1));
    f.bar.take();
    f.bar.refreshes = 0;
    // A leave event has no position, so the bar has to report a move to a point of its own
    // choosing.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&f.bar, &leave);
    EXPECT_EQ(f.bar.over(), nullptr);
    EXPECT_EQ(f.bar.refreshes, 1);
    const QStringList log = f.bar.take();
    ASSERT_EQ(log.size(), 1);
    // The point is outside the control.
    const QStringList parts = log.first().split(' ');
    // Converts the logged coordinates back to pixels, 15 units to one.
    const QPointF at(parts[1].toFloat() / 15, parts[2].toFloat() / 15);
    EXPECT_FALSE(QRectF(f.bar.rect()).contains(at)) << at.x() << " " << at.y();
    // Moving within one button repaints nothing.
    const QPoint a1 = f.bar.centreOf(f.item(f.g1, 1));
    f.move(a1);
    f.bar.refreshes = 0;
    f.move(a1 + QPoint(2, 1));
    EXPECT_EQ(f.bar.refreshes, 0);
}

// Runs one key against a fixed tree of groups and checks the open group, the selected item and the
// scroll offset. The two are set separately, because a selected item can lie in a group that is
// not open.
TEST(Input, TheKeysMoveTheSelection)
{
    // G1 [a1 a2 a3], G2 [b1 b2(hidden) b3], G3 [], G4(hidden) [d1], G5 [e1 e2].
    struct Case
    {
        const char *name;
        const char *group; // the open group before the key, "" for none
        const char *item;  // the selected item before the key, "" for none
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *groupAfter;
        const char *itemAfter;
    };
    const Qt::KeyboardModifiers None = Qt::NoModifier;
    // Hidden targets stop the move and are not skipped: Down from b1 stays there because b2 is
    // hidden. Ctrl moves by group: from G2 it opens the empty G3 and leaves b1 selected, while on
    // the last group it goes to the last item, e1 to e2.
    const Case cases[] = {
        {"Up with no item", "G1", "", Qt::Key_Up, None, "G1", "a1"},
        {"Down with no item", "G2", "", Qt::Key_Down, None, "G2", "b1"},
        {"Down", "G1", "a1", Qt::Key_Down, None, "G1", "a2"},
        {"Up", "G1", "a2", Qt::Key_Up, None, "G1", "a1"},
        {"Up from the first item of the first group", "G1", "a1", Qt::Key_Up, None, "G1", "a1"},
        {"Down onto a hidden item", "G2", "b1", Qt::Key_Down, None, "G2", "b1"},
        {"Up onto a hidden item", "G2", "b3", Qt::Key_Up, None, "G2", "b3"},
        {"Down from the last item", "G1", "a3", Qt::Key_Down, None, "G2", "b1"},
        {"Up from the first item", "G2", "b1", Qt::Key_Up, None, "G1", "a3"},
        {"Ctrl+Down onto a group without items", "G2", "b1", Qt::Key_Down, Qt::ControlModifier, "G3", "b1"},
        {"Ctrl+Down onto a hidden group", "G3", "b1", Qt::Key_Down, Qt::ControlModifier, "G3", "b1"},
        {"Ctrl+Down on the last group", "G5", "e1", Qt::Key_Down, Qt::ControlModifier, "G5", "e2"},
        {"Ctrl+Up onto a hidden group", "G5", "e2", Qt::Key_Up, Qt::ControlModifier, "G5", "e2"},
        {"Ctrl+Up in the first group", "G1", "a3", Qt::Key_Up, Qt::ControlModifier, "G1", "a1"},
        {"PageDown with Shift", "G1", "a1", Qt::Key_PageDown, Qt::ShiftModifier, "G2", "b1"},
        {"PageUp", "G2", "b3", Qt::Key_PageUp, None, "G1", "a3"},
        {"Shift+Down", "G1", "a1", Qt::Key_Down, Qt::ShiftModifier, "G1", "a1"},
        {"Alt+Up", "G1", "a2", Qt::Key_Up, Qt::AltModifier, "G1", "a2"},
        {"Ctrl+Shift+Down", "G1", "a1", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "G1", "a1"},
        {"another key", "G1", "a1", Qt::Key_Left, None, "G1", "a1"},
        {"Down in the old group after a click opened another", "G2", "a1", Qt::Key_Down, None, "G1", "a2"},
        {"no open group", "", "", Qt::Key_Down, None, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoggingBar bar;
        bar.resize(160, 500);
        // value() gives a null button for the empty name, which is how a case asks for no group or
        // no item.
        QMap<QString, cButtonPtr> buttons;
        const QList<QPair<QString, QStringList>> tree = {
            {"G1", {"a1", "a2", "a3"}}, {"G2", {"b1", "b2", "b3"}}, {"G3", {}}, {"G4", {"d1"}}, {"G5", {"e1", "e2"}}};
        for (const auto &[group, items] : tree) {
            buttons[group] = bar.Groups()->Add(group);
            for (const QString &item : items)
                buttons[item] = buttons[group]->GroupItems()->Add(item);
        }
        buttons["b2"]->setVisible(false);
        buttons["G4"]->setVisible(false);
        bar.setSelectedGroup(buttons.value(c.group));
        bar.setSelectedItem(buttons.value(c.item));
        bar.grab();
        // offset() hands out a reference; 3 is a marker that shows whether the key put the list
        // back to its top.
        bar.offset() = 3;
        // The two names added at the end are cases where the key does select an item, even if it
        // is the same one: Up on a1 selects a1 again. Their offset is not checked.
        const bool moves = QString(c.groupAfter) != c.group || QString(c.itemAfter) != c.item
                        || QString(c.name).startsWith("Up from the first item of")
                        || QString(c.name).startsWith("Ctrl+Up in");
        QTest::keyClick(&bar, c.key, c.modifiers);
        EXPECT_EQ(bar.SelectedGroup(), buttons.value(c.groupAfter));
        EXPECT_EQ(bar.SelectedItem(), buttons.value(c.itemAfter));
        // Nothing to select: the list goes back to its top.
        if (!*c.group) {
            // Without an open group the key has no effect at all, so the marker survives.
            EXPECT_EQ(bar.offset(), 3);
        } else if (!moves) {
            // This also covers keys that move nothing by design, such as Left or Shift+Down.
            EXPECT_EQ(bar.offset(), 0);
        }
    }
}

// The KeyDown handler swaps the codes through its reference: Down becomes 0 and X becomes Down.
// The selection must follow the new code, not the key that was pressed.
TEST(Input, TheHostsKeyIsTheOneActedOn)
{
    InputFixture f;
    f.bar.setSelectedItem(f.item(f.g1, 1));
    QStringList keys;
    QObject::connect(&f.bar, &ctxBrenlow::KeyDown, [&](qint16 &code, qint16 &shift) {
        // Logged before the code is replaced, so the list shows what the bar reported.
        keys << QStringLiteral("%1 %2").arg(code).arg(shift);
        code = code == 40 ? 0 : 40; // Down swallowed, anything else turned into Down
    });
    QObject::connect(&f.bar, &ctxBrenlow::KeyUp, [&](qint16 &code, qint16 &) { keys << QStringLiteral("up %1").arg(code); });
    QObject::connect(&f.bar, &ctxBrenlow::KeyPress, [&](qint16 &ascii) { keys << QStringLiteral("press %1").arg(ascii); });
    f.bar.offset() = 3;
    QTest::keyClick(&f.bar, Qt::Key_Down);
    EXPECT_EQ(f.bar.SelectedItem(), f.item(f.g1, 1));
    // A swallowed key selects nothing but still returns the list to its top.
    EXPECT_EQ(f.bar.offset(), 0);
    QTest::keyClick(&f.bar, Qt::Key_X);
    EXPECT_EQ(f.bar.SelectedItem(), f.item(f.g1, 2));
    // KeyUp and KeyPress keep reporting the real key: 88 for X and 120 for the character x,
    // although KeyDown was turned into 40. Down produces no KeyPress.
    EXPECT_EQ(keys, (QStringList{"40 0", "up 40", "88 0", "press 120", "up 88"}));
}

TEST(Input, TheControlTakesTheFocusOnAClickAndOnTab)
{
    QWidget host;
    // Both children belong to the host window, which deletes them. The bar is created second and
    // so follows this widget in the tab order.
    auto *before = new QWidget(&host);
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(0, 0, 100, 20);
    auto *bar = new ctxBrenlow(&host);
    bar->setGeometry(0, 20, 100, 100);
    host.show();
    activate(host);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(bar->hasFocus());
    // Takes the focus away again, so that the last check proves the click and not the earlier Tab.
    before->setFocus();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(bar->hasFocus());
}

} // namespace
