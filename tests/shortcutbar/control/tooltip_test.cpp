/*
 * Sends mouse-move and help events to a shortcut bar and checks the text, registration and
 * rectangle of its tooltip object, as well as what QToolTip shows. Moving onto a button loads that
 * button's text, and a help event then asks for the tip, so tests move first and ask second.
 * TooltipFixture prepares a bar whose first group has one button per given text. The QToolTip
 * window is shared by the whole application, so tests that expect it to appear hide it again
 * before they end.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

struct TooltipFixture
{
    LoggingBar bar;
    cButtonPtr group;

    explicit TooltipFixture(const QStringList &tips)
    {
        bar.resize(160, 300);
        // Needed before any test reads tooltip(): the last test skips this call and finds it null.
        bar.InitProperties();
        group = bar.Groups()->Item(1);
        // Items count from 1, so tips[0] belongs to the button with key "i1", which item(1)
        // returns.
        for (int i = 0; i < tips.size(); ++i)
            group->GroupItems()->Add(QStringLiteral("i%1").arg(i + 1))->setTooltipText(tips[i]);
        // Rendering makes the bar paint once without being shown, before a test asks where its
        // buttons are.
        bar.grab();
    }
    cButtonPtr item(int n) { return group->GroupItems()->Item(n); }
    void moveOnto(const QPoint &at)
    {
        // sendEvent() delivers directly and returns after handling, so the result can be checked
        // on the next line. The real cursor does not move.
        QMouseEvent event(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &event);
    }
    // Asks for the tip over the point, as the window does when the pointer rests.
    // The control takes the event when it shows its tip.
    bool tipShownAt(const QPoint &at)
    {
        // A QEvent starts out accepted, so a false result means that the event was explicitly
        // ignored.
        QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
        QCoreApplication::sendEvent(&bar, &help);
        return help.isAccepted();
    }
};

TEST(Tooltips, MovingOntoAButtonPutsItsTextIntoTheTool)
{
    TooltipFixture f({"First tip", "Second tip"});
    const QPoint first = f.bar.centreOf(f.item(1));
    const QPoint second = f.bar.centreOf(f.item(2));
    const QPoint below(80, 280);
    f.moveOnto(first);
    ASSERT_TRUE(f.bar.tooltip());
    EXPECT_TRUE(f.bar.tooltip()->registered());
    EXPECT_EQ(f.bar.tooltip()->text(), "First tip");
    // The rectangle covers the whole bar, not just the button under the pointer.
    EXPECT_EQ(f.bar.tooltip()->rect(), QRect(0, 0, 160, 300));
    EXPECT_TRUE(f.tipShownAt(first));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), BarTooltip::markup("First tip"));
    f.moveOnto(second);
    EXPECT_EQ(f.bar.tooltip()->text(), "Second tip");
    // Empty space leaves the text: the tip still shows there.
    f.moveOnto(below);
    EXPECT_EQ(f.bar.tooltip()->text(), "Second tip");
    EXPECT_TRUE(f.tipShownAt(below));

    // The rectangle is the one of the last change: the grown part shows no tip until the
    // pointer reaches another button.
    f.bar.resize(160, 400);
    // The remembered rectangle still ends at 300, so 350 lies outside it and 250 inside, although
    // the bar is now 400 high.
    EXPECT_FALSE(f.tipShownAt(QPoint(80, 350)));
    EXPECT_TRUE(f.tipShownAt(QPoint(80, 250)));
    f.moveOnto(first);
    EXPECT_EQ(f.bar.tooltip()->rect(), QRect(0, 0, 160, 400));
    EXPECT_TRUE(f.tipShownAt(QPoint(80, 350)));
    QToolTip::hideText();
}

TEST(Tooltips, EmptyTextsRegisterRemoveAndRegisterTheTool)
{
    TooltipFixture f({"", "", ""});
    const QPoint spots[] = {f.bar.centreOf(f.item(1)), f.bar.centreOf(f.item(2)), f.bar.centreOf(f.item(3))};
    // Each step depends on the one before: the third move registers the tool again because the
    // second removed it. No tip shows in either state, since the text is empty.
    const bool registeredAfter[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        f.moveOnto(spots[i]);
        EXPECT_EQ(f.bar.tooltip()->registered(), registeredAfter[i]);
        EXPECT_EQ(f.bar.tooltip()->text(), "");
        EXPECT_FALSE(f.tipShownAt(spots[i]));
    }
}

TEST(Tooltips, TextsShowAsTheyAreWrittenLineBreaksIncluded)
{
    // Ampersands, a tag, both kinds of line break and a run of spaces would each change if the
    // text were taken as raw HTML.
    const QString tip = QStringLiteral("Save & Exit && <b>not bold</b>\r\nSecond line\nThird   line, long enough to be "
                                       "wrapped by a tooltip that wraps");
    TooltipFixture f({tip});
    const QPoint at = f.bar.centreOf(f.item(1));
    f.moveOnto(at);
    EXPECT_EQ(f.bar.tooltip()->text(), tip);
    ASSERT_TRUE(f.tipShownAt(at));
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    // Reading the markup back as a document compares what the user sees. The "\r\n" must come out
    // as one line break.
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Save & Exit && <b>not bold</b>\nSecond line\nThird   line, long "
                                                  "enough to be wrapped by a tooltip that wraps"));
    // Three lines at any width: nothing wraps.
    shown.setTextWidth(50);
    // Asking for the size forces the layout at the new width; lineCount() depends on that layout.
    shown.documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    EXPECT_EQ(lines, 3);
    QToolTip::hideText();
}

// The pointer resting on a button of a window that is not the active one: the tip shows
// as it does in the active window, and only once the pointer has rested.
TEST(Tooltips, TipsShowWhileTheBarsWindowIsNotActive)
{
    // Declared before the fixture so that it is destroyed after it. The bar then leaves its parent
    // first, and the window does not try to delete a child that it did not allocate.
    QWidget window;
    window.setGeometry(40, 40, 200, 340);
    TooltipFixture f({"First tip", "Second tip"});
    f.bar.setParent(&window);
    f.bar.move(10, 10);
    window.show();
    QWidget other;
    other.setGeometry(400, 40, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window.isActiveWindow());
    QToolTip::hideText();

    // Two moves in a row: the tip that finally appears must carry the second button's text, and
    // none may appear at once.
    QTest::mouseMove(&f.bar, f.bar.centreOf(f.item(1)));
    QTest::mouseMove(&f.bar, f.bar.centreOf(f.item(2)));
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(QToolTip::text(), BarTooltip::markup("Second tip"));
    QToolTip::hideText();

    // Leaving the bar before the pointer rests shows nothing.
    QTest::mouseMove(&f.bar, f.bar.centreOf(f.item(1)));
    QTest::mouseMove(&other, QPoint(50, 50));
    // Long enough for a tip that was still pending to appear.
    QTest::qWait(1000);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(Tooltips, AControlWithoutTooltipWindowShowsNoTips)
{
    // InitProperties() is left out on purpose, so the group's text has no tooltip object to go to.
    LoggingBar bar;
    bar.resize(160, 200);
    bar.Groups()->Add("G")->setTooltipText("Group tip");
    const QPoint at = bar.centreOf(bar.Groups()->Item(1));
    QMouseEvent event(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &event);
    EXPECT_EQ(bar.tooltip(), nullptr);
    QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
    QCoreApplication::sendEvent(&bar, &help);
    EXPECT_FALSE(help.isAccepted());
}

} // namespace
