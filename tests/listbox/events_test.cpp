/*
 * Sends mouse, key, focus and scroll-bar input to the list box and checks which signals come out,
 * in what order, and which row ends up selected. All but the resize test start in showList, which
 * fills the list, shows the host and waits for it to become active. Mouse input goes to the
 * viewport of the inner QListWidget, because that widget does the selecting while the control
 * around it raises the signals. Key handlers receive their codes by reference, so what they write
 * back decides what the list does next.
 */
#include "listboxfixture.h"

#include "platform/ole/olecolor.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class Events : public ListBoxTest
{
protected:
    // A shown host with a line edit before the list, so focus can move between them.
    MLListBox &showList(int items)
    {
        // The edit is a child of the host, which deletes it, so the raw pointer needs no cleanup.
        edit = new QLineEdit(&host);
        edit->setGeometry(0, 260, 100, 20);
        MLListBox &lst = makeList();
        // The tab order names the inner widget, not the control, because that is where the focus
        // lands. The focus test relies on a single Tab from the edit reaching it.
        QWidget::setTabOrder(edit, lst.hwnd());
        for (int i = 0; i < items; ++i)
            lst.AddItem(QStringLiteral("Item %1").arg(i));
        host.show();
        // A widget gets the keyboard focus only inside the active window, so hasFocus() checks
        // would fail without this. The wait is checked with EXPECT because ASSERT cannot be used
        // in a function that returns a value; a failed wait is recorded and the test runs on.
        QApplication::setActiveWindow(&host);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        return lst;
    }

    // The rectangle is in viewport coordinates, so the point fits mouse events sent to
    // inner().viewport() and not to the control. The row must exist.
    QPoint centreOf(int row) const { return itemRect(row).center(); }

    QLineEdit *edit = nullptr;
};

TEST_F(Events, ClickIsRaisedOnlyWhenTheUserChangesTheSelection)
{
    MLListBox &lst = showList(3);
    QSignalSpy clicks(&lst, &MLListBox::Click);
    QTest::mouseClick(inner().viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(lst.ListIndex(), "1");
    // Row 1 is already selected here, so the count has to stay at 1.
    QTest::mouseClick(inner().viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(clicks.count(), 1) << "the selection did not change";
    lst.setListIndex(2);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(Events, DoubleClickingAnUnselectedItemRaisesClickThenDblClick)
{
    MLListBox &lst = showList(3);
    QStringList order;
    QObject::connect(&lst, &MLListBox::Click, [&order] { order << "Click"; });
    QObject::connect(&lst, &MLListBox::DblClick, [&order] { order << "DblClick"; });
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mousePress(inner().viewport(), Qt::LeftButton, {}, centreOf(2));
    QTest::mouseRelease(inner().viewport(), Qt::LeftButton, {}, centreOf(2));
    QTest::mouseDClick(inner().viewport(), Qt::LeftButton, {}, centreOf(2));
    QTest::mouseRelease(inner().viewport(), Qt::LeftButton, {}, centreOf(2));
    // The first press and release select row 2 and give the one Click. The double click finds that
    // row selected already, so it adds DblClick alone.
    EXPECT_EQ(order, QStringList({"Click", "DblClick"}));
}

TEST_F(Events, KeysPassThroughKeyDownWhichMayChangeOrSwallowThem)
{
    MLListBox &lst = showList(3);
    lst.setListIndex(1);
    QSignalSpy clicks(&lst, &MLListBox::Click);
    // Steers the handler: -1 leaves the key as it is, 0 swallows it, and a higher value takes the
    // place of key code 40, the Down key.
    short replacement = -1;
    QList<std::pair<short, short>> seen;
    QObject::connect(&lst, &MLListBox::KeyDown, [&](short &keyCode, short &shift) {
        seen << std::pair(keyCode, shift);
        if (replacement >= 0 && keyCode == 40)
            keyCode = replacement;
    });

    replacement = 0;
    QTest::keyClick(inner().viewport(), Qt::Key_Down);
    EXPECT_EQ(lst.ListIndex(), "1") << "a swallowed key does nothing";
    EXPECT_EQ(clicks.count(), 0);

    replacement = -1;
    QTest::keyClick(inner().viewport(), Qt::Key_Down);
    EXPECT_EQ(lst.ListIndex(), "2");
    EXPECT_EQ(clicks.count(), 1);

    // The list stands on row 2, so a Down key turned into Up lands on row 1; had the replacement
    // been ignored, row 1 could not be reached.
    replacement = 38; // up
    QTest::keyClick(inner().viewport(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(lst.ListIndex(), "1");
    using KeyAndShift = std::pair<short, short>;
    // Codes are recorded before they are replaced, so the swallowed key shows as 40 too. With
    // ShiftModifier, keyClick presses Shift itself first, which gives {16, 1} ahead of {40, 1}.
    EXPECT_EQ(seen, QList<KeyAndShift>({{40, 0}, {40, 0}, {16, 1}, {40, 1}}));
}

TEST_F(Events, TypedCharactersPassThroughKeyPressAndKeysUpThroughKeyUp)
{
    MLListBox &lst = showList(0);
    lst.AddItem("apple");
    lst.AddItem("banana");
    QList<short> typed;
    QList<short> released;
    // While this is true the handler zeroes the character, so the first b must not select "banana"
    // and the index stays -1.
    bool swallow = true;
    QObject::connect(&lst, &MLListBox::KeyPress, [&](short &keyAscii) {
        typed << keyAscii;
        if (swallow)
            keyAscii = 0;
    });
    QObject::connect(&lst, &MLListBox::KeyUp, [&](short &keyCode, short &) { released << keyCode; });
    QTest::keyClick(inner().viewport(), Qt::Key_B, {});
    EXPECT_EQ(lst.ListIndex(), "-1");
    swallow = false;
    // Type-ahead in Qt's item views joins characters that arrive within this interval. Waiting
    // past it lets the second b start a search of its own.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClick(inner().viewport(), Qt::Key_B, {});
    EXPECT_EQ(lst.ListIndex(), "1");
    // KeyPress carries the character, 98 for a small b, while KeyUp carries the key code 66. The
    // swallowed character is still recorded, and its key release still arrives.
    EXPECT_EQ(typed, QList<short>({98, 98}));
    EXPECT_EQ(released, QList<short>({66, 66}));
}

TEST_F(Events, EnterAndEscapeReachTheWindowAfterTheKeyEvents)
{
    MLListBox &lst = showList(2);
    QList<short> codes;
    QObject::connect(&lst, &MLListBox::KeyDown, [&](short &keyCode, short &) { codes << keyCode; });
    QObject::connect(&lst, &MLListBox::KeyPress, [&](short &keyAscii) { codes << keyAscii; });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The event is built by hand so that its accepted flag can be read after delivery. Its
        // text supplies the character for KeyPress: "\r" gives 13 and "\x1b" gives 27, the same
        // numbers as the key codes, hence the pairs below.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "\x1b");
        QApplication::sendEvent(lst.hwnd(), &press);
        // An unaccepted key event travels on to the parent widgets, which is how a window gets to
        // act on Enter and Escape.
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    EXPECT_EQ(codes, QList<short>({13, 13, 27, 27}));
}

TEST_F(Events, RButtonUpIsRaisedForTheRightButtonOnly)
{
    MLListBox &lst = showList(2);
    QSignalSpy spy(&lst, &MLListBox::RButtonUp);
    QTest::mouseClick(inner().viewport(), Qt::LeftButton, {}, centreOf(0));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(inner().viewport(), Qt::RightButton, {}, centreOf(0));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(Events, ScrollFollowsScrollBarActionsAfterTheListHasMoved)
{
    // Forty rows are more than the 240 pixels of the control can show, so the bar has a range to
    // move in; the ASSERT below stops the test if it has none.
    MLListBox &lst = showList(40);
    QScrollBar *bar = inner().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int valueSeen = -1;
    // The bar is read at the moment Scroll arrives. Seeing 1 after a single step from 0 shows that
    // the signal comes after the move, not before it.
    QObject::connect(&lst, &MLListBox::Scroll, [&] { valueSeen = bar->value(); });
    QSignalSpy spy(&lst, &MLListBox::Scroll);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestEnvironment::HangGuardMilliseconds);
    EXPECT_EQ(valueSeen, 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, TestEnvironment::HangGuardMilliseconds);
    lst.setListIndex(0);
    QTest::keyClick(inner().viewport(), Qt::Key_End);
    // Delivers any Scroll still waiting in the event queue, so that a late one would be counted
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2) << "moving the selection is no scroll-bar action";
}

TEST_F(Events, TheFocusLivesInTheInnerListWhileTheControlCountsAsFocused)
{
    MLListBox &lst = showList(2);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), lst.hwnd());
    EXPECT_TRUE(lst.hasFocus());

    // The focus goes back to the edit before each new way in, so the click and setFocus() are
    // tested on their own and cannot pass on focus left over from the Tab.
    edit->setFocus();
    QTest::mouseClick(inner().viewport(), Qt::LeftButton, {}, centreOf(0));
    EXPECT_TRUE(lst.hasFocus());
    edit->setFocus();
    lst.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), lst.hwnd());
}

TEST_F(Events, TheFocusedItemShowsADottedFrame)
{
    MLListBox &lst = showList(2);
    lst.setListIndex(1);
    lst.setFocus();
    const QImage image = shot();
    const QRect item = itemRect(1);
    // Inverted dots over the highlight, every other pixel.
    const QColor highlight = OleColors::toColor(OleColors::system(OleColors::Highlight));
    // Inverting takes each channel from 255: a highlight of (0, 120, 215) would give (255, 135,
    // 40).
    const QColor inverted(255 - highlight.red(), 255 - highlight.green(), 255 - highlight.blue());
    EXPECT_EQ(QColor(image.pixel(item.left(), item.top())), inverted);
    EXPECT_EQ(QColor(image.pixel(item.left() + 1, item.top())), highlight);
    EXPECT_EQ(QColor(image.pixel(item.left() + 2, item.top())), inverted);
    // QRect::bottom() is the last row inside the rectangle. For an item at y 0 that is 30 pixels
    // high it is 29, so the pixel tested is at y 21.
    EXPECT_EQ(QColor(image.pixel(item.left(), item.bottom() - 8)), inverted)
        << "the frame stops 8 pixels above the bottom";
}

TEST_F(Events, TheInnerListCoversTheControlAfterEveryResize)
{
    MLListBox &lst = makeList();
    host.show();
    // The geometry is relative to the control, so it starts at 0, 0 although makeList places the
    // control at 10, 10 on the host.
    EXPECT_EQ(lst.hwnd()->geometry(), QRect(0, 0, 200, 240));
    lst.resize(120, 90);
    EXPECT_EQ(lst.hwnd()->geometry(), QRect(0, 0, 120, 90));
    EXPECT_EQ(lst.hwnd()->parentWidget(), &lst);
}

} // namespace
